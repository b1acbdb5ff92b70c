#pragma once

#include "lmvframegrabber_global.h"

#include <QList>
#include <QString>

// A video capture node of the machine: its path and the driver's card name.
struct CaptureNode
{
    QString path;
    QString card;
};

// The system calls the enumerator makes, so that tests can stand in for a kernel.
class LMV_FRAMEGRABBER_EXPORT V4L2Syscalls
{
public:
    virtual ~V4L2Syscalls();
    // As open(2), ioctl(2) and close(2): -1 with errno set on failure.
    virtual int open(const char *path, int flags);
    virtual int ioctl(int fd, unsigned long request, void *argument);
    virtual int close(int fd);
};

// Lists the capture-capable "video<N>" nodes of a device folder in numeric order, with their
// card names. Nodes that cannot be opened, are not V4L2 devices, or only output video or
// metadata are left out. A folder without such nodes gives an empty list.
LMV_FRAMEGRABBER_EXPORT QList<CaptureNode> enumerateCaptureNodes(const QString &deviceFolder = QStringLiteral("/dev"),
                                                                 V4L2Syscalls *calls = nullptr);
