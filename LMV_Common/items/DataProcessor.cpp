/*
 * Measures plaques between two traced vessel borders and gathers the results in a ResultsView.
 * computeCenterLine() makes the curve that startComputation() looks for by name among its
 * elements; without it no stenosis is computed. startComputation() builds for each border a lumen
 * contour that detours over its plaques, then crosses the normals of the centre line with both the
 * plain borders and these contours. The resulting ratios are collected per plaque and joined with
 * grey-level statistics in the last step, which writes to the plaques as well as to the view.
 */
#include "DataProcessor.h"

#include "ConstrainedSpline.h"
#include "ElementSpline.h"
#include "GeometryUtils.h"
#include "ImageStatistics.h"
#include "ResultsView.h"
#include "StenosisGeometry.h"

#include <QDebug>
#include <QJSValue>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QSequentialIterable>
#include <algorithm>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>

namespace {
// Diameter lines along the centre line, and the sampling step of the borders' crossings.
constexpr int kSampleCount = 100;
constexpr double kBorderStep = 10.0;

// Unwraps the value in steps, since it may arrive as a QJSValue, a typed vector or a generic
// sequence. Items that are not GraphicalElements, null ones included, are dropped, and a value
// that is no list gives an empty result.
std::vector<GraphicalElement *> elementsOf(const QVariant &value)
{
    std::vector<GraphicalElement *> list;
    QVariant v = value;
    if (v.userType() == qMetaTypeId<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.userType() == qMetaTypeId<std::vector<GraphicalElement *>>())
        return v.value<std::vector<GraphicalElement *>>();
    if (!v.canConvert<QVariantList>())
        return list;
    const QSequentialIterable items = v.value<QSequentialIterable>();
    for (const QVariant &item : items) {
        if (auto *e = qobject_cast<GraphicalElement *>(item.value<QObject *>()))
            list.push_back(e);
    }
    return list;
}

// A border with every plaque on it substituted for the stretch it covers, and where along the
// contour each plaque lies.
struct LumenContour {
    QVector<QPointF> points;
    // Each plaque with its start and end as lengths along points, not along the border: a detour
    // need not be as long as the stretch it replaces.
    std::vector<std::pair<ConstrainedSpline *, std::pair<double, double>>> ranges;

    ConstrainedSpline *plaqueAt(double arc) const
    {
        // Both ends are inclusive, so where two ranges touch the first in the list wins; null
        // means bare border.
        for (const auto &r : ranges)
            if (arc >= r.second.first && arc <= r.second.second)
                return r.first;
        return nullptr;
    }
};

// Walks the border once, with a as the position on the border and s as the length of contour built
// so far. With a border 100 long and a plaque from 30 to 50 whose curve measures 26, the range is
// 30 to 56; the walk then resumes at a = 50, and a second plaque starting at 70 gets a range from
// 76.
LumenContour lumenContour(const ElementSpline *border, std::vector<ConstrainedSpline *> plaques)
{
    // Along the border by start position (overlaps cannot occur between drawn plaques).
    std::stable_sort(plaques.begin(), plaques.end(), [](const ConstrainedSpline *a, const ConstrainedSpline *b) {
        return a->startPosition() < b->startPosition();
    });
    LumenContour contour;
    QVector<QPointF> piece;
    double a = 0.0, s = 0.0;
    for (ConstrainedSpline *plaque : plaques) {
        const double start = plaque->startPosition();
        if (a < start) {
            piece.clear();
            GeometryUtils::discretizeSpline(border->knots(), border->controlPoints(), piece, float(a), float(start));
            contour.points << piece;
            s += start - a;
        }
        const QVector<QPointF> curve = plaque->discretized();
        const double length = GeometryUtils::computeLength(curve, false);
        contour.points << curve;
        contour.ranges.push_back({plaque, {s, s + length}});
        s += length;
        a = plaque->endPosition();
    }
    const double total = border->curveLength();
    if (a < total) {
        piece.clear();
        GeometryUtils::discretizeSpline(border->knots(), border->controlPoints(), piece, float(a), float(total));
        contour.points << piece;
    }
    return contour;
}

// Extreme lumen-to-vessel ratios seen for one plaque, with the indices of their diameter lines in
// the view. The high start value of minRatio lets the first ratio replace it, and minIndex stays
// -1 when no line crossed the plaque.
struct RatioEntry {
    int minIndex = -1;
    int maxIndex = -1;
    double minRatio = 1e10;
    double maxRatio = 0.0;
};

// Keeps NaN and infinity out of the stored statistics by replacing them with NullValue.
double finiteOrNull(double v)
{
    return std::isfinite(v) ? v : lmv::NullValue;
}
} // namespace

DataProcessor::DataProcessor(QObject *parent)
    : QObject(parent)
{
}

GraphicalElement *DataProcessor::keep(GraphicalElement *element)
{
    element->setParent(this);
    // Explicit C++ ownership outlasts the parent set here, so it still holds once the element is
    // reparented.
    QQmlEngine::setObjectOwnership(element, QQmlEngine::CppOwnership);
    return element;
}

GraphicalElement *DataProcessor::computeCenterLine(GraphicalElement *pBordo0, GraphicalElement *pBordo1)
{
    const auto *border0 = qobject_cast<ElementSpline *>(pBordo0);
    const auto *border1 = qobject_cast<ElementSpline *>(pBordo1);
    if (!border0 || !border1) {
        qWarning() << "DataProcessor::computeCenterLine: both borders must be traced splines";
        return nullptr;
    }
    const QPolygonF knots = StenosisGeometry::centerLineKnots(border0->discretized(), border1->discretized());
    if (knots.isEmpty())
        return nullptr;
    auto *line = new ElementSpline();
    line->setPolygon(knots);
    return keep(line);
}

GraphicalElement *DataProcessor::startComputation(QVariant elements, QImage qimage, double calibrationValue,
                                                  bool bNormalized)
{
    // Held to the end of the call, so two runs on this processor cannot interleave their writes to
    // the same plaques.
    QMutexLocker lock(&m_mutex);
    auto *view = new ResultsView();
    keep(view);
    view->setName(ElementNames::results());
    view->setCalibration(calibrationValue);

    // 2. The elements by name.
    ElementSpline *border0 = nullptr, *border1 = nullptr, *centerLine = nullptr;
    std::vector<ConstrainedSpline *> plaques;
    // The first ElementSpline found under each border or centre line name is taken; later ones do
    // not replace it.
    for (GraphicalElement *e : elementsOf(elements)) {
        const QString name = e->name();
        if (name == ElementNames::border0() && !border0)
            border0 = qobject_cast<ElementSpline *>(e);
        else if (name == ElementNames::border1() && !border1)
            border1 = qobject_cast<ElementSpline *>(e);
        else if (name == ElementNames::centerLine() && !centerLine)
            centerLine = qobject_cast<ElementSpline *>(e);
        else if (ElementNames::isPlaque(name)) {
            if (auto *plaque = qobject_cast<ConstrainedSpline *>(e))
                plaques.push_back(plaque);
        }
    }
    if (!border0 || !border1 || border0->knots().size() < 2 || border1->knots().size() < 2) {
        qWarning() << "DataProcessor::startComputation: the borders" << ElementNames::border0()
                   << "and" << ElementNames::border1() << "must both be traced";
        return view;
    }
    // The negated comparison makes NaN fail too; the value is a divisor further down.
    if (!(calibrationValue > 0.0) || !std::isfinite(calibrationValue)) {
        qWarning() << "DataProcessor::startComputation: unusable calibration" << calibrationValue;
        return view;
    }
    if (qimage.isNull()) {
        qWarning() << "DataProcessor::startComputation: no image";
        return view;
    }
    std::vector<ConstrainedSpline *> onBorder0, onBorder1;
    for (ConstrainedSpline *p : plaques)
        (p->referenceBorder() == border0 ? onBorder0 : onBorder1).push_back(p);

    // 3-4. Borders and lumen contours.
    const QVector<QPointF> curve0 = border0->discretized();
    const QVector<QPointF> curve1 = border1->discretized();
    const LumenContour lumen0 = lumenContour(border0, onBorder0);
    const LumenContour lumen1 = lumenContour(border1, onBorder1);

    // 5. Diameter lines along the centre line.
    std::map<ConstrainedSpline *, RatioEntry> ratios;
    if (centerLine) {
        double widest = 0.0, narrowest = 1e10;
        for (const StenosisGeometry::Sample &sample :
             StenosisGeometry::sampleCurve(centerLine->discretized(), centerLine->curveLength(), kSampleCount)) {
            // t0 and t1 are the signed positions of the plain borders along the normal, d0 and d1
            // those of the lumen contours, measured from the sample point.
            ResultsView::DiameterLine line;
            line.point = sample.point;
            line.normal = sample.normal;
            // A line that misses a border has no vessel diameter: dropped like one missing the lumen.
            if (!border0->intersectsLine(sample.point, sample.normal, line.t0, kBorderStep)
                || !border1->intersectsLine(sample.point, sample.normal, line.t1, kBorderStep))
                continue;
            if (!GeometryUtils::linePolyLineInters(sample.point, sample.normal, lumen0.points, line.d0, line.a0)
                || !GeometryUtils::linePolyLineInters(sample.point, sample.normal, lumen1.points, line.d1, line.a1))
                continue;
            const QPointF n = sample.normal.toPointF();
            QPointF closest;
            int segment = -1;
            // The crossing is turned back into a point and located on the contour, because the
            // plaque ranges are kept as lengths along it.
            ConstrainedSpline *plaque0 = lumen0.plaqueAt(GeometryUtils::getClosestPoint(
                QVector2D(sample.point + line.d0 * n), lumen0.points, closest, segment));
            ConstrainedSpline *plaque1 = lumen1.plaqueAt(GeometryUtils::getClosestPoint(
                QVector2D(sample.point + line.d1 * n), lumen1.points, closest, segment));

            view->addDiameterLine(line);
            // Samples skipped above never enter the view, so the index is taken from the view's
            // own list after adding.
            const int index = int(view->diameterLines().size()) - 1;
            const double vessel = std::fabs(line.t0) + std::fabs(line.t1);
            if (vessel > widest) {
                widest = vessel;
                view->setMaxIndex(index);
            }
            const double lumen = std::fabs(line.d0 - line.d1);
            if (lumen < narrowest) {
                narrowest = lumen;
                view->setMinIndex(index);
            }
            // Avoids a division by zero; the line itself stays in the view.
            if (!(vessel > 0.0))
                continue;
            const double ratio = lumen / vessel;
            // A line between two facing plaques counts for both. Lines meeting bare border gather
            // under the null key, which the plaque loop below does not look up.
            for (ConstrainedSpline *key : {plaque0, plaque1}) {
                RatioEntry &entry = ratios[key];
                if (ratio < entry.minRatio) {
                    entry.minRatio = ratio;
                    entry.minIndex = index;
                }
                if (ratio > entry.maxRatio) {
                    entry.maxRatio = ratio;
                    entry.maxIndex = index;
                }
            }
        }
    }

    // 6. One grey channel.
    cv::Mat grey;
    cv::cvtColor(GeometryUtils::fromQImage2CvMat(qimage), grey, cv::COLOR_BGR2GRAY);

    // 7. Lumen to black, adventitia to white.
    if (bNormalized && !centerLine)
        qWarning() << "DataProcessor::startComputation: no" << ElementNames::centerLine()
                   << "to normalise by; grey levels left as they are";
    if (bNormalized && centerLine) {
        // Both levels are measured before normalizeGrey() changes the matrix they are read from.
        // The band sizes scale with the calibration: at 20 pixels per millimetre the centre line
        // band gets 10 and 10, the border band 40 and 20.
        const int black = StenosisGeometry::bandExtreme(
            grey,
            StenosisGeometry::bandPolygon(centerLine->discretized(), centerLine->curveLength(),
                                          calibrationValue / 2, calibrationValue / 2),
            false, 0);
        const ElementSpline *upper = StenosisGeometry::upperBorder(curve0, curve1) == 0 ? border0 : border1;
        QVector<QPointF> upperCurve;
        GeometryUtils::discretizeSpline(upper->knots(), false, upperCurve);
        const int white = StenosisGeometry::bandExtreme(
            grey,
            StenosisGeometry::bandPolygon(upperCurve, upper->curveLength(), 2 * calibrationValue,
                                          calibrationValue),
            true, 255);
        StenosisGeometry::normalizeGrey(grey, black, white);
        view->setBlackValue(black);
        view->setWhiteValue(white);
    }

    // 8. Every plaque.
    const double calibration2 = calibrationValue * calibrationValue;
    double largest = NotComputed;
    for (ConstrainedSpline *plaque : plaques) {
        const cv::Mat mask = plaque->computeMask(qimage.size());
        std::vector<cv::Point> pixels;
        cv::findNonZero(mask, pixels);
        // Pixel count over squared calibration gives square millimetres: 5000 pixels at 10 pixels
        // per millimetre are 50.
        const double area = double(pixels.size()) / calibration2;
        const double perimeter = plaque->computePerimeter() / calibrationValue;
        // Without pixels there are no grey levels to average; the area, then 0, and the perimeter
        // are still stored.
        if (pixels.empty()) {
            plaque->setStatistics(area, perimeter, lmv::NullValue, lmv::NullValue, lmv::NullValue,
                                  lmv::NullValue);
        } else {
            float mean = 0.0f, stddev = 0.0f;
            maskedMeanStdDev(grey, mask, mean, stddev);
            plaque->setStatistics(area, perimeter, mean, stddev,
                                  finiteOrNull(pixelSkewness(mean, stddev, grey, pixels, false)),
                                  finiteOrNull(pixelKurtosis(mean, stddev, grey, pixels)));
        }

        double stenosis = NotComputed, areaStenosis = NotComputed;
        // find() creates no entry, so a plaque that no line crossed keeps both stenoses at
        // NotComputed.
        const auto entry = ratios.find(plaque);
        if (entry != ratios.end() && entry->second.minIndex >= 0) {
            const int i = entry->second.minIndex;
            // The smallest ratio gives the stenosis: a lumen of 20 pixels in a vessel of 50 has
            // ratio 0.4, so 60 percent by diameter. At 10 pixels per millimetre the diameters are
            // 2 and 5, and their squares give 1 - 4/25, or 84 percent by area.
            stenosis = (1.0 - entry->second.minRatio) * 100.0;
            const double dl = view->lumenDiameterAt(i) / calibrationValue;
            const double dv = view->vesselDiameterAt(i) / calibrationValue;
            areaStenosis = (1.0 - (dl * dl) / (dv * dv)) * 100.0;
        }
        plaque->setStenoses(stenosis, areaStenosis);
        // The view reports the plaque with the greatest diameter stenosis, and the area value of
        // that same plaque even if another has a larger one. Uncomputed plaques hold -1 and cannot
        // beat the start value.
        if (stenosis > largest) {
            largest = stenosis;
            view->setStenosi(stenosis);
            view->setStenosiCirc(areaStenosis);
        }
    }
    return view;
}
