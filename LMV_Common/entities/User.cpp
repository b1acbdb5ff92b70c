/*
 * Guards an operator's record in the table operators and moves it between object, archive and
 * stream. Saving and removal go through the base class; the code here decides who may ask for them
 * and supplies the SQL, the bound values and the read-out by column position, which have to agree
 * with each other. Ordinary fields change in memory and reach the table through save(), whereas
 * password and permissions have statements of their own that write at once. The guards compare
 * m_id with the id of the logged-in operator, so an operator can change his own record only
 * through an object that already carries its row id.
 */
#include "User.h"

#include "LMVStream.h"

#include "LMVDatabase.h"
#include "LMVQueryModel.h"
#include "OperatorHelpers.h"
#include "PasswordHash.h"
#include "PermissionHook.h"

#include <QDebug>
#include <QSqlQuery>

// The id -1 stands for an operator without a row, the same value that import() takes from search()
// as "not found".
User::User(QObject *parent) : LMVModel(parent, -1) {}

// The ids are compared only while someone is logged in, so after a logout no object passes as the
// current operator.
bool User::isCurrentLogged() const
{
    return guards::isLoggedIn() && guards::loggedUserId() == m_id;
}

// Changes the flag in memory; the row follows with a save() that runs the UPDATE, which names
// active. An equal value returns before the signal, so a handler that sets the same state again
// starts no loop.
void User::setActive(bool bActivate)
{
    if (m_active == bActivate)
        return;
    m_active = bActivate;
    emit activeStateChanged();
}

// Operators may save their own data; only administrators create or edit other operators.
bool User::save(bool preserveDates)
{
    // With operator 7 logged in and no administrator bit, the object with m_id 7 passes, while 8
    // or a new object with -1 is refused before anything is written.
    if (!guards::isAdmin() && !(guards::isLoggedIn() && guards::loggedUserId() == m_id))
        return false;
    return LMVModel::save(preserveDates);
}

bool User::saveImage(QUrl url)
{
    // The same condition as in save(). Change both together, or an operator could store a picture
    // for a record he may not edit, or the reverse.
    if (!guards::isAdmin() && !(guards::isLoggedIn() && guards::loggedUserId() == m_id))
        return false;
    return LMVModel::saveImage(url);
}

bool User::remove()
{
    // The second half refuses an administrator his own row, so the account in use cannot be
    // deleted from under the running session.
    if (!guards::isAdmin() || guards::loggedUserId() == m_id) {
        qWarning() << "Operator removal refused: only an administrator removes operators, and not himself";
        return false;
    }
    return LMVModel::remove();
}

// The rows in lastlog are tied to the operator by login name and not by id, so m_username must be
// filled in, by a load for example, before the removal starts.
bool User::removeDependentRows()
{
    return deleteFromLastLog(m_username);
}

// Deleting nothing counts as success: an operator who has never logged in has no rows here, and
// his removal must not fail for that. False means a refusal or a failed statement.
bool User::deleteFromLastLog(QString username)
{
    if (!guards::isAdmin()) {
        qWarning() << "Removal from the last logins refused: only an administrator may do it";
        return false;
    }
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("DELETE FROM lastlog WHERE username = :username"));
    query.bindValue(QStringLiteral(":username"), username);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("User::deleteFromLastLog()"), query);
        return false;
    }
    return true;
}

// Writes straight to the row, since the UPDATE behind save() leaves the permissions out. An
// administrator cannot change his own bits, so he cannot take the administrator right from himself
// by mistake.
bool User::setPermissions(Permissions permissions)
{
    if (!guards::isAdmin() || guards::loggedUserId() == m_id) {
        qWarning() << "Permission change refused: only an administrator sets permissions, and not his own";
        return false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral(
        "UPDATE operators SET permissions = :permissions,modification_date = :modification_date WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), m_id);
    query.bindValue(QStringLiteral(":permissions"), uint(permissions));
    query.bindValue(QStringLiteral(":modification_date"), now);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("User::setPermissions()"), query);
        return false;
    }
    // A statement that matches no row still executes without error. The count tells that case
    // apart, for instance an object that was never stored or whose row has gone.
    if (query.numRowsAffected() != 1)
        return false;
    // Taken over only after the row has changed, so that object and table keep the same date and a
    // failed attempt leaves the object as it was.
    m_modificationDate = now;
    return true;
}

// Sets a new password without asking for the old one, which is why only an administrator gets
// through. Unlike setPermissions() it allows him his own row as well.
bool User::setPassword(QString password, QString passwordhint)
{
    if (!guards::isAdmin()) {
        qWarning() << "Password reset refused: only an administrator resets passwords";
        return false;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("UPDATE operators SET password = :password,password_hint = :password_hint,"
                                 "modification_date = :modification_date WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), m_id);
    query.bindValue(QStringLiteral(":password"), storage::hashPassword(password));
    query.bindValue(QStringLiteral(":password_hint"), passwordhint);
    query.bindValue(QStringLiteral(":modification_date"), now);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("User::setPassword()"), query);
        return false;
    }
    if (query.numRowsAffected() != 1)
        return false;
    m_modificationDate = now;
    return true;
}

// Works in two steps: read the stored hash and check the old password against it, then write the
// new hash on condition that the stored one has not changed meanwhile.
bool User::setPassword(QString oldpassword, QString password, QString passwordhint)
{
    // An administrator passes this check for another operator too, but still has to know the old
    // password, as the comparison below applies to him as well.
    if (!guards::isLoggedIn() || (guards::loggedUserId() != m_id && !guards::isAdmin())) {
        qWarning() << "Password change refused: an operator changes only his own password";
        return false;
    }

    // Salted hashes cannot be compared inside the statement: verify the old password first, then
    // update only if the stored value is still the one verified.
    QSqlQuery current(storage::db());
    current.prepare(QStringLiteral("SELECT password FROM operators WHERE id = :id"));
    current.bindValue(QStringLiteral(":id"), m_id);
    if (!current.exec()) {
        storage::queryFailed(QStringLiteral("User::setPassword() as user"), current);
        return false;
    }
    // No row for this id: there is nothing to verify against, so the change ends here.
    if (!current.next())
        return false;
    const QString stored = current.value(0).toString();
    if (!entities::passwordMatches(oldpassword, stored))
        return false;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("UPDATE operators SET password = :password,password_hint = :password_hint,"
                                 "modification_date = :modification_date WHERE id = :id AND password = :oldpassword"));
    query.bindValue(QStringLiteral(":id"), m_id);
    query.bindValue(QStringLiteral(":password"), storage::hashPassword(password));
    query.bindValue(QStringLiteral(":password_hint"), passwordhint);
    query.bindValue(QStringLiteral(":modification_date"), now);
    // The hash as it was read, not the password typed. If another session replaced it after the
    // SELECT, the WHERE clause matches nothing, no row is affected and the method returns false
    // instead of overwriting the newer password.
    query.bindValue(QStringLiteral(":oldpassword"), stored);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("User::setPassword() as user"), query);
        return false;
    }
    if (query.numRowsAffected() != 1)
        return false;
    m_modificationDate = now;
    return true;
}

int User::countStudies()
{
    return countRows(QLatin1String(entities::kOperatorStudyCount), QStringLiteral("User::countStudies()"));
}

// Names neither password, permissions nor active, so a new row starts with the table's own
// defaults for them. Password and permissions are set afterwards through setPassword() and
// setPermissions().
QString User::getInsertQuery() const
{
    return QStringLiteral(
        "INSERT INTO operators (username, password_hint, first_name, middle_name, last_name, birthdate, "
        "telephone_number, email, creation_date, modification_date, id_lmv) VALUES (:username, :password_hint, "
        ":first_name, :middle_name, :last_name, :birthdate, :telephone_number, :email, :creation_date, "
        ":modification_date, :id_lmv)");
}

// Password and permissions are left out on purpose of the guards: an operator may save his own
// record, and naming them here would let him change his rights along with his telephone number.
QString User::getUpdateQuery() const
{
    return QStringLiteral(
        "UPDATE operators SET username = :username,password_hint = :password_hint,first_name = :first_name,"
        "middle_name = :middle_name,last_name = :last_name,birthdate = :birthdate, "
        "telephone_number = :telephone_number, email = :email, active = :active,creation_date = :creation_date,"
        "modification_date = :modification_date WHERE id = :id");
}

// The order of the columns is a contract with fillObjectValues(), which reads by number. Add new
// columns at the end, or renumber there.
QString User::getSelectQuery() const
{
    return QStringLiteral(
        "SELECT id_lmv, creation_date, modification_date, username, first_name, middle_name, last_name, "
        "permissions, password_hint, birthdate, telephone_number, email, active FROM operators WHERE id = :id");
}

QString User::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM operators WHERE id = :id");
}

// Binds the fields that belong to the operator alone. The placeholders :id, :id_lmv,
// :creation_date and :modification_date also occur in the statements but are not bound here.
void User::bindObjectValues(QSqlQuery &query) const
{
    query.bindValue(QStringLiteral(":username"), m_username);
    query.bindValue(QStringLiteral(":first_name"), m_first_name);
    query.bindValue(QStringLiteral(":middle_name"), m_middle_name);
    query.bindValue(QStringLiteral(":last_name"), m_last_name);
    query.bindValue(QStringLiteral(":password_hint"), m_password_hint);
    query.bindValue(QStringLiteral(":birthdate"), m_birthdate);
    query.bindValue(QStringLiteral(":telephone_number"), m_telephone_number);
    query.bindValue(QStringLiteral(":email"), m_email);
    query.bindValue(QStringLiteral(":active"), m_active);
}

// Reading starts at column 3 because 0 to 2 hold id_lmv and the two dates, which are not taken
// here. Counting on from username at 3, permissions is 7 and active is 12.
void User::fillObjectValues(QSqlQuery &query)
{
    m_username = query.value(3).toString();
    m_first_name = query.value(4).toString();
    m_middle_name = query.value(5).toString();
    m_last_name = query.value(6).toString();
    m_permissions = query.value(7).toUInt();
    m_password_hint = query.value(8).toString();
    m_birthdate = query.value(9).toDate();
    m_telephone_number = query.value(10).toString();
    m_email = query.value(11).toString();
    m_active = query.value(12).toBool();
    // The signals wait until every member is assigned, so a handler that reads several fields
    // never sees a mixture of the old and the new operator.
    emit usernameChanged();
    emit firstNameChanged();
    emit middleNameChanged();
    emit lastNameChanged();
    emit permissionChanged();
    emit passwordHintChanged();
    emit birthDateChanged();
    emit telephoneNumberChanged();
    emit emailChanged();
    emit activeStateChanged();
}

// Looks for an operator by the three names and the birth date; the login name plays no part. A
// null pointer gives -1, which import() treats like "not found".
int User::search(const User *user)
{
    if (!user)
        return -1;
    return entities::searchOperator(user->m_first_name, user->m_middle_name, user->m_last_name, user->m_birthdate,
                                    QStringLiteral("User"));
}

// When a match exists, only its id is taken over: the row is not updated and the other fields of
// this object are not reloaded from it.
bool User::import()
{
    setIdSilently(search(this));
    if (m_id == -1) {
        qDebug() << "User::import: user not found in db, creating one";
        // Goes through the guard in save(), so the import fails if the person logged in may not
        // create operators.
        return save(false);
    }
    qDebug() << "User::import: user already in db with id" << m_id;
    return true;
}

// Reads ten values in a fixed order and assigns nothing until all of them have arrived, so a
// stream that breaks off leaves the object untouched. Login name, permissions, hint and active
// flag are not in this layout and keep their present values.
bool User::importVersion(QDataStream &stream, int version)
{
    // Version 1 held the personal data only: object name, row id, the two dates, first, middle and
    // last name, birth date, telephone number and e-mail.
    if (version != 1)
        return false;
    QVariant values[10];
    for (QVariant &v : values) {
        if (!storage::readVariant(stream, v))
            return false;
    }
    // This row id was written by the archive the stream came from and may belong to someone else
    // here; a later import() replaces it with the id found by search(). values[0], the object
    // name, is not used.
    setId(values[1].toInt());
    set_creation_date(values[2].toDateTime());
    set_modification_date(values[3].toDateTime());
    m_first_name = values[4].toString();
    m_middle_name = values[5].toString();
    m_last_name = values[6].toString();
    m_birthdate = values[7].toDate();
    m_telephone_number = values[8].toString();
    m_email = values[9].toString();
    return true;
}

// Returns a new model created with the given parent, or null if the query is not accepted, so
// callers have to test the result.
LMVQueryModel *User::getDataModel(QObject *parent)
{
    // The columns are listed so that the password hashes never reach the user interface.
    auto *model = new LMVQueryModel(parent);
    if (!model->setBaseQuery(QStringLiteral(
            "SELECT id, id_lmv, username, first_name, middle_name, last_name, permissions, password_hint, picture, "
            "birthdate, telephone_number, email, active, creation_date, modification_date, "
            "last_name || ', ' || first_name as operator_fullname from operators"))) {
        // Deleted by hand because the parent would otherwise keep the useless model for as long as
        // it lives.
        delete model;
        return nullptr;
    }
    return model;
}

// The pattern of all the setters below: an equal value ends the call, and otherwise the member is
// assigned before the signal, so handlers already read the new value. Nothing is written to the
// archive.
void User::set_username(const QString &value)
{
    if (m_username == value)
        return;
    m_username = value;
    emit usernameChanged();
}

void User::set_first_name(const QString &value)
{
    if (m_first_name == value)
        return;
    m_first_name = value;
    emit firstNameChanged();
}

void User::set_middle_name(const QString &value)
{
    if (m_middle_name == value)
        return;
    m_middle_name = value;
    emit middleNameChanged();
}

void User::set_last_name(const QString &value)
{
    if (m_last_name == value)
        return;
    m_last_name = value;
    emit lastNameChanged();
}

// Changes only what this object reports. Even a following save() does not store the bits, because
// the UPDATE does not name them; setPermissions() with the enum type does.
void User::set_permissions(uint value)
{
    if (m_permissions == value)
        return;
    m_permissions = value;
    emit permissionChanged();
}

void User::set_password_hint(const QString &value)
{
    if (m_password_hint == value)
        return;
    m_password_hint = value;
    emit passwordHintChanged();
}

void User::set_birthdate(const QDate &value)
{
    if (m_birthdate == value)
        return;
    m_birthdate = value;
    emit birthDateChanged();
}

void User::set_telephone_number(const QString &value)
{
    if (m_telephone_number == value)
        return;
    m_telephone_number = value;
    emit telephoneNumberChanged();
}

void User::set_email(const QString &value)
{
    if (m_email == value)
        return;
    m_email = value;
    emit emailChanged();
}
