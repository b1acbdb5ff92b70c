.pragma library
.import "qrc:/LMV_Common/js/reviewUtils.js" as ReviewUtils

// Decisions of the carotid review screens, with no item in sight: the plaque's value texts and
// the heart cycles of the stiffness review. What every module's review shares (value texts, what
// the operator may do, export names, blood pressures) is the library's ReviewUtils.

// --- value texts ---------------------------------------------------------------------------------

// The plaque's stenoses: shown only when the linear stenosis is 0 or more (a negative one marks
// a stenosis that could not be computed; both keep their placeholder).
function stenosisTexts(stenosi, stenosiCirc, nullValue) {
    if (!(stenosi >= 0) || stenosi === nullValue)
        return { "linear": ReviewUtils.placeholder(1), "area": ReviewUtils.placeholder(1) }
    return { "linear": ReviewUtils.valueText(stenosi, 1, nullValue), "area": ReviewUtils.valueText(stenosiCirc, 1, nullValue) }
}

// A grey level of the plaque panel: "---" when not measured (-1).
function greyLevelText(value) {
    return value === -1 || value === undefined || value === null ? "---" : String(Math.round(value))
}

// The calibration of the stiffness review: missing when null or 0.
function calibrationText(value, nullValue) {
    return value === nullValue || value === 0 ? ReviewUtils.placeholder(2) : ReviewUtils.valueText(value, 2, nullValue)
}

// --- stored overlays ------------------------------------------------------------------------------

// A stored point as a point, or null when the entry is none (a corrupted file may hold anything).
function pointOf(p) {
    if (!p || typeof p !== "object" || !isFinite(p.x) || !isFinite(p.y))
        return null
    return Qt.point(Number(p.x), Number(p.y))
}

// A frame's stored calibration line {p0, p1, logicalLength, value} ready for the line item, or
// null when the entry is not one: both ends points, a length above 0 and a value that are numbers.
function calibrationLineEntry(entry) {
    if (!entry || typeof entry !== "object")
        return null
    var p0 = pointOf(entry.p0), p1 = pointOf(entry.p1)
    var length = Number(entry.logicalLength), value = Number(entry.value)
    if (!p0 || !p1 || !isFinite(length) || !(length > 0) || !isFinite(value))
        return null
    return { "p0": p0, "p1": p1, "logicalLength": length, "value": value }
}

// A frame's stored wall centres {point0, point1} as points, or null when the entry is not one.
function centresEntry(entry) {
    if (!entry || typeof entry !== "object")
        return null
    var a = pointOf(entry.point0), b = pointOf(entry.point1)
    return a && b ? { "point0": a, "point1": b } : null
}

// The plaque number of a selected canvas element, or null when it is no plaque.
function plaqueNumber(elementName) {
    var name = String(elementName || "")
    if (name.indexOf("plaque") !== 0)
        return null
    return name.replace("plaque_", "")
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

// The IMT warning's explanation, from what the recording holds in the analysed interval: the
// seconds with an IMT as recorded and as kept after the review's cuts, and the seconds with a
// diameter. Empty when there is nothing to warn of.
function imtWarningText(recordedSeconds, keptSeconds, diameterSeconds) {
    var notComputed = qsTr("Mean, minimum, maximum and std dev IMT are not computed.")
    var poor = qsTr("The quality of the IMT analysis may be poor.")
    if (!(keptSeconds > 0)) {
        if (recordedSeconds > 0)
            return qsTr("Every IMT value of the analysed interval was cut.") + " " + notComputed
        if (!(diameterSeconds > 0))
            return qsTr("No frame of the analysed interval was measured: no vessel wall was found in the ROI.") + " " + notComputed
        return qsTr("On every frame of the analysed interval, the far wall's intima was not found or did not match the wall's media-adventitia line.") + " " + notComputed
    }
    if (keptSeconds < 3) {
        if (recordedSeconds >= 3)
            return qsTr("Less than 3 s of IMT values are left after the cuts.") + " " + poor
        return qsTr("The far wall's intima was found on less than 3 s of the analysed interval.") + " " + poor
    }
    return ""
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
