import QtQuick 2.15
import LMVCommon 1.0

// The live player of the analysis screens when its recording could not be finished (a disk that
// filled): the message over the picture (scripts/render_player.sh). No camera is needed: the
// processor reports as it does after a failed close.
Rectangle {
    id: page
    width: 1024
    height: 768
    color: "#1b1b1b"

    Text {
        x: 24
        y: 16
        text: "LiveVideoPlayer2 in a MediaPanel: the recording could not be finished"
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
        }
    }

    Timer {
        interval: 300
        running: true
        onTriggered: player.output.recordingFailed(
                         "The recording could not be finished: the video file could not be written completely "
                         + "(is the disk full?). What was recorded is kept as data211105140709125.incomplete.mp4.")
    }
}
