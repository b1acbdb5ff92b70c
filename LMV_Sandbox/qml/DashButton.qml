import QtQuick 2.15
import QtGraphicalEffects 1.0

// A menu button of the dashboard: a square with its picture drawn as a tinted mask and a label that
// shows under the pointer.
Rectangle {
    id: button

    property string bt_label: ""
    property string img_source: ""
    property real imageScale: 0.7
    // Why the button is disabled, said under its label while the pointer is on it. A disabled item
    // gets no hover, so an enabled item around the button tells it through `pointed`.
    property string refusal: ""
    property bool pointed: false
    readonly property bool labelShown: area.containsMouse || (!enabled && pointed)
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
        id: label
        anchors.top: parent.bottom
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        text: button.bt_label
        font.family: "Arial"
        font.pixelSize: 18
        color: button.enabled ? "#888888" : "red"
        visible: button.labelShown
    }
    Text {
        objectName: "refusalText"
        anchors.top: label.bottom
        anchors.topMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        textFormat: Text.PlainText
        text: button.refusal
        font.family: "Arial"
        font.pixelSize: 14
        color: "red"
        visible: button.labelShown && !button.enabled && text !== ""
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
