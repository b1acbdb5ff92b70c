/*
 * Keeps a per-frame series of numbers together with its running bounds, and answers time-based
 * queries on it. Times are turned into frame indices by frameFromTime; the statistics then clamp
 * them through statRange and pass over null frames. Edits keep three things in step: the values,
 * the bounds m_min and m_max, and the edit stamp, which is renewed when held values change but not
 * when the series grows at its end. Deleted intervals are remembered by frame index so that they
 * can be restored. The stream operators and the skip function share one field order.
 */
#include "LMVGraphValues.h"

#include "FrameTime.h"
#include "ValueStreams.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

namespace {
// A series passed over as operator>> reads it: header, rate, bounds, the numbers.
bool skipGraphValues(QDataStream &stream)
{
    // The fields must be consumed exactly as operator<< writes them, or whatever follows in the
    // stream is read from the wrong place. A change of the format has to be made here too.
    if (!lmv::readHeader(stream, LMVGraphValues::StreamMagic, LMVGraphValues::StreamVersion))
        return false;
    double fps = 0.0, min = 0.0, max = 0.0;
    stream >> fps >> min >> max;
    return stream.status() == QDataStream::Ok && lmv::skipList<double>(stream);
}
} // namespace

LMV_ALLOW_STREAMED_TYPE_SKIPPED(LMVGraphValues, skipGraphValues)

namespace {
// The bounds start crossed, so m_min > m_max means that no valid value has been seen, and the
// first one widened in sets both.
constexpr double kNoMin = DBL_MAX;
constexpr double kNoMax = -DBL_MAX;

// Edit stamps are unique over all series, so a series made where a deleted one lived never
// passes for it.
quint64 nextEditStamp()
{
    // Atomic, so series created or edited on different threads can't draw the same stamp.
    static std::atomic<quint64> last{0};
    return ++last;
}
} // namespace

LMVGraphValues::LMVGraphValues(QObject *parent)
    : QObject(parent), m_min(kNoMin), m_max(kNoMax), m_editStamp(nextEditStamp())
{
}

// The deleted values are not taken along, so restoreIntervalOpenRight finds nothing to put back in
// a fresh copy.
LMVGraphValues::LMVGraphValues(const LMVGraphValues &other)
    : QObject(nullptr), // a value copy must not join (or outlive) the original's parent
      m_fps(other.m_fps), m_values(other.m_values), m_min(other.m_min), m_max(other.m_max),
      m_editStamp(nextEditStamp())
{
}

void LMVGraphValues::edited()
{
    m_editStamp = nextEditStamp();
}

// The cast only fits copyFrom's signature; copyFrom reads from its argument and doesn't change it.
// The QObject parent of this series stays as it is.
LMVGraphValues &LMVGraphValues::operator=(const LMVGraphValues &other)
{
    copyFrom(const_cast<LMVGraphValues *>(&other));
    return *this;
}

// Only the rate and the values decide equality. Bounds, stamp and deleted values are left out, so
// a copy equals its original although their stamps differ.
bool LMVGraphValues::operator!=(const LMVGraphValues &other) const
{
    if (m_fps != other.m_fps || m_values.size() != other.m_values.size())
        return true;
    for (int i = 0; i < m_values.size(); ++i) {
        if (m_values[i] != other.m_values[i]) // a NaN never equals anything
            return true;
    }
    return false;
}

void LMVGraphValues::setFps(double fps)
{
    // Staying silent on an unchanged value keeps QML bindings that write back from triggering each
    // other endlessly.
    if (fps == m_fps)
        return;
    m_fps = fps;
    emit fpsChanged();
}

void LMVGraphValues::setMin(double min)
{
    if (min == m_min)
        return;
    m_min = min;
    emit minChanged();
}

void LMVGraphValues::setMax(double max)
{
    if (max == m_max)
        return;
    m_max = max;
    emit maxChanged();
}

// Counts the last frame's own duration: 50 values at 25 fps last 2 s, while actual_length gives 49
// / 25 = 1.96 s, the time of the last frame.
double LMVGraphValues::length() const
{
    return m_values.size() / m_fps;
}

double LMVGraphValues::actual_length() const
{
    return std::max(m_values.size() - 1, 0) / m_fps;
}

int LMVGraphValues::frameFromTime(double secs) const
{
    return lmv::frameFromTime(secs, m_fps);
}

double LMVGraphValues::timeFromFrame(int frameSeqNo) const
{
    return frameSeqNo / m_fps;
}

double LMVGraphValues::valueAt(double secs) const
{
    const int frame = frameFromTime(secs);
    // Times before the start or past the end read as a frame without measurement.
    if (frame < 0 || frame >= m_values.size())
        return nullValue();
    return m_values[frame];
}

void LMVGraphValues::widen(double val)
{
    m_max = std::max(m_max, val);
    m_min = std::min(m_min, val);
}

// No new stamp here: the values already held stay as they are, and only the end grows.
void LMVGraphValues::append(double val)
{
    m_values.append(val);
    if (isValid(val)) {
        // Has to be read before widen, which uncrosses the bounds and would hide that this is the
        // first valid value.
        const bool hadNone = m_min > m_max;
        widen(val);
        if (hadNone)
            emit firstValueInserted(val);
    }
    emit updated();
}

void LMVGraphValues::insert(double val, int frameSeqNo)
{
    // INT_MAX is refused because frameSeqNo + 1 below would overflow.
    if (frameSeqNo < 0 || frameSeqNo == INT_MAX)
        return; // no place in the series
    if (frameSeqNo == m_values.size()) {
        append(val);
        return;
    }
    const int grownFrom = m_values.size();
    // With 10 values, an insert at frame 14 resizes to 15 and leaves frames 10 to 13 null. resize
    // emits updated itself, so listeners hear it once before the value is stored and once after.
    if (frameSeqNo > m_values.size())
        resize(frameSeqNo + 1);
    const bool hadNone = m_min > m_max;
    const double old = m_values[frameSeqNo];
    m_values[frameSeqNo] = val;
    // A frame that was only just added isn't a change to held values, so it keeps the stamp.
    if (frameSeqNo < grownFrom)
        edited();
    // Overwriting an extreme may shrink the bounds, which widen can't do. In 3, 8, 5, replacing 8
    // by 4 must lower the maximum to 5, so the series is scanned again; the new value is already
    // stored and takes part.
    if (isValid(old) && (old == m_min || old == m_max)) {
        recomputeMinMax();
    } else if (isValid(val)) {
        widen(val);
        if (hadNone)
            emit firstValueInserted(val);
    }
    emit updated();
}

void LMVGraphValues::insert(double val, double secs)
{
    insert(val, frameFromTime(secs));
}

// Nulls the frames between the two times and keeps their values for restoring. For times on frames
// 5 and 8, the closed form clears 5 to 8 and the open-right form 5 to 7. Returns whether a valid
// value was removed; two times on the same frame do nothing.
bool LMVGraphValues::nullInterval(double fromSecs, double toSecs, bool openRight)
{
    const int first = std::max(frameFromTime(fromSecs), 0);
    // For an empty series this gives -1, which the test below turns away.
    const int last = std::min(frameFromTime(toSecs), m_values.size() - 1);
    if (first >= last)
        return false;
    const int end = openRight ? last : last + 1;
    bool deletedValid = false;
    for (int f = first; f < end; ++f) {
        m_deletedValues.insert(f, m_values[f]);
        deletedValid = deletedValid || isValid(m_values[f]);
        m_values[f] = nullValue();
    }
    edited();
    if (deletedValid)
        emit updated();
    return deletedValid;
}

bool LMVGraphValues::deleteInterval(double fromSecs, double toSecs)
{
    return nullInterval(fromSecs, toSecs, false);
}

bool LMVGraphValues::deleteIntervalOpenRight(double fromSecs, double toSecs)
{
    return nullInterval(fromSecs, toSecs, true);
}

// Writes back the remembered values of the frames from first up to, but not including, last.
// Frames without a remembered value are left alone, and the entries stay in the map, so the same
// interval can be restored again after later edits.
bool LMVGraphValues::restoreIntervalOpenRight(double fromSecs, double toSecs)
{
    const int first = std::max(frameFromTime(fromSecs), 0);
    const int last = std::min(frameFromTime(toSecs), m_values.size() - 1);
    if (first >= last)
        return false;
    bool changed = false;
    for (int f = first; f < last; ++f) {
        const auto it = m_deletedValues.constFind(f);
        if (it == m_deletedValues.constEnd())
            continue;
        if (m_values[f] != it.value())
            changed = true;
        m_values[f] = it.value();
    }
    if (changed) {
        edited();
        emit updated();
    }
    return changed;
}

// Inclusive frame range cut to the series. Times on frames 5 and 8 give 5 to 8, or 5 to 7 without
// the last. When nothing is left, last lies below first and the callers' loops simply don't run,
// so they need no test of their own.
LMVGraphValues::Range LMVGraphValues::statRange(double fromSecs, double toSecs, bool includeLast) const
{
    const int first = std::max(frameFromTime(fromSecs), 0);
    // 64 bits, so that the decrement can't overflow at the lowest int.
    qint64 last = frameFromTime(toSecs);
    if (!includeLast)
        --last;
    last = std::min<qint64>(last, m_values.size() - 1);
    return {first, int(std::max<qint64>(last, -1))};
}

double LMVGraphValues::computeAverage(double fromSecs, double toSecs, bool includeLast) const
{
    const Range r = statRange(fromSecs, toSecs, includeLast);
    double sum = 0.0;
    int count = 0;
    for (int f = r.first; f <= r.last; ++f) {
        if (isValid(m_values[f])) {
            sum += m_values[f];
            ++count;
        }
    }
    return count > 0 ? sum / count : nullValue();
}

// Two passes, the mean first and then the squared deviations. Divides by count, not count - 1: the
// values 2 and 4 give 1. Without a valid value the result is null rather than 0 / 0.
double LMVGraphValues::computeStd(double fromSecs, double toSecs, bool includeLast) const
{
    const Range r = statRange(fromSecs, toSecs, includeLast);
    double sum = 0.0;
    int count = 0;
    for (int f = r.first; f <= r.last; ++f) {
        if (isValid(m_values[f])) {
            sum += m_values[f];
            ++count;
        }
    }
    if (count == 0)
        return nullValue();
    const double mean = sum / count;
    double squares = 0.0;
    for (int f = r.first; f <= r.last; ++f) {
        if (isValid(m_values[f]))
            squares += (m_values[f] - mean) * (m_values[f] - mean);
    }
    return std::sqrt(squares / count);
}

double LMVGraphValues::computeMin(double fromSecs, double toSecs) const
{
    const Range r = statRange(fromSecs, toSecs, true);
    double best = DBL_MAX;
    bool found = false;
    for (int f = r.first; f <= r.last; ++f) {
        if (isValid(m_values[f]) && m_values[f] < best) {
            best = m_values[f];
            found = true;
        }
    }
    return found ? best : nullValue();
}

double LMVGraphValues::computeMax(double fromSecs, double toSecs) const
{
    const Range r = statRange(fromSecs, toSecs, true);
    double best = -DBL_MAX;
    bool found = false;
    for (int f = r.first; f <= r.last; ++f) {
        if (isValid(m_values[f]) && m_values[f] > best) {
            best = m_values[f];
            found = true;
        }
    }
    return found ? best : nullValue();
}

double LMVGraphValues::computeMaxTime(double fromSecs, double toSecs) const
{
    const Range r = statRange(fromSecs, toSecs, true);
    double best = 0.0;
    int bestFrame = r.first;
    for (int f = r.first; f <= r.last; ++f) {
        // The strict comparison lets the earliest of equal peaks above zero win.
        if (isValid(m_values[f]) && m_values[f] > best) {
            best = m_values[f];
            bestFrame = f;
        }
    }
    return bestFrame / m_fps;
}

// Sums one rectangle per frame above the baseline; values below it add 0 instead of subtracting.
// With zero = 1 at 25 fps, the values 3, null, 0 add 2, 2 and 0, giving 4 / 25 = 0.16. Nulls ahead
// of the first valid value add nothing.
double LMVGraphValues::computeArea(double fromSecs, double toSecs, double zero) const
{
    const Range r = statRange(fromSecs, toSecs, true);
    double sum = 0.0;
    double lastTerm = 0.0;
    bool seenValid = false;
    for (int f = r.first; f <= r.last; ++f) {
        if (isValid(m_values[f])) {
            lastTerm = std::max(0.0, m_values[f] - zero);
            seenValid = true;
            sum += lastTerm;
        } else if (seenValid) {
            sum += lastTerm; // a gap holds the last valid level
        }
    }
    return sum / m_fps;
}

int LMVGraphValues::countValidData(double fromSecs, double toSecs, bool includeLast) const
{
    const Range r = statRange(fromSecs, toSecs, includeLast);
    int count = 0;
    for (int f = r.first; f <= r.last; ++f)
        count += isValid(m_values[f]) ? 1 : 0;
    return count;
}

void LMVGraphValues::clear()
{
    // Assigned rather than cleared: a cleared vector keeps its capacity, and one shared with a
    // copy even makes a new buffer of that capacity (a document giving back its data would keep
    // megabytes of nothing).
    m_values = QVector<double>();
    m_deletedValues = QMap<int, double>();
    m_min = kNoMin;
    m_max = kNoMax;
    edited();
    emit updated();
}

void LMVGraphValues::resize(int numberOfValues)
{
    const int n = std::max(numberOfValues, 0);
    const int old = m_values.size();
    if (n == old)
        return;
    if (n > old) {
        // QVector::resize would fill the new frames with 0.0, which would pass for measurements.
        m_values.insert(old, n - old, nullValue());
    } else {
        m_values.resize(n);
        // The frames cut off may have held an extreme.
        recomputeMinMax();
        edited();
    }
    emit updated();
}

void LMVGraphValues::resizeWithDuration(double length)
{
    resize(frameFromTime(length));
}

// Changes the length at the front, so the newest values stay at the end. Going from 10 to 12
// values puts two nulls in front and returns 2; going from 10 to 7 drops the first three and
// returns -3. The result is thus how far the remaining values moved in frames.
int LMVGraphValues::trimToEnd(int numberOfValues)
{
    const int n = std::max(numberOfValues, 0);
    const int old = m_values.size();
    if (n == old)
        return 0;
    if (n > old) {
        m_values.insert(0, n - old, nullValue());
    } else {
        m_values.remove(0, old - n);
        recomputeMinMax();
    }
    edited(); // every value moves
    emit updated();
    return n - old;
}

int LMVGraphValues::trimToEndWithDuration(double length)
{
    return trimToEnd(frameFromTime(length));
}

double LMVGraphValues::getFirstValidValue() const
{
    // Crossed bounds spare the scan of a series that holds only nulls.
    if (m_values.isEmpty() || m_min > m_max)
        return nullValue();
    for (double v : m_values) {
        if (isValid(v))
            return v;
    }
    return nullValue();
}

double LMVGraphValues::nullValue()
{
    return lmv::NullValue;
}

bool LMVGraphValues::isValid(double value)
{
    // An exact comparison: the marker has to be stored unaltered, and it must be tested for before
    // a value enters any arithmetic.
    return value != lmv::NullValue;
}

void LMVGraphValues::copyFrom(LMVGraphValues *other)
{
    if (!other || other == this)
        return;
    m_fps = other->m_fps;
    m_min = other->m_min;
    m_max = other->m_max;
    // QVector shares its buffer until one side writes, so even a long series is cheap to copy.
    m_values = other->m_values;
    edited();
    emit updated();
}

LMVGraphValues *LMVGraphValues::clone() const
{
    auto *copy = new LMVGraphValues(*this);
    // The copy constructor leaves the parent out, so it is set here. If there is one, Qt deletes
    // the clone together with it; otherwise the caller has to.
    copy->setParent(parent());
    return copy;
}

void LMVGraphValues::recomputeMinMax()
{
    // Reset first, because widen can only push the bounds outwards.
    m_min = kNoMin;
    m_max = kNoMax;
    for (double v : qAsConst(m_values)) {
        if (isValid(v))
            widen(v);
    }
}

// Writes header, rate, bounds and values, the order that operator>> and skipGraphValues rely on.
// The deleted values and the stamp are not stored, so an undo of a deletion doesn't survive
// saving.
QDataStream &operator<<(QDataStream &stream, const LMVGraphValues &v)
{
    stream << LMVGraphValues::StreamMagic << LMVGraphValues::StreamVersion << v.m_fps << v.m_min
           << v.m_max;
    lmv::writeList(stream, v.m_values);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, LMVGraphValues &v)
{
    if (!lmv::readHeader(stream, LMVGraphValues::StreamMagic, LMVGraphValues::StreamVersion))
        return stream;
    double fps = 0.0, min = 0.0, max = 0.0;
    stream >> fps >> min >> max;
    QVector<double> values;
    lmv::readList(stream, values);
    // All or nothing: a damaged stream leaves the series as it was.
    if (stream.status() != QDataStream::Ok)
        return stream;
    // The bounds are taken from the stream, not recomputed, and no signal is emitted; only the new
    // stamp shows that the content was replaced.
    v.m_fps = fps;
    v.m_min = min;
    v.m_max = max;
    v.m_values = values;
    v.edited();
    return stream;
}
