/*
 * Builds a free-form outline from clicks, then keeps it as vertices relative to a centre, size and
 * rotation. While the state is CREATION the vertices are item pixels; normalize() turns them into
 * fractions of their bounding box and moves the state to NORMAL. In EDITING, hovering picks a
 * vertex, a press selects it, moves drag it and the release undoes a drag that leaves edges
 * crossing. Leaving EDITING fits the box to the outline again. Painting, measuring and masks map
 * the stored vertices back to pixels, with a spline variant for each.
 */
#include "ROI_Polygon.h"

#include "GeometryUtils.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVector2D>
#include <cfloat>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {
const QColor kCrossingColor(QStringLiteral("#EE0000"));

// Clamping comes before the cast because converting an out-of-range double to int is undefined;
// NaN and infinities become 0.
int toPixel(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::max(-1.0e6, std::min(1.0e6, v)));
}
} // namespace

ROI_Polygon::ROI_Polygon(QQuickItem *parent) : AbstractROI(PolygonROI, parent)
{
    // The right button has to be accepted as well, since it is the one that finishes the outline.
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

void ROI_Polygon::setUseSpline(bool s)
{
    m_useSpline = s;
    emit roiChanged();
}

void ROI_Polygon::setClosed(bool c)
{
    m_closed = c;
    emit roiChanged();
}

// Maps stored vertices to item pixels. QTransform applies the last call first, so a vertex is
// scaled, then rotated, then moved. With centre (200, 100), size 100 x 50 and no rotation, (0.5,
// -0.5) becomes (250, 75).
QTransform ROI_Polygon::vertexTransform() const
{
    QTransform t;
    t.translate(m_roiPosition.x(), m_roiPosition.y());
    t.rotate(m_roiRotation);
    t.scale(m_roiWidth, m_roiHeight);
    return t;
}

QPolygonF ROI_Polygon::getCenteredPolygonRepresentation()
{
    return QTransform::fromScale(m_roiWidth, m_roiHeight).map(m_polygon);
}

// The vertices travel in `values` in their stored, normalised form; setRectExt() reads them back
// in the same order.
RectExt ROI_Polygon::getRectExt()
{
    RectExt r = AbstractROI::getRectExt();
    for (const QPointF &v : qAsConst(m_polygon))
        r.values.append(v);
    return r;
}

// The old vertices are dropped even when `rect` holds another type, which leaves an empty outline
// with the base geometry.
void ROI_Polygon::setRectExt(const QVariant &rect)
{
    AbstractROI::setRectExt(rect);
    m_polygon.clear();
    if (qstrcmp(rect.typeName(), "RectExt") != 0)
        return;
    for (const QVariant &v : rect.value<RectExt>().values)
        m_polygon.append(v.toPointF());
}

bool ROI_Polygon::operator!=(const AbstractROI &other) const
{
    if (AbstractROI::operator!=(other))
        return true;
    const auto *poly = qobject_cast<const ROI_Polygon *>(&other);
    return !poly || poly->m_polygon != m_polygon;
}

void ROI_Polygon::copyFrom(const AbstractROI *other)
{
    if (!other || other == this)
        return;
    AbstractROI::copyFrom(other);
    if (const auto *poly = qobject_cast<const ROI_Polygon *>(other))
        m_polygon = poly->m_polygon;
}

bool ROI_Polygon::isPointInside(const QPoint &pos)
{
    return getXformedPolygonRepresentation().containsPoint(QPointF(pos), Qt::WindingFill);
}

// Unit size, zero position and zero rotation make vertexTransform() the identity, so clicks can be
// stored as plain item pixels until normalize() runs.
void ROI_Polygon::_clear()
{
    m_roiPosition = QPointF(0.0, 0.0);
    m_roiRotation = 0.0;
    m_roiWidth = 1.0;
    m_roiHeight = 1.0;
    m_polygon.clear();
}

void ROI_Polygon::_startCreation()
{
    _clear();
    update();
}

void ROI_Polygon::_duringCreation(const QPoint &p)
{
    Q_UNUSED(p) // the base already keeps it as the rubber-band point
    update();
}

void ROI_Polygon::_exitCreation() {}

void ROI_Polygon::_startEditing()
{
    m_hoveredVertex = -1;
    m_selectedVertex = -1;
}

// Dragged vertices may have left the old bounding box, so the outline is taken to item pixels and
// normalised afresh. If it no longer spans an area, the saved vertices and geometry are put back
// together, as neither is meaningful without the other.
void ROI_Polygon::_exitEditing()
{
    // Fold the rotation into the vertices.
    const QPolygonF previous = m_polygon;
    const QPointF c = m_roiPosition;
    const double w = m_roiWidth, h = m_roiHeight, r = m_roiRotation;
    m_polygon = getXformedPolygonRepresentation();
    m_roiPosition = QPointF(0.0, 0.0);
    m_roiWidth = m_roiHeight = 1.0;
    m_roiRotation = 0.0;
    if (!normalize()) {
        m_polygon = previous;
        m_roiPosition = c;
        m_roiWidth = w;
        m_roiHeight = h;
        m_roiRotation = r;
    }
}

bool ROI_Polygon::normalize()
{
    const QRectF b = m_polygon.boundingRect();
    // The negated comparisons reject NaN as well as zero sizes, and the divisions below rely on
    // that.
    if (m_polygon.size() < 3 || !(b.width() > 0.0) || !(b.height() > 0.0))
        return false;
    setState(NORMAL);
    const QPointF c = b.center();
    for (QPointF &v : m_polygon) {
        // For a box from (100, 50) to (300, 150) the centre is (200, 100), so the corner (300, 50)
        // is stored as (0.5, -0.5).
        v -= c;
        v.rx() /= b.width();
        v.ry() /= b.height();
    }
    m_roiWidth = b.width();
    m_roiHeight = b.height();
    m_roiRotation = 0.0;
    m_roiPosition = c;
    emit roiChanged();
    update();
    return true;
}

bool ROI_Polygon::vertexCrosses(int i) const
{
    const int n = m_polygon.size();
    if (i < 0 || i >= n)
        return false;
    QPolygonF others;
    // Starts at the vertex after i and ends at the one before it, so both ends of this open chain
    // are neighbours of i: with n = 5 and i = 2 the order is 3, 4, 0, 1.
    for (int k = 1; k < n; ++k)
        others.append(m_polygon[(i + k) % n]);
    return GeometryUtils::selfIntersects(others, m_polygon[i], true);
}

void ROI_Polygon::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    // Clicks during creation never reach the base handler. A left click that would cross an
    // existing edge is ignored; a right click that cannot finish the outline leaves the state at
    // CREATION, so more vertices can follow.
    if (m_state == CREATION) {
        if (event->button() == Qt::LeftButton) {
            if (!GeometryUtils::selfIntersects(m_polygon, QPointF(p), false)) {
                m_polygon.append(QPointF(p));
                update();
            }
        } else if (event->button() == Qt::RightButton) {
            if (!GeometryUtils::selfIntersects(m_polygon))
                normalize();
        }
        return;
    }
    AbstractROI::mousePressEvent(event);
    if (m_state == EDITING && event->button() == Qt::LeftButton && m_hoveredVertex != -1
        && m_hoveredVertex < m_polygon.size()) {
        m_selectedVertex = m_hoveredVertex;
        m_hoveredVertex = -1;
        // Keeps the vertex's normalised position from before the drag: moves are measured from it
        // and a rejected drag returns to it.
        m_startCenter = m_polygon[m_selectedVertex];
    }
}

void ROI_Polygon::mouseMoveEvent(QMouseEvent *event)
{
    AbstractROI::mouseMoveEvent(event);
    if (m_state != EDITING || m_selectedVertex < 0 || m_selectedVertex >= m_polygon.size())
        return;
    const QPointF p(event->pos());
    const QPointF o = vertexTransform().map(m_startCenter);
    // Measured from the drag's start, not from the last move, so a click without real movement
    // leaves the vertex alone.
    const float distance = QVector2D(p - o).length();
    if (!(distance > 1.0f))
        return;
    if (m_roiWidth == 0.0 || m_roiHeight == 0.0)
        return;
    // Undoes the rotation first and the scaling second, without the translation because `p - o` is
    // a difference. Unrotated at size 200 x 100, a drag of (20, 10) pixels becomes (0.1, 0.1).
    QTransform inverse;
    inverse.scale(1.0 / m_roiWidth, 1.0 / m_roiHeight);
    inverse.rotate(-m_roiRotation);
    const QPointF d = inverse.map(p - o);
    qDebug() << "distance = " << distance;
    qDebug() << "delta = " << d;
    m_polygon[m_selectedVertex] = m_startCenter + d;
    m_drawingColor = vertexCrosses(m_selectedVertex) ? kCrossingColor : m_defaultColor;
    emit roiChanged();
    update();
}

void ROI_Polygon::mouseReleaseEvent(QMouseEvent *event)
{
    AbstractROI::mouseReleaseEvent(event);
    // Crossing positions are allowed, in the warning colour, while the button is down; only the
    // final one is checked for rejection.
    if (m_state == EDITING && m_selectedVertex >= 0 && m_selectedVertex < m_polygon.size()
        && vertexCrosses(m_selectedVertex)) {
        m_polygon[m_selectedVertex] = m_startCenter; // snap back
        m_drawingColor = m_defaultColor;
        emit roiChanged();
        update();
    }
    m_hoveredVertex = -1;
    m_selectedVertex = -1;
}

void ROI_Polygon::hoverMoveEvent(QHoverEvent *event)
{
    AbstractROI::hoverMoveEvent(event);
    const QPointF p(event->pos());
    if (m_state == CREATION) {
        // Tests the outline as if the pointer were its next vertex, so the colour warns before the
        // click.
        m_drawingColor = GeometryUtils::selfIntersects(m_polygon, p, true) ? kCrossingColor
                                                                           : m_defaultColor;
    } else if (m_state == EDITING && m_selectedVertex == -1) {
        // Picks the nearest vertex less than 10 pixels away; on equal distances the lower index
        // wins. It is skipped during a drag so that the selection stays put.
        const QPolygonF outline = getXformedPolygonRepresentation();
        float best = FLT_MAX;
        m_hoveredVertex = -1;
        for (int i = 0; i < outline.size(); ++i) {
            const float d = QVector2D(outline[i] - p).length();
            if (d < 10.0f && d < best) {
                best = d;
                m_hoveredVertex = i;
            }
        }
        update();
    }
}

// A spline's area is the number of set pixels in a mask of the item's size. A polygon uses the
// shoelace sum: the square (0,0), (10,0), (10,10), (0,10) adds up to 200, giving 100. The absolute
// value makes the clicking direction irrelevant.
double ROI_Polygon::computeArea()
{
    if (m_useSpline) {
        const int w = int(width()), h = int(height());
        const cv::Mat mask = computeMask(QSize(w, h), QRect(0, 0, w, h));
        return mask.empty() ? 0.0 : double(cv::countNonZero(mask));
    }
    const QPolygonF outline = getXformedPolygonRepresentation();
    const int n = outline.size();
    if (n < 2)
        return 0.0;
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const QPointF &a = outline[i];
        const QPointF &b = outline[(i + 1) % n];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::fabs(twice / 2.0);
}

double ROI_Polygon::computePerimeter()
{
    if (m_useSpline) {
        const int w = int(width()), h = int(height());
        const cv::Mat mask = computeMask(QSize(w, h), QRect(0, 0, w, h));
        if (mask.empty())
            return 0.0;
        cv::Mat edges;
        // The spline's length is approximated by the number of edge pixels around the filled mask.
        cv::Canny(mask, edges, 10, 30, 3, false);
        return double(cv::countNonZero(edges));
    }
    return GeometryUtils::computeLength(getXformedPolygonRepresentation(), true);
}

void ROI_Polygon::fillMask(cv::Mat &mask, int offsetX, int offsetY, float scaleX, float scaleY)
{
    QVector<QPointF> outline = m_polygon;
    if (m_useSpline) {
        outline.clear();
        GeometryUtils::discretizeSpline(m_polygon, true, outline);
    }
    if (outline.isEmpty())
        return;
    const QPolygonF mapped = vertexTransform().map(QPolygonF(outline));
    std::vector<cv::Point> pts;
    pts.reserve(size_t(mapped.size()));
    // The offset is in item pixels and is taken off before scaling: x = 150 with offset 100 and
    // scale 0.5 lands on 25.
    for (const QPointF &v : mapped)
        pts.emplace_back(toPixel((v.x() - offsetX) * scaleX), toPixel((v.y() - offsetY) * scaleY));
    const std::vector<std::vector<cv::Point>> polys{pts};
    cv::fillPoly(mask, polys, cv::Scalar(255), cv::LINE_8, 0);
}

void ROI_Polygon::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    AbstractROI::paint(painter);
    const QBrush previous = painter->brush();
    painter->setBrush(Qt::transparent);
    painter->setPen(QPen(QBrush(m_drawingColor), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setRenderHint(QPainter::Antialiasing, true);

    QPolygonF pts = getXformedPolygonRepresentation();
    if (pts.isEmpty()) {
        painter->setBrush(previous);
        return;
    }
    // The pointer acts as a provisional last vertex, so `n` is at least 2 from here on during
    // creation.
    if (m_state == CREATION)
        pts.append(QPointF(m_lastPointer));
    const int n = pts.size();

    if (!m_useSpline) {
        painter->drawPolygon(pts, Qt::OddEvenFill);
    } else {
        const double t = GeometryUtils::Tension;
        QPainterPath path(pts[0]);
        if (m_state == CREATION) {
            QPointF prevCp = pts[0];
            // The end points have only one neighbour and get no computed control points; the first
            // and last curves use the end points themselves instead.
            for (int i = 1; i < n - 1; ++i) {
                QPointF a, b;
                GeometryUtils::computeCPs(pts[i - 1], pts[i], pts[i + 1], a, b, t);
                path.cubicTo(prevCp, a, pts[i]);
                prevCp = b;
            }
            path.cubicTo(prevCp, pts[n - 1], pts[n - 1]);
        } else {
            // Neighbours wrap round, so for n = 4 vertex 0 is shaped by vertices 3 and 1. `in` and
            // `out` are the control points before and after each vertex; a curve runs from out[k -
            // 1] to in[k].
            QVector<QPointF> in(n), out(n);
            for (int i = 0; i < n; ++i)
                GeometryUtils::computeCPs(pts[(i + n - 1) % n], pts[i], pts[(i + 1) % n], in[i],
                                          out[i], t);
            for (int k = 1; k < n; ++k)
                path.cubicTo(out[k - 1], in[k], pts[k]);
            if (m_closed)
                path.cubicTo(out[n - 1], in[0], pts[0]);
        }
        painter->drawPath(path);
    }

    if (m_state == EDITING) {
        painter->setPen(QPen(QColor(QStringLiteral("#00EEEE")), 5));
        painter->drawPoints(pts);
        // The range checks matter because setPolygon() and setRectExt() can shorten the outline
        // without resetting these indexes.
        if (m_hoveredVertex >= 0 && m_hoveredVertex < n) {
            painter->setPen(QPen(QColor(QStringLiteral("#0000EE")), 10));
            painter->drawPoint(pts[m_hoveredVertex]);
        }
        if (m_selectedVertex >= 0 && m_selectedVertex < n) {
            painter->setPen(QPen(QColor(QStringLiteral("#00EE00")), 10));
            painter->drawPoint(pts[m_selectedVertex]);
        }
    }
    painter->setBrush(previous);
}
