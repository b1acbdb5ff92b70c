import QtQuick 2.3
import LMVCommon 1.0
import LMVCommon.Drawing 1.0

// Dots on the curve of the parent graph at a list of times, alternating between two colours (the
// even and odd entries, for example the starts and ends of cycles). Drawn on the overlays' canvas:
// a Canvas shows a new drawing one window update after it paints it, and a graph that changes
// with every frame would update the window twice a frame.
OverlayCanvas {
    id: canvas

    property real pointRadius: 3
    property color evenPointColor: "blue"
    property color oddPointColor: "red"
    property var values: []
    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.timeToPx === "function" && !!graph.values

    contextType: "2d"
    anchors.fill: parent

    function forceRedraw() {
        requestPaint()
    }

    Connections {
        target: canvas.hasGraph ? canvas.graph : null
        function onValuesChanged() { canvas.requestPaint() }
    }

    onPaint: {
        if (!context)
            return
        context.clearRect(0, 0, width, height)
        if (!hasGraph || !values)
            return
        var series = graph.values
        var even = []
        var odd = []
        for (var i = 0; i < values.length; ++i) {
            var t = values[i]
            var v = series.valueAt(t)
            var p = Qt.point(graph.timeToPx(t, graph.width),
                             v === series.nullValue() ? -100 : graph.valueToPx(v))
            if (i % 2 === 0)
                even.push(p)
            else
                odd.push(p)
        }
        context.fillStyle = evenPointColor
        DrawUtils.drawPoints(context, pointRadius, false, even)
        context.fillStyle = oddPointColor
        DrawUtils.drawPoints(context, pointRadius, false, odd)
    }
}
