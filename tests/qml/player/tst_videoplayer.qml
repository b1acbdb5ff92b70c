import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The video player on a generated 25 fps clip (50 numbered frames) with a module bound: frames
// and positions arrive, the window keeper pauses on the first frame, the frame steps move one
// frame, and a clipped window stops at its stop time.
Item {
    id: screen
    width: 800
    height: 600

    MediaPanel {
        id: mediaPanel
        width: 640
        height: 520
        VideoPlayer {
            id: player
            anchors.fill: parent
            plugin: moduleProbe.module
        }
    }

    SignalSpy { id: frameSpy; target: player; signalName: "frameReceived" }
    SignalSpy { id: positionSpy; target: player; signalName: "positionChanged" }
    SignalSpy { id: restartSpy; target: player; signalName: "videoRestarted" }
    SignalSpy { id: endSpy; target: player; signalName: "endOfVideoReached" }

    TestCase {
        name: "VideoPlayer"
        when: windowShown

        function button(name) {
            var b = findChild(player, name)
            verify(b, name)
            return b
        }

        function near(a, b) { return Math.abs(a - b) < 1e-6 }

        // Waits until the player stays on one frame; returns its time.
        function settled() {
            var last = -1
            tryVerify(function() {
                var now = player.mediaController.realPosition
                var still = now === last && !player.isPlaying()
                last = now
                return still
            }, 5000, "the player settles")
            return last
        }

        function initTestCase() {
            compare(mediaFixtures.error, "")
            player.source = mediaFixtures.clip
        }

        function test_1_pausesOnTheFirstFrame() {
            tryVerify(function() { return moduleProbe.frames() > 0 }, 5000)
            tryCompare(player, "videoResolution", Qt.size(160, 120), 5000)
            tryVerify(function() { return restartSpy.count > 0 }, 5000)
            compare(settled(), 0)
            verify(frameSpy.count > 0)
            compare(moduleProbe.lastNumber(), 0)
            verify(moduleProbe.allArgb())
            tryCompare(player.mediaController, "durationSeconds", 2, 5000)
            fuzzyCompare(player.mediaController.videoFps, 25, 1e-9)
            fuzzyCompare(player.mediaController.actualDuration, 1.96, 1e-9)
            // From the first frame: no step back, but a step forward.
            compare(button("stepBackwardButton").enabled, false)
            compare(button("stepForwardButton").enabled, true)
            compare(player.output.resolution, Qt.size(160, 120))
        }

        function test_2_framesSteps() {
            mouseClick(button("stepForwardButton"))
            tryVerify(function() { return near(player.mediaController.realPosition, 0.04) }, 5000)
            mouseClick(button("stepForwardButton"))
            tryVerify(function() { return near(player.mediaController.realPosition, 0.08) }, 5000)
            tryVerify(function() { return moduleProbe.lastNumber() === 2 }, 5000)
            verify(button("stepBackwardButton").enabled)
            mouseClick(button("stepBackwardButton"))
            tryVerify(function() { return near(player.mediaController.realPosition, 0.04) }, 5000)
            verify(near(settled(), 0.04))
            compare(moduleProbe.lastNumber(), 1)
            verify(positionSpy.count >= 3)
        }

        function test_3_seekFromTheTimeLine() {
            player.mediaController.seekTo(1.2)
            tryVerify(function() { return near(player.mediaController.realPosition, 1.2) }, 5000)
            compare(moduleProbe.lastNumber(), 30)
        }

        function test_4_windowStopsAtStopTime() {
            player.maxDuration = 1.0
            fuzzyCompare(player.mediaController.endAt, 1.0, 1e-9)
            player.mediaController.goToStart()
            tryVerify(function() { return near(player.mediaController.realPosition, 0) }, 5000)
            settled()
            endSpy.clear()
            mouseClick(button("playButton"))
            tryVerify(function() { return endSpy.count > 0 }, 5000)
            verify(near(settled(), 1.0))
            compare(moduleProbe.lastNumber(), 25)
            verify(player.endOfVideo)
            compare(button("playButton").enabled, false)
            compare(button("stepForwardButton").enabled, false)
            wait(300)
            verify(near(player.mediaController.realPosition, 1.0))
        }

        // A file gone from its folder is said where the video would play, with its name; a
        // playable file takes the words away.
        function test_5_fileThatCannotBeOpenedIsSaid() {
            var message = findChild(player, "videoErrorText")
            verify(!message.visible)
            var gone = String(mediaFixtures.clip).replace(/[^\/]*$/, "gone_clip.mp4")
            player.source = gone
            tryVerify(function() { return message.visible }, 5000)
            verify(message.text.indexOf("The video cannot be played.\n") === 0, message.text)
            verify(message.text.indexOf("gone_clip.mp4") > 0, message.text)
            player.source = mediaFixtures.clip
            tryVerify(function() { return !message.visible }, 5000)
        }

        // A sound track longer than the pictures does not lengthen the clip: played from the
        // start, the player stops on the last picture and stays there, with no restart.
        function test_6_soundLongerThanPictures() {
            player.maxDuration = 0
            player.source = mediaFixtures.soundClip
            tryCompare(player.mediaController, "durationSeconds", 2, 5000)
            tryVerify(function() { return moduleProbe.frames() > 0 && player.videoResolution.width === 160 }, 5000)
            settled() // the new file opened where the last one stood
            restartSpy.clear()
            player.mediaController.goToStart()
            // The return to the start ends when its frame has come and paused the player; a Play
            // before that would be paused by it.
            tryVerify(function() { return restartSpy.count > 0 }, 5000)
            tryVerify(function() { return near(player.mediaController.realPosition, 0) }, 5000)
            compare(settled(), 0)
            fuzzyCompare(player.mediaController.actualDuration, 1.96, 1e-9)
            endSpy.clear()
            restartSpy.clear()
            mouseClick(button("playButton"))
            tryVerify(function() { return endSpy.count > 0 }, 8000)
            verify(near(settled(), 1.96))
            compare(moduleProbe.lastNumber(), 49)
            verify(player.endOfVideo)
            wait(500)
            verify(near(player.mediaController.realPosition, 1.96))
            compare(restartSpy.count, 0)
        }
    }
}
