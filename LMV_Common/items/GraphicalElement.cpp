/*
 * Keeps the state and the colour choice common to the drawn elements, with do-nothing defaults for
 * painting, events and measurements that a subclass may override.
 */
#include "GraphicalElement.h"

#include <QDebug>

GraphicalElement::GraphicalElement(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

GraphicalElement::~GraphicalElement() = default;

void GraphicalElement::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

QColor GraphicalElement::drawingColor() const
{
    // Checked before the state, so a selected element at an invalid position is red, not
    // m_selectionColor.
    if (!m_positionValid)
        return QColor(QStringLiteral("#FF0000"));
    if (m_state == SELECTED || m_state == EDITING)
        return m_selectionColor;
    if (m_state == CREATION)
        return m_modificationColor;
    // A highlighted element that is also selected never gets here and keeps the selection colour.
    return m_highlighted ? m_highlightColor : m_color;
}

void GraphicalElement::debugPrint() {}

QString GraphicalElement::getInfos()
{
    return QString();
}

double GraphicalElement::computePerimeter()
{
    return 0.0;
}

bool GraphicalElement::isNear(const QPoint &)
{
    return false;
}

void GraphicalElement::paint(QPainter *) {}
// Empty bodies leave the event's accepted flag as it came, where QQuickItem's own handlers would
// ignore the event.
void GraphicalElement::keyPressEvent(QKeyEvent *) {}
void GraphicalElement::mousePressEvent(QMouseEvent *) {}
void GraphicalElement::mouseMoveEvent(QMouseEvent *) {}
void GraphicalElement::mouseReleaseEvent(QMouseEvent *) {}
void GraphicalElement::hoverMoveEvent(QHoverEvent *) {}
