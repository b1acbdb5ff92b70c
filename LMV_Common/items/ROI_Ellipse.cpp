/*
 * Paints, measures, hit-tests and rasterises an ellipse whose centre, size and rotation are held
 * in the base class members. Painting and hit-testing map an upright ellipse through
 * getCurrentTransform(), while the mask is drawn by OpenCV straight from those members. Area and
 * perimeter depend on width and height alone, so moving or rotating the region leaves them
 * unchanged.
 */
#include "ROI_Ellipse.h"

#include <QPainter>
#include <QRegion>
#include <QtMath>
#include <cmath>
#include <opencv2/imgproc.hpp>

ROI_Ellipse::ROI_Ellipse(QQuickItem *parent) : AbstractROI(EllipseROI, parent) {}

void ROI_Ellipse::paint(QPainter *painter)
{
    AbstractROI::paint(painter);
    const QBrush previous = painter->brush();
    painter->setBrush(QBrush(m_defaultColor));
    painter->setPen(QPen(QBrush(m_drawingColor), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->save();
    // Qt applies the left factor first: the region's own transform, then whatever the painter
    // already carried.
    painter->setTransform(getCurrentTransform() * painter->transform());
    painter->drawEllipse(getRoiRect());
    painter->restore();
    painter->setBrush(previous);
}

QRectF ROI_Ellipse::getXformedBB(const QPointF &c, double w, double h, double angle)
{
    QTransform t;
    t.translate(c.x(), c.y());
    t.rotate(angle);
    const int iw = int(m_roiWidth);
    const int ih = int(m_roiHeight);
    // Sizes below one pixel truncate to 0 here, which also keeps the divisions below away from a
    // zero width or height.
    if (iw <= 0 || ih <= 0) {
        // No current ellipse to scale from: the ellipse at the asked size.
        const QRegion region(QRect(int(-w / 2.0), int(-h / 2.0), int(w), int(h)), QRegion::Ellipse);
        return QRectF(t.map(region).boundingRect());
    }
    // The current ellipse is stretched to the asked size: 100 wide now and 150 asked gives a
    // factor of 1.5.
    t.scale(w / m_roiWidth, h / m_roiHeight);
    const QRegion region(QRect(int(-m_roiWidth / 2.0), int(-m_roiHeight / 2.0), iw, ih),
                         QRegion::Ellipse);
    return QRectF(t.map(region).boundingRect());
}

double ROI_Ellipse::computeArea()
{
    return M_PI * (m_roiWidth / 2.0) * (m_roiHeight / 2.0);
}

double ROI_Ellipse::computePerimeter()
{
    const double a = m_roiWidth / 2.0;
    const double b = m_roiHeight / 2.0;
    const double lambda = ((a - b) / (a + b)) * ((a - b) / (a + b));
    return M_PI * (a + b) * (1.0 + 3.0 * lambda / (10.0 + std::sqrt(4.0 - 3.0 * lambda)));
}

bool ROI_Ellipse::isPointInside(const QPoint &pos)
{
    const QRegion region(QRect(int(m_roiPosition.x() - m_roiWidth / 2.0),
                               int(m_roiPosition.y() - m_roiHeight / 2.0), int(m_roiWidth),
                               int(m_roiHeight)),
                         QRegion::Ellipse);
    return getCurrentTransform().map(region).contains(pos);
}

void ROI_Ellipse::fillMask(cv::Mat &mask, int offsetX, int offsetY, float scaleX, float scaleY)
{
    const double cx = (m_roiPosition.x() - offsetX) * scaleX;
    const double cy = (m_roiPosition.y() - offsetY) * scaleY;
    const double ax = m_roiWidth * 0.5 * scaleX;
    const double ay = m_roiHeight * 0.5 * scaleY;
    // The rasteriser refuses negative axes and cannot take non-finite or absurd values.
    const double limit = 1.0e6;
    // Written as a negated "all in range" test because comparisons with NaN are false, so a NaN
    // centre or axis returns here too.
    if (!(std::fabs(cx) < limit && std::fabs(cy) < limit && ax >= 0.0 && ax < limit && ay >= 0.0
          && ay < limit && std::isfinite(m_roiRotation)))
        return;
    // OpenCV takes half axes in whole pixels and the angle in degrees; thickness -1 fills the
    // ellipse.
    cv::ellipse(mask, cv::Point(int(cx), int(cy)), cv::Size(int(ax), int(ay)), m_roiRotation, 0.0,
                360.0, cv::Scalar(255), -1, cv::LINE_8, 0);
}
