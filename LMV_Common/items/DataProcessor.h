#pragma once

#include "lmvglobal.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QVariant>

class GraphicalElement;

// The plaque computation of the carotid plaque screens: a centre line between the two traced
// borders, then, in one call, the lumen and vessel diameters along it, every plaque's area,
// perimeter and grey-level statistics, and the diameter and area stenosis.
//
// The elements it returns are its children until a canvas adopts them, so QML's garbage
// collector never deletes one that a canvas paints.
class LMV_COMMON_EXPORT DataProcessor : public QObject
{
    Q_OBJECT

public:
    explicit DataProcessor(QObject *parent = nullptr);

    // A new ElementSpline midway between the borders; null when a border is not a spline or has
    // no curve.
    Q_INVOKABLE GraphicalElement *computeCenterLine(GraphicalElement *pBordo0, GraphicalElement *pBordo1);
    // A new ResultsView named "results". elements is CanvasManager::elements(); the image is the
    // one under the canvas, calibration in pixels per millimetre. Missing borders, a missing image
    // or an unusable calibration give an empty view (stenoses and grey levels -1) with a warning.
    Q_INVOKABLE GraphicalElement *startComputation(QVariant elements, QImage qimage,
                                                   double calibrationValue, bool bNormalized);

    // The value "not computed" of a plaque's stenoses and of the view's results.
    static constexpr double NotComputed = -1.0;

private:
    GraphicalElement *keep(GraphicalElement *element);

    QMutex m_mutex;
};
