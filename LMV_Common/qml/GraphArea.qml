import QtQuick 2.3

// The area between the curve of the parent graph and a baseline row, drawn as thin vertical
// strokes where the curve lies above the baseline (for example the shear or velocity area of a
// phase); the strokes inside highlightInterval can be shown stronger.
Item {
    id: area

    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.pxToTime === "function" && !!graph.values
    property var areaInterval: [0, graph ? graph.width : 0]
    property var highlightInterval: [0, graph ? graph.width / 2 : 0]
    property int graphBaseline: 20
    property int lineSpace: 1
    // A graph not laid out yet may be narrower than nothing.
    property int lineNumber: graph && lineSpace > 0 ? Math.max(0, Math.floor(graph.width / lineSpace)) : 0
    property color positiveColor: "green"
    property real posAlpha: 0.4
    property color posColor: Qt.rgba(positiveColor.r, positiveColor.g, positiveColor.b, posAlpha)
    property real hlAlpha: 0.8
    property color hiColor: Qt.rgba(positiveColor.r, positiveColor.g, positiveColor.b, hlAlpha)
    property bool showHighlight: false
    property bool showPoints: false
    property color pointColor: "white"

    // Read by the strokes so that they follow edits of the series and of the scale.
    readonly property real seriesLength: hasGraph ? graph.values.length : 0
    readonly property real scaleKey: hasGraph ? graph.min + graph.max + graph.translation + graph.interval + graph.height : 0

    anchors.fill: parent

    function recreate() {
        strokes.model = 0
        strokes.model = lineNumber
    }

    Component.onCompleted: recreate()
    onWidthChanged: recreate()
    onHeightChanged: recreate()
    onLineNumberChanged: recreate()

    Repeater {
        id: strokes
        model: 0

        Item {
            id: stroke
            readonly property real px: index * area.lineSpace
            readonly property real value: area.hasGraph && area.seriesLength >= 0 && area.scaleKey === area.scaleKey
                                          ? area.graph.values.valueAt(area.graph.pxToTime(px)) : 0
            readonly property bool isNull: !area.hasGraph || value === area.graph.values.nullValue()
            readonly property real y1: isNull ? area.graphBaseline - 50 : area.graph.valueToPx(value) - 0.5
            readonly property real y2: area.graphBaseline
            readonly property bool positive: y1 < y2
            readonly property bool shown: positive && !isNull
                                          && area.areaInterval[0] < px && px < area.areaInterval[1]

            x: px
            width: 1
            height: area.height

            Rectangle {
                x: 0
                y: stroke.y1
                width: 1
                height: stroke.y2 - stroke.y1
                visible: stroke.shown
                color: area.showHighlight && area.highlightInterval[0] < stroke.px
                       && stroke.px < area.highlightInterval[1] ? area.hiColor : area.posColor
            }

            Rectangle {
                x: 0
                y: stroke.y1
                width: 1
                height: 1
                radius: 2
                color: area.pointColor
                visible: area.showPoints
            }

            Rectangle {
                x: 0
                y: stroke.y2
                width: 1
                height: 1
                radius: 2
                color: area.pointColor
                visible: area.showPoints
            }
        }
    }
}
