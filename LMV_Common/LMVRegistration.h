#pragma once

#include "lmvglobal.h"

class QQmlContext;

namespace LMVCommon {
// Registers the library's QML types ("Brivane" 1.0, "ROIs" 1.0), meta-types and stream operators,
// and publishes the archive list models and filters on the given context, in a fixed order.
LMV_COMMON_EXPORT void registerTypes(QQmlContext *context);
} // namespace LMVCommon
