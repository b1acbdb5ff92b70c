#pragma once

#include "lmvglobal.h"

#include <QString>
#include <QStringList>
#include <QVector>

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

// Brings a written file's bytes (and its size) to the disk. False, with `error` saying why, when
// the disk does not take them.
LMV_COMMON_EXPORT bool syncFile(const QString &path, QString *error = nullptr);

// Brings a folder's entries to the disk: a file or folder made, renamed or removed in it is then
// found as it is after a power cut. False, with `error` saying why, when the disk does not take it.
LMV_COMMON_EXPORT bool syncFolder(const QString &path, QString *error = nullptr);

// Many files written in a row on one thread (an import's media and documents, an export's records):
// while a batch is open they are not synced one by one; sync() brings all of them, and the folders
// that hold them, to the disk at once, before the rows that point at them are committed. A sync of
// each file waits for the disk to empty its cache each time (milliseconds each, a second for a
// study of a few hundred documents): a batch of more than a few files syncs their file systems
// once instead. Folders are held open from the moment they join the batch, so that a write of the
// batch the system failed to bring to the disk meanwhile is still reported.
class LMV_COMMON_EXPORT SyncBatch
{
public:
    SyncBatch();
    ~SyncBatch();
    SyncBatch(const SyncBatch &) = delete;
    SyncBatch &operator=(const SyncBatch &) = delete;

    // True when every file and folder of the batch is on the disk; else `error` says which is not
    // and why. The batch is empty afterwards either way.
    bool sync(QString *error = nullptr);

    // The batch open on this thread, or null.
    static SyncBatch *current();
    // A new or rewritten file; the folder that holds its name goes with it.
    void add(const QString &path);
    // A folder in which an entry was made, renamed or removed.
    void addFolder(const QString &path);

private:
    QStringList m_paths;
    QStringList m_folders;
    QVector<int> m_folderHandles; // beside m_folders; -1 where it could not be opened
    SyncBatch *m_outer;
};

// Puts a file written with QSaveFile in place only once its bytes are on the disk: the buffered
// bytes are written and synced (fdatasync) before the rename, and a failure of either cancels the
// file and says why in `error`; the folder is synced after the rename, so that the new name is on
// the disk too (its failure is reported, the file then being in place). QSaveFile::commit() alone
// ignores a failed sync and reports a file the disk may not hold as saved.
LMV_COMMON_EXPORT bool commitSynced(QSaveFile &file, QString *error = nullptr);

// commitSynced for a file that replaces another one whose loss matters (settings, presets): when
// the folder cannot be synced after the rename, the earlier file (or no file, when there was none)
// takes the name back, so that a failure always leaves in use what was there before.
LMV_COMMON_EXPORT bool replaceSynced(QSaveFile &file, QString *error = nullptr);

// Test support: asked before every sync of a file or folder (commitSynced with the file's final
// name, syncFile, syncFolder, SyncBatch) with its path; a non-zero errno (e.g. EIO) makes that
// sync fail as the disk would. Null restores the real syncs.
using SyncFaultHook = int (*)(const QString &fileName);
LMV_COMMON_EXPORT void setSyncFaultForTesting(SyncFaultHook hook);

// Test support: called with the name of each step of the archive's writes that span files and rows
// (study creation, import, export, document save), just before the step is taken. A test's child
// process ends itself there to see what the next start finds.
using StepHook = void (*)(const char *step);
LMV_COMMON_EXPORT void setStepHookForTesting(StepHook hook);
LMV_COMMON_EXPORT void reachStep(const char *step);

} // namespace storage
