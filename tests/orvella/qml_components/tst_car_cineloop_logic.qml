import QtQuick 2.15
import QtTest 1.15
import "qrc:/LMV_Orvella/qml/LMV_CAR_Cineloop.js" as Logic
import "qrc:/LMV_Orvella/qml/LMV_CAR_CineloopHelp.js" as Help

// The cine-loop screen's decisions, called with tables.
TestCase {
    name: "CineloopLogic"

    readonly property real nullValue: 3.4028234663852886e+38

    function test_validPulses_data() {
        return [
            { tag: "no data", pulses: [1, 1.2, 2, 2.2], length: 0, duration: 10, result: [] },
            { tag: "no pulses", pulses: [], length: 8, duration: 10, result: [] },
            { tag: "one pair", pulses: [1, 1.2], length: 8, duration: 10, result: [[1, 1.2, 1.2, true]] },
            { tag: "three pairs", pulses: [1, 1.2, 2, 2.2, 3, 3.2], length: 8, duration: 10,
              result: [[1, 1.2, 2, true], [2, 2.2, 3, true], [3, 3.2, 3.2, true]] },
            { tag: "pairs partly before the window", pulses: [1, 1.2, 6, 6.2, 7, 7.2], length: 15, duration: 10,
              result: [[6, 6.2, 7, true], [7, 7.2, 7.2, true]] },
            { tag: "pair after the recorded length", pulses: [1, 1.2, 2, 2.2, 9, 9.2], length: 8, duration: 10,
              result: [[1, 1.2, 2, true], [2, 2.2, 2.2, true]] },
            { tag: "no pair in the window", pulses: [1, 1.2, 2, 2.2], length: 20, duration: 10, result: [] },
            { tag: "minimum on the window's start", pulses: [5, 5.2, 6, 6.2], length: 15, duration: 10,
              result: [[5, 5.2, 6, true], [6, 6.2, 6.2, true]] },
            { tag: "open last maximum missing", pulses: [1, 1.2, 2], length: 8, duration: 10, result: [[1, 1.2, 1.2, true]] }
        ]
    }

    function test_validPulses(data) {
        compare(Logic.computeValidPulses(data.pulses, data.length, data.duration), data.result)
    }

    function test_calibrationValue_data() {
        return [
            { tag: "constant", values: [10, 10, 10], result: 10 },
            { tag: "change of 0.004 keeps the first", values: [10, 10.004, 9.996], result: 10 },
            { tag: "change of 0.006 gives the null value", values: [10, 10.004, 10.006], result: nullValue },
            { tag: "frames without a line skipped", values: [undefined, 12.5, NaN, 12.5], result: 12.5 },
            { tag: "nothing recorded", values: [], result: nullValue }
        ]
    }

    function test_calibrationValue(data) {
        compare(Logic.computeCalibrationValue(data.values, nullValue), data.result)
    }

    function test_cyclesWarning_data() {
        var none = "ATTENTION: the last saved document does not contain any valid heart cycles. The report will not contain stiffness values."
        var few = "ATTENTION: the last saved document contains less than three heart cycles. The quality of the stiffness analysis may be poor."
        return [
            { tag: "no cycle", cycles: 0, text: none },
            { tag: "one cycle", cycles: 1, text: few },
            { tag: "two cycles", cycles: 2, text: few },
            { tag: "three cycles", cycles: 3, text: "" }
        ]
    }

    function test_cyclesWarning(data) {
        compare(Logic.cyclesWarning(data.cycles), data.text)
    }

    function test_pressures_data() {
        var limits = { sysMin: 70, sysMax: 200, diaMin: 50, diaMax: 120 }
        return [
            { tag: "normal", sys: 120, dia: 80, limits: limits, savable: true, alert: false },
            { tag: "limits", sys: 200, dia: 50, limits: limits, savable: true, alert: false },
            { tag: "lowest systolic", sys: 70, dia: 50, limits: limits, savable: true, alert: false },
            { tag: "systolic too low", sys: 69, dia: 50, limits: limits, savable: false, alert: false },
            { tag: "systolic too high", sys: 201, dia: 80, limits: limits, savable: false, alert: false },
            { tag: "diastolic too low", sys: 120, dia: 49, limits: limits, savable: false, alert: false },
            { tag: "diastolic too high", sys: 130, dia: 121, limits: limits, savable: false, alert: false },
            { tag: "equal", sys: 100, dia: 100, limits: limits, savable: false, alert: true },
            { tag: "diastolic above", sys: 90, dia: 110, limits: limits, savable: false, alert: true },
            { tag: "not entered", sys: 0, dia: 0, limits: limits, savable: false, alert: false }
        ]
    }

    function test_pressures(data) {
        compare(Logic.pressuresSavable(data.sys, data.dia, data.limits), data.savable)
        compare(Logic.pressureAlert(data.sys, data.dia, data.limits), data.alert)
    }

    function test_pressureTexts() {
        compare(Logic.pressureAlertText(), "ATTENTION: Diastolic pressure is greater than systolic pressure")
        compare(Logic.pressureText(0), "---")
        compare(Logic.pressureText(120), "120")
        compare(Logic.pressureFromText("120"), 120)
        compare(Logic.pressureFromText("9"), 0)
        compare(Logic.pressureFromText("1200"), 0)
        verify(!Logic.pressurePattern.test("12.5"))
    }

    function test_page0LockedIn_data() {
        var head = "You cannot proceed because: <br><br>"
        return [
            { tag: "ready", args: [true, false, true, false], text: "" },
            { tag: "nothing set", args: [false, false, false, false],
              text: head + "The calibration is not set<br><br>The ROI is not set<br><br>" },
            { tag: "calibration being edited", args: [true, true, true, false],
              text: head + "You must complete the calibration editing<br><br>" },
            { tag: "ROI being edited", args: [true, false, true, true], text: head + "You must complete the ROI editing<br><br>" },
            { tag: "everything", args: [false, true, false, true],
              text: head + "The calibration is not set<br><br>You must complete the calibration editing<br><br>"
                    + "The ROI is not set<br><br>You must complete the ROI editing<br><br>" }
        ]
    }

    function test_page0LockedIn(data) {
        compare(Logic.page0LockedIn.apply(null, data.args), data.text)
    }

    function test_page1LockedIn() {
        compare(Logic.page1LockedIn(false), "")
        compare(Logic.page1LockedIn(true), "You cannot proceed because: <br><br>You must complete the editing<br>")
    }

    function test_choices() {
        compare(Logic.durations, [5, 10, 15])
        compare(Logic.calibrationLengths, [5, 10, 15, 20, 25, 30, 35, 40])
        compare(Logic.choiceIndex(Logic.calibrationLengths, 25), 4)
        compare(Logic.choiceIndex(Logic.calibrationLengths, "20"), 3)
        compare(Logic.choiceIndex(Logic.calibrationLengths, 12), -1)
    }

    function test_recording_data() {
        return [
            { tag: "offline, started", args: [true, true, false, true], result: true },
            { tag: "before start", args: [true, false, false, true], result: false },
            { tag: "invalid frame", args: [false, true, false, true], result: false },
            { tag: "online, player recording", args: [true, true, true, false], result: true },
            { tag: "online, player not recording", args: [true, true, false, false], result: false }
        ]
    }

    function test_recording(data) {
        compare(Logic.recordsFrame.apply(null, data.args), data.result)
    }

    // The results of the last frames that reach the screen after the end of a recording.
    function test_lateFrames() {
        compare(Logic.pendingEnd(4.96, 3.0), 4.96)
        compare(Logic.pendingEnd(4.96, 4.96), -1, "the end frame is already recorded")
        compare(Logic.pendingEnd(-1, 3.0), -1)
        verify(Logic.lateFrame(true, 3.04, 4.96, 3.0))
        verify(Logic.lateFrame(true, 4.96, 4.96, 3.0))
        verify(!Logic.lateFrame(true, 5.0, 4.96, 3.0), "after the end frame")
        verify(!Logic.lateFrame(false, 3.04, 4.96, 3.0), "invalid frame")
        verify(!Logic.lateFrame(true, 3.04, -1, 3.0), "nothing pending")
        verify(!Logic.lateFrame(true, -1, 4.96, 3.0), "no time")
        verify(!Logic.lateFrame(true, 3.0, 4.96, 3.0), "already recorded")
        verify(!Logic.lateFrame(true, 0, 4.96, 3.0), "a live player counting anew after the end")
    }

    function test_startFrame() {
        compare(Logic.startFrameStep(-1, 40), { restart: false, startFrame: 41 })
        compare(Logic.startFrameStep(-2, 40), { restart: true, startFrame: -1 })
        compare(Logic.startFrameStep(12, 40), { restart: false, startFrame: 12 })
    }

    function test_pulseWindow() {
        compare(Logic.windowPulses([1, 1.2, 5, 5.2, 9, 9.2, 12, 12.2], 12, 10), [5, 5.2, 9, 9.2, 12, 12.2])
        compare(Logic.windowPulses([1, 1.2], 1, 10), [1, 1.2])
        compare(Logic.newCycleInterval([1, 1.2, 2]), null)
        compare(Logic.newCycleInterval([1, 1.2, 2, 2.2]), [1, 2])
        compare(Logic.newCycleInterval([1, 1.2, 2, 2.2, 3, 3.2]), [2, 3])
        compare(Logic.fixedIntervals([[1, 1.2, 2, true], [2, 2.2, 2.2, true]], 4.5), [[1, 2], [2, 4.5]])
        compare(Logic.fixedIntervals([], 4.5), [])
    }

    function test_clearing() {
        compare(Logic.recordedSeries, ["instantDiameterData", "imtData", "diameterRects", "diameterPointsLI",
                                       "diameterPointsMA", "centerPoints", "diameterCalibrationLines"])
        compare(Logic.recordedLists, ["pulses", "windowedPulses", "newPulses"])
        compare(Logic.clearedState(), { processingStartFrame: -1, data_void: true })
    }

    function test_displays() {
        compare(Logic.displayText(6.1234), "6.12")
        compare(Logic.displayText(0.684), "0.68")
        // Nothing measured yet, or a diameter or an IMT missing on this frame: never a number.
        compare(Logic.displayText(0), "-.--")
        compare(Logic.displayText(Logic.orZero(nullValue, nullValue)), "-.--")
        compare(Logic.displayText(NaN), "-.--")
        compare(Logic.orZero(nullValue, nullValue), 0)
        compare(Logic.orZero(5.5, nullValue), 5.5)
    }

    // A frame's result against the text shown: a missing value shows at once, and so does the first
    // number after one; a number after a number waits for the display's timer.
    function test_frameText_data() {
        return [
            { tag: "missing on a frame after a number", value: 0, shown: "0.58", expected: "-.--" },
            { tag: "missing again", value: 0, shown: "-.--", expected: "-.--" },
            { tag: "a number after a missing one", value: 0.234, shown: "-.--", expected: "0.23" },
            { tag: "a number after a number", value: 0.61, shown: "0.58", expected: "0.58" },
            { tag: "not a number", value: NaN, shown: "0.58", expected: "-.--" }
        ]
    }
    function test_frameText(data) {
        compare(Logic.frameText(data.value, data.shown), data.expected)
    }

    function test_recordedDiameter_data() {
        var c = Qt.point(100, 60), f = Qt.point(100, 138)
        return [
            { tag: "measured", args: [7.8, c, f], result: 7.8 },
            { tag: "held: no near centre", args: [7.8, Qt.point(NaN, NaN), f], result: "null" },
            { tag: "held: no far centre", args: [7.8, c, Qt.point(NaN, NaN)], result: "null" },
            { tag: "never measured", args: [nullValue, Qt.point(NaN, NaN), Qt.point(NaN, NaN)], result: "null" },
            { tag: "no centres", args: [7.8, undefined, undefined], result: "null" },
        ]
    }
    function test_recordedDiameter(data) {
        var want = data.result === "null" ? nullValue : data.result
        compare(Logic.recordedDiameter(data.args[0], data.args[1], data.args[2], nullValue), want)
    }

    function test_frameDiameter_data() {
        var c = Qt.point(100, 60), f = Qt.point(100, 138)
        return [
            { tag: "measured", r: { diameter: 7.8, diameterValid: true, nwCentral: c, fwCentral: f }, result: 7.8 },
            { tag: "held through a frame without the near wall",
              r: { diameter: 7.8, diameterValid: false, nwCentral: c, fwCentral: f }, result: "null" },
            { tag: "held, centres missing", r: { diameter: 7.8, diameterValid: false, nwCentral: Qt.point(NaN, NaN), fwCentral: f },
              result: "null" },
        ]
    }
    function test_frameDiameter(data) {
        compare(Logic.frameDiameter(data.r, nullValue), data.result === "null" ? nullValue : data.result)
    }

    function test_dicomCalibration() {
        compare(Logic.dicomCalibration(null), null)
        compare(Logic.dicomCalibration({ hasBModeCalibration: "FALSE", bmode_calib: "10" }), null)
        compare(Logic.dicomCalibration({ hasBModeCalibration: "TRUE", bmode_calib: "" }), null)
        var c = Logic.dicomCalibration({ hasBModeCalibration: "TRUE", bmode_calib: "8", bmode_x0: "" })
        compare(c.value, 8)
        compare(c.p0, Qt.point(10, 10))
        compare(c.p1, Qt.point(10, 170))
        compare(c.length, 20)
        c = Logic.dicomCalibration({ hasBModeCalibration: "TRUE", bmode_calib: "5", bmode_x0: "30", bmode_x1: "600", bmode_y0: "40" })
        compare(c.p0, Qt.point(590, 50))
        compare(c.p1, Qt.point(590, 150))
    }

    function test_presets() {
        var p = Logic.presetMap("StiffnessAndIMT", "neck", 15, { length: 20, p0: Qt.point(1, 2), p1: Qt.point(1, 202) }, null, 40)
        compare(p.examDuration, 15)
        compare(p.diameterCalibrationLength, 20)
        compare(p.sensivity, 40)
        compare(p.diameterRoi, undefined)
        verify(Logic.presetHasCalibration(p))
        p = Logic.presetMap("IMT", "n", undefined, null, null, 50)
        verify(!("examDuration" in p))
        verify(!Logic.presetHasCalibration(p))
        compare(Logic.presetSensitivity({ sensivity: 140 }), 100)
        compare(Logic.presetSensitivity({ sensivity: -3 }), 0)
        compare(Logic.presetSensitivity({}), undefined)
        verify(!Logic.presetHasCalibration({ diameterCalibrationP0: Qt.point(0, 0), diameterCalibrationP1: Qt.point(0, 9),
                                             diameterCalibrationLength: 12 }))
    }

    function test_help() {
        var titles = function(list) { return list.map(function(s) { return s.section }) }
        compare(titles(Help.helpFor(false, 0)), ["CALIBRATION", "ROI", "SENSITIVITY"])
        compare(titles(Help.helpFor(false, 1)), ["RECORDING TIME", "BLOOD PRESSURE"])
        compare(titles(Help.helpFor(true, 0)), ["ANALYSIS IN PROGRESS", "START/STOP", "CANCEL", "SAVE", "REVIEW"])
        compare(Help.helpFor(true, 1)[1].content,
                "Click the 'Stop the analysis' button to pause the analysis.<br>Click the 'Start the analysis' button to resume the analysis.")
    }
}
