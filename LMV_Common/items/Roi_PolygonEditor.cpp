/*
 * Adds or removes one polygon vertex with the mouse. Hovering stores a candidate in m_pickedIndex
 * and m_pickedPoint, paint() marks it, and a left press applies it; without a candidate that press
 * does nothing. When adding, the index names the outline segment to split; when removing, it names
 * the vertex. The right button, Escape and an applied edit all end in _exitEditing().
 */
#include "Roi_PolygonEditor.h"

#include "GeometryUtils.h"
#include "ROI_Polygon.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVector2D>
#include <cfloat>

Roi_PolygonEditor::Roi_PolygonEditor(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

Roi_PolygonEditor::~Roi_PolygonEditor()
{
    qDebug() << "Roi_PolygonEditor destructor was called";
}

void Roi_PolygonEditor::updateVisualization()
{
    update();
    if (m_targetRoi)
        m_targetRoi->update();
}

void Roi_PolygonEditor::_exitEditing()
{
    setVisible(false);
    setEnabled(false);
    // Deletion waits for the event loop, because the event handlers that call this still run on
    // the object afterwards.
    deleteLater();
}

void Roi_PolygonEditor::hoverMoveEvent(QHoverEvent *event)
{
    if (!m_targetRoi)
        return;
    const QPointF p(event->pos());
    const QPolygonF outline = m_targetRoi->getXformedPolygonRepresentation();
    if (m_action == ADD_POINT) {
        QPointF closest = m_pickedPoint;
        int segment = -1;
        const float t = GeometryUtils::getClosestPoint(QVector2D(p), m_targetRoi->useSpline(),
                                                       m_targetRoi->closed(), outline, closest, segment);
        // A negative result means that the outline has too few points. There is no distance limit
        // here, so the pointer may be far from the outline and still pick a point.
        if (t >= 0.0f) {
            m_pickedIndex = segment;
            if (closest != m_pickedPoint) {
                m_pickedPoint = closest;
                updateVisualization();
            }
        } else if (m_pickedIndex != -1) {
            m_pickedIndex = -1;
            updateVisualization();
        }
        return;
    }
    const int before = m_pickedIndex;
    float best = FLT_MAX;
    int nearest = -1;
    for (int i = 0; i < outline.size(); ++i) {
        const float d2 = QVector2D(outline[i] - p).lengthSquared();
        if (d2 < best) {
            best = d2;
            nearest = i;
        }
    }
    // The distance is squared, so 100 stands for a radius of 10: a vertex 6 across and 8 down from
    // the pointer gives exactly 100 and is not picked.
    if (nearest != -1 && best < 100.0f) {
        m_pickedIndex = nearest;
        m_pickedPoint = outline[nearest];
        // The removal is tried on a copy first, and is allowed only if the remaining outline does
        // not cross itself.
        QPolygonF rest = m_targetRoi->polygon();
        rest.remove(nearest);
        m_removalAllowed = !GeometryUtils::selfIntersects(rest);
    } else {
        m_pickedIndex = -1;
    }
    if (!(outline.isEmpty() && before == -1))
        updateVisualization();
}

void Roi_PolygonEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        _exitEditing();
        return;
    }
    if (event->button() != Qt::LeftButton || m_pickedIndex == -1 || !m_targetRoi)
        return;
    ROI_Polygon *target = m_targetRoi;
    if (m_action == ADD_POINT) {
        QTransform t;
        // QTransform applies the last call first: a point is scaled, then rotated, then moved. The
        // inverse takes the picked point back to polygon coordinates: with position (10, 20), size
        // 100 x 50 and no rotation, (60, 45) becomes (0.5, 0.5). A zero width or height has no
        // inverse, and the polygon then stays as it is.
        t.translate(target->roiPosition().x(), target->roiPosition().y());
        t.rotate(target->roiRotation());
        t.scale(target->roiWidth(), target->roiHeight());
        bool invertible = false;
        const QTransform inverse = t.inverted(&invertible);
        if (invertible) {
            // The new vertex goes behind the start of its segment: segment 2 inserts at 3. The
            // limit keeps the index valid if the polygon has become shorter since the last hover.
            const int at = std::min(m_pickedIndex + 1, int(target->polygon().size()));
            target->polygon().insert(at, inverse.map(m_pickedPoint));
        }
        updateVisualization();
        _exitEditing();
        target->setState(AbstractROI::EDITING);
        return;
    }
    if (target->polygon().size() > 2 && m_removalAllowed && m_pickedIndex < target->polygon().size()) {
        target->polygon().remove(m_pickedIndex);
        target->exitEditing();
        updateVisualization();
    }
    _exitEditing();
}

// Drops the candidate, so that another press needs a new hover first.
void Roi_PolygonEditor::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_pickedIndex = -1;
}

void Roi_PolygonEditor::mouseMoveEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
}

void Roi_PolygonEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        _exitEditing();
        event->accept();
        return;
    }
    event->ignore();
}

void Roi_PolygonEditor::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (m_pickedIndex != -1) {
        QColor color(QStringLiteral("#ff0000"));
        // Cyan marks a vertex that may be removed; red marks an insertion point or a vertex that
        // must stay.
        if (m_action == REMOVE_POINT && m_removalAllowed)
            color = QColor(QStringLiteral("#00ffff"));
        painter->setPen(QPen(QBrush(color), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(m_pickedPoint, 8, 8);
    }
    if (m_targetRoi) {
        painter->setPen(QPen(QColor(QStringLiteral("#00ffff")), 5));
        painter->drawPoints(m_targetRoi->getXformedPolygonRepresentation());
    }
}
