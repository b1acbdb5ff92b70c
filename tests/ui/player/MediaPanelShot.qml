import QtQuick 2.15
import LMVCommon 1.0

// The media panel with the video player playing a real clip, as an analysis screen shows it
// (scripts/render_player.sh). shotArgument: "<clip path>|plain" or "<clip path>|zoom" (zoomed 2x
// about a point, the settings panel open), or "<path of no file>|missing" (what it says instead).
Rectangle {
    id: page
    width: 1024
    height: 768
    color: "#1b1b1b"

    readonly property string clip: shotArgument.split("|")[0]
    readonly property string mode: shotArgument.split("|")[1] || "plain"

    Text {
        x: 24
        y: 16
        text: "VideoPlayer in a MediaPanel: " + (page.mode === "zoom" ? "zoomed, settings open"
                                                 : page.mode === "missing" ? "its file is gone" : "playing")
        color: "white"
        font.pixelSize: 16
        font.family: "Arial"
    }

    MediaPanel {
        id: mediaPanel
        x: 24
        y: 48
        width: 976
        height: 696
        VideoPlayer {
            id: player
            anchors.fill: parent
            source: "file://" + page.clip
            markers: [1, 1.5]
            videoAreaLoader.sourceComponent: WorkArea {
                targetPlayer: player
                border.color: "#57A6DD"
                border.width: 2 * scaleFactor
            }
        }
    }

    Timer {
        // The player pauses on its first frame; play on from there.
        interval: 400
        running: true
        onTriggered: {
            player.mediaController.play()
            if (page.mode === "zoom") {
                player.zoom2(1, 150, -80)
                player.settingsPanel.brightness = 0.1
            }
        }
    }

    Timer {
        // The panel hides itself a second after the mouse leaves: open it just before the picture.
        interval: 2100
        running: page.mode === "zoom"
        onTriggered: player.settingsPanel.visible = true
    }
}
