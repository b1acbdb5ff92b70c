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

    onNegPointsChanged: requestPaint()
    onShowNegChanged: requestPaint()

    function draw() {
        var hasZero = !!zeroLine && zeroLine.length === 2
        if (posPoints)
            DrawUtils.drawPoints(context, pointRadius * scaleFactor, false, posPoints)
        if (negPoints)
            DrawUtils.drawPointsClamped(context, pointRadius * scaleFactor, negPoints, !showNeg,
                                        hasZero ? zeroLine[0].y : -1)
        if (hasZero) {
            context.beginPath()
            context.moveTo(zeroLine[0].x, zeroLine[0].y)
            context.lineTo(zeroLine[1].x, zeroLine[1].y)
            context.stroke()
            context.closePath()
        }
    }
}
