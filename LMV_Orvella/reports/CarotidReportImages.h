#pragma once

// The pictures of the carotid study report: the reference graphs (percentile curves over age),
// the percentile stripes and the plaque stages are drawn here, with their axes exactly where the
// report's markers are computed (CarotidReportMath), and the markers are drawn on them.

#include "CarotidReportMath.h"

#include <QImage>
#include <QString>

namespace orvella::report {

// "imtGraphMale.png" ... "plaqueStages.png", "imt_dummy.png" ...: every picture of the report's
// image folder by its file name; a null image for an unknown name.
QImage referenceImage(const QString &name);
QStringList referenceImageNames();

// The result on a graph: grey dashed guides from the axes and a blue dot with a black outline.
void drawGraphMarker(QImage &image, const GraphAxes &axes, const QPoint &point);
// The position on a stripe: a blue bar.
void drawStripeMarker(QImage &image, int x);
// The largest stenosis of one side on the plaque stages, with the side's title.
void drawPlaqueMarker(QImage &image, int x, const QString &title);

} // namespace orvella::report
