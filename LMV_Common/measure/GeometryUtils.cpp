/*
 * Computes splines, closest points, intersections and polygon self-crossings, and converts and
 * measures images. Splines take one path: computeCPs() derives the control points,
 * discretizeSpline() samples the segments, and the closest-point search then works on the
 * resulting polyline. Intersections build on lineLineIntersDistance(), then the segment test, then
 * the polyline and curve searches, which keep the hit nearest to the line's start point. The
 * functions share no changing state; results come back through reference parameters, and many of
 * these keep their old value on failure, so callers must check the return value first.
 */
#include "GeometryUtils.h"

#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {
// An intersection farther than this (in pixels along the line) counts as none.
constexpr double kFarAway = 10000.0;
// More samples than this per Bezier segment would only waste time and memory.
constexpr double kMaxSamplesPerCurve = 1e6;

float segLength(const QPointF &a, const QPointF &b)
{
    return QVector2D(b - a).length();
}
} // namespace

void GeometryUtils::bezierInterp(QVector<QPointF> &out, const QPointF &p0, const QPointF &p1,
                                 const QPointF &p2, const QPointF &p3, int n)
{
    BezierCurve(p0, p1, p2, p3).bezierInterp(out, n);
}

// Places both control points on a line through cur parallel to the chord from prev to next, so the
// curve passes the knot without a kink. Each side gets a share of the chord in proportion to its
// own length, which keeps a short side from overshooting. With prev (0, 0), cur (10, 0), next (40,
// 0) and t = 0.5 the shares are 0.125 and 0.375, giving cpIn (5, 0) and cpOut (25, 0).
void GeometryUtils::computeCPs(const QPointF &prev, const QPointF &cur, const QPointF &next,
                               QPointF &cpIn, QPointF &cpOut, double t)
{
    const QPointF a = cur - prev;
    const QPointF b = next - cur;
    const double d1 = std::sqrt(a.x() * a.x() + a.y() * a.y());
    const double d2 = std::sqrt(b.x() * b.x() + b.y() * b.y());
    const double sum = d1 + d2;
    // Written as a negation so that a sum that is not a number also ends here.
    if (!(sum > 0.0)) {
        // Coincident neighbours: no direction to follow, keep the curve through the knot.
        cpIn = cur;
        cpOut = cur;
        return;
    }
    const double fa = t * d1 / sum;
    const double fb = t * d2 / sum;
    const QPointF span = next - prev;
    cpIn = cur - fa * span;
    cpOut = cur + fb * span;
}

// The callers depend on the layout of cps. An open curve gets 2n - 2 points: the first knot, an
// in/out pair for each inner knot, and the last knot; segment i uses entries 2i and 2i + 1. A
// closed curve gets an in/out pair for every knot, 2n in all, and segment i uses 2i + 1 and 2i +
// 2. Four knots thus give 6 or 8 points.
void GeometryUtils::computeCPs(const QPolygonF &knots, bool closed, std::vector<QPointF> &cps)
{
    cps.clear();
    const int n = knots.size();
    if (n < 2)
        return;
    QPointF in, out;
    if (!closed) {
        cps.reserve(2 * n - 2);
        cps.push_back(knots[0]);
        for (int i = 1; i < n - 1; ++i) {
            computeCPs(knots[i - 1], knots[i], knots[i + 1], in, out, Tension);
            cps.push_back(in);
            cps.push_back(out);
        }
        cps.push_back(knots[n - 1]);
    } else {
        cps.reserve(2 * n);
        for (int i = 0; i < n; ++i) {
            const QPointF &prev = knots[(i + n - 1) % n];
            const QPointF &next = knots[(i + 1) % n];
            computeCPs(prev, knots[i], next, in, out, Tension);
            cps.push_back(in);
            cps.push_back(out);
        }
    }
}

double GeometryUtils::computeLength(const QVector<QPointF> &pts, bool closed)
{
    const int n = pts.size();
    if (n < 2)
        return 0.0;
    double total = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        total += segLength(pts[i], pts[i + 1]);
    if (closed)
        total += segLength(pts[n - 1], pts[0]);
    return total;
}

// Each segment is sampled from knot to knot, both ends included, so an inner knot appears twice in
// out. segStart receives the first sample index of each segment and finally the total count, one
// entry more than there are segments. With fewer than two knots both outputs keep their previous
// contents.
void GeometryUtils::discretizeSpline(const QPolygonF &knots, bool closed, QVector<QPointF> &out,
                                     std::vector<int> &segStart)
{
    const int n = knots.size();
    if (n < 2)
        return;
    out.clear();
    segStart.clear();
    std::vector<QPointF> cps;
    computeCPs(knots, closed, cps);
    out.reserve((closed ? n : n - 1) * (SamplesPerSegment + 1));
    segStart.push_back(0);
    if (!closed) {
        for (int i = 0; i < n - 1; ++i) {
            bezierInterp(out, knots[i], cps[2 * i], cps[2 * i + 1], knots[i + 1], SamplesPerSegment);
            segStart.push_back(out.size());
        }
    } else {
        for (int i = 0; i < n - 1; ++i) {
            bezierInterp(out, knots[i], cps[2 * i + 1], cps[2 * i + 2], knots[i + 1],
                         SamplesPerSegment);
            segStart.push_back(out.size());
        }
        // The closing segment wraps round: it leaves by the last knot's out point and arrives by
        // the in point of knot 0, which is entry 0.
        bezierInterp(out, knots[n - 1], cps[2 * n - 1], cps[0], knots[0], SamplesPerSegment);
        segStart.push_back(out.size());
    }
}

void GeometryUtils::discretizeSpline(const QPolygonF &knots, bool closed, QVector<QPointF> &out)
{
    std::vector<int> segStart;
    discretizeSpline(knots, closed, out, segStart);
}

// Cuts the piece between two arc lengths, from and to, out of an open spline, both measured along
// the samples from the first knot. The cut ends are interpolated within a sample step, so they
// need not fall on samples. If from lies beyond the end, out stays empty; if to does, the piece
// runs up to the last sample.
void GeometryUtils::discretizeSpline(const QPolygonF &knots, const std::vector<QPointF> &cps,
                                     QVector<QPointF> &out, float from, float to)
{
    const int n = knots.size();
    if (n < 2)
        return;
    out.clear();
    std::vector<QPointF> own;
    const std::vector<QPointF> *cp = &cps;
    if (cps.size() != size_t(2 * n - 2)) {
        // Stale control points (knots changed since): use the ones of the current knots.
        computeCPs(knots, false, own);
        cp = &own;
    }
    // Point at distance dist from a towards b (a itself for a zero step).
    auto along = [](const QPointF &a, const QPointF &b, float dist, float h) {
        return h > 0.0f ? a + (b - a) * double(dist / h) : a;
    };

    // s is the arc length up to prev, so the current step covers s to s + h.
    float s = 0.0f;
    QPointF prev = knots[0];
    bool inside = false;
    QVector<QPointF> samples;
    for (int i = 0; i < n - 1; ++i) {
        samples.clear();
        bezierInterp(samples, knots[i], (*cp)[2 * i], (*cp)[2 * i + 1], knots[i + 1],
                     SamplesPerSegment);
        for (const QPointF &q : qAsConst(samples)) {
            const float h = segLength(prev, q);
            if (!inside) {
                // The first sample is knot 0 itself, so its step has no length. A negative from is
                // caught there and starts the piece at the first knot.
                if (from < s + h) {
                    out.append(along(prev, q, from - s, h));
                    if (to < s + h) {
                        // The whole cut lies within this one step.
                        out.append(along(prev, q, to - s, h));
                        return;
                    }
                    out.append(q);
                    inside = true;
                }
            } else if (to < s + h) {
                out.append(along(prev, q, to - s, h));
                // Moves s past to, so that the check after this loop ends the outer loop too; the
                // break alone would go on with the next segment.
                s += h;
                break;
            } else {
                out.append(q);
            }
            s += h;
            prev = q;
        }
        if (s > to)
            break;
    }
}

QVector2D GeometryUtils::closestPointOnSegment(const QVector2D &p, const QVector2D &a,
                                               const QVector2D &b)
{
    const QVector2D ab = b - a;
    const float len = ab.length();
    // A segment this short has no usable direction, and dividing by its length would blow up.
    if (len <= 1e-5f)
        return a;
    // s is a distance from a along the segment, not a fraction: with a (0, 0), b (10, 0) and p (4,
    // 3) it is 4, and the result is (4, 0). Values outside 0 to len are held at the nearer end.
    const float s = QVector2D::dotProduct(p - a, ab) / len;
    if (s < 0.0f)
        return a;
    if (s > len)
        return b;
    return a + s * ab / len;
}

// Returns the arc length from the start of the polyline to the closest point, or -1 with fewer
// than two points, when closest is left alone. For the polyline (0, 0), (10, 0), (10, 10) and p
// (12, 4) the closest point is (10, 4) on segment 1, and the result is 10 + 4 = 14.
float GeometryUtils::getClosestPoint(const QVector2D &p, const QVector<QPointF> &polyline,
                                     QPointF &closest, int &segment)
{
    segment = -1;
    const int n = polyline.size();
    if (n < 2)
        return -1.0f;
    float best = FLT_MAX;
    float result = -1.0f;
    float arcBefore = 0.0f;
    for (int i = 0; i + 1 < n; ++i) {
        const QVector2D a(polyline[i]);
        const QVector2D b(polyline[i + 1]);
        const QVector2D proj = closestPointOnSegment(p, a, b);
        const float dist = (p - proj).length();
        // The strict comparison keeps the earlier segment on a tie, as happens at a shared vertex.
        if (dist < best) {
            best = dist;
            closest = proj.toPointF();
            segment = i;
            result = arcBefore + (proj - a).length();
        }
        arcBefore += (b - a).length();
    }
    return result;
}

float GeometryUtils::getClosestPoint(const QVector2D &p, bool isSpline, bool closed,
                                     const QPolygonF &knots, QPointF &closest, int &segment)
{
    if (!isSpline) {
        QVector<QPointF> polyline = knots;
        if (closed && !polyline.isEmpty())
            polyline.append(polyline.first());
        return getClosestPoint(p, polyline, closest, segment);
    }
    // The search runs on the samples, but callers expect the index of a knot segment, so the
    // sample index found is translated back through segStart below.
    segment = 0;
    QVector<QPointF> samples;
    std::vector<int> segStart;
    discretizeSpline(knots, closed, samples, segStart);
    if (samples.isEmpty())
        return -1.0f;
    if (closed)
        samples.append(samples.first());
    int sampleSegment = -1;
    const float result = getClosestPoint(p, samples, closest, sampleSegment);
    const int n = knots.size();
    // The hit belongs to the segment before the first start that lies beyond it: with starts 0, 51
    // and 102, sample 60 is in segment 1. If none does, the hit is on the closing segment of a
    // closed spline, n - 1.
    segment = n - 1;
    for (int i = 1; i < n; ++i) {
        if (segStart[i] > sampleSegment) {
            segment = i - 1;
            break;
        }
    }
    return result;
}

// Finds t so that q + t * e lies on the line through p along d, by measuring both against the
// normal of d. With p (0, 0), d (1, 0), q (3, -4) and e (0, 1), t is 4 and the lines meet at (3,
// 0). t counts in lengths of e, so it is a distance in pixels only if e is a unit vector. Nearly
// parallel lines return false and leave t unchanged.
bool GeometryUtils::lineLineIntersDistance(const QPointF &p, const QVector2D &d, const QPointF &q,
                                           const QVector2D &e, double &t)
{
    const QVector2D normal(-d.y(), d.x());
    const float den = QVector2D::dotProduct(e, normal);
    if (std::fabs(den) < 1e-5f)
        return false;
    t = QVector2D::dotProduct(QVector2D(p - q), normal) / den;
    return true;
}

bool GeometryUtils::lineLineInters(const QPointF &p, const QVector2D &d, const QPointF &q,
                                   const QVector2D &e, QPointF &x)
{
    double t = 0.0;
    if (!lineLineIntersDistance(p, d, q, e, t))
        return false;
    x = q + t * e.toPointF();
    return true;
}

bool GeometryUtils::lineSegmentIntersDistance(const QPointF &p, const QVector2D &d,
                                              const QPointF &a, const QPointF &b, double &t)
{
    const QVector2D ab(b - a);
    const float len = ab.length();
    if (len < 0.001f)
        return false;
    const QVector2D u = ab / len;
    double tt = 0.0;
    // The segment is passed as the first line and p, d as the second, because the distance is
    // measured along the second one.
    if (!lineLineIntersDistance(a, u, p, d, tt))
        return false;
    // Position of the hit along the segment, 0 at a and len at b. The small tolerance on both ends
    // keeps a line through a shared vertex from slipping between two neighbouring segments by
    // rounding.
    const double s = QVector2D::dotProduct(QVector2D(p - a), u) + QVector2D::dotProduct(d, u) * tt;
    if (s < -0.001 || s > len + 0.001)
        return false;
    t = tt;
    return true;
}

// Among all hits the one with the smallest |t| wins, on either side of p and with its sign kept:
// hits at 5 and -3 give -3. arc is the length along the polyline up to that hit. Without a hit, t
// is unchanged but arc still receives the full length of the polyline.
bool GeometryUtils::linePolyLineInters(const QPointF &p, const QVector2D &d,
                                       const QVector<QPointF> &polyline, double &t, double &arc)
{
    double best = FLT_MAX;
    double bestArc = 0.0;
    double arcBefore = 0.0;
    for (int i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF &a = polyline[i];
        double ti = 0.0;
        if (lineSegmentIntersDistance(p, d, a, polyline[i + 1], ti) && std::fabs(ti) < std::fabs(best)) {
            best = ti;
            bestArc = (QVector2D(p - a) + float(ti) * d).length() + arcBefore;
        }
        arcBefore += segLength(a, polyline[i + 1]);
    }
    // best still holds FLT_MAX if nothing was hit, so this one test covers both no hit and a hit
    // too far away.
    if (std::fabs(best) < kFarAway) {
        t = best;
        arc = bestArc;
        return true;
    }
    arc = arcBefore;
    return false;
}

bool GeometryUtils::linePolyLineInters(const QPointF &p, const QVector2D &d,
                                       const QVector<QPointF> &polyline, double &t)
{
    double arc = 0.0;
    return linePolyLineInters(p, d, polyline, t, arc);
}

bool GeometryUtils::lineBezierInters(const BezierCurve &c, const QPointF &p, const QVector2D &d,
                                     double &t, double step)
{
    // Also turns away a step that is not a number, which a plain step <= 0 would let through.
    if (!(step > 0.0))
        return false;
    // The sample count follows the estimated length: a length of 120 and a step of 5 give 24
    // segments. The cap comes before the conversion to int, since converting a value out of range
    // is undefined.
    const double wanted = std::min(double(c.computeApproxLength(0)) / step, kMaxSamplesPerCurve);
    // At least one sample segment, so that a curve shorter than the step can still be hit.
    const int n = std::max(1, int(std::isfinite(wanted) ? wanted : 1.0));
    QVector<QPointF> samples;
    c.bezierInterp(samples, n);
    double best = FLT_MAX;
    for (int i = 0; i + 1 < samples.size(); ++i) {
        double ti = 0.0;
        if (lineSegmentIntersDistance(p, d, samples[i], samples[i + 1], ti)
            && std::fabs(ti) < std::fabs(best))
            best = ti;
    }
    if (std::fabs(best) < kFarAway) {
        t = best;
        return true;
    }
    return false;
}

bool GeometryUtils::lineBezierInters(const BezierCurve &c, const QPointF &p, const QVector2D &d,
                                     QPointF &x, double step)
{
    double t = 0.0;
    if (!lineBezierInters(c, p, d, t, step))
        return false;
    x = p + t * d.toPointF();
    return true;
}

namespace {
QPainterPath edgePath(const QPointF &a, const QPointF &b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}
} // namespace

// Tests each pair of edges that are not neighbours, as neighbours always meet at their common
// vertex. For four points these are the pairs 0-2 and 1-3; a triangle has no such pair and returns
// false.
bool GeometryUtils::selfIntersects(const QPolygonF &poly)
{
    const int n = poly.size();
    if (n < 3)
        return false;
    QVector<QPainterPath> edges;
    edges.reserve(n);
    for (int i = 0; i < n; ++i)
        edges.append(edgePath(poly[i], poly[(i + 1) % n]));
    for (int j = 0; j < n; ++j) {
        for (int k = j + 2; k < n; ++k) {
            if (j == 0 && k == n - 1)
                continue; // first and closing edge share P0
            if (edges[j].intersects(edges[k]))
                return true;
        }
    }
    return false;
}

// Checks only the edges that newPoint would add, and takes the existing ones as they are. The new
// edge skips the last existing edge and the closing edge skips the first, because they share a
// vertex. With four points the new edge is tested against edges 0 and 1, the closing edge against
// 1 and 2.
bool GeometryUtils::selfIntersects(const QPolygonF &poly, const QPointF &newPoint, bool closed)
{
    const int n = poly.size();
    if (n <= 1)
        return false;
    const QPainterPath newEdge = edgePath(poly[n - 1], newPoint);
    for (int i = 0; i + 2 < n; ++i) {
        if (newEdge.intersects(edgePath(poly[i], poly[i + 1])))
            return true;
    }
    if (closed) {
        const QPainterPath closing = edgePath(poly[0], newPoint);
        for (int i = 1; i + 1 < n; ++i) {
            if (closing.intersects(edgePath(poly[i], poly[i + 1])))
                return true;
        }
    }
    return false;
}

cv::Mat GeometryUtils::fromQImage2CvMat(const QImage &image)
{
    if (image.isNull())
        return cv::Mat();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // ARGB32 words are B, G, R, A bytes in memory on a little-endian machine.
    const cv::Mat wrapped(argb.height(), argb.width(), CV_8UC4, const_cast<uchar *>(argb.constBits()),
                          size_t(argb.bytesPerLine()));
    cv::Mat bgr;
    // wrapped only borrows the pixels of argb; the conversion writes to memory owned by bgr, so
    // the result outlives the local image.
    cv::cvtColor(wrapped, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

QImage GeometryUtils::fromCvMat2QImage(const cv::Mat &mat)
{
    if (mat.empty() || mat.type() != CV_8UC3)
        return QImage();
    cv::Mat rgb;
    cv::cvtColor(mat, rgb, cv::COLOR_BGR2RGB);
    // The QImage built here points into rgb, which is released on return, so the deep copy is
    // needed. The row step is passed on because rows need not be packed.
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

// Median of the first channel inside the mask, read from a histogram. Unusable input and an empty
// region both give 0, which a caller cannot tell from a true median of 0.
double GeometryUtils::medianMat(const cv::Mat &image, int bins, const cv::Mat &mask)
{
    if (image.empty() || bins <= 0 || image.depth() != CV_8U)
        return 0.0;
    if (mask.empty() || mask.type() != CV_8UC1 || mask.size() != image.size())
        return 0.0;

    cv::Mat channel;
    cv::extractChannel(image, channel, 0);
    cv::Mat hist;
    const int channels[] = {0};
    const int histSize[] = {bins};
    // The range equals the bin count, so each bin is one grey value wide and its index is that
    // value.
    const float range[] = {0.0f, float(bins)};
    const float *ranges[] = {range};
    cv::calcHist(&channel, 1, channels, mask, hist, 1, histSize, ranges, true, false);

    // Pixels of the region (mask above half scale), counted row by row in parallel.
    std::atomic<long long> regionPixels{0};
    // Each range of rows counts into its own local variable and adds it once, so the threads
    // seldom meet at the atomic counter.
    cv::parallel_for_(cv::Range(0, mask.rows), [&](const cv::Range &rows) {
        long long local = 0;
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar *row = mask.ptr<uchar>(y);
            for (int x = 0; x < mask.cols; ++x)
                local += row[x] > 128 ? 1 : 0;
        }
        regionPixels += local;
    });
    if (regionPixels == 0)
        return 0.0;

    const double total = double(regionPixels.load());
    double cumulative = 0.0;
    for (int i = 0; i < bins; ++i) {
        cumulative += hist.at<float>(i);
        // Stops at the first value that reaches half the region, with no averaging: two pixels of
        // 10 and two of 50 give 10, while two of 10 and three of 50 give 50.
        if (cumulative / total >= 0.5)
            return double(i);
    }
    return 0.0;
}
