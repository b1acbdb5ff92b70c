#include "TimedList.h"

#include "FrameTime.h"
#include "ValueStreams.h"

#include <QBuffer>
#include <QJSValue>
#include <QtEndian>

#include <QPointF>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// A list passed over as operator>> reads it: header, rate, the values.
bool skipTimedList(QDataStream &stream)
{
    if (!lmv::readHeader(stream, TimedList::StreamMagic, TimedList::StreamVersion))
        return false;
    double fps = 0.0;
    stream >> fps;
    return stream.status() == QDataStream::Ok && lmv::skipList<QVariant>(stream);
}
} // namespace

LMV_ALLOW_STREAMED_TYPE_SKIPPED(TimedList, skipTimedList)

namespace lmv {

// A frame's list of points (recorded contours: hundreds of points for every frame of a long
// examination) kept as bare coordinates instead of one variant per point. Whole coordinates that
// fit 16 bits take 4 bytes a point, any others 16; the list it stands for is rebuilt exactly
// (reading, saving) from it.
struct TimedListPoints {
    QVector<qint16> small; // x0, y0, x1, y1, ... when `wide` is empty
    QVector<QPointF> wide;

    bool operator==(const TimedListPoints &o) const { return small == o.small && wide == o.wide; }

    static bool fitsSmall(double v)
    {
        return v >= -32768.0 && v <= 32767.0 && double(qint16(v)) == v && !std::signbit(v);
    }

    // The points of a list made only of points; false for anything else (left as it is).
    static bool pack(const QVariantList &list, TimedListPoints &out)
    {
        if (list.isEmpty())
            return false;
        for (const QVariant &v : list)
            if (v.userType() != QMetaType::QPointF)
                return false;
        bool small = true;
        for (const QVariant &v : list) {
            const QPointF p = v.toPointF();
            if (!fitsSmall(p.x()) || !fitsSmall(p.y())) {
                small = false;
                break;
            }
        }
        if (small) {
            out.small.reserve(list.size() * 2);
            for (const QVariant &v : list) {
                const QPointF p = v.toPointF();
                out.small << qint16(p.x()) << qint16(p.y());
            }
        } else {
            out.wide.reserve(list.size());
            for (const QVariant &v : list)
                out.wide << v.toPointF();
        }
        return true;
    }

    QVariantList unpack() const
    {
        QVariantList list;
        if (!wide.isEmpty()) {
            list.reserve(wide.size());
            for (const QPointF &p : wide)
                list.append(QVariant(p));
        } else {
            list.reserve(small.size() / 2);
            for (int i = 0; i + 1 < small.size(); i += 2)
                list.append(QVariant(QPointF(small.at(i), small.at(i + 1))));
        }
        return list;
    }
};

} // namespace lmv

Q_DECLARE_METATYPE(lmv::TimedListPoints)

namespace {

int packedPointsType()
{
    static const int type = [] {
        const int id = qRegisterMetaType<lmv::TimedListPoints>();
        QMetaType::registerEqualsComparator<lmv::TimedListPoints>();
        return id;
    }();
    return type;
}

// Arrays and objects handed over from QML arrive as script values, which cannot be streamed:
// the list keeps them as plain lists and maps, so a saved document reads back. Lists of points
// are kept packed.
QVariant storedValue(const QVariant &val)
{
    const QVariant plain = val.userType() == qMetaTypeId<QJSValue>() ? val.value<QJSValue>().toVariant() : val;
    if (plain.userType() == QMetaType::QVariantList) {
        lmv::TimedListPoints packed;
        if (lmv::TimedListPoints::pack(plain.toList(), packed))
            return QVariant(packedPointsType(), &packed);
    }
    return plain;
}

// A stored value as it was given.
QVariant givenValue(const QVariant &stored)
{
    if (stored.userType() == packedPointsType())
        return stored.value<lmv::TimedListPoints>().unpack();
    return stored;
}

} // namespace

TimedList::TimedList(QObject *parent) : QObject(parent) {}

TimedList::TimedList(const TimedList &other)
    : QObject(nullptr), // a value copy must not join (or outlive) the original's parent
      m_fps(other.m_fps), m_list(other.m_list)
{
}

TimedList &TimedList::operator=(const TimedList &other)
{
    copyFrom(&other);
    return *this;
}

bool TimedList::operator!=(const TimedList &other) const
{
    return m_fps != other.m_fps || m_list != other.m_list;
}

void TimedList::setFps(double fps)
{
    if (fps == m_fps)
        return;
    m_fps = fps;
    emit fpsChanged();
}

double TimedList::length() const
{
    return m_list.size() / m_fps;
}

double TimedList::actual_length() const
{
    return std::max(m_list.size() - 1, 0) / m_fps;
}

int TimedList::listSize() const
{
    return m_list.size();
}

int TimedList::frameFromTime(double secs) const
{
    return lmv::frameFromTime(secs, m_fps);
}

double TimedList::timeFromFrame(int seqNo) const
{
    return seqNo / m_fps;
}

QVariantList TimedList::list() const
{
    QVariantList values;
    values.reserve(m_list.size());
    for (const QVariant &v : m_list)
        values.append(givenValue(v));
    return values;
}

QVariant TimedList::at(int i) const
{
    if (i < 0 || i >= m_list.size())
        return nullValue();
    return givenValue(m_list.at(i));
}

double TimedList::commonField(const QString &key, double tolerance, double otherwise) const
{
    bool found = false;
    double first = 0;
    for (const QVariant &v : m_list) {
        if (v.userType() != QMetaType::QVariantMap)
            continue;
        // Read in place: a long examination has one entry a frame.
        const auto &entry = *static_cast<const QVariantMap *>(v.constData());
        const auto it = entry.constFind(key);
        if (it == entry.constEnd() || !it->isValid())
            continue;
        const double value = it->toDouble();
        if (!found) {
            found = true;
            first = value;
        } else if (std::abs(value - first) > tolerance) {
            return otherwise;
        }
    }
    return found ? first : otherwise;
}

void TimedList::append(const QVariant &val)
{
    m_list.append(storedValue(val));
}

void TimedList::insert(const QVariant &val, int seqNo)
{
    if (seqNo < 0 || seqNo == INT_MAX)
        return; // no place in the list
    if (seqNo == m_list.size()) {
        append(val);
        return;
    }
    if (seqNo > m_list.size())
        resize(seqNo + 1);
    m_list[seqNo] = storedValue(val);
}

void TimedList::insert(const QVariant &val, double secs)
{
    insert(val, frameFromTime(secs));
}

void TimedList::resize(int numberOfValues)
{
    const int n = std::max(numberOfValues, 0);
    if (n > m_list.size()) {
        m_list.reserve(n);
        while (m_list.size() < n)
            m_list.append(QVariant());
    } else if (n < m_list.size()) {
        m_list.erase(m_list.begin() + n, m_list.end());
    }
}

void TimedList::resizeWithDuration(double length)
{
    resize(frameFromTime(length));
}

void TimedList::clear()
{
    m_list.clear();
}

void TimedList::copyFrom(const TimedList *other)
{
    if (!other || other == this)
        return;
    m_fps = other->m_fps;
    m_list = other->m_list;
}

QVariant TimedList::nullValue()
{
    return QVariant();
}

bool TimedList::isValid(const QVariant &value)
{
    return !value.isNull();
}

QDataStream &operator<<(QDataStream &stream, const TimedList &v)
{
    stream << TimedList::StreamMagic << TimedList::StreamVersion << v.m_fps;
    // Packed points are written as the list of points they stand for, one frame at a time.
    stream << quint32(v.m_list.size());
    for (const QVariant &item : v.m_list)
        stream << givenValue(item);
    return stream;
}

namespace {

// A frame written as a list of points (type, null flag, count, then per point its type, null flag
// and two doubles), read from the bytes of an in-memory stream straight into the packed form, as
// storedValue would pack the list read value by value. False, with nothing consumed, for
// anything else: the caller reads that frame the general way.
bool readPackedPoints(const uchar *&at, const uchar *end, QVariant &out)
{
    constexpr qint64 kPointBytes = 4 + 1 + 16;
    if (end - at < 9 || qFromBigEndian<quint32>(at) != quint32(QMetaType::QVariantList) || at[4] != 0)
        return false;
    const quint32 count = qFromBigEndian<quint32>(at + 5);
    const uchar *first = at + 9;
    if (count == 0 || qint64(count) > (end - first) / kPointBytes)
        return false;
    const uchar *const stop = first + qint64(count) * kPointBytes;
    bool small = true;
    for (const uchar *p = first; p < stop; p += kPointBytes) {
        if (qFromBigEndian<quint32>(p) != quint32(QMetaType::QPointF) || p[4] > 1)
            return false;
        small = small && lmv::TimedListPoints::fitsSmall(qFromBigEndian<double>(p + 5))
                && lmv::TimedListPoints::fitsSmall(qFromBigEndian<double>(p + 13));
    }
    lmv::TimedListPoints packed;
    if (small) {
        packed.small.resize(int(count) * 2);
        qint16 *xy = packed.small.data();
        for (const uchar *p = first; p < stop; p += kPointBytes) {
            *xy++ = qint16(qFromBigEndian<double>(p + 5));
            *xy++ = qint16(qFromBigEndian<double>(p + 13));
        }
    } else {
        packed.wide.resize(int(count));
        QPointF *point = packed.wide.data();
        for (const uchar *p = first; p < stop; p += kPointBytes)
            *point++ = QPointF(qFromBigEndian<double>(p + 5), qFromBigEndian<double>(p + 13));
    }
    out = QVariant(packedPointsType(), &packed);
    at = stop;
    return true;
}

// The values of a list, each as the list keeps it. A frame's points (most of a long recording's
// bytes) are read straight into their packed form when the stream is in memory at double
// precision; every other value goes through the careful reader. False on a damaged stream.
bool readStoredValues(QDataStream &stream, QVariantList &list)
{
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (!storage::countFits(stream, count, lmv::minStreamedSize<QVariant>())) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    auto *buffer = qobject_cast<QBuffer *>(stream.device());
    const bool direct = buffer && stream.floatingPointPrecision() == QDataStream::DoublePrecision
                        && stream.byteOrder() == QDataStream::BigEndian;
    const auto *begin = direct ? reinterpret_cast<const uchar *>(buffer->data().constData()) : nullptr;
    const uchar *end = direct ? begin + buffer->data().size() : nullptr;
    try {
        list.reserve(int(std::min<quint32>(count, 1u << 20)));
        for (quint32 i = 0; i < count; ++i) {
            QVariant item;
            if (direct) {
                const uchar *at = begin + buffer->pos();
                if (readPackedPoints(at, end, item)) {
                    if (!buffer->seek(at - begin)) {
                        stream.setStatus(QDataStream::ReadCorruptData);
                        return false;
                    }
                    list.append(item);
                    continue;
                }
            }
            if (!storage::readVariant(stream, item))
                return false;
            list.append(storedValue(item));
        }
    } catch (const std::bad_alloc &) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    return true;
}

} // namespace

QDataStream &operator>>(QDataStream &stream, TimedList &v)
{
    if (!lmv::readHeader(stream, TimedList::StreamMagic, TimedList::StreamVersion))
        return stream;
    double fps = 0.0;
    stream >> fps;
    if (stream.status() != QDataStream::Ok)
        return stream;
    QVariantList list;
    // All or nothing: a damaged stream leaves the list as it was.
    if (!readStoredValues(stream, list))
        return stream;
    v.m_fps = fps;
    v.m_list = list;
    return stream;
}
