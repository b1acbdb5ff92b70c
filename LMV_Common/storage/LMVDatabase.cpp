#include "LMVDatabase.h"
#include "ArchiveLock.h"
#include "LMVFolders.h"
#include "PasswordHash.h"
#include "SettingsManager.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QThread>
#include <QThreadStorage>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace storage {

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
const QString kConnectionName = QStringLiteral("lmvdb");
const QString kTestConnectionName = QStringLiteral("test_lmvdb");
const QString kDatabaseFileName = QStringLiteral("lmv4.db");
const QString kDefaultScriptFolder = QStringLiteral(":/sql");
const QString kStampFormat = QStringLiteral("yyyyMMddhhmmss");
// Beside the archive: what the archive file looked like when the check at the last close found it
// sound. A start that finds the file unchanged since then skips the whole-file check.
const QString kCheckedSuffix = QStringLiteral("-checked");
constexpr int kKeptNewestBackups = 30;
constexpr int kMaxOlderBackups = 10;
constexpr int kDefaultBusyTimeoutMs = 10000;
// How long a write waits for the archive's write lock (tests shorten it).
std::atomic<int> busyTimeoutMs{kDefaultBusyTimeoutMs};

constexpr int kBusyRetryMs = 20;

// Whether the calling thread's connection is inside a transaction begun by transaction().
thread_local bool t_inTransaction = false;
// Why the calling thread's last transaction() could not begin, in the database's words.
thread_local QString t_transactionError;
// Why the calling thread's last commit() failed.
thread_local QString t_commitError;

// How long a write made on the window waits for another program that holds the archive: the
// window is held meanwhile, so it is refused soon, naming the other program, and what was typed
// stays for another try. A write of this program's own (a worker's commit) is waited for.
constexpr int kWindowLockWaitMs = 150;
// How long a commit made on the window waits for readers: this program's own (a list counting its
// rows on a worker) end within moments; another program reading the archive for longer is said.
constexpr int kWindowCommitWaitMs = 1000;

// The threads of this program that write take turns in the order they asked: SQLite's own wait
// polls, and a thread that writes again and again would keep taking the lock from one that waits.
// Other programs on the archive are waited for by the holder, which says so meanwhile
// (setBlockedByOther), so that those queued behind it know whom they wait for.
class WriterQueue
{
public:
    enum class Outcome { Acquired, OwnWriters, OtherProgram };

    // `otherProgramWaitMs`: give up once the holder has been waiting for another program and this
    // long has passed (negative: wait the whole timeout whoever holds it up).
    Outcome acquire(int timeoutMs, int otherProgramWaitMs = -1)
    {
        QMutexLocker lock(&m_mutex);
        const quint64 ticket = ++m_tickets;
        m_waiting.append(ticket);
        QElapsedTimer waited;
        waited.start();
        QDeadlineTimer deadline(timeoutMs);
        bool sawOther = false;
        while (m_writing || m_waiting.first() != ticket) {
            sawOther = sawOther || m_blockedByOther;
            const bool giveUpForOther = otherProgramWaitMs >= 0 && m_blockedByOther
                && waited.elapsed() >= otherProgramWaitMs;
            QDeadlineTimer until = deadline;
            if (otherProgramWaitMs >= 0 && m_blockedByOther)
                until = QDeadlineTimer(std::max<qint64>(0, otherProgramWaitMs - waited.elapsed()));
            if (giveUpForOther || (!m_changed.wait(&m_mutex, until) && deadline.hasExpired())) {
                m_waiting.removeOne(ticket);
                m_changed.wakeAll();
                return sawOther || m_blockedByOther ? Outcome::OtherProgram : Outcome::OwnWriters;
            }
        }
        m_waiting.removeFirst();
        m_writing = true;
        m_blockedByOther = false;
        return Outcome::Acquired;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_writing = false;
        m_blockedByOther = false;
        m_changed.wakeAll();
    }
    // The holder waits for another program's lock (or no longer does).
    void setBlockedByOther(bool blocked)
    {
        QMutexLocker lock(&m_mutex);
        if (m_blockedByOther == blocked)
            return;
        m_blockedByOther = blocked;
        m_changed.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_changed;
    QList<quint64> m_waiting;
    quint64 m_tickets = 0;
    bool m_writing = false;
    bool m_blockedByOther = false;
};

WriterQueue &writerQueue()
{
    static WriterQueue queue;
    return queue;
}

// The calling thread's connection is replaced or closed: a transaction it held ended with it.
void forgetTransaction()
{
    if (t_inTransaction) {
        t_inTransaction = false;
        writerQueue().release();
    }
}

bool isBusy(const QSqlError &error)
{
    // SQLITE_BUSY (5) and SQLITE_LOCKED (6), with or without their extended codes.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 5 || code == 6);
}

QSqlDatabase &sharedDb()
{
    static QSqlDatabase connection;
    return connection;
}

// Bumped whenever the shared connection opens or closes, so that per-thread connections follow it.
QAtomicInt connectionGeneration{0};
QAtomicInt sharedOpen{0};
QAtomicInt threadConnectionCounter{0};

void forgetTransaction();

// A worker thread's own connection. Qt deletes it when the thread finishes, before QThread::wait()
// returns (a thread_local would only go after that), so the pool threads the application's end
// waits for close their connections while QtSql's registry of connections is still there.
struct ThreadConnection {
    QSqlDatabase connection;
    QString name;
    int generation = -1;
    int busyTimeout = -1;

    void drop()
    {
        if (name.isEmpty())
            return;
        connection.close();
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    ~ThreadConnection()
    {
        drop();
        forgetTransaction(); // a thread that ends inside a transaction lets the other writers go
    }
};

QThreadStorage<ThreadConnection *> threadConnections;

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

QSqlDatabase &threadDb()
{
    if (!threadConnections.hasLocalData())
        threadConnections.setLocalData(new ThreadConnection);
    ThreadConnection &tc = *threadConnections.localData();
    const int generation = connectionGeneration.loadAcquire();
    if (tc.generation == generation && tc.connection.isValid()) {
        // A connection opened before the wait was changed (tests shorten it) waits as long as
        // the others.
        const int timeout = busyTimeoutMs.load();
        if (tc.busyTimeout != timeout && tc.connection.isOpen()) {
            QSqlQuery(QStringLiteral("PRAGMA busy_timeout = %1").arg(timeout), tc.connection);
            tc.busyTimeout = timeout;
        }
        return tc.connection;
    }
    tc.drop();
    forgetTransaction(); // the connection it was on is gone
    tc.name = QStringLiteral("lmvdb_thread_%1").arg(threadConnectionCounter.fetchAndAddRelaxed(1));
    tc.connection = QSqlDatabase::addDatabase(kDriver, tc.name);
    tc.generation = generation;
    if (sharedOpen.loadAcquire()) {
        tc.connection.setDatabaseName(databasePath());
        tc.busyTimeout = busyTimeoutMs.load();
        tc.connection.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(tc.busyTimeout));
        if (!tc.connection.open())
            qWarning() << "Unable to open the archive on a worker thread:" << tc.connection.lastError().text();
    }
    return tc.connection;
}

QMutex scriptFolderMutex;
QString scriptFolder = kDefaultScriptFolder;

QString scriptPath(const char *name)
{
    QMutexLocker lock(&scriptFolderMutex);
    return scriptFolder + QLatin1Char('/') + QLatin1String(name);
}

QMutex questionMutex;
NewerArchiveQuestion newerArchiveQuestion;

QString timeStamp()
{
    return QDateTime::currentDateTime().toString(kStampFormat);
}

// Removes a temporary connection once every handle on it is gone.
void releaseConnection(QSqlDatabase &connection, const QString &name)
{
    connection.close();
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// Moves the database file, and any journal SQLite left beside it, into the faulty folder. A journal
// left behind would be replayed into whatever file takes the name next.
bool setAsideDatabaseFile(const QString &path)
{
    const QString target = faultyDir().absoluteFilePath(QStringLiteral("%1_%2").arg(timeStamp(), kDatabaseFileName));
    if (!QFile::rename(path, target))
        return false;
    QFile::remove(path + kCheckedSuffix);
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFile::exists(companion) && !QFile::rename(companion, target + QLatin1String(suffix)))
            QFile::remove(companion);
    }
    return true;
}

// A creation that stops half-way must not leave a file that later starts take for a sound archive.
[[noreturn]] void creationFailed(const QString &cause)
{
    QSqlDatabase &connection = sharedDb();
    if (connection.isOpen()) {
        QSqlQuery(QStringLiteral("ROLLBACK"), connection);
    }
    releaseConnection(connection, kConnectionName);
    sharedOpen.storeRelease(0);
    connectionGeneration.fetchAndAddOrdered(1);
    const bool setAside = setAsideDatabaseFile(databasePath());
    qFatal("Creating DB Failed: %s%s", qPrintable(cause),
           setAside ? " (the unfinished file was moved to the faulty folder)" : " (the unfinished file could not be moved)");
    std::abort();
}

// Indexes the archive lists and the cascading deletes need. The creation script makes the same
// ones; archives made before they existed get them when they are opened (the schema version stays).
const char *const kListIndexes[][2] = {
    {"documents_study_id_index", "CREATE INDEX IF NOT EXISTS documents_study_id_index ON documents (study_id)"},
    {"documents_tags_tag_id_index",
     "CREATE INDEX IF NOT EXISTS documents_tags_tag_id_index ON documents_tags (tag_id, document_id)"},
    {"documents_files_file_id_index",
     "CREATE INDEX IF NOT EXISTS documents_files_file_id_index ON documents_files (file_id)"},
    {"files_study_id_index", "CREATE INDEX IF NOT EXISTS files_study_id_index ON files (study_id)"},
    {"studies_patient_id_index", "CREATE INDEX IF NOT EXISTS studies_patient_id_index ON studies (patient_id)"},
    {"studies_protocols_protocol_id_index",
     "CREATE INDEX IF NOT EXISTS studies_protocols_protocol_id_index ON studies_protocols (protocol_id)"},
    // Look-ups by identifier (free numbers for imports, a document by its number), the import's
    // collision check by creation date, and the document list read in creation order.
    {"documents_id_lmv_index", "CREATE INDEX IF NOT EXISTS documents_id_lmv_index ON documents (id_lmv)"},
    {"studies_id_lmv_index", "CREATE INDEX IF NOT EXISTS studies_id_lmv_index ON studies (id_lmv)"},
    {"studies_creation_date_index", "CREATE INDEX IF NOT EXISTS studies_creation_date_index ON studies (creation_date)"},
    {"documents_creation_date_index",
     "CREATE INDEX IF NOT EXISTS documents_creation_date_index ON documents (creation_date)"},
};

// Creates the list indexes an archive lacks, inside the caller's transaction. A sound archive that
// has them all is not written to. Sets *created to the number made.
bool addMissingIndexes(QSqlDatabase &connection, int *created)
{
    *created = 0;
    QSet<QString> present;
    {
        QSqlQuery query(connection);
        if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"))) {
            queryFailed(QStringLiteral("storage::addMissingIndexes"), query);
            return false;
        }
        while (query.next())
            present.insert(query.value(0).toString());
    }
    for (const auto &index : kListIndexes) {
        if (present.contains(QLatin1String(index[0])))
            continue;
        QSqlQuery query(connection);
        if (!query.exec(QLatin1String(index[1]))) {
            queryFailed(QStringLiteral("storage::addMissingIndexes"), query);
            return false;
        }
        ++*created;
    }
    return true;
}

QMutex failureNoticeMutex;
ArchiveFailureNotice archiveFailureNotice;

// The tables every archive has had since the first version this program upgrades. A file
// without them (a creation cut short, an empty file) holds no archive, whatever its version says.
const char *const kCoreTables[] = {"documents", "files",    "institutes", "operators", "patients",
                                   "plugins",   "protocols", "studies",    "tags"};

bool hasCoreTables(const QString &path)
{
    bool complete = false;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(kDriver, kTestConnectionName);
        connection.setDatabaseName(path);
        if (connection.open()) {
            QSet<QString> tables;
            QSqlQuery query(connection);
            if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                while (query.next())
                    tables.insert(query.value(0).toString());
                complete = true;
                for (const char *table : kCoreTables)
                    complete = complete && tables.contains(QLatin1String(table));
            }
        }
        releaseConnection(connection, kTestConnectionName);
    }
    return complete;
}

// Sound: SQLite finds no damage and the archive's tables are there.
bool isSoundArchive(const QString &path)
{
    return QFileInfo(path).size() > 0 && isDBConsistent(QFile(path)) && hasCoreTables(path);
}

// Size, time of the last write and SQLite's file header (which holds the change counter every
// committed write moves on): enough to tell that nobody wrote to the file since it was checked.
QByteArray fingerprint(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists() || info.size() <= 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray header = file.read(100);
    if (header.size() != 100)
        return QByteArray();
    return QByteArray::number(info.size()) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' '
        + header.toHex();
}

// True when the check at the last close found the archive sound and nothing touched it since: no
// write, and no journal of a write cut short waiting to be replayed.
bool unchangedSinceSoundClose(const QString &path)
{
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            return false;
    }
    QFile stamp(path + kCheckedSuffix);
    if (!stamp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray recorded = stamp.readAll();
    const QByteArray current = fingerprint(path);
    return !current.isEmpty() && recorded == current;
}

// Run after the archive is closed: the whole-file check, away from the start where the user waits.
// Only a sound archive leaves a stamp, so damage found here is handled by the next start.
void checkAtClose(const QString &path)
{
    const QString stampPath = path + kCheckedSuffix;
    QFile::remove(stampPath);
    if (!QFileInfo(path).exists() || !isSoundArchive(path))
        return;
    const QByteArray current = fingerprint(path);
    QSaveFile stamp(stampPath);
    if (current.isEmpty() || !stamp.open(QIODevice::WriteOnly) || stamp.write(current) != current.size())
        return;
    stamp.commit();
}

// The archive cannot be used by this program: the user is told why, the file stays as it is and
// the process ends with an error status (a crash would only leave a core dump and no reason).
[[noreturn]] void archiveUnusable(const QString &reason)
{
    qCritical().noquote() << "Updating DB Failed:" << reason;
    ArchiveFailureNotice notice;
    {
        QMutexLocker lock(&failureNoticeMutex);
        notice = archiveFailureNotice;
    }
    if (notice)
        notice(reason);
    else
        showArchiveFailure(reason);
    std::exit(kUnusableArchiveExitCode);
}

bool runScript(QSqlDatabase &connection, const QString &resource, const QVariantMap &bindings,
               const QString &label, QString *error)
{
    QFile script(resource);
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "error opening resource file: " << script.error();
        return false;
    }
    const QString text = QString::fromUtf8(script.readAll());
    script.close();
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString &piece : pieces) {
        if (piece.trimmed().isEmpty())
            continue;
        QSqlQuery query(connection);
        bool ok = query.prepare(piece);
        if (ok) {
            for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
                if (piece.contains(it.key()))
                    query.bindValue(it.key(), it.value());
            }
            ok = query.exec();
        }
        if (!ok) {
            queryFailed(label, query);
            if (error) {
                // SQLite's own words ("table ... already exists") are what a person can act on.
                const QSqlError failure = query.lastError();
                *error = failure.databaseText().isEmpty() ? failure.text() : failure.databaseText();
            }
            return false;
        }
    }
    return true;
}

} // namespace

QSqlDatabase &db()
{
    return onGuiThread() ? sharedDb() : threadDb();
}

namespace {

// The words of a failed statement, SQLite's own when it gave any.
QString wordsOf(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
}

// Why a write was refused because another program held the archive. The window gives up soon and
// says so plainly; a worker waited the whole wait and says how long.
QString otherProgramReason(bool window, qint64 waitedMs, const QString &words)
{
    const QString reason = window ? QObject::tr("another program is using the archive")
                                  : QObject::tr("another program kept the archive busy for %1 s")
                                        .arg(qRound(waitedMs / 100.0) / 10.0);
    return words.isEmpty() ? reason : reason + QStringLiteral(" (") + words + QLatin1Char(')');
}

// Runs BEGIN IMMEDIATE or COMMIT with SQLite's own wait turned off, taking it again every
// kBusyRetryMs until `waitMs` has passed since `waited` started. Meanwhile the writer queue knows
// that its holder waits for another program (this program's other writers wait in the queue, not
// here); only the queue's holder (`holder`) says so. `busy` tells that the last refusal was the
// archive being busy.
bool runLockingStatement(QSqlDatabase &connection, const QString &sql, int waitMs, const QElapsedTimer &waited,
                         bool holder, QSqlError *error, bool *busy)
{
    QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 0"), connection);
    bool ok = false;
    for (;;) {
        QSqlQuery statement(connection);
        if (statement.exec(sql)) {
            ok = true;
            break;
        }
        *error = statement.lastError();
        *busy = isBusy(*error);
        if (!*busy || waited.elapsed() >= waitMs)
            break;
        if (holder)
            writerQueue().setBlockedByOther(true);
        QThread::msleep(kBusyRetryMs);
    }
    if (holder)
        writerQueue().setBlockedByOther(false);
    QSqlQuery(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs.load()), connection);
    return ok;
}

// transaction(), waiting at most `queueWaitMs` for the other writers of this program (negative:
// the busy timeout); `queued` tells that they were what it did not wait out. On the window the
// wait for another program is short (kWindowLockWaitMs); a write of this program's own is waited
// for.
bool beginTransaction(int queueWaitMs, bool *queued)
{
    t_transactionError.clear();
    if (queued)
        *queued = false;
    if (t_inTransaction)
        return false; // the caller's statements join the transaction already open
    QSqlDatabase &connection = db();
    if (!connection.isOpen()) {
        t_transactionError = QObject::tr("the archive is not open");
        return false;
    }
    const bool window = onGuiThread();
    const int timeout = busyTimeoutMs.load();
    QElapsedTimer waited;
    waited.start();
    const WriterQueue::Outcome queue =
        writerQueue().acquire(queueWaitMs < 0 ? timeout : queueWaitMs, window ? kWindowLockWaitMs : -1);
    if (queue != WriterQueue::Outcome::Acquired) {
        if (queue == WriterQueue::Outcome::OtherProgram) {
            // Whoever this write queued behind was waiting for another program: that is the cause.
            t_transactionError = otherProgramReason(window, waited.elapsed(), QString());
        } else {
            if (queueWaitMs != 0)
                qWarning() << "storage::transaction: the archive stayed busy with other writes of this program";
            t_transactionError = QObject::tr("the archive stayed busy with other saves of this program");
        }
        if (queued)
            *queued = true;
        return false;
    }
    // Begun immediate: the write lock is taken here. A deferred transaction that reads before it
    // writes is refused the upgrade to a write at once while another connection writes, and its
    // whole save fails. A lock held by this connection's own unfinished read is refused the same
    // way and is taken again until the wait is spent.
    const int lockWait = window ? kWindowLockWaitMs : timeout;
    QElapsedTimer locking;
    locking.start();
    QSqlError error;
    bool busy = false;
    if (runLockingStatement(connection, QStringLiteral("BEGIN IMMEDIATE"), lockWait, locking, true, &error, &busy)) {
        t_inTransaction = true;
        return true;
    }
    qDebug() << "storage::transaction: BEGIN IMMEDIATE refused:" << error;
    t_transactionError = busy ? otherProgramReason(window, locking.elapsed(), wordsOf(error)) : wordsOf(error);
    writerQueue().release();
    return false;
}

} // namespace

bool transaction()
{
    return beginTransaction(-1, nullptr);
}

bool tryTransaction(bool *busy)
{
    // On this thread, a transaction of its own still open is as busy as another writer's.
    if (t_inTransaction) {
        t_transactionError = QObject::tr("the archive stayed busy with other saves of this program");
        if (busy)
            *busy = true;
        return false;
    }
    return beginTransaction(0, busy);
}

int busyTimeout()
{
    return busyTimeoutMs.load();
}

QString transactionError()
{
    return t_transactionError;
}

void setBusyTimeoutForTesting(int milliseconds)
{
    busyTimeoutMs.store(milliseconds > 0 ? milliseconds : kDefaultBusyTimeoutMs);
    if (onGuiThread() && sharedDb().isOpen())
        QSqlQuery(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs.load()), sharedDb());
}

bool inTransaction()
{
    return t_inTransaction;
}

bool commit()
{
    QSqlDatabase &connection = db();
    QElapsedTimer waited;
    waited.start();
    t_commitError.clear();
    // The commit waits for readers of other connections (readers of this program finish their
    // statements within a turn: what keeps it waiting longer is another program reading the
    // archive); the window waits for them a second at most. A failed commit leaves the transaction
    // open for the caller's rollback. Run as a statement: the driver's own commit keeps SQLite's
    // words but not its code, by which a busy archive is told.
    const bool window = onGuiThread();
    QSqlError error;
    bool busy = false;
    // A commit of a transaction not begun by transaction() is not taken again.
    const int wait = !t_inTransaction ? 0 : window ? std::min(kWindowCommitWaitMs, busyTimeoutMs.load()) : busyTimeoutMs.load();
    if (runLockingStatement(connection, QStringLiteral("COMMIT"), wait, waited, t_inTransaction, &error, &busy)) {
        if (t_inTransaction) {
            t_inTransaction = false;
            writerQueue().release();
        }
        return true;
    }
    t_commitError = busy && t_inTransaction ? otherProgramReason(window, waited.elapsed(), wordsOf(error))
                                            : wordsOf(error);
    return false;
}

QString commitError()
{
    return t_commitError;
}

bool rollback()
{
    const bool result = db().rollback();
    if (t_inTransaction) {
        t_inTransaction = false;
        writerQueue().release();
    }
    return result;
}

void queryFailed(const QString &context, QSqlQuery &query)
{
    qDebug() << "Error executing query: " << query.lastQuery();
    qDebug() << "Error details: " << context << " - " << query.lastError();
    const QMap<QString, QVariant> bound = query.boundValues();
    for (auto it = bound.constBegin(); it != bound.constEnd(); ++it) {
        const bool secret = it.key() == QLatin1String(":password") || it.key() == QLatin1String(":oldpassword")
            || it.key() == QLatin1String(":password_hint");
        const QString value = secret ? QStringLiteral("<redacted>") : it.value().toString();
        qDebug() << "Bound key: " << it.key() << " - Bound value: " << value;
    }
}

QString databasePath()
{
    return appDataLocation() + QLatin1Char('/') + kDatabaseFileName;
}

bool initDatabase()
{
    // The archive is this program's only while it holds the data folder: another program's
    // archive is neither checked, nor upgraded, nor opened.
    if (!ArchiveLock::acquire())
        return false;
    const QString path = databasePath();
    {
        QFile file(path);
        // A zero-length file is a first start only when there is nothing to restore; beside
        // backups it is an archive lost by a write cut short, and is treated as damage.
        if (file.exists() && (file.size() > 0 || !backupFiles(true).isEmpty())) {
            // The whole-file check runs at close; a file unchanged since a sound close skips it.
            if (unchangedSinceSoundClose(path))
                qDebug("Database file is consistent (checked at the last close)");
            else
                checkForDBCorruption(file);
            QFile restored(path);
            QString reason;
            if (restored.exists() && !upgradeArchive(restored, &reason))
                archiveUnusable(reason);
        }
    }
    // From here on the archive is written to: only the next close may vouch for it again.
    QFile::remove(path + kCheckedSuffix);
    const QFileInfo info(path);
    const bool existing = info.exists() && info.size() > 0;

    QSqlDatabase &connection = sharedDb();
    if (connection.isValid())
        releaseConnection(connection, kConnectionName);
    connection = QSqlDatabase::addDatabase(kDriver, kConnectionName);
    connection.setDatabaseName(path);
    forgetTransaction(); // the connection it was on is gone
    if (!connection.open())
        qFatal("initDatabase: Unable to open database");
    sharedOpen.storeRelease(1);
    connectionGeneration.fetchAndAddOrdered(1);

    if (!existing) {
        const QString createScript = scriptPath("create.sql");
        QFile file(createScript);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "error opening resource file: " << file.error();
            qFatal("SQL");
        }
        file.close();
        const QVariantMap bindings{
            {QStringLiteral(":password"), hashPassword(SettingsManager::defaultAdministratorPassword())}};
        QString error;
        if (!runScript(connection, createScript, bindings, QStringLiteral("storage::initDatabase"), &error))
            creationFailed(error);
    }
    return true;
}

bool isDBConsistent(const QFile &file)
{
    bool consistent = false;
    QSqlDatabase connection = QSqlDatabase::addDatabase(kDriver, kTestConnectionName);
    connection.setDatabaseName(file.fileName());
    if (!connection.open()) {
        qDebug("Unable to open database");
        releaseConnection(connection, kTestConnectionName);
        return false;
    }
    {
        QSqlQuery query(connection);
        if (query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next())
            consistent = query.value(0).toString() == QLatin1String("ok");
    }
    releaseConnection(connection, kTestConnectionName);
    return consistent;
}

void checkForDBCorruption(QFile &file)
{
    if (isSoundArchive(file.fileName())) {
        qDebug("Database file is consistent");
        return;
    }
    qDebug("Database file is NOT consistent!");
    if (!setAsideDatabaseFile(file.fileName())) {
        qDebug("Unable to rename database file");
        qFatal("checkForDBCorruption");
    }
    for (const QFileInfo &backup : backupFiles(true)) {
        const QString backupPath = backup.absoluteFilePath();
        if (isSoundArchive(backupPath)) {
            qDebug("%s is consistent, recovering", qPrintable(backupPath));
            if (QFile::copy(backupPath, databasePath()))
                return;
            qDebug("Unable to copy %s to the database path", qPrintable(backupPath));
            continue;
        }
        qDebug("%s is inconsitent", qPrintable(backupPath));
    }
    qDebug("No valid backup could be found. Using a brand-new, blank DB.");
}

bool checkAndUpgradeDB(QFile &file)
{
    return upgradeArchive(file, nullptr);
}

bool upgradeArchive(QFile &file, QString *reason)
{
    auto because = [reason](const QString &text) {
        if (reason)
            *reason = text;
    };
    QSqlDatabase connection = QSqlDatabase::addDatabase(kDriver, kTestConnectionName);
    connection.setDatabaseName(file.fileName());
    if (!connection.open()) {
        qDebug("Unable to open database");
        because(QObject::tr("The archive %1 cannot be opened: %2").arg(file.fileName(), connection.lastError().text()));
        releaseConnection(connection, kTestConnectionName);
        return false;
    }
    if (!connection.transaction())
        qFatal("SQL transaction");

    int version = 0;
    auto fail = [&connection, &because, &version](const QString &error) {
        because(QObject::tr("The archive of version %1 cannot be brought to version %2: %3")
                    .arg(version).arg(kDatabaseVersion).arg(error));
        connection.rollback();
        releaseConnection(connection, kTestConnectionName);
        return false;
    };

    {
        QSqlQuery query(connection);
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return fail(query.lastError().text());
        version = query.value(0).toInt();
    }

    if (version > kDatabaseVersion
        && SettingsManager::configSetting(QStringLiteral("CHECK_DATABASE_VERSION")) == QVariant(true)) {
        NewerArchiveQuestion question;
        {
            QMutexLocker lock(&questionMutex);
            question = newerArchiveQuestion;
        }
        const bool goOn = question ? question(version, kDatabaseVersion) : askAboutNewerArchive(version, kDatabaseVersion);
        if (!goOn) {
            connection.rollback();
            releaseConnection(connection, kTestConnectionName);
            std::exit(0);
        }
    }

    if (version > kDatabaseVersion) {
        // A newer program owns this schema: it is left as it is.
        connection.rollback();
        releaseConnection(connection, kTestConnectionName);
        return true;
    }
    int created = 0;
    if (version == kDatabaseVersion) {
        // Without the indexes the archive still works, only its lists are slow: a failure here
        // leaves the archive untouched and does not stop the start.
        const bool added = addMissingIndexes(connection, &created);
        if (added && created > 0 && connection.commit()) {
            qDebug() << "Database indexes added:" << created;
        } else {
            if (!added || created > 0)
                qWarning() << "The archive's list indexes could not be added";
            connection.rollback();
        }
        releaseConnection(connection, kTestConnectionName);
        return true;
    }
    QString error;
    if (version <= 400 && !upgradeWith(connection, scriptPath("update400.sql"), &error))
        return fail(error);
    if (!upgradeWith(connection, scriptPath("update401.sql"), &error))
        return fail(error);
    if (!addMissingIndexes(connection, &created))
        return fail(QObject::tr("the list indexes cannot be made"));
    {
        QSqlQuery query(connection);
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kDatabaseVersion)))
            return fail(query.lastError().text());
    }
    qDebug() << "Database updated to version" << kDatabaseVersion;
    const bool committed = connection.commit();
    releaseConnection(connection, kTestConnectionName);
    return committed;
}

bool updateDB(QSqlDatabase &connection, const QString &resource, const QVariantMap &bindings)
{
    return upgradeWith(connection, resource, nullptr, bindings);
}

bool upgradeWith(QSqlDatabase &connection, const QString &resource, QString *error, const QVariantMap &bindings)
{
    QFile script(resource);
    if (!script.open(QIODevice::ReadOnly)) {
        qDebug() << "error opening resource file: " << script.error();
        qFatal("DB Update");
    }
    script.close();
    return runScript(connection, resource, bindings, QStringLiteral("DB Update"), error);
}

QFileInfoList backupFiles(bool newestFirst)
{
    QFileInfoList files = backupDir().entryInfoList(QStringList{QStringLiteral("*.db")},
                                                    QDir::Files | QDir::Hidden, QDir::Name);
    if (newestFirst)
        std::reverse(files.begin(), files.end());
    return files;
}

void backupDatabase()
{
    QFile::copy(databasePath(), backupDir().absoluteFilePath(QStringLiteral("%1_%2").arg(timeStamp(), kDatabaseFileName)));

    const QFileInfoList backups = backupFiles(true);
    if (backups.size() <= kKeptNewestBackups)
        return;
    const QDate today = QDate::currentDate();
    int kept = 0;
    for (int i = kKeptNewestBackups; i < backups.size(); ++i) {
        const QString prefix = backups.at(i).fileName().left(14);
        const QDateTime time = QDateTime::fromString(prefix, kStampFormat);
        const qint64 age = time.isValid() ? time.date().daysTo(today) : 0;
        // The k-th older backup kept (k counted from the newest) is at least 2^k days old.
        if (kept >= kMaxOlderBackups || (qint64(1) << kept) > age) {
            QFile::remove(backups.at(i).absoluteFilePath());
            qDebug().noquote() << QStringLiteral("Deleted Database    %1  daysOld: %2  oldBackupNumber: %3").arg(prefix).arg(age).arg(kept);
        } else {
            qDebug().noquote() << QStringLiteral("Mainteined Database %1  daysOld: %2  oldBackupNumber: %3").arg(prefix).arg(age).arg(kept);
            ++kept;
        }
    }
}

void closeDatabase()
{
    releaseConnection(sharedDb(), kConnectionName);
    forgetTransaction(); // the connection it was on is gone
    sharedOpen.storeRelease(0);
    connectionGeneration.fetchAndAddOrdered(1);
    // Only the program holding the data folder checks and backs up its archive.
    if (!ArchiveLock::isHeld())
        return;
    checkAtClose(databasePath());
    backupDatabase();
    ArchiveLock::release();
}

void setSchemaScriptFolderForTesting(const QString &folder)
{
    QMutexLocker lock(&scriptFolderMutex);
    scriptFolder = folder.isEmpty() ? kDefaultScriptFolder : folder;
}

void setArchiveFailureNotice(const ArchiveFailureNotice &notice)
{
    QMutexLocker lock(&failureNoticeMutex);
    archiveFailureNotice = notice;
}

void showArchiveFailure(const QString &reason)
{
    // Only where a person can read it: a widget application on a real display.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox box(QMessageBox::Critical, QObject::tr("Archive error"),
                    QObject::tr("The archive cannot be used by this version of the program. It was left unchanged."));
    box.setInformativeText(reason);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void setNewerArchiveQuestion(const NewerArchiveQuestion &question)
{
    QMutexLocker lock(&questionMutex);
    newerArchiveQuestion = question;
}

bool askAboutNewerArchive(int archiveVersion, int currentVersion)
{
    QMessageBox box;
    box.setText(QObject::tr("<b>ARCHIVE VERSION WARNING</b>"));
    box.setInformativeText(QObject::tr("Your archive has been modified by a more recent version of Lumevia")
                           + QStringLiteral("<br><br>") + QObject::tr("Your archive version is:")
                           + QStringLiteral(" %1<br>").arg(archiveVersion) + QObject::tr("Current software version is:")
                           + QStringLiteral(" %1<br><br>").arg(currentVersion)
                           + QObject::tr("This can cause software malfunction and data loss") + QStringLiteral("<br>"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() != QMessageBox::Cancel;
}

} // namespace storage
