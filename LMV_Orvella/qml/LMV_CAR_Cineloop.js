.pragma library

// Decisions of the carotid cine-loop analysis screen, with no item in sight: the heart cycles a
// document keeps, its calibration, the blood-pressure checks, the setup pages' texts, the pulse
// window of the graphs and what clearing the recorded data empties.

var durations = [5, 10, 15]
var defaultDuration = 10
var calibrationLengths = [5, 10, 15, 20, 25, 30, 35, 40]
var defaultCalibrationLength = 25
// Largest change of the calibration within one recording that still counts as one calibration.
var calibrationTolerance = 0.005

// The valid heart cycles of a recording, as [start min, start max, next min, true] entries; the
// last one is open (its end is its own maximum). `pulses` is flat (min, max, min, max, ...) in
// seconds, `length` the recorded series' length and `duration` the recording time, both seconds.
// Pairs earlier than the recorded window are left out; when none lies in it there is no cycle.
function computeValidPulses(pulses, length, duration) {
    var result = []
    var start = Math.max(length - duration, 0)
    if (start >= length || !pulses)
        return result
    var prev = null
    for (var i = 0; i + 1 < pulses.length; i += 2) {
        var m = pulses[i], M = pulses[i + 1]
        if (m < start || m > length)
            continue
        if (prev !== null)
            result.push([prev[0], prev[1], m, true])
        prev = [m, M]
    }
    if (prev !== null)
        result.push([prev[0], prev[1], prev[1], true])
    return result
}

// The document's calibration: the first recorded value, or `nullValue` when a later one differs
// from it by more than the tolerance (or when nothing was recorded). Entries that are not numbers
// (frames without a line) are skipped.
function computeCalibrationValue(values, nullValue) {
    var first
    for (var i = 0; i < values.length; ++i) {
        var v = values[i]
        if (typeof v !== "number" || isNaN(v))
            continue
        if (first === undefined)
            first = v
        else if (Math.abs(v - first) > calibrationTolerance)
            return nullValue
    }
    return first === undefined ? nullValue : first
}

// The cycle warning of a saved document from the heart cycles its results are computed from
// (its validHeartCycles): "" when it has three cycles or more.
function cyclesWarning(cycles) {
    if (!(cycles > 0))
        return qsTr("ATTENTION: the last saved document does not contain any valid heart cycles. The report will not contain stiffness values.")
    if (cycles < 3)
        return qsTr("ATTENTION: the last saved document contains less than three heart cycles. The quality of the stiffness analysis may be poor.")
    return ""
}

// --- blood pressure --------------------------------------------------------------------------
var pressurePattern = /^\d{2,3}$/

function pressureText(value) {
    return value > 0 ? String(value) : "---"
}

function pressureInRange(value, min, max) {
    return value >= min && value <= max
}

// `limits`: {sysMin, sysMax, diaMin, diaMax}.
function pressuresSavable(systolic, diastolic, limits) {
    return pressureInRange(systolic, limits.sysMin, limits.sysMax)
           && pressureInRange(diastolic, limits.diaMin, limits.diaMax) && systolic > diastolic
}

// The alert shows when both values are in range but the systolic is not above the diastolic.
function pressureAlert(systolic, diastolic, limits) {
    return pressureInRange(systolic, limits.sysMin, limits.sysMax)
           && pressureInRange(diastolic, limits.diaMin, limits.diaMax) && systolic <= diastolic
}

// What the pressure editor shows while a typed pressure is refused: the form and the ranges ("" once
// both are pressures within their ranges; the alert tells a systolic not above the diastolic).
function pressureHint(systolicText, diastolicText, limits) {
    if (pressureInRange(pressureFromText(systolicText), limits.sysMin, limits.sysMax)
            && pressureInRange(pressureFromText(diastolicText), limits.diaMin, limits.diaMax))
        return ""
    return qsTr("Whole mmHg: systolic %1 to %2, diastolic %3 to %4")
        .arg(limits.sysMin).arg(limits.sysMax).arg(limits.diaMin).arg(limits.diaMax)
}

function pressureAlertText() {
    return qsTr("ATTENTION: Diastolic pressure is greater than systolic pressure")
}

// A typed pressure as stored: the floor of the number, 0 when the text is not a pressure.
function pressureFromText(text) {
    return pressurePattern.test(text) ? Math.floor(Number(text)) : 0
}

// --- setup pages -----------------------------------------------------------------------------
// Why page 0 cannot be left; "" when it can.
function page0LockedIn(calibrationValid, calibrationEditing, roiValid, roiEditing) {
    var reasons = ""
    if (!calibrationValid)
        reasons += qsTr("The calibration is not set") + "<br><br>"
    if (calibrationEditing)
        reasons += qsTr("You must complete the calibration editing") + "<br><br>"
    if (!roiValid)
        reasons += qsTr("The ROI is not set") + "<br><br>"
    if (roiEditing)
        reasons += qsTr("You must complete the ROI editing") + "<br><br>"
    return reasons === "" ? "" : qsTr("You cannot proceed because: ") + "<br><br>" + reasons
}

function page1LockedIn(editing) {
    return editing ? qsTr("You cannot proceed because:") + " <br><br>" + qsTr("You must complete the editing") + "<br>" : ""
}

// The entry of `choices` equal to `value`; -1 when none.
function choiceIndex(choices, value) {
    for (var i = 0; i < choices.length; ++i)
        if (Number(choices[i]) === Number(value))
            return i
    return -1
}

// --- recording -------------------------------------------------------------------------------
// Why Start cannot start the analysis: the setup it still needs, one reason a line.
function startRefusal(calibrationValid, calibrationEditing, roiValid, roiEditing, pageEditing) {
    var reasons = []
    if (!calibrationValid)
        reasons.push(qsTr("The calibration is not set"))
    if (calibrationEditing)
        reasons.push(qsTr("You must complete the calibration editing"))
    if (!roiValid)
        reasons.push(qsTr("The ROI is not set"))
    if (roiEditing)
        reasons.push(qsTr("You must complete the ROI editing"))
    if (pageEditing && !calibrationEditing && !roiEditing)
        reasons.push(qsTr("You must complete the editing"))
    return reasons.length === 0 ? "" : qsTr("You cannot start the analysis because:") + "\n\n" + reasons.join("\n")
}

// Why Save cannot save, "" when it can: `state` {dataVoid, measured, saved, editing}.
function saveRefusal(state) {
    if (state.editing)
        return qsTr("You must complete the drawing before saving.")
    if (state.saved)
        return qsTr("The document is already saved.")
    if (state.dataVoid)
        return qsTr("There is nothing to save: start the analysis first.")
    if (state.measured === 0)
        return qsTr("There is nothing to save: no diameter or IMT was measured in the recording.")
    return ""
}

// A result that holds a measurement: a valid diameter or IMT.
function measuredResult(diameter, imt, nullValue) {
    return (diameter > 0 && diameter < nullValue) || (imt > 0 && imt < nullValue)
}

// The second click of a double click on Start lands on Stop, which takes Start's place at once: a
// stop that early (ms after the start) is that click, not a request to stop.
function stopIsSecondClick(msSinceStart, doubleClickInterval) {
    return msSinceStart >= 0 && msSinceStart < doubleClickInterval
}

// A frame's results are recorded when the frame is valid, the recording has started and the source
// is a file or the live player records.
function recordsFrame(validFrame, recordingStarted, playerRecording, offline) {
    return validFrame && recordingStarted && (playerRecording || offline)
}

// A recording ended on the frame of time `end`. The player announces a frame before the plug-in
// has measured it (a live one writes it to the file), and a busy screen sees the end before the
// results of the last frames queued for it: those still belong to the recording. The time to wait
// for, -1 when nothing is pending.
function pendingEnd(end, lastRecorded) {
    return end >= 0 && lastRecorded < end ? end : -1
}

// Whether a valid frame's results of time t, arriving after the recording ended, are one of its
// last frames: past the last one recorded (frames played after the end count from there or anew),
// up to the end.
function lateFrame(validFrame, t, pending, lastRecorded) {
    return validFrame && pending >= 0 && t >= 0 && t <= pending && t > lastRecorded
}

// What the first recorded frame does with processingStartFrame (-1 unset, -2 after a step back):
// {restart: true} restarts the diameter tracking and records nothing; else the new start frame.
function startFrameStep(processingStartFrame, frameOfTime) {
    if (processingStartFrame === -2)
        return { restart: true, startFrame: -1 }
    if (processingStartFrame === -1)
        return { restart: false, startFrame: frameOfTime + 1 }
    return { restart: false, startFrame: processingStartFrame }
}

// The pulse window of the graphs after a new pair: leading pairs whose minimum is earlier than the
// new minimum less the recording time are dropped.
function windowPulses(windowed, newMin, duration) {
    var out = windowed.slice()
    while (out.length >= 2 && out[0] < newMin - duration)
        out.splice(0, 2)
    return out
}

// What clearing the recorded data empties, and the state it leaves.
var recordedSeries = ["instantDiameterData", "imtData", "diameterRects", "diameterPointsLI", "diameterPointsMA",
                      "centerPoints", "diameterCalibrationLines"]
var recordedLists = ["pulses", "windowedPulses", "newPulses"]
function clearedState() {
    return { processingStartFrame: -1, data_void: true }
}

// The cycle band the diameter graph adds for a pulse list: from the previous minimum to the newest
// one; null while the list holds fewer than two pairs (the bands are then cleared).
function newCycleInterval(pulses) {
    if (pulses.length <= 3)
        return null
    var n = pulses.length - (pulses.length % 2)
    return [pulses[n - 4], pulses[n - 2]]
}

// The cycle bands of a saved list of valid cycles: each from its start to the next start, the last
// to `endTime`.
function fixedIntervals(validPulses, endTime) {
    var out = []
    for (var i = 0; i < validPulses.length; ++i)
        out.push([validPulses[i][0], i + 1 < validPulses.length ? validPulses[i + 1][0] : endTime])
    return out
}

// The text of a value that is missing: never a number.
var missingText = "-.--"

// A result as the graph panels show it: two decimals; a value this frame does not have (0 in
// place of the null value) shows as missing, never as 0.00 nor as an earlier number.
function displayText(value) {
    if (!(value > 0))
        return missingText
    return Number(value).toFixed(2)
}

// The text shown once a frame's result `value` arrives: a number comes and goes with the frame (as
// the notice saying why it is missing does); from one number to the next the display's timer
// refreshes it, so that it stays readable.
function frameText(value, shownText) {
    if (!(value > 0))
        return missingText
    return shownText === missingText ? displayText(value) : shownText
}

// The diameter a frame adds to the recorded series: the null value when nothing was measured on
// this frame (the plug-in then holds the last diameter for the display, and its centres are not
// numbers).
function recordedDiameter(diameter, nwCentral, fwCentral, nullValue) {
    var measured = diameter > 0 && diameter < nullValue && !!nwCentral && !!fwCentral
                   && !isNaN(nwCentral.y) && !isNaN(fwCentral.y)
    return measured ? diameter : nullValue
}

// The diameter of a frame's results `r` as the screen records and shows it: the null value when
// this frame's diameter was not measured (the plug-in's "diameterValid"; the number it publishes
// then is the last one, held for its smoothing).
function frameDiameter(r, nullValue) {
    if (r.diameterValid === false)
        return nullValue
    return recordedDiameter(r.diameter, r.nwCentral, r.fwCentral, nullValue)
}

// A measured value as the screen keeps it: 0 in place of the null value.
function orZero(value, nullValue) {
    return value === undefined || value === null || value >= nullValue || isNaN(value) ? 0 : value
}

// The calibration of DICOM data: {value, p0, p1} with the line 20 mm long at the image's edge, or
// null when the data hold none.
function dicomCalibration(dicom) {
    if (!dicom || dicom.hasBModeCalibration !== "TRUE" || !dicom.bmode_calib)
        return null
    var value = Number(dicom.bmode_calib)
    var x = 20, y = 0
    if (dicom.bmode_x0 !== undefined && dicom.bmode_x0 !== "") {
        x = Number(dicom.bmode_x1)
        y = Number(dicom.bmode_y0)
    }
    return { value: value, p0: Qt.point(x - 10, y + 10), p1: Qt.point(x - 10, y + 10 + value * 20), length: 20 }
}

// The index of the stored entry nearest to frame `frame` that holds a value, looking both ways;
// -1 when none.
function nearestStored(list, frame) {
    var n = list.listSize()
    for (var d = 0; d < n; ++d) {
        if (frame - d >= 0 && frame - d < n && list.at(frame - d) !== undefined && list.at(frame - d) !== null)
            return frame - d
        if (frame + d < n && list.at(frame + d) !== undefined && list.at(frame + d) !== null)
            return frame + d
    }
    return -1
}

// --- dialogs ---------------------------------------------------------------------------------
function unsavedText() {
    return qsTr("There are unsaved data. Are you sure you want to discard unsaved data?")
}
function exitTitle() { return qsTr("Exit Orvella?") }
function newVideoTitle() { return qsTr("Open a new video?") }
function cannotSaveText() { return qsTr("You cannot save because the values you entered are not valid.") }

// --- presets ---------------------------------------------------------------------------------
// The preset of the screen's settings; `calibration` {length, p0, p1} or null, `roi` the ROI's
// value form or null, `duration` left out when undefined (the single-image screen has none).
function presetMap(modality, name, duration, calibration, roi, sensitivity) {
    var preset = { modalityType: modality, preset_name: name, sensivity: sensitivity }
    if (duration !== undefined)
        preset.examDuration = duration
    if (calibration) {
        preset.diameterCalibrationLength = calibration.length
        preset.diameterCalibrationP0 = calibration.p0
        preset.diameterCalibrationP1 = calibration.p1
    } else {
        preset.diameterCalibrationLength = undefined
        preset.diameterCalibrationP0 = undefined
        preset.diameterCalibrationP1 = undefined
    }
    preset.diameterRoi = roi ? roi : undefined
    return preset
}

// The sensitivity a preset sets, kept within 0 to 100; undefined when it holds none.
function presetSensitivity(preset) {
    if (preset.sensivity === undefined || preset.sensivity === null)
        return undefined
    return Math.max(0, Math.min(100, Number(preset.sensivity)))
}

// Whether a preset's calibration line can be drawn: both ends and a length among the choices.
function presetHasCalibration(preset) {
    return !!preset.diameterCalibrationP0 && !!preset.diameterCalibrationP1
           && choiceIndex(calibrationLengths, preset.diameterCalibrationLength) >= 0
}
