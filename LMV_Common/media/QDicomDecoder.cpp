#include "QDicomDecoder.h"
#include "SettingsManager.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfcache.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include <pthread.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <cstring>
#include <cmath>
#include <mutex>
#include <set>

namespace {

// Large elements (the pixel data) stay in the file and are read when a frame needs them.
constexpr Uint32 kMaxReadLength = 2048;

QString textOf(DcmItem *item, const DcmTagKey &key)
{
    OFString value;
    if (!item || item->findAndGetOFStringArray(key, value).bad())
        return QString();
    return QString::fromUtf8(value.c_str()).trimmed();
}

// A numeric attribute of any VR (DS, IS, US, FD...); 0 when missing or not a number.
double numberOf(DcmItem *item, const DcmTagKey &key)
{
    bool ok = false;
    const double v = textOf(item, key).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int intOrMinusOne(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : -1;
}

// The general settings that allow DICOM calibrations; on by default.
bool calibrationAllowed(const char *key)
{
    const SettingsManager *settings = settingsManager();
    const QVariant value = settings ? settings->getGeneralSettingValue(QString::fromLatin1(key))
                                    : SettingsManager::defaultGeneralSettings().value(QString::fromLatin1(key));
    return !value.isValid() || value.toBool();
}

// The header of a JPEG frame, up to its frame header, must be well formed: DCMTK 3.6.7 scans it
// for the bit depth and never returns from some damaged headers.
bool jpegHeaderSound(const Uint8 *d, Uint32 length)
{
    Uint32 off = 2; // after SOI
    while (off + 4 <= length) {
        if (d[off] != 0xFF)
            return false;
        const Uint8 marker = d[off + 1];
        if (marker == 0xFF) { // fill byte
            ++off;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // stand-alone markers
            off += 2;
            continue;
        }
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9)
            return false;
        const Uint32 segment = Uint32(d[off + 2]) << 8 | d[off + 3];
        if (segment < 2)
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return true; // frame header reached
        off += 2 + segment;
    }
    return true;
}

// The 64-byte header of an RLE frame: a segment count of 1 to 15 and as many offsets, the first
// just after the header, rising, each inside the fragment. DCMTK 3.6.7 reads wherever the
// offsets point.
bool rleHeaderSound(const Uint8 *d, Uint32 length)
{
    auto word = [d](Uint32 at) {
        return Uint32(d[at]) | Uint32(d[at + 1]) << 8 | Uint32(d[at + 2]) << 16 | Uint32(d[at + 3]) << 24;
    };
    if (!d || length < 64)
        return false;
    const Uint32 segments = word(0);
    if (segments < 1 || segments > 15 || word(4) != 64)
        return false;
    Uint32 previous = 0;
    for (Uint32 k = 0; k < segments; ++k) {
        const Uint32 offset = word(4 + 4 * k);
        if (offset <= previous || offset >= length)
            return false;
        previous = offset;
    }
    return true;
}

bool isJpegTransferSyntax(E_TransferSyntax xfer)
{
    const QString uid = QString::fromLatin1(DcmXfer(xfer).getXferID());
    const QString prefix = QStringLiteral("1.2.840.10008.1.2.4.");
    return uid.startsWith(prefix) && uid.mid(prefix.size()).toInt() >= 50 && uid.mid(prefix.size()).toInt() <= 70;
}

// The source rate from the first timing attribute that holds a usable value, paced into the
// 17.5-35 fps output range by decimation or repetition. Non-finite, zero and negative values read
// as 0 and count as absent, and so do frame times under 1 ms and rates over 1000 fps: no loop is
// recorded that fast, and taking them would collapse the loop into a frame or two. The step and
// the repeat count are bounded so that absurd values give a short, finite video instead of an
// endless or empty one.
double pacedRate(double frameTime, double frameDuration, double cineRate, double displayRate, unsigned &step,
                 unsigned &repeat)
{
    constexpr double kShortestFrameTime = 1.0; // ms
    constexpr double kFastestRate = 1000.0;    // frames per second
    auto usableRate = [](double rate) { return rate > 0.1 && rate <= kFastestRate; };
    double fps = 25;
    if (frameTime >= kShortestFrameTime)
        fps = 1000.0 / frameTime;
    else if (frameDuration >= kShortestFrameTime)
        fps = 1000.0 / frameDuration;
    else if (usableRate(cineRate))
        fps = cineRate;
    else if (usableRate(displayRate))
        fps = displayRate;
    step = 1;
    repeat = 1;
    if (fps > QDicomDecoder::kMaxOutputRate) {
        const double s = std::ceil(fps / QDicomDecoder::kMaxOutputRate);
        step = unsigned(std::min(s, double(QDicomDecoder::kMaxStep)));
        fps /= step;
    } else if (fps < QDicomDecoder::kMinOutputRate) {
        const double r = std::ceil(QDicomDecoder::kMinOutputRate / fps);
        repeat = unsigned(std::min(r, double(QDicomDecoder::kMaxRepeat)));
        fps *= repeat;
    }
    // Past the bounds of step and repeat the rate itself is held inside the output range.
    return std::clamp(fps, QDicomDecoder::kMinOutputRate, QDicomDecoder::kMaxOutputRate);
}

// Why a file could not be read. Only a file that looks like DICOM (the "DICM" marker after the
// preamble, or a first element of group 0002 or 0008 when there is no preamble) is called cut
// short or damaged; anything else is not DICOM.
QString loadFailure(const QString &fileName, const OFCondition &status)
{
    const QString detail = QString::fromLatin1(status.text());
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 cannot be read (%2)").arg(fileName, file.errorString());
    const QByteArray head = file.read(132);
    const bool dicom = head.mid(128, 4) == "DICM" || head.startsWith(QByteArray("\x02\x00", 2))
        || head.startsWith(QByteArray("\x08\x00", 2));
    if (!dicom)
        return QStringLiteral("%1 is not a DICOM file (%2)").arg(fileName, detail);
    if (status == EC_StreamNotifyClient || status == EC_PrematureSequDelimitationItem || status == EC_InvalidStream
        || status == EC_SequEnd || status == EC_ItemEnd || status == EC_SequDelimitationItemMissing)
        return QStringLiteral("%1 ends early: the file is incomplete (%2)").arg(fileName, detail);
    return QStringLiteral("%1 is a damaged DICOM file (%2)").arg(fileName, detail);
}

// Names of transfer syntaxes newer than the DICOM toolkit, so that a refusal names them.
QString newerTransferSyntaxName(const QString &uid)
{
    static const QMap<QString, QString> names{
        {QStringLiteral("1.2.840.10008.1.2.1.98"), QStringLiteral("Encapsulated Uncompressed Explicit VR Little Endian")},
        {QStringLiteral("1.2.840.10008.1.2.4.110"), QStringLiteral("JPEG XL Lossless")},
        {QStringLiteral("1.2.840.10008.1.2.4.111"), QStringLiteral("JPEG XL JPEG Recompression")},
        {QStringLiteral("1.2.840.10008.1.2.4.112"), QStringLiteral("JPEG XL")},
        {QStringLiteral("1.2.840.10008.1.2.4.201"), QStringLiteral("High-Throughput JPEG 2000 Image Compression (Lossless Only)")},
        {QStringLiteral("1.2.840.10008.1.2.4.202"),
         QStringLiteral("High-Throughput JPEG 2000 with RPCL Options Image Compression (Lossless Only)")},
        {QStringLiteral("1.2.840.10008.1.2.4.203"), QStringLiteral("High-Throughput JPEG 2000 Image Compression")},
        {QStringLiteral("1.2.840.10008.1.2.4.204"), QStringLiteral("JPIP HTJ2K Referenced")},
        {QStringLiteral("1.2.840.10008.1.2.4.205"), QStringLiteral("JPIP HTJ2K Referenced Deflate")},
        {QStringLiteral("1.2.840.10008.1.2.8.1"), QStringLiteral("Deflated Image Frame Compression")},
    };
    return names.value(uid, QStringLiteral("unknown transfer syntax"));
}

// Encapsulated pixel data ends with a sequence delimitation item. The toolkit accepts a file cut
// right after a fragment (or after the pixel data's header) as complete, so when the pixel data
// is the data set's last element the file's last 8 bytes must be that item.
bool encapsulatedDataCutShort(const QString &fileName, DcmDataset *dataSet, DcmElement *pixelData)
{
    if (!pixelData || pixelData->getLengthField() != DCM_UndefinedLength || dataSet->card() == 0
        || dataSet->getElement(dataSet->card() - 1) != pixelData)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8 || !file.seek(file.size() - 8))
        return false;
    return file.read(8) != QByteArray("\xFE\xFF\xDD\xE0\x00\x00\x00\x00", 8);
}

// Value representations whose length field is 32 bits (after two reserved bytes), in explicit VR.
bool isLongFormVr(const char *vr)
{
    static const char *const longForms[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV",
                                            "UC", "UN", "UR", "UT", "UV"};
    return std::any_of(std::begin(longForms), std::end(longForms),
                       [vr](const char *form) { return qstrncmp(form, vr, 2) == 0; });
}

// Value representations the toolkit reads with a 16-bit length in explicit VR. It reads any other
// name it does not know with a 32-bit length.
bool isShortFormVr(const char *vr)
{
    static const char *const shortForms[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS",
                                             "LO", "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
    return std::any_of(std::begin(shortForms), std::end(shortForms),
                       [vr](const char *form) { return qstrncmp(form, vr, 2) == 0; });
}

// True when the data dictionary makes a sequence of this tag: the toolkit then reads the value of
// an implicit element, or of an explicit one stored as UN, as items.
bool isDictionarySequence(quint16 group, quint16 element)
{
    return DcmTag(group, element).getEVR() == EVR_SQ;
}

// Why a file holding more elements and items than any image is refused (after the file's name).
QString tooManyElements()
{
    return QStringLiteral("it holds too many elements and items (over %1)").arg(QDicomDecoder::kMaxElements);
}

// The deflated data set of a file, inflated forward in pieces as it is walked: nothing of it is
// held but the piece under way. It never inflates past its limit, so that a few kilobytes that
// inflate to gigabytes cost no more than the limit's worth of work.
class InflatedStream
{
public:
    enum class State { Fine, Damaged, Cut, OverLimit, Cancelled };

    InflatedStream(QFile &file, const std::atomic<bool> *cancel)
        : m_file(file)
        , m_cancel(cancel)
        , m_fileSize(file.size())
        , m_input(64 * 1024, '\0')
        , m_buffer(256 * 1024, '\0')
    {
        m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
    ~InflatedStream()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    InflatedStream(const InflatedStream &) = delete;
    InflatedStream &operator=(const InflatedStream &) = delete;

    bool ready() const { return m_ready; }
    State state() const { return m_state; }
    bool failed() const { return m_state != State::Fine; }

    // Inflated bytes walked so far.
    quint64 position() const { return m_produced - available(); }
    // The most the rest of the data set can inflate to: a deflated stream expands at most about
    // 1032 to 1.
    quint64 mostLeft() const
    {
        const quint64 compressed = quint64(m_stream.avail_in) + quint64(qMax<qint64>(m_fileSize - m_file.pos(), 0));
        return available() + compressed * 1032 + 65536;
    }
    quint64 limit() const { return m_limit; }
    void setLimit(quint64 limit) { m_limit = limit; }

    // True when at least `n` (a few bytes) can be read at data().
    bool need(size_t n)
    {
        while (available() < n) {
            if (!fill())
                return false;
        }
        return true;
    }
    // True when a byte is left; false at the data set's end or when it cannot be inflated further.
    bool more() { return available() > 0 || fill(); }
    const uchar *data() const { return reinterpret_cast<const uchar *>(m_buffer.constData()) + m_at; }
    void consume(size_t n) { m_at += n; }
    // Walks over `n` bytes; false when the data set ends first or cannot be inflated further.
    bool skip(quint64 n)
    {
        while (n > 0) {
            if (available() == 0 && !fill())
                return false;
            const size_t step = size_t(std::min<quint64>(n, available()));
            m_at += step;
            n -= step;
        }
        return true;
    }

private:
    size_t available() const { return m_length - m_at; }

    // Inflates at least one more byte into the buffer.
    bool fill()
    {
        if (!m_ready || m_ended || failed())
            return false;
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            m_state = State::Cancelled;
            return false;
        }
        if (m_at > 0) {
            std::memmove(m_buffer.data(), m_buffer.constData() + m_at, available());
            m_length -= m_at;
            m_at = 0;
        }
        for (;;) {
            // One byte past the limit tells that the data set goes beyond it.
            const quint64 allowed = m_limit + 1 > m_produced ? m_limit + 1 - m_produced : 0;
            const size_t room = size_t(std::min<quint64>(quint64(m_buffer.size()) - m_length, allowed));
            if (room == 0) {
                m_state = State::OverLimit;
                return false;
            }
            if (m_stream.avail_in == 0 && !m_fileDone) {
                const qint64 got = m_file.read(m_input.data(), m_input.size());
                if (got <= 0)
                    m_fileDone = true;
                m_stream.next_in = reinterpret_cast<Bytef *>(m_input.data());
                m_stream.avail_in = uInt(qMax<qint64>(got, 0));
            }
            m_stream.next_out = reinterpret_cast<Bytef *>(m_buffer.data() + m_length);
            m_stream.avail_out = uInt(room);
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const size_t produced = room - m_stream.avail_out;
            m_length += produced;
            m_produced += produced;
            if (status == Z_STREAM_END) {
                m_ended = true;
                return available() > 0;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                m_state = State::Damaged;
                return false;
            }
            if (produced > 0)
                return true;
            if (m_stream.avail_in == 0 && m_fileDone) {
                m_state = State::Cut;
                return false;
            }
        }
    }

    QFile &m_file;
    const std::atomic<bool> *m_cancel;
    // Taken once: asked of the system for every length walked, it took most of the walk's time.
    const qint64 m_fileSize;
    QByteArray m_input;
    QByteArray m_buffer;
    z_stream m_stream{};
    bool m_ready = false;
    bool m_ended = false;
    bool m_fileDone = false;
    State m_state = State::Fine;
    size_t m_at = 0;
    size_t m_length = 0;
    quint64 m_produced = 0;
    quint64 m_limit = QDicomDecoder::kMaxDeflatedOtherBytes;
};

// A deflated data set cannot be checked against the file's size before it is inflated, and the
// toolkit reserves every length an element claims as it reads it (a 16 kB file claiming gigabytes
// of pixel data gets them); it also holds every element of it in memory, for it cannot leave the
// large ones in the file as it does for a file that is not deflated. The data set is walked here
// first as it is inflated, and every length checked against what the inflated data really hold,
// read as the toolkit reads it: elements of names it does not know with a 32-bit length, and what
// an element stored as UN holds (items of an undefined length, or of a tag the dictionary makes a
// sequence) in the implicit form. The data set must also stay within what an image needs: its
// pixel data within what the frames it declares need, everything else within a fixed allowance,
// and its elements and items within QDicomDecoder::kMaxElements. An empty answer lets the toolkit
// read the file.
class DeflatedLengths
{
public:
    explicit DeflatedLengths(InflatedStream &in) : m_in(in) {}

    // "" when every length fits, else what does not.
    QString problem()
    {
        if (!elements(kOpen, false, false, 0))
            return m_problem;
        return QString();
    }

private:
    static constexpr quint32 kUndefined = 0xFFFFFFFFu;
    static constexpr quint64 kOpen = ~quint64(0); // up to the end of the data set
    static constexpr int kMaxDepth = QDicomDecoder::kMaxNesting;

    static quint16 u16(const uchar *at) { return quint16(at[0] | at[1] << 8); }
    static quint32 u32(const uchar *at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; }

    bool refuse(const QString &why)
    {
        m_problem = why;
        return false;
    }

    // Counts one more header (element, item or delimiter), as the toolkit's reading does.
    bool counted()
    {
        if (++m_headers > QDicomDecoder::kMaxElements)
            return refuse(tooManyElements());
        return true;
    }

    // True when `n` more bytes are there before `end`.
    bool fits(size_t n, quint64 end)
    {
        if (end != kOpen && end - m_in.position() < n)
            return false;
        return m_in.need(n);
    }

    // True while something is left before `end` (false also when the data cannot be inflated
    // further: the stream's state says why).
    bool before(quint64 end) { return end != kOpen ? m_in.position() < end : m_in.more(); }

    // A value of `length` bytes must fit what holds it, the data the file can hold, and what an
    // image needs.
    bool claimFits(quint64 length, quint64 end, const QString &longer)
    {
        const quint64 pos = m_in.position();
        if ((end != kOpen && length > end - pos) || length > m_in.mostLeft())
            return refuse(longer);
        if (pos + length > m_in.limit())
            return refuse(beyondNeed());
        return true;
    }

    QString beyondNeed() const
    {
        return QStringLiteral("its deflated data expand to more than an image needs (over %1 MB)")
            .arg(m_in.limit() >> 20);
    }

    // What the frames declared so far need, in bytes.
    quint64 pixelNeed() const
    {
        const double bits = double(m_rows) * m_columns * std::clamp<quint64>(m_samples, 1, 4)
            * std::clamp<quint64>(m_bitsAllocated, 1, 32) * std::clamp<double>(m_frames, 1, 1e9);
        return quint64(std::min(bits / 8 + 1, double(QDicomDecoder::kMaxDeflatedDataSet)));
    }

    // Reads the attributes of the data set (not of an item) that tell what the pixel data need.
    bool imageAttribute(quint16 group, quint16 element, quint32 length)
    {
        if (group != 0x0028 || length > 64 || !m_in.need(length))
            return false;
        const uchar *value = m_in.data();
        const quint16 word = length >= 2 ? u16(value) : 0;
        switch (element) {
        case 0x0002: m_samples = word; break;
        case 0x0010: m_rows = word; break;
        case 0x0011: m_columns = word; break;
        case 0x0100: m_bitsAllocated = word; break;
        case 0x0008: {
            bool ok = false;
            const qlonglong frames = QByteArray(reinterpret_cast<const char *>(value), int(length)).trimmed().toLongLong(&ok);
            m_frames = ok && frames > 0 ? quint64(frames) : 1;
            break;
        }
        default: return false;
        }
        m_in.consume(length);
        return true;
    }

    // Elements up to end, or up to an item delimiter when the item has no length; in the implicit
    // form (no value representation, 32-bit lengths) inside what was stored as UN.
    bool elements(quint64 end, bool untilDelimiter, bool implicit, int depth)
    {
        if (depth > kMaxDepth)
            return refuse(QStringLiteral("its data sets are nested too deep (over %1 levels of sequences and items)")
                              .arg(kMaxDepth));
        while (before(end)) {
            if (!fits(8, end))
                return refuse(QStringLiteral("an element is cut short"));
            if (!counted())
                return false;
            const uchar *head = m_in.data();
            const quint16 group = u16(head), element = u16(head + 2);
            if (group == 0xFFFE) {
                if (element == 0xE00D && untilDelimiter) {
                    m_in.consume(8);
                    return true;
                }
                return refuse(QStringLiteral("an item delimiter is misplaced"));
            }
            char vr[3] = {'U', 'N', 0};
            quint32 length = 0;
            if (implicit) {
                length = u32(head + 4);
                m_in.consume(8);
            } else {
                vr[0] = char(head[4]);
                vr[1] = char(head[5]);
                if (!isShortFormVr(vr) && !isLongFormVr(vr))
                    return refuse(QStringLiteral("an element has an unknown value representation"));
                if (isLongFormVr(vr)) {
                    if (!fits(12, end))
                        return refuse(QStringLiteral("an element is cut short"));
                    length = u32(m_in.data() + 8);
                    m_in.consume(12);
                } else {
                    length = u16(head + 6);
                    m_in.consume(8);
                }
            }
            const bool pixelData = group == 0x7FE0 && element == 0x0010;
            // The data set's own pixel data may take what its frames need; what follows it only
            // what is left of the allowance for the other elements.
            const bool ownPixelData = pixelData && depth == 0;
            const quint64 valueStart = m_in.position();
            auto pixelDataDone = [&]() {
                if (ownPixelData)
                    m_in.setLimit(std::min(QDicomDecoder::kMaxDeflatedOtherBytes + (m_in.position() - valueStart),
                                           QDicomDecoder::kMaxDeflatedDataSet));
            };
            if (ownPixelData)
                m_in.setLimit(std::min(QDicomDecoder::kMaxDeflatedOtherBytes + pixelNeed(),
                                       QDicomDecoder::kMaxDeflatedDataSet));
            const bool sequence = qstrcmp(vr, "SQ") == 0;
            // Stored as UN (or implicit): the toolkit reads the value in the implicit form.
            const bool unknown = qstrcmp(vr, "UN") == 0;
            if (length == kUndefined) {
                if (pixelData && !unknown) {
                    if (!items(end, true, true, false, depth + 1))
                        return false;
                } else if (sequence || unknown) {
                    if (!items(end, true, false, implicit || unknown, depth + 1))
                        return false;
                } else {
                    return refuse(QStringLiteral("an element has no length"));
                }
                pixelDataDone();
                continue;
            }
            const QString longer = pixelData ? QStringLiteral("pixel data is longer than the file")
                                             : QStringLiteral("an element is longer than the file");
            if (!claimFits(length, end, longer))
                return false;
            if (sequence || (unknown && isDictionarySequence(group, element))) {
                if (!items(m_in.position() + length, false, false, implicit || unknown, depth + 1))
                    return false;
            } else if (!(depth == 0 && !implicit && imageAttribute(group, element, length)) && !m_in.skip(length)) {
                return refuse(longer);
            }
            pixelDataDone();
        }
        if (m_in.failed())
            return false;
        if (untilDelimiter)
            return refuse(QStringLiteral("an item has no end"));
        return true;
    }

    // Items of a sequence (or the fragments of encapsulated pixel data) up to end, or up to the
    // sequence delimiter when the sequence has no length.
    bool items(quint64 end, bool untilDelimiter, bool fragments, bool implicit, int depth)
    {
        while (before(end)) {
            if (!fits(8, end))
                return refuse(QStringLiteral("an item is cut short"));
            if (!counted())
                return false;
            const uchar *head = m_in.data();
            const quint16 group = u16(head), element = u16(head + 2);
            const quint32 length = u32(head + 4);
            m_in.consume(8);
            if (group == 0xFFFE && element == 0xE0DD && untilDelimiter)
                return true;
            if (group != 0xFFFE || element != 0xE000)
                return refuse(QStringLiteral("a sequence holds something other than items"));
            if (length == kUndefined) {
                if (fragments)
                    return refuse(QStringLiteral("a pixel data fragment has no length"));
                if (!elements(end, true, implicit, depth + 1))
                    return false;
                continue;
            }
            const QString longer = fragments ? QStringLiteral("pixel data is longer than the file")
                                             : QStringLiteral("an item is longer than the file");
            if (!claimFits(length, end, longer))
                return false;
            if (!fragments) {
                if (!elements(m_in.position() + length, false, implicit, depth + 1))
                    return false;
            } else if (!m_in.skip(length)) {
                return refuse(longer);
            }
        }
        if (m_in.failed())
            return false;
        if (untilDelimiter)
            return refuse(QStringLiteral("a sequence has no end"));
        return true;
    }

    InflatedStream &m_in;
    QString m_problem;
    quint32 m_headers = 0;
    quint64 m_rows = 0;
    quint64 m_columns = 0;
    quint64 m_samples = 1;
    quint64 m_bitsAllocated = 8;
    quint64 m_frames = 1;
};

// The toolkit reads sequences and items by recursion, about 1.5 kB of its stack for every
// sequence with its item (DCMTK 3.6.7, amd64): thousands of levels overflow the stack of any
// thread. A check that walks the file beforehand by rules of its own can always be led
// astray where the toolkit reads the bytes otherwise (two bytes that name no VR, a guessed
// encoding, a length that ends inside an item), so the reading itself is bounded instead: the
// toolkit reads every file on a thread of its own, whose stack has a known size, through a
// stream that gives no more bytes once the reading has used kReadStackBudget of that stack.
// Every level the toolkit goes into reads from the stream, so whatever the bytes hold, the
// reading ends (as at a cut) before it goes deeper. The budget is several times what
// QDicomDecoder::kMaxNesting levels take; what was read is then held to that bound. The stream
// ends the same way once it has handed out the headers of QDicomDecoder::kMaxElements elements
// and items (the toolkit marks the stream before each header it reads), and when the reading is
// cancelled.
constexpr quintptr kReadStackBudget = 256 * 1024;
// The rest of the thread's stack is headroom for what the toolkit does at its deepest point
// (dictionary look-ups, logging, inflating).
constexpr size_t kReadThreadStack = 8 * 1024 * 1024;

// Why a bounded reading ended before the file did.
enum class ReadStop { None, TooDeep, TooMany, Cancelled };

class BoundedFileStream : public DcmInputFileStream
{
public:
    // `stackTop`: the frame address where the reading thread starts; `cancel` (may be null): set
    // by another thread to end the reading.
    BoundedFileStream(const OFFilename &fileName, quintptr stackTop, const std::atomic<bool> *cancel)
        : DcmInputFileStream(fileName)
        , m_stackTop(stackTop)
        , m_cancel(cancel)
    {
    }

    // Why the stream has ended early, if it has.
    ReadStop stop() const { return m_stop; }

    OFBool good() const override { return !stopped() && DcmInputFileStream::good(); }
    OFCondition status() const override { return stopped() ? OFCondition(EC_InvalidStream) : DcmInputFileStream::status(); }
    OFBool eos() override { return stopped() || DcmInputFileStream::eos(); }
    offile_off_t avail() override { return stopped() ? 0 : DcmInputFileStream::avail(); }
    offile_off_t read(void *buf, offile_off_t buflen) override
    {
        return stopped() ? 0 : DcmInputFileStream::read(buf, buflen);
    }
    offile_off_t skip(offile_off_t skiplen) override { return stopped() ? 0 : DcmInputFileStream::skip(skiplen); }
    void mark() override
    {
        if (++m_headers > QDicomDecoder::kMaxElements && m_stop == ReadStop::None)
            m_stop = ReadStop::TooMany;
        DcmInputFileStream::mark();
    }

private:
    bool stopped() const
    {
        if (m_stop == ReadStop::None) {
            // The frame address, not a local's: a sanitizer may keep locals on a heap of its own.
            if (m_stackTop - quintptr(__builtin_frame_address(0)) > kReadStackBudget)
                m_stop = ReadStop::TooDeep;
            else if (m_cancel && m_cancel->load(std::memory_order_relaxed))
                m_stop = ReadStop::Cancelled;
        }
        return m_stop != ReadStop::None;
    }

    const quintptr m_stackTop;
    const std::atomic<bool> *m_cancel;
    quint32 m_headers = 0;
    mutable ReadStop m_stop = ReadStop::None;
};

// True when a sequence or an item under `root` lies deeper than `bound` levels (each sequence
// and each item is a level). Walked with a list of its own, not by recursion.
bool nestedDeeperThan(DcmObject *root, int bound)
{
    if (!root || root->isLeaf())
        return false;
    std::vector<std::pair<DcmObject *, DcmObject *>> path{{root, nullptr}}; // container, last child seen
    while (!path.empty()) {
        DcmObject *container = path.back().first;
        DcmObject *child = container->nextInContainer(path.back().second);
        path.back().second = child;
        if (!child) {
            path.pop_back();
        } else if (!child->isLeaf()) {
            if (int(path.size()) > bound)
                return true;
            path.emplace_back(child, nullptr);
        }
    }
    return false;
}

struct ToolkitRead {
    std::unique_ptr<DcmFileFormat> file; // null when the reading stopped early
    OFCondition status = EC_IllegalCall;
    ReadStop stop = ReadStop::None;
};

// Reads a file as DcmFileFormat::loadFile does, with the reading's depth and the number of its
// elements and items bounded (above); to be called on a thread of runOnReadingThread(). A file
// nested deeper than QDicomDecoder::kMaxNesting, or holding more than
// QDicomDecoder::kMaxElements, or whose reading was cancelled, comes back with why, with
// nothing of it kept: what was read of it is taken apart here, on the stack made for it.
ToolkitRead readWithBoundedDepth(const QString &fileName, E_FileReadMode mode, const std::atomic<bool> *cancel)
{
    ToolkitRead result;
    const quintptr top = quintptr(__builtin_frame_address(0));
    auto file = std::make_unique<DcmFileFormat>();
    {
        BoundedFileStream stream(OFFilename(QFile::encodeName(fileName).constData()), top, cancel);
        result.status = stream.status();
        if (result.status.good())
            result.status = file->clear();
        if (result.status.good()) {
            const E_FileReadMode previous = file->getReadMode();
            file->setReadMode(mode);
            file->transferInit();
            result.status = file->readUntilTag(stream, EXS_Unknown, EGL_noChange, kMaxReadLength, DCM_UndefinedTagKey);
            file->transferEnd();
            file->setReadMode(previous);
        }
        result.stop = stream.stop();
    }
    if (result.stop == ReadStop::None
        && (nestedDeeperThan(file->getMetaInfo(), QDicomDecoder::kMaxNesting)
            || nestedDeeperThan(file->getDataset(), QDicomDecoder::kMaxNesting)))
        result.stop = ReadStop::TooDeep;
    if (result.stop != ReadStop::None)
        file.reset();
    result.file = std::move(file);
    return result;
}

// Runs `work` on a thread of its own with a stack of kReadThreadStack, and waits for it; false
// when no thread could be started. The thread is joined (not waited for through Qt), so that the
// thread sanitizer sees the hand-over of what it read.
bool runOnReadingThread(const std::function<void()> &work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    auto entry = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, kReadThreadStack) == 0
        && pthread_create(&thread, &attributes, entry, const_cast<std::function<void()> *>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

QString nestedTooDeep(const QString &fileName)
{
    return QStringLiteral("%1: its data sets are nested too deep (over %2 levels of sequences and items)")
        .arg(fileName)
        .arg(QDicomDecoder::kMaxNesting);
}

QString readingCancelled(const QString &fileName)
{
    return QStringLiteral("%1: reading was cancelled").arg(fileName);
}

// Why a reading that stopped early was given up; "" when it did not.
QString stopReason(const QString &fileName, ReadStop stop)
{
    switch (stop) {
    case ReadStop::TooDeep: return nestedTooDeep(fileName);
    case ReadStop::TooMany: return QStringLiteral("%1: %2").arg(fileName, tooManyElements());
    case ReadStop::Cancelled: return readingCancelled(fileName);
    case ReadStop::None: break;
    }
    return QString();
}

QString noReadingThread(const QString &fileName)
{
    return QStringLiteral("%1 cannot be read now: the system could not start a thread to read it").arg(fileName);
}

// What keeps a deflated file from being read safely, or "" (also for files that are not deflated).
// On a thread of runOnReadingThread().
QString deflatedFileProblem(const QString &fileName, const std::atomic<bool> *cancel)
{
    // The toolkit's own reading of the file meta header (nothing of the data set) names the
    // transfer syntax, whatever form the header has.
    bool toolkitDeflated = false;
    {
        const ToolkitRead meta = readWithBoundedDepth(fileName, ERM_metaOnly, cancel);
        if (meta.stop != ReadStop::None)
            return stopReason(fileName, meta.stop);
        OFString uid;
        toolkitDeflated = meta.status.good() && meta.file
            && meta.file->getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, uid).good()
            && DcmXfer(uid.c_str()).getXfer() == EXS_DeflatedLittleEndianExplicit;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(132);
    qint64 pos = head.mid(128, 4) == "DICM" ? 132 : 0;
    if (!file.seek(pos))
        return QString();
    // The meta header: explicit little-endian elements of group 2, the transfer syntax among them.
    // The deflated data set starts where they end; a header this walk cannot follow is refused,
    // for the toolkit would inflate the data set unchecked.
    QByteArray syntax;
    for (;;) {
        const QByteArray header = file.peek(12);
        if (header.size() < 8 || quint8(header[0]) != 0x02 || quint8(header[1]) != 0x00)
            break;
        const bool longForm = isLongFormVr(header.constData() + 4);
        if (longForm && header.size() < 12)
            break;
        const quint32 length = longForm ? quint32(quint8(header[8])) | quint32(quint8(header[9])) << 8
                | quint32(quint8(header[10])) << 16 | quint32(quint8(header[11])) << 24
                                        : quint32(quint8(header[6])) | quint32(quint8(header[7])) << 8;
        const int headerSize = longForm ? 12 : 8;
        if (quint64(pos) + headerSize + length > quint64(file.size()))
            break;
        if (quint8(header[2]) == 0x10 && quint8(header[3]) == 0x00) {
            file.seek(pos + headerSize);
            syntax = file.read(qMin<quint32>(length, 256));
        }
        pos += headerSize + length;
        file.seek(pos);
    }
    while (syntax.endsWith('\0') || syntax.endsWith(' '))
        syntax.chop(1);
    if (syntax != UID_DeflatedExplicitVRLittleEndianTransferSyntax) {
        return toolkitDeflated
            ? QStringLiteral("%1 is a damaged DICOM file (its file meta header cannot be read)").arg(fileName)
            : QString();
    }

    // Walked as it is inflated, in pieces: only what an image needs is inflated at all.
    InflatedStream stream(file, cancel);
    if (!stream.ready())
        return QString();
    const QString problem = DeflatedLengths(stream).problem();
    switch (stream.state()) {
    case InflatedStream::State::Damaged:
        return QStringLiteral("%1 is a damaged DICOM file (its deflated data cannot be read)").arg(fileName);
    case InflatedStream::State::Cut:
        return QStringLiteral("%1 ends early: the file is incomplete (the deflated data stops before its end)")
            .arg(fileName);
    case InflatedStream::State::OverLimit:
        return QStringLiteral("%1: its deflated data expand to more than an image needs (over %2 MB)")
            .arg(fileName)
            .arg(stream.limit() >> 20);
    case InflatedStream::State::Cancelled: return readingCancelled(fileName);
    case InflatedStream::State::Fine: break;
    }
    return problem.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(fileName, problem);
}

} // namespace

QDicomDecoder::QDicomDecoder(QObject *parent)
    : QObject(parent)
{
    registerCodecs();
}

QDicomDecoder::~QDicomDecoder() = default;

void QDicomDecoder::registerCodecs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DJDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
        // Elements some writers store with VR UN (patient data among them) are read with the VR
        // the dictionary gives them, so their values come out as text, not as bytes.
        dcmEnableUnknownVRConversion.set(OFTrue);
        // The toolkit's warnings (one for every element found twice, every odd value) go to the
        // standard error stream, not to the program's log: a crafted file makes hundreds of
        // thousands of them, whose writing took most of the reading's time. Its errors still show;
        // the decoder logs why it refuses a file itself.
        OFLog::getLogger("dcmtk.dcmdata").setLogLevel(OFLogger::ERROR_LOG_LEVEL);
    });
}

unsigned QDicomDecoder::decodedFrameCount() const
{
    return m_step ? m_numberOfFrames / m_step : 0;
}

unsigned QDicomDecoder::outputFrameCount() const
{
    return m_step ? unsigned(std::min<quint64>(quint64(m_numberOfFrames) * m_repeat / m_step, UINT_MAX)) : 0;
}

void QDicomDecoder::close()
{
    m_directRgb = false;
    m_planar = false;
    m_pixelData = nullptr;
    m_fileCache.reset();
    m_nextFragmentFrame = 0;
    m_nextFragment = 0;
    m_decodeBuffer.clear();
    m_jpegFrames.clear();
    m_turboJpeg = false;
    m_turboYbr = false;
    m_compressed.clear();
    m_outputArgb.clear();
    m_decodeArgb.clear();
    m_argbCurrent = false;
    m_currentFrame.reset();
    m_dataSet = nullptr;
    m_fileFormat.reset();
    m_outputImage.clear();
    m_monochrome = false;
    m_voiMode = VoiMode::None;
    m_windowCenter = m_windowWidth = 0;
    m_fps = 0;
    m_width = m_height = 0;
    m_frameIndex = 0;
    m_step = m_repeat = m_remaining = 1;
    m_finished = false;
    m_singleImage = false;
    m_numberOfFrames = 0;
    m_framesInData = ULONG_MAX; // bounded by what the data holds when a file is opened
    m_damagedFrames.clear();
    m_failedFrames.clear();
    m_fileName.clear();
}

bool QDicomDecoder::fail(const QString &why)
{
    m_error = why;
    qWarning().noquote() << "QDicomDecoder:" << why;
    m_finished = true;
    return false;
}

bool QDicomDecoder::load(const QString &fileName)
{
    close();
    QString problem;
    ToolkitRead read;
    const bool ran = runOnReadingThread([&] {
        problem = deflatedFileProblem(fileName, m_cancel);
        if (problem.isEmpty())
            read = readWithBoundedDepth(fileName, ERM_autoDetect, m_cancel);
    });
    if (!ran)
        problem = noReadingThread(fileName);
    else if (problem.isEmpty() && read.stop != ReadStop::None)
        problem = stopReason(fileName, read.stop);
    else if (problem.isEmpty() && (read.status.bad() || !read.file || !read.file->getDataset()
                                      || read.file->getDataset()->card() == 0))
        problem = loadFailure(fileName, read.status);
    if (!problem.isEmpty()) {
        m_error = problem;
        return false;
    }
    m_fileFormat = std::move(read.file);
    m_dataSet = m_fileFormat->getDataset();
    return true;
}

// Refuses frame sizes a file cannot really hold before DCMTK allocates anything for them.
bool QDicomDecoder::checkFrameGeometry(const QString &fileName)
{
    DcmElement *pixelData = nullptr;
    m_dataSet->findAndGetElement(DCM_PixelData, pixelData);
    if (encapsulatedDataCutShort(fileName, m_dataSet, pixelData))
        return fail(QStringLiteral("%1 ends early: the file is incomplete (the pixel data has no end)").arg(fileName));

    // The transfer syntax first: data the decoders cannot read is named as such, whatever its
    // pixel data looks like when read as another syntax.
    const E_TransferSyntax xfer = m_dataSet->getOriginalXfer();
    const DcmXfer xferInfo(xfer);
    OFString metaUid;
    m_fileFormat->getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, metaUid);
    const QString uid = QString::fromLatin1(metaUid.c_str()).trimmed();
    if (!uid.isEmpty() && DcmXfer(metaUid.c_str()).getXfer() == EXS_Unknown)
        return fail(QStringLiteral("%1: the transfer syntax %2 (%3) is not supported")
                        .arg(fileName, uid, newerTransferSyntaxName(uid)));
    if (xferInfo.isEncapsulated() && !DcmCodecList::canChangeCoding(xfer, EXS_LittleEndianExplicit))
        return fail(QStringLiteral("%1: the transfer syntax %2 (%3) is not supported")
                        .arg(fileName, uid.isEmpty() ? QString::fromLatin1(xferInfo.getXferID()) : uid,
                             QString::fromLatin1(xferInfo.getXferName())));

    Uint16 rows = 0, columns = 0;
    if (m_dataSet->findAndGetUint16(DCM_Rows, rows).bad() || m_dataSet->findAndGetUint16(DCM_Columns, columns).bad()
        || rows == 0 || columns == 0 || !pixelData)
        return fail(QStringLiteral("%1 has no image").arg(fileName));
    if (rows > kMaxDimension || columns > kMaxDimension || quint64(rows) * columns > kMaxPixels)
        return fail(QStringLiteral("%1: frame size %2x%3 is out of range").arg(fileName).arg(columns).arg(rows));

    Uint16 bitsAllocated = 8, bitsStored = 8, samples = 1;
    m_dataSet->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    m_dataSet->findAndGetUint16(DCM_BitsStored, bitsStored);
    m_dataSet->findAndGetUint16(DCM_SamplesPerPixel, samples);
    if (bitsAllocated == 0 || bitsAllocated > 32 || bitsStored == 0 || bitsStored > bitsAllocated || samples == 0
        || samples > 4)
        return fail(QStringLiteral("%1: %2 of %3 bits per sample and %4 samples per pixel are not an image")
                        .arg(fileName).arg(bitsStored).arg(bitsAllocated).arg(samples));

    // A deflated file holds its data compressed, at most about 1032 to 1.
    const quint64 fileSize = quint64(qMax<qint64>(QFileInfo(fileName).size(), 0));
    const quint64 holdable = xferInfo.getStreamCompression() == ESC_none ? fileSize : fileSize * 1032;
    if (pixelData->getLength() != DCM_UndefinedLength && pixelData->getLength() > holdable)
        return fail(QStringLiteral("%1: pixel data is longer than the file").arg(fileName));

    auto *pixels = dynamic_cast<DcmPixelData *>(pixelData);
    DcmPixelSequence *sequence = nullptr;
    if (pixels && xferInfo.isEncapsulated() && pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).good()
        && sequence) {
        // Every frame needs a fragment of its own (the first item is the offset table): frames
        // past the fragments are not in the data.
        m_framesInData = std::min<unsigned long>(m_framesInData, sequence->card() > 0 ? sequence->card() - 1 : 0);
    }
    if (pixels && isJpegTransferSyntax(xfer)
        && pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).good() && sequence) {
        // Frames start at the first fragment, at the fragments the offset table names, at every
        // fragment that begins with a JPEG start-of-image marker, and at every fragment when there
        // are as many as frames and no table (the codec then takes one fragment per frame).
        const unsigned long count = sequence->card();
        std::vector<quint64> itemOffsets;
        std::vector<bool> frameStart(count, false);
        quint64 position = 0;
        for (unsigned long i = 1; i < count; ++i) {
            DcmPixelItem *item = nullptr;
            itemOffsets.push_back(position);
            if (sequence->getItem(item, i).good() && item)
                position += 8 + quint64(item->getLength());
        }
        if (count > 1)
            frameStart[1] = true;
        DcmPixelItem *table = nullptr;
        Uint8 *tableBytes = nullptr;
        bool hasTable = false;
        if (count > 0 && sequence->getItem(table, 0).good() && table && table->getLength() >= 4
            && table->getUint8Array(tableBytes).good() && tableBytes) {
            hasTable = true;
            for (Uint32 at = 0; at + 4 <= table->getLength(); at += 4) {
                const quint64 offset = quint64(tableBytes[at]) | quint64(tableBytes[at + 1]) << 8
                    | quint64(tableBytes[at + 2]) << 16 | quint64(tableBytes[at + 3]) << 24;
                const auto found = std::find(itemOffsets.begin(), itemOffsets.end(), offset);
                if (found == itemOffsets.end())
                    return fail(QStringLiteral("%1: damaged offset table").arg(fileName));
                frameStart[size_t(found - itemOffsets.begin()) + 1] = true;
            }
        }
        const double declaredFrames = numberOf(m_dataSet, DCM_NumberOfFrames);
        if (!hasTable && count > 1 && declaredFrames == double(count - 1))
            std::fill(frameStart.begin() + 1, frameStart.end(), true);
        // A frame whose header is damaged is never handed to the codec (it may not return from
        // one); only the first frame is needed to open the file.
        unsigned long frame = 0;
        for (unsigned long i = 1; i < count; ++i) {
            DcmPixelItem *item = nullptr;
            Uint8 *bytes = nullptr;
            if (sequence->getItem(item, i).bad() || !item)
                continue;
            const Uint32 length = item->getLength();
            const bool readable = length == 0 || (item->getUint8Array(bytes).good() && bytes);
            const bool soi = readable && length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
            if (!frameStart[i] && !soi)
                continue;
            if (!soi || !jpegHeaderSound(bytes, length)) {
                if (frame == 0)
                    return fail(QStringLiteral("%1: damaged JPEG data in the first frame").arg(fileName));
                m_damagedFrames.insert(frame);
            }
            m_jpegFrames.emplace_back(i, 1);
            // The fragments up to the next frame's first belong to this frame.
            while (i + 1 < count && !frameStart[i + 1]) {
                DcmPixelItem *next = nullptr;
                Uint8 *nextBytes = nullptr;
                if (sequence->getItem(next, i + 1).good() && next && next->getLength() >= 2
                    && next->getUint8Array(nextBytes).good() && nextBytes && nextBytes[0] == 0xFF && nextBytes[1] == 0xD8)
                    break;
                ++i;
                ++m_jpegFrames.back().second;
            }
            ++frame;
        }
        m_framesInData = std::min<unsigned long>(m_framesInData, frame);
    }

    if (pixels && xfer == EXS_RLELossless && pixels->getEncapsulatedRepresentation(xfer, nullptr, sequence).good()
        && sequence) {
        // One fragment per frame; a frame whose header does not fit its fragment never reaches
        // the codec.
        for (unsigned long i = 1; i < sequence->card(); ++i) {
            DcmPixelItem *item = nullptr;
            Uint8 *bytes = nullptr;
            if (sequence->getItem(item, i).bad() || !item)
                continue;
            const Uint32 length = item->getLength();
            if (length > 0 && item->getUint8Array(bytes).good() && rleHeaderSound(bytes, length))
                continue;
            if (i == 1)
                return fail(QStringLiteral("%1: damaged RLE data in frame 0").arg(fileName));
            m_damagedFrames.insert(i - 1);
        }
    }

    if (!DcmXfer(xfer).isEncapsulated()) {
        const QString photometric = textOf(m_dataSet, DCM_PhotometricInterpretation).toUpper();
        // 4:2:2 data stores two samples per pixel.
        const quint64 sampleCount = photometric.endsWith(QLatin1String("_422")) ? 2 : qMax<Uint16>(samples, 1);
        const quint64 frameBits = quint64(rows) * columns * sampleCount * qMax<Uint16>(bitsAllocated, 1);
        const quint64 frameBytes = (frameBits + 7) / 8;
        if (frameBytes > holdable)
            return fail(QStringLiteral("%1: a frame of %2 bytes cannot fit in the file").arg(fileName).arg(frameBytes));
        // Frames follow each other bit by bit; only whole ones are in the data.
        if (pixelData->getLength() != DCM_UndefinedLength)
            m_framesInData = std::min<unsigned long>(m_framesInData, quint64(pixelData->getLength()) * 8 / frameBits);
    }
    return true;
}

std::unique_ptr<DicomImage> QDicomDecoder::makeFrame(unsigned long index) const
{
    if (!m_fileFormat || index >= m_framesInData)
        return nullptr;
    auto image = std::make_unique<DicomImage>(m_fileFormat.get(), EXS_Unknown,
                                              CIF_UsePartialAccessToPixelData, index, 1);
    if (image->getStatus() != EIS_Normal || image->getWidth() != m_width || image->getHeight() != m_height)
        return nullptr;
    return image;
}

bool QDicomDecoder::renderFrame(DicomImage &frame)
{
    if (m_monochrome) {
        switch (m_voiMode) {
        case VoiMode::DataSetWindow: frame.setWindow(0); break;
        case VoiMode::DataSetLut: frame.setVoiLut(0); break;
        case VoiMode::Fixed: frame.setWindow(m_windowCenter, m_windowWidth); break;
        case VoiMode::None: frame.setNoVoiTransformation(); break;
        }
    }
    const quint64 pixels = quint64(m_width) * m_height;
    const uchar *data = static_cast<const uchar *>(frame.getOutputData(8, 0, 0));
    if (!data)
        return false;
    const unsigned long size = frame.getOutputDataSize(8);
    uchar *out = m_outputImage.data();
    if (frame.isMonochrome()) {
        if (size < pixels)
            return false;
        for (quint64 i = 0; i < pixels; ++i) {
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = data[i];
        }
    } else {
        if (size < pixels * 3)
            return false;
        std::copy(data, data + pixels * 3, out);
    }
    m_argbCurrent = false;
    return true;
}

bool QDicomDecoder::setUpDirectRgb()
{
    Uint16 samples = 0, bitsAllocated = 0, bitsStored = 0, planar = 0;
    m_dataSet->findAndGetUint16(DCM_SamplesPerPixel, samples);
    m_dataSet->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    m_dataSet->findAndGetUint16(DCM_BitsStored, bitsStored);
    m_dataSet->findAndGetUint16(DCM_PlanarConfiguration, planar);
    DcmElement *element = nullptr;
    if (samples != 3 || bitsAllocated != 8 || bitsStored != 8
        || m_dataSet->findAndGetElement(DCM_PixelData, element).bad() || !element)
        return false;
    m_pixelData = dynamic_cast<DcmPixelData *>(element);
    OFString model;
    if (!m_pixelData || m_pixelData->getDecompressedColorModel(m_dataSet, model).bad() || model != "RGB")
        return false;
    m_planar = planar == 1;
    m_fileCache = std::make_unique<DcmFileCache>();
    // Baseline JPEG in the colour models whose conversion the toolkit leaves to the JPEG library
    // (YCbCr to RGB for the YBR_FULL models, none for RGB) is decoded with libjpeg-turbo.
    const QString photometric = textOf(m_dataSet, DCM_PhotometricInterpretation).toUpper();
    m_turboYbr = photometric == QLatin1String("YBR_FULL") || photometric == QLatin1String("YBR_FULL_422");
    m_turboJpeg = Q_BYTE_ORDER == Q_LITTLE_ENDIAN && m_dataSet->getOriginalXfer() == EXS_JPEGProcess1
        && !m_jpegFrames.empty()
        && (m_turboYbr || photometric == QLatin1String("RGB"));
    m_directRgb = true;
    if (!readDirectRgb(0)) {
        m_directRgb = false;
        return false;
    }
    return true;
}

bool QDicomDecoder::readDirectRgb(unsigned index)
{
    // Decoded aside, so that a frame that fails leaves the previous output as it was.
    if (m_turboJpeg) {
        m_decodeArgb.resize(size_t(m_width) * m_height);
        if (readBaselineJpeg(index, reinterpret_cast<uchar *>(m_decodeArgb.data()))) {
            m_outputArgb.swap(m_decodeArgb);
            m_argbCurrent = true;
            return true;
        }
    }
    const size_t bytes = size_t(m_width) * m_height * 3;
    m_decodeBuffer.resize(bytes);
    uchar *target = m_decodeBuffer.data();
    // The codec finds the fragments of the next frame itself; after a skip it searches again.
    Uint32 start = index == m_nextFragmentFrame ? m_nextFragment : 0;
    OFString model;
    if (m_pixelData->getUncompressedFrame(m_dataSet, index, start, target, Uint32(bytes), model, m_fileCache.get()).bad()
        || model != "RGB")
        return false;
    m_nextFragmentFrame = index + 1;
    m_nextFragment = start;
    m_argbCurrent = false;
    if (m_planar) {
        const size_t plane = size_t(m_width) * m_height;
        uchar *out = m_outputImage.data();
        for (size_t i = 0; i < plane; ++i) {
            out[3 * i] = target[i];
            out[3 * i + 1] = target[plane + i];
            out[3 * i + 2] = target[2 * plane + i];
        }
    } else {
        m_outputImage.swap(m_decodeBuffer);
    }
    return true;
}

namespace {
struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegFailure *>(info->err)->jump, 1);
}

void jpegWarning(j_common_ptr, int) {}

// Decodes one baseline JPEG image into width x height 0xFFRRGGBB words, converting
// YCbCr to RGB when asked (the toolkit's rule for its own decoder: its default settings, the
// slow exact integer transform and smooth upsampling). False when the data is damaged, or uses
// a subsampling whose smooth upsampling the two libraries do differently.
bool decodeJpeg(const uchar *data, size_t size, bool ybr, unsigned width, unsigned height, uchar *target)
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegWarning;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != width || info.image_height != height
        || info.num_components != 3 || info.data_precision != 8) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int h = info.comp_info[0].h_samp_factor, v = info.comp_info[0].v_samp_factor;
    const bool chromaFull = info.comp_info[1].h_samp_factor == 1 && info.comp_info[1].v_samp_factor == 1
        && info.comp_info[2].h_samp_factor == 1 && info.comp_info[2].v_samp_factor == 1;
    if (!chromaFull || !((h == 1 && v == 1) || (h == 2 && v == 1) || (h == 2 && v == 2))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Straight into 0xAARRGGBB words (the image's own layout), as the toolkit's samples would be.
    info.jpeg_color_space = ybr ? JCS_YCbCr : JCS_RGB;
    info.out_color_space = JCS_EXT_BGRA;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = target + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

bool QDicomDecoder::readBaselineJpeg(unsigned index, uchar *target)
{
    if (index >= m_jpegFrames.size())
        return false;
    DcmPixelSequence *sequence = nullptr;
    if (m_pixelData->getEncapsulatedRepresentation(EXS_JPEGProcess1, nullptr, sequence).bad() || !sequence)
        return false;
    const auto [first, count] = m_jpegFrames[index];
    if (count == 1) {
        // Opening the file read every fragment's header, so the value is in memory already.
        DcmPixelItem *item = nullptr;
        Uint8 *bytes = nullptr;
        if (sequence->getItem(item, first).bad() || !item || item->getUint8Array(bytes).bad() || !bytes)
            return false;
        return decodeJpeg(bytes, item->getLength(), m_turboYbr, m_width, m_height, target);
    }
    m_compressed.clear();
    for (unsigned long i = first; i < first + count; ++i) {
        DcmPixelItem *item = nullptr;
        if (sequence->getItem(item, i).bad() || !item)
            return false;
        const Uint32 length = item->getLength();
        const size_t at = m_compressed.size();
        m_compressed.resize(at + length);
        if (length > 0 && item->getPartialValue(m_compressed.data() + at, 0, length, m_fileCache.get()).bad())
            return false;
    }
    return decodeJpeg(m_compressed.data(), m_compressed.size(), m_turboYbr, m_width, m_height, target);
}

bool QDicomDecoder::open(QString fileName)
{
    m_error.clear();
    if (!load(fileName))
        return fail(m_error);
    m_fileName = fileName;
    if (!checkFrameGeometry(fileName))
        return false;
    // Number of Frames may promise more frames than the data holds: the frames present are used,
    // and the toolkit is told so, so that it neither fails on the missing ones nor asks for them.
    const double declaredFrames = numberOf(m_dataSet, DCM_NumberOfFrames);
    if (m_framesInData == 0)
        return fail(declaredFrames > 0 ? QStringLiteral("%1: the pixel data holds none of the %2 frames that Number of "
                                                        "Frames declares").arg(fileName).arg(declaredFrames)
                                        : QStringLiteral("%1: the pixel data holds no whole frame").arg(fileName));
    if (m_framesInData != ULONG_MAX && declaredFrames > double(m_framesInData)) {
        qWarning().noquote() << QStringLiteral("QDicomDecoder: %1 declares %2 frames but holds %3: the %3 are used")
                                    .arg(fileName)
                                    .arg(declaredFrames)
                                    .arg(m_framesInData);
        m_dataSet->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(qulonglong(m_framesInData)).constData());
    }

    auto frame0 = std::make_unique<DicomImage>(m_fileFormat.get(), EXS_Unknown, CIF_UsePartialAccessToPixelData, 0, 1);
    if (frame0->getStatus() != EIS_Normal)
        return fail(QStringLiteral("%1: frame 0 cannot be decoded (%2)")
                        .arg(fileName, QString::fromLatin1(DicomImage::getString(frame0->getStatus()))));
    m_width = unsigned(frame0->getWidth());
    m_height = unsigned(frame0->getHeight());
    m_framesInData = std::min<unsigned long>(m_framesInData, frame0->getNumberOfFrames());
    m_singleImage = m_framesInData < 2;

    m_monochrome = frame0->isMonochrome();
    if (m_monochrome) {
        if (frame0->getWindowCount() > 0) {
            m_voiMode = VoiMode::DataSetWindow;
        } else if (frame0->getVoiLutCount() > 0) {
            m_voiMode = VoiMode::DataSetLut;
        } else if (frame0->setMinMaxWindow(0) && frame0->getWindow(m_windowCenter, m_windowWidth)) {
            // Frame 0's range fixes the window of the whole loop, so the grey levels do not flicker.
            m_voiMode = VoiMode::Fixed;
        }
    }
    m_outputImage.assign(size_t(m_width) * m_height * 3, 0);
    // Frame 0 is decoded here, so a file whose first frame cannot be shown is refused at once.
    if ((m_monochrome || !setUpDirectRgb()) && !renderFrame(*frame0))
        return fail(QStringLiteral("%1: frame 0 cannot be decoded").arg(fileName));

    m_numberOfFrames = unsigned(qBound(0.0, numberOf(m_dataSet, DCM_NumberOfFrames), 4294967295.0));

    m_fps = pacedRate(numberOf(m_dataSet, DCM_FrameTime), numberOf(m_dataSet, DCM_ActualFrameDuration),
                      std::trunc(numberOf(m_dataSet, DCM_CineRate)),
                      std::trunc(numberOf(m_dataSet, DCM_RecommendedDisplayFrameRate)), m_step, m_repeat);
    m_remaining = m_repeat;
    m_frameIndex = 0;
    m_finished = false;
    m_currentFrame = std::move(frame0);
    return true;
}

bool QDicomDecoder::decodeFrame(unsigned index)
{
    if (m_damagedFrames.count(index))
        return false;
    if (m_directRgb)
        return readDirectRgb(index);
    std::unique_ptr<DicomImage> frame = makeFrame(index);
    if (!frame || !renderFrame(*frame))
        return false;
    m_currentFrame = std::move(frame);
    return true;
}

bool QDicomDecoder::nextFrame()
{
    if (m_finished || !m_fileFormat)
        return m_finished = true;
    if (m_repeat != 1 && m_remaining != m_repeat) {
        m_remaining = m_remaining == 1 ? m_repeat : m_remaining - 1;
        return m_finished;
    }
    // Frame 0 is already in the output image (decoded by open()). A damaged frame further on
    // leaves the previous one in place, so the loop keeps its length and its timing.
    if (m_frameIndex != 0) {
        if (m_frameIndex >= m_framesInData)
            return m_finished = true;
        if (!decodeFrame(m_frameIndex)) {
            m_failedFrames.append(m_frameIndex);
            qWarning().noquote() << QStringLiteral("QDicomDecoder: frame %1 of %2 cannot be decoded: the previous "
                                                   "frame is shown in its place")
                                        .arg(m_frameIndex)
                                        .arg(m_fileName);
        }
    }
    m_frameIndex += m_step;
    m_remaining = m_remaining == 1 ? m_repeat : m_remaining - 1;
    return m_finished;
}

bool QDicomDecoder::frameToImage(QImage &image)
{
    if (image.isNull() || image.format() != QImage::Format_RGB32 || unsigned(image.width()) != m_width
        || unsigned(image.height()) != m_height || m_outputImage.size() < size_t(m_width) * m_height * 3) {
        qWarning() << "QDicomDecoder: frameToImage needs an RGB32 image of" << m_width << "x" << m_height;
        return true;
    }
    if (m_argbCurrent) {
        const quint32 *words = m_outputArgb.data();
        for (unsigned y = 0; y < m_height; ++y, words += m_width)
            std::copy(words, words + m_width, reinterpret_cast<quint32 *>(image.scanLine(int(y))));
        return m_finished;
    }
    const uchar *in = m_outputImage.data();
    for (unsigned y = 0; y < m_height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (unsigned x = 0; x < m_width; ++x, in += 3)
            row[x] = 0xFF000000u | uint(in[0]) << 16 | uint(in[1]) << 8 | in[2];
    }
    return m_finished;
}

QMap<QString, QVariant> QDicomDecoder::retrieveDicomInfos(const QString &fileName)
{
    QMap<QString, QVariant> infos;
    infos.insert(QStringLiteral("PatientID"), QString());
    if (!load(fileName))
        return infos;
    // Names and texts are handed on as UTF-8 whatever character set the file declares.
    if (m_dataSet->tagExists(DCM_SpecificCharacterSet))
        m_dataSet->convertToUTF8();

    m_singleImage = numberOf(m_dataSet, DCM_NumberOfFrames) < 2;
    infos.insert(QStringLiteral("single_image"), m_singleImage);
    infos.insert(QStringLiteral("PatientID"), textOf(m_dataSet, DCM_PatientID));

    // Person names have up to five components: family, given, middle, prefix, suffix.
    const QString name = textOf(m_dataSet, DCM_PatientName);
    const QStringList parts = name.split(QLatin1Char('^'), Qt::KeepEmptyParts);
    static const char *const nameKeys[] = {"PatientLastName", "PatientFirstName", "PatientMiddleName",
                                           "PatientPrefix", "PatientSuffix"};
    for (int i = 0; i < 5; ++i)
        infos.insert(QLatin1String(nameKeys[i]), parts.size() <= 5 && i < parts.size() ? parts.at(i) : QString());
    if (parts.size() > 5)
        infos.insert(QStringLiteral("PatientFirstName"), name);

    const QString birth = textOf(m_dataSet, DCM_PatientBirthDate);
    QString birthText;
    if (birth.size() >= 8) {
        bool okY = false, okM = false, okD = false;
        const int y = birth.left(4).toInt(&okY), m = birth.mid(4, 2).toInt(&okM), d = birth.mid(6, 2).toInt(&okD);
        if (okY && okM && okD)
            birthText = QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'))
                            .arg(d, 2, 10, QLatin1Char('0'));
    }
    infos.insert(QStringLiteral("PatientBirthDate"), birthText);
    infos.insert(QStringLiteral("PatientSex"), textOf(m_dataSet, DCM_PatientSex));

    DcmSequenceOfItems *regions = nullptr;
    if (m_dataSet->findAndGetSequence(DCM_SequenceOfUltrasoundRegions, regions).good() && regions) {
        for (unsigned long i = 0; i < regions->card(); ++i) {
            DcmItem *region = regions->getItem(i);
            const int format = intOrMinusOne(textOf(region, DCM_RegionSpatialFormat));
            const int type = intOrMinusOne(textOf(region, DCM_RegionDataType));
            const int unitsX = intOrMinusOne(textOf(region, DCM_PhysicalUnitsXDirection));
            const int unitsY = intOrMinusOne(textOf(region, DCM_PhysicalUnitsYDirection));
            const bool bmode = format == 1 && type == 1 && unitsX == 3 && unitsY == 3
                && calibrationAllowed("use_dicom_bmode_calibration");
            const bool doppler = format == 3 && type == 3 && unitsX == 4 && unitsY == 7
                && calibrationAllowed("use_dicom_doppler_calibration");
            if (!bmode && !doppler)
                continue;
            const QString prefix = bmode ? QStringLiteral("bmode_") : QStringLiteral("doppler_");
            infos.insert(bmode ? QStringLiteral("hasBModeCalibration") : QStringLiteral("hasDopplerCalibration"),
                         QStringLiteral("TRUE"));
            infos.insert(prefix + QStringLiteral("x0"), QString());
            if (bmode) {
                infos.insert(QStringLiteral("bmode_calib"), QString());
            } else {
                infos.insert(QStringLiteral("doppler_calibx"), QString());
                infos.insert(QStringLiteral("doppler_caliby"), QString());
            }
            const QString x0 = textOf(region, DCM_RegionLocationMinX0);
            const QString y0 = textOf(region, DCM_RegionLocationMinY0);
            const QString x1 = textOf(region, DCM_RegionLocationMaxX1);
            const QString y1 = textOf(region, DCM_RegionLocationMaxY1);
            const double deltaX = numberOf(region, DCM_PhysicalDeltaX);
            const double deltaY = numberOf(region, DCM_PhysicalDeltaY);
            if (bmode) {
                if (deltaX != deltaY)
                    qWarning() << "Dicom calibration values Physical Delta X and Physical Delta Y have different values";
                if (std::fabs(deltaY) > 1e-5)
                    infos.insert(QStringLiteral("bmode_calib"), 1.0 / (deltaY * 10));
            } else {
                if (std::fabs(deltaX) > 1e-5)
                    infos.insert(QStringLiteral("doppler_calibx"), std::fabs(1.0 / deltaX));
                if (std::fabs(deltaY) > 1e-5)
                    infos.insert(QStringLiteral("doppler_caliby"), std::fabs(1.0 / deltaY));
            }
            if (!x0.isEmpty() && !x1.isEmpty() && !y0.isEmpty() && !y1.isEmpty()) {
                infos.insert(prefix + QStringLiteral("x0"), intOrMinusOne(x0));
                infos.insert(prefix + QStringLiteral("x1"), intOrMinusOne(x1));
                infos.insert(prefix + QStringLiteral("y0"), intOrMinusOne(y0));
                infos.insert(prefix + QStringLiteral("y1"), intOrMinusOne(y1));
            }
        }
    }
    return infos;
}
