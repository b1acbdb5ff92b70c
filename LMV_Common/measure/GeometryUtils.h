#pragma once

#include "BezierCurve.h"
#include "lmvglobal.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QVector2D>
#include <QVector>
#include <opencv2/core.hpp>
#include <vector>

// Curve, intersection and image helpers shared by the regions of interest, the drawn borders and
// the plaque computation. Stateless; everything runs on the caller's thread.
//
// Control-point layouts produced by computeCPs(knots, closed, cps), n knots K0..K(n-1):
//   open   K0, in1, out1, ..., in(n-2), out(n-2), K(n-1)   (2n-2 entries; segment i uses 2i, 2i+1)
//   closed in0, out0, ..., in(n-1), out(n-1)                (2n entries; segment i uses 2i+1, 2i+2,
//                                                             the closing segment 2n-1 and 0)
class LMV_COMMON_EXPORT GeometryUtils
{
public:
    static constexpr double Tension = 0.4;
    static constexpr int SamplesPerSegment = 50; // gives 51 points per knot segment

    static void bezierInterp(QVector<QPointF> &out, const QPointF &p0, const QPointF &p1,
                             const QPointF &p2, const QPointF &p3, int n);

    // The two control points around cur for tension t. Coincident neighbours give cur itself.
    static void computeCPs(const QPointF &prev, const QPointF &cur, const QPointF &next,
                           QPointF &cpIn, QPointF &cpOut, double t);
    static void computeCPs(const QPolygonF &knots, bool closed, std::vector<QPointF> &cps);

    // Sum of the (single-precision) segment lengths; closed adds last -> first.
    static double computeLength(const QVector<QPointF> &pts, bool closed);

    // Dense polyline of the spline through knots. segStart[k] = samples before segment k, the last
    // entry being the total. Fewer than 2 knots leave the outputs untouched.
    static void discretizeSpline(const QPolygonF &knots, bool closed, QVector<QPointF> &out,
                                 std::vector<int> &segStart);
    static void discretizeSpline(const QPolygonF &knots, bool closed, QVector<QPointF> &out);
    // The part of an open spline between arc lengths from and to.
    static void discretizeSpline(const QPolygonF &knots, const std::vector<QPointF> &cps,
                                 QVector<QPointF> &out, float from, float to);

    static QVector2D closestPointOnSegment(const QVector2D &p, const QVector2D &a, const QVector2D &b);
    // Closest point on a polyline; returns its arc-length position, or -1 (segment -1) for fewer
    // than two points.
    static float getClosestPoint(const QVector2D &p, const QVector<QPointF> &polyline,
                                 QPointF &closest, int &segment);
    // The same on a drawn element: the knots' polyline, or the spline through them; segment names
    // the knot segment holding the closest point.
    static float getClosestPoint(const QVector2D &p, bool isSpline, bool closed,
                                 const QPolygonF &knots, QPointF &closest, int &segment);

    // t such that q + t*e lies on the line through p with direction d.
    static bool lineLineIntersDistance(const QPointF &p, const QVector2D &d, const QPointF &q,
                                       const QVector2D &e, double &t);
    static bool lineLineInters(const QPointF &p, const QVector2D &d, const QPointF &q,
                               const QVector2D &e, QPointF &x);
    // t such that p + t*d lies on segment ab (0.001 tolerance at the ends).
    static bool lineSegmentIntersDistance(const QPointF &p, const QVector2D &d, const QPointF &a,
                                          const QPointF &b, double &t);
    // Nearest crossing of the line with a polyline (|t| < 10000) and its arc-length position;
    // on failure arc holds the whole polyline length.
    static bool linePolyLineInters(const QPointF &p, const QVector2D &d,
                                   const QVector<QPointF> &polyline, double &t, double &arc);
    static bool linePolyLineInters(const QPointF &p, const QVector2D &d,
                                   const QVector<QPointF> &polyline, double &t);
    // Nearest crossing with the curve sampled about every step pixels.
    static bool lineBezierInters(const BezierCurve &c, const QPointF &p, const QVector2D &d,
                                 double &t, double step);
    static bool lineBezierInters(const BezierCurve &c, const QPointF &p, const QVector2D &d,
                                 QPointF &x, double step);

    // Whether the closed polygon crosses itself.
    static bool selfIntersects(const QPolygonF &poly);
    // Whether appending newPoint would make the outline (closed: with its closing edge) cross.
    static bool selfIntersects(const QPolygonF &poly, const QPointF &newPoint, bool closed);

    // Images: any QImage -> 3-channel 8-bit BGR matrix (empty for a null image).
    static cv::Mat fromQImage2CvMat(const QImage &image);
    // 3-channel 8-bit BGR matrix -> RGB888 image (deep copy; the matrix is not touched).
    // Any other matrix type gives a null image.
    static QImage fromCvMat2QImage(const cv::Mat &mat);
    // Histogram median of the first channel under the mask (0 when the mask is empty).
    static double medianMat(const cv::Mat &image, int bins, const cv::Mat &mask);
};
