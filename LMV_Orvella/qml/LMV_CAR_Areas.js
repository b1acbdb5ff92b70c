.pragma library

// Decisions of the carotid settings areas (calibration, B-mode ROI): input patterns, limits and
// the texts of the value buttons. Sizes are in video pixels, the calibration in px/mm.

var calibrationPattern = /^\d{1,3}\.\d{1,2}$/
var positionPattern = /^\d{0,3}$/
var sizePattern = /^\d{0,3}\.\d{1,2}$/
// A sign is required: "5.0" is refused, "+5.0" accepted.
var rotationPattern = /^[+-]\d{0,2}\.\d{1,1}$/

// The calibration button's text: two decimals, "---" while the line is not drawn.
function calibrationText(value) {
    return value > 0 ? Number(value).toFixed(2) : "---"
}

// A typed calibration is accepted when it matches the pattern and lies within the line's limits.
function calibrationAcceptable(text, min, max) {
    if (!calibrationPattern.test(text))
        return false
    var v = Number(text)
    return v >= min && v <= max
}

// What the editors show beside their title while a typed value is refused: the form the field
// takes and its range ("" while the text is accepted). `fits` tells whether the ROI item takes the
// values that match the form.
function calibrationHint(text, min, max) {
    if (calibrationAcceptable(text, min, max))
        return ""
    return qsTr("e.g. 12.50; %1 to %2 px/mm").arg(Number(min).toFixed(2)).arg(Number(max).toFixed(2))
}

function positionHint(texts, fits) {
    if (!texts.every(function(t) { return t !== "" && positionPattern.test(t) }))
        return qsTr("Whole pixels, e.g. 320")
    return fits ? "" : qsTr("The ROI would leave the image")
}

function sizeHint(texts, fits) {
    if (!texts.every(function(t) { return sizePattern.test(t) }))
        return qsTr("Millimetres, e.g. 10.00")
    return fits ? "" : qsTr("The ROI would leave the image")
}

function rotationHint(text, fits) {
    if (!rotationPattern.test(text))
        return qsTr("Sign and one decimal, e.g. +8.5")
    if (Math.abs(Number(text)) > 45)
        return qsTr("From -45.0 to +45.0 degrees")
    return fits ? "" : qsTr("The ROI would leave the image")
}

function hasSize(width, height) {
    return width > 0 && height > 0
}

// "x ; y" of the ROI centre, floored; "---" while the ROI has no size.
function positionText(x, y, width, height) {
    return hasSize(width, height) ? Math.floor(x) + " ; " + Math.floor(y) : "---"
}

// Width " x " height in millimetres with two decimals; "---" without calibration or size.
function sizeText(width, height, calibration) {
    if (!(calibration > 0) || !hasSize(width, height))
        return "---"
    return (width / calibration).toFixed(2) + " x " + (height / calibration).toFixed(2)
}

function rotationText(angle, width, height) {
    return hasSize(width, height) ? Number(angle).toFixed(1) : "--.-"
}

// A side in millimetres as the size editor shows it: 0 without calibration.
function sizeEditorText(pixels, calibration) {
    return calibration > 0 ? (pixels / calibration).toFixed(2) : "0"
}

// A typed side in millimetres as pixels; NaN when the text is not a size.
function sizeFromText(text, calibration) {
    if (!sizePattern.test(text) || !(calibration > 0))
        return NaN
    return Number(text) * calibration
}

// A typed rotation; NaN when the text is not an angle.
function rotationFromText(text) {
    return rotationPattern.test(text) ? Number(text) : NaN
}

// A typed coordinate; NaN when empty or not a number.
function positionFromText(text) {
    return text !== "" && positionPattern.test(text) ? Number(text) : NaN
}

// The label drawn on the ROI: its size in millimetres and, when it can rotate, its angle.
function roiLabel(width, height, calibration, rotationEnabled, angle) {
    var s = calibration > 0 ? "(" + (width / calibration).toFixed(2) + "x" + (height / calibration).toFixed(2) + ")"
                            : "(--- x ---)"
    if (rotationEnabled)
        s += "\nrot " + Number(angle).toFixed(1) + "°"
    return s
}
