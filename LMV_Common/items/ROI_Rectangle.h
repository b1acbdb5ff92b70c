#pragma once

#include "AbstractROI.h"

// Rectangular region of interest: the base interaction, measured and drawn as a rectangle.
class LMV_COMMON_EXPORT ROI_Rectangle : public AbstractROI
{
    Q_OBJECT
public:
    explicit ROI_Rectangle(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
    double computeArea() override;
    double computePerimeter() override;
};
