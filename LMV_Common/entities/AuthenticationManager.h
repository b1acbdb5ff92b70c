#pragma once

#include "PermissionHook.h"
#include "lmvglobal.h"

#include <QObject>
#include <QVariant>

class QQmlContext;
class User;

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

    User *m_user;
};

LMV_COMMON_EXPORT AuthenticationManager *authenticationManager();
