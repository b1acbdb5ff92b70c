/*
 * Evaluates, samples and measures one cubic Bezier segment held as four points. Sampling goes
 * through positionAt(), while the length estimate splits the control points and never evaluates
 * the curve by t.
 */
#include "BezierCurve.h"

#include <QVector2D>

BezierCurve::BezierCurve(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3)
    : m_p{p0, p1, p2, p3}
{
}

QPointF BezierCurve::positionAt(double t) const
{
    const double u = 1.0 - t;
    return u * u * u * m_p[0] + 3.0 * t * u * u * m_p[1] + 3.0 * t * t * u * m_p[2]
        + t * t * t * m_p[3];
}

QPointF BezierCurve::tangentAt(double t) const
{
    const double u = 1.0 - t;
    return 3.0 * u * u * (m_p[1] - m_p[0]) + 6.0 * t * u * (m_p[2] - m_p[1])
        + 3.0 * t * t * (m_p[3] - m_p[2]);
}

void BezierCurve::bezierInterp(QVector<QPointF> &out, int n) const
{
    if (n <= 0) {
        out.append(m_p[0]);
        return;
    }
    // t is accumulated, not computed as i/n, so that the sample count matches the stored curves.
    const double step = 1.0 / n;
    double t = 0.0;
    // The bound lies slightly above 1 so that rounding errors summed up in t cannot drop the end
    // point: n = 4 gives five samples, from 0 to 1.
    do {
        out.append(positionAt(t));
        t += step;
    } while (t < 1.001);
}

static float approxLength(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d,
                          int depth)
{
    // The curve is at least as long as its chord and at most as long as its control polygon, so
    // the mean lies between both limits.
    if (depth <= 0) {
        const float polygon = QVector2D(b - a).length() + QVector2D(c - b).length()
            + QVector2D(d - c).length();
        const float chord = QVector2D(d - a).length();
        return (polygon + chord) / 2.0f;
    }
    // De Casteljau split at t = 0.5: s lies on the curve and ends the left half (a, l1, l2, s) and
    // starts the right one (s, r1, r2, d). Each level doubles the pieces, so depth 3 measures 8.
    const QPointF l1 = (a + b) / 2.0;
    const QPointF m = (b + c) / 2.0;
    const QPointF r2 = (c + d) / 2.0;
    const QPointF l2 = (l1 + m) / 2.0;
    const QPointF r1 = (m + r2) / 2.0;
    const QPointF s = (l2 + r1) / 2.0;
    return approxLength(a, l1, l2, s, depth - 1) + approxLength(s, r1, r2, d, depth - 1);
}

float BezierCurve::computeApproxLength(int depth) const
{
    return approxLength(m_p[0], m_p[1], m_p[2], m_p[3], depth);
}
