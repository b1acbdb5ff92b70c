/*
 * Maps a row of table patients onto an object and back for LMVModel, which drives load and save
 * through the statements, the binding and the row reader given here. Besides the row id, a patient
 * has the patient ID in id_lmv, and lookups and imports go by that ID and not by name. An import
 * calls import() first, which settles the row id, and can then ask differenceFromStored() whether
 * the archive knows somebody else under the same ID. Streams of layout version 1 are read by
 * importVersion.
 */
#include "Patient.h"

#include "LMVStream.h"

#include "LMVDatabase.h"
#include "LMVQueryModel.h"
#include "PermissionHook.h"

#include <QDebug>
#include <QMetaProperty>
#include <QSqlQuery>

namespace {
// These names serve as property names and, with a colon in front, as placeholders in the insert
// and update statements. A new column must be added here, in the three statements and in
// fillObjectValues.
const char *kColumns[] = {"first_name", "middle_name", "last_name", "sex", "birthdate",
                          "address_street", "address_number", "address_city", "address_zip",
                          "address_region", "address_country", "telephone_number", "email",
                          "fiscal_code", "keywords", "notes"};
} // namespace

Patient::Patient(QObject *parent) : LMVModel(parent, -1) {}

bool Patient::load(int id)
{
    // Without read permission the base class is not called, so the object keeps the data it had.
    if (!guards::canReadArchives())
        return false;
    return LMVModel::load(id);
}

bool Patient::save(bool preserveDates)
{
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::save(preserveDates);
}

// Patient identifiers are the letter P followed by the numeric part that the base class supplies.
QString Patient::computeIdDate() const
{
    return QStringLiteral("P") + getIdDateNumericPart();
}

// The row id is not in the column list, so the database assigns it. bindObjectValues covers
// sixteen placeholders; id_lmv and the two dates are left to the base class.
QString Patient::getInsertQuery() const
{
    return QStringLiteral(
        "INSERT INTO patients (id_lmv, first_name, middle_name, last_name, sex, birthdate, address_street, "
        "address_number, address_city, address_zip, address_region, address_country, telephone_number, email, "
        "fiscal_code, keywords, notes, creation_date, modification_date) VALUES (:id_lmv, :first_name, "
        ":middle_name, :last_name, :sex, :birthdate, :address_street, :address_number, :address_city, "
        ":address_zip, :address_region, :address_country, :telephone_number, :email, :fiscal_code, :keywords, "
        ":notes, :creation_date, :modification_date)");
}

// Here id_lmv is in the SET list, so a patient ID edited on the object is stored with the rest.
// The id in the WHERE clause alone decides which row changes.
QString Patient::getUpdateQuery() const
{
    return QStringLiteral(
        "UPDATE patients SET id_lmv = :id_lmv, first_name = :first_name, middle_name = :middle_name, "
        "last_name = :last_name, sex = :sex, birthdate = :birthdate, address_street = :address_street, "
        "address_number = :address_number, address_city = :address_city, address_zip = :address_zip, "
        "address_region = :address_region, address_country = :address_country, "
        "telephone_number = :telephone_number, email = :email, fiscal_code = :fiscal_code, "
        "keywords = :keywords, notes = :notes, creation_date = :creation_date,"
        "modification_date = :modification_date WHERE id = :id");
}

// Positions matter: 0 to 2 are id_lmv and the dates, as the base class expects, and 3 to 18 must
// keep the order in which fillObjectValues reads them.
QString Patient::getSelectQuery() const
{
    return QStringLiteral(
        "SELECT id_lmv, creation_date, modification_date,\n"
        "       first_name, middle_name, last_name, sex, birthdate,\n"
        "       address_street, address_number, address_city, address_zip, address_region, address_country,\n"
        "       telephone_number, email, fiscal_code, keywords, notes\n"
        "FROM patients\n"
        "WHERE id = :id");
}

QString Patient::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM patients WHERE id = :id");
}

// Works for insert and update alike, because both use the same placeholder names; the order of the
// columns plays no part here.
void Patient::bindObjectValues(QSqlQuery &query) const
{
    for (const char *column : kColumns)
        query.bindValue(QLatin1Char(':') + QLatin1String(column), property(column));
}

void Patient::fillObjectValues(QSqlQuery &query)
{
    // Index 3 is the first column after id_lmv and the dates. A column put in the middle of the
    // select statement shifts every index behind it.
    m_first_name = query.value(3).toString();
    m_middle_name = query.value(4).toString();
    m_last_name = query.value(5).toString();
    m_sex = query.value(6).toString();
    m_birthdate = query.value(7).toDate();
    m_address_street = query.value(8).toString();
    m_address_number = query.value(9).toString();
    m_address_city = query.value(10).toString();
    m_address_zip = query.value(11).toString();
    m_address_region = query.value(12).toString();
    m_address_country = query.value(13).toString();
    m_telephone_number = query.value(14).toString();
    m_email = query.value(15).toString();
    m_fiscal_code = query.value(16).toString();
    m_keywords = query.value(17).toString();
    m_notes = query.value(18).toString();
    // Emitted only after all sixteen fields are set, so a slot that combines several of them, such
    // as the full name, never sees half of the previous patient. They are sent even for values
    // that did not change.
    emit firstNameChanged();
    emit middleNameChanged();
    emit lastNameChanged();
    emit sexChanged();
    emit birthDateChanged();
    emit addressStreetChanged();
    emit addressNumberChanged();
    emit addressCityChanged();
    emit addressZipChanged();
    emit addressRegionChanged();
    emit addressCountryChanged();
    emit telephoneNumberChanged();
    emit emailChanged();
    emit fiscalCodeChanged();
    emit keywordsChanged();
    emit notesChanged();
}

// Turns a patient ID into a row id by exact comparison. The result is -1 both when no row has the
// ID and when the statement fails; the failure is reported as well.
int Patient::findPatientByPatientId(const QString &patientId)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT id from patients where id_lmv = :id_lmv"));
    query.bindValue(QStringLiteral(":id_lmv"), patientId);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("Patient::findPatientByPatientId()"), query);
        return -1;
    }
    if (!query.next())
        return -1;
    return query.value(0).toInt();
}

bool Patient::checkPatientId() const
{
    if (!guards::canReadArchives())
        return false;
    // True when no other patient holds the ID. A new patient with an unused ID compares -1 with
    // -1, and a stored one finds its own row, say 7 and 7. If row 9 holds the ID, 9 differs from 7
    // and the answer is false.
    return findPatientByPatientId(m_idLmv) == m_id;
}

int Patient::countStudies()
{
    return countRows(QStringLiteral("SELECT COUNT(*) FROM studies WHERE patient_id = :id"), QStringLiteral("Patient::countStudies()"));
}

bool Patient::import()
{
    // The patient ID alone decides the match; names and birth date are not compared here. The row
    // id changes without idChanged.
    setIdSilently(findPatientByPatientId(m_idLmv));
    if (m_id == -1) {
        qDebug() << "Patient::import: patient not found in db, creating one";
        return save(false);
    }
    qDebug() << "Patient::import: patient already in db with id" << m_id;
    // The archive's row is not updated, and the object keeps the imported names and dates beside
    // the stored row's id. That is what lets differenceFromStored() compare the two afterwards.
    return true;
}

// Compares the object with the row its id points to and returns a sentence for the operator when
// they seem to be different people. An empty text means no difference was found, but also that
// there is no row id, no such row or a failed statement.
QString Patient::differenceFromStored() const
{
    if (m_id == -1)
        return QString();
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT first_name, middle_name, last_name, birthdate FROM patients WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), m_id);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("Patient::differenceFromStored()"), query);
        return QString();
    }
    if (!query.next())
        return QString();
    // Joins the parts that are not blank, each trimmed, so stray spaces and an empty middle name
    // make no difference. It also makes "Anna Maria" + "Rossi" equal to "Anna" + "Maria" +
    // "Rossi", since only the joined names are compared.
    const auto name = [](const QString &first, const QString &middle, const QString &last) {
        QStringList parts;
        for (const QString &part : {first, middle, last}) {
            if (!part.trimmed().isEmpty())
                parts << part.trimmed();
        }
        return parts.join(QLatin1Char(' '));
    };
    const QString storedName = name(query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
    const QString givenName = name(m_first_name, m_middle_name, m_last_name);
    const QDate storedBirth = query.value(3).toDate();
    // Upper and lower case count as different. Two unknown birth dates are equal, but a known one
    // against an unknown one is a difference.
    if (storedName == givenName && storedBirth == m_birthdate)
        return QString();
    // An invalid date would print as empty text, so it is put in words; a valid one reads like
    // 1980-03-07.
    const auto born = [](const QDate &date) {
        return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("unknown");
    };
    // All five texts go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a name containing something like %4 would be taken for a marker.
    return QStringLiteral("patient ID %1 belongs to %2 (born %3) in the archive, not to %4 (born %5)")
        .arg(m_idLmv, storedName, born(storedBirth), givenName, born(m_birthdate));
}

bool Patient::importVersion(QDataStream &stream, int version)
{
    // Version 1 had the patient ID in front of the names and no separate archive identifier.
    if (version != 1)
        return false;
    // Runs ahead of every property and takes the extra value from the stream just before
    // first_name. For the other properties it reads nothing and lets the loop go on.
    const auto readPatientId = [this, &stream](const QMetaProperty &p) {
        if (qstrcmp(p.name(), "first_name") != 0)
            return true;
        QVariant patientId;
        // A failed read must stop the import here, as every later value would otherwise land in
        // the wrong property.
        if (!storage::readVariant(stream, patientId))
            return false;
        setIdLmv(patientId.toString());
        return true;
    };
    // id_lmv is passed over because version 1 has no value for it; reading one would shift all
    // that follows. The values thus come as id, creation_date, modification_date, later the
    // patient ID, then first_name.
    return readStoredProperties(
        stream, [](const QMetaProperty &p) { return qstrcmp(p.name(), "id_lmv") != 0; }, readPatientId);
}

LMVQueryModel *Patient::getDataModel(QObject *parent)
{
    auto *model = new LMVQueryModel(parent);
    // The star shows the model every column of the table, including those added later.
    if (!model->setBaseQuery(QStringLiteral("SELECT * from patients"))) {
        // Callers get null instead of a model without data; on success the parent owns the model.
        delete model;
        return nullptr;
    }
    return model;
}

void Patient::set_first_name(const QString &value)
{
    // An unchanged value ends here without a signal, which keeps two properties bound to each
    // other from notifying in circles. Null and empty strings count as equal, so setting "" on an
    // unset field does nothing.
    if (m_first_name == value)
        return;
    m_first_name = value;
    emit firstNameChanged();
}

void Patient::set_middle_name(const QString &value)
{
    if (m_middle_name == value)
        return;
    m_middle_name = value;
    emit middleNameChanged();
}

void Patient::set_last_name(const QString &value)
{
    if (m_last_name == value)
        return;
    m_last_name = value;
    emit lastNameChanged();
}

void Patient::set_sex(const QString &value)
{
    if (m_sex == value)
        return;
    m_sex = value;
    emit sexChanged();
}

void Patient::set_birthdate(const QDate &value)
{
    // Invalid dates compare equal, so clearing a birth date that is already unknown sends no
    // signal.
    if (m_birthdate == value)
        return;
    m_birthdate = value;
    emit birthDateChanged();
}

void Patient::set_address_street(const QString &value)
{
    if (m_address_street == value)
        return;
    m_address_street = value;
    emit addressStreetChanged();
}

void Patient::set_address_number(const QString &value)
{
    if (m_address_number == value)
        return;
    m_address_number = value;
    emit addressNumberChanged();
}

void Patient::set_address_city(const QString &value)
{
    if (m_address_city == value)
        return;
    m_address_city = value;
    emit addressCityChanged();
}

void Patient::set_address_zip(const QString &value)
{
    if (m_address_zip == value)
        return;
    m_address_zip = value;
    emit addressZipChanged();
}

void Patient::set_address_region(const QString &value)
{
    if (m_address_region == value)
        return;
    m_address_region = value;
    emit addressRegionChanged();
}

void Patient::set_address_country(const QString &value)
{
    if (m_address_country == value)
        return;
    m_address_country = value;
    emit addressCountryChanged();
}

void Patient::set_telephone_number(const QString &value)
{
    if (m_telephone_number == value)
        return;
    m_telephone_number = value;
    emit telephoneNumberChanged();
}

void Patient::set_email(const QString &value)
{
    if (m_email == value)
        return;
    m_email = value;
    emit emailChanged();
}

void Patient::set_fiscal_code(const QString &value)
{
    if (m_fiscal_code == value)
        return;
    m_fiscal_code = value;
    emit fiscalCodeChanged();
}

void Patient::set_keywords(const QString &value)
{
    if (m_keywords == value)
        return;
    m_keywords = value;
    emit keywordsChanged();
}

void Patient::set_notes(const QString &value)
{
    // As with the other setters, only the object changes; the row follows at the next save().
    if (m_notes == value)
        return;
    m_notes = value;
    emit notesChanged();
}
