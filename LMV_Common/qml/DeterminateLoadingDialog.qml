import QtQuick 2.3
import QtQuick.Window 2.2
import QtQuick.Controls 1.4

// A plain progress window with a maximum, a value and a text.
Window {
    id: dialog

    function setMaximum(max) { bar.maximumValue = max }
    function setValue(value) { bar.value = value }
    function setLabelText(text) { label.text = text }

    flags: Qt.Dialog | Qt.WindowCloseButtonHint | Qt.FramelessWindowHint
    modality: Qt.WindowModal
    width: 400
    height: 120
    minimumWidth: 400
    maximumWidth: 400
    minimumHeight: 120
    maximumHeight: 120

    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        color: "white"
        radius: 3

        Image {
            id: productIcon
            x: 10
            y: 10
            width: 60
            height: 60
            sourceSize.width: 120
            sourceSize.height: 120
            source: "qrc:/LMV_Common/images/lmv-icon.png"
        }
        Text {
            id: label
            anchors.left: productIcon.right
            anchors.right: parent.right
            anchors.margins: 10
            y: 30
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: "blue"
            font.pixelSize: 12
        }
        ProgressBar {
            id: bar
            anchors.left: label.left
            anchors.right: label.right
            anchors.top: label.bottom
            anchors.topMargin: 10
        }
    }
}
