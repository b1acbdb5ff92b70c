#pragma once

// A folder in which no file can be made or replaced, or a file that cannot be written, for the
// tests of files that cannot be written. Its write permissions are taken away; root ignores those,
// so for root the file system's immutable attribute is set as well (ext4 and most local file
// systems have it). Both are given back when the object goes, so the folder can be removed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
