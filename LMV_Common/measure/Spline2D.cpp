/*
 * Finds where a line crosses the spline by testing it against one cubic Bezier per pair of
 * neighbouring knots.
 */
#include "Spline2D.h"

#include "GeometryUtils.h"

#include <cfloat>
#include <cmath>

void Spline2D::computeCPs()
{
    GeometryUtils::computeCPs(*this, false, m_cps);
}

bool Spline2D::intersectsLine(const QPointF &p, const QVector2D &d, double &t, double step) const
{
    const int n = size();
    if (n < 2)
        return false;
    std::vector<QPointF> fresh;
    const std::vector<QPointF> *cps = &m_cps;
    // Each segment owns two control points: 4 knots give 3 segments and 6 points.
    if (m_cps.size() != size_t(2 * n - 2)) {
        // Knots changed without computeCPs(): never index stale control points.
        GeometryUtils::computeCPs(*this, false, fresh);
        cps = &fresh;
    }
    double best = FLT_MAX;
    for (int i = 0; i < n - 1; ++i) {
        const BezierCurve curve(at(i), (*cps)[2 * i], (*cps)[2 * i + 1], at(i + 1));
        double ti = 0.0;
        // t is signed, so a crossing at -5 beats one at 8.
        if (GeometryUtils::lineBezierInters(curve, p, d, ti, step) && std::fabs(ti) < std::fabs(best))
            best = ti;
    }
    if (std::fabs(best) < 10000.0) {
        t = best;
        return true;
    }
    return false;
}
