#include "ArchiveLock.h"

#include "LMVFileCopy.h"
#include "LMVFolders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

QMutex lockMutex;
int heldFd = -1;
QString heldPath;
QMutex noticeMutex;
ArchiveInUseNotice inUseNotice;
StartMessageHandler startMessageHandler;

// What is written into the lock file for the messages of other programs: "<pid>\n<program>\n<host>\n",
// the lines QLockFile writes, so that an older version of this program reads its holder too.
QByteArray ownDescription()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
           + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n';
}

// A line of the lock file as the user may read it: printable, short.
QString cleanLine(const QByteArray &line)
{
    QString text = QString::fromUtf8(line.left(64)).trimmed();
    for (QChar &c : text) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return text;
}

// The holder named by the first bytes of an open lock file; empty when they name nobody.
QString describe(int fd)
{
    QByteArray bytes(1024, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    bytes.resize(got > 0 ? int(got) : 0);
    const QList<QByteArray> lines = bytes.split('\n');
    bool numeric = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&numeric);
    if (lines.size() < 3 || !numeric || pid <= 0)
        return QString();
    QString program = cleanLine(lines.at(1));
    const QString host = cleanLine(lines.at(2));
    if (program.isEmpty())
        program = QObject::tr("a program");
    return host.isEmpty() ? QObject::tr("%1, process %2").arg(program).arg(pid)
                          : QObject::tr("%1, process %2 on host %3").arg(program).arg(pid).arg(host);
}

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool sameFile(int fd, const QByteArray &name)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// Writes this program's description into a lock file it holds.
bool writeDescription(int fd)
{
    reachStep("lock: write holder");
    const QByteArray text = ownDescription();
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == ssize_t(text.size());
}

enum class Attempt { Held, InUse, Refused, Again };

class Acquirer
{
public:
    explicit Acquirer(const QString &file) : m_file(file), m_name(QFile::encodeName(file)) {}

    Attempt attempt();
    int fd() const { return m_fd; }
    QString reason() const { return m_reason; }

private:
    Attempt openAndLock(int flags);
    Attempt replaceStale(int staleFd);
    Attempt refuse(const QString &why, const QString &todo);

    QString m_file;
    QByteArray m_name;
    int m_fd = -1;
    QString m_reason;
};

Attempt Acquirer::refuse(const QString &why, const QString &todo)
{
    m_reason = QObject::tr("The archive in %1 cannot be locked for this program: %2. %3")
                   .arg(QDir::toNativeSeparators(appDataLocation()), why, todo);
    return Attempt::Refused;
}

// One try at the lock. A lock file proves a live holder only through the advisory lock that the
// holder keeps on it while it runs (the system drops it when the process ends, however it ends):
// its contents only name the holder. So an empty, cut-short or foreign file, or one naming a
// program on another host, is taken over when nobody holds it. A name that is not a regular file
// is never opened through: a link goes (not what it points to), an empty folder goes, and
// anything else there is left to the user; a file with other names (hard links) is never written.
Attempt Acquirer::attempt()
{
    const QString shown = QDir::toNativeSeparators(m_file);
    struct stat st;
    if (::lstat(m_name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return refuse(QObject::tr("its lock file %1 cannot be read (%2)").arg(shown, errorText(errno)),
                          QObject::tr("Check that the data folder can be read and written, then start again."));
        return openAndLock(O_RDWR | O_CREAT);
    }
    if (S_ISLNK(st.st_mode)) {
        if (::unlink(m_name.constData()) != 0 && errno != ENOENT)
            return refuse(QObject::tr("a link is in the place of its lock file %1 and cannot be removed (%2)")
                              .arg(shown, errorText(errno)),
                          QObject::tr("Remove the link, then start again."));
        qWarning().noquote() << "A link in the place of the lock file was removed (not what it points to):" << shown;
        return Attempt::Again;
    }
    if (S_ISDIR(st.st_mode)) {
        if (::rmdir(m_name.constData()) != 0 && errno != ENOENT) {
            if (errno == ENOTEMPTY || errno == EEXIST)
                return refuse(QObject::tr("a folder with files in it is in the place of its lock file %1").arg(shown),
                              QObject::tr("Move that folder away, then start again."));
            return refuse(QObject::tr("a folder is in the place of its lock file %1 and cannot be removed (%2)")
                              .arg(shown, errorText(errno)),
                          QObject::tr("Move that folder away, then start again."));
        }
        qWarning().noquote() << "An empty folder in the place of the lock file was removed:" << shown;
        return Attempt::Again;
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe, a socket or a device: opening it could block or act on it, and removing it could
        // break whoever uses it.
        return refuse(QObject::tr("%1 is in the place of its lock file %2")
                          .arg(S_ISFIFO(st.st_mode) ? QObject::tr("a pipe") : QObject::tr("a device or socket"), shown),
                      QObject::tr("Remove it, then start again."));
    }
    return openAndLock(O_RDWR);
}

Attempt Acquirer::openAndLock(int flags)
{
    const QString shown = QDir::toNativeSeparators(m_file);
    const int base = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(m_name.constData(), flags | base, 0644);
    bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS) && !(flags & O_CREAT)) {
        // Another user's lock file: the advisory lock needs no write access to be tested.
        const int openError = errno;
        fd = ::open(m_name.constData(), O_RDONLY | base);
        if (fd < 0)
            errno = openError;
    }
    if (fd < 0) {
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EEXIST)
            return Attempt::Again; // replaced since it was looked at
        return refuse(QObject::tr("its lock file %1 cannot be made or opened (%2)").arg(shown, errorText(errno)),
                      QObject::tr("Check that the data folder can be written, then start again."));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Attempt::Again;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) {
            ::close(fd);
            return Attempt::Again;
        }
        if (error == EWOULDBLOCK) {
            const QString holder = describe(fd);
            ::close(fd);
            m_reason = QObject::tr("The archive in %1 is in use by another program (%2). Only one program at a time can "
                                   "use it: close the other one, then start again. (Its lock file is %3.)")
                           .arg(QDir::toNativeSeparators(appDataLocation()),
                                holder.isEmpty() ? QObject::tr("which one cannot be read") : holder, shown);
            return Attempt::InUse;
        }
        ::close(fd);
        return refuse(QObject::tr("its lock file %1 cannot be locked (%2)").arg(shown, errorText(error)),
                      QObject::tr("Keep the data folder on a disk of this computer, then start again."));
    }
    // A holder that ends removes its file: the name may stand for another file by now.
    if (!sameFile(fd, m_name)) {
        ::close(fd);
        return Attempt::Again;
    }
    if (st.st_size > 0) {
        const QString left = describe(fd);
        qWarning().noquote() << "The lock file" << shown << "was left by a program that is no longer running ("
                                 + (left.isEmpty() ? QStringLiteral("its holder cannot be read") : left) + "): taken over";
    }
    // A file that has other names too (a hard link to a file of the user's) would be written
    // through all of them: a file of this program's own takes the name, as for a file it may not
    // write, and the other names keep what they hold.
    if (st.st_nlink > 1)
        qWarning().noquote() << "The lock file" << shown << "has other names (hard links): replaced by a file of its own";
    if (!writable || st.st_nlink > 1)
        return replaceStale(fd);
    if (!writeDescription(fd)) {
        const int error = errno;
        ::close(fd);
        return refuse(QObject::tr("its lock file %1 cannot be written (%2)").arg(shown, errorText(error)),
                      QObject::tr("Check that the data folder can be written and has room, then start again."));
    }
    m_fd = fd;
    return Attempt::Held;
}

// A stale lock file this program may not write (another user's), or one with other names: a new one
// of its own takes its place, made whole and locked before the rename, while the stale one is still held so that no
// other start can take it meanwhile.
Attempt Acquirer::replaceStale(int staleFd)
{
    const QString shown = QDir::toNativeSeparators(m_file);
    const QByteArray fresh = m_name + ".new-" + QByteArray::number(QCoreApplication::applicationPid());
    int fd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(fresh.constData()) == 0) // a dead start's under this process id
        fd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && writeDescription(fd);
    const int error = errno;
    if (ok && ::rename(fresh.constData(), m_name.constData()) != 0) {
        ok = false;
        ::unlink(fresh.constData());
    }
    const int renameError = errno;
    ::close(staleFd);
    if (!ok) {
        if (fd >= 0) {
            ::unlink(fresh.constData());
            ::close(fd);
        }
        return refuse(QObject::tr("its lock file %1 was left by a program that is no longer running, and cannot be "
                                  "replaced (%2)")
                          .arg(shown, errorText(fd >= 0 ? renameError : error)),
                      QObject::tr("Delete that file, then start again."));
    }
    m_fd = fd;
    return Attempt::Held;
}

void releaseHeld()
{
    if (heldFd < 0)
        return;
    const QByteArray name = QFile::encodeName(heldPath);
    // Removed while still held, and only when it is this program's file.
    if (sameFile(heldFd, name))
        ::unlink(name.constData());
    ::close(heldFd);
    heldFd = -1;
    heldPath.clear();
}

} // namespace

QString ArchiveLock::path()
{
    return QDir(appDataLocation()).absoluteFilePath(QStringLiteral("lmv4.lock"));
}

bool ArchiveLock::acquire(QString *why)
{
    QMutexLocker locker(&lockMutex);
    const QString file = path();
    if (heldFd >= 0) {
        if (heldPath == file)
            return true;
        releaseHeld(); // the data folder changed under a test
    }
    Acquirer acquirer(file);
    Attempt result = Attempt::Again;
    // Each retry follows a change of the name seen between two calls (a holder ending, a link
    // removed): a few are plenty.
    for (int tries = 0; tries < 8 && result == Attempt::Again; ++tries)
        result = acquirer.attempt();
    if (result == Attempt::Held) {
        heldFd = acquirer.fd();
        heldPath = file;
        return true;
    }
    const QString reason = result == Attempt::Again
                               ? QObject::tr("The archive in %1 cannot be locked for this program: its lock file %2 "
                                             "keeps changing. Start again in a moment.")
                                     .arg(QDir::toNativeSeparators(appDataLocation()), QDir::toNativeSeparators(file))
                               : acquirer.reason();
    qCritical().noquote() << reason;
    if (why)
        *why = reason;
    return false;
}

bool ArchiveLock::isHeld()
{
    QMutexLocker locker(&lockMutex);
    return heldFd >= 0 && heldPath == path();
}

void ArchiveLock::release()
{
    QMutexLocker locker(&lockMutex);
    releaseHeld();
}

QString ArchiveLock::holder()
{
    const int fd = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st;
    const QString text = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? describe(fd) : QString();
    ::close(fd);
    return text;
}

void setArchiveInUseNotice(const ArchiveInUseNotice &notice)
{
    QMutexLocker locker(&noticeMutex);
    inUseNotice = notice;
}

void showArchiveInUse(const QString &reason)
{
    ArchiveInUseNotice notice;
    {
        QMutexLocker locker(&noticeMutex);
        notice = inUseNotice;
    }
    if (notice) {
        notice(reason);
        return;
    }
    showStartMessage(true, QObject::tr("Archive locked"), QObject::tr("This program cannot open the archive."), reason);
}

void setStartMessageHandler(const StartMessageHandler &handler)
{
    QMutexLocker locker(&noticeMutex);
    startMessageHandler = handler;
}

void showStartMessage(bool critical, const QString &title, const QString &text, const QString &details)
{
    StartMessageHandler handler;
    {
        QMutexLocker locker(&noticeMutex);
        handler = startMessageHandler;
    }
    if (handler) {
        handler(critical, title, text, details);
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Warning, title, text);
    box.setInformativeText(details);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace storage
