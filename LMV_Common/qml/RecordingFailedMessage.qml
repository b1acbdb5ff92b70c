import QtQuick 2.15

// Says over a live player why its last recording could not be started or finished (the message
// names the file that keeps what was recorded); a click puts it away. `recorder` is the
// player's processor.
WarningMessage {
    id: root

    property QtObject recorder: null
    property string failure: ""

    objectName: "recordingFailedMessage"
    visible: failure !== ""
    message: qsTr("The recording failed")
    content: failure

    Connections {
        target: root.recorder
        ignoreUnknownSignals: true
        function onRecordingFailed(message) { root.failure = message }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.visible
        onClicked: root.failure = ""
    }
}
