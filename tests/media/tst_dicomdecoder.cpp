/*
 * Writes DICOM files to disk, sound, converted, damaged or claiming more than they hold, and
 * checks what QDicomDecoder makes of them. A typical test fills a DicomFixture, writes it, may
 * convert it with a command-line tool (skipping when the tool is missing) and patch its bytes,
 * then opens the result and walks it with decodeAll. Mind the return values: open gives true for
 * success, nextFrame and frameToImage give true when there is nothing to deliver. The tests share
 * one temporary folder and g_largestAllocation, set to 0 right before a measured open. main also
 * serves as the child process that reads flood files.
 */
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "ChildProcess.h"
#include "DicomFixtures.h"
#include "DicomItemFloods.h"
#include "QDicomDecoder.h"
#include "LMVFolders.h"
#include "PermissionHook.h"
#include "SettingsManager.h"

#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <zlib.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// The largest single allocation since the last reset: a length a file only claims must never be
// reserved. Under the address sanitizer its own allocator stays in place.
namespace {
// Atomic because operator new runs on whichever thread allocates. The tests that judge it store 0
// just before they create the decoder, so the allocations of building the fixture do not count.
std::atomic<size_t> g_largestAllocation{0};
}
#ifndef __SANITIZE_ADDRESS__
// Replaces the global allocator for the whole test program. It sees requests made through new;
// memory taken straight from malloc does not pass here, which is why the tests on memory also look
// at the resident peak.
void *operator new(size_t size)
{
    // Relaxed order is enough: the number stands alone and no other data is published through it.
    size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once the
    // size is stored or another thread has stored a larger one: with seen 100 and size 500, a
    // rival's 800 makes seen 800 and the loop stops.
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // asks for one byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    // Plain operator new may not return null; its callers use the pointer unchecked.
    throw std::bad_alloc();
}
// The array form goes through the one above, so arrays are measured too.
void *operator new[](size_t size) { return operator new(size); }
// The memory came from malloc, so each form of delete has to be replaced along with new and hand
// it to free.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
// The sized forms are what a compiler may call when it knows the object's size. free has no use
// for the size.
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
#endif

using Attributes = QVector<std::pair<DcmTagKey, QString>>;
// Lets QTest::addColumn and QFETCH carry the type. The alias is needed as well: written out, the
// type has a comma that the macro would take for a second argument.
Q_DECLARE_METATYPE(Attributes)

namespace {

// A fresh file name for each data row.
QString uniqueName(const QString &prefix)
{
    // One counter for the whole process and all prefixes, so two rows never share a name even when
    // their prefixes are equal. The first name handed out ends in _1.
    static int counter = 0;
    return QStringLiteral("%1_%2.dcm").arg(prefix).arg(++counter);
}

// Walks the frames the way a conversion does: nextFrame once, then image, nextFrame, ...
QVector<QImage> decodeAll(QDicomDecoder &decoder, int limit = 1000)
{
    // Stays empty when the first nextFrame already reports the end, as it does for a decoder whose
    // open failed. Callers compare the size of the list with the number of frames they expect.
    QVector<QImage> frames;
    // frameToImage refuses an image of another size or format, so the buffer is made from the
    // decoder's own width and height and therefore after open.
    QImage image(int(decoder.width()), int(decoder.height()), QImage::Format_RGB32);
    // True means there is no frame to fetch.
    if (decoder.nextFrame())
        return frames;
    // The limit ends the walk if the decoder never reports the end, and lets a caller look at just
    // the first frames of a long loop.
    while (frames.size() < limit) {
        if (decoder.frameToImage(image))
            break;
        // The same buffer takes the next frame, so the pixels are copied out instead of sharing
        // the buffer.
        frames.append(image.copy());
        // Called after the image is stored: this moves the decoder on to the next output frame, or
        // says that the last one was just taken.
        if (decoder.nextFrame())
            break;
    }
    return frames;
}

// How far a decoded picture is from the expected one, over all red, green and blue samples. A max
// of 0 means equal pixel for pixel; 999, which no pair of 8-bit samples can reach, marks a pixel
// that is not opaque.
struct Difference {
    int max = 0;
    double mean = 0;
};

// Expects rgb to hold width x height x 3 bytes without padding between the rows, and an image of
// at least one pixel, since the mean is divided by the number of samples.
Difference compare(const QImage &image, const QByteArray &rgb)
{
    Difference d;
    qint64 sum = 0;
    // Moves on three bytes per pixel across row ends, so the loops must run row by row, left to
    // right.
    const uchar *p = reinterpret_cast<const uchar *>(rgb.constData());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x, p += 3) {
            const QRgb c = image.pixel(x, y);
            // The bytes are widened to int before subtracting, so a decoded value below the
            // expected one gives a negative number for qAbs and does not wrap.
            const int e[3] = {qAbs(qRed(c) - p[0]), qAbs(qGreen(c) - p[1]), qAbs(qBlue(c) - p[2])};
            for (int v : e) {
                d.max = qMax(d.max, v);
                sum += v;
            }
            // An image in the RGB32 format should read back opaque. Setting max lets the callers'
            // ordinary check on max catch the fault.
            if (qAlpha(c) != 255)
                d.max = 999;
        }
    // Three samples per pixel: a 2 x 1 image with a total difference of 12 has a mean of 12 / 6 =
    // 2.
    d.mean = double(sum) / (3.0 * image.width() * image.height());
    return d;
}

// Frames of one grey level each: 10 x the frame index (the level tells which frame it is).
QByteArray numberedGreyFrames(int width, int height, int frames)
{
    // A level has to fit in a byte, so this serves up to 26 frames: frame 25 is 250, frame 26
    // would wrap to 4.
    QByteArray data;
    for (int f = 0; f < frames; ++f)
        data.append(QByteArray(width * height, char(10 * f)));
    return data;
}

// The inverse of numberedGreyFrames. Rounding forgives a small shift of the grey level: 25 to 34
// all give frame 3. It reads pixel (1, 1), so the image must be at least 2 x 2.
int frameNumberOf(const QImage &image) { return qRound(qGreen(image.pixel(1, 1)) / 10.0); }

// The peak of this process's resident memory starts again from what it holds now; false where the
// system does not allow it.
bool resetPeakMemory()
{
    // On Linux, writing 5 to this file sets VmHWM back to the present VmRSS. Without it the peak
    // of an earlier, larger test would be taken for the peak of the one being measured.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when missing.
qint64 memoryKb(const char *key)
{
    // The kernel writes one figure per line, with its unit.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The key carries its colon and starts the line. From "VmRSS:   12345 kB" the key is cut
        // off, the blanks are trimmed and the first word, 12345, is converted.
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The file meta header of a deflated file (preamble included) and its data set, inflated.
bool readDeflated(const QString &fileName, QByteArray *meta, QByteArray *body)
{
    // Splits the file at the end of group 2: what comes before is stored as is, what follows is
    // one raw deflate stream. False when the file cannot be read or the stream does not end
    // properly.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    // The meta header ends where group 2 ends.
    int pos = all.mid(128, 4) == "DICM" ? 132 : 0;
    // Elements of the meta header are explicit little endian, so group 2 reads 02 00. The size
    // check keeps the 8 bytes of an element header inside the file.
    while (pos + 8 <= all.size() && all[pos] == 0x02 && all[pos + 1] == 0x00) {
        // Four value representations are taken as the long form here: 12 bytes of header with a
        // 32-bit length at offset 8. The rest count as the short form, 8 bytes with a 16-bit
        // length at offset 6. A meta header holding another long form must therefore not be passed
        // in.
        const QByteArray vr = all.mid(pos + 4, 2);
        if (vr == "OB" || vr == "UN" || vr == "UT" || vr == "SQ")
            pos += 12 + int(qFromLittleEndian<quint32>(all.constData() + pos + 8));
        else
            pos += 8 + qFromLittleEndian<quint16>(all.constData() + pos + 6);
    }
    // Deflate cannot expand data more than about 1032 times, so 1100 times the file size has room
    // for whatever it holds. This is meant for small files: 10,000 bytes already take a buffer of
    // 11 MB.
    body->fill('\0', all.size() * 1100 + 65536);
    z_stream in{};
    // A negative window size tells zlib that the stream is raw, without its own header and
    // checksum, which is how the data set of a deflated DICOM file is stored.
    inflateInit2(&in, -MAX_WBITS);
    in.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(all.constData() + pos));
    in.avail_in = uInt(all.size() - pos);
    in.next_out = reinterpret_cast<Bytef *>(body->data());
    in.avail_out = uInt(body->size());
    // One call has to do it all: with Z_FINISH, Z_STREAM_END is returned when the whole stream was
    // read and its output fitted the buffer. A cut stream gives another status, hence false.
    const bool inflated = inflate(&in, Z_FINISH) == Z_STREAM_END;
    // Cuts the oversized buffer down to the bytes inflate really produced.
    body->resize(int(in.total_out));
    inflateEnd(&in);
    *meta = all.left(pos);
    return inflated;
}

// Raw deflate of `bytes`; flushed whole (`last` false), the stream can go on with other pieces.
QByteArray deflatePiece(const QByteArray &bytes, bool last)
{
    // compressBound covers data that do not shrink at all; the 64 bytes more leave room for the
    // marker a flush adds.
    QByteArray deflated(int(compressBound(uLong(bytes.size()))) + 64, '\0');
    z_stream out{};
    // Raw deflate again, to match what readDeflated undoes.
    deflateInit2(&out, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    out.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    out.avail_in = uInt(bytes.size());
    out.next_out = reinterpret_cast<Bytef *>(deflated.data());
    out.avail_out = uInt(deflated.size());
    // A full flush ends the output on a byte boundary, and each piece is compressed by a stream of
    // its own, so no piece refers back to an earlier one. That is why pieces can be joined, or one
    // piece repeated, and still inflate. A piece made with last set has to close the stream.
    const int status = deflate(&out, last ? Z_FINISH : Z_FULL_FLUSH);
    // An empty result means failure, and writeDeflated refuses it. Empty input does not clash with
    // this: finishing an empty stream still yields a few bytes.
    deflated.resize(status == (last ? Z_STREAM_END : Z_OK) ? int(out.total_out) : 0);
    deflateEnd(&out);
    return deflated;
}

// Joins an untouched meta header and a finished deflate stream. The count of written bytes is
// compared, so a short write is reported as false.
bool writeDeflated(const QString &fileName, const QByteArray &meta, const QByteArray &deflated)
{
    QFile file(fileName);
    return !deflated.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(meta + deflated) == meta.size() + deflated.size();
}

// Rewrites a deflated file with its inflated data set changed by `edit` (false: leave it).
bool editDeflated(const QString &fileName, const std::function<bool(QByteArray &)> &edit)
{
    // The file is written back last, so it stays as it was when reading fails or edit returns
    // false.
    QByteArray meta, body;
    if (!readDeflated(fileName, &meta, &body) || !edit(body))
        return false;
    // The meta header can be reused as it is: its group length counts group 2 and does not depend
    // on the data set.
    return writeDeflated(fileName, meta, deflatePiece(body, true));
}

// Rewrites a deflated file with the 32-bit length of the first element `tag` (4 bytes, little
// endian group then element, in its long explicit form) set to `length`.
bool claimDeflatedLength(const QString &fileName, const QByteArray &tag, quint32 length)
{
    return editDeflated(fileName, [&](QByteArray &body) {
        // Finds the first place where the four bytes occur, be it a tag or part of a value. The
        // caller must choose a tag whose bytes do not turn up earlier in the data set.
        const int at = body.indexOf(tag);
        if (at < 0)
            return false;
        // The length follows the tag (4 bytes), the value representation (2) and two reserved
        // bytes. The value itself is left alone, so the claim grows and the data do not.
        qToLittleEndian<quint32>(length, body.data() + at + 8);
        return true;
    });
}

// A tag and a 32-bit number, little endian: the header of an implicit element or of an item.
QByteArray implicitHeader(quint16 group, quint16 element, quint32 length)
{
    // Items and delimiters have this shape in explicit files as well, as they never carry a value
    // representation: (FFFE,E00D) with length 0 gives FE FF 0D E0 00 00 00 00.
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint16>(group, bytes.data());
    qToLittleEndian<quint16>(element, bytes.data() + 2);
    qToLittleEndian<quint32>(length, bytes.data() + 4);
    return bytes;
}

// Rewrites a file's meta header: `extra` (elements of group 2) goes in ahead of the transfer
// syntax, the group length is made to match, and the preamble is kept or dropped.
bool rewriteMeta(const QString &fileName, const QByteArray &extra, bool preamble)
{
    // Expects a file with a preamble. Its walk knows the same four long forms as readDeflated, so
    // a file whose header already has one of the other long elements cannot go through it again.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    // Closed here because the same QFile is opened again for writing further down.
    file.close();
    if (all.mid(128, 4) != "DICM")
        return false;
    // 128 bytes of preamble and the four letters DICM come before the first element.
    int pos = 132;
    QByteArray elements; // group 2 without its group length
    while (pos + 8 <= all.size() && all[pos] == 0x02 && all[pos + 1] == 0x00) {
        const QByteArray vr = all.mid(pos + 4, 2);
        const int size = vr == "OB" || vr == "UN" || vr == "UT" || vr == "SQ"
            ? 12 + int(qFromLittleEndian<quint32>(all.constData() + pos + 8))
            : 8 + qFromLittleEndian<quint16>(all.constData() + pos + 6);
        // Header and value together, so it can be copied or dropped as a whole.
        const QByteArray element = all.mid(pos, size);
        // (0002,0010) is the transfer syntax. With the extra elements ahead of it, a reader has to
        // step over them correctly before it learns that the data set is deflated.
        if (element.startsWith(QByteArray("\x02\x00\x10\x00", 4)))
            elements += extra;
        // The old group length is left out, since it no longer fits; a new one is put in front of
        // the collected elements below.
        if (!element.startsWith(QByteArray("\x02\x00\x00\x00", 4)))
            elements += element;
        pos += size;
    }
    QByteArray groupLength("\x02\x00\x00\x00UL\x04\x00", 8);
    groupLength += QByteArray(4, '\0');
    // The group length counts the bytes after its own value, which is just what was collected. An
    // extra element with a value of 4 bytes adds 12 + 4 = 16.
    qToLittleEndian<quint32>(quint32(elements.size()), groupLength.data() + 8);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Dropping the preamble drops the DICM letters with it, so the file then begins with the group
    // length element. The data set behind pos is copied unchanged.
    file.write((preamble ? all.left(132) : QByteArray()) + groupLength + elements + all.mid(pos));
    return true;
}

// An explicit little-endian element of group 2 in the 32-bit length form.
QByteArray longMetaElement(quint16 element, const char *vr, const QByteArray &value)
{
    // Lays out tag, value representation, two reserved bytes and the length: 12 bytes, then the
    // value.
    QByteArray bytes("\x02\x00", 2);
    // Low byte first: element 0x0100 becomes 00 01.
    bytes += char(element & 0xFF);
    bytes += char(element >> 8);
    bytes += QByteArray(vr, 2) + QByteArray(2, '\0') + QByteArray(4, '\0');
    // The length was left as four zero bytes at offset 8 and is filled in here.
    qToLittleEndian<quint32>(quint32(value.size()), bytes.data() + 8);
    return bytes + value;
}


// Sequences of Content Sequence (0040,A730) nested `levels` deep, each holding one item, in the
// explicit or implicit form, each sequence and item of undefined or of its own length.
QByteArray nestedSequences(int levels, bool implicit, bool undefinedSequences, bool undefinedItems)
{
    // The header of a sequence: tag and 32-bit length in the implicit form, with the value
    // representation and two reserved bytes added in the explicit form.
    const quint32 header = implicit ? 8 : 12;
    // The size of each level's sequence, from the innermost out.
    std::vector<quint32> sizes(size_t(levels) + 1, 0);
    // A level is its sequence header, the 8 bytes of its item header, everything inside it, and 8
    // bytes for each delimiter in use. Two explicit levels of undefined length: the inner one is
    // 12 + 8 + 0 + 8 + 8 = 36, the outer one 12 + 8 + 36 + 16 = 72. The extra last entry, 0, is
    // the empty innermost item.
    for (int i = levels - 1; i >= 0; --i)
        sizes[size_t(i)] = header + 8 + sizes[size_t(i) + 1] + (undefinedItems ? 8 : 0) + (undefinedSequences ? 8 : 0);
    auto word = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(value, bytes.data());
        return bytes;
    };
    QByteArray bytes;
    // The size of the outermost level is the size of the whole, which spares repeated growth at
    // 100,000 levels.
    bytes.reserve(int(sizes[0]));
    for (int i = 0; i < levels; ++i) {
        // The item of this level holds exactly the next level, delimiters included.
        const quint32 item = sizes[size_t(i) + 1];
        // Built with loops and not by recursion, so the depth costs no stack here. The first loop
        // writes the opening headers from the outside in.
        bytes += QByteArray("\x40\x00\x30\xA7", 4);
        if (!implicit)
            bytes += QByteArray("SQ\0\0", 4);
        // A sequence's length counts what follows its header, so the header is taken off. All bits
        // set means undefined length: the end is marked by a delimiter.
        bytes += word(undefinedSequences ? 0xFFFFFFFFu : sizes[size_t(i)] - header);
        // The item header is the same in both forms.
        bytes += QByteArray("\xFE\xFF\x00\xE0", 4) + word(undefinedItems ? 0xFFFFFFFFu : item);
    }
    // Closes the levels from the inside out. The item ends before the sequence that holds it, and
    // the delimiters are alike on each level, so no index is needed.
    for (int i = 0; i < levels; ++i) {
        if (undefinedItems)
            bytes += QByteArray("\xFE\xFF\x0D\xE0\0\0\0\0", 8);
        if (undefinedSequences)
            bytes += QByteArray("\xFE\xFF\xDD\xE0\0\0\0\0", 8);
    }
    return bytes;
}

// Where the meta header of a file with preamble ends (after its group length's value).
int metaHeaderEnd(const QByteArray &file)
{
    // Insists on the group length being the first element, as its value is what tells the end. -1
    // for a file of any other shape.
    if (file.mid(128, 4) != "DICM" || !file.mid(132).startsWith(QByteArray("\x02\x00\x00\x00UL\x04\x00", 8)))
        return -1;
    // 128 bytes of preamble, 4 letters and the 12 bytes of the group length element make 144; its
    // value lies in the last four of them, from 140 on.
    return 144 + int(qFromLittleEndian<quint32>(file.constData() + 140));
}

// Nested sequences laid out where the toolkit reads them otherwise than a check that follows
// the file by rules of its own: built from an explicit and an implicit little-endian file of one
// frame; `defined` gives every sequence and item of the nesting its length.
QByteArray craftedNesting(const QByteArray &explicitFile, const QByteArray &implicitFile, const QString &kind,
                          int levels, bool defined)
{
    // An item header with undefined length; it needs itemEnd to close it.
    const QByteArray itemStart("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8);
    const QByteArray itemEnd("\xFE\xFF\x0D\xE0\0\0\0\0", 8);
    const QByteArray sequenceEnd("\xFE\xFF\xDD\xE0\0\0\0\0", 8);
    const QByteArray pixelTag("\xE0\x7F\x10\x00", 4);
    QByteArray bytes = explicitFile;
    QByteArray inserted;
    // The kinds are the texts from the data rows of nestingTheToolkitReadsItsOwnWayIsRefused, told
    // apart by how they begin.
    if (kind.startsWith(QLatin1String("VR "))) {
        // Study Description with two bytes in its VR's place that name no VR, then the nesting.
        const QByteArray vr = kind.contains(QLatin1String("??")) ? QByteArray("??")
            : kind.contains(QLatin1String("lower")) ? QByteArray("sq") : QByteArray(2, '\0');
        // The tag, the odd value representation and two zero bytes make 8 bytes, which in the
        // short form is an element without a value. Read that way, the nesting starts right behind
        // it.
        inserted = QByteArray("\x08\x00\x30\x10", 4) + vr + QByteArray(2, '\0')
            + nestedSequences(levels, false, !defined, !defined);
    } else if (kind.startsWith(QLatin1String("implicit"))) {
        // No preamble, no meta header: the data set starts with an element whose length reads
        // "QZ", two capital letters where an explicit element has its VR.
        const int meta = metaHeaderEnd(implicitFile);
        // An empty result tells the caller that the source file did not have the expected header.
        if (meta < 0)
            return QByteArray();
        // 0x5A51 is 23121, and that many blanks follow, so the length is true when the element is
        // read as implicit. The rest is the data set of the implicit file without its preamble and
        // meta header.
        bytes = implicitHeader(0x0008, 0x0012, 0x5A51) + QByteArray(0x5A51, ' ') + implicitFile.mid(meta);
        inserted = nestedSequences(levels, true, !defined, !defined);
    } else if (kind.startsWith(QLatin1String("meta"))) {
        // An implicit file with an element of group 2 past where the meta header's group length
        // ends (the toolkit reads it in the data set's form), holding the nesting.
        const int meta = metaHeaderEnd(implicitFile);
        if (meta < 0)
            return QByteArray();
        bytes = implicitFile;
        // Returns from here because the nesting goes right behind the meta header and not, as for
        // the other kinds, ahead of the pixel data. The enclosing element adds one more sequence
        // and item to the depth.
        return bytes.insert(meta, implicitHeader(0x0002, 0x0200, 0xFFFFFFFFu) + itemStart
                                      + nestedSequences(levels, true, !defined, !defined) + itemEnd + sequenceEnd);
    } else if (kind.startsWith(QLatin1String("sequence"))) {
        // A sequence of 12 bytes, ending inside its first item: an item of undefined length that
        // holds the nesting.
        inserted = QByteArray("\x40\x00\x30\xA7SQ\0\0\x0C\0\0\0", 12) + itemStart
            + nestedSequences(levels, false, !defined, !defined) + itemEnd;
    } else {
        // The plain nesting without any trick, used by the rows that test the bound itself.
        inserted = nestedSequences(levels, false, !defined, !defined);
    }
    // The last occurrence is taken, as the pixel data element stands at the end of these data
    // sets. The nesting's group 0040 sorts ahead of 7FE0, so the tags stay in ascending order.
    const int at = bytes.lastIndexOf(pixelTag);
    return at < 0 ? QByteArray() : bytes.insert(at, inserted);
}
} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name and _data.
// The temporary folder lives as long as the object and is shared, so a source file with a fixed
// name is written by the first row that needs it and reused by later ones; files that differ from
// row to row need a name of their own.
class TestDicomDecoder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // When this fails, Qt Test runs none of the other slots, which could not write their files
    // anyway.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void transferSyntaxes_data()
    {
        QTest::addColumn<QStringList>("tool");
        QTest::addColumn<bool>("lossless");
        for (const auto &c : transferSyntaxConversions()) {
            // Whether a conversion loses detail is told from its name, so a new lossy entry in
            // transferSyntaxConversions needs one of these two words to get the looser check.
            const bool lossy = c.first.contains(QLatin1String("baseline")) || c.first.contains(QLatin1String("extended"));
            QTest::newRow(qPrintable(c.first)) << c.second << !lossy;
        }
    }
    void transferSyntaxes()
    {
        QFETCH(QStringList, tool);
        QFETCH(bool, lossless);
        const int w = 64, h = 48, frames = 3;
        const QString source = path(QStringLiteral("rgb_source.dcm"));
        // Written by the first row and converted anew by each one, so all syntaxes start from the
        // same pixels.
        if (!QFile::exists(source)) {
            DicomFixture fixture;
            fixture.width = w;
            fixture.height = h;
            fixture.frames = frames;
            fixture.pixels = rgbPattern(w, h, frames);
            QVERIFY(writeDicom(source, fixture));
        }
        // The row's name becomes the file name, with the blanks replaced.
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + QStringLiteral(".dcm"));
        const QString error = convertDicom(tool, source, file);
        // A tool that is not installed skips the row, while a tool that runs and fails is an
        // error.
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        QCOMPARE(decoder.width(), unsigned(w));
        QCOMPARE(decoder.height(), unsigned(h));
        QVERIFY(!decoder.isSingleImage());
        QCOMPARE(decoder.outputFrameCount(), unsigned(frames));
        const QVector<QImage> images = decodeAll(decoder);
        QCOMPARE(images.size(), frames);
        for (int f = 0; f < frames; ++f) {
            QCOMPARE(images[f].format(), QImage::Format_RGB32);
            const Difference d = compare(images[f], expectedRgb(w, h, f));
            // Lossless syntaxes must give back each sample exactly. The lossy ones are judged by
            // the mean, as single samples may be further off without the picture being wrong.
            if (lossless)
                QCOMPARE(d.max, 0);
            else
                QVERIFY2(d.mean < 4, qPrintable(QStringLiteral("frame %1: mean %2 max %3").arg(f).arg(d.mean).arg(d.max)));
        }
    }

    void img2dcmSingleImage()
    {
        // A BMP through img2dcm: one frame, no Number of Frames.
        const int w = 40, h = 30;
        // The picture goes through a BMP because img2dcm builds the DICOM file itself here,
        // without writeDicom and its defaults.
        QImage bmp(w, h, QImage::Format_RGB888);
        const QByteArray rgb = rgbPattern(w, h, 1);
        // Copied row by row, as QImage pads its rows to a multiple of 4 bytes while the pattern
        // has none.
        for (int y = 0; y < h; ++y)
            memcpy(bmp.scanLine(y), rgb.constData() + y * w * 3, size_t(w) * 3);
        const QString bmpFile = path(QStringLiteral("single.bmp"));
        QVERIFY(bmp.save(bmpFile, "BMP"));
        const QString file = path(QStringLiteral("single.dcm"));
        const QString error = runTool(QStringLiteral("img2dcm"), {"-i", "BMP", bmpFile, file});
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        // With no Number of Frames the file counts as a still picture. Its count of decoded frames
        // is then 0, yet the walk below delivers one picture.
        QVERIFY(decoder.isSingleImage());
        QCOMPARE(decoder.decodedFrameCount(), 0u);
        QCOMPARE(decoder.fps(), 25.0);
        QImage image(w, h, QImage::Format_RGB32);
        // False: there is a frame to fetch. frameToImage comes after it, as in decodeAll.
        QVERIFY(!decoder.nextFrame());
        QVERIFY(!decoder.frameToImage(image));
        QCOMPARE(compare(image, rgb).max, 0);
        QVERIFY(decoder.nextFrame()); // there is no second frame
    }

    void colourModels_data()
    {
        QTest::addColumn<QString>("photometric");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("tolerance");

        // Steps of 17 over 16 pixels cover the whole range of a byte: 15 x 17 = 255.
        const int n = 16; // a 16 x 1 image
        QByteArray grey, inverted, greyRgb;
        for (int i = 0; i < n; ++i) {
            grey.append(char(i * 17));
            greyRgb.append(QByteArray(3, char(i * 17)));
            // The expected picture of MONOCHROME1 is the mirror image of the grey scale, made from
            // the same stored bytes: 0 becomes 255, 17 becomes 238.
            inverted.append(QByteArray(3, char(255 - i * 17)));
        }
        QTest::newRow("MONOCHROME2") << "MONOCHROME2" << grey << greyRgb << 1;
        // MONOCHROME1: the lowest value is white.
        QTest::newRow("MONOCHROME1") << "MONOCHROME1" << grey << inverted << 1;

        QByteArray indices, palette;
        for (int i = 0; i < n; ++i) {
            indices.append(char(i));
            // Each index has its own colour, with one channel rising and one falling, so swapped
            // channels or shifted indices show: index 1 is (16, 239, 8).
            palette.append(char(i * 16)).append(char(255 - i * 16)).append(char(i * 8));
        }
        QTest::newRow("PALETTE COLOR") << "PALETTE COLOR" << indices << palette << 0;

        // YBR_FULL_422: pairs of pixels share Cb and Cr (Y1 Y2 Cb Cr).
        QByteArray ybr, ybrRgb;
        for (int i = 0; i < n; i += 2) {
            // The two chroma values are the same everywhere and away from the neutral 128, so a
            // swap of Cb and Cr changes the result.
            const int y1 = 40 + i * 10, y2 = 45 + i * 10, cb = 100, cr = 170;
            ybr.append(char(y1)).append(char(y2)).append(char(cb)).append(char(cr));
            for (int y : {y1, y2}) {
                // The conversion can leave the range of a byte. For y = 40, red is 40 + 1.402 x 42
                // = 98.9, so 99, green is 19.6, so 20, and blue is 40 - 49.6 = -9.6, held at 0.
                const auto clamp = [](double v) { return char(qBound(0, int(std::lround(v)), 255)); };
                ybrRgb.append(clamp(y + 1.402 * (cr - 128)));
                ybrRgb.append(clamp(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128)));
                ybrRgb.append(clamp(y + 1.772 * (cb - 128)));
            }
        }
        // Two levels of tolerance leave room for rounding in the decoder's own colour arithmetic.
        QTest::newRow("YBR_FULL_422") << "YBR_FULL_422" << ybr << ybrRgb << 2;
    }
    void colourModels()
    {
        QFETCH(QString, photometric);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, expected);
        QFETCH(int, tolerance);
        DicomFixture fixture;
        fixture.width = 16;
        fixture.height = 1;
        fixture.photometric = photometric;
        fixture.pixels = stored;
        if (photometric == QLatin1String("PALETTE COLOR")) {
            // writeDicom hands the data set to this function, where a test can add what
            // DicomFixture has no field for.
            fixture.extra = [](DcmDataset *ds) {
                // The descriptor gives the number of entries, the first index mapped and the bits
                // per entry: 16 entries from index 0 with 16 bits each.
                const Uint16 descriptor[3] = {16, 0, 16};
                Uint16 red[16], green[16], blue[16];
                for (int i = 0; i < 16; ++i) {
                    // Times 257 repeats the byte in both halves of the 16-bit entry: 240 x 257 =
                    // 0xF0F0. The upper byte is then exactly the 8-bit level the test expects.
                    red[i] = Uint16(i * 16 * 257);
                    green[i] = Uint16((255 - i * 16) * 257);
                    blue[i] = Uint16(i * 8 * 257);
                }
                ds->putAndInsertUint16Array(DCM_RedPaletteColorLookupTableDescriptor, descriptor, 3);
                ds->putAndInsertUint16Array(DCM_GreenPaletteColorLookupTableDescriptor, descriptor, 3);
                ds->putAndInsertUint16Array(DCM_BluePaletteColorLookupTableDescriptor, descriptor, 3);
                ds->putAndInsertUint16Array(DCM_RedPaletteColorLookupTableData, red, 16);
                ds->putAndInsertUint16Array(DCM_GreenPaletteColorLookupTableData, green, 16);
                ds->putAndInsertUint16Array(DCM_BluePaletteColorLookupTableData, blue, 16);
            };
        }
        const QString file = path(photometric + QStringLiteral(".dcm"));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        const QVector<QImage> images = decodeAll(decoder);
        QCOMPARE(images.size(), 1);
        const Difference d = compare(images.first(), expected);
        QVERIFY2(d.max <= tolerance, qPrintable(QStringLiteral("max difference %1").arg(d.max)));
    }

    void planarRgb_data()
    {
        QTest::addColumn<QStringList>("tool");
        // An empty tool list stands for no conversion; convertDicom is still called and has to
        // leave a file to open.
        QTest::newRow("uncompressed") << QStringList{};
        QTest::newRow("RLE") << QStringList{"dcmcrle"};
    }
    void planarRgb()
    {
        // Colour by plane: all red samples, then all green, then all blue, frame by frame.
        QFETCH(QStringList, tool);
        const int w = 10, h = 6, frames = 2;
        QByteArray planes;
        for (int f = 0; f < frames; ++f) {
            // Turns interleaved samples into planes: for two pixels R1 G1 B1 R2 G2 B2 the result
            // is R1 R2 G1 G2 B1 B2. The planes are complete within each frame before the next
            // frame begins.
            const QByteArray rgb = expectedRgb(w, h, f);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < w * h; ++i)
                    planes.append(rgb.at(3 * i + c));
        }
        DicomFixture fixture;
        fixture.width = w;
        fixture.height = h;
        fixture.frames = frames;
        fixture.pixels = planes;
        // 1 declares the samples as stored by plane. The bytes alone do not tell, so without it
        // the same data would be read as interleaved pixels.
        fixture.extra = [](DcmDataset *ds) { ds->putAndInsertUint16(DCM_PlanarConfiguration, 1); };
        const QString source = path(uniqueName(QStringLiteral("planar")));
        QVERIFY(writeDicom(source, fixture));
        const QString file = source + QStringLiteral(".converted.dcm");
        const QString error = convertDicom(tool, source, file);
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        const QVector<QImage> images = decodeAll(decoder);
        QCOMPARE(images.size(), frames);
        for (int f = 0; f < frames; ++f)
            QCOMPARE(compare(images[f], expectedRgb(w, h, f)).max, 0);
    }

    void sixteenBitGreyUsesTheRangeOfFrame0()
    {
        // 12-bit values 1000..3000 in frame 0 span the whole output range; frame 1 keeps that window.
        const int w = 8, h = 2;
        QVector<Uint16> values;
        // The 16 pixels of frame 0 rise from 1000 to 1000 + 15 x 2000 / 15 = 3000. Frame 1 is flat
        // at 2000, the middle of that range.
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < w * h; ++i)
                values.append(Uint16(f == 0 ? 1000 + i * 2000 / (w * h - 1) : 2000));
        DicomFixture fixture;
        fixture.width = w;
        fixture.height = h;
        fixture.frames = 2;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        fixture.bitsAllocated = 16;
        // Takes the 16-bit values as they lie in memory, two bytes per pixel.
        fixture.pixels = QByteArray(reinterpret_cast<const char *>(values.constData()), values.size() * 2);
        const QString file = path(QStringLiteral("grey16.dcm"));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        const QVector<QImage> images = decodeAll(decoder);
        QCOMPARE(images.size(), 2);
        // The darkest and the brightest pixel of frame 0 have to reach the ends of the output
        // range, give or take one level.
        QVERIFY(qGreen(images[0].pixel(0, 0)) <= 1);
        QVERIFY(qGreen(images[0].pixel(w - 1, h - 1)) >= 254);
        // (2000 - 1000) / 2000 x 255 = 127.5. A window taken from frame 1 itself could not tell
        // where 2000 lies, since that frame has a single value.
        QVERIFY(qAbs(qGreen(images[1].pixel(3, 1)) - 128) <= 2);
    }

    void framePacing_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<Attributes>("timing");
        QTest::addColumn<double>("fps");
        // step counts the stored frames advanced per output picture, repeat how often one stored
        // frame is shown. They bring the rate between 17.5 and 35 per second; as the upper end is
        // twice the lower, a whole number can always do it.
        QTest::addColumn<unsigned>("step");
        QTest::addColumn<unsigned>("repeat");
        QTest::addColumn<QVector<int>>("sequence");
        using Attrs = Attributes;
        QTest::newRow("Frame Time 33.33 ms") << 4 << Attrs{{DCM_FrameTime, "33.33"}} << 1000 / 33.33 << 1u << 1u
                                             << QVector<int>{0, 1, 2, 3};
        // 10 ms are 100 frames a second. A step of 2 gives 50, still too fast, and 3 gives 33.3,
        // so of 9 frames the walk shows 0, 3 and 6.
        QTest::newRow("Frame Time 10 ms") << 9 << Attrs{{DCM_FrameTime, "10"}} << 100.0 / 3 << 3u << 1u
                                          << QVector<int>{0, 3, 6};
        // 8 a second shown twice is 16, below the range; three times is 24.
        QTest::newRow("Cine Rate 8") << 3 << Attrs{{DCM_CineRate, "8"}} << 24.0 << 1u << 3u
                                     << QVector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2};
        QTest::newRow("nothing") << 3 << Attrs{} << 25.0 << 1u << 1u << QVector<int>{0, 1, 2};
        QTest::newRow("Frame Time 0.05 ms counts as absent") << 3 << Attrs{{DCM_FrameTime, "0.05"}} << 25.0 << 1u
                                                              << 1u << QVector<int>{0, 1, 2};
        // 50 ms are 20 a second, inside the range already, so nothing is skipped or repeated.
        QTest::newRow("Actual Frame Duration 50 ms") << 2 << Attrs{{DCM_ActualFrameDuration, "50"}} << 20.0 << 1u
                                                     << 1u << QVector<int>{0, 1};
        QTest::newRow("Recommended Display Frame Rate 12")
            << 2 << Attrs{{DCM_RecommendedDisplayFrameRate, "12"}} << 24.0 << 1u << 2u << QVector<int>{0, 0, 1, 1};
        // The two attributes would give different results, 40 ms a rate of 25 and Cine Rate 8 a
        // rate of 24, so the expected 25 shows which one is used.
        QTest::newRow("Frame Time before Cine Rate")
            << 2 << Attrs{{DCM_CineRate, "8"}, {DCM_FrameTime, "40"}} << 25.0 << 1u << 1u << QVector<int>{0, 1};
    }
    void framePacing()
    {
        QFETCH(int, frames);
        QFETCH(Attributes, timing);
        QFETCH(double, fps);
        QFETCH(unsigned, step);
        QFETCH(unsigned, repeat);
        QFETCH(QVector<int>, sequence);
        DicomFixture fixture;
        fixture.width = 8;
        fixture.height = 8;
        fixture.frames = frames;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        fixture.pixels = numberedGreyFrames(8, 8, frames);
        fixture.attributes = timing;
        // A fixed window keeps the grey levels as stored.
        fixture.attributes.append({DCM_WindowCenter, "127.5"});
        fixture.attributes.append({DCM_WindowWidth, "256"});
        // The row's name is part of the file name, so each row writes its own file.
        const QString file = path(QStringLiteral("pacing_%1.dcm").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeDicom(file, fixture));

        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        // The tolerance is wider than in pacingBounds; the repeating fractions here come from
        // decimal text such as 33.33.
        QVERIFY(qAbs(decoder.fps() - fps) < 1e-3);
        QVERIFY(decoder.fps() >= 17.5 && decoder.fps() <= 35);
        QCOMPARE(decoder.step(), step);
        QCOMPARE(decoder.repeat(), repeat);
        QCOMPARE(decoder.outputFrameCount(), unsigned(sequence.size()));
        // Counts the stored frames that are really decoded, before repeats: 9 frames with a step
        // of 3 make 3.
        QCOMPARE(decoder.decodedFrameCount(), unsigned(frames) / step);
        QVector<int> seen;
        // The grey level tells which stored frame each picture came from, so the order, the skips
        // and the repeats are all checked in one comparison.
        for (const QImage &image : decodeAll(decoder))
            seen.append(frameNumberOf(image));
        QCOMPARE(seen, sequence);
    }

    void pacingBounds_data()
    {
        // Absurd timing values give a finite rate inside the output range, a step of at least 1
        // and a bounded repeat count; a walk of 25 frames then ends.
        QTest::addColumn<Attributes>("timing");
        QTest::addColumn<double>("fps");
        QTest::addColumn<unsigned>("step");
        QTest::addColumn<unsigned>("repeat");
        using Attrs = Attributes;
        // 17.5 with 35 repeats is half a frame a second shown 35 times. Slower files end up at the
        // same values, so the number of repeats stays bounded.
        QTest::newRow("Frame Time 1e300") << Attrs{{DCM_FrameTime, "1e300"}} << 17.5 << 1u << 35u;
        QTest::newRow("Frame Time 0") << Attrs{{DCM_FrameTime, "0"}} << 25.0 << 1u << 1u;
        QTest::newRow("Frame Time -5") << Attrs{{DCM_FrameTime, "-5"}} << 25.0 << 1u << 1u;
        QTest::newRow("Frame Time NaN") << Attrs{{DCM_FrameTime, "NaN"}} << 25.0 << 1u << 1u;
        // An infinite time is passed over like an absent one, and the next source, Cine Rate,
        // decides.
        QTest::newRow("Frame Time inf, Cine Rate 8") << Attrs{{DCM_FrameTime, "inf"}, {DCM_CineRate, "8"}} << 24.0
                                                     << 1u << 3u;
        QTest::newRow("Frame Time 1,000,000 ms") << Attrs{{DCM_FrameTime, "1000000"}} << 17.5 << 1u << 35u;
        // Frame times under 1 ms and rates over 1000 fps count as absent: the loop keeps its frames.
        QTest::newRow("Cine Rate 1e300") << Attrs{{DCM_CineRate, "1e300"}} << 25.0 << 1u << 1u;
        QTest::newRow("Cine Rate 999999999999") << Attrs{{DCM_CineRate, "999999999999"}} << 25.0 << 1u << 1u;
        QTest::newRow("Cine Rate 70000") << Attrs{{DCM_CineRate, "70000"}} << 25.0 << 1u << 1u;
        QTest::newRow("Cine Rate 35000") << Attrs{{DCM_CineRate, "35000"}} << 25.0 << 1u << 1u;
        QTest::newRow("Cine Rate 1001") << Attrs{{DCM_CineRate, "1001"}} << 25.0 << 1u << 1u;
        // The fastest rate still accepted. 1000 / 28 = 35.7 is over the range, so the step is 29
        // and the rate 34.48.
        QTest::newRow("Cine Rate 1000") << Attrs{{DCM_CineRate, "1000"}} << 1000.0 / 29 << 29u << 1u;
        QTest::newRow("Frame Time 0.1 ms") << Attrs{{DCM_FrameTime, "0.1"}} << 25.0 << 1u << 1u;
        QTest::newRow("Frame Time 1 ms") << Attrs{{DCM_FrameTime, "1"}} << 1000.0 / 29 << 29u << 1u;
        // Frame Time comes first but is too short to count, so Cine Rate 30 is used. A refused
        // value must not end the search.
        QTest::newRow("Frame Time 0.9 ms, Cine Rate 30") << Attrs{{DCM_FrameTime, "0.9"}, {DCM_CineRate, "30"}} << 30.0
                                                         << 1u << 1u;
        QTest::newRow("Actual Frame Duration 0.5 ms, Recommended Display Frame Rate 5000")
            << Attrs{{DCM_ActualFrameDuration, "0.5"}, {DCM_RecommendedDisplayFrameRate, "5000"}} << 25.0 << 1u << 1u;
        QTest::newRow("no timing at all") << Attrs{} << 25.0 << 1u << 1u;
    }
    void pacingBounds()
    {
        QFETCH(Attributes, timing);
        QFETCH(double, fps);
        QFETCH(unsigned, step);
        QFETCH(unsigned, repeat);
        const int frames = 25; // grey levels 0 ... 240 number them
        DicomFixture fixture;
        fixture.width = 8;
        fixture.height = 8;
        fixture.frames = frames;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        fixture.pixels = numberedGreyFrames(8, 8, frames);
        fixture.attributes = timing;
        fixture.attributes.append({DCM_WindowCenter, "127.5"});
        fixture.attributes.append({DCM_WindowWidth, "256"});
        const QString file = path(uniqueName(QStringLiteral("bounds")));
        QVERIFY(writeDicom(file, fixture));

        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        // Checked on its own first, so that a rate that is not a number is reported as such.
        QVERIFY(std::isfinite(decoder.fps()));
        QVERIFY2(qAbs(decoder.fps() - fps) < 1e-9, qPrintable(QString::number(decoder.fps())));
        QCOMPARE(decoder.step(), step);
        QCOMPARE(decoder.repeat(), repeat);
        // Whole-number arithmetic: 25 x 35 / 1 = 875 pictures for the slowest rate, and 25 x 1 /
        // 29 = 0 for a step past the end.
        const unsigned expected = unsigned(frames) * repeat / step;
        QCOMPARE(decoder.outputFrameCount(), expected);
        // The limit lies far above the 875 pictures expected at most, so it cannot hide a walk
        // that is too long.
        const QVector<QImage> images = decodeAll(decoder, 100000);
        // A step past the last frame still shows frame 0.
        QCOMPARE(unsigned(images.size()), qMax(expected, repeat));
        // With a step of 29 the walk shows frame 0 and ends; with a step of 1 it has to reach
        // frame 24.
        QCOMPARE(frameNumberOf(images.last()), step > 1 ? 0 : frames - 1);
    }

    void damagedMiddleFrame_data()
    {
        QTest::addColumn<QStringList>("tool");
        QTest::addColumn<QString>("damage");
        QTest::newRow("RLE, segment count") << QStringList{"dcmcrle"} << "segments";
        QTest::newRow("JPEG, start marker lost") << QStringList{"dcmcjpeg", "+e1"} << "soi";
        QTest::newRow("JPEG, frame header") << QStringList{"dcmcjpeg", "+e1"} << "sof";
    }
    void damagedMiddleFrame()
    {
        // Frame 15 of 30 cannot be decoded: the walk goes on with frame 14 in its place.
        QFETCH(QStringList, tool);
        QFETCH(QString, damage);
        const int w = 64, h = 48, frames = 30, bad = 15;
        DicomFixture fixture;
        fixture.width = w;
        fixture.height = h;
        fixture.frames = frames;
        fixture.pixels = rgbPattern(w, h, frames);
        // About 30 frames a second needs neither step nor repeat, so picture f of the walk is
        // stored frame f.
        fixture.attributes = {{DCM_FrameTime, "33.3333"}};
        const QString source = path(uniqueName(QStringLiteral("damage_source")));
        QVERIFY(writeDicom(source, fixture));
        const QString file = path(uniqueName(QStringLiteral("damaged")));
        const QString error = convertDicom(tool, source, file);
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // damageFrame hands over the compressed bytes of one frame to be changed in place, so the
        // file keeps its layout and the other frames.
        QVERIFY(damageFrame(file, bad, [&](Uint8 *bytes, Uint32 length) {
            if (damage == "segments") {
                // An RLE frame begins with its number of segments, low byte first.
                bytes[0] = 7; // an RGB frame has 3 segments
            } else if (damage == "soi") {
                // A JPEG stream begins with the marker FF D8; both bytes are wiped.
                bytes[0] = bytes[1] = 0;
            } else {
                // Starts behind the start marker and looks for a frame header, FF C0 to FF C3. The
                // bound keeps the byte at i + 9 inside the frame.
                for (Uint32 i = 2; i + 9 < length; ++i)
                    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC3) {
                        // Behind the marker (2 bytes) come the length (2), the precision (1), the
                        // height (2) and the width (2), so the number of components is at offset
                        // 9.
                        bytes[i + 9] = 0; // no components
                        break;
                    }
            }
        }));

        QDicomDecoder decoder;
        QVERIFY2(decoder.open(file), qPrintable(decoder.errorString()));
        // Has to be set before the walk that logs the warning. Qt Test also fails the test if the
        // message never comes, so this checks that the log names the frame.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("frame 15 of .* cannot be decoded")));
        const QVector<QImage> images = decodeAll(decoder);
        QCOMPARE(images.size(), frames);
        QCOMPARE(decoder.failedFrames(), QVector<unsigned>{unsigned(bad)});
        // The picture in place of frame 15 must be exactly frame 14, and frame 16 must be itself
        // again: the walk keeps its count over the bad frame.
        for (int f = 0; f < frames; ++f)
            QVERIFY2(compare(images[f], expectedRgb(w, h, f == bad ? bad - 1 : f)).max == 0, qPrintable(QString::number(f)));
    }

    void damagedFirstFrameIsRefused()
    {
        const int w = 32, h = 24;
        DicomFixture fixture;
        fixture.width = w;
        fixture.height = h;
        fixture.frames = 3;
        fixture.pixels = rgbPattern(w, h, 3);
        const QString source = path(uniqueName(QStringLiteral("first_source")));
        QVERIFY(writeDicom(source, fixture));
        const QString file = path(uniqueName(QStringLiteral("first_damaged")));
        const QString error = convertDicom({"dcmcrle"}, source, file);
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        // Frame 0 has no earlier frame to stand in for it, so the file is refused at open and not
        // in the middle of a walk.
        QVERIFY(damageFrame(file, 0, [](Uint8 *bytes, Uint32) { bytes[0] = 7; }));
        QDicomDecoder decoder;
        QVERIFY(!decoder.open(file));
        QVERIFY2(decoder.errorString().contains(QLatin1String("frame 0")), qPrintable(decoder.errorString()));
    }

    void refusalsNameTheCause_data()
    {
        QTest::addColumn<QString>("kind");
        // All the words of a row have to appear in the error text.
        QTest::addColumn<QStringList>("words");
        QTest::newRow("unsupported transfer syntax")
            << "JPEG 2000" << QStringList{"transfer syntax 1.2.840.10008.1.2.4.90", "JPEG 2000", "not supported"};
        QTest::newRow("truncated") << "truncated" << QStringList{"ends early"};
        QTest::newRow("truncated RLE") << "truncated RLE" << QStringList{"ends early"};
        QTest::newRow("truncated deflated") << "truncated deflated" << QStringList{"ends early"};
        QTest::newRow("not DICOM") << "text" << QStringList{"is not a DICOM file"};
        // Syntaxes newer than the toolkit: named from the file's meta header, whatever the frame
        // size and the pixel data's length say.
        QTest::newRow("HTJ2K") << "1.2.840.10008.1.2.4.201"
                               << QStringList{"transfer syntax 1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000",
                                              "not supported"};
        QTest::newRow("Deflated Image Frame Compression")
            << "1.2.840.10008.1.2.8.1"
            << QStringList{"transfer syntax 1.2.840.10008.1.2.8.1", "Deflated Image Frame Compression", "not supported"};
        QTest::newRow("unknown syntax") << "1.2.3.4.5.6"
                                        << QStringList{"transfer syntax 1.2.3.4.5.6", "unknown", "not supported"};
    }
    void refusalsNameTheCause()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, words);
        const QString file = path(uniqueName(QStringLiteral("refused")));
        if (kind == "JPEG 2000") {
            QVERIFY(writeJpeg2000(file));
        } else if (kind.startsWith("1.")) {
            // For these rows the kind is the transfer syntax itself, written into the file as it
            // stands.
            QVERIFY(writeEncapsulated(file, 20000, kind.toLatin1().constData()));
        } else if (kind == "text") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("This is not a DICOM file at all.\n").repeated(40));
        } else {
            // The remaining kinds are sound files cut short: plain, RLE or deflated.
            DicomFixture fixture;
            fixture.frames = 4;
            fixture.pixels = rgbPattern(fixture.width, fixture.height, 4);
            const QString whole = path(uniqueName(QStringLiteral("whole")));
            QVERIFY(writeDicom(whole, fixture));
            QString source = whole;
            if (kind.contains("RLE") || kind.contains("deflated")) {
                source = whole + QStringLiteral(".converted.dcm");
                const QString error = convertDicom(kind.contains("RLE") ? QStringList{"dcmcrle"}
                                                                        : QStringList{"dcmconv", "+td"},
                                                   whole, source);
                if (!error.isEmpty())
                    QSKIP(qPrintable(error));
            }
            QFile in(source), out(file);
            QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            // Two thirds are kept: the headers at the start survive and the end is gone.
            out.write(in.readAll().left(int(in.size() * 2 / 3)));
        }
        QDicomDecoder decoder;
        QVERIFY(!decoder.open(file));
        for (const QString &word : words)
            QVERIFY2(decoder.errorString().contains(word), qPrintable(decoder.errorString()));
        // These are texts for other causes; showing one of them would send the operator looking in
        // the wrong place.
        QVERIFY(!decoder.errorString().contains(QLatin1String("Missing attribute")));
        QVERIFY(!decoder.errorString().contains(QLatin1String("cannot fit")));
        QVERIFY(!decoder.errorString().contains(QLatin1String("longer than the file")));
    }

    // Baseline JPEG frames are decoded by libjpeg-turbo: every pixel equals what the toolkit's own
    // decoder gives, in both colour models and the subsamplings a writer uses.
    void baselineJpegEqualsTheToolkitPixelForPixel_data()
    {
        QTest::addColumn<QStringList>("conversion");
        QTest::newRow("YBR 4:2:2") << QStringList{"dcmcjpeg", "+eb"};
        QTest::newRow("YBR 4:4:4") << QStringList{"dcmcjpeg", "+eb", "+s4"};
        QTest::newRow("YBR_FULL 4:1:1") << QStringList{"dcmcjpeg", "+eb", "+n1"};
        QTest::newRow("RGB") << QStringList{"dcmcjpeg", "+eb", "+cr"};
        QTest::newRow("YBR 4:2:2 in 1 kB fragments") << QStringList{"dcmcjpeg", "+eb", "+fs", "1"};
        // The word odd is no option of the tool. The test takes it out of the list and picks the
        // odd size instead.
        QTest::newRow("YBR 4:2:2 odd size") << QStringList{"dcmcjpeg", "+eb", "odd"};
    }
    void baselineJpegEqualsTheToolkitPixelForPixel()
    {
        QFETCH(QStringList, conversion);
        // removeAll returns how many it took out, so this both reads the mark and cleans the list
        // before it goes to the tool.
        const bool odd = conversion.removeAll(QStringLiteral("odd")) > 0;
        DicomFixture fixture;
        // 101 x 37 is no multiple of the 8 or 16 pixels JPEG codes at a time, so the blocks at the
        // right and bottom edges are partly filled.
        fixture.width = odd ? 101 : 96;
        fixture.height = odd ? 37 : 64;
        fixture.frames = 3;
        // Gradients under speckle, so that every transform, upsampling and colour step shows.
        quint32 seed = 12345;
        // One round per sample. The seed is fixed and its arithmetic wraps at 32 bits, so the
        // picture is the same on each run.
        for (int i = 0; i < fixture.width * fixture.height * 3 * fixture.frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // A ramp of 2 levels per pixel along the row plus noise of 0 to 63 from the top 6 bits
            // of the seed. At the odd width the sum can pass 255 and wrap, which just adds sharp
            // edges.
            fixture.pixels.append(char((i / 3 % fixture.width) * 2 + (seed >> 26)));
        }
        const QString whole = path(uniqueName(QStringLiteral("native")));
        const QString file = path(uniqueName(QStringLiteral("baseline")));
        QVERIFY(writeDicom(whole, fixture));
        const QString error = convertDicom(conversion, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));

        QDicomDecoder decoder;
        QVERIFY2(decoder.open(file), qPrintable(decoder.errorString()));
        const QVector<QImage> frames = decodeAll(decoder);
        QCOMPARE(frames.size(), fixture.frames);
        // The reference is read from the same converted file, not from the source: JPEG has lost
        // detail already, and what counts is that both decoders agree.
        DcmFileFormat reference;
        QVERIFY(reference.loadFile(QFile::encodeName(file).constData()).good());
        for (int f = 0; f < fixture.frames; ++f) {
            // One frame at a time, starting at frame f.
            DicomImage image(&reference, EXS_Unknown, CIF_UsePartialAccessToPixelData, Uint32(f), 1);
            QCOMPARE(int(image.getStatus()), int(EIS_Normal));
            // The buffer belongs to image, so it has to be used before the end of this round of
            // the loop.
            const auto *rgb = static_cast<const uchar *>(image.getOutputData(8));
            QVERIFY(rgb);
            int differing = 0;
            // Each differing pixel adds one. The count goes into the message, where a few pixels
            // and a whole wrong frame can be told apart.
            for (int y = 0; y < fixture.height; ++y)
                for (int x = 0; x < fixture.width; ++x, rgb += 3)
                    differing += frames[f].pixel(x, y) != qRgb(rgb[0], rgb[1], rgb[2]);
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("frame %1: %2 pixels differ").arg(f).arg(differing)));
        }
    }

    // A deflated file cannot be measured before it is inflated: a length it claims beyond what it
    // holds is refused before anything is reserved for it, and the refusal names the cause.
    void deflatedLengthClaimsAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QString>("words");
        QTest::newRow("pixel data") << QByteArray("\xE0\x7F\x10\x00", 4) << "pixel data is longer than the file";
        QTest::newRow("other element") << QByteArray("\x09\x00\x10\x10", 4) << "an element is longer than the file";
    }
    void deflatedLengthClaimsAreRefusedUnread()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QString, words);
        DicomFixture fixture;
        fixture.width = 64;
        fixture.height = 48;
        fixture.frames = 2;
        fixture.pixels = rgbPattern(64, 48, 2);
        fixture.extra = [](DcmDataset *ds) {
            // A private element of the long form ahead of the pixel data.
            ds->putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "LUMEVIA TEST");
            // 16 bytes of value behind a 12-byte header: the long form, which claimDeflatedLength
            // relies on to find the length at offset 8.
            const Uint8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            ds->putAndInsertUint8Array(DcmTag(0x0009, 0x1010, EVR_OB), bytes, 16);
        };
        const QString whole = path(uniqueName(QStringLiteral("inflated")));
        const QString file = path(uniqueName(QStringLiteral("claim")));
        QVERIFY(writeDicom(whole, fixture));
        const QString error = convertDicom({"dcmconv", "+td"}, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        {
            // The file opens before it is changed, so the later refusal can come from the claim
            // alone.
            QDicomDecoder sound;
            QVERIFY2(sound.open(file), qPrintable(sound.errorString()));
            QCOMPARE(decodeAll(sound).size(), 2);
        }
        // 2.9 GB is beyond a signed 32-bit number but fits the unsigned field, so arithmetic on
        // the claim in a narrower type would show up as well.
        QVERIFY(claimDeflatedLength(file, tag, 2900000000u));
        QVERIFY(QFileInfo(file).size() < 65536);

        // Set to 0 here, since building and rewriting the file above allocated through the same
        // operator new.
        g_largestAllocation = 0;
        QDicomDecoder decoder;
        QVERIFY(!decoder.open(file));
        QVERIFY2(decoder.errorString().contains(words), qPrintable(decoder.errorString()));
        // Reading the information is a second way into the same file and has to refuse it too: the
        // key single_image is there when a file was read.
        QVERIFY(!decoder.retrieveDicomInfos(file).contains(QStringLiteral("single_image")));
#ifndef __SANITIZE_ADDRESS__
        // Far below the claimed 2.9 GB and far above what a file of this size needs. Left out
        // under the address sanitizer, where operator new is not replaced and the counter stays 0.
        QVERIFY2(g_largestAllocation < 64u * 1024 * 1024, qPrintable(QString::number(g_largestAllocation)));
#endif
    }

    // The same claim in a file without preamble, and behind meta headers of every form the
    // toolkit reads (elements of any 32-bit length form, one longer than a page): the deflated
    // data set is checked before the toolkit inflates it, or the file is refused unread.
    void deflatedClaimsBehindAnyMetaHeaderAreRefusedUnread_data()
    {
        QTest::addColumn<bool>("preamble");
        QTest::addColumn<QByteArray>("extra");
        for (const bool preamble : {true, false}) {
            const QString form = preamble ? QStringLiteral("preamble, ") : QStringLiteral("no preamble, ");
            QTest::newRow(qPrintable(form + "plain header")) << preamble << QByteArray();
            // Value representations with a 32-bit length. A reader that took one for the short
            // form would lose its place and miss the transfer syntax behind it.
            for (const char *vr : {"OW", "OV", "UV", "OL", "SV"})
                QTest::newRow(qPrintable(form + vr + " element")) << preamble << longMetaElement(0x0100, vr, "abcd");
            QTest::newRow(qPrintable(form + "5 kB element"))
                << preamble << longMetaElement(0x0102, "OB", QByteArray(5000, 'x'));
        }
    }
    void deflatedClaimsBehindAnyMetaHeaderAreRefusedUnread()
    {
        QFETCH(bool, preamble);
        QFETCH(QByteArray, extra);
        DicomFixture fixture;
        fixture.width = 16;
        fixture.height = 8;
        fixture.pixels = rgbPattern(16, 8, 1);
        fixture.extra = [](DcmDataset *ds) {
            const Uint8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            ds->putAndInsertUint8Array(DcmTag(0x0009, 0x1010, EVR_OB), bytes, 16);
        };
        const QString whole = path(uniqueName(QStringLiteral("meta_inflated")));
        const QString file = path(uniqueName(QStringLiteral("meta_deflated")));
        QVERIFY(writeDicom(whole, fixture));
        const QString error = convertDicom({"dcmconv", "+td"}, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        // The copy gets the same meta header but no false claim. It has to open, which shows that
        // this form of header is readable in itself.
        const QString sound = file + QStringLiteral(".sound.dcm");
        QVERIFY(QFile::copy(file, sound));
        QVERIFY(rewriteMeta(sound, extra, preamble));
        {
            QDicomDecoder decoder;
            QVERIFY2(decoder.open(sound), qPrintable(decoder.errorString()));
        }
        // The claim must be made before the header is rewritten: it goes through readDeflated,
        // whose walk would stop early at an element such as OW and take the rest of the header for
        // deflated data.
        QVERIFY(claimDeflatedLength(file, QByteArray("\x09\x00\x10\x10", 4), 2900000000u));
        QVERIFY(rewriteMeta(file, extra, preamble));
        // Even with the 5 kB element the file is small, as its one frame has 16 x 8 x 3 = 384
        // bytes.
        QVERIFY(QFileInfo(file).size() < 8192);

        g_largestAllocation = 0;
        QDicomDecoder decoder;
        QVERIFY(!decoder.open(file));
        // The cause is left open here: the file may be refused for the claim or for a header that
        // cannot be followed, but it has to say something.
        QVERIFY(!decoder.errorString().isEmpty());
        QVERIFY(!decoder.retrieveDicomInfos(file).contains(QStringLiteral("single_image")));
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(g_largestAllocation < 64u * 1024 * 1024, qPrintable(QString::number(g_largestAllocation)));
#endif
    }

    // A few bytes on the disk that inflate to a gigabyte: the data set is bounded by what an image
    // needs (its frames, and an allowance for the rest), not by what a deflated file can expand
    // to, and it is walked as it is inflated: refused at once, with little memory.
    void deflateBombsAreRefusedQuickly_data()
    {
        QTest::addColumn<QString>("bomb");
        QTest::newRow("a private element of 1 GB of zeros after the pixel data") << "element";
        QTest::newRow("1 GB of pixel data for one frame of 16x8") << "pixels";
        QTest::newRow("1024 private elements of 1 MB") << "many";
    }
    void deflateBombsAreRefusedQuickly()
    {
        QFETCH(QString, bomb);
        DicomFixture fixture;
        fixture.width = 16;
        fixture.height = 8;
        fixture.pixels = rgbPattern(16, 8, 1);
        const QString whole = path(uniqueName(QStringLiteral("bomb_inflated")));
        const QString file = path(uniqueName(QStringLiteral("bomb")));
        QVERIFY(writeDicom(whole, fixture));
        const QString error = convertDicom({"dcmconv", "+td"}, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        QByteArray meta, body;
        QVERIFY(readDeflated(file, &meta, &body));

        constexpr int kMiB = 1 << 20;
        // A 12-byte header in the long form; bytes 6 and 7 stay zero as reserved.
        auto longElement = [](quint16 group, quint16 element, const char *vr, quint32 length) {
            QByteArray header(12, '\0');
            qToLittleEndian<quint16>(group, header.data());
            qToLittleEndian<quint16>(element, header.data() + 2);
            header[4] = vr[0];
            header[5] = vr[1];
            qToLittleEndian<quint32>(length, header.data() + 8);
            return header;
        };
        // (7FE1,0010) with 12 bytes of text. The group comes right after the pixel data's 7FE0, so
        // the elements added behind the pixel data are in order.
        const QByteArray creator = QByteArray("\xE1\x7F\x10\x00LO\x0C\x00LUMEVIA TEST", 20);
        QByteArray head = body, piece(kMiB, '\0');
        if (bomb == "element") {
            // The header announces 1024 MiB, and the 1024 pieces of zeros that follow are its
            // value.
            head += creator + longElement(0x7FE1, 0x1010, "OB", 1024u * kMiB);
        } else if (bomb == "pixels") {
            const int at = head.lastIndexOf(QByteArray("\xE0\x7F\x10\x00", 4));
            QVERIFY(at > 0);
            // Cuts the data set at the pixel data and starts that element again with a length of 1
            // GiB, keeping the value representation it had.
            head = head.left(at) + longElement(0x7FE0, 0x0010, head.mid(at + 4, 2).constData(), 1024u * kMiB);
        } else {
            head += creator;
            // Here each piece is a whole element, header and value, so repeating the piece repeats
            // the element 1024 times.
            piece.prepend(longElement(0x7FE1, 0x1010, "OB", kMiB));
        }
        // Each piece deflated once, the stream going on: a gigabyte costs a megabyte of work.
        const QByteArray deflatedPiece = deflatePiece(piece, false);
        // Not the last piece, so the stream stays open for the others.
        QByteArray deflated = deflatePiece(head, false);
        for (int i = 0; i < 1024; ++i)
            deflated += deflatedPiece;
        // An empty last piece closes the stream; without it the data would count as cut short and
        // be refused for the wrong reason.
        deflated += deflatePiece(QByteArray(), true);
        QVERIFY(writeDeflated(file, meta, deflated));
        QVERIFY2(QFileInfo(file).size() < 2 * kMiB, qPrintable(QString::number(QFileInfo(file).size())));

        // The order matters: the peak is reset, then the present size is read, and what the
        // decoder needs is the later peak less that size.
        const bool peakKnown = resetPeakMemory();
        const qint64 residentBefore = memoryKb("VmRSS:");
        g_largestAllocation = 0;
        QElapsedTimer timer;
        timer.start();
        QDicomDecoder decoder;
        const bool opened = decoder.open(file);
        // Inside the timed part on purpose: it reads the file once more and must be as quick to
        // give up.
        const QMap<QString, QVariant> infos = decoder.retrieveDicomInfos(file);
        const qint64 ms = timer.elapsed();
        QVERIFY(!opened);
        QVERIFY2(decoder.errorString().contains(QStringLiteral("more than an image needs")), qPrintable(decoder.errorString()));
        QVERIFY(!infos.contains(QStringLiteral("single_image")));
        QVERIFY2(ms < 2000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(g_largestAllocation < 64u * kMiB, qPrintable(QString::number(g_largestAllocation)));
#endif
        // Where the peak cannot be reset it may stem from an earlier test, so it is not judged.
        if (peakKnown) {
            // Unlike g_largestAllocation this also sees memory taken with malloc and many small
            // pieces that add up.
            const qint64 peakKb = memoryKb("VmHWM:") - residentBefore;
            QVERIFY2(peakKb < 100 * 1024, qPrintable(QStringLiteral("%1 kB more at the peak").arg(peakKb)));
        }
    }

    // A deflated cine loop whose pixel data outgrow the allowance for the other elements still
    // opens when its frames need them; the same pixel data for fewer declared frames are refused.
    void deflatedPixelDataBoundedByTheDeclaredFrames_data()
    {
        QTest::addColumn<QByteArray>("declared");
        QTest::addColumn<bool>("opens");
        // The texts have an even number of characters, padded with a blank, as DICOM values must.
        QTest::newRow("300 frames of 512x512 declared (75 MB)") << QByteArray("300 ") << true;
        QTest::newRow("2 frames declared") << QByteArray("2 ") << false;
    }
    void deflatedPixelDataBoundedByTheDeclaredFrames()
    {
        QFETCH(QByteArray, declared);
        QFETCH(bool, opens);
        // 512 x 512 x 300 = 78,643,200 bytes, that is 75 MiB, which is more than the 64 MB granted
        // to the other elements.
        constexpr int kSide = 512, kFrames = 300, kFrame = kSide * kSide;
        DicomFixture fixture;
        fixture.width = kSide;
        fixture.height = kSide;
        fixture.frames = 2;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        // The fixture has just 2 frames; the other 298 are added as deflated pieces, so the large
        // data set never exists in memory here.
        fixture.pixels = numberedGreyFrames(kSide, kSide, 2);
        const QString whole = path(uniqueName(QStringLiteral("loop_inflated")));
        const QString file = path(uniqueName(QStringLiteral("loop")));
        QVERIFY(writeDicom(whole, fixture));
        const QString error = convertDicom({"dcmconv", "+td"}, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        QByteArray meta, body;
        QVERIFY(readDeflated(file, &meta, &body));
        // Number of Frames as declared; the pixel data hold 300 frames, 298 of them of one grey.
        const int frames = body.indexOf(QByteArray("\x28\x00\x08\x00IS", 6));
        QVERIFY(frames > 0);
        // The old length is needed to cut out the whole element, as the new value may be longer:
        // "300 " in place of a 2-byte text.
        const int oldLength = qFromLittleEndian<quint16>(body.constData() + frames + 6);
        QByteArray header = body.mid(frames, 6);
        // The short form has a 16-bit length, low byte first.
        header.append(char(declared.size())).append('\0');
        body.replace(frames, 8 + oldLength, header + declared);
        // Searched after the replacement, which may have moved the pixel data.
        const int pixels = body.lastIndexOf(QByteArray("\xE0\x7F\x10\x00", 4));
        QVERIFY(pixels > 0);
        // The length for all 300 frames goes in now, although 2 of them are in body so far.
        qToLittleEndian<quint32>(quint32(kFrames) * kFrame, body.data() + pixels + 8);
        // Makes sure that the pixel data end the data set: a 12-byte header and two frames,
        // nothing behind. Otherwise the added frames would not continue its value.
        QCOMPARE(body.size(), pixels + 12 + 2 * kFrame);
        const QByteArray deflatedFrame = deflatePiece(QByteArray(kFrame, char(77)), false);
        QByteArray deflated = deflatePiece(body, false);
        // From 2 on, as the first two frames are in body already.
        for (int i = 2; i < kFrames; ++i)
            deflated += deflatedFrame;
        deflated += deflatePiece(QByteArray(), true);
        QVERIFY(writeDeflated(file, meta, deflated));

        QDicomDecoder decoder;
        const bool opened = decoder.open(file);
        QCOMPARE(opened, opens);
        if (!opens) {
            QVERIFY2(decoder.errorString().contains(QStringLiteral("more than an image needs")), qPrintable(decoder.errorString()));
            return;
        }
        QCOMPARE(decoder.decodedFrameCount(), unsigned(kFrames));
        // Three frames are enough to see that decoding works; walking all 300 would only take
        // time.
        const QVector<QImage> images = decodeAll(decoder, 3);
        QCOMPARE(images.size(), 3);
        QVERIFY(images.at(0).pixel(1, 1) != images.at(1).pixel(1, 1)); // each stored frame its own grey
    }

    // What the toolkit reads in the implicit form (the value of an element stored as UN) and an
    // element whose value representation it does not know (read with a 32-bit length) are checked
    // as the toolkit reads them: a claim in either is refused before anything is reserved for it,
    // in a file of a few kB that inflates to a megabyte; a sound UN sequence still opens.
    void deflatedClaimsTheToolkitReadsImplicitlyAreRefusedUnread_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("words"); // empty: the file opens
        // A private element stored as UN with undefined length. Its content is read in the
        // implicit form although the file around it is explicit.
        const QByteArray un("\x09\x00\x11\x10UN\x00\x00\xFF\xFF\xFF\xFF", 12);
        const QByteArray itemEnd = implicitHeader(0xFFFE, 0xE00D, 0), sequenceEnd = implicitHeader(0xFFFE, 0xE0DD, 0);
        QTest::newRow("UN sequence, sound")
            << un + implicitHeader(0xFFFE, 0xE000, 0xFFFFFFFF) + implicitHeader(0x0009, 0x1012, 4) + "abcd" + itemEnd + sequenceEnd
            << QString();
        // 0x50000000 is 1,342,177,280 bytes, far more than the megabyte that really follows.
        QTest::newRow("UN sequence, element claim")
            << un + implicitHeader(0xFFFE, 0xE000, 0xFFFFFFFF) + implicitHeader(0x0009, 0x1012, 0x50000000)
            << "an element is longer than the file";
        QTest::newRow("UN sequence, item claim")
            << un + implicitHeader(0xFFFE, 0xE000, 0x50000000) << "an item is longer than the file";
        // Here the tag is one the dictionary knows as a sequence, and the length is given. The
        // four zero bytes hold its place until the test knows the number.
        QTest::newRow("UN of a sequence tag, element claim")
            << QByteArray("\x18\x00\x11\x60UN\x00\x00", 8) + QByteArray(4, '\0') + implicitHeader(0xFFFE, 0xE000, 0xFFFFFFFF)
                   + implicitHeader(0x0018, 0x6012, 0x50000000)
            << "an element is longer than the file";
        // ZZ names no value representation. Read in the long form, the last four bytes are the
        // length 0x50000000.
        QTest::newRow("unknown value representation")
            << QByteArray("\x09\x00\x11\x10ZZ\x00\x00\x00\x00\x00\x50", 12) << "an element has an unknown value representation";
    }
    void deflatedClaimsTheToolkitReadsImplicitlyAreRefusedUnread()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, words);
        DicomFixture fixture;
        fixture.width = 16;
        fixture.height = 8;
        fixture.pixels = rgbPattern(16, 8, 1);
        fixture.extra = [](DcmDataset *ds) {
            ds->putAndInsertString(DcmTag(0x0009, 0x0010, EVR_LO), "LUMEVIA TEST");
            const Uint8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            ds->putAndInsertUint8Array(DcmTag(0x0009, 0x1010, EVR_OB), bytes, 16);
            // A megabyte after the claim: the toolkit reserves a claimed length once that much
            // data follows it.
            const std::vector<Uint8> zeros(1 << 20, 0);
            ds->putAndInsertUint8Array(DcmTag(0x0009, 0x1020, EVR_OB), zeros.data(), Uint32(zeros.size()));
        };
        const QString whole = path(uniqueName(QStringLiteral("implicit_inflated")));
        const QString file = path(uniqueName(QStringLiteral("implicit_deflated")));
        QVERIFY(writeDicom(whole, fixture));
        const QString error = convertDicom({"dcmconv", "+td"}, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        // Behind (0009,1010) and ahead of the megabyte (0009,1020).
        QVERIFY(editDeflated(file, [&](QByteArray &body) {
            // Searched with its value representation, so the match is the explicit element and not
            // the same four bytes elsewhere.
            const int at = body.indexOf(QByteArray("\x09\x00\x10\x10OB", 6));
            if (at < 0)
                return false;
            // 12 bytes of header and 16 of value lie between the start of (0009,1010) and its end,
            // so the new element goes in right behind it.
            body.insert(at + 12 + 16, element);
            // A sequence stored as UN: its length is the length of what it holds.
            if (element.startsWith(QByteArray("\x18\x00\x11\x60", 4))) {
                // The start of the next element marks the end of what the sequence holds. Less the
                // inserted element's own 12-byte header that makes 8 bytes of item header and 8 of
                // element header, so 16.
                const int next = body.indexOf(QByteArray("\x09\x00\x20\x10OB", 6), at);
                qToLittleEndian<quint32>(quint32(next - (at + 12 + 16 + 12)), body.data() + at + 12 + 16 + 8);
            }
            return true;
        }));
        // A megabyte of zeros deflates to about a kilobyte, so the file stays small.
        QVERIFY(QFileInfo(file).size() < 8192);

        g_largestAllocation = 0;
        QDicomDecoder decoder;
        const bool opened = decoder.open(file);
        // The one sound row: refusing every UN sequence would pass the other rows but not this
        // one.
        if (words.isEmpty()) {
            QVERIFY2(opened, qPrintable(decoder.errorString()));
            QCOMPARE(decodeAll(decoder).size(), 1);
            return;
        }
        QVERIFY(!opened);
        QVERIFY(!decoder.retrieveDicomInfos(file).contains(QStringLiteral("single_image")));
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(g_largestAllocation < 64u * 1024 * 1024, qPrintable(QString::number(g_largestAllocation)));
#endif
        QVERIFY2(decoder.errorString().contains(words), qPrintable(decoder.errorString()));
    }

    void deepNestingIsRefusedQuickly_data()
    {
        QTest::addColumn<bool>("implicit");
        QTest::addColumn<bool>("undefinedSequences");
        QTest::addColumn<bool>("undefinedItems");
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("opens");
        for (const bool implicit : {false, true}) {
            const QString form = implicit ? QStringLiteral("implicit") : QStringLiteral("explicit");
            // Three of the four combinations: both undefined, both given, and undefined sequences
            // with items of a given length. A reader follows lengths in one case and delimiters in
            // the other, so each has to count the depth.
            for (const auto &lengths : {std::make_pair(true, true), std::make_pair(false, false), std::make_pair(true, false)}) {
                const QString kind = lengths.first ? (lengths.second ? QStringLiteral("undefined") : QStringLiteral("undefined sequences, items of a length"))
                                                   : QStringLiteral("of a length");
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, 20 levels").arg(form, kind)))
                    << implicit << lengths.first << lengths.second << 20 << true;
                // The deep rows would exhaust the stack of a reader that calls itself once per
                // level without a bound.
                for (const int levels : {10000, 100000})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3 levels").arg(form, kind).arg(levels)))
                        << implicit << lengths.first << lengths.second << levels << false;
            }
        }
    }
    void deepNestingIsRefusedQuickly()
    {
        QFETCH(bool, implicit);
        QFETCH(bool, undefinedSequences);
        QFETCH(bool, undefinedItems);
        QFETCH(int, levels);
        QFETCH(bool, opens);
        // The same source for all rows, written by whichever comes first.
        const QString source = path(QStringLiteral("nesting_source.dcm"));
        if (!QFile::exists(source)) {
            DicomFixture fixture;
            fixture.width = 16;
            fixture.height = 8;
            fixture.pixels = rgbPattern(16, 8, 1);
            QVERIFY(writeDicom(source, fixture));
        }
        const QString file = path(uniqueName(QStringLiteral("nested")));
        // The file must have the form the nesting is built in, so the implicit rows convert the
        // source first.
        const QString error = convertDicom(implicit ? QStringList{"dcmconv", "+ti"} : QStringList(), source, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        QFile edit(file);
        QVERIFY(edit.open(QIODevice::ReadOnly));
        QByteArray bytes = edit.readAll();
        edit.close();
        // Just ahead of the pixel data.
        const int at = bytes.lastIndexOf(QByteArray("\xE0\x7F\x10\x00", 4));
        QVERIFY(at > 0);
        // Goes in without touching anything else: the meta header's length covers group 2 alone,
        // and the data set has no total length.
        bytes.insert(at, nestedSequences(levels, implicit, undefinedSequences, undefinedItems));
        QVERIFY(edit.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(edit.write(bytes), qint64(bytes.size()));
        edit.close();

        QDicomDecoder decoder;
        // Timed around open alone, so building a nesting of several megabytes does not count.
        QElapsedTimer timer;
        timer.start();
        const bool opened = decoder.open(file);
        const qint64 elapsed = timer.elapsed();
        if (opens) {
            QVERIFY2(opened, qPrintable(decoder.errorString()));
            // 20 sequences with their items are 40 levels, under the bound, and the picture behind
            // them still decodes.
            QCOMPARE(decodeAll(decoder).size(), 1);
            return;
        }
        QVERIFY(!opened);
        QVERIFY2(decoder.errorString().contains(QLatin1String("nested too deep (over 64 levels")),
                 qPrintable(decoder.errorString()));
        // The refusal has to come while the depth is being counted, not after the whole nesting
        // was built in memory.
        QVERIFY2(elapsed < 500, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        QVERIFY(!decoder.retrieveDicomInfos(file).contains(QStringLiteral("single_image")));
    }

    void nestingTheToolkitReadsItsOwnWayIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("opens");
        const QStringList kinds{QStringLiteral("VR ?? before the nesting"), QStringLiteral("VR in lower case before the nesting"),
                                QStringLiteral("VR of zero bytes before the nesting"),
                                QStringLiteral("implicit, no meta header, first length of two capital letters"),
                                QStringLiteral("meta header element past the group length"),
                                QStringLiteral("sequence length ending inside its first item")};
        for (const QString &kind : kinds) {
            for (const bool defined : {false, true}) {
                const QString lengths = defined ? QStringLiteral("lengths given") : QStringLiteral("undefined lengths");
                // Of the three depths just the first lies under the bound, so the last column is
                // true for 20 alone.
                for (const int levels : {20, 10000, 100000})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3 levels").arg(kind, lengths).arg(levels)))
                        << kind << defined << levels << (levels == 20);
            }
        }
        // The bound itself: 32 sequences of one item each are 64 levels.
        QTest::newRow("plain, 64 levels") << QString() << false << 32 << true;
        QTest::newRow("plain, 66 levels") << QString() << false << 33 << false;
    }
    void nestingTheToolkitReadsItsOwnWayIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, defined);
        QFETCH(int, levels);
        QFETCH(bool, opens);
        const int w = 16, h = 8;
        const QString explicitSource = path(QStringLiteral("crafted_explicit.dcm"));
        const QString implicitSource = path(QStringLiteral("crafted_implicit.dcm"));
        // The implicit file is made last, from the explicit one, so if it exists both do.
        if (!QFile::exists(implicitSource)) {
            DicomFixture fixture;
            fixture.width = w;
            fixture.height = h;
            fixture.pixels = rgbPattern(w, h, 1);
            QVERIFY(writeDicom(explicitSource, fixture));
            const QString error = convertDicom({QStringLiteral("dcmconv"), QStringLiteral("+ti")}, explicitSource, implicitSource);
            if (!error.isEmpty())
                QSKIP(qPrintable(error));
        }
        QFile explicitFile(explicitSource), implicitFile(implicitSource);
        QVERIFY(explicitFile.open(QIODevice::ReadOnly) && implicitFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = craftedNesting(explicitFile.readAll(), implicitFile.readAll(), kind, levels, defined);
        // Empty means that craftedNesting could not find the meta header or the pixel data in its
        // source.
        QVERIFY(!bytes.isEmpty());
        const QString file = path(uniqueName(QStringLiteral("crafted")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), qint64(bytes.size()));
        out.close();

        QDicomDecoder decoder;
        QElapsedTimer timer;
        timer.start();
        const bool opened = decoder.open(file);
        const qint64 elapsed = timer.elapsed();
        if (opens) {
            QVERIFY2(opened, qPrintable(decoder.errorString()));
            const QVector<QImage> frames = decodeAll(decoder);
            QCOMPARE(frames.size(), 1);
            // Opening is not enough: a reader that lost its place in the crafted part could still
            // find some pixels, so they are compared one for one.
            QCOMPARE(compare(frames.first(), expectedRgb(w, h, 0)).max, 0);
            return;
        }
        QVERIFY(!opened);
        QVERIFY2(decoder.errorString().contains(QLatin1String("nested too deep (over 64 levels")),
                 qPrintable(decoder.errorString()));
        QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        // retrieveDicomInfos reads the file by itself, so it gets a limit of its own.
        timer.restart();
        QVERIFY(!decoder.retrieveDicomInfos(file).contains(QStringLiteral("single_image")));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }

    void cutEncapsulatedFilesEndEarly_data()
    {
        // JPEG 2000 and HTJ2K files cut where the toolkit still reads a whole data set: right
        // after the pixel data's header, after the offset table, after the fragment (only the
        // sequence delimiter missing), and inside the fragment.
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("cut");
        for (const QString &syntax : {QStringLiteral("JPEG 2000"), QStringLiteral("HTJ2K")})
            for (const QString &cut : {QStringLiteral("header"), QStringLiteral("offset table"),
                                       QStringLiteral("delimiter"), QStringLiteral("fragment")})
                QTest::newRow(qPrintable(syntax + QStringLiteral(", ") + cut)) << syntax << cut;
    }
    void cutEncapsulatedFilesEndEarly()
    {
        QFETCH(QString, syntax);
        QFETCH(QString, cut);
        const QString whole = path(uniqueName(QStringLiteral("j2k_whole")));
        // The frame is one fragment of 3000 bytes. Without a syntax given, writeEncapsulated is
        // used for the JPEG 2000 rows.
        QVERIFY(writeEncapsulated(whole, 3000, syntax == "HTJ2K" ? "1.2.840.10008.1.2.4.201" : nullptr));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        // Pixel Data, OB, undefined length.
        const int header = bytes.indexOf(QByteArray("\xE0\x7F\x10\x00OB\x00\x00\xFF\xFF\xFF\xFF", 12));
        QVERIFY(header > 0);
        // Counted from the header: 12 bytes for itself, 8 for the empty offset table, 8 for the
        // fragment's item header, then 1000 of its 3000 bytes. The sequence delimiter is the last
        // 8 bytes of the file.
        const QMap<QString, int> length{{"header", header + 12}, {"offset table", header + 20},
                                        {"fragment", header + 28 + 1000}, {"delimiter", bytes.size() - 8}};
        const QString file = path(uniqueName(QStringLiteral("j2k_cut")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(length.value(cut)));
        out.close();

        QDicomDecoder decoder;
        QVERIFY(!decoder.open(whole)); // whole, it is refused for its syntax
        QVERIFY2(decoder.errorString().contains(QLatin1String("not supported")), qPrintable(decoder.errorString()));
        // The same decoder is used again, so this also shows that the error text of the first file
        // gives way to that of the second.
        QVERIFY(!decoder.open(file));
        QVERIFY2(decoder.errorString().contains(QLatin1String("ends early")), qPrintable(decoder.errorString()));
    }

    void framesPresentOverNumberOfFrames_data()
    {
        QTest::addColumn<QStringList>("tool");
        QTest::addColumn<int>("stored");
        // Text and not a number, as Number of Frames is stored as text.
        QTest::addColumn<QString>("declared");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("uncompressed, 40 declared, 10 stored") << QStringList{} << 10 << "40" << true;
        QTest::newRow("deflated, 40 declared, 10 stored") << QStringList{"dcmconv", "+td"} << 10 << "40" << true;
        QTest::newRow("RLE, 40 declared, 10 stored") << QStringList{"dcmcrle"} << 10 << "40" << true;
        QTest::newRow("JPEG lossless, 40 declared, 10 stored") << QStringList{"dcmcjpeg", "+e1"} << 10 << "40" << true;
        QTest::newRow("JPEG baseline, 999999 declared, 4 stored") << QStringList{"dcmcjpeg", "+eb"} << 4 << "999999"
                                                                  << false;
    }
    void framesPresentOverNumberOfFrames()
    {
        // Number of Frames promises more than the file holds: the frames present make the loop,
        // none of them frozen, and the log says so.
        QFETCH(QStringList, tool);
        QFETCH(int, stored);
        QFETCH(QString, declared);
        QFETCH(bool, lossless);
        const int w = 64, h = 48;
        DicomFixture fixture;
        fixture.width = w;
        fixture.height = h;
        fixture.frames = stored;
        fixture.pixels = rgbPattern(w, h, stored);
        const QString source = path(uniqueName(QStringLiteral("declared_source")));
        QVERIFY(writeDicom(source, fixture));
        const QString file = path(uniqueName(QStringLiteral("declared")));
        const QString error = convertDicom(tool, source, file);
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Changed after the conversion, so the tool saw the true number and the pixel data stay as
        // they are.
        QVERIFY(setNumberOfFrames(file, declared));

        QDicomDecoder decoder;
        // Set before open, which is where the frames are counted and the warning is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("declares %1 frames but holds %2")
                                                                  .arg(declared).arg(stored)));
        QVERIFY2(decoder.open(file), qPrintable(decoder.errorString()));
        QCOMPARE(decoder.outputFrameCount(), unsigned(stored));
        const QVector<QImage> images = decodeAll(decoder);
        QCOMPARE(images.size(), stored);
        // Frames that were never there are not failed frames; the loop is just shorter.
        QVERIFY(decoder.failedFrames().isEmpty());
        for (int f = 0; f < stored; ++f) {
            const Difference d = compare(images[f], expectedRgb(w, h, f));
            // The mean is the measure for the baseline row, the exact comparison for the others.
            QVERIFY2(lossless ? d.max == 0 : d.mean < 4, qPrintable(QStringLiteral("frame %1: mean %2").arg(f).arg(d.mean)));
        }
    }

    void noWholeFrameIsRefused()
    {
        // 40 frames declared, 100 bytes of pixels in a file larger than one frame.
        DicomFixture fixture;
        fixture.frames = 40;
        fixture.pixels = QByteArray(100, 'x');
        // The long comment makes the file larger than one frame, so a check of the frame size
        // against the file size does not catch it; the pixel data themselves have to be measured.
        fixture.attributes = {{DCM_ImageComments, QString(10000, QLatin1Char('c'))}};
        const QString file = path(uniqueName(QStringLiteral("no_frame")));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        QVERIFY(!decoder.open(file));
        QVERIFY2(decoder.errorString().contains(QLatin1String("holds none of the 40 frames")),
                 qPrintable(decoder.errorString()));
        // A refused file leaves the decoder with nothing to decode.
        QVERIFY(decoder.nextFrame());
    }

    void patientTagsStoredAsUnknown()
    {
        // Patient data some writers store with VR UN reads as it does with its own VRs.
        const QVector<std::pair<DcmTagKey, QByteArray>> tags{
            {DCM_PatientName, QStringLiteral("M\u00dcLLER^J\u00d6RG^^DR^").toUtf8()},
            {DCM_PatientID, "ID-42 "},
            {DCM_PatientBirthDate, "19700102"},
            {DCM_PatientSex, "F "}};
        // Entry 0 holds what was read from the tags' own value representations, entry 1 the same
        // from UN.
        QMap<QString, QVariant> read[2];
        for (int unknown = 0; unknown < 2; ++unknown) {
            DicomFixture fixture;
            fixture.width = fixture.height = 4;
            fixture.photometric = QStringLiteral("MONOCHROME2");
            fixture.pixels = QByteArray(16, 'x');
            fixture.attributes = {{DCM_SpecificCharacterSet, "ISO_IR 192"}};
            fixture.extra = [&](DcmDataset *ds) {
                for (const auto &tag : tags) {
                    QByteArray value = tag.second;
                    // DICOM values have an even length, and text is padded with a blank. The
                    // reader has to take such blanks off again, as the patient's number without
                    // its blank shows below.
                    if (value.size() % 2)
                        value.append(' ');
                    if (unknown) {
                        // Made by hand, as putAndInsertString would choose the value
                        // representation from the dictionary. Once inserted the element belongs to
                        // the data set, so it is not deleted here.
                        auto *element = new DcmOtherByteOtherWord(DcmTag(tag.first, EVR_UN));
                        element->putUint8Array(reinterpret_cast<const Uint8 *>(value.constData()), Uint32(value.size()));
                        ds->insert(element, true);
                    } else {
                        ds->putAndInsertString(tag.first, value.constData());
                    }
                }
            };
            const QString file = path(uniqueName(QStringLiteral("patient_un")));
            QVERIFY(writeDicom(file, fixture));
            QFile written(file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Looks at the bytes on disk: if the writer had turned UN back into PN, the two
            // readings would be equal without anything being tested.
            QCOMPARE(written.readAll().contains(QByteArray("\x10\x00\x10\x00UN", 6)), bool(unknown));
            QDicomDecoder decoder;
            read[unknown] = decoder.retrieveDicomInfos(file);
        }
        // Compares everything that was read. The lines after it make sure that the common result
        // is also the right one.
        QCOMPARE(read[1], read[0]);
        QCOMPARE(read[1].value("PatientLastName").toString(), QStringLiteral("M\u00dcLLER"));
        QCOMPARE(read[1].value("PatientFirstName").toString(), QStringLiteral("J\u00d6RG"));
        QCOMPARE(read[1].value("PatientPrefix").toString(), QStringLiteral("DR"));
        QCOMPARE(read[1].value("PatientID").toString(), QStringLiteral("ID-42"));
        QCOMPARE(read[1].value("PatientBirthDate").toString(), QStringLiteral("1970-01-02"));
        QCOMPARE(read[1].value("PatientSex").toString(), QStringLiteral("F"));
    }

    void patientName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parts"); // last, first, middle, prefix, suffix
        QTest::newRow("two components") << "DOE^JOHN" << QStringList{"DOE", "JOHN", "", "", ""};
        QTest::newRow("one component") << "DOE" << QStringList{"DOE", "", "", "", ""};
        QTest::newRow("five, some empty") << "DOE^JOHN^^DR^" << QStringList{"DOE", "JOHN", "", "DR", ""};
        QTest::newRow("three") << "DOE^JOHN^PAUL" << QStringList{"DOE", "JOHN", "PAUL", "", ""};
        // Six parts do not fit the five fields, so the name is not split: all of it goes into the
        // first name and the last name stays empty.
        QTest::newRow("more than five") << "A^B^C^D^E^F" << QStringList{"", "A^B^C^D^E^F", "", "", ""};
        QTest::newRow("UTF-8") << QString::fromUtf8("MÜLLER^JÖRG") << QStringList{QString::fromUtf8("MÜLLER"), QString::fromUtf8("JÖRG"), "", "", ""};
    }
    void patientName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        DicomFixture fixture;
        fixture.width = fixture.height = 4;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        fixture.pixels = QByteArray(16, 'x');
        fixture.attributes = {{DCM_SpecificCharacterSet, "ISO_IR 192"}, {DCM_PatientName, name},
                           {DCM_PatientID, "ID-42"}, {DCM_PatientBirthDate, "19700102"}, {DCM_PatientSex, "F"}};
        const QString file = path(uniqueName(QStringLiteral("name")));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        // No open is needed before this; it reads the file by its name.
        const QMap<QString, QVariant> infos = decoder.retrieveDicomInfos(file);
        QCOMPARE(infos.value("PatientID").toString(), QString("ID-42"));
        QCOMPARE(infos.value("single_image").toBool(), true);
        QCOMPARE(infos.value("PatientLastName").toString(), parts[0]);
        QCOMPARE(infos.value("PatientFirstName").toString(), parts[1]);
        QCOMPARE(infos.value("PatientMiddleName").toString(), parts[2]);
        QCOMPARE(infos.value("PatientPrefix").toString(), parts[3]);
        QCOMPARE(infos.value("PatientSuffix").toString(), parts[4]);
        QCOMPARE(infos.value("PatientBirthDate").toString(), QString("1970-01-02"));
        QCOMPARE(infos.value("PatientSex").toString(), QString("F"));
    }

    void calibrations_data()
    {
        QTest::addColumn<QVector<QVariantMap>>("regions");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QStringList>("absent");
        // Describes one ultrasound region. The location, when given, is left, top, right and
        // bottom: 10, 20, 310, 220.
        auto region = [](int format, int type, int ux, int uy, QVariant dx, QVariant dy, bool location) {
            QVariantMap r{{"format", format}, {"type", type}, {"ux", ux}, {"uy", uy}, {"dx", dx}, {"dy", dy}};
            if (location)
                r.insert("loc", QVariantList{10, 20, 310, 220});
            return r;
        };
        // The results follow from the size of a pixel: for B-mode 0.1 / delta, so 0.01 gives 10
        // and 0.02 gives 5.
        QTest::newRow("B-mode") << QVector<QVariantMap>{region(1, 1, 3, 3, 0.01, 0.01, true)}
                                << QVariantMap{{"hasBModeCalibration", "TRUE"}, {"bmode_calib", 10.0}, {"bmode_x0", 10},
                                               {"bmode_y0", 20}, {"bmode_x1", 310}, {"bmode_y1", 220}}
                                << QStringList{"hasDopplerCalibration", "doppler_x0"};
        // Without a location the first corner key is there but empty, and the other three are
        // missing.
        QTest::newRow("B-mode without location")
            << QVector<QVariantMap>{region(1, 1, 3, 3, 0.02, 0.02, false)}
            << QVariantMap{{"hasBModeCalibration", "TRUE"}, {"bmode_calib", 5.0}, {"bmode_x0", QString()}}
            << QStringList{"bmode_x1", "bmode_y0", "bmode_y1"};
        // For Doppler it is 1 / delta on each axis with the sign dropped: -0.005 gives 200 and 0.5
        // gives 2.
        QTest::newRow("Doppler") << QVector<QVariantMap>{region(3, 3, 4, 7, -0.005, 0.5, true)}
                                 << QVariantMap{{"hasDopplerCalibration", "TRUE"}, {"doppler_calibx", 200.0},
                                                {"doppler_caliby", 2.0}, {"doppler_x0", 10}, {"doppler_y1", 220}}
                                 << QStringList{"hasBModeCalibration", "bmode_calib"};
        // Nothing can be divided by a delta of 0. The region still counts as found, so the flag is
        // set while the value stays empty.
        QTest::newRow("zero delta leaves the calibration empty")
            << QVector<QVariantMap>{region(1, 1, 3, 3, 0.0, 0.0, true)}
            << QVariantMap{{"hasBModeCalibration", "TRUE"}, {"bmode_calib", QString()}} << QStringList{};
        // The first region has another data type and is passed over. Of the two that match, the
        // later one counts: 0.1 / 0.05 = 2.
        QTest::newRow("other regions skipped, later one wins")
            << QVector<QVariantMap>{region(1, 2, 3, 3, 0.01, 0.01, true), region(1, 1, 3, 3, 0.01, 0.01, true),
                                    region(1, 1, 3, 3, 0.05, 0.05, true)}
            << QVariantMap{{"bmode_calib", 2.0}} << QStringList{"hasDopplerCalibration"};
    }
    void calibrations()
    {
        QFETCH(QVector<QVariantMap>, regions);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, absent);
        DicomFixture fixture;
        fixture.width = fixture.height = 4;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        fixture.pixels = QByteArray(16, 'x');
        fixture.extra = [regions](DcmDataset *ds) {
            for (const QVariantMap &r : regions) {
                DcmItem *item = nullptr;
                // Item number -2 asks the toolkit for a new item at the end, so each region gets
                // its own.
                ds->findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, item, -2);
                item->putAndInsertUint16(DCM_RegionSpatialFormat, Uint16(r["format"].toInt()));
                item->putAndInsertUint16(DCM_RegionDataType, Uint16(r["type"].toInt()));
                item->putAndInsertUint16(DCM_PhysicalUnitsXDirection, Uint16(r["ux"].toInt()));
                item->putAndInsertUint16(DCM_PhysicalUnitsYDirection, Uint16(r["uy"].toInt()));
                item->putAndInsertFloat64(DCM_PhysicalDeltaX, r["dx"].toDouble());
                item->putAndInsertFloat64(DCM_PhysicalDeltaY, r["dy"].toDouble());
                const QVariantList loc = r.value("loc").toList();
                if (loc.size() == 4) {
                    item->putAndInsertUint32(DCM_RegionLocationMinX0, Uint32(loc[0].toInt()));
                    item->putAndInsertUint32(DCM_RegionLocationMinY0, Uint32(loc[1].toInt()));
                    item->putAndInsertUint32(DCM_RegionLocationMaxX1, Uint32(loc[2].toInt()));
                    item->putAndInsertUint32(DCM_RegionLocationMaxY1, Uint32(loc[3].toInt()));
                }
            }
        };
        const QString file = path(uniqueName(QStringLiteral("regions")));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        const QMap<QString, QVariant> infos = decoder.retrieveDicomInfos(file);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(infos.contains(it.key()), qPrintable(it.key()));
            // Calculated values are compared with a tolerance, the others exactly, where an empty
            // string and a missing value are told apart by the check above.
            if (it.value().type() == QVariant::Double)
                QVERIFY2(qAbs(infos.value(it.key()).toDouble() - it.value().toDouble()) < 1e-9, qPrintable(it.key()));
            else
                QCOMPARE(infos.value(it.key()), it.value());
        }
        for (const QString &key : absent)
            QVERIFY2(!infos.contains(key), qPrintable(key));
    }

    void calibrationSettings_data()
    {
        QTest::addColumn<bool>("bmode");
        QTest::addColumn<bool>("doppler");
        QTest::newRow("both on") << true << true;
        QTest::newRow("B-mode off") << false << true;
        QTest::newRow("Doppler off") << true << false;
    }
    void calibrationSettings()
    {
        // The general settings decide whether a region's calibration is taken at all.
        QFETCH(bool, bmode);
        QFETCH(bool, doppler);
        // Settings are written on behalf of an operator who may edit them.
        struct SettingsEditor : PermissionHook
        {
            bool isLoggedIn() const override { return true; }
            bool isAdmin() const override { return false; }
            bool canEditSettings() const override { return true; }
            bool canReadArchives() const override { return false; }
            bool canWriteArchives() const override { return false; }
            int loggedUserId() const override { return 1; }
        } editor;
        PermissionHook::install(&editor);
        // A failed check returns from the test at once, and editor is a local object, so the hook
        // has to be taken out on each way out.
        const auto uninstall = qScopeGuard([&editor] { PermissionHook::uninstall(&editor); });
        SettingsManager::init(nullptr, nullptr);
        // The folder for the settings may not exist yet on a fresh machine, and saving needs it.
        QVERIFY(QDir().mkpath(storage::appDataLocation()));
        // Starts from the present settings and changes two keys, so the rest stay as they were.
        QVariantMap settings = settingsManager()->getGeneralSettings();
        settings.insert("use_dicom_bmode_calibration", bmode);
        settings.insert("use_dicom_doppler_calibration", doppler);
        QVERIFY(settingsManager()->setGeneralSettings(settings));

        DicomFixture fixture;
        fixture.width = fixture.height = 4;
        fixture.photometric = QStringLiteral("MONOCHROME2");
        fixture.pixels = QByteArray(16, 'x');
        fixture.extra = [](DcmDataset *ds) {
            // One region of each kind, with the same four codes as the B-mode and Doppler rows of
            // calibrations_data.
            const Uint16 kinds[2][4] = {{1, 1, 3, 3}, {3, 3, 4, 7}};
            for (const auto &k : kinds) {
                DcmItem *item = nullptr;
                ds->findOrCreateSequenceItem(DCM_SequenceOfUltrasoundRegions, item, -2);
                item->putAndInsertUint16(DCM_RegionSpatialFormat, k[0]);
                item->putAndInsertUint16(DCM_RegionDataType, k[1]);
                item->putAndInsertUint16(DCM_PhysicalUnitsXDirection, k[2]);
                item->putAndInsertUint16(DCM_PhysicalUnitsYDirection, k[3]);
                item->putAndInsertFloat64(DCM_PhysicalDeltaX, 0.01);
                item->putAndInsertFloat64(DCM_PhysicalDeltaY, 0.01);
            }
        };
        const QString file = path(uniqueName(QStringLiteral("settings")));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        const QMap<QString, QVariant> infos = decoder.retrieveDicomInfos(file);
        // Put back before the checks: a failed QCOMPARE leaves the test at once, and later tests
        // would then read with changed settings.
        settingsManager()->resetGeneralSettings();
        SettingsManager::uninit();
        QCOMPARE(infos.contains("hasBModeCalibration"), bmode);
        QCOMPARE(infos.contains("bmode_calib"), bmode);
        QCOMPARE(infos.contains("hasDopplerCalibration"), doppler);
        QCOMPARE(infos.contains("doppler_calibx"), doppler);
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("png") << "png";
        QTest::newRow("empty") << "empty";
        // No branch of the test writes a file for this kind, so the path leads nowhere.
        QTest::newRow("missing") << "missing";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("truncated JPEG") << "truncated JPEG";
        QTest::newRow("frame larger than the file") << "frame larger than the file";
        QTest::newRow("over 16384 pixels wide") << "over 16384 pixels wide";
        QTest::newRow("no pixel data") << "no pixel data";
        QTest::newRow("4104 bits allocated") << "4104 bits allocated";
        QTest::newRow("damaged JPEG header") << "damaged JPEG header";
        QTest::newRow("JPEG frame without its start marker") << "JPEG frame without its start marker";
    }
    void badFiles()
    {
        QFETCH(QString, kind);
        const QString file = path(uniqueName(QStringLiteral("bad")));
        // Writes the bytes as they are to the path that is opened later on.
        auto writeBytes = [&](const QByteArray &bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        DicomFixture fixture;
        fixture.width = 64;
        fixture.height = 48;
        fixture.frames = 4;
        fixture.pixels = rgbPattern(64, 48, 4);
        if (kind == "text") {
            writeBytes(QByteArray("This is not a DICOM file at all.\n").repeated(40));
        } else if (kind == "png") {
            QImage image(32, 32, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(file, "PNG"));
        } else if (kind == "empty") {
            writeBytes(QByteArray());
        } else if (kind.startsWith("truncated")) {
            const QString whole = path(uniqueName(QStringLiteral("whole")));
            QVERIFY(writeDicom(whole, fixture));
            QString source = whole;
            if (kind.contains("JPEG")) {
                source = whole + QStringLiteral(".jpg.dcm");
                const QString error = convertDicom({"dcmcjpeg", "+eb"}, whole, source);
                if (!error.isEmpty())
                    QSKIP(qPrintable(error));
            }
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // A third is less than the four frames need, so the cut falls into the pixel data or
            // ahead of them.
            writeBytes(f.readAll().left(int(f.size() / 3)));
        } else if (kind == "frame larger than the file") {
            // The header claims 4000 x 4000 RGB frames but the file holds a few bytes of pixels.
            fixture.pixels = QByteArray(300, 'x');
            fixture.extra = [](DcmDataset *ds) {
                ds->putAndInsertUint16(DCM_Rows, 4000);
                ds->putAndInsertUint16(DCM_Columns, 4000);
            };
            QVERIFY(writeDicom(file, fixture));
        } else if (kind == "over 16384 pixels wide") {
            fixture.frames = 1;
            fixture.pixels = QByteArray(300, 'x');
            fixture.extra = [](DcmDataset *ds) {
                ds->putAndInsertUint16(DCM_Rows, 1);
                // 40000 fits the 16-bit field but is over the width the decoder takes.
                ds->putAndInsertUint16(DCM_Columns, 40000);
            };
            QVERIFY(writeDicom(file, fixture));
        } else if (kind == "damaged JPEG header" || kind == "JPEG frame without its start marker") {
            // A stand-alone marker followed by zeros where the next marker belongs.
            const QString whole = path(uniqueName(QStringLiteral("whole")));
            QVERIFY(writeDicom(whole, fixture));
            const QString error = convertDicom({"dcmcjpeg", "+eb"}, whole, file);
            if (!error.isEmpty())
                QSKIP(qPrintable(error));
            DcmFileFormat ff;
            // Loaded with the toolkit to get at the compressed bytes without working out their
            // place in the file.
            QVERIFY(ff.loadFile(file.toLocal8Bit().constData()).good());
            DcmPixelData *pixels = nullptr;
            DcmPixelSequence *sequence = nullptr;
            DcmPixelItem *item = nullptr;
            Uint8 *bytes = nullptr;
            DcmElement *element = nullptr;
            QVERIFY(ff.getDataset()->findAndGetElement(DCM_PixelData, element).good());
            pixels = dynamic_cast<DcmPixelData *>(element);
            QVERIFY(pixels);
            QVERIFY(pixels->getEncapsulatedRepresentation(EXS_JPEGProcess1, nullptr, sequence).good());
            // Item 0 is the offset table, so item 1 is the first fragment and holds the start of
            // frame 0.
            QVERIFY(sequence->getItem(item, 1).good());
            // Points into the item's own buffer, so writing there changes what saveFile stores.
            QVERIFY(item->getUint8Array(bytes).good());
            const Uint8 damage[4] = {0xFF, 0x01, 0x00, 0x00};
            // At offset 2 the start marker survives and the next marker is overwritten; at offset
            // 0 the start marker itself is lost.
            memcpy(bytes + (kind == "damaged JPEG header" ? 2 : 0), damage, 4);
            // Saved in the syntax it already has, so the damaged bytes go out as they are and are
            // not encoded again.
            QVERIFY(ff.saveFile(file.toLocal8Bit().constData(), EXS_JPEGProcess1).good());
        } else if (kind == "4104 bits allocated") {
            // 4104 is 0x1008, whose low byte alone reads 8, so the value has to be checked at its
            // full width.
            fixture.extra = [](DcmDataset *ds) { ds->putAndInsertUint16(DCM_BitsAllocated, 4104); };
            QVERIFY(writeDicom(file, fixture));
        } else if (kind == "no pixel data") {
            fixture.extra = [](DcmDataset *) {};
            QVERIFY(writeDicom(file, fixture));
            DcmFileFormat ff;
            QVERIFY(ff.loadFile(file.toLocal8Bit().constData()).good());
            // remove takes the element out and hands it over, so it has to be deleted here.
            delete ff.getDataset()->remove(DCM_PixelData);
            QVERIFY(ff.saveFile(file.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good());
        }

        QDicomDecoder decoder;
        const bool opened = decoder.open(file);
        if (kind == "truncated" || kind == "truncated JPEG") {
            // What survives may decode, but never more frames than were written, and nothing crashes.
            if (opened) {
                // How much of a cut file is readable depends on where the cut fell, so opening and
                // refusing are both accepted.
                const QVector<QImage> images = decodeAll(decoder);
                QVERIFY(images.size() <= 4);
            }
        } else {
            QVERIFY(!opened);
            QVERIFY(!decoder.errorString().isEmpty());
            QVERIFY(decoder.nextFrame()); // finished: nothing to decode
        }
        if (kind == "text" || kind == "png" || kind == "empty" || kind == "missing") {
            const QMap<QString, QVariant> infos = decoder.retrieveDicomInfos(file);
            // For a file that is no DICOM file the map still has the key PatientID, with an empty
            // value, and nothing else.
            QCOMPARE(infos.keys(), QStringList{"PatientID"});
            QCOMPARE(infos.value("PatientID").toString(), QString());
        }
    }

    // Files of a few kilobytes holding millions of elements and items (what a reader that builds
    // every one of them in memory takes minutes and gigabytes over) are refused once the count
    // passes the bound, by the reader itself, in a child process whose peak of memory is judged.
    // A file holding a flood over what the frames need, after pixel data that claim a huge
    // frame, is refused by the allowance for the other elements: the frames' need was granted to
    // the pixel data alone.
    void itemFloodsAreRefused_data()
    {
        QTest::addColumn<int>("shape");
        // Counts items or sequences, except in the last row, where it is the size of one element
        // in MB.
        QTest::addColumn<uint>("count");
        QTest::addColumn<QString>("words");
        const QString tooMany = QStringLiteral("too many elements and items (over 200000)");
        QTest::newRow("one sequence of 8,000,000 empty items, deflated")
            << int(itemfloods::Shape::OneSequence) << 8000000u << tooMany;
        QTest::newRow("1,000,000 sequences of one tag side by side, one empty item each, deflated")
            << int(itemfloods::Shape::SideBySide) << 1000000u << tooMany;
        QTest::newRow("250,000 sequences of ascending tags side by side, one empty item each, deflated")
            << int(itemfloods::Shape::SideBySideTags) << 250000u << tooMany;
        QTest::newRow("4096x4096x28 claimed, 4 kB of pixel data, then 12,000,000 empty items, deflated")
            << int(itemfloods::Shape::AfterHugeFrame) << 12000000u << tooMany;
        QTest::newRow("one sequence of 4,000,000 empty items, not deflated (32 MB)")
            << int(itemfloods::Shape::Plain) << 4000000u << tooMany;
        QTest::newRow("4096x4096x28 claimed, 4 kB of pixel data, then an element of 100 MB, deflated")
            << int(itemfloods::Shape::BytesAfterHugeFrame) << 100u
            << QStringLiteral("its deflated data expand to more than an image needs (over 64 MB)");
    }
    void itemFloodsAreRefused()
    {
        QFETCH(int, shape);
        QFETCH(uint, count);
        QFETCH(QString, words);
        const QString file = path(uniqueName(QStringLiteral("flood")));
        QVERIFY(itemfloods::write(file, itemfloods::Shape(shape), count));
        // The one shape that is not deflated has its full size on disk: 4,000,000 items of 8 bytes
        // are 32 MB.
        if (shape != int(itemfloods::Shape::Plain))
            QVERIFY2(QFileInfo(file).size() < 3 * 1024 * 1024, qPrintable(QString::number(QFileInfo(file).size())));
        // The same program started again, with up to two minutes to finish. In a process of its
        // own the peak of memory belongs to this one reading, and a crash fails this row without
        // ending the others.
        const ChildResult child = runChild(QStringLiteral("flood ") + file, {}, 120000);
        QVERIFY2(child.finished && child.status == QProcess::NormalExit && child.exitCode == 0,
                 qPrintable(child.out + child.err));
        const QStringList lines = child.out.split(QLatin1Char('\n'));
        // Reads back the lines floodChildMain prints, each a key, a colon, a blank and the value.
        // A missing key gives an empty text, which fails the comparisons below.
        auto value = [&lines](const QString &key) {
            for (const QString &line : lines)
                if (line.startsWith(key + QLatin1String(": ")))
                    return line.mid(key.size() + 2);
            return QString();
        };
        QCOMPARE(value(QStringLiteral("opened")), QStringLiteral("false"));
        QCOMPARE(value(QStringLiteral("infos")), QStringLiteral("PatientID"));
        QVERIFY2(value(QStringLiteral("error")).contains(words), qPrintable(value(QStringLiteral("error"))));
        // The message begins with the file's path, so the operator can see which file it is about.
        QVERIFY2(value(QStringLiteral("error")).startsWith(file), qPrintable(value(QStringLiteral("error"))));
#ifndef __SANITIZE_ADDRESS__
        const qint64 peakMb = value(QStringLiteral("peak_kb")).toLongLong() / 1024;
        QVERIFY2(peakMb < 256, qPrintable(QStringLiteral("%1 MB more at the peak").arg(peakMb)));
#endif
    }

    // The same shapes a little under the bound, and a large enhanced multi-frame loop whose
    // per-frame groups hold tens of thousands of elements and items, open and decode pixel for
    // pixel (plain, deflated and RLE).
    void largeButRealCountsOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("conversion");
        QTest::newRow("one sequence of 150,000 empty items, deflated") << "deflated items" << QStringList();
        QTest::newRow("one sequence of 150,000 empty items, not deflated") << "plain items" << QStringList();
        // The names are looked up in transferSyntaxConversions and have to match it letter for
        // letter; one that is not found simply gives no row.
        for (const QString &name : {QStringLiteral("explicit little endian"), QStringLiteral("deflated explicit little endian"),
                                    QStringLiteral("RLE")}) {
            for (const auto &conversion : transferSyntaxConversions())
                if (conversion.first == name)
                    QTest::newRow(qPrintable(QStringLiteral("1000 frames with per-frame groups, ") + name))
                        << "enhanced" << conversion.second;
        }
    }
    void largeButRealCountsOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, conversion);
        if (kind != QLatin1String("enhanced")) {
            const QString file = path(uniqueName(QStringLiteral("under_bound")));
            // 150,000 items stay under the bound of 200,000, as close to the refused floods as a
            // file that has to open should be.
            QVERIFY(itemfloods::write(file, kind.startsWith(QLatin1String("plain")) ? itemfloods::Shape::Plain
                                                                                   : itemfloods::Shape::OneSequence,
                                      150000));
            QDicomDecoder decoder;
            QVERIFY2(decoder.open(file), qPrintable(decoder.errorString()));
            const QVector<QImage> frames = decodeAll(decoder);
            QCOMPARE(frames.size(), 1);
            QByteArray expected(16 * 8 * 3, '\0');
            // The same rule for the samples that the flood writer uses: 0, 7, 14 and so on,
            // starting again past 255.
            for (int i = 0; i < expected.size(); ++i)
                expected[i] = char((i * 7) & 0xFF);
            QCOMPARE(compare(frames.first(), expected).max, 0);
            QCOMPARE(decoder.retrieveDicomInfos(file).value(QStringLiteral("PatientID")).toString(), QStringLiteral("FLOOD1"));
            return;
        }
        constexpr int kFrames = 1000, kWidth = 32, kHeight = 24;
        DicomFixture fixture;
        fixture.width = kWidth;
        fixture.height = kHeight;
        fixture.frames = kFrames;
        fixture.pixels = rgbPattern(kWidth, kHeight, kFrames);
        // 40 ms are 25 frames a second, so no frame is skipped or repeated and the walk gives all
        // 1000.
        fixture.attributes = {{DCM_FrameTime, QStringLiteral("40")}};
        // Per frame: the item, six sequences of one item with three elements each (31 headers).
        fixture.extra = [](DcmDataset *ds) {
            const DcmTagKey groups[] = {DCM_FrameContentSequence, DCM_PlanePositionSequence, DCM_PlaneOrientationSequence,
                                        DCM_PixelMeasuresSequence, DCM_FrameVOILUTSequence, DCM_PixelValueTransformationSequence};
            for (int f = 0; f < kFrames; ++f) {
                DcmItem *frame = nullptr;
                // A new item at the end for each frame. On failure the function stops and the file
                // would be left with fewer groups.
                if (ds->findOrCreateSequenceItem(DCM_PerFrameFunctionalGroupsSequence, frame, -2).bad() || !frame)
                    return;
                for (const DcmTagKey &group : groups) {
                    DcmItem *item = nullptr;
                    if (frame->findOrCreateSequenceItem(group, item, -2).bad() || !item)
                        return;
                    item->putAndInsertString(DCM_FrameComments, QByteArray::number(f).constData());
                    item->putAndInsertString(DCM_FrameLabel, "loop");
                    item->putAndInsertString(DCM_DimensionIndexValues, QByteArray::number(f + 1).constData());
                }
            }
        };
        const QString whole = path(uniqueName(QStringLiteral("enhanced")));
        QVERIFY(writeDicom(whole, fixture));
        const QString file = path(uniqueName(QStringLiteral("enhanced_converted")));
        const QString error = convertDicom(conversion, whole, file);
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        QDicomDecoder decoder;
        QVERIFY2(decoder.open(file), qPrintable(decoder.errorString()));
        // One more than expected, so a frame too many shows in the count.
        const QVector<QImage> frames = decodeAll(decoder, kFrames + 1);
        QCOMPARE(frames.size(), kFrames);
        // Every 37th frame is compared, 28 in all, which keeps the test short.
        for (int f = 0; f < kFrames; f += 37)
            QCOMPARE(compare(frames.at(f), expectedRgb(kWidth, kHeight, f)).max, 0);
        QCOMPARE(compare(frames.last(), expectedRgb(kWidth, kHeight, kFrames - 1)).max, 0);
    }

    // A reading cancelled from another thread ends with the reason, whatever the file.
    void cancelledReadingSaysSo()
    {
        const QString file = path(uniqueName(QStringLiteral("cancelled")));
        QVERIFY(itemfloods::write(file, itemfloods::Shape::OneSequence, 1000));
        // Set before reading starts, so the result does not depend on how threads happen to run.
        std::atomic<bool> cancel{true};
        QDicomDecoder decoder;
        // The decoder looks at the flag through this pointer: further down, clearing it is enough
        // for open to succeed. It therefore has to outlive the decoder's use of it, and is
        // declared first.
        decoder.setCancelFlag(&cancel);
        QVERIFY(!decoder.open(file));
        QVERIFY2(decoder.errorString().endsWith(QLatin1String("reading was cancelled")), qPrintable(decoder.errorString()));
        QCOMPARE(decoder.retrieveDicomInfos(file).keys(), QStringList{"PatientID"});
        cancel = false;
        QVERIFY2(decoder.open(file), qPrintable(decoder.errorString()));
    }

    void frameToImageNeedsAMatchingImage()
    {
        DicomFixture fixture;
        fixture.width = 8;
        fixture.height = 8;
        fixture.pixels = rgbPattern(8, 8, 1);
        const QString file = path(QStringLiteral("match.dcm"));
        QVERIFY(writeDicom(file, fixture));
        QDicomDecoder decoder;
        QVERIFY(decoder.open(file));
        // There has to be a current frame first, otherwise the refusals below would not show that
        // the image is the reason.
        QVERIFY(!decoder.nextFrame());
        QImage null;
        // True means refused: a null image, a wrong size and a wrong format are each turned down.
        QVERIFY(decoder.frameToImage(null));
        QImage wrongSize(4, 4, QImage::Format_RGB32);
        QVERIFY(decoder.frameToImage(wrongSize));
        QImage wrongFormat(8, 8, QImage::Format_RGB888);
        QVERIFY(decoder.frameToImage(wrongFormat));
        QImage right(8, 8, QImage::Format_RGB32);
        // The refusals did not use up the frame; the same one can still be fetched with a fitting
        // image.
        QVERIFY(!decoder.frameToImage(right));
    }
};

namespace {
// The child of itemFloodsAreRefused: opens and reads the information of a file, then prints what
// came of it and how much the peak of its resident memory rose meanwhile.
int floodChildMain(const QString &file)
{
    // The toolkit's dictionary is loaded before the peak is taken.
    (void)DcmTag(DCM_PatientName).getTagName();
    // ru_maxrss is a peak that never falls, so the difference between two readings is how much
    // reading the file raised it.
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QDicomDecoder decoder;
    const bool opened = decoder.open(file);
    // Taken before retrieveDicomInfos, so the text printed is the one that open left.
    const QString error = decoder.errorString();
    const QStringList infos = decoder.retrieveDicomInfos(file).keys();
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // The parent searches for these keys by name, one line each, so a change here has to be made
    // in itemFloodsAreRefused as well.
    std::printf("opened: %s\ninfos: %s\nerror: %s\npeak_kb: %ld\n", opened ? "true" : "false",
                qPrintable(infos.join(QLatin1Char(','))), qPrintable(error), after.ru_maxrss - before.ru_maxrss);
    // Also 0 when the file was refused, which is the expected outcome; the parent reads the
    // details from the printed lines.
    return 0;
}
} // namespace

// One program in two roles. Started as a child it does the one job named in its argument;
// otherwise it runs the tests.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Asked before the tests are set up, as a child must not run them or create their temporary
    // folder.
    if (isChildInvocation(argc, argv)) {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        // The path is all that follows the 6 characters of the word and its blank, so it may
        // contain blanks itself.
        if (mode.startsWith(QLatin1String("flood ")))
            return floodChildMain(mode.mid(6));
        // An unknown job gives a code other than 0, which the parent takes for a failure.
        return 3;
    }
    TestDicomDecoder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dicomdecoder.moc"
