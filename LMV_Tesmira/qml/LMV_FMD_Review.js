.pragma library

// Decisions of the FMD and GTN review screens, kept apart from their items so that tests call
// them directly. N is the documents' null measurement value (passed in by the caller). The
// values themselves (flags, implicit values, FMD, FMDr, areas) come from the document class
// (computeWorkingCopy); nothing here computes a result.

// --- value texts ---------------------------------------------------------------------------------

function missing(v, N) {
    return v === undefined || v === null || isNaN(v) || v === N
}

// FMD, FMDr or vasodilation as a percentage with 2 decimals, "-.--" when missing.
function percentText(fraction, N) {
    return missing(fraction, N) ? "-.--" : (fraction * 100).toFixed(2) + " %"
}

// A diameter row (and the maximum time): "-.---" when missing.
function diameterText(v, decimals, N) {
    return missing(v, N) ? "-.---" : Number(v).toFixed(decimals)
}

// A shear or velocity row: "-.-" when missing or when the Doppler is off.
function dopplerText(v, decimals, N, dopplerOn) {
    return !dopplerOn || missing(v, N) ? "-.-" : Number(v).toFixed(decimals)
}

// A calibration value: "-.---" when missing or 0.
function calibrationText(v, decimals, N) {
    return missing(v, N) || v === 0 ? "-.---" : Number(v).toFixed(decimals)
}

function calibrationMissing(v, N) {
    return missing(v, N) || v === 0
}

// --- phases --------------------------------------------------------------------------------------

// End of baseline, start of vasodilation S and end of recording T of the durations [B, I, V].
function timings(values) {
    var B = Number(values[0]), I = Number(values[1]), V = Number(values[2])
    return [B, B + I, B + I + V]
}

// The time span the graphs draw a document on: its own, the length of its series (what was
// recorded), never the clip's, which may run on well past the examination; a document without
// series spans its phases.
function documentSpan(seriesSeconds, total) {
    var s = Number(seriesSeconds)
    return s > 0 ? s : Math.max(Number(total), 0)
}

// The holder's durations and first-saved split of a document: GTN keeps the ischemia at 0; a
// document saved before the first split was kept (all three 0) takes its current durations.
// Returns {values, originalValues, filled} (filled: the originals were taken from the current).
function documentDurations(doc, mode) {
    var gtn = mode === "GTN"
    var values = [doc.baselineDuration, gtn ? 0 : doc.ischemiaDuration, doc.vasodilationDuration]
    var originals = [doc.originalBaselineDuration, gtn ? 0 : doc.originalIschemiaDuration,
                     doc.originalVasodilationDuration]
    var filled = originals[0] === 0 && originals[1] === 0 && originals[2] === 0
    return { "values": values, "originalValues": filled ? values.slice() : originals, "filled": filled }
}

// The maximum diameter time kept inside the maximum window [from, to] of the document's phases
// (FMD: S .. min(S + 120, T); GTN: S .. T). A missing time stays missing.
function clampMaximumTime(t, from, to, N) {
    if (missing(t, N))
        return t
    return Math.max(from, Math.min(to, t))
}

// --- tools ---------------------------------------------------------------------------------------

// Cut, Cursor and Timeline are mutually exclusive: switching one on switches the others off.
function tools(current, tool, on) {
    var t = { "editAction": current.editAction, "eyeAction": current.eyeAction,
              "showIntervalsGuides": current.showIntervalsGuides }
    if (on) {
        t.editAction = false
        t.eyeAction = false
        t.showIntervalsGuides = false
    }
    t[tool] = on
    return t
}

// Vertical range of the mean-diameter graph moved by one eighth of its height (down raises both
// bounds, so the curve moves down).
function shiftRange(min, max, down) {
    var q = (max - min) / 8 * (down ? 1 : -1)
    return { "min": min + q, "max": max + q }
}

// Vertical range of the mean-diameter graph on reset: from the first valid value p to 1.15 p
// (1 to 2 without one), widened to hold the lowest and highest values drawn, so that no part of
// the curve runs outside the scale.
function heldRange(first, lowest, highest, N) {
    if (missing(first, N) || !(first > 0))
        return { "min": 1, "max": 2 }
    var r = { "min": first, "max": first * 1.15 }
    if (!missing(lowest, N) && lowest < r.min)
        r.min = lowest
    if (!missing(highest, N) && highest > r.max)
        r.max = highest
    return r
}

// --- warnings ------------------------------------------------------------------------------------

// Colours of the data panel's icons ("" hides one) from the flags; GTN has no recovery icon.
function icons(f, mode) {
    var fmd = mode === "FMD"
    var noVideoFault = !f.videoDurationFault
    return {
        "baseline": f.baselineFault ? (noVideoFault ? "red" : "") : (f.baselineAlert ? "yellow" : ""),
        "maximum": f.maximumFault && noVideoFault ? "red" : "",
        "recovery": !fmd ? "" : (f.recoveryFault ? (noVideoFault ? "red" : "") : (f.recoveryAlert ? "yellow" : "")),
        "video": f.videoDurationFault === true
    }
}

// Message and content of the warning of an icon; h: the phase limits of the intervals manager
// (baselineTimeAlert, baselineTimeMin, vasodilationTimeAlert, minimumTotal). The texts are given
// already translated by the screen (t: map of the untranslated keys below).
function warning(kind, colour, mode, h, t) {
    var fmd = mode === "FMD"
    switch (kind) {
    case "baseline":
        if (colour === "yellow")
            return { "message": t.baselineFew, "content": t.baselineFewContent.arg(h.baselineTimeAlert) }
        return { "message": t.baselineFault,
                 "content": (fmd ? t.baselineFaultContentFMD : t.baselineFaultContentGTN).arg(h.baselineTimeMin) }
    case "maximum":
        return { "message": t.maximumFault,
                 "content": (fmd ? t.maximumFaultContentFMD : t.maximumFaultContentGTN).arg(h.vasodilationTimeAlert) }
    case "recovery":
        if (colour === "yellow")
            return { "message": t.recoveryFew, "content": t.recoveryFewContent.arg(h.vasodilationTimeAlert) }
        return { "message": t.recoveryFault,
                 "content": t.recoveryFaultContent.arg(h.vasodilationTimeAlert) + " " + t.recoveryFaultFMDr }
    case "calibration":
        return { "message": t.calibration, "content": t.calibrationContent }
    case "video":
        return { "message": t.video.arg(h.minimumTotal), "content": t.videoContent }
    }
    return { "message": "", "content": "" }
}
