import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The still-image player hands its image to the bound module as exactly one ARGB32 frame, and shows
// and previews it.
Item {
    id: screen
    width: 800
    height: 600

    ImagePlayer {
        id: player
        width: 640
        height: 520
        plugin: moduleProbe.module
    }

    SignalSpy { id: frameSpy; target: player; signalName: "frameReceived" }

    TestCase {
        name: "ImagePlayer"
        when: windowShown

        function test_oneFrame() {
            moduleProbe.clear()
            frameSpy.clear()
            player.setFrameFromPath(mediaFixtures.image(400, 300))
            compare(moduleProbe.frames(), 1)
            verify(moduleProbe.allArgb())
            compare(moduleProbe.size(), Qt.size(400, 300))
            compare(frameSpy.count, 1)
            compare(player.videoResolution, Qt.size(400, 300))
            compare(player.isPlaying(), false)
            // Fit into the 640 x 480 media area: s = 1.6.
            fuzzyCompare(player.areaScale.xScale, 1.6, 1e-9)
            var preview = player.getImagePreview()
            verify(preview !== undefined)
            wait(50)
            compare(moduleProbe.frames(), 1)
        }

        function test_missingFileStillHandsAnInvalidFrame() {
            moduleProbe.clear()
            player.setFrameFromPath("/nonexistent/image.png")
            compare(moduleProbe.frames(), 1)
            compare(moduleProbe.lastTime(), -1)
            verify(player.videoResolution.width <= 0)
        }
    }
}
