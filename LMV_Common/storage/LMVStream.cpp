#include "LMVStream.h"

#include <QBuffer>
#include <QByteArrayList>
#include <QtEndian>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPolygon>
#include <QPolygonF>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <limits>
#include <new>

namespace storage {

void prepareStream(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_5_12);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

namespace {

// Deep enough for any value the program writes; a damaged stream cannot nest its way to a stack
// overflow (value types holding variants count too, hence one counter per thread).
constexpr int kMaxNesting = 32;
thread_local int nesting = 0;

QBasicMutex allowedMutex; // constant-initialised: value types register during static start-up
// The admitted value types, each with the reader that passes over its value (or none).
QHash<int, SkipValue> &allowedUserTypes()
{
    static QHash<int, SkipValue> types;
    return types;
}

bool refuse(QDataStream &stream)
{
    stream.setStatus(QDataStream::ReadCorruptData);
    return false;
}

// A count of elements the bytes left cannot hold: reading them would run past the end.
bool tooMany(QDataStream &stream)
{
    stream.setStatus(QDataStream::ReadPastEnd);
    return false;
}

bool ok(const QDataStream &stream)
{
    return stream.status() == QDataStream::Ok;
}

// Values of a fixed, small size or with a reader of their own that reads in chunks (texts, byte
// arrays): Qt's own loader is safe for them.
bool isPlainType(int type)
{
    switch (type) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::QChar: case QMetaType::QString:
    case QMetaType::QByteArray: case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime:
    case QMetaType::QUrl: case QMetaType::QRect: case QMetaType::QRectF: case QMetaType::QSize:
    case QMetaType::QSizeF: case QMetaType::QLine: case QMetaType::QLineF: case QMetaType::QPoint:
    case QMetaType::QPointF: case QMetaType::QUuid: case QMetaType::Long: case QMetaType::Short:
    case QMetaType::Char: case QMetaType::ULong: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::Float: case QMetaType::SChar: case QMetaType::QColor:
        return true;
    default:
        return false;
    }
}

bool readOne(QDataStream &stream, QVariant &value, int expectedType);

template <typename Point, typename Polygon>
bool readPolygon(QDataStream &stream, QVariant &value, qint64 pointBytes)
{
    quint32 count = 0;
    stream >> count;
    if (!ok(stream) || !countFits(stream, count, pointBytes))
        return tooMany(stream);
    Polygon polygon;
    for (quint32 i = 0; i < count && ok(stream); ++i) {
        Point p;
        stream >> p;
        polygon.append(p);
    }
    if (!ok(stream))
        return false;
    value = QVariant::fromValue(polygon);
    return true;
}

bool readVariantList(QDataStream &stream, QVariantList &list)
{
    quint32 count = 0;
    stream >> count;
    if (!ok(stream) || !countFits(stream, count, 5)) // a variant is at least a type and a flag
        return tooMany(stream);
    for (quint32 i = 0; i < count; ++i) {
        QVariant item;
        if (!readOne(stream, item, QMetaType::UnknownType))
            return false;
        list.append(item);
    }
    return true;
}

template <typename Map>
bool readMap(QDataStream &stream, Map &map)
{
    quint32 count = 0;
    stream >> count;
    if (!ok(stream) || !countFits(stream, count, 9)) // a key and a variant
        return tooMany(stream);
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        stream >> key;
        QVariant item;
        if (!ok(stream) || !readOne(stream, item, QMetaType::UnknownType))
            return false;
        map.insert(key, item);
    }
    return true;
}

template <typename List, typename Item>
bool readTexts(QDataStream &stream, QVariant &value)
{
    quint32 count = 0;
    stream >> count;
    if (!ok(stream) || !countFits(stream, count, 4))
        return tooMany(stream);
    List list;
    for (quint32 i = 0; i < count && ok(stream); ++i) {
        Item item;
        stream >> item;
        list.append(item);
    }
    if (!ok(stream))
        return false;
    value = QVariant::fromValue(list);
    return true;
}

// The image format of the streams: a non-null marker, then a PNG. Its size is read from the
// header before anything is decoded.
bool readImage(QDataStream &stream, QVariant &value)
{
    qint32 marker = 0;
    stream >> marker;
    if (!ok(stream))
        return false;
    if (!marker) {
        value = QVariant::fromValue(QImage());
        return true;
    }
    if (!stream.device())
        return refuse(stream);
    QImageReader reader(stream.device(), "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxStreamedImageSide || size.height() > kMaxStreamedImageSide
        || qint64(size.width()) * size.height() > kMaxStreamedImagePixels)
        return refuse(stream);
    const QImage image = reader.read();
    if (image.isNull()) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    value = QVariant::fromValue(image);
    return true;
}

bool userTypeAllowed(int type, int expectedType)
{
    if (type == expectedType)
        return true;
    QMutexLocker lock(&allowedMutex);
    return allowedUserTypes().contains(type);
}

SkipValue skipperOf(int type)
{
    QMutexLocker lock(&allowedMutex);
    return allowedUserTypes().value(type);
}

// A number as Qt's own loader reads it (the stream's precision decides the width of a float).
template <typename T>
bool readNumber(QDataStream &stream, QVariant &value)
{
    T number{};
    stream >> number;
    if (!ok(stream))
        return refuse(stream);
    value = QVariant::fromValue(number);
    return true;
}

// The type and null flag in front of every variant; a value type must be one the archive admits.
bool readVariantHeader(QDataStream &stream, int expectedType, int &type, qint8 &isNull)
{
    quint32 typeId = 0;
    stream >> typeId >> isNull;
    if (!ok(stream))
        return false;
    type = int(typeId);
    if (typeId == quint32(QMetaType::User)) {
        QByteArray name;
        stream >> name;
        if (!ok(stream))
            return false;
        type = QMetaType::type(name.constData());
        if (type < QMetaType::User || !userTypeAllowed(type, expectedType))
            return refuse(stream);
    } else if (typeId >= quint32(QMetaType::User)) {
        return refuse(stream);
    }
    return true;
}

bool readOneUnguarded(QDataStream &stream, QVariant &value, int expectedType)
{
    QIODevice *device = stream.device();
    const bool canRewind = device && !device->isSequential();
    const qint64 start = canRewind ? device->pos() : 0;

    int type = QMetaType::UnknownType;
    qint8 isNull = 0;
    if (!readVariantHeader(stream, expectedType, type, isNull))
        return false;

    switch (type) {
    case QMetaType::UnknownType:
        value = QVariant();
        return true;
    case QMetaType::QVariantList: {
        QVariantList list;
        if (!readVariantList(stream, list))
            return false;
        value = list;
        return true;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        if (!readMap(stream, map))
            return false;
        value = map;
        return true;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash;
        if (!readMap(stream, hash))
            return false;
        value = hash;
        return true;
    }
    case QMetaType::QStringList:
        return readTexts<QStringList, QString>(stream, value);
    case QMetaType::QByteArrayList:
        return readTexts<QByteArrayList, QByteArray>(stream, value);
    case QMetaType::QPolygon:
        return readPolygon<QPoint, QPolygon>(stream, value, 8);
    case QMetaType::QPolygonF:
        return readPolygon<QPointF, QPolygonF>(stream, value, 16);
    case QMetaType::QImage:
        return readImage(stream, value);
    default:
        break;
    }
    if (!isPlainType(type) && type < QMetaType::User)
        return refuse(stream);

    // The numbers of the per-frame series, read straight: thousands per document, each would
    // otherwise cost a rewind and a second read of the device. A null one takes the general
    // path below, which keeps its null flag.
    if (!isNull) {
        switch (type) {
        case QMetaType::Double:
            return readNumber<double>(stream, value);
        case QMetaType::Float:
            return readNumber<float>(stream, value);
        case QMetaType::Int:
            return readNumber<qint32>(stream, value);
        case QMetaType::LongLong:
            return readNumber<qint64>(stream, value);
        case QMetaType::Bool:
            return readNumber<bool>(stream, value);
        default:
            break;
        }
    }

    // A plain value or an admitted value type: Qt's own loader reads it again from the start, so
    // the variant keeps its null flag exactly as written.
    QVariant read;
    if (canRewind) {
        if (!device->seek(start))
            return refuse(stream);
        stream >> read;
    } else {
        read = QVariant(type, nullptr);
        if (!QMetaType::load(stream, type, read.data()))
            stream.setStatus(QDataStream::ReadCorruptData);
    }
    if (!ok(stream) || read.userType() != type)
        return refuse(stream);
    if (type == QMetaType::QDateTime) {
        // A zone Qt does not know reads back as a date-time that crashes when it is used.
        const QDateTime when = read.toDateTime();
        if (when.timeSpec() == Qt::TimeZone && !when.timeZone().isValid())
            return refuse(stream);
    }
    value = read;
    return true;
}

bool readOne(QDataStream &stream, QVariant &value, int expectedType)
{
    if (nesting >= kMaxNesting)
        return refuse(stream);
    ++nesting;
    bool result = false;
    try {
        result = readOneUnguarded(stream, value, expectedType);
    } catch (const std::bad_alloc &) {
        value = QVariant();
        result = refuse(stream);
    }
    --nesting;
    return result;
}

// ---- passing over a value without building it ----
// Checks what the reader above checks of the layout (types, counts against the bytes left,
// nesting, text lengths); values whose content the reader checks further (date-times, images,
// value types without a skipper) are read as it reads them and dropped. The bytes are walked in
// the stream's buffer itself: no device call per value.

class Skipper
{
public:
    Skipper(QDataStream &stream, const QBuffer &buffer)
        : m_stream(stream)
        , m_begin(reinterpret_cast<const uchar *>(buffer.data().constData()))
        , m_at(m_begin + buffer.pos())
        , m_end(m_begin + buffer.data().size())
        , m_realBytes(stream.floatingPointPrecision() == QDataStream::DoublePrecision ? 8 : 4)
    {
    }

    // Leaves the stream's device where the walk ended.
    bool finish() { return m_stream.device()->seek(m_at - m_begin) || refuse(m_stream); }

    bool value(int expectedType)
    {
        if (nesting >= kMaxNesting)
            return refuse(m_stream);
        ++nesting;
        const bool result = valueUnguarded(expectedType);
        --nesting;
        return result;
    }

private:
    bool pastEnd()
    {
        m_stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }

    bool skip(qint64 bytes) { return bytes <= m_end - m_at ? (m_at += bytes, true) : pastEnd(); }

    bool number(quint32 &n)
    {
        if (m_end - m_at < 4)
            return pastEnd();
        n = qFromBigEndian<quint32>(m_at);
        m_at += 4;
        return true;
    }

    // A QString or QByteArray: a 32-bit length in bytes (all ones for a null one), then the bytes.
    bool text(bool utf16)
    {
        quint32 bytes = 0;
        if (!number(bytes))
            return false;
        if (bytes == 0xffffffffu)
            return true;
        if (utf16 && (bytes & 1u))
            return refuse(m_stream);
        return skip(bytes);
    }

    bool count(quint32 &n, qint64 minBytes)
    {
        if (!number(n))
            return false;
        return qint64(n) * qMax<qint64>(minBytes, 1) <= m_end - m_at || pastEnd();
    }

    // Numbers and geometry whose every bit pattern is a value.
    int fixedSize(int type) const
    {
        switch (type) {
        case QMetaType::Bool: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            return 1;
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::QChar:
            return 2;
        case QMetaType::Int: case QMetaType::UInt:
            return 4;
        case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::QPoint: case QMetaType::QSize:
            return 8;
        case QMetaType::QRect: case QMetaType::QLine:
            return 16;
        case QMetaType::Double: case QMetaType::Float:
            return m_realBytes;
        case QMetaType::QPointF: case QMetaType::QSizeF:
            return 2 * m_realBytes;
        case QMetaType::QRectF: case QMetaType::QLineF:
            return 4 * m_realBytes;
        default:
            return 0;
        }
    }

    // A value the stream itself reads (or passes over with the type's own skipper).
    template <typename Read>
    bool throughStream(Read read)
    {
        QIODevice *device = m_stream.device();
        if (!device->seek(m_at - m_begin))
            return refuse(m_stream);
        if (!read())
            return false;
        m_at = m_begin + device->pos();
        return true;
    }

    bool valueUnguarded(int expectedType)
    {
        const uchar *start = m_at;
        if (m_end - m_at < 5)
            return pastEnd();
        const quint32 typeId = qFromBigEndian<quint32>(m_at);
        m_at += 5; // the type and the null flag
        int type = int(typeId);
        if (typeId == quint32(QMetaType::User)) {
            // The name of a value type, checked by the reader.
            m_at = start;
            return throughStream([&] {
                qint8 isNull = 0;
                if (!readVariantHeader(m_stream, expectedType, type, isNull))
                    return false;
                if (const SkipValue skipValue = skipperOf(type)) {
                    if (skipValue(m_stream))
                        return true;
                    if (ok(m_stream))
                        m_stream.setStatus(QDataStream::ReadCorruptData);
                    return false;
                }
                m_stream.device()->seek(start - m_begin);
                QVariant dropped;
                return readOneUnguarded(m_stream, dropped, expectedType);
            });
        }
        if (typeId >= quint32(QMetaType::User))
            return refuse(m_stream);

        quint32 n = 0;
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::QVariantList:
            if (!count(n, 5))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!value(QMetaType::UnknownType))
                    return false;
            }
            return true;
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            if (!count(n, 9))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!text(true) || !value(QMetaType::UnknownType))
                    return false;
            }
            return true;
        case QMetaType::QStringList:
        case QMetaType::QByteArrayList:
            if (!count(n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!text(type == QMetaType::QStringList))
                    return false;
            }
            return true;
        case QMetaType::QPolygon:
            return count(n, 8) && skip(qint64(n) * 8);
        case QMetaType::QPolygonF:
            return count(n, 16) && skip(qint64(n) * 2 * m_realBytes);
        case QMetaType::QString:
            return text(true);
        case QMetaType::QByteArray:
        case QMetaType::QUrl: // written as its encoded bytes
            return text(false);
        default:
            break;
        }
        if (const int bytes = fixedSize(type))
            return skip(bytes);
        // Everything else is read as the reader reads it, from the start of the variant.
        m_at = start;
        return throughStream([&] {
            QVariant dropped;
            return readOneUnguarded(m_stream, dropped, expectedType);
        });
    }

    QDataStream &m_stream;
    const uchar *const m_begin;
    const uchar *m_at;
    const uchar *const m_end;
    const int m_realBytes;
};

} // namespace

bool countFits(QDataStream &stream, quint32 count, qint64 minBytes)
{
    const QIODevice *device = stream.device();
    if (!device)
        return count == 0;
    if (device->isSequential())
        return true;
    return qint64(count) * qMax<qint64>(minBytes, 1) <= device->bytesAvailable();
}

bool readVariant(QDataStream &stream, QVariant &value, int expectedType)
{
    QVariant read;
    if (!readOne(stream, read, expectedType)) {
        if (ok(stream))
            stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    value = read;
    return true;
}

bool readVariantMap(QDataStream &stream, QVariantMap &map)
{
    QVariantMap read;
    bool result = false;
    try {
        result = readMap(stream, read);
    } catch (const std::bad_alloc &) {
        result = refuse(stream);
    }
    if (!result)
        return false;
    map = read;
    return true;
}

bool skipVariant(QDataStream &stream, int expectedType)
{
    const auto *buffer = qobject_cast<const QBuffer *>(stream.device());
    if (!buffer || !ok(stream)) {
        // Not in memory: read and drop it.
        QVariant dropped;
        return readVariant(stream, dropped, expectedType);
    }
    bool result = false;
    try {
        Skipper skipper(stream, *buffer);
        result = skipper.value(expectedType) && skipper.finish();
    } catch (const std::bad_alloc &) {
        result = refuse(stream);
    }
    if (!result && ok(stream))
        stream.setStatus(QDataStream::ReadCorruptData);
    return result;
}

void allowStreamedType(int typeId, SkipValue skip)
{
    QMutexLocker lock(&allowedMutex);
    allowedUserTypes().insert(typeId, skip);
}

} // namespace storage
