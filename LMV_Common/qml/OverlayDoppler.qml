import QtQuick 2.3
import LMVCommon 1.0

// The Doppler velocity envelope: positive dots, negative dots (flattened onto the zero line unless
// showNeg) and the zero line. The screens set posPoints before negPoints, so only the latter (and
// showNeg) ask for a repaint.
OverlayDrawing {
    property real pointRadius: 1
    property var posPoints
    property var negPoints
    property var zeroLine
    property bool showNeg: false

    // Points given by script replace those given from C++ (point sets 0 and 1).
    onPosPointsChanged: clearPointSet(0)
    onNegPointsChanged: {
        clearPointSet(1)
        requestPaint()
    }
    onShowNegChanged: requestPaint()

    function draw() {
        var hasZero = !!zeroLine && zeroLine.length === 2
        var r = pointRadius * scaleFactor
        if (hasPointSet(0)) {
            context.beginPath()
            context.circlesOfSet(0, r)
            context.fill()
            context.closePath()
        } else if (posPoints) {
            DrawUtils.drawPoints(context, r, false, posPoints)
        }
        if (hasPointSet(1)) {
            context.beginPath()
            if (showNeg)
                context.circlesOfSet(1, r)
            else
                context.circlesOfSetAtHeight(1, r, hasZero ? zeroLine[0].y : -1)
            context.fill()
            context.closePath()
        } else if (negPoints) {
            DrawUtils.drawPointsClamped(context, r, negPoints, !showNeg, hasZero ? zeroLine[0].y : -1)
        }
        if (hasZero) {
            context.beginPath()
            context.moveTo(zeroLine[0].x, zeroLine[0].y)
            context.lineTo(zeroLine[1].x, zeroLine[1].y)
            context.stroke()
            context.closePath()
        }
    }
}
