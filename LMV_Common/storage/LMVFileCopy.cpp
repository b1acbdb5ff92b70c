#include "LMVFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <unistd.h>
#include <vector>
#endif

namespace storage {

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

bool replaceFile(const QString &source, const QString &target)
{
#ifdef Q_OS_UNIX
    return ::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
#else
    QFile::remove(target);
    return QFile::rename(source, target);
#endif
}

QString incompleteFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    const QString name = base + QStringLiteral(".incomplete") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return info.dir().filePath(name);
}

QString keepAsIncomplete(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QString kept = incompleteFileName(path);
    const QFileInfo info(kept);
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + QString::number(n) + QLatin1Char('.')
                                   + info.suffix());
    return QFile::rename(path, kept) ? kept : QString();
}

namespace {
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

#ifdef Q_OS_UNIX
bool copyRegularFile(const QString &source, const QString &target, QString *error)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    // Non-blocking and without following a link: a pipe put in place of the file cannot stall the
    // open, and what was opened is checked, not what the name pointed at a moment earlier.
    const int in = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return fail(error, QStringLiteral("cannot open %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return fail(error, QStringLiteral("%1 is not a regular file").arg(source));
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(in);
        return fail(error, QStringLiteral("cannot create %1: %2").arg(target, why));
    }
    auto abandon = [&](const QString &why) {
        ::close(in);
        ::close(out);
        ::unlink(to.constData());
        return fail(error, why);
    };
    off_t left = st.st_size;
#ifdef __linux__
    // In-kernel copy; falls back to reading and writing where the file systems do not allow it.
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(std::min<off_t>(left, 1 << 30)), 0);
        if (n <= 0)
            break;
        left -= n;
    }
#endif
    if (left > 0) {
        static constexpr size_t kChunk = 1 << 20;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return abandon(QStringLiteral("cannot read %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return abandon(QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
                done += w;
            }
        }
    }
    ::close(in);
    if (::close(out) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(to.constData());
        return fail(error, QStringLiteral("cannot write %1: %2").arg(target, why));
    }
    const QFileInfo copied(target);
    if (copied.size() != qint64(st.st_size)) {
        ::unlink(to.constData());
        return fail(error, QStringLiteral("%1 changed while it was copied").arg(source));
    }
    return true;
}
#else
bool copyRegularFile(const QString &source, const QString &target, QString *error)
{
    if (!isRegularFile(source))
        return fail(error, QStringLiteral("%1 is not a regular file").arg(source));
    if (QFileInfo::exists(target))
        return fail(error, QStringLiteral("%1 exists").arg(target));
    QFile in(source);
    if (!in.copy(target))
        return fail(error, in.errorString());
    return true;
}
#endif

#ifdef Q_OS_UNIX
namespace {

QString systemError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

// Empties the folder open as `folder`. Every entry is looked at where it is (no link followed) and
// a sub-folder is entered only through a descriptor opened with O_NOFOLLOW, so a link put in the
// place of a folder at any moment is removed as a link, or stops the removal, but never entered.
bool emptyFolder(int folder, const QString &shown, QString *error)
{
    const int listed = ::dup(folder);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return fail(error, systemError(shown));
    }
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray &name : names) {
        const QString path = shown + QLatin1Char('/') + QFile::decodeName(name);
        struct stat st;
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                ok = fail(error, systemError(path));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ok = fail(error, systemError(path));
                continue;
            }
            const bool emptied = emptyFolder(sub, path, error);
            ::close(sub);
            if (!emptied || ::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0)
                ok = emptied ? fail(error, systemError(path)) : false;
        } else if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT) {
            ok = fail(error, systemError(path));
        }
    }
    return ok;
}

} // namespace

bool removeTree(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT || fail(error, systemError(path));
    if (!S_ISDIR(st.st_mode))
        return ::unlink(name.constData()) == 0 || errno == ENOENT || fail(error, systemError(path));
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return fail(error, systemError(path));
    const bool emptied = emptyFolder(folder, path, error);
    ::close(folder);
    // rmdir refuses a link that took the folder's place meanwhile.
    return emptied && (::rmdir(name.constData()) == 0 || fail(error, systemError(path)));
}
#else
bool removeTree(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return !info.exists() && !info.isSymLink() ? true : QFile::remove(path) || fail(error, path);
    return QDir(path).removeRecursively() || fail(error, path);
}
#endif

namespace {
thread_local SyncBatch *t_batch = nullptr;
std::atomic<StepHook> stepHook{nullptr};
std::atomic<SyncFaultHook> syncFault{nullptr};

// The errno an injected fault gives for this path, or 0.
int injectedFault(const QString &path)
{
    const SyncFaultHook hook = syncFault.load();
    return hook ? hook(path) : 0;
}

#ifdef Q_OS_UNIX
// 0, or the errno of a sync that failed. A file system that cannot sync (EINVAL) has nothing more
// to give: that is not a failure of this write.
int syncDescriptor(int fd, bool folder)
{
    for (;;) {
        if ((folder ? ::fsync(fd) : ::fdatasync(fd)) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return errno == EINVAL ? 0 : errno;
    }
}

// Opens what was written, without following a link: only what this program wrote is synced.
int openForSync(const QString &path, bool folder)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : O_NONBLOCK));
}
#endif

// 0, or the errno of a failed sync of that file or folder.
int syncError(const QString &path, bool folder)
{
    if (const int injected = injectedFault(path))
        return injected;
#ifdef Q_OS_UNIX
    const int fd = openForSync(path, folder);
    if (fd < 0)
        return errno;
    const int failure = syncDescriptor(fd, folder);
    ::close(fd);
    return failure;
#else
    Q_UNUSED(folder);
    return 0;
#endif
}

bool syncPath(const QString &path, bool folder, QString *error)
{
    const int failure = syncError(path, folder);
    return failure == 0
        || fail(error, QStringLiteral("%1 could not be written to the disk: %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(failure))));
}

QString parentFolder(const QString &path)
{
    return QFileInfo(path).absolutePath();
}
} // namespace

void setSyncFaultForTesting(SyncFaultHook hook)
{
    syncFault.store(hook);
}

bool syncFile(const QString &path, QString *error)
{
    return syncPath(path, false, error);
}

bool syncFolder(const QString &path, QString *error)
{
    return syncPath(path, true, error);
}

bool commitSynced(QSaveFile &file, QString *error)
{
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
#ifdef Q_OS_UNIX
    int failure = injectedFault(file.fileName());
    if (!failure)
        failure = syncDescriptor(file.handle(), false);
    if (failure) {
        file.cancelWriting();
        return fail(error, QString::fromLocal8Bit(std::strerror(failure)));
    }
#endif
    if (!file.commit())
        return fail(error, file.errorString());
    // The rename is the save: its folder holds it.
    if (const int failure = syncError(parentFolder(file.fileName()), true))
        return fail(error, QString::fromLocal8Bit(std::strerror(failure)));
    return true;
}

bool replaceSynced(QSaveFile &file, QString *error)
{
    const QString target = file.fileName();
    const QByteArray name = QFile::encodeName(target);
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
#ifdef Q_OS_UNIX
    int failure = injectedFault(target);
    if (!failure)
        failure = syncDescriptor(file.handle(), false);
    if (failure) {
        file.cancelWriting();
        return fail(error, QString::fromLocal8Bit(std::strerror(failure)));
    }
    // The earlier file keeps a second name until the new one is known to be on the disk.
    const QByteArray earlier = name + ".earlier-" + QByteArray::number(qint64(::getpid()));
    ::unlink(earlier.constData());
    struct stat st;
    const bool hadEarlier = ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
    // (A file system without hard links keeps no second name: the new file then stays.)
    const bool kept = hadEarlier && ::link(name.constData(), earlier.constData()) == 0;
#endif
    if (!file.commit()) {
#ifdef Q_OS_UNIX
        if (kept)
            ::unlink(earlier.constData());
#endif
        return fail(error, file.errorString());
    }
#ifdef Q_OS_UNIX
    if (const int folderFailure = syncError(parentFolder(target), true)) {
        // The new file is in place but the disk did not take its name: the earlier file takes the
        // name back (or the name goes, when there was none), so that what is used is what was.
        if (kept)
            ::rename(earlier.constData(), name.constData());
        else if (!hadEarlier)
            ::unlink(name.constData());
        return fail(error, QString::fromLocal8Bit(std::strerror(folderFailure)));
    }
    if (kept)
        ::unlink(earlier.constData());
#else
    if (const int folderFailure = syncError(parentFolder(target), true))
        return fail(error, QString::fromLocal8Bit(std::strerror(folderFailure)));
#endif
    return true;
}

void setStepHookForTesting(StepHook hook)
{
    stepHook.store(hook);
}

void reachStep(const char *step)
{
    if (const StepHook hook = stepHook.load())
        hook(step);
}

SyncBatch::SyncBatch() : m_outer(t_batch)
{
    t_batch = this;
}

SyncBatch::~SyncBatch()
{
    t_batch = m_outer;
#ifdef Q_OS_UNIX
    for (int fd : qAsConst(m_folderHandles)) {
        if (fd >= 0)
            ::close(fd);
    }
#endif
}

SyncBatch *SyncBatch::current()
{
    return t_batch;
}

void SyncBatch::add(const QString &path)
{
    m_paths << path;
    addFolder(parentFolder(path));
}

void SyncBatch::addFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (m_folders.contains(folder))
        return;
    m_folders << folder;
#ifdef Q_OS_UNIX
    m_folderHandles << openForSync(folder, true);
#else
    m_folderHandles << -1;
#endif
}

namespace {
// From this many files on, a batch syncs the file systems that hold them instead of each file.
constexpr int kWholeFileSystemFrom = 3;
} // namespace

bool SyncBatch::sync(QString *error)
{
    QStringList paths, folders;
    QVector<int> handles;
    paths.swap(m_paths);
    folders.swap(m_folders);
    handles.swap(m_folderHandles);
    const auto closeHandles = qScopeGuard([&handles] {
#ifdef Q_OS_UNIX
        for (int fd : qAsConst(handles)) {
            if (fd >= 0)
                ::close(fd);
        }
#endif
    });
    paths.removeDuplicates();
    const auto failWith = [&](const QString &path, int code) {
        return fail(error, QStringLiteral("%1 could not be written to the disk: %2")
                               .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(code))));
    };
    for (const QStringList *list : {&paths, &folders}) {
        for (const QString &path : *list) {
            if (const int injected = injectedFault(path))
                return failWith(path, injected);
        }
    }
#ifdef __linux__
    if (paths.size() >= kWholeFileSystemFrom) {
        // Each file system once, through the first folder of the batch on it: that folder was open
        // before the batch's files were written, so a write the system failed meanwhile is reported.
        // The one journal commit holds the folders' new entries too.
        QVector<dev_t> synced;
        for (int i = 0; i < folders.size(); ++i) {
            struct stat st;
            if (handles.at(i) < 0 && (handles[i] = openForSync(folders.at(i), true)) < 0)
                return failWith(folders.at(i), errno);
            if (::fstat(handles.at(i), &st) != 0)
                return failWith(folders.at(i), errno);
            if (synced.contains(st.st_dev))
                continue;
            if (::syncfs(handles.at(i)) != 0)
                return failWith(folders.at(i), errno);
            synced << st.st_dev;
        }
        // Files on a file system no folder of the batch is on.
        for (const QString &path : qAsConst(paths)) {
            struct stat st;
            if (::stat(QFile::encodeName(path).constData(), &st) == 0 && synced.contains(st.st_dev))
                continue;
            if (!syncFile(path, error))
                return false;
        }
        return true;
    }
    // Every file's write-back is started first, so the disk works on all of them at once and the
    // syncs below mostly wait for writes already under way.
    for (const QString &path : qAsConst(paths)) {
        const int fd = openForSync(path, false);
        if (fd < 0)
            continue; // said by its sync below
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
#endif
    for (const QString &path : qAsConst(paths)) {
        if (const int failure = syncError(path, false))
            return failWith(path, failure);
    }
    // Folders after the files: a name on the disk never points at bytes that are not.
    for (int i = 0; i < folders.size(); ++i) {
#ifdef Q_OS_UNIX
        const int failure = handles.at(i) < 0 ? syncError(folders.at(i), true) : syncDescriptor(handles.at(i), true);
#else
        const int failure = syncError(folders.at(i), true);
#endif
        if (failure)
            return failWith(folders.at(i), failure);
    }
    return true;
}

} // namespace storage
