.pragma library

// Decisions of the FMD settings page, kept out of the layout so tests can call them.

var roiSizePattern = /^\d{1,2}\.\d{1,2}$/
var roiSizeMin = 5
var roiSizeMax = 20

// Text shown for a stored ROI size: two decimals, so a stored whole number (the default 10)
// is shown as an entry the field accepts.
function roiSizeText(value) {
    var n = Number(value)
    if (value === undefined || value === null || isNaN(n))
        return ""
    return n.toFixed(2)
}

// Whether typed text is a ROI size the page stores.
function roiSizeAcceptable(text) {
    if (!roiSizePattern.test(text))
        return false
    var n = Number(text)
    return n >= roiSizeMin && n <= roiSizeMax
}

// A copy of the settings with `key` set from typed text; the same map when the text is not
// acceptable.
function withRoiSize(settings, key, text) {
    if (!roiSizeAcceptable(text))
        return settings
    var copy = {}
    for (var k in settings)
        copy[k] = settings[k]
    copy[key] = Number(text)
    return copy
}

// One log line per entry.
function logLines(settings) {
    var lines = []
    for (var k in settings)
        lines.push("FMD Settings[" + k + "] = " + settings[k])
    return lines
}
