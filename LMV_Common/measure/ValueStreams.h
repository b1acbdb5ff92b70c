#pragma once

#include <QDataStream>
#include <algorithm>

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

// Like QDataStream's own list reader, but never reserves what a damaged count claims.
// On a failed element the list is left empty.
template <typename List>
void readList(QDataStream &stream, List &list)
{
    list.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return;
    list.reserve(int(std::min<quint32>(count, 4096)));
    for (quint32 i = 0; i < count; ++i) {
        typename List::value_type item;
        stream >> item;
        if (stream.status() != QDataStream::Ok) {
            list.clear();
            return;
        }
        list.append(item);
    }
}

} // namespace lmv
