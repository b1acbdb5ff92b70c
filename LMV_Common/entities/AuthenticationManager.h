#pragma once

#include "PermissionHook.h"
#include "User.h"
#include "lmvglobal.h"

#include <QObject>
#include <QVariant>

class QQmlContext;

// The logged operator as QML sees it: a copy of the session's record. Its permissions cannot be
// written and it cannot be loaded as another operator; the session's rights never come from it.
class LMV_COMMON_EXPORT LoggedUser : public User
{
    Q_OBJECT
    Q_PROPERTY(uint permissions READ permissions NOTIFY permissionChanged)

public:
    explicit LoggedUser(QObject *parent = nullptr) : User(parent) {}
    bool load(int id) override;
    void unload() override;

private:
    friend class AuthenticationManager;
    bool refresh(int id);
};

// The login singleton: checks user name and password, holds the logged operator, records logins
// and answers the permission questions that guard every archive operation (installed as the
// entities' permission hook).
class LMV_COMMON_EXPORT AuthenticationManager : public QObject, public PermissionHook
{
    Q_OBJECT

public:
    ~AuthenticationManager() override;

    static void init(QObject *parent, QQmlContext *context);
    static void uninit();

    Q_INVOKABLE bool login(QString username, QString password);
    // Logs in the operator with that row id without a password: the program's own auto-login
    // path only (not reachable from QML). Refuses an inactive operator.
    bool login(int id);
    // The program's automatic login as row id 1: only when the build configuration flag
    // AUTO_LOGIN is set; false otherwise.
    Q_INVOKABLE bool autoLogin();
    Q_INVOKABLE void logout();
    Q_INVOKABLE QVariant lastLogins();
    Q_INVOKABLE QString getPasswordHint(QString username);
    Q_INVOKABLE User *getLoggedUser();
    Q_INVOKABLE QString username();
    Q_INVOKABLE bool isLoggedIn() const override;
    Q_INVOKABLE bool isAdmin() const override;
    Q_INVOKABLE bool canEditSettings() const override;
    Q_INVOKABLE bool canReadArchives() const override;
    Q_INVOKABLE bool canWriteArchives() const override;
    int loggedUserId() const override;

private:
    explicit AuthenticationManager(QObject *parent);
    void recordLogin();
    bool hasBit(uint bit) const;

    // The session's own record: never handed out, so nothing outside can change its rights.
    User *m_user;
    LoggedUser *m_view;
};

LMV_COMMON_EXPORT AuthenticationManager *authenticationManager();
