.pragma library

// Decisions of the FMD setup panel: the choice lists, the page flow and why a page cannot be
// left. Tests call them directly.

var TIMELINE = 0
var BMODE = 1
var DOPPLER = 2
var PRESSURE = 3

var diameterCalibrationLengths = [5, 10, 15, 20, 25, 30, 35, 40]
var dopplerXCalibrationLengths = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
var dopplerYCalibrationLengths = [100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 220, 250, 300]

// Index of `value` in a length list, -1 when it is not there.
function lengthIndex(list, value) {
    for (var i = 0; i < list.length; ++i)
        if (list[i] === Number(value))
            return i
    return -1
}

// Next page from `idx`; the blood-pressure page only with the pressure block.
function nextPage(idx, pressureBlock) {
    if (idx === TIMELINE || idx === BMODE)
        return idx + 1
    if (idx === DOPPLER && pressureBlock)
        return PRESSURE
    return idx
}

function hasNext(idx, pressureBlock) {
    return nextPage(idx, pressureBlock) !== idx
}

function previousPage(idx) {
    return idx > TIMELINE ? idx - 1 : idx
}

// The reasons show while the pointer rests on the disarmed Next, unless the click that put it
// there was a step taken: one click, one step, and no refusal of a step that was not refused.
function nextReasonsShown(disarmedHovered, clicked, clickRefused) {
    return disarmedHovered && (!clicked || clickRefused)
}

function withPrefix(reasons) {
    return reasons === "" ? "" : "You cannot proceed because: " + "<br><br>" + reasons
}

// Why a page's items hold it: each [state {valid, editing}, name] not set or still being edited.
// A calibration whose value the plug-in refuses says so with its range (state.range: {min, max,
// unit}, state.outOfRange).
function itemReasons(items) {
    var r = ""
    for (var i = 0; i < items.length; ++i) {
        var state = items[i][0], name = items[i][1]
        if (state.outOfRange && state.range)
            r += "The " + name + " value is out of range" + " [" + state.range.min + ".." + state.range.max + " "
                 + state.range.unit + "]" + "<br><br>"
        else if (!state.valid)
            r += "The " + name + " is not set" + "<br><br>"
        if (state.editing)
            r += "You must complete the " + name + " editing" + "<br><br>"
    }
    return withPrefix(r)
}

// B-mode page: calibration {valid, editing} and ROI {valid, editing}.
function bmodeReasons(calib, roi) {
    return itemReasons([[calib, "calibration"], [roi, "ROI"]])
}

// Doppler page: nothing to say with Doppler off.
function dopplerReasons(enabled, x, y, roi) {
    if (!enabled)
        return ""
    return itemReasons([[x, "Doppler X calibration"], [y, "Doppler Y calibration"], [roi, "Doppler ROI"]])
}

function pressureReasons(editing) {
    return editing ? "You cannot proceed because:" + " <br><br>" + "You must complete the editing" + "<br>" : ""
}

// Pressures: each within its range, and the systolic above the diastolic.
function pressuresInRange(sys, dia, limits) {
    return sys >= limits.sysMin && sys <= limits.sysMax && dia >= limits.diaMin && dia <= limits.diaMax
}

function pressuresValid(sys, dia, limits) {
    return pressuresInRange(sys, dia, limits) && sys > dia
}

// Shown once both are entered and the diastolic is not below the systolic, also when one of
// them is out of its range (120 over 130 says why Save is disarmed).
function pressureAttention(sys, dia, limits) {
    return sys > 0 && dia > 0 && dia >= sys
}

function pressureText(v) {
    return v > 0 ? String(v) : "---"
}

// A calibration value as shown on its button.
function calibrationText(value) {
    return value > 0 ? Number(value).toFixed(2) : "---"
}

var calibrationPattern = /^\d{1,3}\.\d{1,2}$/

// A typed calibration the editor takes: the pattern and the line's limits.
function calibrationAcceptable(text, min, max) {
    return calibrationPattern.test(text) && Number(text) >= min && Number(text) <= max
}
var pressurePattern = /^\d{2,3}$/

// The ROI's centre as shown: whole pixels.
function positionText(roi) {
    if (!roi || !roi.valid)
        return "---"
    return Math.floor(roi.roiPosition.x) + " ; " + Math.floor(roi.roiPosition.y)
}

// The ROI's size in calibrated units: width / cx (2 decimals) x height / cy (yDecimals).
function sizeText(roi, cx, cy, yDecimals) {
    if (!roi || !roi.valid || !(cx > 0) || !(cy > 0))
        return "---"
    return (roi.roiWidth / cx).toFixed(2) + " x " + (roi.roiHeight / cy).toFixed(yDecimals)
}

// What an editor shows while its typed text is refused: the form and the range it takes ("" while
// the text is taken). Said on screen, so that a refused value is never dropped in silence.
function calibrationHint(text, min, max) {
    if (calibrationAcceptable(text, min, max))
        return ""
    return qsTr("A number with 1 or 2 decimals, e.g. 12.50; from %1 to %2")
        .arg(Number(min).toFixed(2)).arg(Number(max).toFixed(2))
}

var phasePattern = /^\d{1,4}$/

// A typed phase duration in whole seconds; NaN when the text is not one.
function phaseFromText(text) {
    return phasePattern.test(text) ? Number(text) : NaN
}

function phaseHint(text, min, max) {
    var v = phaseFromText(text)
    if (!isNaN(v) && v >= min && v <= max)
        return ""
    return qsTr("Whole seconds, from %1 to %2").arg(min).arg(max)
}

// A typed ROI position (whole or decimal pixels) or size (calibrated units); NaN when the text is
// not a plain non-negative number.
var roiNumberPattern = /^\+?\d{1,4}(\.\d{0,2})?$/

function roiNumber(text) {
    return roiNumberPattern.test(text) ? Number(text) : NaN
}

// `fits`: the ROI takes the typed numbers (inside the image, within its size limits).
function roiHint(mode, texts, fits) {
    for (var i = 0; i < texts.length; ++i)
        if (isNaN(roiNumber(texts[i])))
            return mode === "position" ? qsTr("Pixels inside the image, e.g. 320")
                                       : qsTr("A positive number, e.g. 10.00")
    return fits ? "" : (mode === "position" ? qsTr("The ROI would leave the image")
                                            : qsTr("The ROI would leave the image or its size limits"))
}

function pressureHint(sysText, diaText, limits) {
    var sysOk = pressurePattern.test(sysText) && Number(sysText) >= limits.sysMin && Number(sysText) <= limits.sysMax
    var diaOk = pressurePattern.test(diaText) && Number(diaText) >= limits.diaMin && Number(diaText) <= limits.diaMax
    if (sysOk && diaOk)
        return ""
    return qsTr("Whole mmHg: systolic %1 to %2, diastolic %3 to %4")
        .arg(limits.sysMin).arg(limits.sysMax).arg(limits.diaMin).arg(limits.diaMax)
}
