#include "ArchiveLock.h"

#include "LMVFolders.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace storage {

namespace {

QMutex lockMutex;
std::unique_ptr<QLockFile> heldLock;
QString heldPath;
QMutex noticeMutex;
ArchiveInUseNotice inUseNotice;

QString describeHolder(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program))
        return QString();
    if (program.isEmpty())
        program = QObject::tr("a program");
    return host.isEmpty() ? QObject::tr("%1, process %2").arg(program).arg(pid)
                          : QObject::tr("%1, process %2 on host %3").arg(program).arg(pid).arg(host);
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
    if (heldLock) {
        if (heldPath == file)
            return true;
        heldLock.reset(); // the data folder changed under a test
    }
    auto lock = std::make_unique<QLockFile>(file);
    // Only a holder that is gone makes a lock stale, never its age: a program may run for days.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        heldLock = std::move(lock);
        heldPath = file;
        return true;
    }
    QString reason;
    if (lock->error() == QLockFile::LockFailedError) {
        const QString holder = describeHolder(*lock);
        reason = QObject::tr("The archive in %1 is in use by another program (%2). Only one program at a time can use "
                             "it: close the other one, then start again.")
                     .arg(QDir::toNativeSeparators(appDataLocation()),
                          holder.isEmpty() ? QObject::tr("which one cannot be read") : holder);
    } else {
        reason = QObject::tr("The archive in %1 cannot be locked for this program (%2): the data folder cannot be "
                             "written.")
                     .arg(QDir::toNativeSeparators(appDataLocation()),
                          lock->error() == QLockFile::PermissionError ? QObject::tr("no permission")
                                                                      : QObject::tr("unknown error"));
    }
    qCritical().noquote() << reason;
    if (why)
        *why = reason;
    return false;
}

bool ArchiveLock::isHeld()
{
    QMutexLocker locker(&lockMutex);
    return heldLock && heldPath == path();
}

void ArchiveLock::release()
{
    QMutexLocker locker(&lockMutex);
    heldLock.reset(); // unlocks and removes the file
}

QString ArchiveLock::holder()
{
    QLockFile lock(path());
    return describeHolder(lock);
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
    showStartMessage(true, QObject::tr("Archive in use"), QObject::tr("The archive is in use."), reason);
}

void showStartMessage(bool critical, const QString &title, const QString &text, const QString &details)
{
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
