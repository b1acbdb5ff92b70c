import QtQuick 2.12

// The value scale of a result graph in a gutter left of it: the values at the top and bottom of
// the curve's band (15 % and 85 % of the graph's height) beside ticks. Drawn over the graph, the
// labels lay under the curve and touched the panel's header.
Item {
    id: gauge

    property var graph: null
    property color color: "white"
    property int pixelSize: 11
    property string topText: ""
    property string bottomText: ""
    readonly property int gutterWidth: Math.ceil(metrics.advanceWidth("0000.00")) + 10

    // The series the texts were last computed with: a fixed scale (0, the graph's FixedScaling)
    // does not change with new values of the same series, which then leave the texts as they are.
    property var refreshedSeries: null

    function seriesChanged() {
        if (!graph || graph.scaling !== 0 || graph.values !== refreshedSeries)
            refresh()
    }

    function refresh() {
        refreshedSeries = graph ? graph.values : null
        var h = graph ? graph.height : 0
        var top = h > 0 && graph.values ? graph.pxToValue(0.15 * h) : NaN
        var bottom = h > 0 && graph.values ? graph.pxToValue(0.85 * h) : NaN
        // No series, or no range yet (an empty series has none): no numbers.
        var shown = isFinite(top) && isFinite(bottom) && isFinite(top - bottom) && Math.abs(top) < 1e30
        topText = shown ? top.toFixed(2) : ""
        bottomText = shown ? bottom.toFixed(2) : ""
    }

    width: gutterWidth
    onGraphChanged: refresh()
    onHeightChanged: refresh()

    FontMetrics { id: metrics; font.pixelSize: gauge.pixelSize }

    // The graph tells of a change of its series (another one, or new values) once.
    Connections {
        target: gauge.graph
        ignoreUnknownSignals: true
        function onValuesChanged() { gauge.seriesChanged() }
        function onMinChanged() { gauge.refresh() }
        function onMaxChanged() { gauge.refresh() }
        function onTranslationChanged() { gauge.refresh() }
        function onHeightChanged() { gauge.refresh() }
        function onScalingChanged() { gauge.refresh() }
    }

    Repeater {
        model: [{ "at": 0.15, "name": "topValue" }, { "at": 0.85, "name": "bottomValue" }]
        Item {
            width: gauge.width
            height: gauge.height
            readonly property real lineY: Math.round(gauge.height * modelData.at)
            Rectangle { x: gauge.width - 6; y: parent.lineY; width: 6; height: 1; color: gauge.color; visible: gauge.topText !== "" }
            Text {
                objectName: modelData.name
                x: 0
                width: gauge.width - 8
                y: parent.lineY - height / 2
                horizontalAlignment: Text.AlignRight
                text: modelData.at < 0.5 ? gauge.topText : gauge.bottomText
                textFormat: Text.PlainText
                color: gauge.color
                font.pixelSize: gauge.pixelSize
            }
        }
    }
}
