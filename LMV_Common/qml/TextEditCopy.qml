import QtQuick 2.3

// A read-only text that one click copies to the clipboard.
Item {
    id: control

    property color bgOff: "transparent"
    property color bgOn: "#55ffffff"
    property bool borderOn: false
    property color borderColor: "#aaaaaa"
    property string textToCopy: "NOT SET"
    property string text: textToCopy
    property color color: lmvGlobalStyle.textNormalColor
    property int fontPixelSize: lmvGlobalStyle.textNormalSize

    implicitWidth: edit.implicitWidth
    implicitHeight: edit.implicitHeight

    Rectangle {
        anchors.fill: parent
        color: area.containsMouse ? control.bgOn : control.bgOff
        border.width: control.borderOn ? 1 : 0
        border.color: control.borderColor
    }

    TextEdit {
        id: edit
        anchors.centerIn: parent
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        text: control.text
        color: control.color
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: control.fontPixelSize
    }

    MouseArea {
        id: area
        anchors.centerIn: edit
        width: control.width
        height: control.height
        hoverEnabled: true
        onClicked: {
            console.log("Width: " + control.width + " iWidth: " + edit.width)
            edit.selectAll()
            edit.copy()
            edit.deselect()
            copied.opacity = 1
            fade.restart()
        }
    }

    Rectangle {
        id: copied
        anchors.fill: parent
        color: "#F0FFFFFF"
        radius: 2
        opacity: 0
        TextLabel {
            anchors.centerIn: parent
            text: qsTr("copied")
        }
        NumberAnimation on opacity {
            id: fade
            running: false
            from: 1
            to: 0
            duration: 1000
            easing.type: Easing.InExpo
        }
    }
}
