/*
 * Checks operators against the archive database, keeps who is logged in and answers permission
 * questions about them. A login by name and password ends in the login by id, which fills two
 * records: m_user, from which the manager answers its own questions, and m_view, which is handed
 * out to callers. An id of -1 in m_user means nobody is logged in. init() must run before
 * authenticationManager() returns anything but null.
 */
#include "AuthenticationManager.h"

#include "LMVDatabase.h"
#include "OperatorHelpers.h"
#include "PasswordHash.h"
#include "SettingsManager.h"
#include "User.h"

#include <QDebug>
#include <QQmlContext>
#include <QSqlQuery>

namespace {
AuthenticationManager *s_instance = nullptr;

// A hash of the current kind that no password is checked against for real.
const QString &unknownUserHash()
{
    static const QString hash = storage::hashPassword(QStringLiteral("no operator has this name"));
    return hash;
}
} // namespace

AuthenticationManager *authenticationManager()
{
    return s_instance;
}

// Refuses and leaves the record as it is, so the object handed out by getLoggedUser() can't be
// switched to another operator this way. login(int) fills it through refresh() instead.
bool LoggedUser::load(int id)
{
    qWarning() << "The logged operator's record cannot be reloaded as operator" << id;
    return false;
}

void LoggedUser::unload()
{
    qWarning() << "The logged operator's record cannot be unloaded";
}

bool LoggedUser::refresh(int id)
{
    return loadInternal(id);
}

AuthenticationManager::AuthenticationManager(QObject *parent)
    : QObject(parent), m_user(new User(this)), m_view(new LoggedUser(this))
{
}

// The parent may destroy the manager before uninit() runs. Clearing the pointer here turns the
// delete in uninit() into a harmless delete of null.
AuthenticationManager::~AuthenticationManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void AuthenticationManager::init(QObject *parent, QQmlContext *context)
{
    s_instance = new AuthenticationManager(parent);
    PermissionHook::install(s_instance);
    if (context)
        context->setContextProperty(QStringLiteral("authenticationManager"), s_instance);
}

void AuthenticationManager::uninit()
{
    delete s_instance;
    s_instance = nullptr;
}

// A wrong name, an inactive operator, a wrong password or a failed query returns false before
// m_user is touched, so an earlier login stays in place.
bool AuthenticationManager::login(QString username, QString password)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT id, password\n"
                                 "FROM operators\n"
                                 "WHERE username = :username\n"
                                 "  AND active = 1"));
    query.bindValue(QStringLiteral(":username"), username);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("AuthenticationManager::login()"), query);
        return false;
    }
    if (!query.next()) {
        // As long as a wrong password for a known name: the time taken must not tell whether
        // the name exists.
        entities::passwordMatches(password, unknownUserHash());
        qDebug() << "Username / password do not match";
        return false;
    }
    if (!entities::passwordMatches(password, query.value(1).toString())) {
        qDebug() << "Username / password do not match";
        return false;
    }
    const int id = query.value(0).toInt();
    const QString stored = query.value(1).toString();
    if (!login(id))
        return false;

    // A digest of the old form (or a weaker hash) is replaced now that the password is known.
    if (storage::needsRehash(stored)) {
        QSqlQuery upgrade(storage::db());
        // Matching the old hash as well as the id makes the update change nothing if the password
        // was replaced after it was read above. A failed update is only logged; the login stands
        // and the next one tries again.
        upgrade.prepare(QStringLiteral("UPDATE operators SET password = :password WHERE id = :id AND password = :oldpassword"));
        upgrade.bindValue(QStringLiteral(":password"), storage::hashPassword(password));
        upgrade.bindValue(QStringLiteral(":id"), id);
        upgrade.bindValue(QStringLiteral(":oldpassword"), stored);
        if (!upgrade.exec())
            storage::queryFailed(QStringLiteral("AuthenticationManager::login()"), upgrade);
    }
    return true;
}

// Checks no password; that is up to the caller. The record is loaded straight into m_user, so a
// failure here also ends any earlier login.
bool AuthenticationManager::login(int id)
{
    if (!m_user->loadInternal(id)) {
        m_user->setId(-1);
        qDebug() << "User model load failed";
        return false;
    }
    if (!m_user->isActive()) {
        m_user->setId(-1);
        qDebug() << "User" << id << "is not active";
        return false;
    }
    m_view->refresh(id);
    recordLogin();
    return true;
}

// Logs in operator 1 without a password when the setting is on; the record must still load and be
// active.
bool AuthenticationManager::autoLogin()
{
    if (!SettingsManager::configSetting(QStringLiteral("AUTO_LOGIN")).toBool())
        return false;
    return login(1);
}

// A failed insert is logged and doesn't undo the login.
void AuthenticationManager::recordLogin()
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("INSERT INTO lastlog (username) VALUES (:username)"));
    query.bindValue(QStringLiteral(":username"), m_user->getUsername());
    if (!query.exec())
        storage::queryFailed(QStringLiteral("AuthenticationManager::logLogin()"), query);
}

void AuthenticationManager::logout()
{
    m_user->setId(-1);
    m_view->setId(-1);
}

// Gives at most ten names, latest first, and an empty list when the query fails.
QVariant AuthenticationManager::lastLogins()
{
    QStringList names;
    QSqlQuery query(storage::db());
    // The time column has whole seconds; a replaced row gets a new rowid, which orders logins
    // made within the same second.
    if (!query.exec(QStringLiteral("SELECT username FROM lastlog ORDER BY lastlog DESC, rowid DESC LIMIT 10"))) {
        storage::queryFailed(QStringLiteral("AuthenticationManager::lastLogins()"), query);
        return QVariant::fromValue(QStringList());
    }
    while (query.next())
        names << query.value(0).toString();
    return QVariant::fromValue(names);
}

// An unknown name, a failed query and a null hint all give an empty string.
QString AuthenticationManager::getPasswordHint(QString username)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT password_hint FROM operators WHERE username = :username"));
    query.bindValue(QStringLiteral(":username"), username);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("AuthenticationManager::getPasswordHint()"), query);
        return QString();
    }
    return query.next() ? query.value(0).toString() : QString();
}

// Whether someone is logged in is decided by m_user, but the separate m_view is returned, so
// changing the returned object's fields doesn't alter the permissions tested here.
User *AuthenticationManager::getLoggedUser()
{
    return isLoggedIn() ? m_view : nullptr;
}

QString AuthenticationManager::username()
{
    return isLoggedIn() ? m_user->getUsername() : QStringLiteral("anonymous");
}

bool AuthenticationManager::isLoggedIn() const
{
    return m_user->id() != -1;
}

// True if the permissions share a set bit with the mask: permissions 6 with mask 2 pass, with mask
// 1 they don't. The login test is needed because logout() resets only the id.
bool AuthenticationManager::hasBit(uint bit) const
{
    return isLoggedIn() && (m_user->getPermissions() & bit);
}

bool AuthenticationManager::isAdmin() const
{
    return hasBit(User::IS_ADMIN);
}

// Tests its own flag alone; IS_ADMIN is not consulted here, nor in the two archive checks below.
bool AuthenticationManager::canEditSettings() const
{
    return hasBit(User::CAN_EDIT_SETTINGS);
}

bool AuthenticationManager::canReadArchives() const
{
    return hasBit(User::CAN_READ_ARCHIVES);
}

bool AuthenticationManager::canWriteArchives() const
{
    return hasBit(User::CAN_WRITE_ARCHIVES);
}

// Gives -1 when nobody is logged in.
int AuthenticationManager::loggedUserId() const
{
    return m_user->id();
}
