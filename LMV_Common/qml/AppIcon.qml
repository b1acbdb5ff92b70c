import QtQuick 2.3

// The icon of an analysis plug-in (from the program's "plugins" image provider), with a point
// that can run along its bottom edge.
Rectangle {
    id: root

    property var plugin
    property bool hovered: mouseArea.containsMouse
    property bool cto: false
    property bool animation: false
    property int pointDimension: 7
    property int animationTime: 1000
    property int animationPause: 500
    property color pointColor: "white"

    signal clicked()

    // By the plug-in's type, which is never translated.
    function getPointColor() {
        if (!plugin)
            return
        var type = plugin.getPluginType()
        if (type === "Tesmira")
            pointColor = "#2fa0f7"
        else if (type === "Orvella")
            pointColor = "red"
    }

    width: 50
    height: 50
    radius: 0
    color: "transparent"

    Component.onCompleted: getPointColor()

    Image {
        id: icon
        anchors.centerIn: parent
        width: root.width
        height: root.height
        sourceSize.width: width
        sourceSize.height: height
        source: root.plugin ? "image://plugins/" + root.plugin.getPluginUUID() : ""
        scale: root.hovered && !mouseArea.pressed ? 1.1 : 1
    }

    Rectangle {
        id: point
        width: root.pointDimension
        height: root.pointDimension
        radius: root.pointDimension / 2
        color: root.pointColor
        border.width: 1
        border.color: "black"
        y: root.height - height / 2
        x: 0
        opacity: 0
        visible: root.animation

        SequentialAnimation {
            running: root.animation
            loops: Animation.Infinite
            NumberAnimation { target: point; property: "opacity"; from: 0; to: 1; duration: 200 }
            NumberAnimation { target: point; property: "x"; from: 0; to: root.width - root.pointDimension; duration: root.animationTime }
            NumberAnimation { target: point; property: "x"; from: root.width - root.pointDimension; to: 0; duration: root.animationTime }
            NumberAnimation { target: point; property: "opacity"; from: 1; to: 0; duration: 200 }
            PauseAnimation { duration: root.animationPause }
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            root.cto = true
            root.clicked()
        }
        onExited: root.cto = false
    }
}
