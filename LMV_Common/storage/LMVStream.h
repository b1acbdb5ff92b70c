#pragma once

#include "lmvglobal.h"
#include <QDataStream>

namespace storage {
// Every stream of the system (entities, documents, settings, presets, value types, study export)
// is read and written at Qt 5.12's format: version 18, big-endian, doubles for every real.
LMV_COMMON_EXPORT void prepareStream(QDataStream &stream);
} // namespace storage
