#include "LMVStream.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPolygon>
#include <QPolygonF>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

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
QSet<int> &allowedUserTypes()
{
    static QSet<int> types;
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

bool readOneUnguarded(QDataStream &stream, QVariant &value, int expectedType)
{
    QIODevice *device = stream.device();
    const bool canRewind = device && !device->isSequential();
    const qint64 start = canRewind ? device->pos() : 0;

    quint32 typeId = 0;
    qint8 isNull = 0;
    stream >> typeId >> isNull;
    if (!ok(stream))
        return false;
    int type = int(typeId);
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

void allowStreamedType(int typeId)
{
    QMutexLocker lock(&allowedMutex);
    allowedUserTypes().insert(typeId);
}

} // namespace storage
