.pragma library

// Phase durations of an FMD or GTN examination: [baseline, ischemia, vasodilation] in seconds,
// kept within the per-phase limits and, offline, within the video's length. Nothing here
// touches an item; LMV_FMD_IntervalsManager holds the state and tests call these directly.

function clamp(val, min, max) {
    return Math.max(min, Math.min(max, val))
}

function clampArray(values, mins, maxs) {
    return values.map(function(v, i) { return clamp(v, mins[i], maxs[i]) })
}

function floorArray(values) {
    return values.map(function(v) { return Math.floor(v) })
}

function roundArray(values) {
    return values.map(function(v) { return Math.round(v) })
}

function sumArray(values) {
    var s = 0
    for (var i = 0; i < values.length; ++i)
        s += Number(values[i])
    return s
}

// The limits of a mode, from the plug-in's constants (c): {min, max, alert, def}, each
// [baseline, ischemia, vasodilation]; GTN has no ischemia (all 0).
function limits(c, mode) {
    var gtn = mode === "GTN"
    function pick(kind) {
        return [gtn ? c["baselineTime" + kind + "GTN"] : c["baselineTime" + kind + "FMD"],
                gtn ? 0 : c["ischemiaTime" + kind + "FMD"],
                gtn ? c["vasodilationTime" + kind + "GTN"] : c["vasodilationTime" + kind + "FMD"]]
    }
    return { min: pick("Min"), max: pick("Max"), alert: pick("Alert"), def: pick("Default") }
}

// Rescales durations into a video of length L: {values, valid, log}. A video shorter than the
// minimum total gives [L, 0, 0] and is not valid; otherwise the durations shrink in proportion
// (floored, within their limits) until they fit or stop changing.
function rescale(values, mins, maxs, L) {
    if (L < sumArray(mins))
        return { values: [L, 0, 0], valid: false, log: [] }
    var v = clampArray(floorArray(values), mins, maxs)
    var log = []
    var sum = sumArray(v)
    while (sum > L) {
        var factor = L / sum
        v = clampArray(floorArray(v.map(function(x) { return x * factor })), mins, maxs)
        var newSum = sumArray(v)
        log.push("Timeline clamped: [" + v.join(",") + "]    newSum=" + newSum + "   sum=" + sum
                 + "   videoLength=" + L)
        if (newSum === sum)
            break
        sum = newSum
    }
    return { values: v, valid: true, log: log }
}

// A duration chosen from outside (analysis type change): clamped to its limits, shortened to
// the video, rescaled when that is not enough. L 0 (online) sets no length limit. Returns
// {values, rescaled} where rescaled asks the caller to run rescale().
function updateValue(values, index, val, mins, maxs, L) {
    var v = values.slice()
    v[index] = val
    v = clampArray(v, mins, maxs)
    if (L === 0)
        return { values: v, rescaled: false }
    var excess = sumArray(v) - L
    if (excess > 0) {
        v[index] = v[index] - excess
        if (sumArray(v) > L)
            return { values: v, rescaled: true }
    }
    return { values: floorArray(v), rescaled: false }
}

// A typed duration: taken as typed (whole seconds); the field shows a range error instead.
function updateValueFromPro(values, index, val) {
    var v = values.slice()
    v[index] = Number(val)
    return floorArray(v)
}

// The end of phase `index` dragged on a graph to a duration `val`. The last phase stays inside
// the video (L 0: no limit); an inner boundary trades time with the following phase (the
// vasodilation follows the baseline in GTN mode), keeping their sum.
function updateValueFromGuide(values, index, val, mins, maxs, L, mode) {
    var v = values.slice()
    if (index === 2) {
        var room = L > 0 ? L - v[0] - v[1] : val
        v[2] = clamp(val, mins[2], Math.min(val, room, maxs[2]))
        return v
    }
    var next = (index === 0 && mode === "GTN") ? 2 : index + 1
    var S = v[index] + v[next]
    v[index] = clamp(val, mins[index], Math.min(S - mins[next], maxs[index]))
    v[next] = Math.min(S - v[index], maxs[next])
    return v
}

// Why a timeline cannot be left, "" when it can. ranges: the three [min, max]; offline: whether
// the video's length limits the total.
function timelineReasons(state) {
    var text = ""
    var names = ["The baseline value is out of range", "The ischemia value is out of range",
                 "The vasodilation value is out of range"]
    var oks = [state.baselineValid, state.ischemiaValid, state.vasodilationValid]
    for (var i = 0; i < 3; ++i)
        if (!oks[i])
            text += names[i] + " [" + state.minValues[i] + ".." + state.maxValues[i] + " sec]" + "<br><br>"
    if (state.offline && !state.totalValid)
        text += "The total time is bigger than video length" + "<br><br>"
    if (state.editing)
        text += "You must complete the timeline editing" + "<br><br>"
    return text === "" ? "" : "You cannot proceed because: " + "<br><br>" + text
}
