.pragma library

// Dots and polylines of the measurement overlays, drawn into a Canvas 2D context. A context that
// takes all the dots of a path in one call (an OverlayCanvas's) is handed them at once: a call per
// dot from script was most of an overlay's time per video frame.

function drawPoints(context, radius, drawLines, points) {
    if (!context || !points || points.length === 0)
        return
    var i
    if (drawLines) {
        context.beginPath()
        context.moveTo(points[0].x, points[0].y)
        for (i = 1; i < points.length; ++i)
            context.lineTo(points[i].x, points[i].y)
        context.stroke()
        context.closePath()
    }
    context.beginPath()
    if (!(typeof context.circles === "function" && context.circles(points, radius))) {
        for (i = 0; i < points.length; ++i)
            context.ellipse(points[i].x - radius, points[i].y - radius, 2 * radius, 2 * radius)
    }
    context.fill()
    context.closePath()
}

// With clampY every dot is flattened onto the height y_value.
function drawPointsClamped(context, radius, points, clampY, y_value) {
    if (!clampY) {
        drawPoints(context, radius, false, points)
        return
    }
    if (!context || !points || points.length === 0)
        return
    context.beginPath()
    if (!(typeof context.circlesAtHeight === "function" && context.circlesAtHeight(points, radius, y_value))) {
        for (var i = 0; i < points.length; ++i)
            context.ellipse(points[i].x - radius, y_value - radius, 2 * radius, 2 * radius)
    }
    context.fill()
    context.closePath()
}
