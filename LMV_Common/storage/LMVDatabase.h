#pragma once

#include "lmvglobal.h"
#include <QFileInfoList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <functional>

class QFile;
class QSqlQuery;

// The archive database "<data>/lmv4.db": its life cycle (creation, damage check and recovery from
// backups, upgrade, newer-version warning, rolling backups) and the connection every statement uses.
namespace storage {

constexpr int kDatabaseVersion = 402;

// The connection of the calling thread: the shared "lmvdb" on the GUI thread; on any other thread
// a connection of that thread's own to the same file, opened on first use with a busy timeout
// (a QSqlDatabase may only be used on the thread that made it).
LMV_COMMON_EXPORT QSqlDatabase &db();
// Begins a write transaction on the calling thread's connection, waiting for the write lock up to
// the busy timeout. False when one is open already (the caller's statements join it; see
// inTransaction) or when it could not be begun.
LMV_COMMON_EXPORT bool transaction();
// transaction() that waits for no other writer of this program: false at once, with `busy` set,
// while one holds or waits for the write lock, or while this thread's connection is inside a
// transaction (a caller further up, e.g. under a dialog of its own). A step that can be taken
// again later takes it again instead of holding its thread.
LMV_COMMON_EXPORT bool tryTransaction(bool *busy);
// How long a write waits for the archive's write lock, in milliseconds.
LMV_COMMON_EXPORT int busyTimeout();
// Why the calling thread's last transaction() could not begin (the archive kept busy by another
// program, with the database's words); empty after one that began.
LMV_COMMON_EXPORT QString transactionError();
// True while the calling thread's connection is inside a transaction begun by transaction().
LMV_COMMON_EXPORT bool inTransaction();
// Commits, waiting for other connections' readers up to the busy timeout. A failed commit leaves
// the transaction open for rollback().
LMV_COMMON_EXPORT bool commit();
// Why the calling thread's last commit() failed: readers of another program past the wait (said
// as such, with the database's words), or the database's words; empty after one that succeeded.
LMV_COMMON_EXPORT QString commitError();
LMV_COMMON_EXPORT bool rollback();
// Logs the failing statement, the caller's label with the error, and every bound value (the values
// of ":password", ":oldpassword" and ":password_hint" are written as "<redacted>").
LMV_COMMON_EXPORT void queryFailed(const QString &context, QSqlQuery &query);

LMV_COMMON_EXPORT QString databasePath();
// Takes the data folder's lock (ArchiveLock), then checks, recovers, upgrades, opens or creates
// the archive. False, with nothing touched, when another program holds the data folder. Its
// fatal cases end the process.
LMV_COMMON_EXPORT bool initDatabase();
LMV_COMMON_EXPORT bool isDBConsistent(const QFile &file);
// Sets a damaged file aside into the faulty folder and restores the newest sound backup.
LMV_COMMON_EXPORT void checkForDBCorruption(QFile &file);
LMV_COMMON_EXPORT bool checkAndUpgradeDB(QFile &file);
// checkAndUpgradeDB that also tells why an archive cannot be used (for the user).
LMV_COMMON_EXPORT bool upgradeArchive(QFile &file, QString *reason);
// Runs one script (statements split at ";") on a connection. Values of `bindings` are bound to the
// placeholders of that name that a statement holds.
LMV_COMMON_EXPORT bool updateDB(QSqlDatabase &db, const QString &resource,
                                const QVariantMap &bindings = QVariantMap());
// updateDB that also gives the failing statement's error.
LMV_COMMON_EXPORT bool upgradeWith(QSqlDatabase &db, const QString &resource, QString *error,
                                   const QVariantMap &bindings = QVariantMap());
LMV_COMMON_EXPORT QFileInfoList backupFiles(bool newestFirst);
LMV_COMMON_EXPORT void backupDatabase();
// Closes the archive; the program holding the data folder then checks it, backs it up and gives
// the data folder up.
LMV_COMMON_EXPORT void closeDatabase();

// Asked when the archive was written by a newer schema version: true goes on, false ends the
// process with exit status 0. The default shows the warning message box; tests inject an answer.
using NewerArchiveQuestion = std::function<bool(int archiveVersion, int currentVersion)>;
LMV_COMMON_EXPORT void setNewerArchiveQuestion(const NewerArchiveQuestion &question);
LMV_COMMON_EXPORT bool askAboutNewerArchive(int archiveVersion, int currentVersion);

// An archive this program cannot upgrade ends the start with this exit status, after the reason
// is logged and shown. The default notice is a message box where there is a display; tests
// inject their own.
constexpr int kUnusableArchiveExitCode = 2;
using ArchiveFailureNotice = std::function<void(const QString &reason)>;
LMV_COMMON_EXPORT void setArchiveFailureNotice(const ArchiveFailureNotice &notice);
LMV_COMMON_EXPORT void showArchiveFailure(const QString &reason);

// Test support only: how long a write waits for the archive's write lock (0 restores 10 s); the
// calling GUI thread's open connection takes it at once.
LMV_COMMON_EXPORT void setBusyTimeoutForTesting(int milliseconds);

// Test support only: reads the schema scripts from another folder (empty restores ":/sql").
LMV_COMMON_EXPORT void setSchemaScriptFolderForTesting(const QString &folder);

} // namespace storage
