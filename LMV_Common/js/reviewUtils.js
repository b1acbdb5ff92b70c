.pragma library

// Decisions the review screens of every module share, with no item in sight: value texts, what
// the operator may do, export names and typed blood pressures.

// The placeholder of a missing value of a given precision.
function placeholder(decimals) {
    if (decimals <= 0)
        return "---"
    return "-." + "-".repeat(decimals)
}

// Whether a stored value is shown as a number: not missing (nullValue), finite, and below a
// magnitude no measurement reaches (a corrupted document may hold any double).
function shownNumber(value, nullValue) {
    if (value === undefined || value === null || value === "" || value === nullValue)
        return false
    var n = Number(value)
    return isFinite(n) && Math.abs(n) < 1e9
}

// A number with its decimals, or the placeholder when the document marks it missing (nullValue)
// or it is no number to show at all.
function valueText(value, decimals, nullValue) {
    if (!shownNumber(value, nullValue))
        return placeholder(decimals)
    return Number(value).toFixed(decimals)
}

// The documents of a study that are stored (they have their row): one being saved joins the
// study before its save ends, and one whose save fails leaves it again.
function storedDocuments(documents) {
    var out = []
    for (var i = 0; documents && i < documents.length; ++i) {
        if (documents[i] && documents[i].id > 0)
            out.push(documents[i])
    }
    return out
}

// Save: something changed and the operator may write archives.
function canSave(modified, canWrite) { return modified === true && canWrite === true }

// Re-analyse and "Set this image as preview" both write the document into the archive: offered
// only for a document opened from the archive, to an operator who may write archives.
function canWriteBack(fromArchive, canWrite) { return fromArchive === true && canWrite === true }

// Suggested names of the export dialogs: "results", "data", anything else the id alone.
function exportName(idDate, kind) {
    if (kind === "results")
        return idDate + "_results"
    if (kind === "data")
        return idDate + "_data"
    return idDate
}

// A file URL as the operator reads it: the local path, decoded; anything else as it stands.
function localPath(fileUrl) {
    var text = String(fileUrl)
    if (text.indexOf("file://") !== 0)
        return text
    try {
        return decodeURIComponent(text.substring(7))
    } catch (e) {
        return text.substring(7)
    }
}

// Whether an export's end is said: a failure always; a success only when the build's success
// dialog is asked for (SUCCESSFUL_EXPORT_DIALOG), for every export alike.
function exportOutcomeShown(ok, successDialogEnabled) {
    return ok !== true || successDialogEnabled === true
}

// What a finished report says, when its success is said: it is written, and where.
function reportDoneText(fileUrl) {
    return "Export successfully completed!\nThe report was saved as " + localPath(fileUrl)
}

// --- blood pressures -----------------------------------------------------------------------------

// A pressure as shown: "---" when not given (0) or when the stored value is none the fields take
// (two or three digits).
function pressureText(mmHg) {
    var n = Number(mmHg)
    return n > 0 && n <= 999 && Math.floor(n) === n ? String(n) : "---"
}

// What the pressure fields accept while typing: two or three digits.
var pressurePattern = /^\d{2,3}$/

// Validity of a pair against limits {systolicMin, systolicMax, diastolicMin, diastolicMax}
// (inclusive); logical when the systolic is above the diastolic.
function pressureValidity(systolic, diastolic, limits) {
    var sysValid = systolic >= limits.systolicMin && systolic <= limits.systolicMax
    var diaValid = diastolic >= limits.diastolicMin && diastolic <= limits.diastolicMax
    var logical = systolic > diastolic
    return { "sysValid": sysValid, "diaValid": diaValid, "bpValidValues": sysValid && diaValid,
             "bpLogical": logical, "bpValid": sysValid && diaValid && logical }
}

// The warning of a pair: "" (none), "illogical" (both valid, diastolic not below systolic) or
// "missing" (a value out of its range or not given).
function pressureAlert(validity) {
    if (validity.bpValid)
        return ""
    return validity.bpValidValues ? "illogical" : "missing"
}

// A typed pressure: its whole part, 0 when nothing usable was typed.
function typedPressure(text) {
    var n = parseInt(String(text), 10)
    return isNaN(n) ? 0 : n
}
