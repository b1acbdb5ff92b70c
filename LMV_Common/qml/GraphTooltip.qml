import QtQuick 2.3
import LMVCommon 1.0

// Pointer overlay of a graph: a bar on the frame under the pointer with its value and time, the
// player's position on the curve, and a click that seeks the player to the frame under the pointer.
MouseArea {
    id: tooltip

    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.timeToPx === "function" && !!graph.values
    // Changes whenever the graph's conversions may give other pixels (its series, value range or
    // window); the position bindings read it, so they follow a computed scale too.
    readonly property real graphKey: hasGraph && graph.values
                                     ? graph.values.length + graph.min + graph.max + graph.translation + graph.interval
                                     : 0
    property var targetPlayer
    property color playerPointColor: "#600000FF"
    property color playerLabelColor: "#A00000FF"
    property color verticalBarColor: "black"
    property int decimalDigits: 2
    property real timeAtStart: 0
    property real xMinLimit: 0
    property real xMaxLimit: hasGraph ? graph.width : 0

    // Read in the bindings below so that they follow changes of the series.
    readonly property real seriesLength: hasGraph ? graph.values.length : 0
    readonly property real nullValue: hasGraph ? graph.values.nullValue() : 0

    readonly property real playerTime: targetPlayer ? targetPlayer.realPosition : 0
    readonly property real playerValue: hasGraph && seriesLength >= 0 ? graph.values.valueAt(playerTime) : nullValue
    readonly property bool playerValueNull: playerValue === nullValue
    readonly property real playerValuePx: hasGraph && !playerValueNull && graphKey === graphKey
                                          ? graph.valueToPx(playerValue) : 0
    readonly property real timePlayer: playerTime - timeAtStart

    readonly property real mouseTime: hasGraph && graphKey === graphKey ? graph.pxToTime(Math.max(xMinLimit, Math.min(mouseX, xMaxLimit))) : 0
    readonly property int numFrame: hasGraph ? graph.values.frameFromTime(mouseTime) : 0
    readonly property real timeAtFrame: hasGraph ? graph.values.timeFromFrame(numFrame) : 0
    readonly property real timeFormStart: timeAtFrame - timeAtStart
    readonly property real verticalBarX: hasGraph && graphKey === graphKey ? graph.timeToPx(timeAtFrame, graph.width) : 0
    readonly property real verticalBarValue: hasGraph && seriesLength >= 0 ? graph.values.valueAt(timeAtFrame) : nullValue
    readonly property bool verticalBarValueNull: verticalBarValue === nullValue
    readonly property real verticalBarValueY: hasGraph && !verticalBarValueNull && graphKey === graphKey
                                               ? graph.valueToPx(verticalBarValue) : 0

    anchors.fill: parent
    hoverEnabled: true
    focus: false

    Component.onCompleted: {
        if (targetPlayer)
            timeAtStart = Math.round(targetPlayer.startAt * 1000) / 1000
    }

    onEntered: forceActiveFocus()
    onClicked: {
        if (targetPlayer && hasGraph)
            targetPlayer.seekTo(timeAtFrame)
    }

    // the frame under the pointer
    Item {
        id: pointer
        anchors.fill: parent
        visible: tooltip.containsMouse && tooltip.hasGraph

        Rectangle {
            id: verticalBar
            objectName: "verticalBar"
            x: tooltip.verticalBarX - width / 2
            width: 1
            height: parent.height
            color: tooltip.verticalBarColor
        }

        Rectangle {
            id: valueDot
            objectName: "valueDot"
            x: tooltip.verticalBarX - width / 2
            y: tooltip.verticalBarValueY - height / 2
            width: 6
            height: 6
            radius: 3
            color: tooltip.verticalBarColor
            visible: !tooltip.verticalBarValueNull
        }

        Rectangle {
            id: valueLabel
            objectName: "valueLabel"
            x: tooltip.mouseX - width * tooltip.mouseX / Math.max(1, tooltip.width)
            y: 25
            width: valueText.width + 10
            height: valueText.height + 2
            radius: 5
            color: "grey"
            visible: !tooltip.verticalBarValueNull

            Text {
                id: valueText
                anchors.centerIn: parent
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                font.pixelSize: 12
                text: tooltip.verticalBarValue.toFixed(tooltip.decimalDigits) + "\n"
                      + TimeUtils.secondsToTimeLongString(tooltip.timeFormStart)
            }
        }
    }

    // the player's position
    Item {
        anchors.fill: parent
        visible: tooltip.enabled && !!tooltip.targetPlayer && tooltip.hasGraph

        Rectangle {
            id: playerDot
            objectName: "playerDot"
            x: (tooltip.hasGraph && tooltip.graphKey === tooltip.graphKey
                 ? tooltip.graph.timeToPx(tooltip.playerTime, tooltip.graph.width) : 0) - width / 2
            y: (tooltip.playerValueNull ? tooltip.height / 2 : tooltip.playerValuePx) - height / 2
            width: 12
            height: 12
            radius: 6
            border.width: 1
            border.color: tooltip.playerPointColor
            color: tooltip.playerValueNull ? "transparent" : tooltip.playerPointColor
        }

        Text {
            id: playerText
            objectName: "playerText"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.top: parent.top
            anchors.topMargin: 25
            font.pixelSize: 12
            color: tooltip.playerValueNull ? "transparent" : tooltip.playerLabelColor
            text: tooltip.timePlayer < 0 ? ""
                  : tooltip.playerValue.toFixed(tooltip.decimalDigits) + "  "
                    + TimeUtils.secondsToTimeLongString(tooltip.timePlayer)
        }
    }
}
