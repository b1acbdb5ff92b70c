/*
 * Stores institutes through the generic machinery of LMVModel, supplying the SQL statements, the
 * value binding and the row reading that the base calls during load, save and remove. Writing goes
 * through a permission check first and then to the base. Study import finds an institute by its
 * name and creates it only when there is none. The setters and the row reader both feed the change
 * signals that bound views listen to.
 */
#include "Institute.h"

#include "LMVDatabase.h"
#include "LMVQueryModel.h"
#include "PermissionHook.h"

#include <QDebug>
#include <QMetaProperty>
#include <QSqlQuery>

namespace {
// Each entry serves twice in bindObjectValues(): as the Qt property to read and, after a colon, as
// the placeholder to bind. A new column therefore needs the same spelling in the property, in this
// list and in both write statements.
const char *kColumns[] = {"name", "address_street", "address_number", "address_city", "address_zip",
                          "address_region", "address_country", "telephone_number", "fax_number", "email"};
} // namespace

// The id -1 marks an object without a row, so its first save inserts.
Institute::Institute(QObject *parent) : LMVModel(parent, -1) {}

bool Institute::save(bool preserveDates)
{
    // The base save() does not ask for permission itself, so this check has to come before it.
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::save(preserveDates);
}

bool Institute::saveImage(QUrl url)
{
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::saveImage(url);
}

QString Institute::getInsertQuery() const
{
    // The identifier and the two dates are not in kColumns; LMVModel::bindCommonValues() binds
    // them.
    return QStringLiteral(
        "INSERT INTO institutes (id_lmv, name, address_street, address_number, address_city, address_zip, "
        "address_region, address_country,  telephone_number, fax_number, email, creation_date, modification_date) "
        "VALUES (:id_lmv, :name, :address_street, :address_number, :address_city, :address_zip, :address_region, "
        ":address_country, :telephone_number, :fax_number, :email, :creation_date, :modification_date)");
}

QString Institute::getUpdateQuery() const
{
    // id_lmv is not among the assignments, so an update leaves the stored identifier as it is.
    return QStringLiteral(
        "UPDATE institutes SET name = :name, address_street = :address_street, address_number = :address_number, "
        "address_city = :address_city, address_zip = :address_zip, address_region = :address_region, "
        "address_country = :address_country, telephone_number = :telephone_number, fax_number = :fax_number, "
        "email = :email, creation_date = :creation_date, modification_date = :modification_date WHERE id = :id");
}

QString Institute::getSelectQuery() const
{
    // Values are read by position: LMVModel::fillFromRow() takes columns 0 to 2 and
    // fillObjectValues() takes 3 to 12, so the order here must change together with both.
    return QStringLiteral(
        "SELECT id_lmv, creation_date, modification_date, name, address_street, address_number, address_city, "
        "address_zip, address_region, address_country, telephone_number, fax_number, email FROM institutes "
        "WHERE id = :id");
}

QString Institute::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM institutes WHERE id = :id");
}

void Institute::bindObjectValues(QSqlQuery &query) const
{
    for (const char *column : kColumns)
        query.bindValue(QLatin1Char(':') + QLatin1String(column), property(column));
}

void Institute::fillObjectValues(QSqlQuery &query)
{
    m_name = query.value(3).toString();
    m_address_street = query.value(4).toString();
    m_address_number = query.value(5).toString();
    m_address_city = query.value(6).toString();
    m_address_zip = query.value(7).toString();
    m_address_region = query.value(8).toString();
    m_address_country = query.value(9).toString();
    m_telephone_number = query.value(10).toString();
    m_fax_number = query.value(11).toString();
    m_email = query.value(12).toString();
    // The signals start only after the last member is set, so a handler of nameChanged already
    // reads the address of the new row.
    emit nameChanged();
    emit addressStreetChanged();
    emit addressNumberChanged();
    emit addressCityChanged();
    emit addressZipChanged();
    emit addressRegionChanged();
    emit addressCountryChanged();
    emit telephoneNumberChanged();
    emit faxNumberChanged();
    emit emailChanged();
}

bool Institute::removeDependentRows()
{
    // Runs inside remove() after the institute's row is deleted; false makes remove() fail.
    return deleteLinkRows(QStringLiteral("lastinstitute"), QStringLiteral("inst_id"), QStringLiteral("Institute::remove()"));
}

int Institute::countStudies()
{
    // Gives -1 when reading is not allowed or the query fails, so 0 really means that no study
    // refers to the institute.
    return countRows(QStringLiteral("SELECT COUNT(*) FROM studies WHERE institute_id = :id"),
                     QStringLiteral("Institute::countStudies()"));
}

int Institute::searchByName(const QString &institute_name)
{
    QSqlQuery query(storage::db());
    // The name must be equal as the database compares it. With several rows of that name, no order
    // is asked for, so which id comes back is not fixed.
    query.prepare(QStringLiteral("SELECT id FROM institutes WHERE name = :name"));
    query.bindValue(QStringLiteral(":name"), institute_name);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("Institute::search()"), query);
        return -1;
    }
    return query.next() ? query.value(0).toInt() : -1;
}

int Institute::search(const Institute *institute)
{
    return institute ? searchByName(institute->m_name) : -1;
}

bool Institute::import()
{
    // The id found decides what follows: -1 makes save() insert a new row with fresh dates, while
    // any other id leaves the stored row untouched and this object simply points to it.
    setIdSilently(search(this));
    if (m_id == -1) {
        qDebug() << "Institute::import: institute not found in db, creating one";
        return save(false);
    }
    qDebug() << "Institute::import: institute already in db with id" << m_id;
    return true;
}

bool Institute::importVersion(QDataStream &stream, int version)
{
    // Version 1 streams have no archive identifier; one is made at the next save.
    if (version != 1)
        return false;
    // A property refused by the filter is passed over without reading from the stream, which keeps
    // the following values in step with their properties.
    return readStoredProperties(stream, [](const QMetaProperty &p) { return qstrcmp(p.name(), "id_lmv") != 0; });
}

LMVQueryModel *Institute::getDataModel(QObject *parent)
{
    auto *model = new LMVQueryModel(parent);
    if (!model->setBaseQuery(QStringLiteral("SELECT * from institutes"))) {
        // On failure the model is deleted here, so it does not linger as a child of the parent;
        // the caller gets null.
        delete model;
        return nullptr;
    }
    return model;
}

void Institute::set_name(const QString &value)
{
    // An equal value emits nothing, which lets two-way bindings come to rest; the other setters
    // work the same way.
    if (m_name == value)
        return;
    m_name = value;
    emit nameChanged();
}

void Institute::set_address_street(const QString &value)
{
    if (m_address_street == value)
        return;
    m_address_street = value;
    emit addressStreetChanged();
}

void Institute::set_address_number(const QString &value)
{
    if (m_address_number == value)
        return;
    m_address_number = value;
    emit addressNumberChanged();
}

void Institute::set_address_city(const QString &value)
{
    if (m_address_city == value)
        return;
    m_address_city = value;
    emit addressCityChanged();
}

void Institute::set_address_zip(const QString &value)
{
    if (m_address_zip == value)
        return;
    m_address_zip = value;
    emit addressZipChanged();
}

void Institute::set_address_region(const QString &value)
{
    if (m_address_region == value)
        return;
    m_address_region = value;
    emit addressRegionChanged();
}

void Institute::set_address_country(const QString &value)
{
    if (m_address_country == value)
        return;
    m_address_country = value;
    emit addressCountryChanged();
}

void Institute::set_telephone_number(const QString &value)
{
    if (m_telephone_number == value)
        return;
    m_telephone_number = value;
    emit telephoneNumberChanged();
}

void Institute::set_fax_number(const QString &value)
{
    if (m_fax_number == value)
        return;
    m_fax_number = value;
    emit faxNumberChanged();
}

void Institute::set_email(const QString &value)
{
    if (m_email == value)
        return;
    m_email = value;
    emit emailChanged();
}
