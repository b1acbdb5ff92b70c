#pragma once

#include "lmvglobal.h"

#include <QString>
#include <QStringList>

class QSaveFile;

namespace storage {

// Copies a regular file to a new file. Anything else as the source (a link, a folder, a named pipe
// or a device, which could block a reader for ever) is refused without being opened for reading.
// The target must not exist; on any failure a partly written target is removed and `error` says
// why. Big files go through the kernel where it can copy them itself.
LMV_COMMON_EXPORT bool copyRegularFile(const QString &source, const QString &target, QString *error = nullptr);

// Renames `source` to `target`, replacing a file there in one step.
LMV_COMMON_EXPORT bool replaceFile(const QString &source, const QString &target);

// Removes a file, a link or a whole folder. Links are never followed: a link, at the top or
// anywhere inside, is removed as a link and what it points to stays. False, with `error` saying
// why, when something could not be removed (what could be is gone). Nothing there is success.
LMV_COMMON_EXPORT bool removeTree(const QString &path, QString *error = nullptr);

// True when `path` is a regular file and not a link.
LMV_COMMON_EXPORT bool isRegularFile(const QString &path);

// The name a file that could not be finished (a recording whose last writes failed) is kept
// under beside its own: "data12.mp4" -> "data12.incomplete.mp4".
LMV_COMMON_EXPORT QString incompleteFileName(const QString &path);

// Renames such a file to its incomplete name (numbered when that is taken, so nothing is
// overwritten). Returns the new path, or an empty text when the file could not be renamed.
LMV_COMMON_EXPORT QString keepAsIncomplete(const QString &path);

// Many new files written in a row on one thread (an import's documents): while a batch is open
// they are not synced one by one; sync() brings all of them to the disk at once, before the rows
// that point at them are committed.
class LMV_COMMON_EXPORT SyncBatch
{
public:
    SyncBatch();
    ~SyncBatch();
    SyncBatch(const SyncBatch &) = delete;
    SyncBatch &operator=(const SyncBatch &) = delete;

    // True when every file written in the batch is on the disk.
    bool sync();

    // The batch open on this thread, or null.
    static SyncBatch *current();
    void add(const QString &path) { m_paths << path; }

private:
    QStringList m_paths;
    SyncBatch *m_outer;
};

// Puts a file written with QSaveFile in place only once its bytes are on the disk: the buffered
// bytes are written and synced (fdatasync) before the rename, and a failure of either cancels the
// file and says why in `error`. QSaveFile::commit() alone ignores a failed sync and reports a
// file the disk may not hold as saved.
LMV_COMMON_EXPORT bool commitSynced(QSaveFile &file, QString *error = nullptr);

// Test support: asked before every sync of commitSynced with the file's final name; a non-zero
// errno (e.g. EIO) makes that sync fail as the disk would. Null restores the real syncs.
using SyncFaultHook = int (*)(const QString &fileName);
LMV_COMMON_EXPORT void setSyncFaultForTesting(SyncFaultHook hook);

// Test support: called with the name of each step of the archive's writes that span files and rows
// (study creation, import, export, document save), just before the step is taken. A test's child
// process ends itself there to see what the next start finds.
using StepHook = void (*)(const char *step);
LMV_COMMON_EXPORT void setStepHookForTesting(StepHook hook);
LMV_COMMON_EXPORT void reachStep(const char *step);

} // namespace storage
