import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// A button of the archive's button bars: an icon with its text beside it, or the icon alone with
// the text as tool tip.
Rectangle {
    id: root

    property string text: ""
    property string imageSource: ""
    property bool iconOnly: false
    readonly property bool hovered: area.containsMouse

    signal clicked()

    width: iconOnly ? 40 : content.width + 16
    height: 36
    radius: 4
    color: hovered && enabled ? "#d8e6f8" : "transparent"
    border.color: enabled ? "#9a9a9a" : "#cccccc"
    opacity: enabled ? 1 : 0.4

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            source: root.imageSource
            sourceSize: Qt.size(44, 44)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.iconOnly
            text: root.text
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 13
            color: "#222222"
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }

    ToolTip.visible: iconOnly && hovered
    ToolTip.delay: lmvGlobalStyle.tooltipDelay
    ToolTip.text: text
}
