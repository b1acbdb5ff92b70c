#pragma once

#include <QtCore/qglobal.h>
#include <cfloat>

#if defined(LMV_COMMON_LIBRARY)
#define LMV_COMMON_EXPORT Q_DECL_EXPORT
#else
#define LMV_COMMON_EXPORT Q_DECL_IMPORT
#endif

namespace lmv {
// A missing measurement: the largest single-precision float held in a double.
constexpr double NullValue = static_cast<double>(FLT_MAX);

inline bool isNull(double v) { return v == NullValue; }
} // namespace lmv
