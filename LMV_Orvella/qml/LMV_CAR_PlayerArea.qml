import QtQuick 2.15
import LMVCommon 1.0

// The media of a carotid analysis screen inside its media panel: a file player offline, a live
// player online (the newer camera player when `newLivePlayer`), each handing its frames to the
// plug-in "CAR" and carrying the carotid measurement layer over its video. `player` is the player
// item once it exists.
MediaPanel {
    id: mediaPanel

    property bool online: false
    property bool newLivePlayer: true
    // A still image file offline (shown by the image player), and the live player's control bar.
    property bool stillImage: false
    property bool liveControlBar: true
    property url source
    property url outputFile
    property rect cropArea: Qt.rect(0, 0, 0, 0)
    property var grabberDevice: null
    readonly property Item player: playerLoader.item
    // Why the plug-in left the diameter or the IMT missing (its text; empty while nothing is
    // missing): it says when that starts and ends, and the notice over the video says it once, for
    // as long as it lasts, and only while the screen has a region (its diameterRoi) to blame.
    property string missingReason: ""
    readonly property bool roiPresent: typeof diameterRoi !== "undefined" && diameterRoi !== null
                                       && diameterRoi.visible && diameterRoi.valid

    signal playerCreated(Item player)

    color: "#0d0d0d"

    Connections {
        target: CAR
        ignoreUnknownSignals: true
        function onMissingReasonChanged(reason, setup) { if (CAR.isCurrentSetup(setup)) mediaPanel.missingReason = reason }
    }

    Component {
        id: overlayComponent
        LMV_Carotid_MediaPanel {}
    }

    Component {
        id: filePlayer
        VideoPlayer {
            plugin: CAR
            source: mediaPanel.source
            videoAreaLoader.sourceComponent: overlayComponent
        }
    }

    Component {
        id: imagePlayer
        ImagePlayer {
            plugin: CAR
            imageAreaLoader.sourceComponent: overlayComponent
            readonly property url imageUrl: mediaPanel.source
            onImageUrlChanged: if (imageUrl != "") setFrameFromPath(String(imageUrl))
            Component.onCompleted: if (imageUrl != "") setFrameFromPath(String(imageUrl))
        }
    }

    Component {
        id: cameraPlayer
        LiveVideoPlayer2 {
            zoomable: true
            plugin: CAR
            cropArea: mediaPanel.cropArea
            grabberDevice: mediaPanel.grabberDevice
            outputFile: mediaPanel.outputFile
            controlBarVisible: mediaPanel.liveControlBar
            videoAreaLoader.sourceComponent: overlayComponent
            Component.onCompleted: mediaController.run()
        }
    }

    Component {
        id: capturePlayer
        LiveVideoPlayer {
            plugin: CAR
            grabberDevice: mediaPanel.grabberDevice
            outputFile: mediaPanel.outputFile
            videoAreaLoader.sourceComponent: overlayComponent
        }
    }

    Loader {
        id: playerLoader
        objectName: "playerLoader"
        anchors.fill: parent
        sourceComponent: !mediaPanel.online ? (mediaPanel.stillImage ? imagePlayer : filePlayer)
                                            : (mediaPanel.newLivePlayer ? cameraPlayer : capturePlayer)
        onLoaded: mediaPanel.playerCreated(item)
    }

    MissingReasonNotice {
        objectName: "missingReasonNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 10
        reason: mediaPanel.roiPresent ? mediaPanel.missingReason : ""
    }
}
