/*
 * Keeps one process-wide pointer to the installed hook and answers the guards functions through
 * it. Each guard reads the pointer once into a local, so its null check and its call use the same
 * hook, and a missing hook gives false or -1.
 */
#include "PermissionHook.h"

#include <QAtomicPointer>

namespace {
// Read from the thread pool too (study import), hence atomic.
QAtomicPointer<PermissionHook> s_hook;
} // namespace

PermissionHook::~PermissionHook()
{
    uninstall(this);
}

void PermissionHook::install(PermissionHook *hook)
{
    s_hook.storeRelease(hook);
}

void PermissionHook::uninstall(PermissionHook *hook)
{
    // Compare and clear in one atomic step: destroying an older hook cannot wipe out a newer one
    // installed in the meantime.
    s_hook.testAndSetOrdered(hook, nullptr);
}

PermissionHook *PermissionHook::installed()
{
    return s_hook.loadAcquire();
}

namespace guards {
bool isLoggedIn()
{
    const PermissionHook *h = PermissionHook::installed();
    return h && h->isLoggedIn();
}

bool isAdmin()
{
    const PermissionHook *h = PermissionHook::installed();
    return h && h->isAdmin();
}

bool canEditSettings()
{
    const PermissionHook *h = PermissionHook::installed();
    return h && h->canEditSettings();
}

bool canReadArchives()
{
    const PermissionHook *h = PermissionHook::installed();
    return h && h->canReadArchives();
}

bool canWriteArchives()
{
    const PermissionHook *h = PermissionHook::installed();
    return h && h->canWriteArchives();
}

int loggedUserId()
{
    const PermissionHook *h = PermissionHook::installed();
    return h && h->isLoggedIn() ? h->loggedUserId() : -1;
}
} // namespace guards
