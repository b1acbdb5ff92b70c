.pragma library

// Decisions of the carotid review screens, with no item in sight: value texts, what the operator
// may do, the heart cycles of the stiffness review and the typed blood pressures.

// --- value texts ---------------------------------------------------------------------------------

// The placeholder of a missing value of a given precision.
function placeholder(decimals) {
    if (decimals <= 0)
        return "---"
    return "-." + "-".repeat(decimals)
}

// A number with its decimals, or the placeholder when the document marks it missing (nullValue)
// or it is no number at all.
function valueText(value, decimals, nullValue) {
    if (value === undefined || value === null || isNaN(value) || value === nullValue)
        return placeholder(decimals)
    return Number(value).toFixed(decimals)
}

// The plaque's stenoses: shown only when the linear stenosis is 0 or more (a negative one marks
// a stenosis that could not be computed; both keep their placeholder).
function stenosisTexts(stenosi, stenosiCirc, nullValue) {
    if (!(stenosi >= 0) || stenosi === nullValue)
        return { "linear": placeholder(1), "area": placeholder(1) }
    return { "linear": valueText(stenosi, 1, nullValue), "area": valueText(stenosiCirc, 1, nullValue) }
}

// A grey level of the plaque panel: "---" when not measured (-1).
function greyLevelText(value) {
    return value === -1 || value === undefined || value === null ? "---" : String(Math.round(value))
}

// A pressure of the panel: "---" when not given (0).
function pressureText(mmHg) {
    return !mmHg ? "---" : String(mmHg)
}

// The calibration of the stiffness review: missing when null or 0.
function calibrationText(value, nullValue) {
    return value === nullValue || value === 0 ? placeholder(2) : valueText(value, 2, nullValue)
}

// The plaque number of a selected canvas element, or null when it is no plaque.
function plaqueNumber(elementName) {
    var name = String(elementName || "")
    if (name.indexOf("plaque") !== 0)
        return null
    return name.replace("plaque_", "")
}

// --- what the operator may do --------------------------------------------------------------------

// Save: something changed and the operator may write archives.
function canSave(modified, canWrite) { return modified && canWrite }

// Re-analyse and "Set this image as preview" both write the document into the archive: offered
// only for a document opened from the archive, to an operator who may write archives.
function canWriteBack(fromArchive, canWrite) { return fromArchive === true && canWrite === true }

// Suggested names of the export dialogs.
function exportName(idDate, kind) {
    if (kind === "results")
        return idDate + "_results"
    if (kind === "data")
        return idDate + "_data"
    return idDate
}

// --- heart cycles of the stiffness review --------------------------------------------------------

// A cycle of the pulse list: [start, peak, end, enabled]; anything shorter is no usable cycle.
function isCycle(p) { return !!p && p.length === 4 }

// The end of the stretch a cycle covers: the last, unfinished cycle (peak equal to end) runs to
// the end of the analysed window.
function cycleEnd(p, endTime) { return p[1] === p[2] ? endTime : p[2] }

// Whether a time lies in a cycle: start <= t < end of its stretch.
function cycleContains(p, t, endTime) {
    return isCycle(p) && p[0] <= t && t < cycleEnd(p, endTime)
}

// The stretch of the diameter curve a switched-off cycle removes: from its start to its end,
// the end frame kept (deleted open on the right).
function cycleStretch(p, endTime) { return [p[0], cycleEnd(p, endTime)] }

// The index in the list of the first cycle (on or off) holding the time, -1 when none.
function cycleAt(pulses, t, endTime) {
    for (var i = 0; i < pulses.length; ++i)
        if (cycleContains(pulses[i], t, endTime))
            return i
    return -1
}

// A copy of the list with the cycle at `index` switched the other way.
function toggledCycles(pulses, index) {
    var copy = []
    for (var i = 0; i < pulses.length; ++i) {
        var p = pulses[i]
        copy.push(isCycle(p) ? [p[0], p[1], p[2], i === index ? !p[3] : p[3]] : p)
    }
    return copy
}

// A copy of the list with every cycle switched on (Restore).
function allCyclesOn(pulses) {
    var copy = []
    for (var i = 0; i < pulses.length; ++i) {
        var p = pulses[i]
        copy.push(isCycle(p) ? [p[0], p[1], p[2], true] : p)
    }
    return copy
}

// What the diameter graph draws: one [from, to] per enabled cycle, the start and peak times of
// each in one flat list, and each one's index in the pulse list.
function visualizedCycles(pulses, endTime) {
    var intervals = [], minMax = [], indices = []
    for (var i = 0; i < pulses.length; ++i) {
        var p = pulses[i]
        if (!isCycle(p) || !p[3])
            continue
        intervals.push([p[0], cycleEnd(p, endTime)])
        minMax.push(p[0], p[1])
        indices.push(i)
    }
    return { "intervals": intervals, "minMax": minMax, "indices": indices }
}

// The hovered cycle for the graph: the position, among the enabled cycles, of the enabled cycle
// holding the time; -1 when none.
function hoverPosition(pulses, t, endTime) {
    var position = 0
    for (var i = 0; i < pulses.length; ++i) {
        var p = pulses[i]
        if (!isCycle(p) || !p[3])
            continue
        if (cycleContains(p, t, endTime))
            return position
        ++position
    }
    return -1
}

// The number of cycles left on (in the window or not).
function enabledCycles(pulses) {
    var n = 0
    for (var i = 0; i < pulses.length; ++i)
        if (isCycle(pulses[i]) && pulses[i][3])
            ++n
    return n
}

// The warnings: no cycle / one or two; no valid IMT second / less than three.
function warnings(cycles, imtSeconds) {
    return {
        "noValidHeartCycles": cycles === 0,
        "fewValidHeartCycles": cycles === 1 || cycles === 2,
        "noValidImtValues": !(imtSeconds > 0),
        "fewValidImtValues": imtSeconds > 0 && imtSeconds < 3
    }
}

// --- blood pressures -----------------------------------------------------------------------------

// The validity of a pair of pressures against the plug-in's limits (both ends included).
function pressureValidity(systolic, diastolic, limits) {
    var sysValid = systolic >= limits.systolicMin && systolic <= limits.systolicMax
    var diaValid = diastolic >= limits.diastolicMin && diastolic <= limits.diastolicMax
    var bpValidValues = sysValid && diaValid
    var bpLogical = systolic > diastolic
    return { "sysValid": sysValid, "diaValid": diaValid, "bpValidValues": bpValidValues,
             "bpLogical": bpLogical, "bpValid": bpValidValues && bpLogical }
}

// The alert of the panel: "" (valid), "illogical" (in range, diastolic not below systolic,
// yellow) or "missing" (missing or out of range, red).
function pressureAlert(validity) {
    if (validity.bpValid)
        return ""
    return validity.bpValidValues ? "illogical" : "missing"
}

// What a pressure field accepts: two or three digits.
var pressurePattern = /^\d{2,3}$/

// The pressure a typed text gives the document: its whole part, 0 when there is none.
function typedPressure(text) {
    var n = parseInt(String(text), 10)
    return isNaN(n) ? 0 : n
}
