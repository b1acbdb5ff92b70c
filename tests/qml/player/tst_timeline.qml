import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The time texts, the player formulas and the time line's seek on release.
Item {
    id: screen
    width: 800
    height: 200

    QtObject {
        id: fakePlayer
        property real startAt: 2
        property real actualDuration: 8
        property real durationSeconds: 12
        property real realPosition: 4
        property var seeks: []
        function seekTo(seconds) { seeks.push(seconds) }
    }

    TimeLine {
        id: timeLine
        x: 100
        y: 100
        width: 400
        targetPlayer: fakePlayer
        markers: [3, 3]
    }

    SignalSpy { id: hoverSpy; target: timeLine; signalName: "hoverAt" }

    TestCase {
        name: "TimeLine"
        when: windowShown

        function test_timeStrings_data() {
            return [
                { tag: "65 s", f: "millisecondsToTimeString", v: 65000, text: "01:05" },
                { tag: "1 h", f: "millisecondsToTimeString", v: 3725000, text: "01:02:05" },
                { tag: "long", f: "millisecondsToTimeLongString", v: 65004, text: "01:05.004" },
                { tag: "seconds", f: "secondsToTimeString", v: 7.96, text: "00:07" },
                { tag: "zero", f: "secondsToTimeString", v: 0, text: "00:00" }
            ]
        }

        function test_timeStrings(data) {
            compare(TimeUtils[data.f](data.v), data.text)
        }

        function test_releaseAtThreeQuarters() {
            fakePlayer.seeks = []
            mouseClick(timeLine, 300, 7)
            compare(fakePlayer.seeks.length, 1)
            compare(fakePlayer.seeks[0], 8)
        }

        function test_gripAndMarkers() {
            // (4 - 2) / 8 of the bar
            compare(timeLine.value, 0.25)
            fakePlayer.realPosition = 20
            compare(timeLine.value, 1)
            fakePlayer.realPosition = 4
            compare(PlayerUtils.markerPositions([3, 3], 400, 12), [100, 200])
            compare(PlayerUtils.markerPositions([3], 400, 0), [])
        }

        function test_hover() {
            hoverSpy.clear()
            mouseMove(timeLine, 200, 7, 10)
            mouseMove(timeLine, 100, 7, 10)
            verify(hoverSpy.count > 0)
            compare(hoverSpy.signalArguments[hoverSpy.count - 1][0], 0.25)
            verify(timeLine.hovered)
            mouseMove(screen, 10, 10, 10)
        }

        // The play window of a clip: a frame rate of 0 gives no margin instead of minus infinity.
        function test_window_data() {
            return [
                { tag: "whole file", start: 0, max: 0, dur: 10, fps: 25, end: 10 - 0.048, act: 10 - 0.04 },
                { tag: "clipped", start: 2, max: 3, dur: 10, fps: 25, end: 5, act: 3 },
                { tag: "clip past the end", start: 8, max: 5, dur: 10, fps: 25, end: 10 - 0.048, act: 2 - 0.048 },
                { tag: "unknown rate", start: 0, max: 0, dur: 10, fps: 0, end: 10, act: 10 },
                { tag: "unknown rate clipped", start: 9, max: 5, dur: 10, fps: 0, end: 10, act: 1 },
                { tag: "not loaded", start: 0, max: 0, dur: 0, fps: 25, end: -0.048, act: 0 }
            ]
        }

        function test_window(data) {
            var end = PlayerUtils.endAt(data.start, data.max, data.dur, data.fps)
            verify(isFinite(end))
            fuzzyCompare(end, data.end, 1e-9)
            fuzzyCompare(PlayerUtils.actualDuration(data.start, data.max, data.dur, data.fps), data.act, 1e-9)
        }

        function test_stepBackwardTime() {
            fuzzyCompare(PlayerUtils.stepBackwardTime(1.0, 25), 0.94, 1e-9)
            compare(PlayerUtils.stepBackwardTime(1.0, 0), undefined)
        }

        function test_guessFps_data() {
            return [
                { tag: "stream rate", meta: 50, ctl: -1, res: Qt.size(720, 576), fps: 50, src: "framerate" },
                { tag: "controller", meta: undefined, ctl: 24, res: Qt.size(720, 576), fps: 24, src: "grabController" },
                { tag: "720x576", meta: undefined, ctl: -1, res: Qt.size(720, 576), fps: 25, src: "resolution" },
                { tag: "720x480", meta: undefined, ctl: -1, res: Qt.size(720, 480), fps: 29.97, src: "resolution" },
                { tag: "720x486", meta: undefined, ctl: -1, res: Qt.size(720, 486), fps: 29.97, src: "resolution" },
                { tag: "other", meta: undefined, ctl: -1, res: Qt.size(640, 480), fps: 30, src: "fallback" },
                { tag: "controller 0", meta: undefined, ctl: 0, res: Qt.size(640, 480), fps: 30, src: "fallback" }
            ]
        }

        function test_guessFps(data) {
            var g = PlayerUtils.guessFps(data.meta, data.ctl, data.res)
            compare(g.fps, data.fps)
            compare(g.source, data.src)
        }

        function test_guessFpsUnknown() {
            compare(PlayerUtils.guessFps(undefined, -1, undefined), null)
        }

        // The recording lamp: up in 200 ms, held 400 ms, down in 400 ms, each second of recording.
        function test_lampOpacity_data() {
            return [
                { tag: "start of a second", t: 3.0, o: 0 },
                { tag: "half way up", t: 3.1, o: 0.5 },
                { tag: "held", t: 3.4, o: 1 },
                { tag: "half way down", t: 3.8, o: 0.5 },
                { tag: "nearly out", t: 3.99, o: 0.025 },
                { tag: "before the recording's start", t: -0.9, o: 0.5 },
                { tag: "no time", t: NaN, o: 1 },
            ]
        }
        function test_lampOpacity(data) {
            fuzzyCompare(PlayerUtils.lampOpacity(data.t), data.o, 1e-6)
        }

        function test_rememberedCrop() {
            var infos = { image_w: "320", image_h: "240", crop_x: "10", crop_y: "20", crop_w: "100", crop_h: "50" }
            compare(PlayerUtils.rememberedCrop(infos, 320, 240), Qt.rect(10, 20, 100, 50))
            compare(PlayerUtils.rememberedCrop(infos, 400, 300), null)
            compare(PlayerUtils.rememberedCrop({}, 320, 240), null)
        }
    }
}
