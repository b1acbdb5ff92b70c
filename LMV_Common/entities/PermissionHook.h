#pragma once

#include "lmvglobal.h"

// The entities ask the login for permissions through this hook, so that the entity base does not
// depend on the login (which itself holds a User entity). The login installs itself at start; with
// nothing installed every question answers as for nobody logged in.
class LMV_COMMON_EXPORT PermissionHook
{
public:
    virtual ~PermissionHook();

    virtual bool isLoggedIn() const = 0;
    virtual bool isAdmin() const = 0;
    virtual bool canEditSettings() const = 0;
    virtual bool canReadArchives() const = 0;
    virtual bool canWriteArchives() const = 0;
    // Row id of the logged operator, -1 when nobody is logged in.
    virtual int loggedUserId() const = 0;

    static void install(PermissionHook *hook);
    // Removes the hook only if it is the installed one.
    static void uninstall(PermissionHook *hook);
    static PermissionHook *installed();
};

namespace guards {
LMV_COMMON_EXPORT bool isLoggedIn();
LMV_COMMON_EXPORT bool isAdmin();
LMV_COMMON_EXPORT bool canEditSettings();
LMV_COMMON_EXPORT bool canReadArchives();
LMV_COMMON_EXPORT bool canWriteArchives();
LMV_COMMON_EXPORT int loggedUserId();
} // namespace guards
