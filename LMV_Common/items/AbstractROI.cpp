/*
 * Implements an interactive rectangle drawn over a QML item: it is created by dragging, then
 * moved, resized or rotated through handles, and measured against an image. The region is a
 * centre, a width, a height and an angle in item coordinates, and handles, hit tests, bounding
 * boxes and masks are derived from these four values. A press picks an action and records the
 * starting region, moves rebuild the region from that record, and a release ends the action. Most
 * changes are tried on candidate values with _isValidPosition first and stored only if the rotated
 * outline stays inside the item, so the item needs its size before a region can be set. The state
 * decides which pointer events act and whether handles are painted.
 */
#include "AbstractROI.h"

#include "GeometryUtils.h"

#include <QCursor>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPicture>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QVector2D>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {
const char *kCursorRotate = ":/LMV_Common/images/cursor_rotate.png";
const char *kCursorResizeV = ":/LMV_Common/images/cursor_resize_V.png";
const char *kCursorResizeD = ":/LMV_Common/images/cursor_resize_D.png";
const char *kCursorMove = ":/LMV_Common/images/cursor_move.png";

// Image cursor turned by angle degrees, hot spot at its centre.
QCursor imageCursor(const char *path, double angle)
{
    QPixmap pixmap(QString::fromLatin1(path));
    // A null pixmap means the resource could not be loaded; the plain arrow then keeps the pointer
    // visible.
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    if (angle != 0.0)
        pixmap = pixmap.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    return QCursor(pixmap);
}

// Pixel coordinate of an item coordinate; non-finite or absurd values are kept within a range
// that the rasteriser handles (they lie far outside any image anyway).
int toPixel(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The conversion truncates toward zero: 3.9 becomes 3 and -0.5 becomes 0. Clamping comes first
    // because converting a double outside the range of int is undefined.
    return int(std::max(-1.0e6, std::min(1.0e6, v)));
}

QPen handlePen(const QColor &color, double width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

AbstractROI::AbstractROI(QQuickItem *parent) : AbstractROI(RectangleROI, parent) {}

// Hover events are off by default in a QQuickItem, and without them funcOnHover would not run from
// hoverMoveEvent. Accepting only the left button lets other buttons pass to items below.
AbstractROI::AbstractROI(const ROI_Type &type, QQuickItem *parent)
    : QQuickPaintedItem(parent), m_type(type)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

// A QQuickItem cannot be copied, so this builds a fresh item under the same parent and takes over
// the type and geometry only. Colours, size limits, state and flags keep their initial values.
AbstractROI::AbstractROI(const AbstractROI &other) : AbstractROI(other.m_type, other.parentItem())
{
    copyFrom(&other);
}

// Assignment transfers the geometry alone; the type and parent of this item stay as they are, and
// no signal is emitted.
AbstractROI &AbstractROI::operator=(const AbstractROI &other)
{
    copyFrom(&other);
    return *this;
}

AbstractROI::~AbstractROI() = default;

// --- properties ----------------------------------------------------------------------------------

void AbstractROI::setDefaultColor(const QColor &c)
{
    if (c == m_defaultColor)
        return;
    m_defaultColor = c;
    update();
    emit defaultColorChanged();
}

void AbstractROI::setModificationColor(const QColor &c)
{
    if (c == m_modificationColor)
        return;
    m_modificationColor = c;
    update();
    emit modificationColorChanged();
}

// Common tail of accepted geometry changes. Callers store all new values first, because slots
// connected to roiChanged read the region straight away.
void AbstractROI::geometryChanged_()
{
    update();
    emit roiChanged();
    _setModified();
}

// The new centre is tried together with the present size and angle. A refused value leaves the
// region untouched and emits nothing, so callers must read the position back to learn the outcome.
void AbstractROI::setRoiPosition(const QPointF &p)
{
    if (p == m_roiPosition || !_isValidPosition(p, m_roiWidth, m_roiHeight, m_roiRotation))
        return;
    m_roiPosition = p;
    geometryChanged_();
}

void AbstractROI::setRoiRotation(double a)
{
    // Writing the range test as a negated comparison also refuses NaN, which fails every
    // comparison. Angles are in degrees, from -45 to 45 inclusive.
    if (!m_rotationEnabled || a == m_roiRotation || !(std::fabs(a) <= 45.0)
        || !_isValidPosition(m_roiPosition, m_roiWidth, m_roiHeight, a))
        return;
    m_roiRotation = a;
    geometryChanged_();
}

// Checks only that the outline fits the item. The limits from setSizeLimits are not applied here;
// testValidity reports on them. The centre stays put, so both side edges move.
void AbstractROI::setRoiWidth(double w)
{
    if (w == m_roiWidth || !_isValidPosition(m_roiPosition, w, m_roiHeight, m_roiRotation))
        return;
    m_roiWidth = w;
    geometryChanged_();
}

void AbstractROI::setRoiHeight(double h)
{
    if (h == m_roiHeight || !_isValidPosition(m_roiPosition, m_roiWidth, h, m_roiRotation))
        return;
    m_roiHeight = h;
    geometryChanged_();
}

QPointF AbstractROI::topLeft() const
{
    return getRoiRect().topLeft();
}

// The corner meant here is that of the unrotated rectangle, not the corner seen on screen after
// rotation. It is converted to a centre: with a size of 40x30, a corner at (10, 20) gives the
// centre (30, 35).
void AbstractROI::setTopLeft(const QPointF &p)
{
    if (p == topLeft())
        return;
    qDebug() << "AbstractROI::setTopLeft";
    const QPointF c = p + QPointF(m_roiWidth / 2.0, m_roiHeight / 2.0);
    if (!_isValidPosition(c, m_roiWidth, m_roiHeight, m_roiRotation))
        return;
    m_roiPosition = c;
    geometryChanged_();
}

// Both sides are tested and stored in one step, so a new width is never judged against the old
// height, and listeners get a single roiChanged.
void AbstractROI::setRoiSize(const QPointF &s)
{
    if ((s.x() == m_roiWidth && s.y() == m_roiHeight)
        || !_isValidPosition(m_roiPosition, s.x(), s.y(), m_roiRotation))
        return;
    m_roiWidth = s.x();
    m_roiHeight = s.y();
    geometryChanged_();
}

void AbstractROI::changeState(ROI_State s)
{
    // There is no test for an unchanged state, so stateChanged is emitted even when s equals
    // m_state; setState adds that guard. stateChanged goes out before inEditing follows the new
    // state.
    m_state = s;
    update();
    emit stateChanged();
    setInEditing(s == CREATION || s == EDITING);
}

void AbstractROI::setState(ROI_State s)
{
    if (s == m_state)
        return;
    changeState(s);
}

void AbstractROI::setInEditing(bool e)
{
    if (e == m_inEditing)
        return;
    m_inEditing = e;
    emit inEditingChanged();
}

void AbstractROI::setHovered(bool h)
{
    if (h == m_hovered)
        return;
    m_hovered = h;
    emit hoverStateChanged();
}

void AbstractROI::setModified(bool m)
{
    if (m == m_modified)
        return;
    m_modified = m;
    emit modifiedChanged();
}

void AbstractROI::setRotationEnabled(bool e)
{
    if (e == m_rotationEnabled)
        return;
    m_rotationEnabled = e;
    emit rotationEnabledChanged();
}

// Stores the limits without touching or re-testing the present region. They take effect at the
// next gesture or the next call of testValidity or isValidPosition.
void AbstractROI::setSizeLimits(double minW, double minH, double maxW, double maxH)
{
    m_minWidth = minW;
    m_minHeight = minH;
    m_maxWidth = maxW;
    m_maxHeight = maxH;
}

// Changes made before m_initialized is set do not count as modifications, so filling in a region
// at start-up leaves the flag clear. _startCreation sets m_initialized.
void AbstractROI::_setModified()
{
    if (m_initialized && !m_modified)
        setModified(true);
}

// --- geometry ------------------------------------------------------------------------------------

QRectF AbstractROI::getRoiRect() const
{
    // The position is the centre, so half the size is taken off: centre (50, 40) with size 20x10
    // gives left 40 and top 35. Rotation is ignored here; mappedArea adds it.
    return QRectF(m_roiPosition.x() - m_roiWidth / 2.0, m_roiPosition.y() - m_roiHeight / 2.0,
                  m_roiWidth, m_roiHeight);
}

QTransform AbstractROI::getCurrentTransform() const
{
    QTransform t;
    // QTransform applies the last call first: a point is shifted so that the centre lies at the
    // origin, rotated, then shifted back. The result is a rotation about the centre of the region.
    t.translate(m_roiPosition.x(), m_roiPosition.y());
    t.rotate(m_roiRotation);
    t.translate(-m_roiPosition.x(), -m_roiPosition.y());
    return t;
}

// The outline at its current size, unrotated and centred on the origin. The hit test, the bounding
// box and the mask all start from this polygon.
QPolygonF AbstractROI::getCenteredPolygonRepresentation()
{
    return QPolygonF(QRectF(-m_roiWidth / 2.0, -m_roiHeight / 2.0, m_roiWidth, m_roiHeight));
}

QPolygonF AbstractROI::getXformedPolygonRepresentation()
{
    QTransform t;
    t.translate(m_roiPosition.x(), m_roiPosition.y());
    t.rotate(m_roiRotation);
    return t.map(getCenteredPolygonRepresentation());
}

// Bounding box that the region would have at another centre, size and angle, without changing the
// region. It stretches the current outline instead of building a new one, so the outline's shape
// is kept.
QRectF AbstractROI::getXformedBB(const QPointF &c, double w, double h, double angle)
{
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angle);
    if (m_roiWidth == 0.0 || m_roiHeight == 0.0) {
        // No current size to scale from (after reset): the outline at the asked size.
        return t.map(QPolygonF(QRectF(-w / 2.0, -h / 2.0, w, h))).boundingRect();
    }
    // Scaling is the last call and so acts first, along the region's own axes, before rotation.
    // From a current size of 20x10, an asked size of 40x10 gives the factors 2 and 1.
    t.scale(w / m_roiWidth, h / m_roiHeight);
    return t.map(getCenteredPolygonRepresentation()).boundingRect();
}

QRectF AbstractROI::getXformedBB()
{
    return getXformedBB(m_roiPosition, m_roiWidth, m_roiHeight, m_roiRotation);
}

// Gatekeeper for geometry changes: true if a region with these values would lie inside the item.
// It stores nothing.
bool AbstractROI::_isValidPosition(const QPointF &c, double w, double h, double angle)
{
    if (!(c.x() >= 0.0 && c.y() >= 0.0 && c.x() <= width() && c.y() <= height()))
        return false; // also refuses a non-finite centre
    // A size this small has no extent worth testing, so a centre inside the item is enough.
    if (w < 0.001 || h < 0.001)
        return true;
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(angle))
        return false;
    const QRectF bb = getXformedBB(c, w, h, angle);
    // Right and bottom must stay strictly below the item's size. In an item 100 wide, centre 90
    // with width 20 ends at 100 and is refused, while width 19 ends at 99.5 and passes.
    return bb.left() >= 0.0 && bb.top() >= 0.0 && bb.right() < width() && bb.bottom() < height();
}

// Adds the size limits, bounds included, to the fit test. Note that posTL is handed on as the
// centre, and that scalew and scaleh are a width and a height, not factors.
bool AbstractROI::isValidPosition(QPointF posTL, double scalew, double scaleh, double theta)
{
    if (scalew < m_minWidth || scalew > m_maxWidth || scaleh < m_minHeight || scaleh > m_maxHeight)
        return false;
    return _isValidPosition(posTL, scalew, scaleh, theta);
}

// Checks the stored region against limits and item and signals only when the verdict changes. It
// corrects nothing, and it has to be called again after the limits or the item size change.
bool AbstractROI::testValidity()
{
    const bool v = m_minWidth <= m_roiWidth && m_roiWidth <= m_maxWidth && m_minHeight <= m_roiHeight
        && m_roiHeight <= m_maxHeight
        && _isValidPosition(m_roiPosition, m_roiWidth, m_roiHeight, m_roiRotation);
    if (v != m_valid) {
        m_valid = v;
        emit validStateChanged();
    }
    return m_valid;
}

static void printCurrentConfiguration(const QPointF &c, const QPointF &size, double a)
{
    qDebug().noquote() << "pos = " << c << "\n"
                       << "w = " << size.x() << "\n"
                       << "h = " << size.y() << "\n"
                       << "rot = " << a;
}

// Sets centre, size and angle as one unit, so no intermediate mix of old and new values can be
// refused. Unlike setRoiRotation, it looks neither at m_rotationEnabled nor at the 45 degree
// range.
void AbstractROI::setData(QPointF newCenterPos, QPointF size, double roiRotation)
{
    if (newCenterPos == m_roiPosition && size.x() == m_roiWidth && size.y() == m_roiHeight
        && roiRotation == m_roiRotation)
        return;
    // Unit size first, so that the scale factors of getXformedBB are defined even after reset().
    const double oldWidth = m_roiWidth;
    const double oldHeight = m_roiHeight;
    // With a 1x1 outline, the scale factors equal the requested width and height themselves.
    // Either branch below replaces this temporary size before the function ends.
    m_roiWidth = 1.0;
    m_roiHeight = 1.0;
    if (_isValidPosition(newCenterPos, size.x(), size.y(), roiRotation)) {
        m_roiPosition = newCenterPos;
        m_roiWidth = size.x();
        m_roiHeight = size.y();
        m_roiRotation = roiRotation;
        geometryChanged_();
        return;
    }
    // A refused placement keeps the previous region.
    m_roiWidth = oldWidth;
    m_roiHeight = oldHeight;
    qDebug() << "position not valid: ";
    printCurrentConfiguration(newCenterPos, size, roiRotation);
    qDebug().nospace() << "inside an area of (" << width() << "x" << height() << ")";
}

// Takes a rectangle laid out around the unrotated region and turns it about the region's centre,
// so handles follow the rotation.
QPolygonF AbstractROI::mappedArea(const QRectF &unrotated) const
{
    return getCurrentTransform().map(QPolygonF(unrotated));
}

// A square of 20 units centred on the corner, so half of it lies outside the region. m_scaleFactor
// sizes it: at factor 2, a corner at (100, 50) gives 80 to 120 across and 30 to 70 down.
QPolygonF AbstractROI::topLeftArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.left() - 10 * s, r.top() - 10 * s, 20 * s, 20 * s));
}

QPolygonF AbstractROI::topRightArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.right() - 10 * s, r.top() - 10 * s, 20 * s, 20 * s));
}

QPolygonF AbstractROI::bottomLeftArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.left() - 10 * s, r.bottom() - 10 * s, 20 * s, 20 * s));
}

QPolygonF AbstractROI::bottomRightArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.right() - 10 * s, r.bottom() - 10 * s, 20 * s, 20 * s));
}

// The strip starts 20 units in from each corner while the corner squares reach only 10, which
// leaves a gap between them. At factor 1, a region 100 wide has a strip 60 long.
QPolygonF AbstractROI::topArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.left() + 20 * s, r.top() - 10 * s, r.width() - 40 * s, 20 * s));
}

QPolygonF AbstractROI::bottomArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.left() + 20 * s, r.bottom() - 10 * s, r.width() - 40 * s, 20 * s));
}

QPolygonF AbstractROI::leftArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.left() - 10 * s, r.top() + 20 * s, 20 * s, r.height() - 40 * s));
}

QPolygonF AbstractROI::rightArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    return mappedArea(QRectF(r.right() - 10 * s, r.top() + 20 * s, 20 * s, r.height() - 40 * s));
}

// Frame around the region from 20 to 50 units outside its edges. It starts beyond the handles,
// which reach out only 10 units, so a point on a handle is not in the ring.
QPainterPath AbstractROI::rotationArea() const
{
    const double s = m_scaleFactor;
    const QRectF r = getRoiRect();
    QPainterPath ring;
    ring.addPolygon(mappedArea(r.adjusted(-50 * s, -50 * s, 50 * s, 50 * s)));
    ring.addPolygon(mappedArea(r.adjusted(-20 * s, -20 * s, 20 * s, 20 * s)));
    // With the odd-even rule, a point inside both polygons counts as outside, which cuts the inner
    // one out as a hole.
    ring.setFillRule(Qt::OddEvenFill);
    return ring;
}

bool AbstractROI::isPointInside(const QPoint &pos)
{
    return getXformedPolygonRepresentation().containsPoint(QPointF(pos), Qt::WindingFill);
}

// Compares geometry only, and exactly; regions that differ in type, colour or state count as
// equal.
bool AbstractROI::operator!=(const AbstractROI &other) const
{
    return m_roiPosition != other.m_roiPosition || m_roiWidth != other.m_roiWidth
        || m_roiHeight != other.m_roiHeight || m_roiRotation != other.m_roiRotation;
}

// Raw copy of the geometry, with no fit test, no repaint and no signal. Null and self are ignored.
void AbstractROI::copyFrom(const AbstractROI *other)
{
    if (!other || other == this)
        return;
    m_roiPosition = other->m_roiPosition;
    m_roiWidth = other->m_roiWidth;
    m_roiHeight = other->m_roiHeight;
    m_roiRotation = other->m_roiRotation;
}

// --- value form ----------------------------------------------------------------------------------

int AbstractROI::getVariantType(QVariant variant)
{
    if (!variant.isValid()) {
        qDebug() << "QVariant is NOT VALID!";
        return -1;
    }
    // The type is compared by name, and anything other than a RectExt gives -1, as an invalid
    // variant does.
    if (qstrcmp(variant.typeName(), "RectExt") == 0)
        return variant.value<RectExt>().type;
    return -1;
}

// The position stored in the value is the centre, matching setRectExt, which passes it back to
// setRoiPosition.
RectExt AbstractROI::getRectExt()
{
    RectExt r(m_roiPosition.x(), m_roiPosition.y(), m_roiWidth, m_roiHeight, m_roiRotation);
    r.type = m_type;
    return r;
}

// Accepts a QRectF or a RectExt. Each part passes through its own setter, so a part that does not
// fit is dropped and the others are still applied. With another type the region stays as _clear
// left it.
void AbstractROI::setRectExt(const QVariant &rect)
{
    // Shrinking to 1x1 first lets the new centre be tested without the old size getting in the
    // way. The centre must then be set before the size, because the size is tested around it.
    _clear();
    const char *name = rect.typeName();
    if (name && qstrcmp(name, "QRectF") == 0) {
        const QRectF r = rect.canConvert<QRectF>() ? rect.toRectF() : QRectF();
        setRoiPosition(r.center());
        setRoiSize(QPointF(r.width(), r.height()));
        setRoiRotation(0.0);
    } else if (name && qstrcmp(name, "RectExt") == 0) {
        const RectExt r = rect.value<RectExt>();
        setRoiPosition(r.position);
        setRoiSize(r.size);
        setRoiRotation(r.rotation);
    }
}

// --- state ---------------------------------------------------------------------------------------

void AbstractROI::_clear()
{
    // The angle is left alone. The size becomes 1 and not 0, so that getXformedBB can still divide
    // by it.
    m_roiPosition = QPointF(0.0, 0.0);
    m_roiWidth = 1.0;
    m_roiHeight = 1.0;
}

void AbstractROI::startCreation()
{
    setVisible(true);
    // Key events go to the item with active focus, and without it Escape could not reach
    // keyPressEvent to cancel the creation.
    forceActiveFocus();
    changeState(CREATION);
    _startCreation();
}

// Leaves a 1x1 region at the origin and returns to NORMAL. roiCreated is not emitted, which is how
// listeners can tell a cancelled creation from a finished one.
void AbstractROI::abortCreation()
{
    _clear();
    if (m_state != NORMAL)
        changeState(NORMAL);
    emit roiChanged();
    _setModified();
    update();
    setFocus(false);
}

void AbstractROI::startEditing()
{
    if (m_state != EDITING)
        changeState(EDITING);
    _startEditing();
}

void AbstractROI::exitEditing()
{
    if (m_state != NORMAL)
        changeState(NORMAL);
    _exitEditing();
}

// Zero size marks the absence of a region, a case that getXformedBB handles separately. In
// VISIBLE_ONLY, hover tests and handles are off. No roiChanged is emitted.
void AbstractROI::reset()
{
    m_roiPosition = QPointF(0.0, 0.0);
    m_roiRotation = 0.0;
    m_roiWidth = 0.0;
    m_roiHeight = 0.0;
    if (m_state != VISIBLE_ONLY)
        changeState(VISIBLE_ONLY);
}

void AbstractROI::_startCreation()
{
    setVisible(false);
    _clear();
    // Must come before _setModified, which does nothing until this flag is set.
    m_initialized = true;
    setVisible(true);
    emit roiChanged();
    _setModified();
    update();
}

// Spans the region between the press point, held in m_startCenter, and the pointer. The signed
// offsets give the direction: from (50, 50) to (20, 90) they are -30 and 40, so the size is 30x40
// and the centre (35, 70).
void AbstractROI::_duringCreation(const QPoint &p)
{
    // Kept because _exitCreation works out the final region from the last pointer position again.
    m_creationPointer = p;
    const double dx = std::max(-m_maxWidth, std::min(m_maxWidth, p.x() - m_startCenter.x()));
    const double dy = std::max(-m_maxHeight, std::min(m_maxHeight, p.y() - m_startCenter.y()));
    m_roiWidth = std::fabs(dx);
    m_roiHeight = std::fabs(dy);
    m_roiPosition = m_startCenter + QPointF(dx, dy) / 2.0;
    emit roiChanged();
    _setModified();
    update();
}

// Ends the drag. A press with almost no movement gives a region of minimum size and
// roiCreated(true), so listeners can tell a plain click from a drawn region.
void AbstractROI::_exitCreation()
{
    bool nullRoi = false;
    if (m_roiWidth <= 1.0 && m_roiHeight <= 1.0) {
        m_roiWidth = m_minWidth;
        m_roiHeight = m_minHeight;
        nullRoi = true;
    } else {
        double dx = m_creationPointer.x() - m_startCenter.x();
        double dy = m_creationPointer.y() - m_startCenter.y();
        // A side that is too short grows away from the press point in the direction of the drag:
        // with a minimum of 10, an offset of -3 becomes -10. An offset of zero grows toward
        // positive values.
        dx = dx < 0.0 ? std::min(dx, -m_minWidth) : std::max(dx, m_minWidth);
        dy = dy < 0.0 ? std::min(dy, -m_minHeight) : std::max(dy, m_minHeight);
        m_roiWidth = std::fabs(dx);
        m_roiHeight = std::fabs(dy);
        m_roiPosition = m_startCenter + QPointF(dx, dy) / 2.0;
    }
    if (m_state != NORMAL)
        changeState(NORMAL);
    emit roiChanged();
    emit roiCreated(nullRoi);
    _setModified();
    update();
    setFocus(false);
}

void AbstractROI::_startEditing() {}

void AbstractROI::_exitEditing() {}

// Records the present region as the baseline from which the resize functions compute.
void AbstractROI::_initAction()
{
    m_startCenter = m_roiPosition;
    m_startSize = QPointF(m_roiWidth, m_roiHeight);
    m_grabOffset = QPointF();
}

void AbstractROI::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // QML property values are assigned by this point, so the drawing colour picks up a default
    // colour set in QML.
    m_drawingColor = m_defaultColor;
}

// --- pointer -------------------------------------------------------------------------------------

bool AbstractROI::funcOnHover(QPoint pos)
{
    // Hit tests run only in NORMAL. CREATION and EDITING report true at once, and other states
    // return the previous hover flag unchanged.
    m_lastPointer = pos;
    if (m_state == CREATION) {
        setCursor(Qt::ArrowCursor);
        update();
        return true;
    }
    if (m_state == EDITING)
        return true;
    if (m_state != NORMAL)
        return m_hovered;

    const QPointF p(pos);
    bool h = getXformedPolygonRepresentation().containsPoint(p, Qt::WindingFill);
    // Stored because paint uses it to choose between rotation arcs and corner squares.
    m_inRotationRing = rotationArea().contains(p);

    const double rot = m_roiRotation;
    // Edges are tested before corners, then the ring, then the inside. mousePressEvent ranks them
    // the same way, so the cursor announces the action that a press would start; keep both in
    // step.
    if (topArea().containsPoint(p, Qt::WindingFill) || bottomArea().containsPoint(p, Qt::WindingFill)) {
        setCursor(imageCursor(kCursorResizeV, rot));
        h = true;
    } else if (leftArea().containsPoint(p, Qt::WindingFill) || rightArea().containsPoint(p, Qt::WindingFill)) {
        // The vertical resize image serves the side edges too, turned by 90 degrees. Adding the
        // region's angle keeps the arrow square to the rotated edge.
        setCursor(imageCursor(kCursorResizeV, rot + 90.0));
        h = true;
    } else if (topLeftArea().containsPoint(p, Qt::WindingFill)
               || bottomRightArea().containsPoint(p, Qt::WindingFill)) {
        setCursor(imageCursor(kCursorResizeD, rot + 90.0));
        h = true;
    } else if (topRightArea().containsPoint(p, Qt::WindingFill)
               || bottomLeftArea().containsPoint(p, Qt::WindingFill)) {
        setCursor(imageCursor(kCursorResizeD, rot));
        h = true;
    } else if (m_rotationEnabled && m_inRotationRing) {
        setCursor(imageCursor(kCursorRotate, 0.0));
    } else if (isPointInside(pos)) {
        setCursor(imageCursor(kCursorMove, 0.0));
    } else {
        setCursor(Qt::ArrowCursor);
    }
    // The handles count as hovered although they reach outside the outline. The rotation ring
    // changes the cursor but does not set the flag.
    setHovered(h);
    update();
    return m_hovered;
}

void AbstractROI::hoverMoveEvent(QHoverEvent *event)
{
    funcOnHover(event->pos());
}

// Chooses the action for the coming drag and freezes the starting centre and size. In CREATION it
// plants the first corner instead.
void AbstractROI::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    if (m_state == NORMAL && event->button() == Qt::LeftButton) {
        m_drawingColor = m_modificationColor;
        m_pressPoint = p;
        m_grabOffset = QPointF();
        m_startCenter = m_roiPosition;
        m_startSize = QPointF(m_roiWidth, m_roiHeight);
        const QPointF pf(p);
        // The order must match the action values from TopEdge to BottomRightCorner, because the
        // loop uses the action itself as the index.
        const QPolygonF areas[] = {topArea(), bottomArea(), leftArea(), rightArea(),
                                   topLeftArea(), topRightArea(), bottomLeftArea(), bottomRightArea()};
        m_action = NoAction;
        for (int a = TopEdge; a <= BottomRightCorner; ++a) {
            if (areas[a].containsPoint(pf, Qt::WindingFill)) {
                m_action = a;
                // Distance of the pointer from the middle of the handle. mouseMoveEvent uses it to
                // limit the handle, not the pointer, to the item. An edge keeps only one
                // component.
                const QPointF offset = pf - areas[a].boundingRect().center();
                if (a == TopEdge || a == BottomEdge)
                    m_grabOffset = QPointF(0.0, offset.y());
                else if (a == LeftEdge || a == RightEdge)
                    m_grabOffset = QPointF(offset.x(), 0.0);
                else
                    m_grabOffset = offset;
                break;
            }
        }
        if (m_action == NoAction) {
            if (m_rotationEnabled && rotationArea().contains(pf)) {
                m_action = Rotate;
                // Angle of the pointer seen from the centre, measured from the vertical: a point
                // 10 right of and 10 above the centre gives atan(10 / -10), or -45 degrees. At the
                // centre's own height the division gives infinity and atan 90 degrees in
                // magnitude.
                m_previousAngle =
                    qRadiansToDegrees(std::atan((p.x() - m_roiPosition.x()) / (p.y() - m_roiPosition.y())));
            } else if (isPointInside(p)) {
                m_action = Move;
                // drag subtracts this offset again, so the region does not jump to centre itself
                // on the pointer.
                m_grabOffset = pf - m_roiPosition;
                emit leftClicked();
            } else {
                m_drawingColor = m_defaultColor;
            }
        }
        update();
    } else if (m_state == CREATION && event->button() == Qt::LeftButton) {
        m_drawingColor = m_modificationColor;
        m_roiWidth = 1.0;
        m_roiHeight = 1.0;
        // During creation m_startCenter holds the fixed corner, not a centre. The half-pixel shift
        // below puts the top-left of the 1x1 start region on the pressed point.
        m_startCenter = p;
        m_roiPosition = QPointF(p) + QPointF(0.5, 0.5);
        // With no rotation, the pointer's offsets along x and y are directly the sides of the
        // region, as _duringCreation assumes.
        m_roiRotation = 0.0;
        m_grabOffset = QPointF();
        update();
    }
}

void AbstractROI::mouseMoveEvent(QMouseEvent *event)
{
    QPoint p = event->pos();
    const QPointF g = m_grabOffset;
    // Keeps the grabbed point at least one unit inside the item. With width 200 and a grab offset
    // of 5, x is held between 6 and 204, so the handle's middle stays between 1 and 199.
    p.setX(std::max(p.x(), int(g.x() + 1.0)));
    p.setX(std::min(p.x(), int(width() + g.x() - 1.0)));
    p.setY(std::max(p.y(), int(g.y() + 1.0)));
    p.setY(std::min(p.y(), int(height() + g.y() - 1.0)));
    m_lastPointer = p;
    event->setAccepted(false);

    if (m_state == CREATION) {
        _duringCreation(p);
        return;
    }
    if (m_state != NORMAL || m_action == NoAction || p == m_pressPoint)
        return;
    // Raised only once the pointer has really moved, so a plain click does not report editing.
    setInEditing(true);
    // The displacement is counted from the press, not from the previous event. The resize
    // functions add it to the size at the press, so rounding errors do not build up.
    const QPoint d = p - m_pressPoint;
    switch (m_action) {
    case TopEdge: _resizeH(-1.0f, d); break;
    case BottomEdge: _resizeH(1.0f, d); break;
    case LeftEdge: _resizeW(-1.0f, d); break;
    case RightEdge: _resizeW(1.0f, d); break;
    case TopLeftCorner: _resizeWH(-1.0f, -1.0f, d); break;
    case TopRightCorner: _resizeWH(1.0f, -1.0f, d); break;
    case BottomLeftCorner: _resizeWH(-1.0f, 1.0f, d); break;
    case BottomRightCorner: _resizeWH(1.0f, 1.0f, d); break;
    case Move:
        drag(p);
        // drag works from absolute positions, so moving the press point on does not affect the
        // result; it only makes a repeated event at the same place return early.
        m_pressPoint = p;
        break;
    case Rotate: rotationStep(p); break;
    default: break;
    }
}

void AbstractROI::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (m_state == CREATION) {
        _exitCreation();
        m_drawingColor = m_defaultColor;
        return;
    }
    // The action is Move from the press onwards, so endDrag follows a click inside the region even
    // when nothing was dragged.
    if (m_action == Move)
        emit endDrag();
    m_action = NoAction;
    setInEditing(false);
    m_drawingColor = m_defaultColor;
    update();
}

void AbstractROI::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (isPointInside(event->pos()))
        emit doubleClicked();
}

void AbstractROI::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_state == CREATION) {
        abortCreation();
        event->accept();
        return;
    }
    // Ignored keys travel on to the parent item, so shortcuts there keep working.
    event->ignore();
}

// Unit vector along one of the region's own axes, turned into item coordinates. At 30 degrees the
// outward direction of the top edge, (0, -1), becomes about (0.5, -0.87).
static QVector2D rotatedAxis(float x, float y, double angle)
{
    const QPointF a = QTransform().rotate(angle).map(QPointF(x, y));
    return QVector2D(a);
}

// Drags the top (sign -1) or bottom (sign 1) edge while the opposite edge stays still. The
// pointer's movement is projected on the edge's outward direction, so sideways movement has no
// effect.
void AbstractROI::_resizeH(float sign, const QPoint &d)
{
    const QVector2D u = rotatedAxis(0.0f, sign, m_roiRotation);
    float k = QVector2D::dotProduct(QVector2D(d), u);
    const double h0 = m_startSize.y();
    double h = k + h0;
    if (h < m_minHeight) {
        h = m_minHeight;
        // The shift must be recomputed with the clamped height; otherwise the centre would keep
        // moving and push the opposite edge along once the limit is reached.
        k = float(m_minHeight - h0);
    }
    if (h > m_maxHeight) {
        h = m_maxHeight;
        k = float(m_maxHeight - h0);
    }
    // Moving the centre by half the growth holds the far edge. For the top edge with centre y 100,
    // height 40 and a pull of 10 upwards, the height is 50 and the centre 95, so the bottom stays
    // at 120.
    const QPointF c = m_startCenter + (u * (k / 2.0f)).toPointF();
    if (!_isValidPosition(c, m_roiWidth, h, m_roiRotation))
        return;
    m_roiHeight = h;
    m_roiPosition = c;
    geometryChanged_();
}

void AbstractROI::_resizeW(float sign, const QPoint &d)
{
    const QVector2D u = rotatedAxis(sign, 0.0f, m_roiRotation);
    // Unlike in _resizeH, the projection is cut to whole units: a pull of 7 along x at 30 degrees
    // projects to 6.06 and widens the region by 6.
    float k = std::trunc(QVector2D::dotProduct(QVector2D(d), u));
    const double w0 = m_startSize.x();
    double w = k + w0;
    if (w < m_minWidth) {
        w = m_minWidth;
        k = std::trunc(float(m_minWidth - w0));
    }
    if (w > m_maxWidth) {
        w = m_maxWidth;
        k = std::trunc(float(m_maxWidth - w0));
    }
    const QPointF c = m_startCenter + (u * (k / 2.0f)).toPointF();
    if (!_isValidPosition(c, w, m_roiHeight, m_roiRotation))
        return;
    m_roiWidth = w;
    m_roiPosition = c;
    geometryChanged_();
}

// Drags a corner with the opposite one fixed. Width and height are projected and clamped
// independently along the region's two axes, so one can sit at its limit while the other still
// follows the pointer.
void AbstractROI::_resizeWH(float signX, float signY, const QPoint &d)
{
    const QVector2D ux = rotatedAxis(signX, 0.0f, m_roiRotation);
    const QVector2D uy = rotatedAxis(0.0f, signY, m_roiRotation);
    float kx = QVector2D::dotProduct(QVector2D(d), ux);
    float ky = QVector2D::dotProduct(QVector2D(d), uy);
    const double w0 = m_startSize.x();
    const double h0 = m_startSize.y();
    double w = kx + w0;
    double h = ky + h0;
    if (w < m_minWidth) {
        w = m_minWidth;
        kx = float(m_minWidth - w0);
    }
    if (w > m_maxWidth) {
        w = m_maxWidth;
        kx = float(m_maxWidth - w0);
    }
    if (h < m_minHeight) {
        h = m_minHeight;
        ky = float(m_minHeight - h0);
    }
    if (h > m_maxHeight) {
        h = m_maxHeight;
        ky = float(m_maxHeight - h0);
    }
    const QPointF c = m_startCenter + (ux * (kx / 2.0f)).toPointF() + (uy * (ky / 2.0f)).toPointF();
    // Both sides are judged together: if either would leave the item, the whole step is dropped
    // and the last accepted region remains.
    if (!_isValidPosition(c, w, h, m_roiRotation))
        return;
    m_roiWidth = w;
    m_roiHeight = h;
    m_roiPosition = c;
    geometryChanged_();
}

void AbstractROI::drag(const QPoint &p)
{
    // Removing the grab offset turns the pointer position into the wanted centre.
    const QPointF n = QPointF(p) - m_grabOffset;
    const bool sizeOk = m_roiWidth >= m_minWidth && m_roiWidth <= m_maxWidth
        && m_roiHeight >= m_minHeight && m_roiHeight <= m_maxHeight;
    if (sizeOk && _isValidPosition(n, m_roiWidth, m_roiHeight, m_roiRotation)) {
        m_roiPosition = n;
    } else {
        // Slide along the border instead of leaving the item.
        const QRectF bb = getXformedBB();
        const QPointF shift = n - m_roiPosition;
        const QRectF moved = bb.translated(float(shift.x()), float(shift.y()));
        // Clamps the left side of the bounding box. In an item 200 wide, a box 40 wide moved to
        // left 180 is held at 159, so its right side ends at 199, inside the strict limit of
        // _isValidPosition.
        const int left = std::min(std::max(0, int(moved.left())), int(width() - 1.0 - moved.width()));
        const int top = std::min(std::max(0, int(moved.top())), int(height() - 1.0 - moved.height()));
        // The box and the centre move together, so the correction found for the box is added to
        // the centre. Clamping x and y separately lets the region slide along one border.
        m_roiPosition += QPointF(left - bb.left(), top - bb.top());
    }
    emit roiChanged();
    _setModified();
    update();
}

// Turns the region by the change in pointer angle since the previous event, so it does not jump to
// the pointer when the drag starts.
void AbstractROI::rotationStep(const QPoint &p)
{
    const double a =
        qRadiansToDegrees(std::atan((p.x() - m_roiPosition.x()) / (p.y() - m_roiPosition.y())));
    if (std::isnan(a))
        return; // the pointer on the centre has no angle
    double r = m_previousAngle - a + m_roiRotation;
    // Updated before the fit test, so a refused step is not made up for later.
    m_previousAngle = a;
    // atan repeats every 180 degrees and jumps when the pointer crosses the centre's height. From
    // 89 to -89 with a rotation of 10, the sum is 188; taking off 180 leaves 8, the true 2 degree
    // turn.
    if (r > 90.0)
        r -= 180.0;
    if (r < -90.0)
        r += 180.0;
    // Same range as in setRoiRotation.
    r = std::max(-45.0, std::min(45.0, r));
    if (!_isValidPosition(m_roiPosition, m_roiWidth, m_roiHeight, r))
        return;
    m_roiRotation = r;
    geometryChanged_();
}

// --- painting ------------------------------------------------------------------------------------

void AbstractROI::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Outside NORMAL nothing is drawn here, which leaves the picture in updatePaintNode empty.
    if (m_state != NORMAL)
        return;
    const QPen yellow = handlePen(QColor(QStringLiteral("#ffff00")), 2.5 * m_scaleFactor);
    const QPen magenta = handlePen(QColor(QStringLiteral("#ff00ff")), 2.5 * m_scaleFactor);
    if (m_rotationEnabled && m_inRotationRing) {
        painter->setPen(magenta);
        const struct
        {
            QPolygonF area;
            double start;
        } arcs[] = {{topRightArea(), 0.0}, {topLeftArea(), 90.0}, {bottomLeftArea(), 180.0},
                    {bottomRightArea(), 270.0}};
        // Qt measures arcs counter-clockwise in sixteenths of a degree, while a positive item
        // rotation is clockwise, hence the subtraction. The span of 1440 is 90 degrees, one
        // quarter circle per corner.
        for (const auto &arc : arcs)
            painter->drawArc(arc.area.boundingRect(), int((arc.start - m_roiRotation) * 16.0), 1440);
    } else if (m_hovered || m_action != NoAction) {
        const QPolygonF corners[] = {topLeftArea(), topRightArea(), bottomLeftArea(), bottomRightArea()};
        for (int i = 0; i < 4; ++i) {
            // The corners are listed in the order of the action values from TopLeftCorner, so
            // adding i finds the one being dragged. The action test above keeps the handles
            // visible during a drag even when the hover flag is false.
            painter->setPen(m_action == TopLeftCorner + i ? yellow : magenta);
            painter->drawPolygon(corners[i]);
        }
    }
}

QSGNode *AbstractROI::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    QQuickWindow *w = window();
    const bool software = w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    // The cast tells the image node made below from the node that QQuickPaintedItem creates, since
    // either may be the old node.
    auto *drawn = dynamic_cast<QSGImageNode *>(oldNode);
    if (!software) {
        // The base class expects a node of its own kind, so an image node left from the software
        // path is deleted and null is passed on.
        if (drawn) {
            delete drawn;
            oldNode = nullptr;
        }
        return QQuickPaintedItem::updatePaintNode(oldNode, data);
    }
    // The software scene graph: what the ROI draws is kept in an image only as large as the
    // drawing, in item pixels as a painted item would hold it (so it shows the same), instead of
    // an image of the whole item, which covers the whole picture and was scaled and blended over
    // it at every video frame.
    if (oldNode && !drawn)
        delete oldNode;
    // Recording the drawing first gives its extent before an image is allocated.
    QPicture picture;
    {
        QPainter p(&picture);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform,
                         smooth());
        paint(&p);
    }
    // Pens are a few pixels wide, antialiased and square-capped past their path.
    const double margin = 3.0 * std::max(1.0, m_scaleFactor) + 2.0;
    // The margin makes room for pen strokes past their path. The result is clipped to the item and
    // rounded outwards to whole pixels, so no partly covered pixel is cut off.
    const QRect bounds = (QRectF(picture.boundingRect()).adjusted(-margin, -margin, margin, margin)
                          & QRectF(0, 0, width(), height()))
                             .toAlignedRect();
    // With nothing to show the node is removed altogether. The old node belongs to this function,
    // so it must be deleted before returning null.
    if (picture.isNull() || bounds.isEmpty()) {
        delete drawn;
        return nullptr;
    }
    QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // Moves the top-left of the bounds to the image's origin, since the picture was recorded
        // in item coordinates.
        p.translate(-bounds.topLeft());
        p.drawPicture(QPointF(0, 0), picture);
    }
    if (!drawn) {
        drawn = w->createImageNode();
        // Without ownership, the texture would not be deleted along with the node.
        drawn->setOwnsTexture(true);
    }
    drawn->setTexture(w->createTextureFromImage(image));
    drawn->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    // The rectangle has the same size as the image, so one image pixel covers one item unit and
    // the drawing is not resampled by the node.
    drawn->setRect(bounds);
    drawn->setSourceRect(QRectF(QPointF(0, 0), QSizeF(image.size())));
    return drawn;
}

// --- measures ------------------------------------------------------------------------------------

double AbstractROI::computeArea() { return 0.0; }
// These measures yield zero here, and computeCircularity relies on that being a legal perimeter.
double AbstractROI::computePerimeter() { return 0.0; }
double AbstractROI::computeDNLR() { return 0.0; }
double AbstractROI::computeRoughness() { return 0.0; }
double AbstractROI::computeOR() { return 0.0; }
double AbstractROI::computeNRV() { return 0.0; }

double AbstractROI::computeCircularity()
{
    const double perimeter = computePerimeter();
    if (perimeter == 0.0)
        return 0.0;
    // The ratio has no unit: a circle gives 1, while a square with side 10 gives 4 * pi * 100 /
    // 1600, about 0.785.
    return 4.0 * M_PI * computeArea() / (perimeter * perimeter);
}

// Builds an 8-bit mask of the given pixel size, 255 inside the region and 0 elsewhere. imageRect
// is where the image sits in the item, and it links item coordinates to mask pixels.
cv::Mat AbstractROI::computeMask(const QSize &size, const QRect &imageRect)
{
    qDebug() << "AbstractROI::computeMask";
    const int offsetX = imageRect.x();
    const int offsetY = imageRect.y();
    // Pixels per item unit. An image 800 wide shown 400 wide from x = 50 gives 2, so item x 150
    // lands on pixel (150 - 50) * 2 = 200. An empty imageRect gives 0 instead of a division by
    // zero.
    const float sx = imageRect.width() > 0 ? float(size.width()) / float(imageRect.width()) : 0.0f;
    const float sy = imageRect.height() > 0 ? float(size.height()) / float(imageRect.height()) : 0.0f;
    qDebug() << "offsetX:" << offsetX << ", offsetY:" << offsetY << ", scaleX:" << sx
             << ", scaleY:" << sy;
    if (size.width() <= 0 || size.height() <= 0)
        return cv::Mat();
    cv::Mat mask = cv::Mat::zeros(size.height(), size.width(), CV_8UC1);
    fillMask(mask, offsetX, offsetY, sx, sy);
    return mask;
}

void AbstractROI::fillMask(cv::Mat &mask, int offsetX, int offsetY, float scaleX, float scaleY)
{
    QTransform t;
    t.translate(m_roiPosition.x(), m_roiPosition.y());
    t.rotate(m_roiRotation);
    const QPolygonF outline = t.map(getCenteredPolygonRepresentation());
    if (outline.isEmpty())
        return;
    std::vector<cv::Point> pts;
    pts.reserve(size_t(outline.size()));
    // The offset is in item units, so it has to be subtracted before scaling.
    for (const QPointF &v : outline)
        pts.emplace_back(toPixel((v.x() - offsetX) * scaleX), toPixel((v.y() - offsetY) * scaleY));
    const std::vector<std::vector<cv::Point>> polys{pts};
    cv::fillPoly(mask, polys, cv::Scalar(255), cv::LINE_8, 0);
}

double AbstractROI::computeMeanValue(const QImage &qimage, const QRect &imageRect)
{
    const cv::Mat image = GeometryUtils::fromQImage2CvMat(qimage);
    if (image.empty())
        return 0.0;
    // The mask takes the image's own size, because OpenCV needs mask and image to match pixel for
    // pixel.
    const cv::Mat mask = computeMask(qimage.size(), imageRect);
    // Only the first channel is used. A mask without set pixels gives 0.
    return cv::mean(image, mask)[0];
}

double AbstractROI::computeMedianValue(const QImage &qimage, const QRect &imageRect)
{
    qDebug() << "AbstractROI::computeMedianValue";
    const cv::Mat image = GeometryUtils::fromQImage2CvMat(qimage);
    if (image.empty())
        return 0.0;
    const cv::Mat mask = computeMask(qimage.size(), imageRect);
    qDebug() << "mask computed";
    const double median = GeometryUtils::medianMat(image, 256, mask);
    qDebug() << "median value computed";
    return median;
}

double AbstractROI::computeStdDeviation(const QImage &qimage, const QRect &imageRect)
{
    qDebug() << "AbstractROI::computeStdDeviation";
    const cv::Mat image = GeometryUtils::fromQImage2CvMat(qimage);
    if (image.empty())
        return 0.0;
    const cv::Mat mask = computeMask(qimage.size(), imageRect);
    cv::Scalar mean, stddev;
    cv::meanStdDev(image, mean, stddev, mask);
    // First channel only; meanStdDev divides by the number of masked pixels, not by that number
    // less one.
    return stddev[0];
}

// Fills out with the distances of the outline's pixels from their centroid, divided by the
// largest, so values run from 0 to 1. Clearing out first means an early exit hands back an empty
// list, which computeAR tests.
void AbstractROI::_computeNRLs(const QImage &image, const QRect &imageRect, std::vector<float> &out)
{
    out.clear();
    if (image.isNull())
        return;
    const cv::Mat mask = computeMask(image.size(), imageRect);
    if (mask.empty())
        return;
    cv::Mat edges;
    // The mask is flat apart from its outline, so only the border of the region yields edges. A
    // mask that is uniform over the whole image gives none, and the function ends below.
    cv::Canny(mask, edges, 10, 30, 3, false);
    std::vector<cv::Point> points;
    cv::findNonZero(edges, points);
    if (points.empty())
        return;
    long long sx = 0, sy = 0;
    for (const cv::Point &p : points) {
        sx += p.x;
        sy += p.y;
    }
    const long long n = static_cast<long long>(points.size());
    // Integer division drops the fraction: a sum of 1003 over 4 points gives 250. The centroid is
    // that of the outline pixels, not of the filled area.
    const cv::Point centroid(int(sx / n), int(sy / n));
    float largest = 0.0f;
    out.reserve(points.size());
    for (const cv::Point &p : points) {
        const float d = float(std::hypot(double(p.x - centroid.x), double(p.y - centroid.y)));
        out.push_back(d);
        largest = std::max(largest, d);
    }
    // The largest distance is zero if all points coincide with the centroid; the values then stay
    // zero instead of becoming NaN.
    if (largest > 0.0f) {
        for (float &d : out)
            d /= largest;
    }
}

double AbstractROI::computeAR(const QImage &qimage, const QRect &imageRect)
{
    // Mean absolute deviation of the normalised radial lengths, relative to their mean.
    std::vector<float> nrl;
    _computeNRLs(qimage, imageRect, nrl);
    if (nrl.empty())
        return 0.0;
    float mean = 0.0f;
    for (float d : nrl)
        mean += d;
    mean /= float(nrl.size());
    float deviation = 0.0f;
    for (float d : nrl)
        deviation += std::fabs(d - mean);
    // Lengths of 1, 0.8, 1 and 0.8 have the mean 0.9 and a summed deviation of 0.4, giving 0.4 /
    // (4 * 0.9), about 0.11. Equal lengths give 0. The test avoids dividing by a mean near zero.
    if (std::fabs(mean) > 1e-5f)
        return deviation / (float(nrl.size()) * mean);
    return deviation;
}
