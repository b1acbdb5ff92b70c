/*
 * Draws the region's outline and measures it from its width and height, which rotation does not
 * affect.
 */
#include "ROI_Rectangle.h"

#include <QPainter>

ROI_Rectangle::ROI_Rectangle(QQuickItem *parent) : AbstractROI(RectangleROI, parent) {}

void ROI_Rectangle::paint(QPainter *painter)
{
    AbstractROI::paint(painter);
    const QBrush previous = painter->brush();
    painter->setBrush(QBrush(m_defaultColor));
    painter->setPen(QPen(QBrush(m_drawingColor), 2.5 * m_scaleFactor, Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin));
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A QPolygonF made from a rectangle repeats its first corner, so the polyline closes. Mapping
    // the points instead of the painter keeps the pen width unscaled.
    painter->drawPolyline(getCurrentTransform().map(QPolygonF(getRoiRect())));
    painter->setBrush(previous);
}

double ROI_Rectangle::computeArea()
{
    return m_roiWidth * m_roiHeight;
}

double ROI_Rectangle::computePerimeter()
{
    return 2.0 * m_roiWidth + 2.0 * m_roiHeight;
}
