import QtQuick 2.15
import Brivane 1.0
import LMVCommon 1.0

// Shows a capture device as a camera (the camera processor paints the picture, zoomed like the
// other players) and hands its frames to the bound module; records into outputFile. The space key
// freezes and runs the camera.
CustomMediaPlayer {
    id: root

    property rect cropArea: Qt.rect(0, 0, 0, 0)
    property int zoomDim: 28
    property bool showZoomControl: true
    property bool mouseAreaEnabled: true
    property bool borderOnButton: true
    property int buttonDim: 20
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property bool buttonsEnabled: true
    property bool controlBarVisible: true

    property alias mediaController: livePlayer
    property alias videoAreaLoader: videoAreaLoader
    property alias grabberDevice: deviceHolder.grabberDevice
    property alias output: cameraProcessor
    property alias effect: cameraProcessor
    property alias outputFile: livePlayer.outputFile
    property alias durationSeconds: livePlayer.durationSeconds
    property alias videoResolution: livePlayer.videoResolution
    property alias plugin: cameraProcessor.plugin
    property alias mediaContainerArea: mediaContainer
    property alias settingsPanel: settingsPanel

    signal frameReceived()
    signal positionChanged(var time)
    signal playerPaused()

    function updatePlayer() {
        cameraProcessor.zoomFactor = zoomValue
        cameraProcessor.zoomCenter = zoomCenter
        cameraProcessor.scaleFactor = areaScale.xScale
        cameraProcessor.update()
    }

    function storeImage(image, w, h, bNearROI, rx, ry, rw, rh) {
        return cameraProcessor.storeImage(image, w, h, bNearROI === true, rx || 0, ry || 0, rw || 0, rh || 0)
    }
    function getStoredImage() { return cameraProcessor.getStoredImage() }
    function isPlaying() { return livePlayer.isPlaying() }
    function getImage() { return livePlayer.getImage() }
    function getImagePreview() { return livePlayer.getImagePreview() }

    zoomable: true
    mediaSize: videoResolution
    containerItem: mediaContainer
    focus: true
    onZoomUpdated: updatePlayer()

    Keys.onSpacePressed: {
        if (livePlayer.isPlaying())
            livePlayer.freeze()
        else
            livePlayer.run()
    }

    Component.onCompleted: {
        console.log("LiveVideoPlayer2 completed!")
        livePlayer.initialize()
    }
    Component.onDestruction: {
        cameraProcessor.stop()
        console.log("Destruction of LiveVideoPlayer2! Camera is closed.")
    }

    // Only holds the chosen device; the camera processor opens it.
    GrabberController {
        id: deviceHolder
        property QtObject grabberDevice: null
        device: grabberDevice
    }

    LivePlayer {
        id: livePlayer

        property url outputFile
        property bool recording: false
        property real durationSeconds: 10
        readonly property QtObject processor: cameraProcessor
        readonly property real realPosition: cameraProcessor.frameTime

        function initialize() { cameraProcessor.initializeEncoder() }
        function reInitialize() {
            stopRecording()
            initialize()
        }
        function stopRecording() {
            recording = false
            cameraProcessor.stopRecording()
        }
        function stopCamera() {
            if (recording)
                stopRecording()
            cameraProcessor.stop()
        }
        function run() {
            cameraProcessor.run()
            play()
        }
        function freeze() {
            cameraProcessor.freeze()
            pause()
            root.playerPaused()
        }
        function isPlaying() { return playbackState === LivePlayer.PLAYING }
        function getImage() { return cameraProcessor.getLastImage(false) }
        function getImagePreview() { return cameraProcessor.getLastImage(true) }

        videoFps: Math.max(0, Math.round(cameraProcessor.frameRate))
        videoResolution: cameraProcessor.frameSize
        onRealPositionChanged: root.positionChanged(realPosition)
    }

    Item {
        id: mediaContainer
        anchors.fill: parent
        anchors.bottomMargin: root.controlBarVisible ? 20 + root.buttonDim : 0
        clip: true

        CameraProcessor {
            id: cameraProcessor
            anchors.fill: parent
            deviceName: root.grabberDevice ? root.grabberDevice.id : ""
            grabberFrameSize: root.grabberDevice ? root.grabberDevice.frameSize : Qt.size(-1, -1)
            grabberForcedFrameSize: root.grabberDevice ? root.grabberDevice.forcedFrameSize() : Qt.size(-1, -1)
            grabberFrameRate: root.grabberDevice ? root.grabberDevice.frameRate : 0
            keepAspectRatio: root.grabberDevice ? root.grabberDevice.keepAspectRatio() : true
            grabberAlreadyResized: root.grabberDevice ? root.grabberDevice.alreadyResized() : false
            cropArea: root.cropArea
            player: livePlayer
            output: livePlayer.outputFile
            recording: livePlayer.recording
            desiredVideoResolution: Qt.size(800, 600)
            onFrameTimeChanged: root.frameReceived()
            onFirstFrameReceived: {
                root.zoomCenter = Qt.point(frameSize.width / 2, frameSize.height / 2)
                root.updateZoom()
            }
        }
        MouseArea {
            id: mouseArea
            anchors.fill: parent
            enabled: root.mouseAreaEnabled
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: root.mouseClicked(mouse, mouseArea)
            onWheel: root.mouseWheel(wheel, mouseArea)
            onPressed: root.mousePressed(mouse)
            onPositionChanged: root.mouseMoved(mouse)
            onReleased: root.mouseReleased(mouse)
        }
        // Overlays in media pixels (their own size and transforms), above the player's mouse.
        Loader {
            id: videoAreaLoader
        }
        RecordingFailedMessage {
            anchors.fill: parent
            recorder: cameraProcessor
        }
    }

    Item {
        id: controlBar
        visible: root.controlBarVisible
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
                visible: root.buttonsEnabled
                width: root.buttonDim; height: root.buttonDim
                borderOn: root.borderOnButton
                imageSource: livePlayer.recording ? "qrc:/LMV_Common/images/player-pause.png"
                                                  : "qrc:/LMV_Common/images/player-rec.png"
                tooltipText: livePlayer.recording ? qsTr("Pause") : qsTr("Start recording")
                onClicked: livePlayer.recording = !livePlayer.recording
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
                        running: livePlayer.recording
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
                text: TimeUtils.secondsToTimeString(Math.max(0, livePlayer.realPosition))
            }
        }

        ButtonSet02 {
            id: settingsButton
            visible: root.buttonsEnabled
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
        effect: cameraProcessor
        settingsButton: settingsButton
        buttonDim: root.buttonDim
    }
}
