#pragma once

#include "lmvglobal.h"
#include <QPointF>
#include <QVector>

// A cubic Bezier segment: start P0, inner control points P1 and P2, end P3.
class LMV_COMMON_EXPORT BezierCurve
{
public:
    BezierCurve() = default;
    BezierCurve(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3);

    QPointF positionAt(double t) const;
    // Derivative, not normalised.
    QPointF tangentAt(double t) const;
    // Appends the samples at t = 0, 1/n, 2/n, ... while t < 1.001 (n = 50 gives 51 samples).
    // n <= 0 appends only P0.
    void bezierInterp(QVector<QPointF> &out, int n) const;
    // Length estimate: mean of control-polygon length and chord, refined by halving depth times.
    float computeApproxLength(int depth) const;

    const QPointF &p0() const { return m_p[0]; }
    const QPointF &p1() const { return m_p[1]; }
    const QPointF &p2() const { return m_p[2]; }
    const QPointF &p3() const { return m_p[3]; }

private:
    QPointF m_p[4];
};
