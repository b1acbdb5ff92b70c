import QtQuick 2.3
import QtQuick.Controls 2.2
import LMVCommon 1.0

// The progress dialog of long operations, placed on the screen's overlayLMVDialog; with
// canBeAborted it shows the remaining time and a Cancel button. The main window cannot close while
// it shows. Callers call init() and then open().
Popup {
    id: dialog

    property bool indeterminateProgressBar: true
    property string displayedText: ""
    property bool canBeAborted: false
    property string timestring: ""
    property color bgColor: Qt.rgba(0.92, 0.92, 0.92, 1)
    property color borderColor: Qt.rgba(0.56, 0.56, 0.56, 1)
    property alias progressBar: bar

    property bool _holdsWindow: false
    property bool _contentMade: false
    property string _remainingText: ""

    signal onAbort()

    function setTo(max) { bar.to = max }
    function setValue(value) { bar.value = value }
    function setLabelText(text) { displayedText = text }

    // percentage done, estimation: milliseconds left
    function setProgress(percentage, estimation) {
        indeterminateProgressBar = false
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
        _remainingText = timestring.length > 0 ? "- " + timestring : ""
    }

    function closeProgressDialog() {
        secondTimer.stop()
        bar.value = 0
        timestring = ""
        _remainingText = ""
        close()
    }

    function _holdWindow(hold) {
        if (hold === _holdsWindow)
            return
        _holdsWindow = hold
        var window = typeof mainItem !== "undefined" ? mainItem : null
        if (hold)
            CloseGuard.dialogShown(window)
        else
            CloseGuard.dialogHidden(window)
    }

    parent: typeof overlayLMVDialog !== "undefined" ? overlayLMVDialog : null
    width: 420
    height: canBeAborted ? 180 : 120
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 0
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 15
    leftPadding: 30
    rightPadding: 30

    onAboutToShow: _contentMade = true
    onVisibleChanged: _holdWindow(visible)
    Component.onDestruction: _holdWindow(false)

    background: Rectangle {
        id: bg
        color: dialog.bgColor
        border.color: dialog.borderColor
    }
    enter: Transition {
        SequentialAnimation {
            NumberAnimation { target: bg; property: "opacity"; from: 0; to: 1; duration: 200 }
            NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 200 }
        }
    }
    exit: Transition {
        SequentialAnimation {
            NumberAnimation { target: content; property: "opacity"; from: 1; to: 0; duration: 200 }
            NumberAnimation { target: bg; property: "opacity"; from: 1; to: 0; duration: 200 }
        }
    }

    Timer {
        id: secondTimer
        interval: 1000
        repeat: true
        running: false
        onTriggered: dialog.updateRemainingString()
    }

    // The bar always exists (callers set it before showing); it moves into the content, which is
    // made when the dialog first shows and then kept (see LMVDialog).
    ProgressBar {
        id: bar
        anchors.fill: parent
        from: 0
        to: 100
        value: 0
        indeterminate: dialog.indeterminateProgressBar
    }

    Loader {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        active: dialog._contentMade
        sourceComponent: contentComponent
    }

    Component {
        id: contentComponent
        Rectangle {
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
                text: dialog.displayedText
                color: "blue"
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Item {
                id: barSlot
                anchors.left: label.left
                anchors.right: label.right
                anchors.top: label.bottom
                anchors.topMargin: 10
                height: bar.implicitHeight
                Component.onCompleted: bar.parent = barSlot
            }
            Text {
                id: remaining
                objectName: "remainingTime"
                visible: dialog.canBeAborted
                anchors.right: barSlot.right
                anchors.top: barSlot.bottom
                anchors.topMargin: 4
                color: "#555555"
                textFormat: Text.PlainText
                text: dialog._remainingText
            }
            Button {
                id: cancelButton
                objectName: "abortButton"
                visible: dialog.canBeAborted
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                text: qsTr("Cancel")
                onClicked: dialog.onAbort()
            }
        }
    }
}
