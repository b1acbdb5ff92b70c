.pragma library

// Decisions of the carotid settings page, kept out of the layout so tests can call them.

var roiSizePattern = /^\d{1,2}\.\d{1,2}$/
var roiSizeMin = 5
var roiSizeMax = 20

// Text shown for a stored ROI size (whole numbers get one decimal, so they match the pattern).
function roiSizeText(value) {
    var n = Number(value)
    if (isNaN(n))
        return ""
    return n.toFixed(Math.round(n * 10) === n * 10 ? 1 : 2)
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

// A copy of the settings with a boolean key inverted.
function toggled(settings, key) {
    var copy = {}
    for (var k in settings)
        copy[k] = settings[k]
    copy[key] = !settings[key]
    return copy
}

// One log line per entry.
function logLines(settings) {
    var lines = []
    for (var k in settings)
        lines.push("CAR Settings[" + k + "] = " + settings[k])
    return lines
}
