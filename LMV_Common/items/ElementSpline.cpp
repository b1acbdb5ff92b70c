/*
 * Holds an ordered list of knots and draws an interpolating curve through them, while mouse events
 * take the element through creation and editing. The constructor ties splineChanged to
 * computeCPs(), so emitting it after a change to m_knots brings the stored control points up to
 * date. Length and line crossings go through openControlPoints(), which recomputes when the stored
 * set does not fit the knots. Hovering picks the knot that a press then grabs, moves drag it and a
 * release lets it go.
 */
#include "ElementSpline.h"

#include "BezierCurve.h"
#include "GeometryUtils.h"

#include <QDebug>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cfloat>
#include <cmath>

namespace {
// Knots closer than this to the pointer can be grabbed.
constexpr float kKnotGrabDistance = 10.0f;

// An open curve through n knots has 2n-2 control points, and the segment ending at knot i uses
// 2i-2 and 2i-1. A closed one has 2n and begins with the point that leads into knot 0, which
// shifts the indices by one: with 3 knots the closing segment uses 5 and 0. pts must not be empty.
QPainterPath splinePath(const QPolygonF &pts, bool closed)
{
    std::vector<QPointF> cps;
    GeometryUtils::computeCPs(pts, closed, cps);
    const int n = pts.size();
    QPainterPath path(pts[0]);
    if (closed) {
        for (int i = 1; i < n; ++i)
            path.cubicTo(cps[2 * i - 1], cps[2 * i], pts[i]);
        path.cubicTo(cps[2 * n - 1], cps[0], pts[0]);
    } else {
        for (int i = 1; i < n; ++i)
            path.cubicTo(cps[2 * i - 2], cps[2 * i - 1], pts[i]);
    }
    return path;
}
} // namespace

ElementSpline::ElementSpline(QQuickItem *parent)
    : GraphicalElement(parent)
{
    // Within one thread this runs inside the emit, and before slots connected later, so those find
    // fresh control points.
    connect(this, &ElementSpline::splineChanged, this, &ElementSpline::computeCPs);
}

void ElementSpline::addPoint(QPolygonF p)
{
    m_knots << p;
}

void ElementSpline::setPolygon(QPolygonF poly)
{
    m_knots = poly;
    // Old indices could point past the new list or at an unrelated knot.
    m_hoveredKnot = -1;
    m_draggedKnot = -1;
    setState(NORMAL);
    emit splineChanged();
}

void ElementSpline::computeCPs()
{
    GeometryUtils::computeCPs(m_knots, m_closed, m_cps);
}

const std::vector<QPointF> &ElementSpline::openControlPoints(std::vector<QPointF> &scratch) const
{
    const int n = m_knots.size();
    // A size test: it notices added or removed knots, while moved ones rely on splineChanged. The
    // result may refer to scratch, which has to live as long as it is used.
    if (!m_closed && m_cps.size() == size_t(2 * n - 2))
        return m_cps;
    GeometryUtils::computeCPs(m_knots, false, scratch);
    return scratch;
}

double ElementSpline::curveLength() const
{
    const int n = m_knots.size();
    if (n < 2)
        return 0.0;
    if (!m_spline)
        return GeometryUtils::computeLength(m_knots, false);
    std::vector<QPointF> scratch;
    const std::vector<QPointF> &cps = openControlPoints(scratch);
    double total = 0.0;
    // Covers the n-1 segments between consecutive knots; a closing segment is not counted.
    for (int i = 0; i < n - 1; ++i)
        total += BezierCurve(m_knots[i], cps[2 * i], cps[2 * i + 1], m_knots[i + 1]).computeApproxLength(10);
    return total;
}

bool ElementSpline::intersectsLine(const QPointF &p, const QVector2D &d, double &t, double step) const
{
    const int n = m_knots.size();
    if (n < 2)
        return false;
    std::vector<QPointF> scratch;
    const std::vector<QPointF> &cps = openControlPoints(scratch);
    double best = FLT_MAX;
    for (int i = 0; i < n - 1; ++i) {
        const BezierCurve curve(m_knots[i], cps[2 * i], cps[2 * i + 1], m_knots[i + 1]);
        double ti = 0.0;
        // Magnitudes are compared but the sign is kept: crossings at -12 and 30 give -12.
        if (GeometryUtils::lineBezierInters(curve, p, d, ti, step) && std::fabs(ti) < std::fabs(best))
            best = ti;
    }
    // best is still FLT_MAX without a crossing; hits at 10000 or beyond count as none as well, and
    // t is then left untouched.
    if (std::fabs(best) < 10000.0) {
        t = best;
        return true;
    }
    return false;
}

QVector<QPointF> ElementSpline::discretized() const
{
    QVector<QPointF> out;
    GeometryUtils::discretizeSpline(m_knots, m_closed, out);
    return out;
}

void ElementSpline::debugPrint()
{
    qDebug().noquote() << QStringLiteral("ElementSpline: ") + m_name;
}

bool ElementSpline::isNear(const QPoint &pos)
{
    QPointF closest;
    int segment = -1;
    if (GeometryUtils::getClosestPoint(QVector2D(pos), m_spline, m_closed, m_knots, closest, segment) < 0.0f)
        return false;
    return QVector2D(closest - QPointF(pos)).length() < float(2.0 * m_scaleFactor);
}

bool ElementSpline::acceptEdit(QMouseEvent *)
{
    return true;
}

bool ElementSpline::isValidPosition(const QPointF &)
{
    return true;
}

void ElementSpline::hoverMoveEvent(QHoverEvent *event)
{
    const QPoint p = event->pos();
    m_lastPointer = p;
    if (m_state == CREATION)
        m_positionValid = isValidPosition(p);
    // The hovered knot is not searched for during a drag. A knot must be closer than 10 pixels,
    // and the first of equally near ones wins.
    if (m_highlighted && m_draggedKnot < 0) {
        int nearest = -1;
        float best = kKnotGrabDistance;
        for (int i = 0; i < m_knots.size(); ++i) {
            const float d = QVector2D(m_knots[i] - QPointF(p)).length();
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        m_hoveredKnot = nearest;
        update();
    }
}

void ElementSpline::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    const Qt::MouseButton b = event->button();
    if (m_state == CREATION) {
        if (b == Qt::LeftButton) {
            if (m_positionValid)
                m_knots.append(p);
        } else if (b == Qt::RightButton) {
            // The right click adds its own point only for a FreeSpline, and ends creation only
            // with two knots or more; otherwise creation goes on.
            if (m_positionValid && elementType() == FreeSpline)
                m_knots.append(p);
            if (m_knots.size() >= 2 && m_positionValid) {
                setStateQuietly(NORMAL);
                m_positionValid = true;
                // This signal computes the control points, so it has to precede creationCompleted.
                emit splineChanged();
                emit creationCompleted();
            }
        }
    }
    if (m_highlighted && b == Qt::LeftButton && m_hoveredKnot >= 0 && m_hoveredKnot < m_knots.size()) {
        setState(EDITING);
        m_draggedKnot = m_hoveredKnot;
        m_hoveredKnot = -1;
        m_dragOrigin = m_knots[m_draggedKnot];
    }
}

void ElementSpline::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    m_lastPointer = p;
    if (m_state != EDITING)
        return;
    m_positionValid = isValidPosition(p);
    // Within one pixel of where the drag began the knot is left alone, so a plain click does not
    // shift it.
    if (m_draggedKnot >= 0 && m_draggedKnot < m_knots.size()
        && QVector2D(QPointF(p) - m_dragOrigin).length() > 1.0f) {
        m_knots[m_draggedKnot] = p;
        emit splineChanged();
        update();
    }
}

void ElementSpline::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_state != EDITING)
        return;
    // Sent while m_draggedKnot is still set, so a handler can read which knot was held.
    // acceptEdit() lets a subclass withhold the signal; the knot is not put back here.
    if (m_draggedKnot >= 0 && acceptEdit(event))
        emit editingDone();
    m_hoveredKnot = -1;
    m_draggedKnot = -1;
    setState(SELECTED);
}

void ElementSpline::paint(QPainter *painter)
{
    if (!isVisible() || m_knots.isEmpty())
        return;
    painter->save();
    QPen pen(drawingColor(), 2.5 * m_scaleFactor, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    // While creating, the pointer acts as a provisional last knot, so the path is computed from
    // outline and not from m_cps, and is drawn open.
    QPolygonF outline = m_knots;
    const bool creating = m_state == CREATION;
    if (creating)
        outline.append(m_lastPointer);

    if (outline.size() == 1) {
        // A single knot has no curve yet: show where it is.
        painter->drawPoint(outline[0]);
    } else if (!m_spline) {
        painter->drawPolygon(outline, Qt::OddEvenFill);
    } else {
        painter->drawPath(splinePath(outline, m_closed && !creating));
    }

    if (m_highlighted) {
        painter->setPen(QPen(m_modificationColor, 5.0 * m_scaleFactor));
        painter->drawPoints(outline);
        if (m_hoveredKnot >= 0 && m_hoveredKnot < m_knots.size()) {
            painter->setPen(QPen(QColor(QStringLiteral("#0000EE")), 10.0 * m_scaleFactor));
            painter->drawPoint(m_knots[m_hoveredKnot]);
        }
        if (m_draggedKnot >= 0 && m_draggedKnot < m_knots.size()) {
            painter->setPen(QPen(QColor(QStringLiteral("#00EE00")), 10.0 * m_scaleFactor));
            painter->drawPoint(m_knots[m_draggedKnot]);
        }
    }
    painter->restore();
}
