import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The script libraries the module exports: time texts, date texts, overlay drawing.
Item {
    width: 100
    height: 100

    // Records the calls a Canvas 2D context receives.
    QtObject {
        id: recorder
        property var calls: []
        function beginPath() { calls.push("begin") }
        function closePath() { calls.push("close") }
        function moveTo(x, y) { calls.push("move " + x + "," + y) }
        function lineTo(x, y) { calls.push("line " + x + "," + y) }
        function stroke() { calls.push("stroke") }
        function fill() { calls.push("fill") }
        function ellipse(x, y, w, h) { calls.push("ellipse " + x + "," + y + "," + w + "," + h) }
    }

    TestCase {
        name: "TimeUtils"

        function test_texts_data() {
            return [
                { tag: "zero", f: "millisecondsToTimeString", v: 0, text: "00:00" },
                { tag: "minutes", f: "millisecondsToTimeString", v: 65000, text: "01:05" },
                { tag: "below an hour", f: "millisecondsToTimeString", v: 3599999, text: "59:59" },
                { tag: "hours", f: "millisecondsToTimeString", v: 3725000, text: "01:02:05" },
                { tag: "long", f: "millisecondsToTimeLongString", v: 65042, text: "01:05.042" },
                { tag: "long hours", f: "millisecondsToTimeLongString", v: 36000007, text: "10:00:00.007" },
                { tag: "seconds", f: "secondsToTimeString", v: 61.9, text: "01:01" },
                { tag: "seconds long", f: "secondsToTimeLongString", v: 1.5, text: "00:01.500" },
                { tag: "seconds long exact ms", f: "secondsToTimeLongString", v: 1.001, text: "00:01.001" },
                { tag: "seconds long hours", f: "secondsToTimeLongString", v: 3725.25, text: "01:02:05.250" }
            ]
        }

        function test_texts(data) {
            compare(TimeUtils[data.f](data.v), data.text)
        }
    }

    TestCase {
        name: "DateUtils"

        function test_isValidDate_data() {
            return [
                { tag: "date", v: new Date(2024, 1, 29), valid: true },
                { tag: "unreadable text", v: new Date("not a date"), valid: false },
                { tag: "number", v: 1700000000000, valid: false },
                { tag: "text", v: "2024-02-29", valid: false },
                { tag: "null", v: null, valid: false },
                { tag: "undefined", v: undefined, valid: false },
                { tag: "object", v: ({ getTime: function() { return 1 } }), valid: false }
            ]
        }

        function test_isValidDate(data) {
            compare(DateUtils.isValidDate(data.v), data.valid)
        }

        function test_formatDateTime() {
            compare(DateUtils.formatDateTime(null, "hh:mm"), "")
            compare(DateUtils.formatDateTime(undefined, "hh:mm"), "")
            var d = new Date(2024, 1, 29, 13, 7, 9)
            var text = DateUtils.formatDateTime(d, "hh:mm:ss")
            compare(text, d.toLocaleDateString(Qt.locale()) + " 13:07:09")
        }
    }

    TestCase {
        name: "DrawUtils"

        function init() { recorder.calls = [] }

        function test_drawPoints_withLines() {
            DrawUtils.drawPoints(recorder, 2, true, [Qt.point(1, 2), Qt.point(5, 6)])
            compare(recorder.calls, ["begin", "move 1,2", "line 5,6", "stroke", "close",
                                     "begin", "ellipse -1,0,4,4", "ellipse 3,4,4,4", "fill", "close"])
        }

        function test_drawPoints_nothing() {
            DrawUtils.drawPoints(recorder, 2, true, [])
            DrawUtils.drawPoints(null, 2, true, [Qt.point(1, 2)])
            DrawUtils.drawPointsClamped(recorder, 2, [], true, 5)
            compare(recorder.calls, [])
        }

        function test_drawPointsClamped() {
            DrawUtils.drawPointsClamped(recorder, 1, [Qt.point(3, 8), Qt.point(4, 9)], true, 20)
            compare(recorder.calls, ["begin", "ellipse 2,19,2,2", "ellipse 3,19,2,2", "fill", "close"])
            recorder.calls = []
            DrawUtils.drawPointsClamped(recorder, 1, [Qt.point(3, 8)], false, 20)
            compare(recorder.calls, ["begin", "ellipse 2,7,2,2", "fill", "close"])
        }
    }
}
