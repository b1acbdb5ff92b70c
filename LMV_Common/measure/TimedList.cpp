#include "TimedList.h"

#include "FrameTime.h"
#include "ValueStreams.h"

#include <QJSValue>

#include <algorithm>
#include <climits>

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

namespace {
// Arrays and objects handed over from QML arrive as script values, which cannot be streamed:
// the list keeps them as plain lists and maps, so a saved document reads back.
QVariant plainValue(const QVariant &val)
{
    if (val.userType() == qMetaTypeId<QJSValue>())
        return val.value<QJSValue>().toVariant();
    return val;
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

QVariant TimedList::at(int i) const
{
    if (i < 0 || i >= m_list.size())
        return nullValue();
    return m_list.at(i);
}

void TimedList::append(const QVariant &val)
{
    m_list.append(plainValue(val));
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
    m_list[seqNo] = plainValue(val);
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
    lmv::writeList(stream, v.m_list);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, TimedList &v)
{
    if (!lmv::readHeader(stream, TimedList::StreamMagic, TimedList::StreamVersion))
        return stream;
    double fps = 0.0;
    stream >> fps;
    QVariantList list;
    lmv::readList(stream, list);
    // All or nothing: a damaged stream leaves the list as it was.
    if (stream.status() != QDataStream::Ok)
        return stream;
    v.m_fps = fps;
    v.m_list = list;
    return stream;
}
