import QtQuick 2.15

import LMVCommon 1.0

// Over an analysis screen while its document is saved (its data file is written on a worker): the
// window keeps drawing and shows "Saving…" with the share written; a click or a wheel on the
// screen under it does nothing but ask for the reason (refused), which the screen says. The screen
// places it after its own parts and before its pop-ups, which stay above it.
Item {
    id: overlay

    property bool saving: false
    property real progress: 0
    readonly property string text: SaveUtils.savingProgressText(progress)

    signal refused()

    visible: saving

    MouseArea {
        objectName: "savingBlocker"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPressed: overlay.refused()
        onWheel: wheel.accepted = true
    }

    Rectangle {
        objectName: "savingBox"
        anchors.centerIn: parent
        width: 260
        height: 74
        radius: 4
        color: "#E0000000"
        border.color: "#57A6DD"
        border.width: 1

        Text {
            objectName: "savingText"
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            font.pixelSize: 16
            font.bold: true
            textFormat: Text.PlainText
            text: overlay.text
        }

        Rectangle {
            objectName: "savingBar"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 40
            height: 8
            radius: 4
            color: "#40FFFFFF"

            Rectangle {
                objectName: "savingBarFill"
                width: parent.width * Math.max(0, Math.min(1, overlay.progress))
                height: parent.height
                radius: 4
                color: "#57A6DD"
            }
        }
    }
}
