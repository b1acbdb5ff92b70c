import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.0
import QtAV 1.7
import Brivane 1.0
import LMVCommon 1.0

// Plays a video file and hands its frames to the bound module. The processor keeps playback in
// the window [startAt, endAt] (the whole file unless maxDuration clips it) and pauses on its ends;
// the control bar has stop, play/pause, frame steps, the time and the time line.
CustomMediaPlayer {
    id: root

    property bool mouseAreaEnabled: true
    property int bgColorIndex: 3
    property var backgroundColors: ["#707070", "#333333", "#222222", "#111111", "black"]
    property color backgroundColor: backgroundColors[Math.max(0, Math.min(backgroundColors.length - 1, bgColorIndex))]
    property bool borderOnButton: true
    property int buttonDim: 20
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property bool playerPlay: playPauseAction.checked
    readonly property bool endOfVideo: process.frameTime === process.stopFrameTime
    property bool hovered: mouseArea.containsMouse
    property int zoomDim: 28
    property bool showZoomControl: true
    property bool zoomInlineView: false
    readonly property bool debugData: typeof settingsManager !== "undefined"
                                      && settingsManager.getConfigSettingValue("ENABLE_VIDEO_DEBUG_DATA") === true

    property alias markers: timeLine.markers
    property alias mediaController: mediaController
    property alias videoAreaLoader: videoAreaLoader
    property alias output: output
    property alias source: mediaController.source
    property alias startAt: mediaController.startAt
    property alias maxDuration: mediaController.maxDuration
    property alias videoResolution: mediaController.videoResolution
    property alias plugin: process.plugin
    property alias mediaContainerArea: mediaContainer
    property alias settingsPanel: settingsPanel
    property alias effect: effect
    readonly property alias timeLine: timeLine

    signal playerPaused()
    signal frameReceived(var frame)
    signal positionChanged(var time)
    signal videoRestarted()
    signal endOfVideoReached()

    function resetPlayer() {
        console.log("reset player")
        mediaController.stop()
        process.reset()
        mediaController.goToStart()
        resetZoom()
    }

    function updatePlayer() {
        output.zoomFactor = zoomValue
        output.zoomCenter = zoomCenter
        output.scaleFactor = areaScale.xScale
        output.update()
    }

    function isPlaying() { return mediaController.isPlaying() }
    function getImage() { return process.getLastImage(false) }
    function getImagePreview() { return process.getLastImage(true) }
    function storeImage(image, w, h, bNearROI, rx, ry, rw, rh) {
        return process.storeImage(image, w, h, bNearROI === true, rx || 0, ry || 0, rw || 0, rh || 0)
    }
    function getStoredImage() { return process.getStoredImage() }

    zoomable: true
    color: backgroundColor
    mediaSize: videoResolution
    containerItem: mediaContainer
    onZoomUpdated: updatePlayer()
    onEndOfVideoChanged: if (endOfVideo) endOfVideoReached()

    Processor {
        id: process
        player: mediaController
        startFrameTime: mediaController.startAt
        stopFrameTime: mediaController.endAt
        // The processor hands each frame to the picture itself, without a copy; scripts get the
        // notice only (a frame held by the script engine keeps its pixels until it collects).
        videoItem: output
        onFrameTimeChanged: root.frameReceived(undefined)
        onRestarted: root.videoRestarted()
    }

    VideoFileInfos {
        id: infos
    }

    AVPlayer {
        id: mediaController

        property real startAt: 0
        property real maxDuration: 0
        readonly property bool clipEnabled: PlayerUtils.clipEnabled(startAt, maxDuration)
        property real durationSeconds: 0
        readonly property real videoFps: infos.r_frameRate
        readonly property size videoResolution: process.frameSize
        readonly property real realPosition: process.frameTime
        readonly property real endAt: PlayerUtils.endAt(startAt, maxDuration, durationSeconds, videoFps)
        readonly property real actualDuration: PlayerUtils.actualDuration(startAt, maxDuration, durationSeconds, videoFps)

        signal seeked(real seconds)
        signal steppedForward()
        signal steppedBackward()
        signal playedAfterStop()
        signal playedAfterPause()

        function seekTo(seconds) {
            console.log("seeking player at seconds: " + seconds)
            seek(Math.floor(seconds * 1000))
            seeked(seconds)
        }
        function stepForwardTo() {
            stepForward()
            steppedForward()
        }
        // Half a frame before the previous frame: the first frame at or after it is that frame.
        function stepBackwardTo() {
            var t = PlayerUtils.stepBackwardTime(realPosition, videoFps)
            if (t === undefined)
                return
            seek(Math.floor(Math.max(0, t) * 1000))
            steppedBackward()
        }
        function isPlaying() { return playbackState === AVPlayer.PlayingState }
        function goToStart() {
            console.log("player goToStart()")
            process.goToStart()
            seeked(startAt)
        }
        function getImage() { return process.getLastImage(false) }

        muted: true
        loops: AVPlayer.Infinite
        autoPlay: true
        autoLoad: true
        playbackRate: 1
        onDurationChanged: if (duration !== 0) durationSeconds = duration / 1000
        onRealPositionChanged: root.positionChanged(realPosition)
        onSourceChanged: {
            console.log("video source changed")
            if (source.toString() !== "")
                infos.inputFile = source
            root.resetPlayer()
        }
    }

    Action {
        id: playPauseAction
        shortcut: "Space"
        checkable: true
        checked: mediaController.isPlaying()
        onTriggered: {
            if (mediaController.playbackState === AVPlayer.PlayingState) {
                mediaController.pause()
                root.playerPaused()
            } else {
                if (mediaController.playbackState === AVPlayer.StoppedState)
                    mediaController.playedAfterStop()
                else
                    mediaController.playedAfterPause()
                mediaController.play()
            }
            checked = Qt.binding(function() { return mediaController.playbackState === AVPlayer.PlayingState })
        }
    }

    Action {
        id: pauseAction
        onTriggered: if (mediaController.isPlaying()) mediaController.pause()
    }

    Item {
        id: mediaContainer
        anchors.fill: parent
        anchors.bottomMargin: 20 + root.buttonDim
        clip: true

        ImageDataItem {
            id: output
            anchors.fill: parent
            visible: !effect.visible
        }
        BrightnessContrast {
            id: effect
            anchors.fill: output
            source: output
            visible: brightness !== 0 || contrast !== 0
        }
        MouseArea {
            id: mouseArea
            anchors.fill: parent
            enabled: root.mouseAreaEnabled
            hoverEnabled: true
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
        // A video that cannot be opened (a file gone from the study's folder, a broken file) is
        // said where it would play.
        Text {
            objectName: "videoErrorText"
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 600)
            visible: mediaController.errorString !== ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.family: "Arial"
            font.pixelSize: 15
            text: visible ? qsTr("The video cannot be played.") + "\n" + mediaController.errorString : ""
        }
    }

    Item {
        id: controlBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        height: root.buttonDim

        Row {
            id: buttons
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            ButtonSet02 {
                id: stopButton
                objectName: "stopButton"
                width: root.buttonDim; height: root.buttonDim
                borderOn: root.borderOnButton
                imageSource: "qrc:/LMV_Common/images/player-stop.png"
                tooltipText: qsTr("Stop")
                onClicked: process.goToStart()
            }
            ButtonSet02 {
                id: playButton
                objectName: "playButton"
                width: root.buttonDim; height: root.buttonDim
                borderOn: root.borderOnButton
                imageSource: root.playerPlay ? "qrc:/LMV_Common/images/player-pause.png" : "qrc:/LMV_Common/images/player-play.png"
                tooltipText: root.playerPlay ? qsTr("Pause") : qsTr("Play")
                enabled: !root.endOfVideo
                onClicked: playPauseAction.trigger()
            }
            ButtonSet02 {
                id: stepBackwardButton
                objectName: "stepBackwardButton"
                width: root.buttonDim; height: root.buttonDim
                borderOn: root.borderOnButton
                imageSource: "qrc:/LMV_Common/images/player-prevframe.png"
                tooltipText: qsTr("Step backward")
                enabled: mediaController.realPosition > process.startFrameTime
                onClicked: {
                    mediaController.pause()
                    mediaController.stepBackwardTo()
                }
            }
            ButtonSet02 {
                id: stepForwardButton
                objectName: "stepForwardButton"
                width: root.buttonDim; height: root.buttonDim
                borderOn: root.borderOnButton
                imageSource: "qrc:/LMV_Common/images/player-nextframe.png"
                tooltipText: qsTr("Step forward")
                // Nothing lies past the stop time; from the first frame a step forward is allowed.
                // (endAt is notified when it changes, the processor's copy only when it snaps.)
                enabled: mediaController.realPosition < mediaController.endAt && !root.endOfVideo
                onClicked: {
                    mediaController.pause()
                    mediaController.stepForwardTo()
                }
            }
            ButtonSet02 {
                visible: root.debugData
                width: root.buttonDim; height: root.buttonDim
                tooltipText: qsTr("Stop QmlAvplayer")
                imageSource: "qrc:/LMV_Common/images/player-stop.png"
                onClicked: mediaController.stop()
            }
            ButtonSet02 {
                visible: root.debugData
                width: root.buttonDim; height: root.buttonDim
                tooltipText: qsTr("Play QmlAvplayer")
                imageSource: "qrc:/LMV_Common/images/player-play.png"
                onClicked: mediaController.play()
            }
            ButtonSet02 {
                visible: root.debugData
                width: root.buttonDim; height: root.buttonDim
                tooltipText: qsTr("Play Avplayer")
                imageSource: "qrc:/LMV_Common/images/player-play.png"
                onClicked: process.playerPlay()
            }
            Text {
                id: timeText
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
                text: TimeUtils.secondsToTimeString(Math.max(mediaController.realPosition - mediaController.startAt, 0))
                      + "/" + TimeUtils.secondsToTimeString(mediaController.actualDuration)
            }
        }

        TimeLine {
            id: timeLine
            anchors.left: buttons.right
            anchors.leftMargin: 10
            anchors.right: settingsButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 14
            targetPlayer: mediaController
            colorOn: root.colorOn
            colorOff: root.colorOff
        }

        ButtonSet02 {
            id: settingsButton
            objectName: "settingsButton"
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

    Rectangle {
        visible: root.debugData
        width: 400
        height: 140
        color: "#C0FFFFFF"
        Text {
            anchors.fill: parent
            anchors.margins: 4
            textFormat: Text.PlainText
            font.pixelSize: 11
            // Laid out only while shown: the position changes at every frame.
            text: !root.debugData ? "" : "RealPos: " + mediaController.realPosition + " - Pos:  " + mediaController.position
                  + "\nduration:" + mediaController.durationSeconds + " -  ActDur: " + mediaController.actualDuration
                  + "\nstartAt:" + mediaController.startAt + " endAt:" + mediaController.endAt
                  + " maxDuration:" + mediaController.maxDuration
                  + "\nPlaybackState:" + mediaController.playbackState + "       Status:" + mediaController.status
                  + "\nwidth:" + root.videoResolution.width + "    height: " + root.videoResolution.height
                  + "    fps:" + mediaController.videoFps
                  + "\nmouseX: " + mouseArea.mouseX + "  mouseY: " + mouseArea.mouseY
        }
    }
}
