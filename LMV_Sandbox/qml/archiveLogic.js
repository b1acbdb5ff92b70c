.pragma library

// Decisions of the archive screens (studies panel, study sheet, documents button bar, review
// window, settings and password windows): chip texts, filter conditions, export names, final
// messages and validation order. Nothing here touches an item, so tests call it directly.

// --- filter conditions ------------------------------------------------------------------------

function textCondition(pattern) {
    return { "data_type": "custom", "pattern": pattern }
}

function equalCondition(table, column, value) {
    return { "data_type": "single_value", "comparison_type": "equal", "table": table, "table_column": column, "value": value }
}

function ageCondition(min, max) {
    return { "data_type": "date_range_relative", "table_role": "patients.birthdate", "min": min, "max": max }
}

function dateCondition(from, to) {
    return { "data_type": "date_range_absolute", "table_role": "documents.creation_date", "dateFrom": from, "dateTo": to }
}

// The system tags only (custom tags switched off).
function systemTagsCondition() {
    return { "data_type": "single_value", "comparison_type": "smaller", "table": "tags", "table_column": "id", "value": "0" }
}

// A copy of `list` without `condition` (the same object).
function withoutCondition(list, condition) {
    var out = []
    var removed = false
    for (var i = 0; i < list.length; ++i) {
        if (!removed && list[i] === condition) {
            removed = true
            continue
        }
        out.push(list[i])
    }
    return out
}

// The free-text search: the first free-text condition goes, a new one joins at the end when the
// text is not empty.
function withSearch(list, text) {
    var out = []
    var removed = false
    for (var i = 0; i < list.length; ++i) {
        if (!removed && list[i].data_type === "custom") {
            removed = true
            continue
        }
        out.push(list[i])
    }
    if (text !== undefined && text !== null && String(text).length > 0)
        out.push(textCondition(String(text)))
    return out
}

// The inner clause one model takes from the other: the other's last statement while the other has
// conditions of its own, else nothing.
function innerClauseFor(otherConditions, otherLastQuery) {
    return otherConditions.length > 0 ? otherLastQuery : ""
}

// --- chips ------------------------------------------------------------------------------------

var chipIcons = {
    "protocol": "protocol.png", "operator": "operator.png", "patient": "patient.png",
    "institute": "institute.png", "tag": "tag.png", "type": "lmv-icon.png", "sex": "cursor.png",
    "age": "info.png", "date": "edit2-x.png"
}

function chipIcon(kind) {
    return "qrc:/LMV_Common/images/" + (chipIcons[kind] || "info.png")
}

// Which list each kind of chip filters.
function chipList(kind) {
    return (kind === "type" || kind === "tag" || kind === "operator" || kind === "date") ? "document" : "study"
}

var sexTexts = { "U": "Sex Unknown", "M": "Male", "F": "Female" }

function sexChipText(code) { return sexTexts[code] || "" }

function joinNames(first, last) {
    return [first || "", last || ""].join(" ")
}

function patientChipText(record) {
    var first = record.first_name || ""
    var last = record.last_name || ""
    if (first.length === 0 && last.length === 0)
        return String(record.id_lmv || "")
    return joinNames(first, last)
}

function patientItemText(record) {
    return "(" + (record.id_lmv || "") + ") " + joinNames(record.first_name, record.last_name)
}

// Whether a patient row matches the editable patient box's text (names and patient ID, any case).
function patientMatches(record, text) {
    var t = String(text).toLowerCase()
    if (t.length === 0)
        return true
    return [record.first_name, record.last_name, record.id_lmv].some(function(v) {
        return String(v || "").toLowerCase().indexOf(t) >= 0
    })
}

// The age slider's ends as the condition's bounds: an end at the slider's limit is open (-1).
function ageBounds(lower, upper, from, to) {
    return { "min": lower <= from ? -1 : Math.round(lower), "max": upper >= to ? -1 : Math.round(upper) }
}

function ageRangeValid(min, max) {
    var lowerBound = min !== -1
    var upperBound = max !== -1
    if (!lowerBound && !upperBound)
        return false
    return lowerBound !== upperBound || min <= max
}

// The age chip's text; empty when the range adds no chip.
function ageChipText(min, max) {
    if (!ageRangeValid(min, max))
        return ""
    if (min !== -1 && max !== -1)
        return min === max ? "Age = " + min : "Age from " + min + " to " + max
    if (min === -1)
        return "Age \u2264 " + max
    return "Age \u2265 " + min
}

function pad2(n) { return (n < 10 ? "0" : "") + n }

// "yyyy-MM-dd" of a date, in local time.
function isoDay(date) {
    return date.getFullYear() + "-" + pad2(date.getMonth() + 1) + "-" + pad2(date.getDate())
}

function nextDay(day) {
    var p = day.split("-")
    return isoDay(new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2]) + 1))
}

// The date chip: null when the range is the whole allowed span, else { text, from, to } (days as
// "yyyy-MM-dd"; an open or one-day range ends the day after).
function dateChip(start, end, earliest, today) {
    if (start === earliest && end === today)
        return null
    if (!end || end === start) {
        var following = nextDay(start)
        return { "text": "on " + start + " (" + following + ")", "from": start, "to": following }
    }
    return { "text": "FROM " + start + " TO " + end, "from": start, "to": end }
}

// Items of a combo box: the rows of its source without those whose chip is already shown.
function offeredItems(rows, chipTextOf, shownTexts) {
    var out = []
    for (var i = 0; i < rows.length; ++i)
        if (shownTexts.indexOf(chipTextOf(rows[i])) < 0)
            out.push(rows[i])
    return out
}

// --- tables -----------------------------------------------------------------------------------

// A row's check box: adds or removes the row; multi-selection holds while more than one row is
// selected, or from the first check onwards.
function toggleChecked(rows, row) {
    var out = rows.slice()
    var at = out.indexOf(row)
    if (at >= 0) {
        out.splice(at, 1)
        return { "rows": out, "multi": out.length > 1 }
    }
    out.push(row)
    out.sort(function(a, b) { return a - b })
    return { "rows": out, "multi": true }
}

function shortDateTime(value, locale) {
    var date = value instanceof Date ? value : new Date(value)
    if (isNaN(date.getTime()))
        return String(value)
    return date.toLocaleString(locale, 1 /* Locale.ShortFormat */)
}

function friendlyName(manager, name) {
    if (manager && typeof manager.getFriendlyName === "function") {
        var friendly = manager.getFriendlyName(name)
        if (friendly)
            return friendly
    }
    return String(name)
}

function selectAllLabel(selected, total) { return selected + "/" + total }

// Previous and next in the single-study window: never outside the table.
function stepIndex(index, delta, count) {
    return Math.max(0, Math.min(count - 1, index + delta))
}

// Where a window opened from another goes: `offset` right of and below it, moved back as far as
// needed for the whole window to lie in `area` (the screen's free part, {x, y, width, height}); a
// window larger than the area starts at its top left corner.
function windowPlace(parentX, parentY, width, height, offset, area) {
    function fit(wanted, size, start, length) {
        return Math.max(start, Math.min(wanted, start + length - size))
    }
    return { "x": fit(parentX + offset, width, area.x, area.width),
             "y": fit(parentY + offset, height, area.y, area.height) }
}

// After a study is deleted from its sheet: close when it was the last row, else stay at the index.
function afterStudyDeleted(index, countBefore) {
    return index >= countBefore - 1 ? { "close": true, "index": -1 } : { "close": false, "index": index }
}

// --- names of exported files ----------------------------------------------------------------------

var exportKinds = {
    "CSV": { "operation": "exportResultsCsv", "suffix": "_results", "ext": ".csv" },
    "TSV": { "operation": "exportResultsTsv", "suffix": "_results", "ext": ".tsv" },
    "CSVinstant": { "operation": "exportDataCsv", "suffix": "_data", "ext": ".csv" },
    "TSVinstant": { "operation": "exportDataTsv", "suffix": "_data", "ext": ".tsv" }
}

function exportKind(type) { return exportKinds[type] || null }

function folderTarget(folder, name) {
    var f = String(folder)
    return (f.length > 0 && f.charAt(f.length - 1) === "/" ? f : f + "/") + name
}

// One study of a multiple export: "<folder>/<idDate>.<extension>".
function studyExportTarget(folder, idDate, extension) { return folderTarget(folder, idDate + "." + extension) }
// The study folder of a CSV/TSV documents export.
function studyDocsTarget(folder, idDate) { return folderTarget(folder, idDate) }
// One document of a multiple CSV/TSV export.
function documentExportTarget(folder, documentIdLmv, type) {
    var kind = exportKind(type)
    return folderTarget(folder, documentIdLmv + kind.suffix + kind.ext)
}
// One document of the PDF export of whole studies.
function studyPdfTarget(folder, studyIdDate, documentIdDate) { return folderTarget(folder, studyIdDate + "_" + documentIdDate + ".pdf") }
// One document of the documents table's PDF export.
function documentPdfTarget(folder, documentIdLmv) { return folderTarget(folder, documentIdLmv + ".pdf") }
// The proposed name of one document's CSV/TSV export.
function singleDocumentName(documentIdLmv, type) { return documentIdLmv + exportKind(type).suffix }
function nameFilter(extension) { return "(*." + extension + ")" }
// The study report's proposed name: "R" and the study's id without its first letter.
function studyReportName(studyIdLmv) { return "R" + String(studyIdLmv).substring(1) }
function aggregatedName(now) {
    return "AggregatedResults_" + now.getFullYear() + pad2(now.getMonth() + 1) + pad2(now.getDate())
            + pad2(now.getHours()) + pad2(now.getMinutes()) + pad2(now.getSeconds())
}

// Whether the documents of an aggregated export are all of one type.
function sameDocumentTypes(types) {
    for (var i = 1; i < types.length; ++i)
        if (types[i] !== types[0])
            return false
    return true
}

// --- multi-item operations ------------------------------------------------------------------------

// A failed study's line in the final report, with why it failed where the operation could tell.
function studyFailure(name, reason) { return "study ID: " + name + (reason ? " (" + reason + ")" : "") + "\n" }
// A failure's message: what failed, then why where the operation could tell.
function withReason(text, reason) { return reason ? text + "\n\n" + reason : text }
// Why a document's export file could not be written, where the document can tell.
function writeFailure(document) { return document && typeof document.lastError === "function" ? document.lastError() : "" }
// Why a document's PDF report was not written, where it can tell; nothing when the reason is that
// no report can be written on this computer (`unavailable`), which the outcome says once.
function reportFailure(document, unavailable) {
    var why = writeFailure(document)
    return why === unavailable ? "" : why
}
// A failed document's line, with why where the export could tell (a data file that could not be
// read, a file that could not be written).
function documentFailure(name, reason) { return "doc ID: " + name + (reason ? " (" + reason + ")" : "") + "\n" }

// A study the archive did not delete, with the archive's reason (the sheet's message).
function studyNotDeletedText(reason) { return "The study was not deleted.\n" + reason }
// Why a deletion of studies deleted nothing: one of them could not be loaded first.
function studyNotLoadedText() { return "the study could not be loaded; no study was deleted" }

var finalTexts = {
    "import": ["Multiple import successfully completed!", "Multiple import completed with error!\n\nErrors occurred when importing following studies:"],
    "export": ["Multiple export successfully completed!", "Multiple export completed with error!\n\nErrors occurred when exporting following studies:"],
    "documents": ["Multiple export successfully completed!", "Multiple export completed with error!\n\nErrors occurred when exporting following documents:"],
    "delete": ["Deletion successfully completed!", "Not every study was deleted.\n\nErrors occurred when deleting following studies:"]
}

// The outcome of an aggregated export. `errors`: the documents left out and why; the file, when
// written (`written`), holds the others.
function aggregatedMessage(written, errors) {
    if (written && !errors)
        return { "ok": true, "icon": 1, "text": "Export of aggregated results successfully completed!" }
    var text = "Error occurred during export of aggregated results!"
    if (errors)
        text += "\n\n" + (written ? "These documents are not in the file:\n" : "") + errors
    return { "ok": false, "icon": 3, "text": text }
}

// The final dialog of a multi-item operation: { ok, icon (1 information, 3 critical), text }.
function finalMessage(kind, errors) {
    var texts = finalTexts[kind]
    if (!errors)
        return { "ok": true, "icon": 1, "text": texts[0] }
    return { "ok": false, "icon": 3, "text": texts[1] + "\n" + errors }
}

// The answer to a study already present: Yes overwrites, Add new imports as a new study, No skips.
function collisionAction(answer) {
    if (answer === "yes")
        return { "run": true, "overwrite": true }
    if (answer === "addnew")
        return { "run": true, "overwrite": false }
    return { "run": false, "overwrite": false }
}

// The question before an import that may replace the archived copy of a study. `losses`: what
// the archived study holds that the folder does not (plugin importLosses: "document", "type",
// "modified", "reason" "missing" or "changed"); `name`, when given, names the folder's study.
// { text, defaultAnswer }: the answer Enter gives is always the one that removes nothing
// ("addnew"): an overwrite also removes what the folder lacks besides documents (media added since
// the export).
var collisionListLimit = 6

function twoDigits(n) { return (n < 10 ? "0" : "") + n }

function lossDate(value) {
    var d = value instanceof Date ? value : new Date(value)
    if (isNaN(d.getTime()))
        return ""
    return d.getFullYear() + "-" + twoDigits(d.getMonth() + 1) + "-" + twoDigits(d.getDate()) + " "
            + twoDigits(d.getHours()) + ":" + twoDigits(d.getMinutes())
}

function lossLines(losses, reason, title) {
    var lines = []
    for (var i = 0; i < losses.length; ++i) {
        if (losses[i].reason === reason) {
            var date = lossDate(losses[i].modified)
            lines.push("  " + losses[i].type + " " + losses[i].document + (date ? ", last changed " + date : ""))
        }
    }
    if (lines.length === 0)
        return ""
    var shown = lines.slice(0, collisionListLimit)
    if (lines.length > shown.length)
        shown.push("  and " + (lines.length - shown.length) + " more")
    return title + "\n" + shown.join("\n") + "\n"
}

function collisionQuestion(name, losses) {
    losses = losses || []
    var text = (name ? "The study " + name + " is already present in the archive. "
                     : "The study is already present in the archive. ") + "\n"
            + "Do you want to overwrite the study?\n\n"
    if (losses.length > 0) {
        text += "Overwriting removes from the archive what the folder does not hold:\n"
                + lossLines(losses, "missing", "Documents that are not in the folder:")
                + lossLines(losses, "changed", "Documents changed since the folder was exported:") + "\n"
    }
    text += "Click 'OK' to overwrite the study.\n"
            + (name ? "Click 'Cancel' to skip this study.\n" : "Click 'Cancel' to abort the study import.\n")
            + "Click 'Add new' to import it as new study" + (losses.length > 0 ? ", keeping the archived one as it is." : ".")
    return { "text": text, "defaultAnswer": "addnew" }
}

function importLabel(i, n) { return "Importing study " + (i + 1) + "/" + n }
function exportLabel(i, n) { return "Saving study " + (i + 1) + "/" + n }
function pdfLabel(i, n) { return "Saving document " + (i + 1) + "/" + n }
function readLabel(i, n) { return "Reading document " + (i + 1) + "/" + n }
// The documents table's exports of several documents.
function exportingLabel(i, n) { return "Exporting document " + (i + 1) + "/" + n }

// --- study sheet ------------------------------------------------------------------------------

var noteLimit = 250

function truncateNote(text) { return String(text).substring(0, noteLimit) }
function noteLeft(text) { return noteLimit - String(text).length }

// The study report's checks: "none" (no document with a system tag), "save" (all fine) or "ask"
// with the question's text.
function reportCheck(taggedCount, documentCount, birthDateValid) {
    if (taggedCount === 0)
        return { "action": "none", "text": "" }
    if (taggedCount === documentCount && birthDateValid)
        return { "action": "save", "text": "" }
    var text = ""
    if (taggedCount < documentCount) {
        text = taggedCount === 1 ? "The report will include only the document of the study that is associated with a system TAG"
                                 : "The report will include only the " + taggedCount + " documents of the study that are associated with a system TAG"
    }
    if (!birthDateValid)
        text += (text.length > 0 ? "\n\n" : "") + "The patient birth date is not present. Some data in the report will be missing."
    return { "action": "ask", "text": text }
}

// Media tiles: videos by extension, anything else opens as an image.
var videoExtensions = ["MP4", "AVI"]
var imageExtensions = ["PNG", "JPG", "JPEG", "BMP", "TIF"]

function fileExtension(name) {
    var s = String(name)
    var dot = s.lastIndexOf(".")
    return dot < 0 ? "" : s.substring(dot + 1)
}

function mediaKind(name) {
    return videoExtensions.indexOf(fileExtension(name).toUpperCase()) >= 0 ? "video" : "image"
}

// --- password window --------------------------------------------------------------------------

// The first failing check of a password change, or "" when the change may go ahead.
function passwordError(isAdmin, oldPassword, newPassword, repeated) {
    if (!isAdmin && String(oldPassword).length === 0)
        return "Please enter the old password"
    if (String(newPassword).length === 0)
        return "Please enter the new password"
    if (String(newPassword).length < 8)
        return "The password should contain at least 8 characters"
    if (newPassword !== repeated)
        return "The passwords do not match"
    return ""
}

// --- settings ---------------------------------------------------------------------------------

var generalKeys = ["video_transcode_checked", "remember_last_used_protocols", "use_dicom_patient_data",
                   "use_dicom_bmode_calibration", "use_dicom_doppler_calibration"]

// A copy of the settings map with one key negated.
function toggledSetting(map, key) {
    var out = {}
    for (var k in map)
        out[k] = map[k]
    out[key] = !(map[key] === true)
    return out
}
