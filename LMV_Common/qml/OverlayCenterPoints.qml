import QtQuick 2.3

// The two centre points of the vessel walls.
OverlayDrawing {
    id: overlay

    property real pointRadius
    property point point0
    property point point1

    onPoint0Changed: requestPaint()
    onPoint1Changed: requestPaint()

    function draw() {
        if (!point0)
            return
        var r = 2 * pointRadius * scaleFactor
        context.beginPath()
        context.ellipse(point0.x - r, point0.y - r, 2 * r, 2 * r)
        context.ellipse(point1.x - r, point1.y - r, 2 * r, 2 * r)
        context.fill()
        context.closePath()
    }
}
