#pragma once

#include "AbstractROI.h"

// Elliptic region of interest inscribed in the region rectangle.
class LMV_COMMON_EXPORT ROI_Ellipse : public AbstractROI
{
    Q_OBJECT
public:
    explicit ROI_Ellipse(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
    QRectF getXformedBB(const QPointF &center, double w, double h, double angle) override;
    double computeArea() override;
    // Ramanujan's second approximation.
    double computePerimeter() override;
    bool isPointInside(const QPoint &pos) override;
    void fillMask(cv::Mat &mask, int offsetX, int offsetY, float scaleX, float scaleY) override;
};
