import QtQuick 2.15
import LMVCommon 1.0

// The time line of a clip: filled up to the current position, with a grip, marker lines at the
// ends of the given durations, a time label following the mouse, and a seek on release.
Rectangle {
    id: root

    // A player with startAt, actualDuration, durationSeconds, realPosition and seekTo(seconds).
    property var targetPlayer: null
    property color fillColor: "#08ffffff"
    property color lineColor: "#57A6DD"
    property color gripColor: "white"
    property int gripSize: 12
    property int gripTolerance: 3
    property real increment: 0.1
    property bool showGrip: true
    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"
    property bool hovered: mouseArea.containsMouse
    readonly property real positionOnTimeline: width > 0 ? Math.max(0, Math.min(width, mouseArea.mouseX)) / width : 0
    property var markers: []
    property alias value: grip.value

    readonly property real startAt: targetPlayer ? targetPlayer.startAt : 0
    readonly property real actualDuration: targetPlayer ? targetPlayer.actualDuration : 0
    readonly property real durationSeconds: targetPlayer ? targetPlayer.durationSeconds : 0
    readonly property real realPosition: targetPlayer ? targetPlayer.realPosition : 0

    signal hoverAt(real value)
    signal enter(point pos, point dpos)
    signal leave(point pos, point dpos)

    // Drawn colours: a disabled line shows each colour at a quarter of its opacity.
    function tint(c) {
        return enabled ? c : Qt.rgba(c.r, c.g, c.b, c.a * 0.25)
    }

    // Seeks the player to the time at x (pixels along the bar).
    function valueChangedByUi(x) {
        if (!targetPlayer)
            return
        targetPlayer.seekTo(PlayerUtils.seekTime(x, width, startAt, actualDuration))
    }

    height: 14
    color: tint(fillColor)

    Rectangle {
        id: filled
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        height: 2
        width: grip.value * root.width
        color: root.tint(root.lineColor)
    }

    Repeater {
        model: PlayerUtils.markerPositions(root.markers, root.width, root.durationSeconds)
        Rectangle {
            x: modelData
            width: 1
            height: root.height
            color: root.tint("white")
        }
    }

    Rectangle {
        id: grip
        property real value: PlayerUtils.gripValue(root.realPosition, root.startAt, root.actualDuration, root.durationSeconds)
        visible: root.showGrip
        width: root.gripSize
        height: root.gripSize
        radius: root.gripSize / 2
        x: value * root.width - width / 2
        anchors.verticalCenter: parent.verticalCenter
        color: root.tint(root.gripColor)
        border.width: 1
        border.color: root.tint(root.hovered ? root.colorOn : root.colorOff)
    }

    Rectangle {
        id: hoverLabel
        width: 40
        height: 16
        y: -22
        x: Math.max(-width / 2, Math.min(root.width - width / 2, mouseArea.mouseX - width / 2))
        radius: 2
        color: "#cc000000"
        opacity: root.hovered ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 100 } }
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.pixelSize: 9
            color: "white"
            text: TimeUtils.secondsToTimeString(root.actualDuration * root.positionOnTimeline)
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        anchors.topMargin: -root.gripTolerance
        anchors.bottomMargin: -root.gripTolerance
        hoverEnabled: true
        enabled: root.enabled
        property point lastPos: Qt.point(0, 0)
        function halfOf(y) { return Qt.point(0, y >= height / 2 ? 1 : -1) }
        onPositionChanged: {
            lastPos = Qt.point(mouse.x, mouse.y)
            root.hoverAt(root.width > 0 ? mouse.x / root.width : 0)
        }
        onEntered: root.enter(Qt.point(mouseX, mouseY), halfOf(mouseY))
        onExited: root.leave(lastPos, halfOf(lastPos.y))
        onReleased: {
            root.valueChangedByUi(mouse.x)
            console.log("timeLineArea released")
            mouse.accepted = false
        }
    }
}
