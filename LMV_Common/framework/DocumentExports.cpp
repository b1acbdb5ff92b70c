// Per-document exports, merges of results and the studies log.
#include "LMVPluginInterface.h"

#include "LMVDatabase.h"
#include "PermissionHook.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "TagsQueryFilter.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

// Returns the failures, not the successes: one "Doc ID: ..." line for each document that could not
// be written, and an empty string when all went well. A null study yields the bare "study ID: "
// line.
QString LMVPluginInterface::processExportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType)
{
    if (!study) {
        qWarning() << "Error creating study";
        return QStringLiteral("study ID: \n");
    }
    // Pairs the name of an export type with the file ending and the StudyDocument method that
    // writes it, so a new type needs one more row and no further branch.
    struct Export
    {
        const char *type;
        const char *suffix;
        bool (StudyDocument::*write)(const QUrl &);
    };
    static const Export kExports[] = {
        {"CSV", "_results.csv", &StudyDocument::exportResultsCsv},
        {"TSV", "_results.tsv", &StudyDocument::exportResultsTsv},
        {"CSVinstant", "_data.csv", &StudyDocument::exportDataCsv},
        {"TSVinstant", "_data.tsv", &StudyDocument::exportDataTsv},
    };
    // Stays null for an unknown type; every document is then reported as failed.
    const Export *chosen = nullptr;
    for (const Export &e : kExports) {
        if (exportType == QLatin1String(e.type))
            chosen = &e;
    }
    QString result;
    for (StudyDocument *document : study->documentList()) {
        document->load(-1);
        bool ok = false;
        if (chosen) {
            // The destination names the files: "<destination>_<document id><suffix>".
            const QUrl file(destDir.toString() + QLatin1Char('_') + document->idLmv()
                            + QLatin1String(chosen->suffix));
            ok = (document->*(chosen->write))(file);
        } else {
            qWarning() << "Unknown export type" << exportType;
        }
        if (!ok)
            result += QStringLiteral("Doc ID: ") + document->idLmv() + QLatin1Char('\n');
    }
    return result;
}

// An empty string is the answer both to a null document and to an unknown type; only the second is
// logged.
QString LMVPluginInterface::processMergeDocuments(StudyDocument *pDoc, QString exportType)
{
    if (!pDoc)
        return QString();
    if (exportType == QLatin1String("CSV"))
        return pDoc->exportGetMergeResultsCsv();
    if (exportType == QLatin1String("TSV"))
        return pDoc->exportGetMergeResultsTsv();
    qWarning() << "Unknown export type" << exportType;
    return QString();
}

// Builds the merged text in two passes: the first prepares lines from light copies where it can,
// the second walks the documents in the study's order and loads those still without a line. The
// order of the rows from the database therefore does not matter.
QString LMVPluginInterface::processMergeDocsStudy(StudyEntity *study, QString exportType)
{
    if (!study)
        return QString();
    // The tags of every document and the study's protocols in two statements, not two per
    // document.
    const QHash<int, QStringList> tags = TagsQueryFilter::tagNamesOfStudy(study->id());
    QHash<int, QString> protocols; // by study row id
    const bool csv = exportType == QLatin1String("CSV");
    const bool tsv = exportType == QLatin1String("TSV");
    const auto shared = std::make_shared<StudyDocument::ExportShared>();
    // Anything that is not CSV is printed as TSV here, so both callers first make sure that the
    // type is one of the two.
    auto line = [&](StudyDocument *document) {
        if (!protocols.contains(document->study_id()))
            protocols.insert(document->study_id(), document->getProtocols());
        document->setExportTexts(tags.value(document->id()).join(QLatin1Char(' ')), protocols.value(document->study_id()),
                                 shared);
        const QString text = csv ? document->exportGetMergeResultsCsv() : document->exportGetMergeResultsTsv();
        // In the second pass this is one of the study's own documents, so the texts lent for this
        // line must not stay with it.
        document->clearExportTexts();
        return text;
    };

    // The rows of all documents in one statement, and of each data file only what the results
    // line reads, into a copy of the document that lives for that line alone: the study's own
    // documents are left as they are. A document this cannot serve is loaded whole below.
    QHash<int, QString> lines; // by document row id
    const QList<StudyDocument *> documents = study->documentList();
    // Without the right to read archives, or with an unknown type, the quick pass is left out and
    // each document goes through load() below.
    if ((csv || tsv) && guards::canReadArchives()) {
        QHash<int, StudyDocument *> byId;
        for (StudyDocument *document : documents)
            byId.insert(document->id(), document);
        QSqlQuery rows(storage::db());
        // The rows are read once from first to last, so the driver need not keep them; this has to
        // be set before the query runs.
        rows.setForwardOnly(true);
        rows.prepare(StudyDocument::studyRowsQuery());
        rows.bindValue(QStringLiteral(":study_id"), study->id());
        if (rows.exec()) {
            while (rows.next()) {
                // Column 8 of studyRowsQuery() must be the document's row id. Rows for documents
                // that the study does not list are passed over.
                StudyDocument *document = byId.value(rows.value(8).toInt());
                if (!document)
                    continue;
                // The copy is freed at the end of each turn, so the data of one document at a time
                // is held. A null copy leaves no line, which sends the document to the second
                // pass.
                if (const std::unique_ptr<StudyDocument> copy = document->resultsCopy(rows))
                    lines.insert(copy->id(), line(copy.get()));
            }
        } else {
            // A failed query is only logged: `lines` stays empty and the second pass does all the
            // work.
            storage::queryFailed(QStringLiteral("LMVPluginInterface::processMergeDocsStudy()"), rows);
        }
    }

    QString merged;
    for (StudyDocument *document : documents) {
        const auto done = lines.constFind(document->id());
        if (done != lines.constEnd()) {
            merged += done.value();
            continue;
        }
        document->load(-1);
        if (csv || tsv)
            merged += line(document);
        else
            qWarning() << "Unknown export type" << exportType;
    }
    return merged;
}

// The time is in UTC down to the millisecond, so names sort by time within a century: 5 March
// 2024, 14:07:09.042 gives "exportReport_240305140709042.csv".
QString LMVPluginInterface::studiesLogFileName(const QDateTime &when)
{
    return QStringLiteral("exportReport_%1.csv").arg(when.toUTC().toString(QStringLiteral("yyMMddhhmmsszzz")));
}

// `data` holds the finished log lines; only the header is put in front. False if the file cannot
// be opened or written.
bool LMVPluginInterface::exportStudiesLog(QUrl destDir, QString data, bool bSingle)
{
    const QString text = StudyEntity::exportLogGetHeader() + data;
    // A single-study export passes its own export folder; the log goes beside it.
    QString folder = destDir.toLocalFile();
    // "/exports/S1" becomes "/exports". The path must not end in a slash, since absolutePath()
    // would then return the export folder itself.
    if (bSingle)
        folder = QFileInfo(folder).absolutePath();
    const QString name = studiesLogFileName(QDateTime::currentDateTimeUtc());
    QFile file(QDir(folder).absoluteFilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "Error exporting study log data" << file.fileName() << file.errorString();
        return false;
    }
    QTextStream stream(&file);
    // Set explicitly so that names with accents do not depend on the computer's own encoding.
    stream.setCodec("UTF-8");
    stream << text;
    // The text may still sit in the stream's buffer, so a full disk would show in the status only
    // after this.
    stream.flush();
    return stream.status() != QTextStream::WriteFailed;
}
