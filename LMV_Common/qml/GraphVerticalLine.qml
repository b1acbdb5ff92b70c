import QtQuick 2.3

// A vertical guide over the parent graph at the time holder[index] (for example a document's
// peak time). Dragging it writes the time back.
Item {
    id: guide

    property var holder: []
    property var index
    readonly property bool hasValue: !!holder && typeof holder[index] === "number"
    property real value: hasValue ? holder[index] : 0
    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.timeToPx === "function"
    // Changes whenever the graph's conversions may give other pixels (its series, value range or
    // window); the position bindings read it, so they follow a computed scale too.
    readonly property real graphKey: hasGraph && graph.values
                                     ? graph.values.length + graph.min + graph.max + graph.translation + graph.interval
                                     : 0
    property color color: enabled ? "white" : "gray"
    property color hoveredColor: "red"
    property string label: "SET GUIDE LABEL"
    readonly property bool spaceToRight: width - (line.x + 10) > labelBox.width
    readonly property bool hovered: mouseArea.containsMouse
    property alias pressed: mouseArea.pressed
    property alias lineX: line.x

    anchors.fill: parent

    Rectangle {
        id: line
        objectName: "guideLine"
        width: 1
        height: guide.height
        x: guide.hasGraph && guide.hasValue && guide.graphKey === guide.graphKey ? guide.graph.timeToPx(guide.holder[guide.index], guide.width) - width / 2 : 20
        color: guide.hovered || guide.pressed ? guide.hoveredColor : guide.color

        function resetTimeBinding() {
            x = Qt.binding(function() {
                return guide.hasGraph && guide.hasValue && guide.graphKey === guide.graphKey ? guide.graph.timeToPx(guide.holder[guide.index], guide.width) - width / 2
                                      : -50
            })
        }

        MouseArea {
            id: mouseArea
            property real startOffset: 0
            readonly property real reach: pressed ? 30 : 5

            anchors.fill: parent
            anchors.margins: -reach
            hoverEnabled: true
            cursorShape: Qt.SplitHCursor
            onPressed: function(mouse) { startOffset = mouse.x + 25 }
            onPositionChanged: function(mouse) {
                if (!pressed)
                    return
                var newX = line.x + (mouse.x - startOffset)
                if (newX < 0 || !guide.hasGraph || !guide.holder || newX > guide.graph.width)
                    return
                guide.holder[guide.index] = guide.graph.pxToTime(newX, guide.width)
            }
        }
    }

    Rectangle {
        id: labelBox
        readonly property real pointerY: mouseArea.mouseY + mouseArea.y

        visible: guide.hovered || guide.pressed
        width: labelText.width + 10
        height: 20
        color: "black"
        border.width: 1
        border.color: guide.hovered || guide.pressed ? guide.hoveredColor : guide.color
        x: guide.spaceToRight ? line.x + 5 : guide.width - width - 5
        y: Math.max(5, Math.min(pointerY - 15 - height, line.height - height - 5))

        Text {
            id: labelText
            anchors.centerIn: parent
            text: guide.label
            color: guide.color
            font.pixelSize: 10
        }
    }
}
