.pragma library

// Decisions of the main window, the login screen and the dashboard, kept here so that tests call
// them directly. Nothing in this file touches an item.

// Start flags in the order they are tested; the first set one wins over the login screen.
var startFlags = [
    ["START_FMD_OFFLINE", "../LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Offline.qml"],
    ["START_FMD_ONLINE", "../LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Online.qml"],
    ["START_CAR_CIN_OFFLINE", "../LMV_Orvella/qml/LMV_CAR_Analysis_Cineloop_Offline.qml"],
    ["START_CAR_CIN_ONLINE", "../LMV_Orvella/qml/LMV_CAR_Analysis_Cineloop_Online.qml"],
    ["START_CAR_SI_OFFLINE", "../LMV_Orvella/qml/LMV_CAR_Analysis_SingleImage_Offline.qml"],
    ["START_CAR_SI_ONLINE", "../LMV_Orvella/qml/LMV_CAR_Analysis_SingleImage_Online.qml"]
]

// The first screen when nobody is logged in automatically. `flag(name)` reads a build flag.
function startScreen(flag) {
    for (var i = 0; i < startFlags.length; ++i)
        if (flag(startFlags[i][0]) === true)
            return startFlags[i][1]
    return "Login.qml"
}

// The shell's own screens: none of them uses a module's current study.
var shellScreens = ["Login.qml", "Dashboard.qml", "Archive.qml", "Settings.qml"]
function isShellScreen(source) {
    var name = String(source).split("/").pop()
    return shellScreens.indexOf(name) >= 0
}

var messageEmpty = "Please enter username and password."
var messageFailed = "Login failed. Please try again."

// One login attempt. `auth` answers login(name, password) and getPasswordHint(name).
// Returns { ok, failures, error, clearPassword }.
function attemptLogin(auth, name, password, failures) {
    var user = String(name).trim()
    var secret = String(password).trim()
    if (user.length === 0 || secret.length === 0)
        return { ok: false, failures: failures, error: messageEmpty, clearPassword: false }
    if (auth.login(user, secret))
        return { ok: true, failures: 0, error: "", clearPassword: false }
    var count = failures + 1
    var error = messageFailed
    if (count >= 3) {
        var hint = auth.getPasswordHint(user)
        if (hint && hint.length > 0)
            error = "Hint: " + hint
    }
    return { ok: false, failures: count, error: error, clearPassword: true }
}

// What the archive and settings buttons and a plug-in tile may open.
function canOpenArchive(auth) { return auth.canReadArchives() || auth.canWriteArchives() }
function canOpenSettings(auth) { return auth.canEditSettings() }
function canCreateStudy(auth) { return auth.canWriteArchives() }

// The notice for a screen that is not part of this build: which module asked for which screen.
function missingScreenText(file, moduleName) {
    var name = String(file)
    var screen = name.substring(name.lastIndexOf("/") + 1)
    var text = "The screen \"" + screen + "\" is not part of this installation."
    if (moduleName !== undefined && moduleName !== null && String(moduleName) !== "")
        text = "The analysis module \"" + moduleName + "\" asked for the screen \"" + screen
               + "\", which is not part of this installation."
    return text + "\nPlease contact your supplier."
}

// What the user is told when the system has no program to open a local page or folder ("manual"
// or "folder"): what it is and where it lies, so that it can be opened by hand.
function externalOpenFailure(kind, url) {
    var text = String(url)
    var path = text.indexOf("file://") === 0 ? decodeURIComponent(text.substring(7)) : text
    if (kind === "folder")
        return { "title": "Cannot open the folder",
                 "text": "No program to show folders is set up on this computer.\nThe study's folder is:\n" + path }
    return { "title": "Cannot open the user manual",
             "text": "No program to show web pages is set up on this computer.\nThe user manual is at:\n" + path }
}

// The quit question; a screen that would lose work says what (its `quitWarning`) first.
function quitQuestion(warning) {
    var question = "Are you sure you want to quit Lumevia?"
    return warning ? warning + "\n" + question : question
}

// --- leaving the session: Logout and Quit ---------------------------------------------------------
// `kind` is "logout" or "quit"; `warning` is what the screen shown would lose (its `quitWarning`),
// `saving` whether a document is being saved or copied anywhere in the program, `copying` whether
// one is being copied (a duplicate, from the reading of its source to the storing of its copy).

function capitalised(text) {
    var t = String(text)
    return t.length > 0 ? t.charAt(0).toUpperCase() + t.substring(1) : t
}

// What the question says first: work under way is waited for, whatever the screen shows.
function leaveWarning(kind, warning, saving, copying) {
    var after = kind === "quit" ? "before the program ends." : "before you are logged out."
    if (copying)
        return "A document is being copied: the copy is stored " + after
    if (saving)
        return "The document being saved is stored " + after
    return warning ? String(warning) : ""
}

// Whether leaving asks first, and the question: Quit always asks; Logout asks when something
// would be lost or waited for. Returns { ask, text }.
function leaveQuestion(kind, warning, saving, copying) {
    var first = leaveWarning(kind, warning, saving, copying)
    if (kind === "quit")
        return { "ask": true, "text": quitQuestion(first) }
    var question = "Are you sure you want to log out?"
    return { "ask": first !== "", "text": first !== "" ? first + "\n" + question : question }
}

// Shown while leaving waits for a save; `description` says what is being stored.
function waitingText(kind, description) {
    var what = description ? capitalised(description) : "The document"
    return "Saving\u2026 " + what + " is being stored.\n"
        + (kind === "quit" ? "The program quits once it is stored." : "You are logged out once it is stored.")
}

// A save or copy that failed while leaving waited for it: leaving stops there, and says what was
// not stored. `copy`: the work was a document's copy, whose source is untouched.
function leaveStoppedText(kind, description, reason, copy) {
    var what = description ? String(description) : (copy ? "the copy of the document" : "the document")
    var first = kind === "quit" ? "The program did not quit: " : "You were not logged out: "
    return first + what + " was not stored.\n"
        + (reason ? String(reason) + "\n" : "")
        + (copy ? "The document copied is unchanged; it can be copied again."
                : "Its data stay on the screen, to be saved again or discarded.")
}

// The outcome of a save whose screen was gone before it ended.
function saveOutcomeText(description, ok, reason) {
    var what = description ? capitalised(description) : "The document"
    if (ok)
        return what + " was stored."
    return what + " was not stored.\n" + (reason ? String(reason) : "The archive did not say why.")
}
