#pragma once

#include "lmvglobal.h"

#include <QPointF>
#include <QPolygonF>
#include <QVector2D>
#include <QVector>
#include <opencv2/core.hpp>
#include <vector>

// Geometry and grey-level steps of the stenosis computation over the traced vessel borders, on
// plain polylines and matrices. Stateless; runs on the caller's thread.
class LMV_COMMON_EXPORT StenosisGeometry
{
public:
    struct Sample {
        QPointF point;
        QVector2D normal; // unit normal (-dy, dx) of the polyline segment holding the point
    };

    // Five knots of a centre line midway between two borders given as dense polylines: both ends
    // and three points at a quarter, half and three quarters of the way along the vessel's main
    // axis (that of the minimum-area rectangle around both borders). Empty when a border has fewer
    // than two points or both collapse to one point.
    static QPolygonF centerLineKnots(const QVector<QPointF> &a, const QVector<QPointF> &b);

    // Points every length/count along the polyline, from its start, with their normals.
    static std::vector<Sample> sampleCurve(const QVector<QPointF> &curve, double length, int count);

    // Closed band around a curve: above pixels up the image (smaller y) and below pixels down.
    static QPolygonF bandPolygon(const QVector<QPointF> &curve, double length, double above, double below);

    // Smallest (or largest) grey level inside the polygon; fallback when it covers no pixel.
    static int bandExtreme(const cv::Mat &grey, const QPolygonF &band, bool largest, int fallback);

    // Which of two borders lies higher in the image (smaller mean y); border 0 on a tie.
    static int upperBorder(const QVector<QPointF> &a, const QVector<QPointF> &b);

    // Stretches the grey levels black..white to 0..255, clipping outside (8-bit, in place).
    static void normalizeGrey(cv::Mat &grey, int black, int white);

    // 8-bit mask (255 inside) of a closed outline, coordinates truncated to integers.
    static void fillOutline(cv::Mat &mask, const QPolygonF &outline);
};
