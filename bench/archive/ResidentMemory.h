#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

// The process's resident memory in MB (from /proc/self/statm); -1 when it cannot be read.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}
