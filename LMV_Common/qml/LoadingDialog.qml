import QtQuick 2.3
import QtQuick.Window 2.2
import QtQuick.Controls 1.4
import LMVCommon 1.0

// A progress window with the functions of LMVDialogWithProgressBar.
Window {
    id: dialog

    property string displayedText: ""
    property bool canBeAborted: false
    property string timestring: ""
    property alias indeterminate: bar.indeterminate
    property alias value: bar.value

    signal onAbort()

    function setProgress(percentage, estimation) {
        bar.indeterminate = false
        bar.value = percentage
        timestring = TimeUtils.estimationToTimeString(estimation)
    }
    function init() {
        secondTimer.restart()
        bar.value = 0
        timestring = ""
        updateRemainingString()
    }
    function updateRemainingString() {
        remaining.text = timestring.length > 0 ? "- " + timestring : ""
    }
    function closeProgressDialog() {
        secondTimer.stop()
        bar.value = 0
        timestring = ""
        remaining.text = ""
        close()
    }

    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    modality: Qt.WindowModal
    width: 400
    height: canBeAborted ? 150 : 120
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    Timer {
        id: secondTimer
        interval: 1000
        repeat: true
        onTriggered: dialog.updateRemainingString()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        color: "white"
        radius: 3

        Image {
            id: productIcon
            x: 10
            y: 10
            width: 30
            height: 30
            sourceSize.width: 60
            sourceSize.height: 60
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
            text: dialog.displayedText
            color: "blue"
            font.pixelSize: 12
        }
        ProgressBar {
            id: bar
            anchors.left: label.left
            anchors.right: label.right
            anchors.top: label.bottom
            anchors.topMargin: 10
            minimumValue: 0
            maximumValue: 100
            indeterminate: true
        }
        Text {
            id: remaining
            visible: dialog.canBeAborted
            anchors.right: bar.right
            anchors.top: bar.bottom
            anchors.topMargin: 4
            color: "#555555"
            textFormat: Text.PlainText
        }
        Button {
            visible: dialog.canBeAborted
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            text: qsTr("Cancel")
            onClicked: dialog.onAbort()
        }
    }
}
