#pragma once

#include "lmvglobal.h"

#include <QPointF>
#include <QPolygonF>
#include <QVector2D>
#include <vector>

// An open interpolating spline: the knots (the polygon) plus their Bezier control points
// (open layout of GeometryUtils::computeCPs). Call computeCPs() after changing the knots.
class LMV_COMMON_EXPORT Spline2D : public QPolygonF
{
public:
    Spline2D() = default;
    using QPolygonF::QPolygonF;

    void computeCPs();
    const std::vector<QPointF> &CPs() const { return m_cps; }
    QPolygonF polygon() const { return *this; }
    // Nearest crossing of the line p + t*d with the curve, sampled about every step pixels;
    // false when there is none within 10000 pixels.
    bool intersectsLine(const QPointF &p, const QVector2D &d, double &t, double step) const;

private:
    std::vector<QPointF> m_cps;
};
