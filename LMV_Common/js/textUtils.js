.pragma library

// Messages of the screens carry their line breaks as "<br>" and are shown as plain text (they may
// hold names typed by users): each break becomes a new line and breaks that end the text are
// dropped; any other markup shows as written.
function plainLines(text) {
    if (text === undefined || text === null)
        return ""
    return String(text).replace(/<br\s*\/?>/gi, "\n").replace(/\s+$/, "")
}
