#pragma once

#include "lmvglobal.h"
#include <QString>
#include <QVariant>

// Named values kept in memory for the length of a run (never written to disk). GUI thread only.
namespace session {
// An invalid QVariant when nothing is stored under the name.
LMV_COMMON_EXPORT QVariant getValue(const QString &name);
// A null value (invalid, or holding a null value such as a null string) removes the entry.
LMV_COMMON_EXPORT void setValue(const QString &name, const QVariant &value);
} // namespace session
