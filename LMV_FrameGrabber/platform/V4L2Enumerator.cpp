/*
 * Finds the V4L2 nodes that can capture video. Names in the device folder are filtered and sorted
 * by number, then each node is opened, asked for its capabilities and closed again before the
 * result is judged. A node that fails a step is skipped, so one bad device does not end the
 * listing. The system calls go through a replaceable object.
 */
#include "V4L2Enumerator.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

V4L2Syscalls::~V4L2Syscalls() = default;

int V4L2Syscalls::open(const char *path, int flags)
{
    return ::open(path, flags);
}

int V4L2Syscalls::ioctl(int fd, unsigned long request, void *argument)
{
    int ret;
    // A signal can interrupt the call before it has done its work, so it is repeated until it
    // succeeds or fails for another reason.
    do {
        ret = ::ioctl(fd, request, argument);
    } while (ret == -1 && errno == EINTR);
    return ret;
}

int V4L2Syscalls::close(int fd)
{
    return ::close(fd);
}

QList<CaptureNode> enumerateCaptureNodes(const QString &deviceFolder, V4L2Syscalls *calls)
{
    V4L2Syscalls system;
    if (!calls)
        calls = &system;

    static const QRegularExpression nodeName(QStringLiteral("^video(\\d+)$"));
    QList<QPair<qulonglong, QString>> nodes;
    // Device nodes are not regular files, so QDir lists them only with the System flag. The
    // wildcard also lets through names such as "video-old", which the expression then rejects.
    const QStringList entries = QDir(deviceFolder).entryList(QStringList{QStringLiteral("video*")},
                                                             QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch m = nodeName.match(entry);
        if (m.hasMatch())
            nodes.append({m.captured(1).toULongLong(), entry});
    }
    // Sorting by the number puts video2 before video10, which sorting by name would not.
    std::sort(nodes.begin(), nodes.end());

    QList<CaptureNode> result;
    for (const auto &node : qAsConst(nodes)) {
        const QString path = QDir(deviceFolder).filePath(node.second);
        const QByteArray encoded = QFile::encodeName(path);
        // Non-blocking: a node held by another program must not stall the listing.
        const int fd = calls->open(encoded.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            qDebug().noquote() << "Cannot open capture node" << path << ":" << strerror(errno);
            continue;
        }
        v4l2_capability cap;
        std::memset(&cap, 0, sizeof cap);
        const int ret = calls->ioctl(fd, VIDIOC_QUERYCAP, &cap);
        // Saved at once, because close() may change errno before it is read.
        const int error = errno;
        calls->close(fd);
        if (ret < 0) {
            // ENOTTY means that the node does not know the V4L2 query, which is expected for other
            // drivers and not worth a log line.
            if (error != ENOTTY)
                qDebug().noquote() << "Cannot query capture node" << path << ":" << strerror(error);
            continue;
        }
        // The capabilities field covers the whole physical device, while device_caps, where the
        // driver fills it, covers this node. Without the choice, a webcam's metadata node would
        // pass as a capture node.
        const quint32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
            continue;
        // The card name fills its 32 bytes without a terminating NUL when it is that long.
        const char *card = reinterpret_cast<const char *>(cap.card);
        const size_t length = strnlen(card, sizeof cap.card);
        result.append({path, QString::fromUtf8(card, int(length)).trimmed()});
    }
    return result;
}
