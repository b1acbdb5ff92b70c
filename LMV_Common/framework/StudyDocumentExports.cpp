// The export frame of documents: data, results and merged results as CSV or TSV.
#include "StudyDocument.h"

#include "Patient.h"
#include "SettingsManager.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QTextStream>

namespace {

// The general column titles; they are not translated (spreadsheets read them by name).
const char *const kGeneralTitles[] = {
    QT_TRANSLATE_NOOP("QObject", "Document ID"),
    QT_TRANSLATE_NOOP("QObject", "Document Type"),
    QT_TRANSLATE_NOOP("QObject", "Document Date"),
    QT_TRANSLATE_NOOP("QObject", "Document Time"),
    QT_TRANSLATE_NOOP("QObject", "Document Tags"),
    QT_TRANSLATE_NOOP("QObject", "Patient ID"),
    QT_TRANSLATE_NOOP("QObject", "Patient First Name"),
    QT_TRANSLATE_NOOP("QObject", "Patient Middle Name"),
    QT_TRANSLATE_NOOP("QObject", "Patient Last Name"),
    QT_TRANSLATE_NOOP("QObject", "Patient Birth Date"),
    QT_TRANSLATE_NOOP("QObject", "Patient Sex"),
    QT_TRANSLATE_NOOP("QObject", "Study ID"),
    QT_TRANSLATE_NOOP("QObject", "Study Type"),
    QT_TRANSLATE_NOOP("QObject", "Study Date"),
    QT_TRANSLATE_NOOP("QObject", "Study Time"),
    QT_TRANSLATE_NOOP("QObject", "Study Protocols"),
};

// Export functions take the separator as a plain char, so the configured one is narrowed to
// Latin-1 here, once for the CSV variants.
char csvSeparator()
{
    return StudyEntity::csvSeparator().toLatin1();
}

// Date and time of a stored UTC instant, both in local time so they always agree; each followed
// by the separator.
void appendLocalDateTime(QString &line, const QDateTime &utc, const QLocale &system, QChar sep)
{
    // Fills two columns whatever the input. Converting once and taking both parts from the result
    // keeps them on the same day: 23:30 UTC in a zone two hours ahead gives the next day's date
    // with 01:30:00.
    if (utc.isValid()) {
        const QDateTime local = utc.toLocalTime();
        line += StudyEntity::csvField(system.toString(local.date(), QLocale::ShortFormat), sep) + sep;
        line += StudyEntity::csvField(local.toString(QStringLiteral("hh:mm:ss")), sep) + sep;
    } else {
        // Two empty fields stand in for date and time, so the columns that follow stay under their
        // titles.
        line += sep;
        line += sep;
    }
}

// Writes the export's text; false with why, in words for the operator, when the file could not be
// written (a folder that is read-only or gone, a folder of that name, a full disk). `why` is
// emptied when it was written.
bool writeText(const QUrl &url, const QString &text, QString *why)
{
    why->clear();
    if (!url.isLocalFile()) {
        *why = QCoreApplication::translate("StudyDocument", "The export's target is not a file on this computer.");
        return false;
    }
    QFile file(url.toLocalFile());
    // The error string is read when the lambda runs, so the reason belongs to the step that has
    // just failed.
    const auto failed = [&file, why]() {
        // Short: a multiple export says it on the line of each document that failed.
        *why = QCoreApplication::translate("StudyDocument", "The file could not be written: %1").arg(file.errorString());
        return false;
    };
    // Truncate replaces an existing file's content, and Text turns each \n into the platform's
    // line ending, so the export text is built with \n alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return failed();
    QTextStream stream(&file);
    // Without this the stream would write in the system's codec, and names outside it would be
    // lost.
    stream.setCodec("UTF-8");
    if (!stream.device()->isWritable())
        return failed();
    stream << text;
    // Buffered text reaches the file only when flushed: check the status after that.
    stream.flush();
    if (stream.status() == QTextStream::WriteFailed)
        return failed();
    file.close();
    // Closing can fail too, so the file's error is checked once more; failed() then fills the
    // reason and gives false.
    return file.error() == QFileDevice::NoError || failed();
}

} // namespace

bool StudyDocument::exportDataCsv(const QUrl &fileUrl)
{
    return exportData(fileUrl, csvSeparator());
}

bool StudyDocument::exportDataTsv(const QUrl &fileUrl)
{
    return exportData(fileUrl, '\t');
}

bool StudyDocument::exportResultsCsv(const QUrl &file)
{
    return exportResults(file, csvSeparator());
}

bool StudyDocument::exportResultsTsv(const QUrl &file)
{
    return exportResults(file, '\t');
}

// Gives one document's values without titles or footer. The caller gathers these texts and passes
// them as mergedData to exportMergeResultsCsv, which must use the same separator.
QString StudyDocument::exportGetMergeResultsCsv()
{
    const char separator = csvSeparator();
    return exportGetResultsGeneral(separator) + exportGetResultsDocument(separator);
}

QString StudyDocument::exportGetMergeResultsTsv()
{
    return exportGetResultsGeneral('\t') + exportGetResultsDocument('\t');
}

bool StudyDocument::exportMergeResultsCsv(const QUrl &fileUrl, QString mergedData)
{
    return exportMergeResults(fileUrl, mergedData, csvSeparator());
}

bool StudyDocument::exportMergeResultsTsv(const QUrl &fileUrl, QString mergedData)
{
    return exportMergeResults(fileUrl, mergedData, '\t');
}

// The titles must stay in the order in which exportGetResultsGeneral appends its values. The last
// title is followed by a separator too, so the document's own titles can be appended directly.
QString StudyDocument::exportGetHeaderGeneral(char separator)
{
    QString header;
    for (const char *title : kGeneralTitles)
        header += QString::fromLatin1(title) + QLatin1Char(separator);
    return header;
}

QString StudyDocument::exportGetFooter()
{
    return QStringLiteral("\n\n\n") + tr("Lumevia") + QLatin1Char(' ') + SettingsManager::softwareVersion()
        + QLatin1Char('\n') + tr("Exported on") + QLatin1Char(' ')
        + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::LongFormat);
}

// Builds the general columns in title order: five for the document, then eleven for patient and
// study, which a merge can reuse. Without a study or its patient the result is a null string.
QString StudyDocument::exportGetResultsGeneral(char separator)
{
    StudyEntity *s = study();
    if (!s) {
        qWarning() << "Error creating study";
        return QString();
    }
    Patient *patient = s->patient();
    if (!patient) {
        qWarning() << "Error creating patient";
        return QString();
    }
    const QChar sep = QLatin1Char(separator);
    const QLocale system = QLocale::system();
    QString line;
    line.reserve(256);
    line += StudyEntity::csvField(idLmv(), sep) + sep;
    line += StudyEntity::csvField(getDocumentFriendlyType(), sep) + sep;
    appendLocalDateTime(line, creation_date(), system, sep);
    line += StudyEntity::csvField(getTags(), sep) + sep;

    // The patient's and the study's columns: the same for every document of a merge.
    const QString protocols = getProtocols();
    // Null unless setExportTexts gave a shared block, in which case the columns are built anew for
    // this document.
    ExportShared *shared = m_exportShared.get();
    // Study and patient are compared by address. The separator and protocols are part of the key
    // because both are baked into the stored text; a block not yet filled has null columns and
    // never matches.
    if (shared && shared->study == s && shared->patient == patient && shared->separator == separator
        && shared->protocols == protocols && !shared->columns.isNull()) {
        line += shared->columns;
        return line;
    }
    const QDate birth = patient->birthdate();
    const QString fields[] = {
        patient->idLmv(),
        patient->first_name(),
        patient->middle_name(),
        patient->last_name(),
        birth.isValid() ? system.toString(birth, QLocale::ShortFormat) : QString(),
        patient->sex(),
        s->idLmv(),
        s->study_type(),
    };
    // An absent value, such as an invalid birth date, still adds its separator: "A", "" and "B"
    // with a comma become A,,B, and so keep their places.
    QString columns;
    for (const QString &field : fields)
        columns += StudyEntity::csvField(field, sep) + sep;
    appendLocalDateTime(columns, s->creation_date(), system, sep);
    columns += StudyEntity::csvField(protocols, sep) + sep;
    // The values are given in the member order of ExportShared. They replace the previous key and
    // columns together, so a merge that moves to another study starts a new block.
    if (shared)
        *shared = ExportShared{s, patient, separator, protocols, columns};
    line += columns;
    return line;
}

StudyDocument::ExportFrame StudyDocument::exportFrame(const QUrl &file, char separator, bool data)
{
    ExportFrame frame;
    frame.file = file;
    frame.separator = separator;
    frame.data = data;
    // The general texts are left empty for such a target; writeExport tests the same condition and
    // reports the reason.
    if (!file.isLocalFile())
        return frame; // nothing is written
    frame.headerGeneral = exportGetHeaderGeneral(separator);
    frame.resultsGeneral = exportGetResultsGeneral(separator);
    frame.footer = exportGetFooter();
    return frame;
}

bool StudyDocument::writeExport(const ExportFrame &frame, StudyDocument &values, QString *why)
{
    // The empty text is never written: writeText refuses the target first and fills in the reason.
    if (!frame.file.isLocalFile())
        return writeText(frame.file, QString(), why);
    const char separator = frame.separator;
    // Titles come first, then values, each as general part plus document part. No line break is
    // added between them, so the document's header has to end the title line itself.
    QString text = frame.headerGeneral + values.exportGetHeaderDocument(separator) + frame.resultsGeneral
        + values.exportGetResultsDocument(separator);
    // The per-frame data follows the results in the same file, set apart by blank lines.
    if (frame.data)
        text += QStringLiteral("\n\n\n") + values.exportGetDataDocument(separator);
    text += frame.footer;
    return writeText(frame.file, text, why);
}

bool StudyDocument::exportResults(const QUrl &fileUrl, char separator)
{
    QString why;
    // Both halves run here in one go, with the document itself as the source of the values.
    const bool written = writeExport(exportFrame(fileUrl, separator, false), *this, &why);
    // The reason is empty after a successful write, so this also clears an error left by an
    // earlier export.
    setLastError(why);
    return written;
}

bool StudyDocument::exportData(const QUrl &fileUrl, char separator)
{
    QString why;
    const bool written = writeExport(exportFrame(fileUrl, separator, true), *this, &why);
    setLastError(why);
    return written;
}

bool StudyDocument::exportMergeResults(const QUrl &fileUrl, QString mergedData, char separator)
{
    QString why;
    if (!fileUrl.isLocalFile()) {
        writeText(fileUrl, QString(), &why);
        setLastError(why);
        return false;
    }
    // This document supplies the document titles for all merged rows, so mergedData must come from
    // documents with the same columns and have been built with the same separator.
    const QString text = exportGetHeaderGeneral(separator) + exportGetHeaderDocument(separator) + mergedData
        + exportGetFooter();
    const bool written = writeText(fileUrl, text, &why);
    setLastError(why);
    return written;
}
