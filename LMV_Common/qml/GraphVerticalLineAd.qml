import QtQuick 2.3

// A vertical guide at the end of a phase of consecutive phases (holder: the phase durations
// `values`, their maxima `maxValues` and updateValueFromGuide(index, duration)). Dragging it sets
// the phase duration, snapping to snapX within 5 pixels unless Alt is held; the line never passes
// the end the phase would have at its maximum duration.
Item {
    id: guide

    property var index
    property var holder
    readonly property alias pressed: mouseArea.pressed
    property bool areaOn: false
    property color colorOn: "white"
    property color colorPressed: "#33FF33"
    property color lineColor: (areaOn || pressed) ? (pressed ? colorPressed : colorOn) : "transparent"
    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.timeToPx === "function"
    // Changes whenever timeToX may give other pixels; the position bindings read it. A graph with
    // a window of its own places times by the window alone: a series growing at every frame then
    // moves nothing (full range, the series' length is the window).
    readonly property real graphKey: !hasGraph ? 0
                                     : graph.interval > 0 ? graph.interval
                                     : graph.values ? graph.values.length + graph.interval : 0
    readonly property bool hasPhases: !!holder && !!holder.values && !!holder.maxValues
                                      && index >= 0 && index < holder.values.length
    property real lineWidth: 2
    property real snapX: 0
    property bool showSnappingFlag: false
    property bool snapEnabled: true
    readonly property bool hovered: mouseArea.containsMouse
    readonly property bool lineActive: hovered || pressed
    property bool dummyHovering: false
    property color color: "white"
    property color hoveredColor: "red"
    property string label: "SET GUIDE LABEL"
    readonly property bool spaceToRight: width - (line.x + 10) > labelBox.width
    property alias lineX: line.x

    signal released()

    enabled: false
    anchors.fill: parent

    // End time of phase `index`: the sum of the durations up to it.
    function totalTime() {
        var sum = 0
        for (var i = 0; i <= index; ++i)
            sum += holder.values[i]
        return sum
    }

    // Pixels of a time on the graph's window. In full range the graph's interval is 0: its own
    // conversion then spans the series, where dividing by the interval would give no position.
    function timeToX(t) {
        if (graph.interval > 0)
            return t * width / graph.interval
        return graph.timeToPx(t, width)
    }

    function previousPx() {
        if (index === 0)
            return 0
        if (index === 1)
            return graph.timeToPx(holder.values[0])
        return graph.timeToPx(holder.values[index - 1]) + graph.timeToPx(holder.values[index - 2])
    }

    Rectangle {
        id: line
        objectName: "guideLine"
        width: 1
        height: guide.height
        visible: guide.enabled
        color: guide.hovered || guide.pressed || guide.dummyHovering ? guide.hoveredColor : guide.color
        x: {
            if (!guide.hasGraph || !guide.hasPhases || guide.graphKey !== guide.graphKey)
                return 10
            var total = guide.totalTime()
            var valueToX = guide.timeToX(total) - width / 2
            var limitToX = guide.timeToX(guide.holder.maxValues[guide.index] + total
                                         - guide.holder.values[guide.index]) - width / 2
            return Math.min(valueToX, limitToX)
        }

        Rectangle {
            x: -2 - width
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            color: "transparent"
            border.width: 1
            border.color: "white"
            visible: guide.areaOn && guide.snapEnabled && guide.showSnappingFlag
        }

        Rectangle {
            x: parent.width + 2
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            color: "transparent"
            border.width: 1
            border.color: "white"
            visible: guide.areaOn && guide.snapEnabled && guide.showSnappingFlag
        }

        MouseArea {
            id: mouseArea
            property real startOffset: 0
            readonly property real reach: pressed ? 30 : 5

            anchors.fill: parent
            anchors.margins: -reach
            hoverEnabled: true
            cursorShape: Qt.SplitHCursor
            onPressed: function(mouse) {
                startOffset = mouse.x + 25
                forceActiveFocus()
            }
            onPositionChanged: function(mouse) {
                if (!pressed || !guide.hasPhases)
                    return
                var previous = guide.hasGraph ? guide.previousPx() : 0
                var duration = guide.hasGraph
                        ? guide.graph.pxToTime(line.x - previous + mouse.x - startOffset, guide.width) : 15
                if (guide.hasGraph && guide.snapEnabled
                        && Math.abs(guide.graph.timeToPx(duration) + previous - guide.snapX) < 5) {
                    duration = guide.graph.pxToTime(guide.snapX - previous)
                    guide.showSnappingFlag = true
                } else {
                    guide.showSnappingFlag = false
                }
                guide.holder.updateValueFromGuide(guide.index, duration)
            }
            onReleased: {
                guide.snapEnabled = true
                guide.showSnappingFlag = false
                guide.released()
            }
            // The release of Alt itself may still carry the Alt modifier (X11 reports the state
            // before the event): it counts as released.
            Keys.onPressed: function(event) {
                if (event.key === Qt.Key_Alt || (event.modifiers & Qt.AltModifier))
                    guide.snapEnabled = false
            }
            Keys.onReleased: function(event) {
                if (event.key === Qt.Key_Alt || !(event.modifiers & Qt.AltModifier))
                    guide.snapEnabled = true
            }
        }
    }

    Rectangle {
        id: labelBox
        readonly property real pointerY: mouseArea.mouseY + mouseArea.y

        visible: guide.enabled && (guide.hovered || guide.pressed)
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
