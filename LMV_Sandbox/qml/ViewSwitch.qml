import QtQuick 2.15
import LMVCommon 1.0

// The "Studies" / "Documents" switch of the archive's button bars: the active view is underlined
// in the accent colour, the other half transparent until the pointer is over it.
Item {
    id: root

    property string text: ""
    property string imageSource: ""
    property bool active: false
    property color accentColor: "#327fdf"

    signal clicked()

    width: content.width + 10
    height: 36
    opacity: active || area.containsMouse ? 1 : 0.5

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 5
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: root.imageSource
            sourceSize: Qt.size(40, 40)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 14
            color: root.active ? root.accentColor : "#222222"
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 3
        visible: root.active
        color: root.accentColor
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: !root.active
        onClicked: root.clicked()
    }
}
