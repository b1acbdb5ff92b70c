#pragma once

// A folder in which no file can be made or replaced, or a file that cannot be written, for the
// tests of files that cannot be written. Its write permissions are taken away; root ignores those,
// so for root the file system's immutable attribute is set as well (ext4 and most local file
// systems have it). Both are given back when the object goes, so the folder can be removed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class ReadOnlyPath
{
public:
    explicit ReadOnlyPath(const QString &path)
        : m_path(path)
    {
        m_permissions = QFile::permissions(path);
        QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                                      | QFile::WriteOther));
        if (::geteuid() == 0)
            m_immutable = setImmutable(true);
    }
    ~ReadOnlyPath()
    {
        if (m_immutable)
            setImmutable(false);
        QFile::setPermissions(m_path, m_permissions);
    }
    ReadOnlyPath(const ReadOnlyPath &) = delete;
    ReadOnlyPath &operator=(const ReadOnlyPath &) = delete;

    // True when the file really cannot be written, or no new file made in the folder (false where
    // root is not held back).
    bool holds() const
    {
        if (!QFileInfo(m_path).isDir()) {
            QFile file(m_path);
            return !file.open(QIODevice::ReadWrite);
        }
        QFile probe(QDir(m_path).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
};

// A report's output in `folder` that cannot be written, as a table of failures names it:
// "read-only" (the folder cannot be written, and holds an earlier report of that name that must
// stay), "missing" (its folder is not there) or anything else (the name is taken by a folder).
// held() is false where this user is not held back by a read-only folder.
class UnwritableOutput
{
public:
    UnwritableOutput(const QString &setup, const QString &folder, const QString &name)
        : m_path(QDir(folder).filePath(name))
    {
        if (setup == QLatin1String("read-only")) {
            QFile earlier(m_path);
            m_ready = earlier.open(QIODevice::WriteOnly) && earlier.write(earlierReport()) == earlierReport().size();
            earlier.close();
            m_readOnly.reset(new ReadOnlyPath(folder));
        } else if (setup == QLatin1String("missing")) {
            m_path = QDir(folder).filePath(QStringLiteral("gone/") + name);
            m_ready = true;
        } else {
            m_ready = QDir(folder).mkpath(name);
        }
    }

    static QByteArray earlierReport() { return QByteArrayLiteral("an earlier report"); }
    QString path() const { return m_path; }
    bool ready() const { return m_ready; }
    bool held() const { return !m_readOnly || m_readOnly->holds(); }
    // True when an earlier report was there to keep, and it is still whole.
    bool keptEarlier() const
    {
        QFile earlier(m_path);
        return !m_readOnly || (earlier.open(QIODevice::ReadOnly) && earlier.readAll() == earlierReport());
    }
    // Gives the folder its write permissions back.
    void release() { m_readOnly.reset(); }

private:
    QString m_path;
    bool m_ready = false;
    QScopedPointer<ReadOnlyPath> m_readOnly;
};
