.pragma library

// The keys of the blood-pressure editors, shared by every module's editors (set-up pages and
// reviews): Tab goes from the systolic value to the diastolic one and back, and Return (or Enter)
// in a value does what returnAction says.

// The value that takes the keys when the editor opens from a click on `clicked` ("systolic" or
// "diastolic"; the systolic one when the editor opens otherwise): its text selected, so that what
// is typed at once replaces it.
function openingField(clicked) {
    return clicked === "diastolic" ? "diastolic" : "systolic"
}

// The value Tab (or Shift+Tab) goes to from `field`: the other one, its text selected, so that
// what is typed replaces it rather than adding to it.
function tabTarget(field) {
    return field === "systolic" ? "diastolic" : "systolic"
}

// What Return does: "save" when Save would take the typed pair; "diastolic" in the systolic value
// while the diastolic one is still empty (the keys go on to it); else "stay": the editor keeps
// the typed values open and its hint or warning says why Save refuses them.
function returnAction(field, diastolicText, savable) {
    if (savable === true)
        return "save"
    if (field === "systolic" && String(diastolicText === undefined || diastolicText === null ? "" : diastolicText).trim() === "")
        return "diastolic"
    return "stay"
}
