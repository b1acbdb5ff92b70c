#pragma once
// Small DICOM files that hold millions of elements and items: what a crafted file can make a
// reader build in memory from a few kilobytes. Written byte by byte here (no tool needed), each a
// sound one-frame 16x8 RGB image apart from the flood, so that a reader that does not count what
// it takes in opens it, after a long time and with much memory.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace itemfloods {

enum class Shape {
    OneSequence,      // one sequence of `count` empty items (deflated)
    SideBySide,       // `count` sequences of one tag, each with one empty item (deflated)
    SideBySideTags,   // `count` sequences of ascending private tags, each with one empty item (deflated)
    AfterHugeFrame,   // attributes of 4096x4096 RGB x 28 frames, 4 kB of pixel data, then `count` empty items (deflated)
    Plain,            // one sequence of `count` empty items, not deflated
    PlainSideBySide,  // `count` sequences of one tag, each with one empty item, not deflated
    BytesAfterHugeFrame, // the attributes and pixel data of AfterHugeFrame, then one element of `count` MiB (deflated)
};

inline QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

inline QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// An explicit little-endian element: 16-bit length for the short forms, 32-bit for OB and SQ.
inline QByteArray element(quint16 group, quint16 elem, const char *vr, const QByteArray &value, bool undefined = false)
{
    QByteArray b = u16(group) + u16(elem) + QByteArray(vr, 2);
    if (qstrcmp(vr, "OB") == 0 || qstrcmp(vr, "SQ") == 0)
        b += QByteArray(2, '\0') + u32(undefined ? 0xFFFFFFFFu : quint32(value.size()));
    else
        b += u16(quint16(value.size()));
    return b + value;
}

// A text value padded to an even length.
inline QByteArray text(const char *value, char pad = ' ')
{
    QByteArray v(value);
    if (v.size() % 2)
        v += pad;
    return v;
}

inline QByteArray emptyItem() { return u16(0xFFFE) + u16(0xE000) + u32(0); }
inline QByteArray sequenceEnd() { return u16(0xFFFE) + u16(0xE0DD) + u32(0); }

inline QByteArray metaHeader(const char *transferSyntax)
{
    const QByteArray sopClass = text("1.2.840.10008.5.1.4.1.1.6.1", '\0');
    QByteArray elements = element(0x0002, 0x0001, "OB", QByteArray("\x00\x01", 2))
        + element(0x0002, 0x0002, "UI", sopClass) + element(0x0002, 0x0003, "UI", text("1.2.3.4.5.6.7", '\0'))
        + element(0x0002, 0x0010, "UI", text(transferSyntax, '\0'))
        + element(0x0002, 0x0012, "UI", text("1.2.3.4.99", '\0'));
    return QByteArray(128, '\0') + "DICM" + element(0x0002, 0x0000, "UL", u32(quint32(elements.size()))) + elements;
}

// The image attributes, up to the pixel data: `rows` x `columns` RGB, `frames` frames.
inline QByteArray imageAttributes(quint16 rows, quint16 columns, int frames)
{
    return element(0x0008, 0x0016, "UI", text("1.2.840.10008.5.1.4.1.1.6.1", '\0'))
        + element(0x0008, 0x0018, "UI", text("1.2.3.4.5.6.7", '\0')) + element(0x0008, 0x0060, "CS", text("US"))
        + element(0x0010, 0x0010, "PN", text("Flood^Item")) + element(0x0010, 0x0020, "LO", text("FLOOD1"))
        + element(0x0028, 0x0002, "US", u16(3)) + element(0x0028, 0x0004, "CS", text("RGB"))
        + element(0x0028, 0x0006, "US", u16(0))
        + element(0x0028, 0x0008, "IS", text(QByteArray::number(frames).constData()))
        + element(0x0028, 0x0010, "US", u16(rows)) + element(0x0028, 0x0011, "US", u16(columns))
        + element(0x0028, 0x0100, "US", u16(8)) + element(0x0028, 0x0101, "US", u16(8))
        + element(0x0028, 0x0102, "US", u16(7)) + element(0x0028, 0x0103, "US", u16(0));
}

inline QByteArray pixelData(int bytes)
{
    QByteArray pixels(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        pixels[i] = char((i * 7) & 0xFF);
    return element(0x7FE0, 0x0010, "OB", pixels);
}

// Raw deflate of one piece; flushed whole (`last` false), so that pieces made apart follow each
// other in one stream and a piece can be repeated.
inline QByteArray deflatePiece(const QByteArray &bytes, bool last)
{
    QByteArray out(int(compressBound(uLong(bytes.size()))) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(status == (last ? Z_STREAM_END : Z_OK) ? int(z.total_out) : 0);
    deflateEnd(&z);
    return out;
}

// The bytes of `count` units, made by `unit(i)`, deflated in blocks: blocks of equal units are
// deflated once and repeated.
template <typename Unit>
QByteArray deflatedRun(quint32 count, int perBlock, bool repeating, Unit unit)
{
    QByteArray deflated;
    QByteArray repeated;
    for (quint32 first = 0; first < count; first += quint32(perBlock)) {
        const quint32 n = std::min<quint32>(quint32(perBlock), count - first);
        if (repeating && n == quint32(perBlock) && !repeated.isEmpty()) {
            deflated += repeated;
            continue;
        }
        QByteArray block;
        block.reserve(int(n) * unit(first).size());
        for (quint32 i = 0; i < n; ++i)
            block += unit(first + i);
        const QByteArray piece = deflatePiece(block, false);
        if (repeating && n == quint32(perBlock))
            repeated = piece;
        deflated += piece;
    }
    return deflated;
}

// Writes the shape with `count` items (or sequences); false when the file cannot be written.
inline bool write(const QString &fileName, Shape shape, quint32 count)
{
    constexpr char kDeflated[] = "1.2.840.10008.1.2.1.99";
    constexpr char kExplicit[] = "1.2.840.10008.1.2.1";
    const QByteArray contentSequence = element(0x0040, 0xA730, "SQ", QByteArray(), true);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (shape == Shape::Plain || shape == Shape::PlainSideBySide) {
        const bool one = shape == Shape::Plain;
        const QByteArray head = metaHeader(kExplicit) + imageAttributes(8, 16, 1) + (one ? contentSequence : QByteArray());
        const QByteArray unit = one ? emptyItem() : element(0x0040, 0xA730, "SQ", emptyItem());
        bool ok = file.write(head) == head.size();
        const QByteArray block = unit.repeated(65536);
        for (quint32 done = 0; ok && done < count; done += 65536) {
            const QByteArray part = count - done >= 65536 ? block : unit.repeated(int(count - done));
            ok = file.write(part) == part.size();
        }
        const QByteArray tail = (one ? sequenceEnd() : QByteArray()) + pixelData(16 * 8 * 3);
        return ok && file.write(tail) == tail.size();
    }
    QByteArray head = imageAttributes(8, 16, 1);
    QByteArray flood;
    QByteArray tail;
    switch (shape) {
    case Shape::OneSequence:
        head += contentSequence;
        flood = deflatedRun(count, 131072, true, [](quint32) { return emptyItem(); });
        tail = sequenceEnd() + pixelData(16 * 8 * 3);
        break;
    case Shape::SideBySide: {
        const QByteArray one = element(0x0040, 0xA730, "SQ", emptyItem());
        flood = deflatedRun(count, 65536, true, [one](quint32) { return one; });
        tail = pixelData(16 * 8 * 3);
        break;
    }
    case Shape::SideBySideTags:
        // Odd (private) groups from 4001, elements 1000 to FFFF: ascending, as a data set is.
        flood = deflatedRun(count, 65536, false, [](quint32 i) {
            return element(quint16(0x4001 + 2 * (i / 0xF000)), quint16(0x1000 + i % 0xF000), "SQ", emptyItem());
        });
        tail = pixelData(16 * 8 * 3);
        break;
    case Shape::AfterHugeFrame:
        head = imageAttributes(4096, 4096, 28) + pixelData(4096) + element(0x7FE1, 0x1010, "SQ", QByteArray(), true);
        flood = deflatedRun(count, 131072, true, [](quint32) { return emptyItem(); });
        tail = sequenceEnd();
        break;
    case Shape::BytesAfterHugeFrame: {
        constexpr int kMiB = 1 << 20;
        head = imageAttributes(4096, 4096, 28) + pixelData(4096) + u16(0x7FE1) + u16(0x1010) + QByteArray("OB\0\0", 4)
            + u32(count * quint32(kMiB));
        flood = deflatedRun(count, 1, true, [](quint32) { return QByteArray(kMiB, '\0'); });
        break;
    }
    case Shape::Plain:
    case Shape::PlainSideBySide: break;
    }
    const QByteArray all = metaHeader(kDeflated) + deflatePiece(head, false) + flood + deflatePiece(tail, true);
    return file.write(all) == all.size();
}

} // namespace itemfloods
