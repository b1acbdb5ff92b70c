#pragma once

// Shared set-up of the entity tests: a fresh archive in the test's throw-away data folder, and a
// way to create operators with given permission bits and passwords.

#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "PasswordHash.h"
#include "PermissionHook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

namespace fixture {

// Closes any archive, removes the data folder and creates a new archive from the schema script.
inline bool freshArchive()
{
    storage::closeDatabase();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    return storage::initFolders() && storage::initDatabase();
}

inline bool exec(const QString &sql, const QVariantMap &bindings = QVariantMap())
{
    QSqlQuery q(storage::db());
    q.prepare(sql);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        qWarning() << "fixture statement failed:" << sql << q.lastError().text();
        return false;
    }
    return true;
}

inline QVariant value(const QString &sql, const QVariantMap &bindings = QVariantMap())
{
    QSqlQuery q(storage::db());
    q.prepare(sql);
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

inline QString legacyDigest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

// Inserts an operator row directly; `storedPassword` is written as given (a hash or a digest).
inline int addOperator(const QString &username, uint permissions, const QString &storedPassword, bool active = true,
                       const QString &first = QStringLiteral("First"), const QString &last = QStringLiteral("Last"))
{
    if (!exec(QStringLiteral("INSERT INTO operators (id_lmv, username, password, first_name, last_name, permissions, "
                             "password_hint, active, creation_date, modification_date) VALUES (:id_lmv, :username, "
                             ":password, :first, :last, :permissions, :hint, :active, datetime('now'), datetime('now'))"),
              {{":id_lmv", "X" + username}, {":username", username}, {":password", storedPassword},
               {":first", first}, {":last", last}, {":permissions", permissions},
               {":hint", "hint of " + username}, {":active", active ? 1 : 0}}))
        return -1;
    return value(QStringLiteral("SELECT id FROM operators WHERE username = :u"), {{":u", username}}).toInt();
}

// A permission hook with fixed answers, for tests of entity guards without a login.
class FixedPermissions : public PermissionHook
{
public:
    uint bits = 0;
    int userId = -1;
    bool loggedIn = false;
    bool isLoggedIn() const override { return loggedIn; }
    bool isAdmin() const override { return loggedIn && (bits & 1); }
    bool canEditSettings() const override { return loggedIn && (bits & 2); }
    bool canReadArchives() const override { return loggedIn && (bits & 4); }
    bool canWriteArchives() const override { return loggedIn && (bits & 8); }
    int loggedUserId() const override { return loggedIn ? userId : -1; }
    void allow(uint b, int id = 99)
    {
        bits = b;
        userId = id;
        loggedIn = true;
    }
};

} // namespace fixture
