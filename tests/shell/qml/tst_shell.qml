import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/shellLogic.js" as ShellLogic
import "qrc:/qmltest/screenChecks.js" as Checks

// The main window, the login screen and the dashboard as the program loads them (qrc:/qml/).
TestCase {
    id: test
    name: "Shell"
    when: windowShown

    property var window: null

    function openMainWindow() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        waitForRendering(window.contentItem)
        return window
    }

    function loader() { return findChild(window.contentItem, "mainLoader") }
    function screen() { return loader().item }

    function cleanup() {
        buildFlags.clear()
        authenticationManager.logout()
        if (window) {
            window.enableClose = true
            window.destroy()
            window = null
        }
        wait(0)
    }

    function waitForScreen(name) {
        tryVerify(function() { return screen() && screen().objectName === name }, 3000, "screen " + name)
        return screen()
    }

    function login(name, password) {
        var s = screen()
        s.userName = name
        s.password = password
        s.tryLogin()
    }

    function test_startFlags_data() {
        return [
            { tag: "none", flags: [], file: "Login.qml" },
            { tag: "FMD online before carotid single image", flags: ["START_FMD_ONLINE", "START_CAR_SI_OFFLINE"],
              file: "../LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Online.qml" },
            { tag: "FMD offline first", flags: ["START_CAR_CIN_ONLINE", "START_FMD_OFFLINE"],
              file: "../LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Offline.qml" },
            { tag: "carotid single image online alone", flags: ["START_CAR_SI_ONLINE"],
              file: "../LMV_Orvella/qml/LMV_CAR_Analysis_SingleImage_Online.qml" }
        ]
    }

    function test_startFlags(data) {
        for (var i = 0; i < data.flags.length; ++i)
            buildFlags.set(data.flags[i], true)
        compare(ShellLogic.startScreen(settingsManager.getConfigSettingValue), data.file)
    }

    // AUTO_LOGIN wins over every start flag: the dashboard, with Logout left disabled.
    function test_autoLogin() {
        buildFlags.set("AUTO_LOGIN", true)
        buildFlags.set("START_FMD_ONLINE", true)
        openMainWindow()
        waitForScreen("dashboard")
        verify(authenticationManager.isLoggedIn())
        verify(!window.logoutActionItem.enabled)
        verify(!findChild(screen(), "userButton").enabled)
    }

    function test_loginScreenFirst() {
        buildFlags.clearLogins()
        openMainWindow()
        var s = waitForScreen("loginScreen")
        compare(window.title, "Lumevia")
        compare(window.width, 1024)
        verify(!window.logoutActionItem.enabled)
        // A new archive: nobody has logged in yet.
        var first = findChild(s, "firstlogin")
        tryVerify(function() { return first.visible })
        verify(first.text.indexOf("doziv") >= 0)
        verify(first.text.indexOf("This message appears only at first login.") >= 0)
        // It names where the name and password are changed, as the screens call it.
        verify(first.text.indexOf("Operators tab") >= 0)
        verify(first.text.indexOf("\"Change Password...\"") >= 0)
        // The default password is neither shown nor pre-filled in this build.
        compare(s.password, "")
        verify(first.text.indexOf("lumevia\"") < 0)
    }

    // A screen lower than 850 pixels gets the compact window.
    function test_lowResolutionWindow() {
        settingsManager.lowResMonitor = true
        openMainWindow()
        compare(window.height, 686)
        settingsManager.lowResMonitor = false
        compare(window.height, 768)
        compare(window.minimumHeight, 686)
        compare(window.minimumWidth, 1024)
    }

    function test_defaultPasswordUnderItsFlag() {
        buildFlags.set("AUTO_ADMIN_PASSWORD", true)
        openMainWindow()
        var s = waitForScreen("loginScreen")
        compare(s.password, "lumevia")
        verify(findChild(s, "firstlogin").text.indexOf("\"lumevia\"") >= 0)
    }

    function test_blankInput_data() {
        return [
            { tag: "both empty", name: "", password: "" },
            { tag: "blank name", name: "   ", password: "lumevia" },
            { tag: "blank password", name: "doziv", password: " \t " }
        ]
    }

    function test_blankInput(data) {
        openMainWindow()
        var s = waitForScreen("loginScreen")
        login(data.name, data.password)
        compare(s.errorText, "Please enter username and password.")
        compare(s.failures, 0)
        verify(!authenticationManager.isLoggedIn())
    }

    function test_threeFailuresShowTheHint() {
        openMainWindow()
        var s = waitForScreen("loginScreen")
        login("doziv", "wrong")
        compare(s.errorText, "Login failed. Please try again.")
        compare(s.password, "")
        login("doziv", "wrong")
        compare(s.errorText, "Login failed. Please try again.")
        login("doziv", "wrong")
        compare(s.errorText, "Hint: doziv")
        compare(s.failures, 3)
        // An operator without a hint keeps the plain message.
        login("reader", "wrong")
        compare(s.errorText, "Login failed. Please try again.")
        compare(s.failures, 4)
    }

    function test_successLoadsTheDashboard() {
        openMainWindow()
        waitForScreen("loginScreen")
        // Blanks around the password are not part of it.
        login("doziv", "  lumevia ")
        var d = waitForScreen("dashboard")
        verify(window.logoutActionItem.enabled)
        verify(findChild(d, "userButton").enabled)
        // One tile per plug-in, in the manager's order.
        tryVerify(function() { return findChild(d, "tile2") !== null })
        compare(findChild(d, "tile0").app_name, "Alpha name")
        compare(findChild(d, "tile0").img_source, "image://plugins/0")
        compare(findChild(d, "tile2").app_name, "Gamma name")
        verify(findChild(d, "tile3") === null)
        verify(!findChild(d, "loadCommandButton").visible)
        // Logout returns to the login screen.
        window.logoutActionItem.trigger()
        waitForScreen("loginScreen")
        verify(!authenticationManager.isLoggedIn())
        verify(!window.logoutActionItem.enabled)
    }

    function test_tileWithoutWriteRight() {
        openMainWindow()
        waitForScreen("loginScreen")
        login("reader", "readerpass")
        var d = waitForScreen("dashboard")
        tryVerify(function() { return findChild(d, "tile0") !== null })
        verify(!findChild(d, "settingsButton").enabled)
        var tile = findChild(d, "tile0")
        waitForRendering(tile)
        mouseClick(tile, tile.width / 2, tile.height / 2)
        var denied = findChild(d, "cannotCreateDialog")
        tryVerify(function() { return denied.visible })
        compare(denied.title, "Permission denied")
        compare(denied.text, "You are not allowed to create new study")
    }

    function test_inputCommands() {
        buildFlags.set("KELDOR_UI_CONNECT", true)
        openMainWindow()
        waitForScreen("loginScreen")
        login("doziv", "lumevia")
        var d = waitForScreen("dashboard")
        verify(findChild(d, "loadCommandButton").visible)
        // A command the processor could not read.
        d.runCommand({ "Command": "ERROR", "ErrorString": "cannot open file input_command.txt" })
        var readError = findChild(d, "errorInputCommand")
        tryVerify(function() { return readError.visible })
        compare(readError.detailedText, "cannot open file input_command.txt")
        readError.close()
        // No carotid module among the test plug-ins: the creation error names it.
        d.runCommand({ "Command": "ANALYSIS", "Type": "CAR_CINELOOP", "SourceType": "FILE", "FilePath": "/tmp/a.avi",
                       "PatientID": "P1", "InstituteName": "I1" })
        var creationError = findChild(d, "errorCreating2")
        tryVerify(function() { return creationError.visible })
        verify(creationError.detailedText.indexOf("not installed") >= 0)
        creationError.close()
        // A document that does not exist ends a review quietly; other commands are ignored.
        d.runCommand({ "Command": "REVIEW", "DocumentID": "4242" })
        d.runCommand({ "Command": "SOMETHING" })
        verify(!creationError.visible && !readError.visible)
        // The button reads the exchange folder, which does not exist here.
        var button = findChild(d, "loadCommandButton")
        waitForRendering(button)
        mouseClick(button, 50, 50)
        tryVerify(function() { return readError.visible })
        verify(readError.detailedText.indexOf("cannot locate folder") >= 0)
    }

    // Archive and settings need their rights: without them the window's notice shows.
    function test_menuButtonsWithoutRights() {
        openMainWindow()
        waitForScreen("loginScreen")
        login("guest", "guestpass")
        var d = waitForScreen("dashboard")
        var notAllowed = findChild(window.contentItem, "operationNotAllowed")
        var archive = findChild(d, "archiveButton")
        waitForRendering(archive)
        mouseClick(archive)
        tryVerify(function() { return notAllowed.visible })
        notAllowed.close()
        tryVerify(function() { return !notAllowed.visible })
        // The disabled settings button says why while the pointer is on it.
        var settings = findChild(d, "settingsButton")
        verify(!settings.enabled)
        var refusal = findChild(settings, "refusalText")
        verify(refusal)
        verify(!refusal.visible)
        mouseMove(settings, 50, 50, 10)
        tryVerify(function() { return refusal.visible })
        compare(refusal.text, "You are not allowed to change the settings")
        compare(refusal.textFormat, Text.PlainText)
        verify(Qt.colorEqual(refusal.color, "red"))
        mouseMove(d, 5, 5, 10)
        tryVerify(function() { return !refusal.visible })
        d.openSettings()
        tryVerify(function() { return notAllowed.visible })
        notAllowed.close()
    }

    // The operator's button shows who is logged in and leads out.
    function test_userButton() {
        var d = loggedDashboard()
        var button = findChild(d, "userButton")
        var popup = findChild(d, "userPopup")
        waitForRendering(button)
        mouseClick(button, 20, 20)
        tryVerify(function() { return popup.opened })
        compare(authenticationManager.username(), "doziv")
        // Both texts stay readable on the pop-up's dark grey.
        var background = popup.background.color
        var logout = findChild(popup.contentItem, "logoutButton")
        var name = findChild(popup.contentItem, "userName")
        compare(name.text, "doziv")
        for (var text of [logout.contentItem, name]) {
            var ratio = Checks.contrastRatio(text.color, background)
            verify(ratio >= 4.5, text.text + ": " + ratio.toFixed(2))
        }
        window.logoutActionItem.trigger()
        waitForScreen("loginScreen")
    }

    function analysisCommand(path, sourceType) {
        return { "Command": "ANALYSIS", "Type": "FMD", "SourceType": sourceType, "FilePath": path,
                 "ConvertVideo": "TRUE", "GrabberNumber": "0", "PatientID": "P-Q1", "PatientLastName": "Quick",
                 "PatientBirthDate": "1980/1/2", "InstituteName": "Q Institute" }
    }

    function loggedDashboard() {
        openMainWindow()
        waitForScreen("loginScreen")
        login("doziv", "lumevia")
        return waitForScreen("dashboard")
    }

    // The FMD test module (type "Tesmira") creates the study; its analysis screen follows.
    function test_analysisCommandOpensTheAnalysisScreen() {
        var d = loggedDashboard()
        var progress = findChild(d, "studyCreationDialog2")
        d.runCommand(analysisCommand("/tmp/exam #1.avi", "FILE"))
        verify(progress.visible)
        verify(progress.canBeAborted)
        var s = waitForScreen("analysisStub")
        verify(s.fromVideo)
        verify(!progress.visible)
    }

    function test_analysisCommandErrors_data() {
        return [
            { tag: "refused at once", path: "/tmp/refused.avi", source: "FILE", detail: "ERROR 20: " },
            { tag: "conversion failed", path: "/tmp/broken.png", source: "FILE", detail: "ERROR 21: " },
            { tag: "no capture device", path: "", source: "GRABBER",
              detail: "ERROR: the video acquisition device is not connected" }
        ]
    }

    function test_analysisCommandErrors(data) {
        var d = loggedDashboard()
        var progress = findChild(d, "studyCreationDialog2")
        var error = findChild(d, "errorCreating2")
        d.runCommand(analysisCommand(data.path, data.source))
        tryVerify(function() { return error.visible })
        compare(error.detailedText.indexOf(data.detail), 0, error.detailedText)
        tryVerify(function() { return !progress.visible })
        compare(screen().objectName, "dashboard")
    }

    function clickTile(d, name) {
        tryVerify(function() { return findChild(d, name) !== null })
        var tile = findChild(d, name)
        waitForRendering(tile)
        mouseClick(tile, tile.width / 2, tile.height / 2)
        tryVerify(function() { return d.newStudyWindow !== null && d.newStudyWindow.visible })
        return d.newStudyWindow
    }

    // A study from a text file named like a DICOM file fails (error 41); leaving that wizard and
    // opening another from a tile must find every object the first one held either alive or gone.
    function test_failedStudyThenAnotherWizard() {
        var d = loggedDashboard()
        var fake = buildFlags.textFile("fake.dcm", "this is not a DICOM file\n")
        var wizard = clickTile(d, "tile0")
        wizard.chooseModality(wizard.modalities[0])
        verify(wizard.chooseFile(fake))
        // A DICOM file is read off the window before it is taken.
        tryVerify(function() { return wizard.readingRequest < 0 && wizard.sourceFilename !== "" })
        wizard.pushPage("review")
        verify(wizard.startStudy(), wizard.errorCreating.text)
        var error = findChild(wizard.contentItem, "errorCreating")
        tryVerify(function() { return error.visible }, 5000)
        verify(error.text.indexOf("ERROR 41: ") === 0, error.text)
        error.close()
        tryVerify(function() { return !error.visible })
        findChild(wizard.contentItem, "homeButton").clicked()
        tryVerify(function() { return !wizard.visible })
        // The closed wizard goes, with its file dialog.
        tryVerify(function() { return d.newStudyWindow === null })
        for (var i = 0; i < 3; ++i) {
            gc()
            wait(20)
            var next = clickTile(d, "tile0")
            compare(next.currentPageName(), "type")
            next.chooseModality(next.modalities[0])
            compare(next.currentPageName(), "source")
            next.close()
            tryVerify(function() { return d.newStudyWindow === null })
        }
        gc()
        wait(20)
    }

    // The wizard is made between frames: a second click while it is made opens no second wizard,
    // neither beside it nor after it has closed.
    function test_wizardOpensOnce() {
        var d = loggedDashboard()
        tryVerify(function() { return findChild(d, "tile0") !== null })
        var plugin = findChild(d, "tile0").plugin
        d.openNewStudy(plugin)
        d.openNewStudy(plugin)
        tryVerify(function() { return d.newStudyWindow !== null && d.newStudyWindow.visible })
        var wizard = d.newStudyWindow
        compare(wizard.currentPageName(), "type")
        wait(200)
        compare(d.newStudyWindow, wizard)
        wizard.close()
        tryVerify(function() { return d.newStudyWindow === null })
        wait(200)
        compare(d.newStudyWindow, null)
    }

    // A video copied without conversion is opened and its first frame decoded first: one that
    // cannot be played is refused with the decoder's reason.
    function test_copiedVideoThatCannotPlay() {
        var d = loggedDashboard()
        var clip = buildFlags.textFile("real_cut.avi", "not a video\n")
        var wizard = clickTile(d, "tile0")
        wizard.chooseModality(wizard.modalities[0])
        verify(wizard.chooseFile(clip))
        wizard.transcode = false
        wizard.pushPage("review")
        verify(wizard.startStudy(), wizard.errorCreating.text)
        var error = findChild(wizard.contentItem, "errorCreating")
        tryVerify(function() { return error.visible }, 5000)
        compare(error.text, "ERROR 40: Error in video file copy: the file cannot be opened as a video "
                + "(Invalid data found when processing input)")
        error.close()
        wizard.close()
        tryVerify(function() { return d.newStudyWindow === null })
    }

    // A screen that is not part of the build is said on screen with the module that asked for it;
    // the dashboard shows (and stays when it is already shown).
    function test_missingScreen() {
        var d = loggedDashboard()
        var dialog = findChild(window.contentItem, "screenMissingDialog")
        verify(!window.loadScreen("qrc:/nowhere/LMV_Missing_Analysis.qml", { "fromVideo": true }, "Alpha name"))
        tryVerify(function() { return dialog.visible })
        verify(dialog.text.indexOf("\"Alpha name\"") >= 0, dialog.text)
        verify(dialog.text.indexOf("\"LMV_Missing_Analysis.qml\"") >= 0, dialog.text)
        compare(screen(), d)
        dialog.close()
        tryVerify(function() { return !dialog.visible })
        // From another screen: back to a new dashboard.
        d.openArchive()
        waitForScreen("archive")
        verify(!window.loadScreen("qrc:/nowhere/LMV_Missing_Analysis.qml", {}, "Alpha name"))
        tryVerify(function() { return dialog.visible })
        waitForScreen("dashboard")
        dialog.close()
    }

    // The archive's document actions report a failure through the main window's generic error
    // dialog, with the reason.
    function test_genericErrorOfTheMainWindow() {
        var d = loggedDashboard()
        d.openArchive()
        var archive = waitForScreen("archive")
        // The studies panel comes after the archive's first frame.
        tryVerify(function() { return archive.studiesPanel !== null && archive.studiesPanel.fullyLoaded })
        var utils = findChild(archive, "documentUtils")
        verify(utils)
        var study = Qt.createQmlObject("import Brivane 1.0; StudyEntity {}", test)
        verify(!utils.deleteDoc(study, 12345))
        var dialog = findChild(window.contentItem, "errorGeneric")
        verify(dialog, "the main window has its generic error dialog")
        tryVerify(function() { return dialog.visible })
        compare(dialog.text, "An error occurred!\nThe document is no longer in the study.")
        dialog.close()
        study.destroy()
    }

    Component {
        id: duplicatingStudy
        QtObject {
            property string plugin_uuid: ""
            property bool starts: true
            property var asked: []
            signal documentDuplicated(int sourceId, int copyId, bool ok, string reason)
            function duplicateDocInBackground(plugin, docId) { asked.push(docId); return starts }
            function lastError() { return "The analysis module of the study is not loaded." }
        }
    }

    // A copy is made off the window: its end, not the call, selects it or says why it failed,
    // and only the end of the copy asked for counts.
    function test_duplicateEndsLater() {
        var d = loggedDashboard()
        d.openArchive()
        var archive = waitForScreen("archive")
        tryVerify(function() { return archive.studiesPanel !== null && archive.studiesPanel.fullyLoaded })
        var utils = findChild(archive, "documentUtils")
        var dialog = findChild(window.contentItem, "errorGeneric")
        var study = createTemporaryObject(duplicatingStudy, test)
        var done = []
        verify(utils.duplicateDoc(study, 7, function(copyId) { done.push(copyId) }))
        compare(study.asked, [7])
        compare(done, [])
        study.documentDuplicated(8, 31, true, "")
        compare(done, [])
        study.documentDuplicated(7, 30, true, "")
        compare(done, [30])
        study.documentDuplicated(7, 32, true, "")
        compare(done, [30], "heard once")
        verify(!dialog.visible)

        verify(utils.duplicateDoc(study, 7, function(copyId) { done.push(copyId) }))
        study.documentDuplicated(7, -1, false, "The document's data file could not be written: No space left on device")
        tryVerify(function() { return dialog.visible })
        compare(dialog.text, "An error occurred!\nThe document's data file could not be written: No space left on device")
        compare(done, [30])
        dialog.close()
        tryVerify(function() { return !dialog.visible })

        study.starts = false
        verify(!utils.duplicateDoc(study, 7, function(copyId) { done.push(copyId) }))
        tryVerify(function() { return dialog.visible })
        compare(dialog.text, "An error occurred!\nThe analysis module of the study is not loaded.")
        dialog.close()
    }

    // Where the system has no program for local pages, the manual's link, button and menu entry say
    // so with the manual's path instead of doing nothing.
    function test_manualWithoutAProgramSaysWhere() {
        openMainWindow()
        waitForScreen("loginScreen")
        var asked = []
        window.urlOpener = function(url) { asked.push(String(url)); return false }
        var dialog = findChild(window.contentItem, "externalOpenFailed")
        var path = String(htmlManual).replace("file://", "")
        findChild(screen(), "manualLink").linkActivated("manual")
        tryVerify(function() { return dialog.visible })
        compare(dialog.title, "Cannot open the user manual")
        compare(dialog.text, "No program to show web pages is set up on this computer.\nThe user manual is at:\n" + path)
        dialog.close()
        tryVerify(function() { return !dialog.visible })
        login("doziv", "lumevia")
        var d = waitForScreen("dashboard")
        var manual = findChild(d, "manualButton")
        waitForRendering(manual)
        mouseClick(manual)
        tryVerify(function() { return dialog.visible })
        compare(dialog.title, "Cannot open the user manual")
        dialog.close()
        compare(asked, [String(htmlManual), String(htmlManual)])
        // Opened by the system: nothing to say.
        window.urlOpener = function(url) { return true }
        verify(window.openExternally(htmlManual, "manual"))
        wait(50)
        verify(!dialog.visible)
    }

    // The window never closes directly: the quit dialog asks first, and not at all while closing
    // is disabled.
    function test_closeWindow() {
        openMainWindow()
        waitForScreen("loginScreen")
        var quit = findChild(window.contentItem, "quitDialog")
        window.enableClose = false
        window.close()
        wait(50)
        verify(window.visible)
        verify(!quit.visible)
        window.enableClose = true
        window.close()
        verify(window.visible)
        tryVerify(function() { return quit.visible })
        quit.close()
    }

    // The screen shown hears the window's closing as it hears Quit, so a playing clip pauses
    // under the question.
    function test_closingIsHeardAsQuit() {
        openMainWindow()
        waitForScreen("loginScreen")
        verify(window.loadScreen("qrc:/shelltest/AnalysisStub.qml", {}))
        var s = waitForScreen("analysisStub")
        var quit = findChild(window.contentItem, "quitDialog")
        window.close()
        compare(s.quitHeard, 1)
        tryVerify(function() { return quit.visible })
        compare(quit.text, "Are you sure you want to quit Lumevia?")
        quit.close()
        // A screen that would lose its recording has the question say so first.
        s.quitWarning = "The recording under way will be lost."
        window.close()
        tryVerify(function() { return quit.visible })
        compare(quit.text, "The recording under way will be lost.\nAre you sure you want to quit Lumevia?")
        quit.close()
    }

    function test_testingBuild() {
        buildFlags.set("TESTING_BUILD", true)
        openMainWindow()
        verify(window.testingVersion)
        var message = findChild(window.contentItem, "preliminaryMessage")
        tryVerify(function() { return message.visible })
        compare(loader().source.toString(), "")
        message.yes()
        waitForScreen("loginScreen")
    }
}
