/*
 * Maps a row of table operators onto an object and back, while LMVModel drives the life cycle
 * through the virtual methods: it takes the statements from here, bindObjectValues supplies the
 * values and fillObjectValues takes the loaded row. The six column names hold these parts
 * together, as each is a column, a placeholder and a property at once. Writes pass a permission
 * check before the base class runs. A study import enters through import(), which settles the row
 * id with the search shared in OperatorHelpers.
 */
#include "Operator.h"

#include "LMVDatabase.h"
#include "LMVQueryModel.h"
#include "OperatorHelpers.h"
#include "PermissionHook.h"

#include <QDebug>
#include <QSqlQuery>

namespace {
// Each name must equal a Q_PROPERTY of the class and, with a colon in front, a placeholder of the
// update statement.
const char *kColumns[] = {"first_name", "middle_name", "last_name", "birthdate", "telephone_number", "email"};
} // namespace

Operator::Operator(QObject *parent) : LMVModel(parent, -1) {}

bool Operator::save(bool preserveDates)
{
    // The check comes first, so a refused save never reaches the base class and no statement runs.
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::save(preserveDates);
}

bool Operator::saveImage(QUrl url)
{
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::saveImage(url);
}

// Rows of operators need a user name, which this class does not carry: they are made by User.
QString Operator::getInsertQuery() const
{
    return QString();
}

// Neither id_lmv nor login columns such as username and password_hint are in the SET list, so
// saving personal data leaves them as stored.
QString Operator::getUpdateQuery() const
{
    return QStringLiteral(
        "UPDATE operators SET first_name = :first_name, middle_name = :middle_name, last_name = :last_name, "
        "birthdate = :birthdate, telephone_number = :telephone_number, email = :email, "
        "creation_date = :creation_date, modification_date = :modification_date WHERE id = :id");
}

// The column order is fixed by position: 0 to 2 are id_lmv and the dates, and fillObjectValues
// reads the personal data from 3 on.
QString Operator::getSelectQuery() const
{
    return QStringLiteral(
        "SELECT id_lmv, creation_date, modification_date, first_name, middle_name, last_name, birthdate, "
        "telephone_number, email FROM operators WHERE id = :id");
}

QString Operator::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM operators WHERE id = :id");
}

void Operator::bindObjectValues(QSqlQuery &query) const
{
    // The value is looked up by property name at run time; a name without a property would yield
    // an invalid QVariant instead of a compile error.
    for (const char *column : kColumns)
        query.bindValue(QLatin1Char(':') + QLatin1String(column), property(column));
}

void Operator::fillObjectValues(QSqlQuery &query)
{
    m_first_name = query.value(3).toString();
    m_middle_name = query.value(4).toString();
    m_last_name = query.value(5).toString();
    m_birthdate = query.value(6).toDate();
    m_telephone_number = query.value(7).toString();
    m_email = query.value(8).toString();
    // The signals wait until all six fields are set, so a slot that reads several of them sees one
    // row and not a mix of two.
    emit firstNameChanged();
    emit middleNameChanged();
    emit lastNameChanged();
    emit birthDateChanged();
    emit telephoneNumberChanged();
    emit emailChanged();
}

int Operator::countStudies()
{
    return countRows(QLatin1String(entities::kOperatorStudyCount), QStringLiteral("Operator::countStudies()"));
}

int Operator::search(const Operator *op)
{
    // A null operator gives the same -1 as a search without a match.
    if (!op)
        return -1;
    return entities::searchOperator(op->m_first_name, op->m_middle_name, op->m_last_name, op->m_birthdate,
                                    QStringLiteral("Operator"));
}

bool Operator::import()
{
    // Replaces whatever row id the object carried, without idChanged.
    setIdSilently(search(this));
    if (m_id == -1) {
        qDebug() << "Operator::import: operator not found in db, creating one";
        return save(false);
    }
    qDebug() << "Operator::import: operator already in db with id" << m_id;
    // The stored row is kept as it is: the object's own data are not written over it.
    return true;
}

LMVQueryModel *Operator::getDataModel(QObject *parent)
{
    // Never the password column.
    auto *model = new LMVQueryModel(parent);
    if (!model->setBaseQuery(QStringLiteral(
            "SELECT id, id_lmv, username, first_name, middle_name, last_name, permissions, password_hint, picture, "
            "birthdate, telephone_number, email, active, creation_date, modification_date from operators"))) {
        // A model whose query was refused is not handed out, so callers must be ready for null.
        delete model;
        return nullptr;
    }
    return model;
}

void Operator::set_first_name(const QString &value)
{
    if (m_first_name == value)
        return;
    m_first_name = value;
    emit firstNameChanged();
}

void Operator::set_middle_name(const QString &value)
{
    if (m_middle_name == value)
        return;
    m_middle_name = value;
    emit middleNameChanged();
}

void Operator::set_last_name(const QString &value)
{
    if (m_last_name == value)
        return;
    m_last_name = value;
    emit lastNameChanged();
}

void Operator::set_birthdate(const QDate &value)
{
    if (m_birthdate == value)
        return;
    m_birthdate = value;
    emit birthDateChanged();
}

void Operator::set_telephone_number(const QString &value)
{
    if (m_telephone_number == value)
        return;
    m_telephone_number = value;
    emit telephoneNumberChanged();
}

void Operator::set_email(const QString &value)
{
    if (m_email == value)
        return;
    m_email = value;
    emit emailChanged();
}
