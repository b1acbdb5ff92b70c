.pragma library

// Decisions of the carotid single-image analysis screen, with no item in sight: the setup pages'
// navigation, the result texts, when Save is armed, what counts as unsaved, the plaque names after
// a deletion, the names of the images saved from a video, and the help of each page.

// The setup pages, and which pages a configuration offers: -1 all, 0 IMT only, 1 plaques only.
var pageCalibration = 0
var pageImt = 1
var pagePlaques = 2
var maxPlaques = 3

// The page "Next" goes to from `page`; -1 when there is none.
function nextPage(page, panelConfig) {
    if (page === pageCalibration)
        return panelConfig === 1 ? pagePlaques : pageImt
    if (page === pageImt && panelConfig === -1)
        return pagePlaques
    return -1
}

// The page "Previous" goes to from `page`; -1 on the first page.
function previousPage(page, panelConfig) {
    if (page === pagePlaques && panelConfig === -1)
        return pageImt
    if (page === pageImt || page === pagePlaques)
        return pageCalibration
    return -1
}

function nextShown(page, panelConfig) {
    return panelConfig !== -1 ? page === pageCalibration : page !== pagePlaques
}

// The measurement tools shown over the image on a page: the ROI with the wall overlays on the IMT
// page, the plaque canvas on the plaque page, neither on the calibration page.
function toolsOf(page) {
    return { roi: page === pageImt, canvas: page === pagePlaques }
}

function page0LockedIn(calibrationValid, calibrationEditing) {
    var reasons = ""
    if (!calibrationValid)
        reasons += qsTr("The calibration is not set") + "<br><br>"
    if (calibrationEditing)
        reasons += qsTr("You must complete the calibration editing") + "<br><br>"
    return reasons === "" ? "" : qsTr("You cannot proceed because: ") + "<br><br>" + reasons
}

function page1LockedIn(roiEditing) {
    return roiEditing ? qsTr("You cannot proceed because: ") + "<br><br>" + qsTr("You must complete the ROI editing") + "<br><br>" : ""
}

function pageTitle(page) {
    if (page === pageImt)
        return qsTr("IMT - Analysis")
    if (page === pagePlaques)
        return qsTr("Plaques - Analysis")
    return qsTr("Calibration setup")
}

// --- results ---------------------------------------------------------------------------------
// A measured number as shown: its decimals, or the placeholder ("-.--", "-.---") when `valid` is false.
function resultText(value, decimals, valid) {
    if (!valid || value === undefined || value === null || isNaN(value))
        return "-." + "-".repeat(decimals)
    return Number(value).toFixed(decimals)
}

// The five IMT page numbers as texts; `isValid` tells a measured value from the null value.
function imtTexts(values, isValid) {
    return {
        diameterDisplay: resultText(values.instantDiameter, 2, isValid(values.instantDiameter)),
        imtDisplay: resultText(values.imt, 3, isValid(values.imt)),
        imtMaxDisplay: resultText(values.imtMax, 3, isValid(values.imtMax)),
        imtMinDisplay: resultText(values.imtMin, 3, isValid(values.imtMin)),
        imtStdDisplay: resultText(values.imtStd, 3, isValid(values.imtStd))
    }
}

// A plaque diameter of the computation in millimetres; a missing one (null, not a number, or not
// positive: no sample line met both borders) shows "-.--".
function diameterMissing(value) {
    return value === undefined || value === null || isNaN(value) || !(value > 0)
}
function diameterText(value) {
    if (diameterMissing(value))
        return "-.--"
    return Number(value).toFixed(2)
}

// The initial plaque texts, also shown after a reset.
function emptyPlaqueTexts() {
    return {
        plaqueMinDiameter: "-.--", plaqueMaxDiameter: "-.--",
        plaqueLinearStenosis: "-.-", plaqueAreaStenosis: "-.-",
        plaqueArea: "-.-", plaquePerimeter: "-.-", plaqueMean: "-.-", plaqueStdDev: "-.-",
        plaqueSkewness: "-.--", plaqueKurtosis: "-.--",
        plaqueBlackValue: "---", plaqueWhiteValue: "---", plaqueNumber: ""
    }
}

// --- saving ----------------------------------------------------------------------------------
// IMT data are unsaved while a valid ROI that measured a diameter or an IMT on this image is
// modified or not yet saved. An ROI that measured nothing holds nothing to lose (Save refuses it).
function unsavedImt(roiValid, measured, roiModified, processedImage) {
    return roiValid && measured === true && (roiModified || !processedImage)
}

// A plaque analysis is unsaved while it has a centre line and the canvas is modified.
function unsavedPlaque(hasCenterLine, canvasModified) {
    return hasCenterLine && canvasModified
}

// Why "Save the document" cannot save, "" when it can: not while drawing or editing or while a
// video plays, not on the calibration page, not an IMT page with nothing measured in its ROI (an
// IMT document of null values says nothing) or already saved, not a plaque page without unsaved
// borders. `s`: {page, drawing, editing, playing, roiValid, measured (a diameter or an IMT of this
// image), unsavedImt, hasCenterLine, unsavedPlaque, reason (the plug-in's, "" when none)}.
function saveRefusal(s) {
    if (s.drawing)
        return qsTr("You must complete the drawing before saving.")
    if (s.editing)
        return qsTr("You must complete the editing before saving.")
    if (s.playing)
        return qsTr("Pause the video to save the frame shown.")
    if (s.page === pageImt) {
        if (!s.roiValid)
            return qsTr("There is nothing to save: draw the ROI across the artery first.")
        if (!s.measured)
            return qsTr("There is nothing to save: no diameter or IMT was measured in the ROI.")
                   + (s.reason ? "\n" + s.reason : "")
        if (!s.unsavedImt)
            return qsTr("The IMT analysis of this image is already saved.")
        return ""
    }
    if (s.page === pagePlaques) {
        if (!s.hasCenterLine)
            return qsTr("There is nothing to save: trace both borders first.")
        if (!s.unsavedPlaque)
            return qsTr("The plaque analysis is already saved.")
        return ""
    }
    return qsTr("There is nothing to save on this page: go on to the IMT or the plaque page.")
}

function saveDisarmed(s) {
    return saveRefusal(s) !== ""
}

// The file an image taken from a video is saved as: the study file's name prefix and the number
// offline, "grab" and the number from a live source.
function frameFileName(online, prefix, frameNumber) {
    return (online ? "grab" : prefix) + frameNumber + ".jpg"
}

// --- plaques ---------------------------------------------------------------------------------
function plaqueName(number) { return "plaque_" + number }

// The renames after deleting plaque `deleted` of `count`: each later plaque takes the next lower
// number, in order ([[old, new], ...]).
function renamesAfterDelete(deleted, count) {
    var out = []
    for (var i = deleted + 1; i < count; ++i)
        out.push([plaqueName(i), plaqueName(i - 1)])
    return out
}

function plaqueButtonEnabled(hasCenterLine, count) {
    return hasCenterLine && count < maxPlaques
}

// --- dialogs ---------------------------------------------------------------------------------
// What is not saved, in a sentence ("" when nothing).
function unsavedText(unsavedImtData, unsavedPlaqueData) {
    if (unsavedImtData && unsavedPlaqueData)
        return qsTr("There are unsaved IMT and Plaque analysis data.")
    if (unsavedImtData)
        return qsTr("There are unsaved IMT analysis data.")
    if (unsavedPlaqueData)
        return qsTr("There are unsaved Plaque analysis data.")
    return ""
}

// The question before leaving; "" when nothing is unsaved.
function exitText(unsavedImtData, unsavedPlaqueData) {
    var what = unsavedText(unsavedImtData, unsavedPlaqueData)
    if (what === "")
        return ""
    return what + "<br>" + qsTr("Are you sure you want to exit Orvella?")
}

// A question of the screen as the dialogs show it: plain text, "<br>" as a line break.
function dialogText(text) {
    return String(text).split("<br>").join("\n")
}

function newSourceText() { return qsTr("There are unsaved data. Are you sure you want to discard unsaved data?") }
function newSourceTitle() { return qsTr("Open a new video/image?") }

function bordersQuestion() {
    return qsTr("Redrawing the borders will result in deleting also the plaques") + ".<br>" + qsTr("Are you sure you want to proceed?")
}

// --- help ------------------------------------------------------------------------------------
function section(title, sentences) {
    return { section: title, content: sentences.join("<br>") }
}

function runFreezeSection() {
    return section(qsTr("RUN/FREEZE"), [qsTr("Click the 'Freeze' button to pause the image acquisition."),
                                         qsTr("Click the 'Run' button to run the image acquisition.")])
}

function reviewSection() {
    return section(qsTr("REVIEW"), [qsTr("Click the 'Review documents' button to review a document saved in this analysis session.")])
}

// The help of a setup page; the live source adds how to freeze the image. `shared` gives the
// sections the cine-loop screen words alike: {calibration, roi, sensitivity}.
function helpFor(page, online, shared) {
    if (page === pageCalibration)
        return [shared.calibration]
    var out = []
    if (page === pageImt) {
        out.push(shared.roi, shared.sensitivity)
        if (online)
            out.push(runFreezeSection())
        out.push(section(qsTr("SAVE"), [qsTr("Once the ROI is drawn click the 'Save the document' button to save the document containing the diameter and IMT data.")]))
        out.push(reviewSection())
        return out
    }
    out.push(section(qsTr("BORDERS"), [
        qsTr("Click the 'Trace the borders' to start drawing the borders."),
        qsTr("Left-click to set the points of the first border and right-click to finish drawing."),
        qsTr("Left-click to set the points of the second border and right-click to finish drawing."),
        qsTr("The central line will be shown automatically."),
        qsTr("Hovering over the borders and the central line will show the points; you can drag the points to edit the borders and the central line.")]))
    out.push(section(qsTr("PLAQUES"), [
        qsTr("Click the 'Trace the plaques' button to start drawing a plaque."),
        qsTr("Left-click to set the points of the plaque and right-click to finish drawing."),
        qsTr("Hovering over the plaque will show the points; you can drag the points to edit the plaque."),
        qsTr("Select a plaque to show its results.")]))
    out.push(section(qsTr("DELETE"), [qsTr("Once you have selected a plaque you can click on the 'Delete' button to remove it.")]))
    if (online)
        out.push(runFreezeSection())
    out.push(section(qsTr("SAVE"), [qsTr("Once the borders are traced or one or more plaques are drawn, click the 'Save the document' button to save the document containing the computed data.")]))
    out.push(reviewSection())
    return out
}
