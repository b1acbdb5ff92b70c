import QtQuick 2.3

// The two centre points of the vessel walls.
OverlayDrawing {
    id: overlay

    property real pointRadius
    property point point0
    property point point1

    onPoint0Changed: requestPaint()
    onPoint1Changed: requestPaint()

    // A point still at the origin has not been measured: it is not drawn (no dot in the corner).
    function isSet(p) { return p && !(p.x === 0 && p.y === 0) }

    function draw() {
        if (!isSet(point0))
            return
        var r = 2 * pointRadius * scaleFactor
        context.beginPath()
        context.ellipse(point0.x - r, point0.y - r, 2 * r, 2 * r)
        if (isSet(point1))
            context.ellipse(point1.x - r, point1.y - r, 2 * r, 2 * r)
        context.fill()
        context.closePath()
    }
}
