#pragma once

#include "LMVStream.h"

#include <QDataStream>
#include <QPointF>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <new>
#include <type_traits>

// Helpers of the value-type streams: a magic and a version in front, and lists in the container
// format of QDataStream (a 32-bit count, then the elements).
namespace lmv {

// Reads magic and version; a mismatch marks the stream corrupt. requiredVersion < 0 accepts any.
inline bool readHeader(QDataStream &stream, qint32 magic, qint32 requiredVersion)
{
    qint32 gotMagic = 0, gotVersion = 0;
    stream >> gotMagic >> gotVersion;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (gotMagic != magic || (requiredVersion >= 0 && gotVersion != requiredVersion)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

template <typename List>
void writeList(QDataStream &stream, const List &list)
{
    stream << quint32(list.size());
    for (const auto &item : list)
        stream << item;
}

// The fewest bytes one streamed element can take: a damaged count larger than the bytes left
// is refused before anything is read.
template <typename T>
constexpr qint64 minStreamedSize()
{
    if constexpr (std::is_floating_point_v<T>)
        return 4; // 4 or 8 bytes, by the stream's precision
    else if constexpr (std::is_arithmetic_v<T>)
        return qint64(sizeof(T));
    else if constexpr (std::is_same_v<T, QVariant>)
        return 5;
    else if constexpr (std::is_same_v<T, QPointF>)
        return 16;
    else
        return 1;
}

template <typename T>
void readItem(QDataStream &stream, T &item)
{
    stream >> item;
}

// Variants inside value types are read as carefully as the entities' own (see storage::readVariant).
inline void readItem(QDataStream &stream, QVariant &item)
{
    storage::readVariant(stream, item);
}

// Like QDataStream's own list reader, but never reserves what a damaged count claims, refuses a
// count the bytes left cannot hold and reads variants through storage::readVariant.
// On a failed element the list is left empty.
template <typename List>
void readList(QDataStream &stream, List &list)
{
    using Item = typename List::value_type;
    list.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return;
    if (!storage::countFits(stream, count, minStreamedSize<Item>())) {
        stream.setStatus(QDataStream::ReadPastEnd); // the elements would run past the end
        return;
    }
    try {
        list.reserve(int(std::min<quint32>(count, 4096)));
        for (quint32 i = 0; i < count; ++i) {
            Item item;
            readItem(stream, item);
            if (stream.status() != QDataStream::Ok) {
                list.clear();
                return;
            }
            list.append(item);
        }
    } catch (const std::bad_alloc &) {
        list.clear();
        stream.setStatus(QDataStream::ReadCorruptData);
    }
}

// Passes over a list that readList would read, with its checks, without building it: numbers
// are skipped by their width, variants through storage::skipVariant.
template <typename Item>
bool skipList(QDataStream &stream)
{
    static_assert(std::is_floating_point_v<Item> || std::is_same_v<Item, QVariant>, "numbers or variants");
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (!storage::countFits(stream, count, minStreamedSize<Item>())) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    if constexpr (std::is_same_v<Item, QVariant>) {
        for (quint32 i = 0; i < count; ++i) {
            if (!storage::skipVariant(stream))
                return false;
        }
        return true;
    } else {
        const qint64 width = stream.floatingPointPrecision() == QDataStream::DoublePrecision ? 8 : 4;
        const qint64 bytes = qint64(count) * width;
        if (bytes > std::numeric_limits<int>::max() || stream.skipRawData(int(bytes)) != bytes) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        return true;
    }
}

} // namespace lmv

// Lets a value type travel inside streamed variants (a timed list of regions, for example); for
// types whose reader checks what it reads, as the helpers above do. Used once in the type's .cpp.
#define LMV_ALLOW_STREAMED_TYPE(Type)                                                              \
    namespace {                                                                                    \
    [[maybe_unused]] const bool lmvStreamAllowed##Type = (storage::allowStreamedType(qMetaTypeId<Type>()), true); \
    }
// The same, with the function that passes over one streamed value (see storage::skipVariant).
#define LMV_ALLOW_STREAMED_TYPE_SKIPPED(Type, skip)                                                \
    namespace {                                                                                    \
    [[maybe_unused]] const bool lmvStreamAllowed##Type = (storage::allowStreamedType(qMetaTypeId<Type>(), skip), true); \
    }
