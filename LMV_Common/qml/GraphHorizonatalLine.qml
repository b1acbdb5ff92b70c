import QtQuick 2.3

// A horizontal guide over the parent graph at the value holder[index] (for example a document's
// baseline level), spanning the times visualizeIntervals. Dragging it writes the value back.
Item {
    id: guide

    property var holder: []
    property var index
    readonly property bool hasValue: !!holder && typeof holder[index] === "number"
    property real value: hasValue ? holder[index] : 0
    property var visualizeIntervals: [0, 100]
    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.valueToPx === "function"
    // Changes whenever the graph's conversions may give other pixels (its series, value range or
    // window); the position bindings read it, so they follow a computed scale too.
    readonly property real graphKey: hasGraph && graph.values
                                     ? graph.values.length + graph.min + graph.max + graph.translation + graph.interval
                                     : 0
    readonly property bool hovered: mouseArea.containsMouse
    property color color: enabled ? "white" : "gray"
    property color hoveredColor: "red"
    property string label: "SET GUIDE LABEL"
    property alias pressed: mouseArea.pressed
    property alias lineY: line.y

    anchors.fill: parent

    function resetValueBinding() {
        line.y = Qt.binding(function() {
            return guide.hasGraph && guide.hasValue && guide.graphKey === guide.graphKey
                    ? guide.graph.valueToPx(guide.holder[guide.index], guide.height) - line.height / 2
                                  : -50
        })
    }

    function resetTimeBinding() {
        line.x = Qt.binding(function() {
            return guide.hasGraph && guide.graphKey === guide.graphKey
                    ? guide.graph.timeToPx(guide.visualizeIntervals[0], guide.width) : -50
        })
        line.width = Qt.binding(function() {
            return guide.hasGraph && guide.graphKey === guide.graphKey
                    ? guide.graph.timeToPx(guide.visualizeIntervals[1] - guide.visualizeIntervals[0], guide.width)
                    : 0
        })
        labelBox.startPx = Qt.binding(function() {
            return guide.hasGraph ? guide.graph.timeToPx(guide.visualizeIntervals[0], guide.width) : 0
        })
        labelBox.endPx = Qt.binding(function() {
            return guide.hasGraph ? guide.graph.timeToPx(guide.visualizeIntervals[1], guide.width) : 0
        })
    }

    Component.onCompleted: {
        resetValueBinding()
        resetTimeBinding()
    }

    Connections {
        target: guide.hasGraph ? guide.graph : null
        function onMinChanged() { guide.resetValueBinding() }
        function onMaxChanged() { guide.resetValueBinding() }
        function onTranslationChanged() { guide.resetValueBinding() }
        function onIntervalChanged() { guide.resetTimeBinding() }
    }

    Rectangle {
        id: line
        objectName: "guideLine"
        height: 1
        color: guide.hovered || guide.pressed ? guide.hoveredColor : guide.color

        MouseArea {
            id: mouseArea
            property real startOffset: 0
            readonly property real reach: pressed ? 30 : 5

            anchors.fill: parent
            anchors.margins: -reach
            hoverEnabled: true
            cursorShape: Qt.SplitVCursor
            onPressed: function(mouse) { startOffset = mouse.y + 25 }
            onPositionChanged: function(mouse) {
                if (!pressed)
                    return
                var newY = line.y + (mouse.y - startOffset)
                if (newY < 0 || !guide.hasGraph || !guide.holder || newY > guide.graph.height)
                    return
                guide.holder[guide.index] = guide.graph.pxToValue(newY, guide.height)
            }
        }
    }

    Rectangle {
        id: labelBox
        property real startPx: 0
        property real endPx: 0
        readonly property real pointerX: mouseArea.mouseX + mouseArea.x + line.x

        visible: guide.hovered || guide.pressed
        width: labelText.width + 10
        height: 20
        color: "black"
        border.width: 1
        border.color: guide.hovered || guide.pressed ? guide.hoveredColor : guide.color
        x: Math.max(5, Math.min(pointerX + 5, guide.width - width - 5))
        y: line.y - height - 5 >= 0 ? line.y - height - 5 : 5

        Text {
            id: labelText
            anchors.centerIn: parent
            text: guide.label
            color: guide.color
            font.pixelSize: 10
        }
    }
}
