import QtQuick 2.12
import Brivane 1.0
import LMVCommon 1.0
import "LMV_FMD_Analysis.js" as Logic

// The mean diameter over the whole examination with the phase bands and grips; its value range
// is moved and zoomed from the header. A grip dragged near the position cursor snaps to it.
LMV_FMD_GraphPanel {
    id: panel

    property alias values: graph.values
    property alias holder: graph.holder
    property alias analysisMode: graph.analysisMode
    property alias duration: graph.duration
    property alias position: graph.position
    property alias timeLinePointer: graph.timeLinePointer
    property alias gripsEnabled: graph.gripsEnabled
    property alias vasodilationGripEnable: graph.vasodilationGripEnable
    readonly property alias graph: graph

    scaleGraph: graph

    // The series' extremes the range last made room for: a new lowest or highest value outside
    // the range widens it (the curve never runs under the scale), a zoom or move is kept until then.
    property real heldMin: Infinity
    property real heldMax: -Infinity

    function holdExtremes() {
        var v = graph.values
        if (!v || !(v.min <= v.max) || (v.min >= heldMin && v.max <= heldMax))
            return
        var r = Logic.rangeHolding(graph.min, graph.max, v.min < heldMin ? v.min : graph.min,
                                   v.max > heldMax ? v.max : graph.max)
        heldMin = Math.min(heldMin, v.min)
        heldMax = Math.max(heldMax, v.max)
        graph.min = r.min
        graph.max = r.max
    }

    // Back to the initial range about `pivot`, or about the series' first valid value.
    function restore(pivot) {
        graph.translation = 0
        var p = pivot
        if ((p === undefined || p === 0) && graph.values)
            p = graph.values.getFirstValidValue()
        var r = Logic.diameterRange(p, graph.values ? graph.values.nullValue() : undefined)
        graph.min = r.min
        graph.max = r.max
        heldMin = Infinity
        heldMax = -Infinity
        holdExtremes()
    }

    function shift(down) {
        var r = Logic.shiftRange(graph.min, graph.max, down)
        graph.min = r.min
        graph.max = r.max
    }

    function zoom(zoomIn) {
        var r = Logic.zoomRange(graph.min, graph.max, zoomIn)
        graph.min = r.min
        graph.max = r.max
    }

    title: qsTr("Mean diameter [mm]")

    headerContent: [
        ButtonSet02 { width: 24; height: 24; objectName: "moveDown"; tooltipText: qsTr("Move down")
            imageSource: "qrc:/LMV_Common/images/MD-Down.png"; onClicked: panel.shift(true) },
        ButtonSet02 { width: 24; height: 24; objectName: "moveUp"; tooltipText: qsTr("Move up")
            imageSource: "qrc:/LMV_Common/images/MD-Up.png"; onClicked: panel.shift(false) },
        ButtonSet02 { width: 24; height: 24; objectName: "zoomIn"; tooltipText: qsTr("Zoom in")
            imageSource: "qrc:/LMV_Common/images/MD-ZoomIn.png"; onClicked: panel.zoom(true) },
        ButtonSet02 { width: 24; height: 24; objectName: "zoomOut"; tooltipText: qsTr("Zoom out")
            imageSource: "qrc:/LMV_Common/images/MD-ZoomOut.png"; onClicked: panel.zoom(false) },
        ButtonSet02 { width: 24; height: 24; objectName: "restore"; tooltipText: qsTr("Restore")
            imageSource: "qrc:/LMV_Common/images/restore.png"; onClicked: panel.restore() }
    ]

    // Diagonal stripes behind the graph: they show where no phase band lies (past the phases).
    Canvas {
        objectName: "stripeBackground"
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = "#FF262626"
            ctx.lineWidth = 2
            ctx.beginPath()
            for (var d = -height; d < width; d += 8) {
                ctx.moveTo(d, height)
                ctx.lineTo(d + height, 0)
            }
            ctx.stroke()
        }
    }

    LMV_FMD_PhaseGraph {
        id: graph
        objectName: "meanDiameterGraph"
        anchors.fill: parent
        scaling: GraphItem.FixedScaling
        min: 1
        max: 2
        color: fmdGlobalStyle.meanDiameterLineColor
        valueLabels: false
        valueLabelsColor: panel.labelsColor
        timeLabelsColor: panel.timeLabelsColor
        valueLabelsSize: panel.labelsSize
        timeLabelsSize: 11
        snapToCursor: true
        areaOn: panel.hovered
    }

    Connections {
        target: graph.values
        ignoreUnknownSignals: true
        function onFirstValueInserted(val) { panel.restore(val) }
        function onUpdated() { panel.holdExtremes() }
    }
}
