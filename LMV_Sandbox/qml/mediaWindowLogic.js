.pragma library

// What the media windows' "Save as.." shows once the copy is done: the failure always, the
// success only when the build asks for it.
function saveResult(ok, successDialogEnabled) {
    if (!ok)
        return { "show": true, "icon": 3, "text": "An error occurred during export!" }
    if (!successDialogEnabled)
        return { "show": false, "icon": 1, "text": "" }
    return { "show": true, "icon": 1, "text": "Export successfully completed!" }
}
