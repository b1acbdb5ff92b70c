.pragma library

// Decisions the modules' settings pages share, kept out of the layout so tests can call them.

var roiSizePattern = /^\d{1,2}\.\d{1,2}$/
var roiSizeMin = 5
var roiSizeMax = 20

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

// One log line per entry, each starting with the module's prefix ("CAR", "FMD").
function logLines(prefix, settings) {
    var lines = []
    for (var k in settings)
        lines.push(prefix + " Settings[" + k + "] = " + settings[k])
    return lines
}
