// Per-document exports, merges of results and the studies log.
#include "LMVPluginInterface.h"

#include "StudyDocument.h"
#include "StudyEntity.h"
#include "TagsQueryFilter.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

QString LMVPluginInterface::processExportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType)
{
    if (!study) {
        qWarning() << "Error creating study";
        return QStringLiteral("study ID: \n");
    }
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

QString LMVPluginInterface::processMergeDocsStudy(StudyEntity *study, QString exportType)
{
    if (!study)
        return QString();
    // The tags of every document and the study's protocols in two statements, not two per
    // document.
    const QHash<int, QStringList> tags = TagsQueryFilter::tagNamesOfStudy(study->id());
    QHash<int, QString> protocols; // by study row id
    QString merged;
    for (StudyDocument *document : study->documentList()) {
        document->load(-1);
        if (!protocols.contains(document->study_id()))
            protocols.insert(document->study_id(), document->getProtocols());
        document->setExportTexts(tags.value(document->id()).join(QLatin1Char(' ')), protocols.value(document->study_id()));
        if (exportType == QLatin1String("CSV"))
            merged += document->exportGetMergeResultsCsv();
        else if (exportType == QLatin1String("TSV"))
            merged += document->exportGetMergeResultsTsv();
        else
            qWarning() << "Unknown export type" << exportType;
        document->clearExportTexts();
    }
    return merged;
}

QString LMVPluginInterface::studiesLogFileName(const QDateTime &when)
{
    return QStringLiteral("exportReport_%1.csv").arg(when.toUTC().toString(QStringLiteral("yyMMddhhmmsszzz")));
}

bool LMVPluginInterface::exportStudiesLog(QUrl destDir, QString data, bool bSingle)
{
    const QString text = StudyEntity::exportLogGetHeader() + data;
    // A single-study export passes its own export folder; the log goes beside it.
    QString folder = destDir.toLocalFile();
    if (bSingle)
        folder = QFileInfo(folder).absolutePath();
    const QString name = studiesLogFileName(QDateTime::currentDateTimeUtc());
    QFile file(QDir(folder).absoluteFilePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "Error exporting study log data" << file.fileName() << file.errorString();
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << text;
    stream.flush();
    return stream.status() != QTextStream::WriteFailed;
}
