#pragma once

#include "lmvglobal.h"

class QQmlContext;

namespace LMVCommon {
// Start of the shared library, on the GUI thread after the log is open and the settings singleton
// exists: data folders, the archive database, then the QML registrations on the given context.
LMV_COMMON_EXPORT void init(QQmlContext *context);
// Stop: closes the archive, takes a backup, closes the log.
LMV_COMMON_EXPORT void uninit();
} // namespace LMVCommon
