.pragma library
.import "archiveLogic.js" as ArchiveLogic

// Decisions of the registry screens (patients, operators, institutes, protocols, tags): the per-kind
// configuration of the one family of panels and forms, when a field's text is written into the
// entity, which check stops a save, the deletion texts, operator classes and the picture to store.
// Nothing here touches an item, so tests call it directly.

// The validators of the forms (the same patterns as the main window's). Names and IDs take no
// control characters (U+0000-U+0008, U+000B, U+000C, U+000E-U+001F): they would break reports.
var patterns = {
    "notEmpty": /^[^\s\x00-\x08\x0b\x0c\x0e-\x1f]+[^\n\r\x00-\x08\x0b\x0c\x0e-\x1f]*$/,
    "noSpaces": /[^\s\x00-\x08\x0b\x0c\x0e-\x1f]+/,
    "phone": /^[\d()\+]+[\d\(\)\+\s]*$/,
    "email": /^\S+@\S+\.\S+$/,
    // Optional one-line text (a patient's names): anything, the empty text too, but no control characters.
    "plainText": /^[^\n\r\x00-\x08\x0b\x0c\x0e-\x1f]*$/,
    "password": /.{8,}/
}

function acceptable(validator, text) {
    if (!validator)
        return true
    var re = patterns[validator]
    // A validator accepts the whole text only.
    var m = String(text).match(re)
    return m !== null && m[0] === String(text)
}

// When a field's edited text goes into the entity (Enter or leaving the field):
// "acceptable": only a text its validator accepts (IDs, names, username);
// "optional": an accepted text or an empty one (telephone, fax, e-mail);
// "always": any text (addresses, descriptions).
function commits(rule, validator, text) {
    if (rule === "always")
        return true
    if (rule === "optional")
        return String(text).length === 0 || acceptable(validator, text)
    return acceptable(validator, text)
}

// Why a field's typed text cannot go into the entity: "" when it can (or when the field is a
// required one left empty, which the kind's own checks name).
function textRefusal(f, text) {
    if (commits(f.rule, f.validator, text) || (f.required && trimmed(text).length === 0))
        return ""
    var label = String(f.editLabel || f.label).replace(/:$/, "")
    if (f.validator === "email")
        return label + ": \"" + text + "\" is not an e-mail address; the expected form is name@example.com."
    if (f.validator === "phone")
        return label + ": \"" + text + "\" is not accepted; use digits, spaces, \"+\", \"(\" and \")\" only."
    if (f.validator === "noSpaces")
        return label + ": spaces are not accepted."
    return label + ": the text holds characters that are not accepted."
}

// The first of the typed texts (by role) that a save would drop, with the reason; "" when none.
function typedTextsRefusal(fields, texts) {
    for (var i = 0; i < fields.length; ++i) {
        var f = fields[i]
        if (f.rule === "sex" || f.rule === "date" || texts[f.role] === undefined)
            continue
        var refusal = textRefusal(f, texts[f.role])
        if (refusal !== "")
            return refusal
    }
    return ""
}

function trimmed(text) { return text === undefined || text === null ? "" : String(text).trim() }

// --- kinds ----------------------------------------------------------------------------------------

// Field: { role, label, validator, rule, required, trim, multiline }.
function field(role, label, validator, rule, options) {
    var f = { "role": role, "label": label, "validator": validator || "", "rule": rule || "always", "required": false, "trim": true }
    for (var key in options)
        f[key] = options[key]
    return f
}

var addressFields = [
    field("address_street", "Street:"), field("address_number", "Nr.:"), field("address_city", "City:"),
    field("address_zip", "Zip:"), field("address_region", "Region:"), field("address_country", "Country:")
]

var kinds = {
    "patient": {
        "entity": "Patient", "noun": "patient", "studyNoun": "study", "countBy": "countStudies",
        "provider": "", "addText": "Add New Patient", "picture": "qrc:/LMV_Common/images/patient.png",
        "confirmTitle": "Confirm patient delete", "confirmText": "Are you sure to delete the patient?",
        "refusedTitle": "Cannot delete patient",
        "saveFailedTitle": "Error saving patient", "saveFailedText": "An error occurred while saving the patient!",
        "createFailedTitle": "Error creating patient", "createFailedText": "An error occurred while creating the patient!",
        "nameMissing": "", "newTitle": "Add a new patient",
        "info": "Enter the patient data; the only mandatory field is the patient ID and the software automatically generates it."
                + "<br><br>" + "Click on the Save button to save the patient data.",
        "fields": [field("id_lmv", "ID:", "notEmpty", "acceptable", { "required": true }),
                   field("first_name", "First Name:", "plainText", "acceptable"),
                   field("middle_name", "Middle Name:", "plainText", "acceptable"),
                   field("last_name", "Last Name:", "plainText", "acceptable"),
                   field("sex", "Sex:", "", "sex"), field("birthdate", "Birth Date:", "", "date")]
                  .concat(addressFields)
                  .concat([field("telephone_number", "Tel.:", "phone", "optional"), field("email", "Email:", "email", "optional")]),
        "columns": [{ "title": "ID", "role": "id_lmv" }, { "title": "First Name", "role": "first_name" },
                    { "title": "Last Name", "role": "last_name" }, { "title": "Sex", "role": "sex", "width": 60, "format": "sex" },
                    { "title": "Birth Date", "role": "birthdate", "width": 80, "format": "day" },
                    { "title": "id", "role": "id", "hidden": true }],
        "sortPrefix": "patients.", "search": true, "filters": true
    },
    "operator": {
        "entity": "User", "noun": "operator", "countBy": "countStudies",
        "provider": "image://provider/operators/", "addText": "Add New Operator", "picture": "qrc:/LMV_Common/images/operator.png",
        "confirmTitle": "Confirm operator deletion", "confirmText": "Are you sure to delete the operator?",
        "refusedTitle": "Cannot delete operator",
        "saveFailedTitle": "Error saving operator", "saveFailedText": "An error occurred while saving the operator!",
        "createFailedTitle": "Error creating operator", "createFailedText": "An error occurred while creating the operator!",
        "nameMissing": "",
        "fields": [field("username", "Username:", "noSpaces", "acceptable", { "required": true, "bold": true }),
                   field("first_name", "First Name:", "notEmpty", "acceptable", { "required": true }),
                   field("middle_name", "Middle Name:", "", "always"),
                   field("last_name", "Last Name:", "notEmpty", "acceptable", { "required": true }),
                   field("birthdate", "Birth Date:", "", "date"),
                   field("telephone_number", "Tel.:", "phone", "optional", { "editLabel": "Telephone:" }),
                   field("email", "Email:", "email", "optional")],
        "columns": [{ "title": "First name", "role": "first_name" }, { "title": "Last name", "role": "last_name" },
                    { "title": "Class", "role": "permissions", "format": "class" },
                    { "title": "Status", "role": "active", "format": "status" },
                    { "title": "id", "role": "id", "hidden": true }],
        "sortPrefix": "operators.", "search": false, "filters": false
    },
    "institute": {
        "entity": "Institute", "noun": "institute", "countBy": "countStudies",
        "provider": "image://provider/institutes/", "addText": "Add New Institute", "picture": "qrc:/LMV_Common/images/institute.png",
        "confirmTitle": "Confirm Institute Deletion", "confirmText": "Are you sure to delete the institute?",
        "refusedTitle": "Cannot delete institute",
        "saveFailedTitle": "Error saving institute", "saveFailedText": "An error occurred while saving the institute!",
        "createFailedTitle": "Error creating institute", "createFailedText": "An error occurred while creating the institute!",
        "nameMissing": "Please enter the institute name", "newTitle": "Add a new institute",
        "info": "Enter the institute data; the only mandatory field is the Name." + "<br><br>"
                + "Click on the Save button to save the institute data.",
        "fields": [field("name", "Name:", "notEmpty", "acceptable", { "required": true })].concat(addressFields).concat([
                   field("telephone_number", "Telephone:", "phone", "optional"),
                   field("fax_number", "Fax:", "phone", "optional", { "trim": false }),
                   field("email", "Email:", "email", "optional")]),
        "columns": [{ "title": "Name", "role": "name", "width": 500 }, { "title": "id", "role": "id", "hidden": true }],
        "sortPrefix": "institutes.", "search": false, "filters": false
    },
    "protocol": {
        "entity": "Protocol", "noun": "protocol", "countBy": "countStudies",
        "provider": "image://provider/protocols/", "addText": "Add New Protocol", "picture": "qrc:/LMV_Common/images/protocol.png",
        "confirmTitle": "Confirm Protocol Deletion", "confirmText": "Are you sure to delete the protocol?",
        "refusedTitle": "Cannot delete protocol",
        "saveFailedTitle": "Error saving protocol", "saveFailedText": "An error occurred while saving the protocol!",
        "createFailedTitle": "Error creating protocol", "createFailedText": "An error occurred while creating the protocol!",
        "nameMissing": "Please enter the Protocol name", "newTitle": "Add a new protocol",
        "info": "Enter the protocol data; the only mandatory field is the Name." + "<br><br>"
                + "Click on the Save button to save the protocol data.",
        "fields": [field("name", "Name:", "notEmpty", "acceptable", { "required": true }),
                   field("description", "Description:", "", "always")],
        "columns": [{ "title": "ID", "role": "id", "hidden": true }, { "title": "Name", "role": "name" },
                    { "title": "Description", "role": "description" }],
        "sortPrefix": "", "search": true, "filters": false
    },
    "tag": {
        "entity": "Tag", "noun": "tag", "countBy": "countDocuments",
        "provider": "image://provider/tags/", "addText": "Add New Tag", "picture": "qrc:/LMV_Common/images/tag.png",
        "confirmTitle": "Confirm Tag Deletion", "confirmText": "Are you sure to delete the tag?",
        "refusedTitle": "Cannot delete tag",
        "saveFailedTitle": "Error saving tag", "saveFailedText": "An error occurred while saving the tag!",
        "createFailedTitle": "Error creating tag", "createFailedText": "An error occurred while creating the tag!",
        "nameMissing": "Please enter the Tag name",
        "fields": [field("name", "Name:", "notEmpty", "acceptable", { "required": true }),
                   field("description", "Description:", "", "always")],
        "columns": [{ "title": "ID", "role": "id", "hidden": true }, { "title": "Name", "role": "name" },
                    { "title": "Description", "role": "description" }],
        "sortPrefix": "", "search": true, "filters": false
    }
}

function kind(name) { return kinds[name] }

// The deletion refused while the entity is used: null when it may go.
function deletionRefusal(kindName, count) {
    if (!(count > 0))
        return null
    var k = kinds[kindName]
    var what = k.countBy === "countDocuments" ? (count > 1 ? "documents" : "document") : (count > 1 ? "studies" : "study")
    var text = (count > 1 ? "There are %1 " : "There is %1 ") + what + " related to this " + k.noun + ".\nYou cannot delete it."
    return { "title": k.refusedTitle, "text": text.replace("%1", count) }
}

// A Save the archive refused: the form's own words, then why the archive gave ("another program is
// using the archive"), when it gave any.
function saveFailedText(text, reason) {
    var why = trimmed(reason)
    return why.length === 0 ? text : text + "\n" + why
}

// --- patients -------------------------------------------------------------------------------------

// The first failing check of a new patient's save: "ask" (blank ID: offer a generated one, save
// nothing), an error text, or "" (save).
function newPatientCheck(id, idUnique) {
    var text = trimmed(id)
    if (text.length === 0)
        return "ask"
    if (!acceptable("notEmpty", text))
        return "Please enter another ID"
    if (!idUnique)
        return "The specified patient ID already exists!"
    return ""
}

function sexText(code) { return code === "M" || code === "F" ? code : "-" }
// The drop-down: "-" (U), "M", "F".
var sexCodes = ["U", "M", "F"]
function sexIndex(code) { return code === "M" ? 1 : (code === "F" ? 2 : 0) }

// The sex filter's drop-down values 0, 1, 2 and their chips.
var sexFilterCodes = ["U", "M", "F"]
var sexFilterLabels = ["Undefined", "M", "F"]
function sexChip(value) {
    var code = sexFilterCodes[value]
    return { "attribute": "sex", "value": value, "text": ArchiveLogic.sexChipText(code),
             "condition": ArchiveLogic.equalCondition("patients", "sex", code) }
}

// The age chip for the slider's handles (0 and 100 count as no bound); null for no valid range.
function ageChip(lower, upper, from, to) {
    var min = lower <= from ? -1 : Math.round(lower)
    var max = upper >= to ? -1 : Math.round(upper)
    if (!ArchiveLogic.ageRangeValid(min, max))
        return null
    return { "attribute": "age", "text": ArchiveLogic.ageChipText(min, max), "condition": ArchiveLogic.ageCondition(min, max) }
}

// The model's conditions: the free text first, then one per chip.
function conditions(searchText, chips) {
    var out = [ArchiveLogic.textCondition(searchText)]
    for (var i = 0; i < chips.length; ++i)
        out.push(chips[i].condition)
    return out
}

// --- operators ------------------------------------------------------------------------------------

var permissionBits = { "IS_ADMIN": 1, "CAN_EDIT_SETTINGS": 2, "CAN_READ_ARCHIVES": 4, "CAN_WRITE_ARCHIVES": 8 }
var operatorClasses = ["USER", "READ-ONLY USER"]

function operatorClassIndex(permissions) {
    return (Number(permissions) & permissionBits.CAN_WRITE_ARCHIVES) ? 0 : 1
}
function operatorClass(permissions) { return operatorClasses[operatorClassIndex(permissions)] }
function operatorPermissions(index) {
    return index === 0 ? permissionBits.IS_ADMIN | permissionBits.CAN_READ_ARCHIVES | permissionBits.CAN_WRITE_ARCHIVES
                         | permissionBits.CAN_EDIT_SETTINGS
                       : permissionBits.CAN_READ_ARCHIVES
}
function statusText(active) { return active === true || Number(active) === 1 ? "ACTIVE" : "DISABLED" }

// The first failing check of a new operator's save, "" when none.
function newOperatorCheck(username, password, repeated, firstName, lastName) {
    if (trimmed(username).length === 0)
        return "Please enter the username"
    if (String(password).length === 0)
        return "Please enter the password"
    if (!acceptable("password", password))
        return "The password should contain at least 8 characters"
    if (password !== repeated)
        return "The passwords do not match"
    if (!acceptable("notEmpty", trimmed(firstName)))
        return "Please enter the first name"
    if (!acceptable("notEmpty", trimmed(lastName)))
        return "Please enter the last name"
    return ""
}

// Whether the edited operator's class, active state and existence may change: never one's own row,
// and only while an operator is logged in.
function mayChangeClass(loggedIn, loggedId, operatorId) {
    return loggedIn && operatorId !== loggedId
}

// --- institutes, protocols, tags ------------------------------------------------------------------

function nameCheck(kindName, name) {
    return acceptable("notEmpty", trimmed(name)) ? "" : kinds[kindName].nameMissing
}

// System tags (the carotid report and left/right detection find them by id) are shown but never
// renamed or deleted.
function entityEditable(kindName, entity) {
    if (!entity || entity.id === -1)
        return false
    if (kindName === "tag" && entity.system === true)
        return false
    return true
}

// --- pictures -------------------------------------------------------------------------------------

// What the entity's saveImage is given after a save: the provider's "-1" (removed, or none chosen
// for a new entity) becomes empty, which clears the stored picture.
function pictureToStore(imageSource) {
    var s = String(imageSource)
    if (s.indexOf("image://") === 0 && s.lastIndexOf("-1") === s.length - 2)
        return ""
    return s
}
function isProviderUrl(url) { return String(url).indexOf("image://") === 0 }

// --- cells ----------------------------------------------------------------------------------------

function dayText(value, locale) {
    if (value === undefined || value === null || value === "")
        return ""
    var date = value instanceof Date ? value : new Date(String(value).length === 10 ? String(value) + "T00:00:00" : value)
    if (isNaN(date.getTime()))
        return ""
    return date.toLocaleDateString(locale, 1 /* Locale.ShortFormat */)
}

function cellText(format, value, locale) {
    if (format === "sex")
        return sexText(value)
    if (format === "day")
        return dayText(value, locale)
    if (format === "class")
        return operatorClass(value)
    if (format === "status")
        return statusText(value)
    return value === undefined || value === null ? "" : String(value)
}
