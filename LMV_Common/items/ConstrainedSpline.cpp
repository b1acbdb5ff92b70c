/*
 * Builds a plaque in steps driven by mouse events. Until the first knot exists, findAnchor picks
 * the reference border, the start position and the anchor; later left clicks are checked by
 * isValidPosition before the base class handles them; a right click sets the end on the same
 * border and puts both ends in ascending order. Positions are values along the border as
 * getClosestPoint returns them and discretizeSpline accepts them. Each splineChanged, from the
 * plaque or its border, runs buildArea, and the resulting outline serves painting, hit tests,
 * perimeter and mask.
 */
#include "ConstrainedSpline.h"

#include "CanvasManager.h"
#include "GeometryUtils.h"
#include "StenosisGeometry.h"

#include <QDebug>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// Squared distances of the anchor search: the start value, and how near a border the pointer
// must come for the anchor to be shown.
constexpr float kAnchorSearchStart = 100000.0f;
// As plain distances the two limits are about 316 and 32 units. The start value is the larger one,
// so a search that finds nothing also counts as too far away.
constexpr float kAnchorShowDistance = 1000.0f;

// The region and crossing tests work on these sampled points, not on the exact curve.
QVector<QPointF> openCurve(const ElementSpline *e)
{
    QVector<QPointF> out;
    GeometryUtils::discretizeSpline(e->knots(), false, out);
    return out;
}
} // namespace

ConstrainedSpline::ConstrainedSpline(QQuickItem *parent)
    : ElementSpline(parent)
{
    m_color = QColor(QStringLiteral("#ffffff"));
    // The plaque listens to its own signal, so code that changes the knots has to emit
    // splineChanged to bring the area up to date.
    connect(this, &ElementSpline::splineChanged, this, &ConstrainedSpline::buildArea);
}

// Delegates first, so the colour and the plaque's own connection are in place. The first border
// becomes the reference border; if it is null or not a spline there is none, and the area is then
// closed without a stretch of border.
ConstrainedSpline::ConstrainedSpline(GraphicalElement *border0, GraphicalElement *border1, float start,
                                     float end, QQuickItem *parent)
    : ConstrainedSpline(parent)
{
    addConstraint(border0);
    addConstraint(border1);
    m_referenceBorder = qobject_cast<ElementSpline *>(border0);
    m_startPos = start;
    m_endPos = end;
    // A loaded plaque follows its border like a drawn one.
    if (m_referenceBorder)
        connect(m_referenceBorder, &ElementSpline::splineChanged, this, &ConstrainedSpline::buildArea,
                Qt::UniqueConnection);
}

void ConstrainedSpline::setCanvas(CanvasManager *pCanvas)
{
    m_canvas = pCanvas;
}

void ConstrainedSpline::addConstraint(GraphicalElement *border)
{
    // The entry stays after its border dies and reads as null. Hence constraints() filters, while
    // the emptiness tests in the event handlers count dead borders too.
    m_constraints.emplace_back(border);
}

std::vector<GraphicalElement *> ConstrainedSpline::constraints() const
{
    std::vector<GraphicalElement *> live;
    for (const QPointer<GraphicalElement> &c : m_constraints)
        if (c)
            live.push_back(c);
    return live;
}

std::vector<GraphicalElement *> ConstrainedSpline::otherPlaques() const
{
    std::vector<GraphicalElement *> others;
    // Without a canvas the list is empty, and the checks against other plaques have nothing to
    // compare with.
    if (!m_canvas)
        return others;
    for (GraphicalElement *e : m_canvas->plaques())
        if (e != this)
            others.push_back(e);
    return others;
}

double ConstrainedSpline::computePerimeter()
{
    // Measures the closed outline, border stretch included, in canvas units. The stored
    // m_perimeter is neither read nor changed.
    return GeometryUtils::computeLength(m_areaOutline, true);
}

void ConstrainedSpline::debugPrint()
{
    qDebug().noquote() << QStringLiteral("ConstrainedSpline: ") + m_name;
}

// Restricts the position only when exactly two live spline borders exist; in other cases there is
// no region to test and the position is accepted.
bool ConstrainedSpline::isValidPosition(const QPointF &pos)
{
    const std::vector<GraphicalElement *> borders = constraints();
    if (borders.size() != 2)
        return true;
    const auto *border0 = qobject_cast<ElementSpline *>(borders[0]);
    const auto *border1 = qobject_cast<ElementSpline *>(borders[1]);
    if (!border0 || !border1)
        return true;

    // The vessel region: border 0, then border 1 back to where border 0 began.
    QVector<QPointF> region = openCurve(border0);
    const QVector<QPointF> b = openCurve(border1);
    if (region.size() > 1 && b.size() > 1) {
        // Border 1 must be joined at the end where border 0 stops. With border 0 from (0,0) to
        // (100,0) and border 1 from (0,50) to (100,50), the start of border 0 is 50 from the first
        // point and about 112 from the last, so border 1 is added in reverse: (100,50), then
        // (0,50). Added forwards, the region would cross itself like a bow tie and leave out its
        // two sides.
        const QVector2D a0(region.first());
        if ((a0 - QVector2D(b.first())).length() < (a0 - QVector2D(b.last())).length())
            std::copy(b.crbegin(), b.crend(), std::back_inserter(region));
        else
            region << b;
    }
    if (!QPolygonF(region).containsPoint(pos, Qt::WindingFill))
        return false;

    // The crossing test needs a segment, so it starts once the first knot is placed.
    if (m_referenceBorder && !m_knots.isEmpty() && crossesOtherPlaque(pos))
        return false;
    return true;
}

bool ConstrainedSpline::crossesOtherPlaque(const QPointF &pos) const
{
    QPolygonF formed = m_knots;
    // The candidate is appended to a copy, so the whole chain is tested with the new segment last
    // and the real knots stay untouched.
    formed << pos;
    for (GraphicalElement *other : otherPlaques()) {
        const auto *spline = qobject_cast<ElementSpline *>(other);
        if (!spline)
            continue;
        const QVector<QPointF> curve = openCurve(spline);
        for (int i = 0; i + 1 < formed.size(); ++i) {
            const QVector2D seg(formed[i + 1] - formed[i]);
            const float len = seg.length();
            // Coinciding knots have no direction, and dividing by their length would spoil the
            // intersection test.
            if (len <= 1e-5f)
                continue;
            double t = 0.0;
            if (!GeometryUtils::linePolyLineInters(formed[i], seg / len, curve, t))
                t = 0.0;
            // The direction is a unit vector, so t is a distance from the segment's start. On a
            // segment of length 10, t = 4 is a crossing, while 0 and 10 are mere contacts at the
            // ends and 12 lies beyond it. Contacts must pass, because findAnchor can place a knot
            // exactly on another plaque's end.
            if (t > 1e-5 && t < double(len) - 1e-5)
                return true;
        }
    }
    return false;
}

void ConstrainedSpline::setRefusal(const QString &reason)
{
    if (m_refusal == reason)
        return;
    m_refusal = reason;
    emit refusalChanged();
}

// Works through side effects: a border closer than the start value sets m_referenceBorder,
// m_startPos and m_anchor, even when it is too far for the anchor to be shown. Callers therefore
// have to check the returned distance. At equal distances the earlier border wins.
float ConstrainedSpline::findAnchor(const QPoint &pointer)
{
    float best = kAnchorSearchStart;
    const QVector2D p(pointer);
    for (GraphicalElement *border : constraints()) {
        auto *r = qobject_cast<ElementSpline *>(border);
        if (!r)
            continue;
        QPointF q;
        int segment = -1;
        float c = GeometryUtils::getClosestPoint(p, r->isSpline(), r->isClosed(), r->knots(), q, segment);
        // Inside another plaque's stretch of this border: snap to that plaque's nearer end.
        for (GraphicalElement *other : otherPlaques()) {
            const auto *plaque = qobject_cast<ConstrainedSpline *>(other);
            if (!plaque || plaque->referenceBorder() != r || plaque->knots().isEmpty())
                continue;
            if (c < plaque->startPosition() || c > plaque->endPosition())
                continue;
            // With another plaque from 10 to 20, a pointer at 17 is 7 from the start and 3 from
            // the end, so it snaps to 20 and the last knot; 13 snaps to 10 and the first knot, as
            // does the midpoint 15. This relies on the first knot lying at the start position, the
            // order established when a plaque is finished.
            if (c - plaque->startPosition() > plaque->endPosition() - c) {
                q = plaque->knots().last();
                c = plaque->endPosition();
            } else {
                q = plaque->knots().first();
                c = plaque->startPosition();
            }
        }
        // Measured after the snap, so the borders compete with the points a knot would really get.
        // A negative position is not accepted.
        const float d2 = (p - QVector2D(q)).lengthSquared();
        if (c >= 0.0f && d2 < best) {
            m_referenceBorder = r;
            m_startPos = c;
            m_anchor = q;
            best = d2;
        }
    }
    if (best < kAnchorShowDistance && m_referenceBorder) {
        // Hovering repeats this for the same border, and the unique connection keeps buildArea
        // from running several times per change.
        connect(m_referenceBorder, &ElementSpline::splineChanged, this, &ConstrainedSpline::buildArea,
                Qt::UniqueConnection);
        update();
    }
    return best;
}

void ConstrainedSpline::hoverMoveEvent(QHoverEvent *event)
{
    ElementSpline::hoverMoveEvent(event);
    // Once a knot exists the search must stop, since it would move the start position and could
    // switch the border under a plaque already begun.
    if (!m_constraints.empty() && m_knots.isEmpty())
        findAnchor(event->pos());
}

void ConstrainedSpline::mousePressEvent(QMouseEvent *event)
{
    if (m_state == CREATION && !m_constraints.empty()) {
        const QPoint p = event->pos();
        if (event->button() == Qt::LeftButton && m_knots.isEmpty()) {
            // The first knot is the click itself snapped onto the nearer border, whether or not
            // the pointer hovered there first.
            if (findAnchor(p) >= kAnchorShowDistance || !m_referenceBorder) {
                setRefusal(tr("Start the plaque on one of the two borders."));
                return;
            }
            // The knot is added here and the handler returns, so the base class does not see this
            // click and cannot add the unsnapped point.
            m_knots.append(m_anchor);
            m_positionValid = true;
            setRefusal(QString());
            update();
            return;
        }
        if (event->button() == Qt::LeftButton && m_referenceBorder) {
            m_lastPointer = p;
            // A refused click returns early and leaves the knots alone; an accepted one goes on to
            // the base class at the end of this method.
            m_positionValid = isValidPosition(p);
            if (!m_positionValid) {
                setRefusal(tr("The points of a plaque lie between the two borders and do not cross another plaque."));
                update();
                return;
            }
            setRefusal(QString());
        }
        if (event->button() == Qt::RightButton) {
            // Two knots mean the anchor plus one more point; with fewer, the curve would just join
            // two points of the same border.
            if (m_knots.size() < 2 || !m_referenceBorder) {
                setRefusal(tr("Place at least one point of the plaque before finishing it."));
                return;
            }
            QPointF q;
            int segment = -1;
            const ElementSpline *r = m_referenceBorder;
            const float c = GeometryUtils::getClosestPoint(QVector2D(p), r->isSpline(), r->isClosed(),
                                                           r->knots(), q, segment);
            // The last knot is the point of the reference border nearest the click: the click may
            // lie on the border line itself or just beyond it.
            const bool onBorder = (QVector2D(p) - QVector2D(q)).lengthSquared() < kAnchorShowDistance;
            if (c < 0.0f || (!onBorder && !isValidPosition(p))) {
                setRefusal(tr("A plaque ends on the border it starts from: right-click inside the vessel or on that border."));
                return;
            }
            // Sorted because the plaque may be drawn in either direction along the border.
            const float lo = std::min(c, m_startPos), hi = std::max(c, m_startPos);
            // The plaque may not enclose another one on the same border.
            for (GraphicalElement *other : otherPlaques()) {
                const auto *plaque = qobject_cast<ConstrainedSpline *>(other);
                // Both comparisons are strict. Around a plaque from 10 to 20, a new one from 5 to
                // 25 is refused here, while one from 10 to 25 shares an end and is left to the
                // crossing test.
                if (plaque && plaque->referenceBorder() == r && plaque->startPosition() > lo
                    && plaque->endPosition() < hi) {
                    setRefusal(tr("A plaque cannot enclose another plaque."));
                    return;
                }
            }
            // Tests the snapped point, since that and not the click becomes the last knot.
            if (crossesOtherPlaque(q)) {
                setRefusal(tr("A plaque cannot cross another plaque."));
                return;
            }
            m_endPos = c;
            m_knots.append(q);
            m_positionValid = true;
            // A plaque begun at 40 and ended at 15 is stored as 15 to 40 with its knots reversed,
            // so the first knot still lies at the start position. The snapping and enclosing tests
            // of other plaques depend on this order.
            if (m_endPos < m_startPos) {
                std::swap(m_startPos, m_endPos);
                std::reverse(m_knots.begin(), m_knots.end());
            }
            setRefusal(QString());
            // Emitted before the base class gets the right click, so the area is already built
            // when that handler runs.
            emit splineChanged();
        }
    }
    ElementSpline::mousePressEvent(event);
}

// Rebuilds the outline from nothing; with fewer than two knots it ends up empty, which also clears
// an earlier area.
void ConstrainedSpline::buildArea()
{
    QVector<QPointF> outline;
    // Until the plaque has a curve there is no area.
    if (m_knots.size() >= 2) {
        GeometryUtils::discretizeSpline(m_knots, false, outline);
        if (m_referenceBorder) {
            QVector<QPointF> cut;
            GeometryUtils::discretizeSpline(m_referenceBorder->knots(), m_referenceBorder->controlPoints(),
                                            cut, std::min(m_startPos, m_endPos),
                                            std::max(m_startPos, m_endPos));
            // The cut runs from the lower to the higher position. For a plaque from 15 to 40 the
            // curve stops at 40, so the cut is added backwards, 40 to 15, to close the ring; when
            // the start is the higher position the curve stops at the lower one and the cut is
            // added as it is.
            if (m_startPos > m_endPos)
                outline << cut;
            else
                std::copy(cut.crbegin(), cut.crend(), std::back_inserter(outline));
        }
    }
    m_areaOutline = QPolygonF(outline);
}

cv::Mat ConstrainedSpline::computeMask(QSize size)
{
    // Rows come first in OpenCV, hence height before width. A default QSize is -1 by -1 and is
    // clamped to an empty mask.
    cv::Mat mask = cv::Mat::zeros(std::max(0, size.height()), std::max(0, size.width()), CV_8UC1);
    fillMask(mask);
    return mask;
}

// The mask is not cleared here, so the caller decides what it holds beforehand; an empty outline
// leaves it untouched.
void ConstrainedSpline::fillMask(cv::Mat &mask)
{
    if (!m_areaOutline.isEmpty())
        StenosisGeometry::fillOutline(mask, m_areaOutline);
}

bool ConstrainedSpline::containsPoint(const QPoint &p) const
{
    return m_areaOutline.containsPoint(p, Qt::WindingFill);
}

PlaqueData ConstrainedSpline::plaqueData() const
{
    PlaqueData d;
    d.startPos = m_startPos;
    d.endPos = m_endPos;
    d.knots = m_knots;
    if (m_referenceBorder)
        d.borderName = m_referenceBorder->name();
    d.area = m_area;
    d.perimeter = m_perimeter;
    d.mean = m_mean;
    d.stddev = m_stddev;
    d.skewness = m_skewness;
    d.kurtosis = m_kurtosis;
    d.stenosi = m_stenosi;
    d.stenosi_circ = m_stenosi_circ;
    return d;
}

void ConstrainedSpline::setPlaqueData(const PlaqueData &d)
{
    // Taken as given, without sorting; buildArea handles either order.
    m_startPos = d.startPos;
    m_endPos = d.endPos;
    m_area = d.area;
    m_perimeter = d.perimeter;
    m_mean = d.mean;
    m_stddev = d.stddev;
    m_skewness = d.skewness;
    m_kurtosis = d.kurtosis;
    m_stenosi = d.stenosi;
    m_stenosi_circ = d.stenosi_circ;
    buildArea(); // the positions bound the stretch of border that closes the area
}

// Stores the values without a signal, and the properties have no notifier, so QML bindings on them
// do not refresh by themselves.
void ConstrainedSpline::setStatistics(double area, double perimeter, double mean, double stddev,
                                      double skewness, double kurtosis)
{
    m_area = area;
    m_perimeter = perimeter;
    m_mean = mean;
    m_stddev = stddev;
    m_skewness = skewness;
    m_kurtosis = kurtosis;
}

void ConstrainedSpline::setStenoses(double stenosi, double stenosiCirc)
{
    m_stenosi = stenosi;
    m_stenosi_circ = stenosiCirc;
}

void ConstrainedSpline::paint(QPainter *painter)
{
    ElementSpline::paint(painter);
    if (!isVisible())
        return;
    painter->save();
    // The ring previews where the first knot would go and disappears once that knot exists.
    if (m_referenceBorder && m_knots.isEmpty()) {
        painter->setPen(QPen(QColor(QStringLiteral("#ffff00")), 2.5 * m_scaleFactor));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(m_anchor, 8.0, 8.0);
    }
    // The fill is left out while a knot is being dragged.
    if (!m_areaOutline.isEmpty() && m_draggedKnot < 0) {
        QColor fill = drawingColor();
        painter->setPen(QPen(fill, 2.5 * m_scaleFactor));
        // Made half transparent after the pen was created, so the outline keeps the full colour
        // and the image beneath shows through the fill.
        fill.setAlpha(128);
        painter->setBrush(fill);
        painter->drawPolygon(m_areaOutline, Qt::OddEvenFill);
        painter->setBrush(Qt::NoBrush);
    }
    painter->restore();
}
