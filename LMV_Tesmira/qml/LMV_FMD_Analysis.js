.pragma library

// Decisions and computations of the FMD analysis screen, kept apart from its items so that tests
// call them directly. N is the null measurement value of the series (passed in by the caller).

// Wall shear rate 4v/D in 1/s from a velocity in cm/s and a diameter in mm: 40 v / D. Null
// without a velocity or a diameter.
function shear(v, meanDiameter, N) {
    if (v === N || v === undefined || v === null || isNaN(v) || !(meanDiameter > 0) || meanDiameter === N)
        return N
    return 40 * v / meanDiameter
}

// A shown value: 0 for the null value.
function shown(v, N) {
    return (v === N || v === undefined || v === null || isNaN(v)) ? 0 : v
}

// The text of a shown figure (instant diameter, shear rate, velocity): one not measured (its null
// value is shown as 0) shows no number.
function figureText(v) {
    return v > 0 ? v.toFixed(2) : "-.--"
}

// What the notice over the video says: why the diameter is missing and, with Doppler on, why the
// velocities are, one reason a line; empty when nothing is missing.
function noticeText(diameterReason, dopplerReason, dopplerOn) {
    var lines = []
    if (diameterReason)
        lines.push(diameterReason)
    if (dopplerOn && dopplerReason)
        lines.push(dopplerReason)
    return lines.join("\n")
}

// The instant diameter's text.
function diameterText(v) {
    return figureText(v)
}

// Whether the step from t0 to t1 crosses an alert time: two seconds before the cuff is inflated
// (end of baseline) and, in FMD mode, two seconds before it is released (end of ischemia).
function alertCrossed(t0, t1, baseline, ischemia, mode) {
    var a1 = baseline - 2
    if (t0 < a1 && a1 <= t1)
        return true
    if (mode === "FMD") {
        var a2 = baseline + ischemia - 2
        if (t0 < a2 && a2 <= t1)
            return true
    }
    return false
}

// Durations [baseline, ischemia, vasodilation] of a recording stopped at p whole seconds before
// the end of the timeline `values`; GTN keeps ischemia 0.
function earlyStopDurations(p, values, mode) {
    var b = values[0], i = values[1], v = values[2]
    if (mode === "GTN") {
        if (p <= b)
            return [p, 0, 0]
        return [b, 0, Math.min(p - b, v)]
    }
    if (p <= b)
        return [p, 0, 0]
    if (p <= b + i)
        return [b, p - b, 0]
    return [b, i, Math.min(p - b - i, v)]
}

// The durations a document gets: the timeline's, unless an online recording stopped before its
// end at `position` seconds.
function documentDurations(online, position, values, mode) {
    var total = values[0] + (mode === "GTN" ? 0 : values[1]) + values[2]
    if (!online || position >= total)
        return [values[0], mode === "GTN" ? 0 : values[1], values[2]]
    return earlyStopDurations(Math.floor(position), values, mode)
}

// How far a calibration may move while recording and still be the recording's.
var calibrationTolerance = 0.005

// A calibration kept through a recording: the value of the first entry; null when a later one
// differs from it by more than calibrationTolerance (it changed while recording) or when there is
// none. entries: per frame a map {value, ...} or an empty value. (A recorded list answers the same
// in one call: TimedList.commonField("value", calibrationTolerance, N).)
function computeCalibrationValue(entries, N) {
    var first
    for (var k = 0; k < entries.length; ++k) {
        var e = entries[k]
        if (!e || e.value === undefined)
            continue
        if (first === undefined)
            first = Number(e.value)
        else if (Math.abs(Number(e.value) - first) > calibrationTolerance)
            return N
    }
    return first === undefined ? N : first
}

// The entry for frame `frame` of a list of `size` entries read through at(i): that frame's, else
// the nearest earlier non-empty one, else the nearest later one; -1 when all are empty.
function nearestEntryIndex(size, frame, at) {
    var start = Math.min(frame, size - 1)
    for (var i = start; i >= 0; --i)
        if (isEntry(at(i)))
            return i
    for (var j = Math.max(frame + 1, 0); j < size; ++j)
        if (isEntry(at(j)))
            return j
    return -1
}

function isEntry(e) {
    return e !== undefined && e !== null && e !== ""
}

// Label of the B-mode ROI: its size in mm, and its rotation when the ROI may rotate.
function roiSizeText(width, height, calibration, rotationAllowed, angle) {
    var text = calibration > 0
            ? "(" + (width / calibration).toFixed(2) + "x" + (height / calibration).toFixed(2) + ")"
            : "(--- x ---)"
    if (rotationAllowed)
        text += "\nrot " + Number(angle).toFixed(1) + "°"
    return text
}

// Mean-diameter graph range on reset: pivot … pivot × 1.15, or 1 … 2 without a valid pivot.
function diameterRange(pivot, N) {
    if (pivot === undefined || pivot === null || pivot === N || isNaN(pivot) || pivot <= 0)
        return { min: 1, max: 2 }
    return { min: pivot, max: pivot * 1.15 }
}

// The range widened to hold a new lowest or highest value (lo, hi: the series' extremes), with a
// twentieth of the new height beyond it; unchanged while they lie within.
function rangeHolding(min, max, lo, hi) {
    if (!(lo <= hi) || (lo >= min && hi <= max))
        return { min: min, max: max }
    var newMin = Math.min(min, lo)
    var newMax = Math.max(max, hi)
    var margin = (newMax - newMin) / 20
    return { min: lo < min ? newMin - margin : min, max: hi > max ? newMax + margin : max }
}

// Range after a zoom about its middle by the step 0.8 (zoom in) or its inverse.
function zoomRange(min, max, zoomIn) {
    var z = zoomIn ? 0.8 : 1 / 0.8
    var mid = (min + max) / 2
    return { min: (min - mid) * z + mid, max: max * z + mid * (1 - z) }
}

// Range moved by a quarter of its height: down raises both bounds (the curve moves down).
function shiftRange(min, max, down) {
    var q = (max - min) / 4 * (down ? 1 : -1)
    return { min: min + q, max: max + q }
}

// The preset map of the current setup (absent keys stay undefined).
function presetMap(s) {
    var m = {
        preset_name: s.name,
        modalityType: s.modality,
        analysisMode: s.analysisMode,
        baseline: s.values[0],
        vasodilation: s.values[2]
    }
    if (s.analysisMode === "FMD")
        m.ischemia = s.values[1]
    m.diameterCalibrationLength = s.diameterCalibrationLength
    if (s.diameterCalibrated) {
        m.diameterCalibrationP0 = s.diameterCalibrationP0
        m.diameterCalibrationP1 = s.diameterCalibrationP1
    }
    if (s.diameterRoi)
        m.diameterRoi = s.diameterRoi
    if (s.online)
        m.acusticAlert = s.acusticAlert
    if (s.dopplerEnabled) {
        m.dopplerEnabled = true
        m.dopplerSensivity = s.dopplerThreshold
        m.computeNegative = s.computeNegative
        m.dopplerXCalibrationLength = s.dopplerXCalibrationLength
        m.dopplerXCalibrationP0 = s.dopplerXCalibrationP0
        m.dopplerXCalibrationP1 = s.dopplerXCalibrationP1
        m.dopplerYCalibrationLength = s.dopplerYCalibrationLength
        m.dopplerYCalibrationP0 = s.dopplerYCalibrationP0
        m.dopplerYCalibrationP1 = s.dopplerYCalibrationP1
        m.dopplerRoi = s.dopplerRoi
        m.dopplerZeroline = s.dopplerZeroline
    }
    return m
}

// The zero line's row relative to the Doppler ROI's top (what a preset keeps), or undefined.
function zeroLineInRoi(zeroLine, roiTop) {
    if (zeroLine === undefined || zeroLine === null || zeroLine < 0)
        return undefined
    return zeroLine - roiTop
}

// Why Start cannot start: `s` {online, timelineValid, calibrationValid, roiValid, dopplerEnabled,
// dopplerValid, editing, atEnd}; one reason a line, "" when it can start.
function startRefusal(s) {
    var reasons = []
    if (!s.timelineValid)
        reasons.push(qsTr("The timeline is not valid"))
    if (!s.calibrationValid)
        reasons.push(qsTr("The calibration is not set"))
    if (!s.roiValid)
        reasons.push(qsTr("The ROI is not set"))
    if (s.dopplerEnabled && !s.dopplerValid)
        reasons.push(qsTr("The Doppler calibrations or ROI are not set"))
    if (s.editing)
        reasons.push(qsTr("You must complete the editing"))
    if (s.atEnd)
        reasons.push(qsTr("The video is at the end of the timeline"))
    if (reasons.length === 0)
        return ""
    return (s.online ? qsTr("You cannot start recording because:") : qsTr("You cannot start the analysis because:"))
            + "\n\n" + reasons.join("\n")
}

// Why Save cannot save, "" when it can: `s` {busy, dataVoid, measured, saved}.
function saveRefusal(s) {
    if (s.busy)
        return qsTr("You must complete the drawing or editing before saving.")
    if (s.saved)
        return qsTr("The document is already saved.")
    if (s.dataVoid)
        return qsTr("There is nothing to save: start the analysis first.")
    if (s.measured === 0)
        return qsTr("There is nothing to save: no diameter or velocity was measured in the recording.")
    return ""
}

// A value that is a measurement (not the null value N, not missing).
function measured(v, N) {
    return v !== N && v !== undefined && v !== null && !isNaN(v) && v > 0
}

// The second click of a double click on Start lands on Pause, which takes Start's place at once: a
// pause that early (ms after the start) is that click, not a request to pause.
function pauseIsSecondClick(msSinceStart, doubleClickInterval) {
    return msSinceStart >= 0 && msSinceStart < doubleClickInterval
}
