import QtQuick 2.15
import QtGraphicalEffects 1.0

// A menu button of the dashboard: a square with its picture drawn as a tinted mask and a label that
// shows under the pointer.
Rectangle {
    id: button

    property string bt_label: ""
    property string img_source: ""
    property real imageScale: 0.7
    readonly property bool pressedInside: area.pressed && area.containsMouse
    readonly property color tint: !enabled ? "gray" : (area.containsMouse ? "#999999" : "#888888")

    signal clicked()

    width: 100
    height: 100
    radius: 4
    border.width: 1
    border.color: tint
    color: pressedInside ? "#20000000" : "transparent"

    Image {
        id: mask
        anchors.centerIn: parent
        width: button.width * button.imageScale * (button.pressedInside ? 0.9 : 1)
        height: width
        source: button.img_source
        sourceSize: Qt.size(96, 96)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: false
    }
    ColorOverlay {
        anchors.fill: mask
        source: mask
        color: button.tint
    }

    Text {
        anchors.top: parent.bottom
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        text: button.bt_label
        font.family: "Arial"
        font.pixelSize: 18
        color: button.enabled ? "#888888" : "red"
        visible: area.containsMouse
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
