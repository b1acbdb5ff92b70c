.pragma library
.import "qrc:/LMV_Common/js/settingsPageUtils.js" as Page

// Decisions of the carotid settings page, kept out of the layout so tests can call them; what the
// modules' pages share is in the common library.

// Text shown for a stored ROI size (whole numbers get one decimal, so they match the pattern).
function roiSizeText(value) {
    var n = Number(value)
    if (isNaN(n))
        return ""
    return n.toFixed(Math.round(n * 10) === n * 10 ? 1 : 2)
}

function roiSizeAcceptable(text) { return Page.roiSizeAcceptable(text) }
function withRoiSize(settings, key, text) { return Page.withRoiSize(settings, key, text) }
function toggled(settings, key) { return Page.toggled(settings, key) }
function logLines(settings) { return Page.logLines("CAR", settings) }
