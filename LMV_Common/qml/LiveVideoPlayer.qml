import QtQuick 2.15
import QtGraphicalEffects 1.0
import QtAV 1.7
import Brivane 1.0
import LMVCommon 1.0

// Plays a capture device through the player layer and hands its frames to the bound module; the
// record button records them into outputFile, a lamp blinks while recording. The frame rate is
// taken from the stream, the controller or the picture size, once known (guessFPS).
Rectangle {
    id: root

    property bool borderOnButton: true
    property int buttonDim: 20
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property bool buttonsEnabled: true
    property int zoomDim: 28
    property bool showZoomControl: true

    property alias mediaController: mediaController
    property alias videoAreaLoader: videoAreaLoader
    property alias output: videoOutput
    property alias grabberDevice: controller.grabberDevice
    property alias outputFile: mediaController.outputFile
    property alias durationSeconds: mediaController.durationSeconds
    property alias plugin: processor.plugin
    property alias recording: mediaController.recording
    property alias effect: effect
    property alias settingsPanel: settingsPanel
    property alias controller: controller
    property alias processor: processor

    signal frameReceived(var frame)
    signal positionChanged(var time)

    function storeImage(image, w, h, bNearROI, rx, ry, rw, rh) {
        return processor.storeImage(image, w, h, bNearROI === true, rx || 0, ry || 0, rw || 0, rh || 0)
    }
    function getStoredImage() { return processor.getStoredImage() }
    function getFrame() { return processor.getLastFrame() }

    width: 640
    height: 480
    color: "#111111"

    Component.onCompleted: mediaController.initialize()

    GrabberController {
        id: controller
        property QtObject grabberDevice: null
        device: grabberDevice
        frameRate: grabberDevice === null ? -1 : grabberDevice.frameRate
        mediaPlayer: mediaController
    }

    LiveProcessor {
        id: processor
        player: mediaController
        output: mediaController.outputFile
        encoding: mediaController.recording
        onFrameReceived: root.frameReceived(frame)
    }

    AVPlayer {
        id: mediaController

        property url outputFile
        property bool recording: false
        property real durationSeconds: 10
        readonly property QtObject processor: processor
        readonly property size videoResolution: processor.frameSize
        readonly property real videoFps: controller.frameRate
        readonly property real realPosition: processor.frameTime
        // Where the frame rate came from: "framerate", "grabController", "resolution" or "fallback".
        property string fpsSource: ""

        property bool guessing: false
        function initialize() {
            if (!guessing) {
                guessing = true
                metaDataChanged.connect(guessFPS)
            }
            controller.play()
        }
        function guessFPS() {
            var res = metaData.resolution
            var guess = PlayerUtils.guessFps(metaData.videoFrameRate, controller.frameRate,
                                             res === undefined ? null : res)
            if (guess === null)
                return
            metaDataChanged.disconnect(guessFPS)
            guessing = false
            console.log("Fps:", guess.fps, "obtained using", guess.source)
            fpsSource = guess.source
            controller.frameRate = guess.fps
            processor.frameRate = guess.fps
            processor.startRecording()
            processor.frameSizeChanged.connect(displayResolution)
            if (processor.frameSize.width > 0)
                displayResolution()
        }
        function displayResolution() {
            processor.frameSizeChanged.disconnect(displayResolution)
            console.log("Video resolution: " + processor.frameSize.width + "x" + processor.frameSize.height)
        }
        function stopRecording() {
            recording = false
            processor.stopRecording()
            controller.stop()
        }
        function reInitialize() {
            stopRecording()
            initialize()
        }
        function isPlaying() { return playbackState === AVPlayer.PlayingState }

        muted: true
        autoPlay: false
        autoLoad: false
        onRealPositionChanged: root.positionChanged(realPosition)
    }

    Item {
        id: mediaContainer
        anchors.fill: parent
        anchors.bottomMargin: root.buttonsEnabled ? 20 + root.buttonDim : 0
        clip: true

        VideoOutput {
            id: videoOutput
            anchors.fill: parent
            source: mediaController
            fillMode: VideoOutput.PreserveAspectFit
            opengl: false
            visible: false
        }
        BrightnessContrast {
            id: effect
            anchors.fill: videoOutput
            source: videoOutput
        }
        // Overlays in media pixels (their own size and transforms), above the player's mouse.
        Loader {
            id: videoAreaLoader
        }
        RecordingFailedMessage {
            anchors.fill: parent
            recorder: processor
        }
    }

    Item {
        id: controlBar
        visible: root.buttonsEnabled
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        height: root.buttonDim

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            ButtonSet02 {
                id: recordButton
                objectName: "recordButton"
                width: root.buttonDim; height: root.buttonDim
                borderOn: root.borderOnButton
                imageSource: mediaController.recording ? "qrc:/LMV_Common/images/player-pause.png"
                                                       : "qrc:/LMV_Common/images/player-rec.png"
                tooltipText: mediaController.recording ? qsTr("Pause") : qsTr("Rec")
                onClicked: mediaController.recording = !mediaController.recording
            }
            // The record lamp: blinks red while recording.
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: "#333333"
                Rectangle {
                    id: lampLight
                    objectName: "recordLamp"
                    anchors.fill: parent
                    radius: 4
                    color: "transparent"
                    SequentialAnimation on color {
                        running: mediaController.recording
                        loops: Animation.Infinite
                        ColorAnimation { to: "red"; duration: 250 }
                        PauseAnimation { duration: 400 }
                        ColorAnimation { to: "transparent"; duration: 400 }
                        onRunningChanged: if (!running) lampLight.color = "transparent"
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
                text: TimeUtils.secondsToTimeString(mediaController.realPosition)
            }
        }

        ButtonSet02 {
            id: settingsButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: root.buttonDim; height: root.buttonDim
            borderOn: root.borderOnButton
            imageSource: "qrc:/LMV_Common/images/settings-64.png"
            tooltipText: qsTr("Settings")
            onClicked: settingsPanel.toggle()
        }
    }

    MediaSettingsPanel {
        id: settingsPanel
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: controlBar.top
        anchors.bottomMargin: 6
        targetPlayer: root
        effect: effect
        settingsButton: settingsButton
        buttonDim: root.buttonDim
    }
}
