import QtQuick 2.3
import LMVCommon 1.0

// The points of a diameter profile.
OverlayDrawing {
    property var pointList
    property real pointRadius

    // Points given by script replace those given from C++ (point set 0).
    onPointListChanged: {
        clearPointSet(0)
        requestPaint()
    }

    function draw() {
        if (hasPointSet(0)) {
            context.beginPath()
            context.circlesOfSet(0, pointRadius * scaleFactor)
            context.fill()
            context.closePath()
        } else if (pointList) {
            DrawUtils.drawPoints(context, pointRadius * scaleFactor, false, pointList)
        }
    }
}
