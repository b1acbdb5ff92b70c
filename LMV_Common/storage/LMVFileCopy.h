#pragma once

#include "lmvglobal.h"

#include <QString>

namespace storage {

// Copies a regular file to a new file. Anything else as the source (a link, a folder, a named pipe
// or a device, which could block a reader for ever) is refused without being opened for reading.
// The target must not exist; on any failure a partly written target is removed and `error` says
// why. Big files go through the kernel where it can copy them itself.
LMV_COMMON_EXPORT bool copyRegularFile(const QString &source, const QString &target, QString *error = nullptr);

// True when `path` is a regular file and not a link.
LMV_COMMON_EXPORT bool isRegularFile(const QString &path);

} // namespace storage
