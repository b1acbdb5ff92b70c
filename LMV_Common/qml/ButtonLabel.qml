import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Private 1.0

// A small label button whose tool tip shows after the mouse rests on it for a second.
Rectangle {
    id: root

    property string bt_label: " - "
    property string toolTip: " - "
    property bool mouseOver: mouseArea.containsMouse

    signal clicked()

    height: 20
    width: label.width + 18
    radius: 4
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    color: mouseOver ? "#50000000" : "#30000000"

    TextNormal {
        id: label
        anchors.centerIn: parent
        text: root.bt_label
        color: "#A0FFFFFF"
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
        onExited: Tooltip.hideText()
        onCanceled: Tooltip.hideText()
    }

    Timer {
        id: tipTimer
        interval: 1000
        running: mouseArea.enabled && mouseArea.containsMouse && root.toolTip.length > 0
        onTriggered: Tooltip.showText(mouseArea, Qt.point(mouseArea.mouseX, mouseArea.mouseY), root.toolTip)
    }
}
