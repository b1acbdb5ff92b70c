/*
 * Draws a per-frame series as a curve with bands, labels, a sweep marker and a value scale, and
 * converts between pixels and seconds or values. A paint finds the visible frames first, then the
 * value range over them, then F, the number of frames that fill the width; bands, curve, marker
 * and texts follow in that order. The curve's points pass from walkCurve through a ColumnReducer,
 * which thins them to what the pixels can show, to the painter or, in the fixed mode, to a kept
 * image that later paints extend. That image and the visible value range are caches tied to the
 * series pointer and its editStamp. The conversions repeat the curve's geometry, so a change to
 * one has to be made in the other.
 */
#include "LMVGraphItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {
// Fractions of the height: the range's maximum lies at 0.15 and its minimum at 0.15 + 0.7 = 0.85,
// so at a height of 200 they are drawn at 30 and 170.
constexpr double kTopMargin = 0.15;
constexpr double kRange = 0.7;
// Lower bound, in seconds, of the full-range window, so that an empty series gives the time
// conversions no zero to divide by.
constexpr double kMinInterval = 1.0 / 30.0;

bool isNumber(const QVariant &v)
{
    switch (static_cast<QMetaType::Type>(v.userType())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A timed interval entry as its list of elements; empty for a null entry.
QVariantList entryElements(const QVariant &entry)
{
    // An entry that cannot become a list gives an empty one as well, so callers need only test the
    // size.
    if (entry.isNull() || !entry.canConvert<QVariantList>())
        return {};
    return entry.toList();
}

// Device pixel columns per unit of x the painter draws (1 on a plain image).
double columnsPerPixel(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    // The length of the transformed x unit vector, which a rotation leaves alone: a scale of 2
    // turned by 90 degrees has m11 = 0 and m12 = 2 and still gives 2.
    const double scale = std::hypot(t.m11(), t.m12());
    return scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
}

// Polylines of a few dozen points that share their end points: the raster engine's stroker slows
// down sharply on one long, self-crossing outline when the pen is wider than a pixel.
constexpr int kChunk = 24;

// Turns a curve's points into polylines, keeping of the points that fall in one pixel column
// only those a column can show, as an oscilloscope does: the first, the lowest, the highest and
// the last, in their order. Thousands of frames on a graph a thousand pixels wide then stroke as
// a few thousand points and look the same; columns of half a pixel keep the antialiased edges.
// Each finished polyline of kChunk + 1 points goes to the sink as it fills (they share their end
// points), so a line can be drawn on as frames arrive and still look as if drawn at once.
class ColumnReducer
{
public:
    using Sink = std::function<void(const QPointF *, int)>;

    // Twice the pixel density makes the half-pixel columns: at density 1, x = 3.2 falls in column
    // 6 and x = 3.6 in column 7.
    explicit ColumnReducer(double columnsPerPixel) : m_columnsPerUnit(2.0 * columnsPerPixel) {}

    // Needed before points are added or a line is ended, since calling an empty std::function
    // throws.
    void setSink(Sink sink) { m_sink = std::move(sink); }

    void add(const QPointF &p, bool newSubPath)
    {
        // Ending the line first closes the open column too, so points on both sides of a gap are
        // not merged even when they share a column.
        if (newSubPath)
            endLine();
        // floor, not a cast, keeps the points just left of 0 in a column of their own: -0.4 goes
        // to -1, where a cast would give 0.
        const double c = std::floor(p.x() * m_columnsPerUnit);
        // Tested for difference, not for growth, so curves that run leftwards or jump back are
        // reduced the same way.
        if (m_count > 0 && c != m_column)
            endColumn();
        if (m_count == 0) {
            m_column = c;
            m_first = m_low = m_high = {p, 0};
        } else {
            // The strict comparison keeps the earliest of equal extremes. In a flat column both
            // stay at position 0, and just the first and last points go out.
            if (p.y() < m_low.p.y())
                m_low = {p, m_count};
            if (p.y() > m_high.p.y())
                m_high = {p, m_count};
        }
        m_last = {p, m_count};
        ++m_count;
    }

    // Ends the current line: its last polyline goes to the sink.
    void endLine()
    {
        // Closing the column can itself complete a polyline, which leaves one shared end point in
        // m_line. The size test drops that point, and also a lone point between two gaps.
        endColumn();
        if (m_line.size() >= 2)
            m_sink(m_line.constData(), m_line.size());
        m_line.clear();
    }

    // What the sink has not had yet: the current line's last points, with the open column's.
    QPolygonF pending() const
    {
        // Works on a copy and leaves the column open, so points added later can still replace its
        // extremes.
        QPolygonF line = m_line;
        columnPoints([&line](const QPointF &p) { line.append(p); });
        return line;
    }

private:
    struct Seen {
        QPointF p;
        // Position within the column, counted from 0. It restores the order of the extremes and
        // shows when two of the kept points are the same one.
        int at;
    };

    // Emits one to four points without repeats. For y values 5, 9, 2, 7 all four go out in that
    // order; for 5, 6, 7 the extremes coincide with the first and last points, so just 5 and 7 do.
    template <typename Out>
    void columnPoints(Out out) const
    {
        if (m_count == 0)
            return;
        out(m_first.p);
        const Seen &a = m_low.at < m_high.at ? m_low : m_high;
        const Seen &b = m_low.at < m_high.at ? m_high : m_low;
        for (const Seen *s : {&a, &b}) {
            if (s->at != 0 && s->at != m_last.at)
                out(s->p);
        }
        if (m_last.at != 0)
            out(m_last.p);
    }

    void endColumn()
    {
        columnPoints([this](const QPointF &p) {
            m_line.append(p);
            // At 25 points the polyline is complete. Removing 24 keeps its last point as the start
            // of the next one, so no gap opens between them.
            if (m_line.size() == kChunk + 1) {
                m_sink(m_line.constData(), m_line.size());
                m_line.remove(0, kChunk);
            }
        });
        // A count of 0 marks the column as closed; m_column then holds an old value that add()
        // does not compare.
        m_count = 0;
    }

    double m_columnsPerUnit;
    Sink m_sink;
    double m_column = 0;
    int m_count = 0;
    Seen m_first{}, m_low{}, m_high{}, m_last{};
    QPolygonF m_line;
};
} // namespace

// The item starts with a series of its own and is its parent, which is how setValues later tells
// it from one that the caller owns.
LMVGraphItem::LMVGraphItem(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_values(new LMVGraphValues(this))
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setAntialiasing(true);
    connectValues();
}

void LMVGraphItem::connectValues()
{
    if (!m_values)
        return;
    // The item is the context of the lambda, so the single disconnect in setValues removes both
    // connections.
    connect(m_values.data(), &LMVGraphValues::updated, this, [this] { update(); });
    connect(m_values.data(), &LMVGraphValues::updated, this, &LMVGraphItem::valuesChanged);
}

void LMVGraphItem::setValues(LMVGraphValues *values)
{
    if (values == m_values)
        return; // re-attaching must not release the item's own series
    if (m_values) {
        disconnect(m_values.data(), nullptr, this, nullptr);
        // Parenthood decides ownership: a series whose parent is this item is deleted when
        // replaced, also if the caller gave it that parent. Deletion is deferred, so code still
        // running in the old series can finish.
        if (m_values->parent() == this) {
            m_values->setParent(nullptr);
            m_values->deleteLater();
        }
    }
    m_values = values;
    connectValues();
    emit valuesChanged();
    // A newly attached series is shown at once rather than at its next change.
    update();
}

double LMVGraphItem::fps() const
{
    return m_values ? m_values->fps() : -1.0;
}

// The setters here do not compare with the old value and do not touch the kept curve image;
// paintCurveLayer finds a changed colour, thickness or direction itself and redraws.
void LMVGraphItem::setColor(const QColor &color) { m_color = color; update(); }
void LMVGraphItem::setThickness(double thickness) { m_thickness = thickness; update(); }
void LMVGraphItem::setMarkerColor(const QColor &color) { m_markerColor = color; update(); }
void LMVGraphItem::setValueLabelsColor(const QColor &color) { m_valueLabelsColor = color; update(); }

void LMVGraphItem::setValueLabelsSize(int pixelSize)
{
    // Zero or a negative size keeps the present one, as QFont accepts only positive pixel sizes.
    if (pixelSize > 0)
        m_valueLabelsFont.setPixelSize(pixelSize);
    update();
}

void LMVGraphItem::setValueLabelsFont(const QString &family)
{
    m_valueLabelsFont.setFamily(family);
    update();
}

void LMVGraphItem::setTimeLabelsColor(const QColor &color) { m_timeLabelsColor = color; update(); }

void LMVGraphItem::setTimeLabelsSize(int pixelSize)
{
    if (pixelSize > 0)
        m_timeLabelsFont.setPixelSize(pixelSize);
    update();
}

void LMVGraphItem::setTimeLabelsFont(const QString &family)
{
    m_timeLabelsFont.setFamily(family);
    update();
}

void LMVGraphItem::setIntervalEvenColor(const QColor &color) { m_intervalEvenColor = color; update(); }
void LMVGraphItem::setIntervalOddColor(const QColor &color) { m_intervalOddColor = color; update(); }
void LMVGraphItem::setIntervalHoverColor(const QColor &color) { m_intervalHoverColor = color; update(); }
void LMVGraphItem::setIntervalBoundaryColor(const QColor &color) { m_intervalBoundaryColor = color; }
void LMVGraphItem::setDirection(const Direction &direction) { m_direction = direction; update(); }
void LMVGraphItem::setVisualize(Visualize visualize) { m_visualize = visualize; update(); }
void LMVGraphItem::setScaling(Scaling scaling) { m_scaling = scaling; update(); }

void LMVGraphItem::setInterval(double interval)
{
    // 0 selects the whole series, see getCurrentInterval. Any other value changes F and with it
    // the horizontal scale of the curve.
    m_interval = interval;
    update();
    emit intervalChanged();
}

void LMVGraphItem::setMin(double min)
{
    m_min = min;
    update();
    emit minChanged();
}

void LMVGraphItem::setMax(double max)
{
    m_max = max;
    update();
    emit maxChanged();
}

void LMVGraphItem::setTranslation(double translation)
{
    m_translation = translation;
    update();
    emit translationChanged();
}

void LMVGraphItem::setMarker(const bool &marker) { m_marker = marker; update(); }
void LMVGraphItem::setValueLabels(const bool &valueLabels) { m_valueLabels = valueLabels; update(); }
void LMVGraphItem::setTimeLabels(const bool &timeLabels) { m_timeLabels = timeLabels; update(); }
void LMVGraphItem::setIntervals(const QList<double> &intervals) { m_intervals = intervals; update(); }
void LMVGraphItem::setTimedIntervals(const QVariantList &timedIntervals) { m_timedIntervals = timedIntervals; update(); }
void LMVGraphItem::setIntervalIndices(const QList<int> &indices) { m_intervalIndices = indices; update(); }
void LMVGraphItem::setIntervalsLabels(bool on) { m_intervalsLabels = on; update(); }
void LMVGraphItem::setDrawIntervals(bool on) { m_drawIntervals = on; update(); }
void LMVGraphItem::setDrawIntervalsBoundaries(bool on) { m_drawIntervalsBoundaries = on; update(); }
void LMVGraphItem::setHoverInterval(int index) { m_hoverInterval = index; }

void LMVGraphItem::addIntervals(QVariantList interval)
{
    // Wrapped in a QVariant so that the list is added as one entry; appending the bare list would
    // add its elements one by one, turning [2, 5] into two entries.
    m_timedIntervals.append(QVariant(interval));
    update();
}

void LMVGraphItem::classBegin()
{
    QQuickPaintedItem::classBegin();
}

void LMVGraphItem::componentComplete()
{
    QQuickPaintedItem::componentComplete();
}

double LMVGraphItem::getCurrentInterval() const
{
    // A negative or NaN interval is returned as it stands; paintCurve tests the F that comes of it
    // before dividing.
    if (m_interval != 0.0)
        return m_interval;
    const double length = m_values ? m_values->length() : 0.0;
    return std::max(length, kMinInterval);
}

bool LMVGraphItem::needsSeries() const
{
    // With an explicit interval the fixed mode spans that many seconds from 0, which needs no
    // series. The other cases depend on the series' length in at least one of the two time
    // conversions.
    return m_interval == 0.0 || m_visualize != FixedVisualize;
}

void LMVGraphItem::computeVisibleFrames(int &first, int &last) const
{
    // The arguments keep their values here and for an unknown mode, so callers set them
    // beforehand. An empty series gives last = -1.
    if (!m_values)
        return;
    const double F = m_values->fps() * getCurrentInterval();
    const int n = m_values->data()->size();
    // Frame counts stay within the series whatever the window (huge or not a number).
    const auto clampFrame = [n](double f) {
        // The cap comes before the cast because converting a double beyond int's range is
        // undefined. NaN fails the comparison and gives 0.
        return f >= 0.0 ? static_cast<int>(std::min<double>(f, n)) : 0;
    };
    switch (m_visualize) {
    case FixedVisualize:
        first = 0;
        // One frame past the right edge, so the curve runs out of the item instead of stopping
        // short: with F = 60, frame 60 lies on the edge and frame 61 is still included.
        last = std::min(n - 1, clampFrame(std::floor(F) + 1));
        break;
    case WrappedVisualize:
        last = n - 1;
        // Rounded down so that the frames span at most one width: with 100 frames and F = 30.5 the
        // range is 69..99.
        first = clampFrame(std::trunc(last - std::floor(F)));
        break;
    case WrappedClearVisualize:
    case ScrollingVisualize:
        last = n - 1;
        // Rounded up so that the line reaches the left edge when scrolling: with 100 frames and F
        // = 30.5 the range is 68..99, and frame 68 lies just outside.
        first = clampFrame(std::trunc(last - std::ceil(F)));
        break;
    }
}

void LMVGraphItem::computeScaling(double &min, double &max, int first, int last) const
{
    // If no valid value is found, these reversed extremes reach the flat case below, where 1.1 *
    // DBL_MAX overflows to infinity. paint() recognises that and leaves out the value texts.
    min = DBL_MAX;
    max = -DBL_MAX;
    switch (m_scaling) {
    case FixedScaling:
        min = m_min + m_translation;
        max = m_max + m_translation;
        break;
    case ComputedScaling:
        if (m_values) {
            min = m_values->min();
            max = m_values->max();
        }
        break;
    case ComputedOnVisibleScaling:
        if (m_values && m_values->data()->size() >= 2 && first < last) {
            const QVector<double> &data = *m_values->data();
            const int from = std::max(first, 0);
            const int end = std::min(last, data.size() - 1);
            // Frames only added since the range was last found: only they are read.
            VisibleRange &known = m_visibleRange;
            int scanFrom = from;
            // Reuse needs the same start and an end that has not moved back: after 0..99, a
            // request for 0..119 reads just 100..119. It relies on editStamp changing whenever
            // frames already read are altered. Once a scrolling window moves its first frame, the
            // range is scanned anew.
            if (known.series == m_values.data() && known.seriesStamp == m_values->editStamp()
                && known.first == from && known.last >= from && known.last <= end) {
                min = known.min;
                max = known.max;
                scanFrom = known.last + 1;
            }
            for (int i = scanFrom; i <= end; ++i) {
                const double v = data.at(i);
                if (!LMVGraphValues::isValid(v))
                    continue;
                min = std::min(min, v);
                max = std::max(max, v);
            }
            // Kept before the flat band below widens the range, so a later extension starts from
            // the values really found.
            if (end >= from)
                known = {m_values.data(), m_values->editStamp(), from, end, min, max};
        }
        break;
    }
    // A fixed range given the wrong way round ends here too and becomes a band around its min: 5
    // and 2 give 4.5 to 5.5.
    if (min >= max) {
        // A flat series: a band of +-10 % around its value; around 0 a fixed -1..1, so the
        // mapping never divides by zero, and a negative value keeps larger values on top.
        const double m = min;
        if (m == 0.0) {
            min = -1.0;
            max = 1.0;
        } else {
            // For a negative value the factors change sides: -10 gives -9 and -11, so the smaller
            // product has to be picked.
            min = std::min(0.9 * m, 1.1 * m);
            max = std::max(0.9 * m, 1.1 * m);
        }
    }
}

double LMVGraphItem::valueToPx(double value, double h) const
{
    if (m_scaling != FixedScaling && !m_values)
        return -1.0;
    int first = 0, last = 0;
    if (m_scaling == ComputedOnVisibleScaling)
        computeVisibleFrames(first, last);
    double min, max;
    computeScaling(min, max, first, last);
    // Not clamped: values outside the range fall in the margins or beyond. With a range of 0..10
    // and a height of 200, 10 gives 30, 5 gives 100 and 0 gives 170.
    return ((1.0 - (value - min) / (max - min)) * kRange + kTopMargin) * h;
}

double LMVGraphItem::pxToValue(double y, double h) const
{
    if (m_scaling != FixedScaling && !m_values)
        return 0.0;
    int first = 0, last = 0;
    if (m_scaling == ComputedOnVisibleScaling)
        computeVisibleFrames(first, last);
    double min, max;
    computeScaling(min, max, first, last);
    // Share of the way from the maximum's line down to the minimum's, the reverse of valueToPx: at
    // a height of 200, y = 100 gives (0.5 - 0.15) / 0.7 = 0.5, the middle of the range.
    const double a = (y / h - kTopMargin) / kRange;
    return (1.0 - a) * max + a * min;
}

double LMVGraphItem::timeToPx(double seconds, double w) const
{
    if (needsSeries() && !m_values)
        return -1.0;
    const double c = getCurrentInterval();
    double x;
    switch (m_visualize) {
    case FixedVisualize:
        x = seconds / c * w;
        break;
    case WrappedVisualize:
    case WrappedClearVisualize:
        // Folds the time into one sweep: with a 10 s window and a width of 100, 23 s gives 230 and
        // then 30. A span that crosses the edge thus ends left of where it starts.
        x = std::fmod(seconds / c * w, w);
        break;
    case ScrollingVisualize:
        // The series' end sits at the right edge: with a length of 50 s and a 10 s window, 45 s
        // lies at half the width. needsSeries() has ruled out a null series here.
        x = (1.0 - (m_values->actual_length() - seconds) / c) * w;
        break;
    default:
        return -1.0;
    }
    return m_direction == InvertedDirection ? w - x : x;
}

double LMVGraphItem::pxToTime(double x, double w) const
{
    if (needsSeries() && !m_values)
        return 0.0;
    const double c = getCurrentInterval();
    const bool inverted = m_direction == InvertedDirection;
    // Mirrored against the same width timeToPx used, so the two stay inverse of each other.
    switch (m_visualize) {
    case FixedVisualize:
        return (inverted ? w - x : x) / w * c;
    case WrappedVisualize:
    case WrappedClearVisualize: {
        const double L = m_values->actual_length();
        const double u = (inverted ? w - x : x) / w;
        const double k = std::trunc(L / c);
        const double f = std::fmod(L, c) / c;
        // Starts from the current sweep, and a position right of the head belongs to the sweep
        // before. With L = 23 and c = 10, k is 2 and f is 0.3: u = 0.2 gives 22 s, while u = 0.5
        // gives 25 - 10 = 15 s. During the first sweep, positions right of the head give negative
        // times.
        double t = u * c + k * c;
        if (u > f)
            t -= c;
        return t;
    }
    case ScrollingVisualize: {
        const double L = m_values->actual_length();
        return L - (inverted ? x : w - x) / w * c;
    }
    }
    return -1.0;
}

void LMVGraphItem::paintIntervals(QPainter *painter, QVector<TimeLabel> &labels, double W, double H)
{
    // Duration bands from time 0.
    struct Band {
        double x0, x1, d;
    };
    QList<Band> bands;
    double s = 0.0;
    for (double d : qAsConst(m_intervals)) {
        // Written as a negation so that NaN is skipped along with zero and negative durations; a
        // skipped entry does not move the bands after it.
        if (!(d > 0.0))
            continue;
        // Each band starts where the one before ended: durations 5 and 10 cover 0..5 and 5..15 s.
        const double x0 = timeToPx(s);
        s += d;
        const double x1 = timeToPx(s);
        bands.append({x0, x1, d});
    }
    int filled = 0;
    for (const Band &b : qAsConst(bands)) {
        // The inverted direction puts x0 right of x1, so the edges are sorted before being cut to
        // the item.
        const double left = std::max(std::min(b.x0, b.x1), 0.0);
        const double right = std::min(std::max(b.x0, b.x1), W);
        if (right - left > 0.0) {
            painter->fillRect(QRectF(left, 0, right - left, H),
                              (filled % 2 == 0) ? m_intervalEvenColor : m_intervalOddColor);
            // Counts just the bands that were filled, so the colours alternate from the first
            // visible one.
            ++filled;
        }
    }
    const QFontMetricsF metrics = painter->fontMetrics();
    if (m_intervalsLabels) {
        for (const Band &b : qAsConst(bands)) {
            const double left = std::max(std::min(b.x0, b.x1), 0.0);
            const double right = std::min(std::max(b.x0, b.x1), W);
            if (!(right - left > 0.0))
                continue;
            const QString text = QStringLiteral("%1s").arg(std::round(b.d));
            // A label that does not fit with 10 units to spare is left out, not shortened.
            if (right - left >= metrics.horizontalAdvance(text) + 10)
                labels.append({QRectF(left, 0, right - left, H), text});
        }
    }
    if (m_drawIntervalsBoundaries) {
        painter->setPen(QPen(m_intervalBoundaryColor, 1));
        for (const Band &b : qAsConst(bands)) {
            for (double x : {b.x0, b.x1}) {
                if (x >= 0.0 && x <= W)
                    painter->drawLine(QPointF(x, 0), QPointF(x, H));
            }
        }
    }

    if (m_timedIntervals.isEmpty())
        return;
    for (int i = 0; i < m_timedIntervals.size(); ++i) {
        const QVariantList e = entryElements(m_timedIntervals.at(i));
        // Filling takes entries of exactly two elements, both of a number type; other entries keep
        // their place in the list, so the colour and hover indices below still match.
        if (e.size() != 2 || !isNumber(e.at(0)) || !isNumber(e.at(1)))
            continue;
        double x0 = timeToPx(e.at(0).toDouble());
        double x1 = timeToPx(e.at(1).toDouble());
        if (x0 > x1)
            std::swap(x0, x1);
        if (x0 > W || x1 < 0)
            continue;
        // Without an index of its own an interval takes the odd colour. The test against 0 also
        // counts negative odd indices as odd, since -1 % 2 is -1.
        const int parity = i < m_intervalIndices.size() ? m_intervalIndices.at(i) : 1;
        QColor fill = (parity % 2 != 0) ? m_intervalOddColor : m_intervalEvenColor;
        if (i == m_hoverInterval)
            fill = m_intervalHoverColor;
        const double left = std::max(x0, 0.0);
        const double right = std::min(x1, W);
        painter->fillRect(QRectF(left, 0, right - left, H), fill);
    }
    if (m_intervalsLabels) {
        for (const QVariant &entry : qAsConst(m_timedIntervals)) {
            const QVariantList e = entryElements(entry);
            if (e.size() < 2)
                continue;
            const double start = e.at(0).toDouble();
            const double end = e.at(1).toDouble();
            const double x0 = timeToPx(start);
            const double x1 = timeToPx(end);
            if (x1 - x0 <= 0.0)
                continue;
            const double left = std::max(x0, 0.0);
            const double right = std::min(x1, W);
            if (right - left <= 0.0)
                continue;
            // Cut to whole seconds, while the duration bands above round: 2.6 s reads "2s" here
            // and "3s" there.
            const QString text = QStringLiteral("%1s").arg(static_cast<qint64>(std::trunc(end - start)));
            if (right - left >= metrics.horizontalAdvance(text) + 10)
                labels.append({QRectF(left, 0, right - left, H), text});
        }
    }
    if (m_drawIntervalsBoundaries) {
        painter->setPen(QPen(m_intervalBoundaryColor, 1));
        for (const QVariant &entry : qAsConst(m_timedIntervals)) {
            const QVariantList e = entryElements(entry);
            if (e.size() < 2)
                continue;
            for (int k = 0; k < 2; ++k) {
                const double x = timeToPx(static_cast<float>(e.at(k).toDouble()));
                if (x >= 0.0 && x <= W)
                    painter->drawLine(QPointF(x, 0), QPointF(x, H));
            }
        }
    }
}

// What is drawn of the fixed display, what it was drawn for, and where drawing goes on.
struct LMVGraphItem::CurveLayer {
    // paintCurveLayer fills this struct with a positional initialiser list, so the order of the
    // fields must match it.
    QImage image;
    quint64 seriesStamp = 0;
    const LMVGraphValues *series = nullptr;
    double W = 0, H = 0, F = 0, min = 0, max = 0, thickness = 0, dpr = 0;
    int first = 0;
    QColor color;
    Direction direction = NormalDirection;
    int nextFrame = 0; // the first frame not handed to the reducer
    // Carried from paint to paint, so a gap at the end of one batch of frames still breaks the
    // line at the start of the next.
    bool newSubPath = true;
    // Holds the open column and the unfinished polyline between paints.
    ColumnReducer reducer{1.0};
};

// Defined here because the unique_ptr needs the complete CurveLayer to delete it, and the header
// just declares that type.
LMVGraphItem::~LMVGraphItem() = default;

QPen LMVGraphItem::curvePen() const
{
    // Shared by the kept layer and the line end drawn over it, so the two match. Bevel joins keep
    // sharp peaks from growing long spikes.
    return QPen(m_color, m_thickness, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

bool LMVGraphItem::paintCurve(QPainter *painter, int first, int last, double min, double max,
                              double F, double W, double H)
{
    switch (m_visualize) {
    case FixedVisualize:
    case WrappedVisualize:
    case WrappedClearVisualize:
    case ScrollingVisualize:
        break;
    default:
        // A wrong mode from a screen must not end the program with measurements unsaved.
        qCritical("Invalid value for LMVGraphItem visualize");
        return false;
    }
    // Refuses zero, negative, NaN and infinite values, since walkCurve divides by F. The false
    // result also keeps paint() from drawing the marker.
    if (!(F > 0.0) || !std::isfinite(F))
        return false;
    // A false result means that nothing was drawn, and the direct way below takes over.
    if (m_visualize == FixedVisualize && paintCurveLayer(painter, first, last, min, max, F, W, H))
        return true;
    painter->setPen(curvePen());
    ColumnReducer reducer(columnsPerPixel(*painter));
    reducer.setSink([painter](const QPointF *points, int count) { painter->drawPolyline(points, count); });
    bool newSubPath = true;
    walkCurve(first, first, last, min, max, F, W, H, newSubPath,
              [&reducer](const QPointF &p, bool newLine) { reducer.add(p, newLine); });
    // Hands over the last, partly filled polyline, which would otherwise not be drawn.
    reducer.endLine();
    return true;
}

// Turns frames into points for the current mode. `first` anchors the geometry, while `from` is
// merely where this walk begins, so a later call can go on from where an earlier one stopped.
template <typename Add>
void LMVGraphItem::walkCurve(int from, int first, int last, double min, double max, double F, double W,
                             double H, bool &newSubPath, Add add) const
{
    const QVector<double> &data = *m_values->data();
    last = std::min(last, data.size() - 1);
    const double range = max - min;
    const double S = last / F;
    // Position of the newest frame within its sweep, above 0 and up to 1: last = 75 and F = 30
    // give S = 2.5 and head = 0.5. A whole S gives 1, the right edge, not 0.
    const double head = S - (std::ceil(S) - 1.0);
    const bool inverted = m_direction == InvertedDirection;

    bool wrapped = false;
    for (int i = std::max(from, 0); i <= last; ++i) {
        const double v = data.at(i);
        if (!LMVGraphValues::isValid(v)) {
            newSubPath = true;
            continue;
        }
        // The same mapping as valueToPx, written out so that the range is not computed again for
        // every frame; the two have to stay equal.
        const double y = H * ((1.0 - (v - min) / range) * kRange + kTopMargin);
        if (!std::isfinite(y)) { // NaN values or an unusable scale
            newSubPath = true;
            continue;
        }
        // Distance behind the newest frame in widths: with last = 75 and F = 30, frame 60 has R =
        // 0.5.
        const double R = (last - i) / F;
        double x = 0.0;
        int restartAt = -1;
        switch (m_visualize) {
        case FixedVisualize:
            // Does not depend on `last`, so points already drawn stay right as frames arrive. The
            // kept layer rests on this.
            x = W * (i - first) / F;
            break;
        case ScrollingVisualize:
            x = W * (1.0 - R);
            break;
        case WrappedClearVisualize:
            // Frames of the sweep before get a negative x and fall left of the item, which leaves
            // the part right of the head empty.
            x = W * (head - R);
            break;
        // With last = 75, F = 30 and head = 0.5, frame 45 has d = -0.5 and is drawn at 0.5. Frame
        // 60 has d = 0: it is first drawn at 1.0 to finish the old sweep, then the walk returns to
        // frame 59, which starts a new line just left of 0, and frame 60 follows at 0.
        case WrappedVisualize: {
            double d = head - R;
            if (!wrapped) {
                if (i == first && d >= 0.0) {
                    wrapped = true; // the whole range lies in the current sweep
                } else if (d < 0.0) {
                    d += 1.0; // the previous sweep, right of the head
                } else {
                    // First frame of the current sweep: the previous sweep's line runs on to the
                    // right edge, then the frame before and this one are drawn again unshifted.
                    d += 1.0;
                    // Set before going back, so the return happens at most once and the loop ends.
                    wrapped = true;
                    restartAt = std::max(i - 2, 0);
                }
            } else if (d < 0.0) {
                newSubPath = true;
            }
            x = W * d;
            break;
        }
        }
        if (inverted)
            x = W - x;
        add(QPointF(x, y), newSubPath);
        newSubPath = false;
        if (restartAt >= 0)
            i = restartAt; // the loop's increment continues at restartAt + 1
    }
}

bool LMVGraphItem::paintCurveLayer(QPainter *painter, int first, int last, double min, double max,
                                   double F, double W, double H)
{
    // The layer is laid 1:1 on the painter's pixels; another transform draws directly.
    if (!painter->worldTransform().isIdentity() || !painter->device())
        return false;
    const double dpr = painter->device()->devicePixelRatioF();
    last = std::min(last, m_values->data()->size() - 1);
    if (!m_curveLayer)
        m_curveLayer = std::make_unique<CurveLayer>();
    CurveLayer &layer = *m_curveLayer;
    // Holds when what was drawn would come out at the same place and in the same look, hence the
    // exact comparisons. The last condition fails when the visible end has moved back, as the
    // layer would then show frames no longer wanted.
    const bool same = !layer.image.isNull() && layer.series == m_values.data()
        && layer.seriesStamp == m_values->editStamp() && layer.W == W && layer.H == H && layer.F == F
        && layer.min == min && layer.max == max && layer.first == first && layer.dpr == dpr
        && layer.color == m_color && layer.thickness == m_thickness && layer.direction == m_direction
        && layer.nextFrame <= last + 1;
    if (!same) {
        // The image is measured in device pixels and rounded up, so a fraction at the edge is
        // covered: a width of 100.5 at a ratio of 2 needs 201 columns.
        const QSize size(int(std::ceil(W * dpr)), int(std::ceil(H * dpr)));
        QImage image = layer.image.size() == size ? layer.image : QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        // Starts over: nextFrame at `first`, a new line, and an empty reducer whose columns match
        // the image's pixel density.
        layer = CurveLayer{image, m_values->editStamp(), m_values.data(), W, H, F, min, max,
                           m_thickness, dpr, first, m_color, m_direction, first, true, ColumnReducer(dpr)};
    }
    const QPen pen = curvePen();
    if (last >= layer.nextFrame) {
        QPainter layerPainter(&layer.image);
        layerPainter.setRenderHints(painter->renderHints());
        layerPainter.setPen(pen);
        layer.reducer.setSink([&layerPainter](const QPointF *points, int count) {
            layerPainter.drawPolyline(points, count);
        });
        // endLine() is not called afterwards, because the line is to go on with the next frames;
        // what the reducer still holds is drawn from pending() below.
        walkCurve(layer.nextFrame, first, last, min, max, F, W, H, layer.newSubPath,
                  [&layer](const QPointF &p, bool newLine) { layer.reducer.add(p, newLine); });
        // The sink refers to the local painter, which ends with this block, while the reducer
        // lives on in the layer.
        layer.reducer.setSink(nullptr);
        layer.nextFrame = last + 1;
    }
    painter->drawImage(QPointF(0, 0), layer.image);
    // The line's end can still change as frames arrive: drawn on top, not kept.
    painter->setPen(pen);
    const QPolygonF pending = layer.reducer.pending();
    if (pending.size() >= 2)
        painter->drawPolyline(pending);
    return true;
}

void LMVGraphItem::paint(QPainter *painter)
{
    if (!m_values || !painter)
        return;
    const double W = width();
    const double H = height();
    const int iw = static_cast<int>(W);
    const int ih = static_cast<int>(H);
    // Compared after truncation, so an item less than one unit wide or high is not painted.
    if (iw <= 0 || ih <= 0)
        return;

    // Texts are drawn last, straight onto the painter, so that they end above bands, lines and
    // curve without a layer of the item's size filled and composited at every paint.
    QVector<TimeLabel> timeLabels;

    int first = 0, last = 0;
    // Has to come before computeScaling, which may read the values of just these frames.
    computeVisibleFrames(first, last);
    double min, max;
    computeScaling(min, max, first, last);
    const double c = getCurrentInterval();
    const double F = m_values->fps() * c;
    painter->setRenderHint(QPainter::Antialiasing, true);

    if (m_drawIntervals)
        paintIntervals(painter, timeLabels, W, H);

    bool curveDrawn = false;
    // A line needs two frames. With fewer, curveDrawn stays false and the marker is left out too,
    // while bands and scale are still drawn.
    if (m_values->data()->size() >= 2)
        curveDrawn = paintCurve(painter, first, last, min, max, F, W, H);

    if (curveDrawn && m_marker
        && (m_visualize == WrappedVisualize || m_visualize == WrappedClearVisualize)) {
        painter->setPen(QPen(m_markerColor, 1));
        // The newest frame's time, folded into the width by timeToPx, puts the marker at the head
        // of the sweep.
        const double x = timeToPx(last / m_values->fps());
        painter->drawLine(QPointF(x, 0), QPointF(x, H));
    }

    bool valueTexts = false;
    double top = 0, bottom = 0;
    if (m_valueLabels) {
        painter->drawLine(QPointF(0, kTopMargin * H), QPointF(10, kTopMargin * H));
        painter->drawLine(QPointF(0, (kTopMargin + kRange) * H), QPointF(10, (kTopMargin + kRange) * H));
        // The range is infinite when no valid value was found; the ticks stay, but there is no
        // number to write beside them.
        if (!std::isinf(max - min)) {
            valueTexts = true;
            top = pxToValue(kTopMargin * H, H);
            bottom = pxToValue((kTopMargin + kRange) * H, H);
        }
    }

    if (timeLabels.isEmpty() && !valueTexts)
        return;
    // Keeps the clip, pens and fonts set below from remaining on the caller's painter.
    painter->save();
    // Texts are clipped to the item as the layer they used to be drawn on was.
    painter->setClipRect(QRectF(0, 0, iw, ih), Qt::IntersectClip);
    if (!timeLabels.isEmpty()) {
        painter->setPen(QPen(m_timeLabelsColor, 1));
        painter->setFont(m_timeLabelsFont);
        for (const TimeLabel &label : qAsConst(timeLabels))
            painter->drawText(label.rect, Qt::AlignHCenter | Qt::AlignBottom, label.text);
    }
    if (valueTexts) {
        painter->setPen(QPen(m_valueLabelsColor, 1));
        painter->setFont(m_valueLabelsFont);
        // The point given is the start of the text's baseline, so the number stands on the tick's
        // level, right where the tick ends.
        painter->drawText(QPointF(10, kTopMargin * H), QString::number(top, 'f', 2));
        painter->drawText(QPointF(10, (kTopMargin + kRange) * H), QString::number(bottom, 'f', 2));
    }
    painter->restore();
}

QImage LMVGraphItem::renderToImage(const QColor &background, int fontPointSize, QImage::Format format)
{
    const int iw = static_cast<int>(width());
    const int ih = static_cast<int>(height());
    // An item without a whole pixel gives a null image, which callers can tell by isNull().
    if (iw <= 0 || ih <= 0)
        return QImage();
    QImage image(iw, ih, format);
    image.fill(background);
    QPainter painter(&image);
    if (fontPointSize > 0) {
        QFont font = painter.font();
        font.setPointSize(fontPointSize);
        painter.setFont(font);
    }
    paint(&painter);
    // Ends painting before the image is handed out, so no painter is still active on it when the
    // caller receives it.
    painter.end();
    return image;
}
