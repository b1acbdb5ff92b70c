.pragma library

// What the analysis and review screens say when a save fails or cannot be offered. The reason is
// the store's own (a document's or a study's lastError()); a save that failed leaves everything
// unsaved and Save armed, so the operator can free space or call for rights and try again.

// The store's reason, or a plain one when it gave none.
function reasonText(reason) {
    var text = reason === undefined || reason === null ? "" : String(reason).trim()
    return text !== "" ? text : qsTr("The archive did not say why.")
}

// The message of a failed document save.
function notSavedText(reason) {
    return qsTr("The document was not saved.") + "\n" + reasonText(reason)
}

// The message of a live recording whose file the study could not store yet (the document's save
// stores it).
function recordingNotStoredText(reason) {
    return qsTr("The recording was not added to the study yet; it is stored with the document.") + "\n"
        + reasonText(reason)
}

// Why Save is not offered to an operator who may only read the archive.
function readOnlyText() {
    return qsTr("Your account may only read the archive: documents cannot be saved.")
}

// Why an action waits while the document is being saved.
function savingText() {
    return qsTr("The document is being saved: wait until it is stored.")
}

// What the screen shows while the document is being saved, with the share written (0..1).
function savingProgressText(progress) {
    var p = Math.max(0, Math.min(1, Number(progress) || 0))
    return qsTr("Saving\u2026") + " " + Math.floor(p * 100) + " %"
}

// What an analysis screen loses when the program quits (the shell's quit question says it first):
// the recording under way, or recorded data not saved; "" when nothing. A document being saved
// is stored before the program ends.
function quitWarning(recording, unsaved, saving) {
    if (saving)
        return qsTr("The document being saved is stored before the program ends.")
    if (recording)
        return qsTr("The recording under way will be lost.")
    return unsaved ? qsTr("The recorded data are not saved and will be lost.") : ""
}

// Saves a document and tells how it went: { ok, reason }.
function saveDocument(doc) {
    if (!doc)
        return { "ok": false, "reason": reasonText("") }
    var ok = doc.save() === true
    return { "ok": ok, "reason": ok ? "" : reasonText(doc.lastError()) }
}

// Saves a document with its tag links (row ids), all or nothing: { ok, reason }.
function saveDocumentWithTags(doc, tagIds) {
    if (!doc)
        return { "ok": false, "reason": reasonText("") }
    var ok = doc.saveWithTags(tagIds) === true
    return { "ok": ok, "reason": ok ? "" : reasonText(doc.lastError()) }
}
