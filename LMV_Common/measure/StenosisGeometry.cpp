/*
 * Turns two traced vessel borders into a centre line, evenly spaced samples, closed bands and
 * grey-level figures. The polyline steps walk a curve segment by segment, comparing the arc length
 * covered so far with the next position wanted. A band built this way becomes a filled mask,
 * through which the grey extreme is read. No state is kept between calls, so whatever one step
 * yields reaches the next through the caller's arguments.
 */
#include "StenosisGeometry.h"

#include "GeometryUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {
float project(const QPointF &p, const QVector2D &axis)
{
    return QVector2D::dotProduct(QVector2D(p), axis);
}

float extent(const QVector<QPointF> &pts, const QVector2D &axis)
{
    // Needs at least one point, otherwise hi stays below lo; centerLineKnots makes sure of two.
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const QPointF &p : pts) {
        const float v = project(p, axis);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return hi - lo;
}

QPointF midpoint(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2.0;
}

// The far end of a crossing of the cross-axis line through f with the other border, or the
// other border's own end when the line misses it.
QPointF partner(const QPointF &f, const QVector2D &cross, const QVector<QPointF> &other,
                const QPointF &fallback)
{
    double t = 0.0;
    if (GeometryUtils::linePolyLineInters(f, cross, other, t))
        return f + t * cross.toPointF();
    return fallback;
}
} // namespace

QPolygonF StenosisGeometry::centerLineKnots(const QVector<QPointF> &borderA, const QVector<QPointF> &borderB)
{
    if (borderA.size() < 2 || borderB.size() < 2)
        return QPolygonF();
    std::vector<cv::Point2f> all;
    all.reserve(size_t(borderA.size() + borderB.size()));
    for (const QPointF &p : borderA)
        all.emplace_back(float(p.x()), float(p.y()));
    for (const QPointF &p : borderB)
        all.emplace_back(float(p.x()), float(p.y()));
    // Consecutive corners share a side, so corner 0 to 1 and corner 1 to 2 give two perpendicular
    // directions.
    cv::Point2f corners[4];
    cv::minAreaRect(all).points(corners);
    QVector2D u(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
    QVector2D v(corners[2].x - corners[1].x, corners[2].y - corners[1].y);
    // Borders on one straight line give a rectangle without width: its sides still give the axes.
    if (u.length() < 1e-6f && v.length() < 1e-6f)
        return QPolygonF();
    // A side without length has no direction, so the other side turned by 90 degrees replaces it
    // before normalising.
    if (u.length() < 1e-6f)
        u = QVector2D(-v.y(), v.x());
    if (v.length() < 1e-6f)
        v = QVector2D(-u.y(), u.x());
    u.normalize();
    v.normalize();

    // Extents are summed per border so that the gap between them does not count. Two level borders
    // 30 long and 50 apart have a rectangle longer across the vessel, yet the sums are 60 along
    // and 0 across, so the vessel's direction wins.
    const float extentU = extent(borderA, u) + extent(borderB, u);
    const float extentV = extent(borderA, v) + extent(borderB, v);
    const QVector2D main = extentU > extentV ? u : v;
    const QVector2D cross = extentU > extentV ? v : u;

    // Both borders run the same way along the main axis.
    QVector<QPointF> a = borderA, b = borderB;
    // Without this, first() of one border could face last() of the other and the ends would be
    // paired crosswise.
    if (project(a.first(), main) > project(a.last(), main))
        std::reverse(a.begin(), a.end());
    if (project(b.first(), main) > project(b.last(), main))
        std::reverse(b.begin(), b.end());

    // The shorter border fixes each end; the other border gives the opposite point.
    QPointF start, end;
    // Each end is decided on its own. With a running from 0 to 100 and b from 10 to 90 along the
    // main axis, b fixes both ends, at 10 and 90; with b from 10 to 120, b fixes the start and a
    // the end.
    if (project(b.first(), main) > project(a.first(), main))
        start = midpoint(b.first(), partner(b.first(), cross, a, a.first()));
    else
        start = midpoint(a.first(), partner(a.first(), cross, b, b.first()));
    if (project(b.last(), main) < project(a.last(), main))
        end = midpoint(b.last(), partner(b.last(), cross, a, a.last()));
    else
        end = midpoint(a.last(), partner(a.last(), cross, b, b.last()));

    QPolygonF knots;
    knots << start;
    for (double f : {0.25, 0.5, 0.75}) {
        // The point stays on the straight line from start to end unless the cross line meets both
        // borders.
        QPointF p = start + f * (end - start);
        double ta = 0.0, tb = 0.0;
        if (GeometryUtils::linePolyLineInters(p, cross, a, ta)
            && GeometryUtils::linePolyLineInters(p, cross, b, tb))
            p = midpoint(p + ta * cross.toPointF(), p + tb * cross.toPointF());
        knots << p;
    }
    knots << end;
    return knots;
}

std::vector<StenosisGeometry::Sample> StenosisGeometry::sampleCurve(const QVector<QPointF> &curve,
                                                                    double length, int count)
{
    std::vector<Sample> samples;
    // Written as a negation so that NaN is turned away too.
    if (!(length > 0.0) || count <= 0 || !std::isfinite(length))
        return samples;
    const double step = length / count;
    double next = 0.0;
    double walked = 0.0;
    for (int i = 0; i + 1 < curve.size(); ++i) {
        const QPointF &a = curve[i];
        const QPointF &b = curve[i + 1];
        const QVector2D seg(b - a);
        const double h = seg.length();
        // Too short to give a reliable normal or to divide by; its length is left out of walked as
        // well.
        if (h <= 0.001)
            continue;
        QVector2D normal(-seg.y(), seg.x());
        normal.normalize();
        // The next position carries over from segment to segment, so spacing does not restart at a
        // vertex. Length 100 and count 4 on a single 100-pixel segment give points at 0, 25, 50
        // and 75; the strict comparison leaves out 100.
        while (next < walked + h) {
            samples.push_back({a + (b - a) * ((next - walked) / h), normal});
            next += step;
        }
        walked += h;
    }
    return samples;
}

QPolygonF StenosisGeometry::bandPolygon(const QVector<QPointF> &curve, double length, double above,
                                        double below)
{
    QPolygonF upper, lower;
    if (!(length > 0.0) || !std::isfinite(length))
        return upper;
    const double step = length / 100.0;
    double position = 0.0;
    double walked = 0.0;
    for (int i = 0; i + 1 < curve.size(); ++i) {
        const QPointF &p = curve[i];
        const QVector2D seg(curve[i + 1] - p);
        const double h = seg.length();
        if (h <= 0.001)
            continue;
        // Here walked already includes the current segment, so the loop below runs up to the
        // segment's end. The pairs are placed at its first point, not in between: with length 200
        // the step is 2, and 1-pixel segments add a pair at every second one.
        walked += h;
        QVector2D m(-seg.y(), seg.x());
        m.normalize();
        // Image y grows downwards, so a positive y points down; above and below then keep their
        // sides whichever way the curve was traced.
        if (m.y() > 0.0f)
            m = -m; // up the image
        while (position < walked) {
            upper << p + above * m.toPointF();
            lower << p - below * m.toPointF();
            position += step;
        }
    }
    // The lower side runs backwards so that the outline goes out along one side and returns along
    // the other without crossing itself.
    std::reverse(lower.begin(), lower.end());
    return upper << lower;
}

int StenosisGeometry::bandExtreme(const cv::Mat &grey, const QPolygonF &band, bool largest, int fallback)
{
    if (grey.empty() || band.size() < 3)
        return fallback;
    // A band wholly outside the image leaves the mask empty, and the fallback is returned.
    cv::Mat mask = cv::Mat::zeros(grey.size(), CV_8UC1);
    fillOutline(mask, band);
    if (cv::countNonZero(mask) == 0)
        return fallback;
    double lo = 0.0, hi = 0.0;
    cv::minMaxIdx(grey, &lo, &hi, nullptr, nullptr, mask);
    return int(largest ? hi : lo);
}

int StenosisGeometry::upperBorder(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    // An empty border counts as mean 0, which avoids dividing by zero.
    auto meanY = [](const QVector<QPointF> &pts) {
        double sum = 0.0;
        for (const QPointF &p : pts)
            sum += p.y();
        return pts.isEmpty() ? 0.0 : sum / pts.size();
    };
    return meanY(a) <= meanY(b) ? 0 : 1;
}

void StenosisGeometry::normalizeGrey(cv::Mat &grey, int black, int white)
{
    black = std::clamp(black, 0, 255);
    white = std::clamp(white, 0, 255);
    // With black 50 and white 150 the gain is 2.55, so level 100 becomes 127 after truncation.
    // When black is not below white the gain is never applied: levels up to black become 0 and the
    // rest 255.
    const float gain = black < white ? 255.0f / float(white - black) : 1.0f;
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) {
        if (v <= black)
            lut.at<uchar>(v) = 0;
        else if (v >= white)
            lut.at<uchar>(v) = 255;
        else
            lut.at<uchar>(v) = uchar(std::min(255.0f, float(v - black) * gain));
    }
    cv::LUT(grey, lut, grey);
}

void StenosisGeometry::fillOutline(cv::Mat &mask, const QPolygonF &outline)
{
    if (outline.isEmpty() || mask.empty())
        return;
    std::vector<cv::Point> pts;
    pts.reserve(size_t(outline.size()));
    for (const QPointF &p : outline)
        pts.emplace_back(int(p.x()), int(p.y()));
    // fillPoly joins the last point to the first and clips to the mask, so outlines need no
    // repeated point and may reach past the image.
    const cv::Point *data = pts.data();
    const int count = int(pts.size());
    cv::fillPoly(mask, &data, &count, 1, cv::Scalar(255), cv::LINE_8);
}
