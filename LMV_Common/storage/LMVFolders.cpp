/*
 * Holds one shared QDir per data sub-folder, built on first use and returned by reference, so that
 * pointing it at its real path once reaches later callers. initFolder sets that path from the
 * per-user data location. The study functions build absolute paths from storageDir(), so
 * initFolders has to run first; until then they resolve against the process's current folder.
 */
#include "LMVFolders.h"

#include <QDateTime>
#include <QStandardPaths>

namespace storage {

QString appDataLocation()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

QDir &storageDir()
{
    static QDir dir{QString()};
    return dir;
}

QDir &backupDir()
{
    static QDir dir{QString()};
    return dir;
}

QDir &faultyDir()
{
    static QDir dir{QString()};
    return dir;
}

QDir &logDir()
{
    static QDir dir{QString()};
    return dir;
}

bool initFolder(QDir &dir, const QString &pattern)
{
    dir.setPath(pattern.arg(appDataLocation()));
    if (dir.exists())
        return true;
    // mkpath on "." creates the folder that dir itself names; dir keeps the new path even when
    // this fails.
    return dir.mkpath(QStringLiteral("."));
}

bool initFolders()
{
    return initFolder(storageDir(), QStringLiteral("%1/storage"))
        && initFolder(backupDir(), QStringLiteral("%1/backup"))
        && initFolder(faultyDir(), QStringLiteral("%1/faulty"));
}

QDir studyDir(int studyId)
{
    const QString path = storageDir().absoluteFilePath(QString::number(studyId));
    QDir dir(path);
    if (!dir.exists())
        QDir().mkdir(path);
    return dir;
}

bool setAsideStudyDir(int studyId)
{
    const QString path = storageDir().absoluteFilePath(QString::number(studyId));
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return false;
    // Study 12 becomes, for example, "12_20240131094500" beside its old place.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    return QDir().rename(path, path + QLatin1Char('_') + stamp);
}

} // namespace storage
