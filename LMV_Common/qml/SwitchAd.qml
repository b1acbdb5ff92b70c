import QtQuick 2.3
import QtQuick.Controls 2.2
import LMVCommon 1.0

// A two-state switch; a click only reports, the owner changes trigger.
Item {
    id: root

    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property bool trigger: false
    property string tooltipText: "not set"
    property bool hovered: mouseArea.containsMouse

    signal clicked()

    anchors.fill: parent

    GlobalStyle { id: lmvGlobalStyle }

    Rectangle {
        id: track
        anchors.centerIn: parent
        width: 40
        height: 20
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: root.colorOff

        Rectangle {
            id: knob
            width: 14
            height: 14
            radius: 7
            anchors.verticalCenter: parent.verticalCenter
            x: root.trigger ? 22 : 4
            color: !root.enabled ? root.colorOff
                                 : (root.hovered ? "white" : (root.trigger ? root.colorOn : "red"))
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: track
        hoverEnabled: true
        onClicked: root.clicked()
    }

    ToolTip {
        visible: root.hovered
        delay: lmvGlobalStyle.tooltipDelay
        timeout: lmvGlobalStyle.tooltipTimeout
        contentItem: Text {
            textFormat: Text.PlainText
            text: root.tooltipText
        }
        background: Rectangle {
            color: lmvGlobalStyle.tooltipBackgroundColor
            radius: lmvGlobalStyle.tooltipRadius
            border.width: lmvGlobalStyle.tooltipBorderWidth
            border.color: lmvGlobalStyle.tooltipBorderColor
        }
    }
}
