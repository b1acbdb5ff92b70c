/*
 * Turns a document into two parallel lines of text, keys above values, for a reader that pairs
 * them by position. Numbers, dates and texts pass through small formatting functions that return
 * an empty string for a missing value, so that a gap never shifts the fields behind it. The writer
 * puts the common fields first, fills the places of an absent patient or study with blanks, and
 * then appends what the document type supplies.
 */
#include "DocumentExchange.h"

#include "LMVFolders.h"
#include "Patient.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTextStream>

namespace {

const QString kSeparator = QStringLiteral(", ");

// Fixed to one locale so the file does not change with the computer's settings. Grouping is off
// because of the comma: 1234.5 with two decimals becomes "1234.50" and not "1,234.50".
QLocale exchangeLocale()
{
    QLocale locale(QStringLiteral("en_US"));
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// An invalid date gives an empty string, which still takes up its place in the line of values.
QString date(const QDateTime &when)
{
    return when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString time(const QDateTime &when)
{
    return when.isValid() ? when.toString(QStringLiteral("hh:mm:ss")) : QString();
}

} // namespace

namespace exchange {

QString fixed(double value, int decimals)
{
    if (!LMVModel::isValid(value))
        return QString();
    return exchangeLocale().toString(value, 'f', decimals);
}

// Here `digits` counts significant digits and not decimals: 12.345 with 3 gives "12.3", where
// fixed() with 3 gives "12.345".
QString general(double value, int digits)
{
    if (!LMVModel::isValid(value))
        return QString();
    return exchangeLocale().toString(value, 'g', digits);
}

QString field(const QString &text)
{
    QString cleaned = text;
    // The pair goes first, so that a Windows line end becomes one blank and not two.
    cleaned.replace(QLatin1String("\r\n"), QLatin1String(" "));
    cleaned.replace(QLatin1Char('\r'), QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Comes after the line breaks because replacing those can form a new separator: "a,\nb" first
    // turns into "a, b" and only then into "a b".
    cleaned.replace(kSeparator, QLatin1String(" "));
    if (cleaned != text)
        qDebug() << "exchange file: separators or line breaks in a text field replaced by blanks";
    return cleaned;
}

// `document` is used without a test and must not be null. `keys` and `values` need the same
// length.
bool writeExchangeFile(StudyDocument *document, const QStringList &keys, const QStringList &values)
{
    qDebug().noquote() << QStringLiteral("%1::exportToUI").arg(QString::fromLatin1(document->metaObject()->className()));
    QDir dir(storage::appDataLocation());
    const QString folder = QStringLiteral("UI_SHARE");
    // Enters the folder, creating it on first use. A missing data folder itself is not created:
    // the block is then skipped and opening the file fails.
    if (dir.exists() && !dir.cd(folder)) {
        if (!dir.mkdir(folder) || !dir.cd(folder)) {
            qWarning() << "exchange file: cannot enter or create" << dir.filePath(folder);
            return false;
        }
    }
    QFile file(dir.filePath(QStringLiteral("output_value.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning() << "exchange file: cannot open" << file.fileName() << file.errorString();
        return false;
    }

    // Fourteen keys: four for the document, six for the patient, four for the study. The values
    // below must follow in exactly this order and number.
    QStringList allKeys{QStringLiteral("DocumentID"),      QStringLiteral("DocumentType"),
                        QStringLiteral("DocumentDate"),    QStringLiteral("DocumentTime"),
                        QStringLiteral("PatientID"),       QStringLiteral("PatientFirstName"),
                        QStringLiteral("PatientMiddleName"), QStringLiteral("PatientLastName"),
                        QStringLiteral("PatientBirthDate"), QStringLiteral("PatientSex"),
                        QStringLiteral("StudyID"),         QStringLiteral("StudyType"),
                        QStringLiteral("StudyDate"),       QStringLiteral("StudyTime")};
    allKeys += keys;

    const QDateTime created = document->creation_date();
    QStringList allValues{field(document->getIdDate()), field(document->getDocumentType()), date(created),
                          time(created)};
    StudyEntity *study = document->study();
    // The patient is reached through the study, so without a study both groups stay empty.
    Patient *patient = study ? study->patient() : nullptr;
    if (patient) {
        const QDate birth = patient->birthdate();
        allValues << field(patient->idLmv()) << field(patient->first_name()) << field(patient->middle_name())
                  << field(patient->last_name())
                  << (birth.isValid() ? birth.toString(QStringLiteral("yyyy/MM/dd")) : QString())
                  << field(patient->sex());
    } else {
        // Six blanks for the six patient keys; a new patient key above needs this number raised.
        for (int i = 0; i < 6; ++i)
            allValues << QString();
    }
    if (study)
        allValues << field(study->idLmv()) << field(study->study_type()) << date(study->creation_date())
                  << time(study->creation_date());
    else
        allValues << QString() << QString() << QString() << QString();
    // Appended as they come, so callers have to run their texts through field() and their numbers
    // through fixed() or general() first.
    allValues += values;

    QTextStream out(&file);
    out << allKeys.join(kSeparator) << '\n' << allValues.join(kSeparator) << '\n';
    out.flush();
    file.close();
    return file.error() == QFile::NoError;
}

} // namespace exchange
