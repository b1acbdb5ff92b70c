#pragma once

#include "lmvglobal.h"

#include <QString>
#include <functional>

namespace storage {

// One program at a time per data folder. The archive, its storage folder and the working files of
// its writes belong to the program holding the lock "<data>/lmv4.lock": the start-up recovery of a
// second program would take the working files of the first for a dead program's. The holder keeps
// an advisory lock (flock) on the file for as long as it runs, which the system drops however the
// process ends; that alone proves a live holder. The file's contents only name the holder (process
// id, program, host) for the message of a refused start: a lock file nobody holds is taken over
// whatever it says (empty, cut short, another host's). The name is never followed as a link, nor
// written through when the file has other names (hard links).
class LMV_COMMON_EXPORT ArchiveLock
{
public:
    static QString path();

    // Takes the lock for this process (true at once when it holds it already). False when another
    // running program holds it, or when it cannot be made (something not a lock file in its place,
    // a data folder that cannot be written); `why` then says so for the user, naming the lock file
    // and what to do.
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
// application on a real display; nothing offscreen or without widgets. Tests set a handler that
// receives the message instead (an empty one restores the box).
LMV_COMMON_EXPORT void showStartMessage(bool critical, const QString &title, const QString &text,
                                        const QString &details);
using StartMessageHandler =
    std::function<void(bool critical, const QString &title, const QString &text, const QString &details)>;
LMV_COMMON_EXPORT void setStartMessageHandler(const StartMessageHandler &handler);

} // namespace storage
