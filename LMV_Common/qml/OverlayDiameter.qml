import QtQuick 2.3
import LMVCommon 1.0

// The points of a diameter profile.
OverlayDrawing {
    property var pointList
    property real pointRadius

    onPointListChanged: requestPaint()

    function draw() {
        if (pointList)
            DrawUtils.drawPoints(context, pointRadius * scaleFactor, false, pointList)
    }
}
