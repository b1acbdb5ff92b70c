import QtQuick 2.15
import QtGraphicalEffects 1.0
import LMVCommon 1.0

// A warning icon of a review screen in its colour (red: not computed, yellow: poor quality); its
// message shows while the pointer is over it, framed in the icon's colour or its own accent.
Item {
    id: icon

    property color tint: "red"
    // The frame of its message: the icon's colour unless the message has a colour of its own.
    property color accent: tint
    property string message: ""
    property string content: ""
    property Item popupParent: null
    readonly property bool hovered: hover.containsMouse

    width: 16
    height: 16

    Image {
        id: image
        anchors.fill: parent
        source: "qrc:/LMV_Common/images/warning.png"
        sourceSize: Qt.size(32, 32)
        visible: false
    }
    ColorOverlay {
        anchors.fill: image
        source: image
        color: icon.tint
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
    }
    WarningMessage {
        objectName: "warningMessage"
        parent: icon.popupParent ? icon.popupParent : icon
        visible: icon.hovered && icon.visible
        z: 50
        accentColor: icon.accent
        message: icon.message
        content: icon.content
    }
}
