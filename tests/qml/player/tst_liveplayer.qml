import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The live player on a lavfi device paced like a camera (25 fps, 320 x 240): frames reach the module, the frame rate
// comes from the stream, and while recording the time runs and the lamp blinks.
Item {
    id: screen
    width: 800
    height: 600

    Component {
        id: liveComponent
        LiveVideoPlayer {
            width: 640
            height: 480
            plugin: moduleProbe.module
        }
    }

    Component {
        id: cameraComponent
        LiveVideoPlayer2 {
            width: 640
            height: 480
        }
    }

    SignalSpy { id: pausedSpy; signalName: "playerPaused" }

    TestCase {
        name: "LiveVideoPlayer2"
        when: windowShown

        // Without a camera the player still freezes and runs on the space key.
        function test_spaceFreezesAndRuns() {
            var camera = createTemporaryObject(cameraComponent, screen)
            verify(camera)
            camera.forceActiveFocus()
            pausedSpy.target = camera
            compare(camera.isPlaying(), false)
            keyClick(Qt.Key_Space)
            compare(camera.isPlaying(), true)
            keyClick(Qt.Key_Space)
            compare(camera.isPlaying(), false)
            compare(pausedSpy.count, 1)
            compare(camera.getImage(), camera.getImage()) // a null image, twice
            camera.mediaController.stopCamera()
        }
    }

    TestCase {
        name: "LiveVideoPlayer"
        when: windowShown

        function lampIsRed(lamp) { return lamp.color.r > 0.9 && lamp.color.a > 0.9 }

        function test_framesAndRecordLamp() {
            moduleProbe.clear()
            var device = liveDevices.lavfi("testsrc2=size=320x240:rate=25,realtime", 25)
            var live = createTemporaryObject(liveComponent, screen,
                                             { grabberDevice: device, outputFile: liveDevices.tempFile("live.mp4") })
            verify(live)
            tryVerify(function() { return moduleProbe.frames() > 10 }, 5000, "frames reach the module")
            verify(moduleProbe.allArgb())
            compare(moduleProbe.size(), Qt.size(320, 240))
            tryCompare(live.mediaController, "fpsSource", "framerate", 5000)
            compare(live.processor.frameRate, 25)
            compare(live.mediaController.realPosition, 0)

            var lamp = findChild(live, "recordLamp")
            verify(lamp)
            wait(300)
            verify(!lampIsRed(lamp))
            mouseClick(findChild(live, "recordButton"))
            verify(live.recording)
            verify(live.processor.encoding)
            tryVerify(function() { return lampIsRed(lamp) }, 2000, "the lamp lights")
            tryVerify(function() { return lamp.color.a < 0.1 }, 2000, "the lamp goes dark")
            tryVerify(function() { return lampIsRed(lamp) }, 2000, "the lamp lights again")
            verify(live.mediaController.realPosition > 0.5)
            mouseClick(findChild(live, "recordButton"))
            verify(!live.recording)
            wait(100)
            var t = live.mediaController.realPosition
            wait(300)
            compare(lamp.color.a, 0)
            compare(live.mediaController.realPosition, t)
            live.mediaController.stopRecording()
        }

        // A disk that fills during the recording: the player says so over the picture and what
        // was written stays under an incomplete name; a click puts the message away.
        function test_unfinishedRecordingIsSaid() {
            var device = liveDevices.lavfi("testsrc2=size=320x240:rate=25,realtime", 25)
            var file = liveDevices.tempFile("full.mp4")
            var live = createTemporaryObject(liveComponent, screen, { grabberDevice: device, outputFile: file })
            verify(live)
            var message = findChild(live, "recordingFailedMessage")
            verify(message)
            verify(!message.visible)
            tryCompare(live.mediaController, "fpsSource", "framerate", 5000)
            liveDevices.failWritesAfter(10)
            live.recording = true
            tryVerify(function() { return live.mediaController.realPosition > 1 }, 5000, "frames are recorded")
            live.mediaController.stopRecording()
            tryVerify(function() { return message.visible }, 5000, "the failure is shown")
            liveDevices.failWritesAfter(-1)
            compare(message.failure, "The recording could not be finished: the video file could not be written "
                    + "completely (is the disk full?). What was recorded is kept as full.incomplete.mp4.")
            compare(liveDevices.fileSize(file), -1)
            verify(liveDevices.fileSize(liveDevices.tempFile("full.incomplete.mp4")) > 0)
            mouseClick(message)
            verify(!message.visible)
        }
    }
}
