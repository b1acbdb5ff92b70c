#pragma once

#include "lmvglobal.h"

#include <QString>
#include <functional>

namespace storage {

// One program at a time per data folder. The archive, its storage folder and the working files of
// its writes belong to the program holding the lock "<data>/lmv4.lock": the start-up recovery of a
// second program would take the working files of the first for a dead program's. The lock names
// its holder (process id, host, program); a lock left by a program that ended without giving it
// back (killed, crashed) is taken over.
class LMV_COMMON_EXPORT ArchiveLock
{
public:
    static QString path();

    // Takes the lock for this process (true at once when it holds it already). False when another
    // running program holds it, or when it cannot be made; `why` then says so for the user.
    static bool acquire(QString *why = nullptr);
    static bool isHeld();
    static void release();

    // Who holds the lock as the user reads it ("lumevia4, process 4711 on host ward-3"); empty
    // when nobody does.
    static QString holder();
};

// A start refused because another program holds the data folder ends with this exit status,
// after the reason is written and shown.
constexpr int kArchiveInUseExitCode = 3;

// Shows why the start is refused. The default is a message box where a person can read it (a
// widget application on a real display); tests inject their own.
using ArchiveInUseNotice = std::function<void(const QString &reason)>;
LMV_COMMON_EXPORT void setArchiveInUseNotice(const ArchiveInUseNotice &notice);
LMV_COMMON_EXPORT void showArchiveInUse(const QString &reason);

// A start-up message box (`critical` or a warning) where a person can read it: a widget
// application on a real display; nothing offscreen or without widgets.
LMV_COMMON_EXPORT void showStartMessage(bool critical, const QString &title, const QString &text,
                                        const QString &details);

} // namespace storage
