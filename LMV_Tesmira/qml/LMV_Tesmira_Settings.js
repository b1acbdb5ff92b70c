.pragma library
.import "qrc:/LMV_Common/js/settingsPageUtils.js" as Page

// Decisions of the FMD settings page, kept out of the layout so tests can call them; what the
// modules' pages share is in the common library.

// Text shown for a stored ROI size: two decimals, so a stored whole number (the default 10)
// is shown as an entry the field accepts.
function roiSizeText(value) {
    var n = Number(value)
    if (value === undefined || value === null || isNaN(n))
        return ""
    return n.toFixed(2)
}

function roiSizeAcceptable(text) { return Page.roiSizeAcceptable(text) }
function withRoiSize(settings, key, text) { return Page.withRoiSize(settings, key, text) }
function logLines(settings) { return Page.logLines("FMD", settings) }
