#pragma once

// The diameter ROI item as the frame thread may see it. The item is a Qt Quick item: it is read
// and moved on the GUI thread only; the measurement works on this copy of its geometry and
// follows the item's own rules when it places the ROI automatically.

#include "OrvellaTypes.h"

#include <QPointF>

class AbstractROI;

struct CarotidRoiState {
    QPointF centre;
    double width = 0.0;
    double height = 0.0;
    double rotation = 0.0; // degrees
    double itemWidth = 0.0;  // the area the item may move in
    double itemHeight = 0.0;
    bool rotationEnabled = true;

    // Geometry read from the item (on its thread).
    static CarotidRoiState of(const AbstractROI& item);

    RoiValues values() const;
    // Whether the item would take this centre, or this rotation at the current centre.
    bool acceptsCentre(const QPointF& c) const;
    bool acceptsRotation(double degrees) const;

private:
    bool fits(const QPointF& c, double degrees) const;
};
