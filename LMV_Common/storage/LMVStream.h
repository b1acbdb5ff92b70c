#pragma once

#include "lmvglobal.h"
#include <QDataStream>
#include <QVariant>

namespace storage {
// Every stream of the system (entities, documents, settings, presets, value types, study export)
// is read and written at Qt 5.12's format: version 18, big-endian, doubles for every real.
LMV_COMMON_EXPORT void prepareStream(QDataStream &stream);

// Reads one QVariant in Qt's stream encoding without trusting the data: only the types the
// archive stores are accepted (plain values, lists and maps of them, images of a sane size and
// the program's own value types), container counts must fit in the bytes left, nesting is
// limited, a time zone must be valid and an allocation failure is a read error. On refusal the
// stream's status becomes ReadCorruptData and the result is false. `expectedType`, when given,
// also admits that one type (the declared type of the property being read).
LMV_COMMON_EXPORT bool readVariant(QDataStream &stream, QVariant &value, int expectedType = QMetaType::UnknownType);

// Passes over one QVariant as readVariant would read it, without building it: the same checks of
// the layout, so a value readVariant refuses is refused here too (values whose content needs
// more checking, such as images and date-times, are read and dropped). For streams on a device
// that can seek (a data file read into memory); false and a bad status otherwise.
LMV_COMMON_EXPORT bool skipVariant(QDataStream &stream, int expectedType = QMetaType::UnknownType);

// A QVariantMap written with `stream << map` (settings and preset files), read as safely.
LMV_COMMON_EXPORT bool readVariantMap(QDataStream &stream, QVariantMap &map);

// Passes over the streamed form of one value type (after its variant header); false on a layout
// its reader would refuse.
using SkipValue = bool (*)(QDataStream &stream);

// Lets a value type of the program travel inside streamed variants. Only for types whose stream
// reader checks what it reads (counts, nested variants through readVariant). `skip`, when given,
// lets skipVariant pass over the type's values without reading them.
LMV_COMMON_EXPORT void allowStreamedType(int typeId, SkipValue skip = nullptr);

// Whether `count` elements of at least `minBytes` each can still be in the stream. A stream on a
// sequential device cannot tell: there the reading itself runs out.
LMV_COMMON_EXPORT bool countFits(QDataStream &stream, quint32 count, qint64 minBytes);

// The largest image a stream may hold (document pictures are screen-sized).
constexpr int kMaxStreamedImageSide = 16384;
constexpr qint64 kMaxStreamedImagePixels = qint64(1) << 25;
} // namespace storage
