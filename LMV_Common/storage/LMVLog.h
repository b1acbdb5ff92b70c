#pragma once

#include "lmvglobal.h"
#include <QFileInfoList>
#include <QString>
#include <QtGlobal>

// One log file per run in <data>/log, and the process-wide message handler that writes every
// message of the process to it and to the standard error stream.
namespace storage {

// Opens "<data>/log/yyyyMMddhhmmss_log.txt", writes "Software starter at: ...", installs the
// message handler and keeps the 200 newest log files. False (nothing installed) when it cannot open.
LMV_COMMON_EXPORT bool initLog();
// Closes the log file; later messages reach only the standard error stream.
LMV_COMMON_EXPORT void closeLog();
LMV_COMMON_EXPORT bool isLogOpen();
// Path of the open log file (empty when none is open).
LMV_COMMON_EXPORT QString logFilePath();

// Entries of the log folder matching "*log.txt", by name (newest first when asked).
LMV_COMMON_EXPORT QFileInfoList logFiles(bool newestFirst);

// Called on any thread. A fatal message aborts the process after it has been written.
LMV_COMMON_EXPORT void messageHandler(QtMsgType type, const QMessageLogContext &context,
                                      const QString &message);

// The last component of a source path, whether its separators are "/" or "\\".
LMV_COMMON_EXPORT QByteArray sourceFileName(const char *path);

} // namespace storage
