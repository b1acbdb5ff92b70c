#pragma once

#include "PermissionHook.h"

// An operator "logged in" through the permission hook for as long as the object lives; each
// permission can be withdrawn. Tests that need no archive use it alone; FakeArchive adds one.
class LoggedOperator : public PermissionHook
{
public:
    LoggedOperator() { PermissionHook::install(this); }
    ~LoggedOperator() override { PermissionHook::uninstall(this); }
    LoggedOperator(const LoggedOperator &) = delete;
    LoggedOperator &operator=(const LoggedOperator &) = delete;

    bool loggedIn = true;
    bool admin = true;
    bool editSettings = true;
    bool readArchives = true;
    bool writeArchives = true;
    int userId = 1; // the administrator made by the schema script

    bool isLoggedIn() const override { return loggedIn; }
    bool isAdmin() const override { return loggedIn && admin; }
    bool canEditSettings() const override { return loggedIn && editSettings; }
    bool canReadArchives() const override { return loggedIn && readArchives; }
    bool canWriteArchives() const override { return loggedIn && writeArchives; }
    int loggedUserId() const override { return loggedIn ? userId : -1; }
};
