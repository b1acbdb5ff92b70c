import QtQuick 2.15
import LMVCommon 1.0

// The live player of the analysis screens on a camera (lmv_qmlshot --test-camera: a test card,
// 25 frames a second, that reports no frame rate), as a screen shows it (scripts/render_player.sh). shotArgument: "<video file>|live" or
// "<video file>|recording" (recording into the file, lamp and record button showing it).
Rectangle {
    id: page
    width: 1024
    height: 768
    color: "#1b1b1b"

    readonly property string file: shotArgument.split("|")[0]
    readonly property string mode: shotArgument.split("|")[1] || "live"

    Text {
        x: 24
        y: 16
        text: "LiveVideoPlayer2 in a MediaPanel: " + (page.mode === "recording" ? "a camera, recording" : "a camera, live")
        color: "white"
        font.pixelSize: 16
        font.family: "Arial"
    }

    MediaPanel {
        x: 24
        y: 48
        width: 976
        height: 696
        LiveVideoPlayer2 {
            id: player
            anchors.fill: parent
            outputFile: "file://" + page.file
            videoAreaLoader.sourceComponent: WorkArea {
                targetPlayer: player
                border.color: "#57A6DD"
                border.width: 2 * scaleFactor
            }
            // The test card camera reports no frame rate and no device gives one: the player
            // records at the rate the picture size implies.
            onFrameReceived: {
                if (page.mode !== "recording" || player.mediaController.recording)
                    return
                player.mediaController.recording = true
            }
        }
    }
}
