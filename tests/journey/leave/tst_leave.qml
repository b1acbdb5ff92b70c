import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import Brivane 1.0
import "qrc:/qml/shellLogic.js" as ShellLogic

// Logout and Quit in the real main window with both plug-ins of the build: over every screen state
// that holds work, both ask what would be lost, and both wait for a document being saved, saying
// so. A save that fails while Logout waits, or before its question is answered, stops the leaving
// and says what was not stored; what is done after logging in again is in the archive for the next
// start. A document being duplicated is waited for as a save is.
TestCase {
    id: test
    name: "Leave"
    when: windowShown

    property var window: null
    property int quits: 0
    property var carStudy: null
    property var fmdStudy: null
    property var deletedStudyId: -1

    SignalSpy { id: created; signalName: "studyCreateComplete" }

    // A picture of the window at a step, when the show script asks (scripts/show_leave.sh).
    function shot(name) {
        if (journey.shotDir === "")
            return
        waitForRendering(window.contentItem)
        var image = grabImage(window.contentItem)
        var file = journey.shotDir + "/leave_" + name + ".png"
        image.save(file)
        verify(journey.exists(file), "picture " + name + " saved")
    }

    function loader() { return findChild(window.contentItem, "mainLoader") }
    function screen() { return loader().item }

    function child(item, name) {
        var c = findChild(item, name)
        verify(c, "no item " + name)
        return c
    }

    function waitForScreen(name, timeout) {
        tryVerify(function() {
            return screen() && loader().status === Loader.Ready
                    && (screen().objectName === name || String(loader().source).indexOf(name) >= 0)
        }, timeout || 10000, "screen " + name)
        return screen()
    }

    function typeInto(field, text) {
        var w = field.Window.window
        if (!w.active) {
            w.requestActivate()
            tryVerify(function() { return w.active }, 5000, "the window takes the keys")
        }
        field.forceActiveFocus()
        if (field.selectAll)
            field.selectAll()
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function login() {
        var s = waitForScreen("loginScreen")
        s.userName = "doziv"
        s.password = "lumevia"
        s.tryLogin()
        waitForScreen("dashboard")
        verify(window.logoutActionItem.enabled)
    }

    function makeStudy(plugin, clip, modality, idLmv, first, last) {
        created.target = plugin
        created.clear()
        var study = journey.startStudy(plugin, clip, modality, idLmv, first, last)
        verify(study, "study creation started")
        if (created.count === 0)
            created.wait(60000)
        compare(created.signalArguments[0][0], true, "study created")
        return study
    }

    // The module's analysis screen on its current study, its clip open.
    function openAnalysis(plugin, modality, study) {
        plugin.currentStudy = study
        plugin.currentStudyFile = study.files[0]
        var file = plugin.getPluginAnalysisQMLFile(modality)
        window.loadScreen(file, { "fromVideo": true })
        var s = waitForScreen(file.split("/").pop(), 20000)
        tryVerify(function() {
            return s.mediaPlayer !== undefined ? !!s.mediaPlayer && s.mediaPlayer.videoResolution.width > 0 : !!s.player
        }, 20000, "the clip opens")
        return s
    }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        window.quitter = function() { test.quits++ }
        waitForRendering(window.contentItem)
        compare(pluginManager.plugins.length, 2)
        login()
        verify(journey.addPatient("P-LEAVE-EDIT", "Marta", "Bianchi") > 0)
        var doomed = makeStudy(CAR, journey.carotidClip(), "Cineloop", "P-LEAVE-DEL", "Ugo", "Ferri")
        deletedStudyId = doomed.id
        carStudy = makeStudy(CAR, journey.carotidClip(), "Cineloop", "P-LEAVE-CAR", "Pia", "Greco")
        fmdStudy = makeStudy(FMD, journey.fmdClip("leave_fmd.mp4", 15.6, 5, 2, 0.10), FMD.modalityTypeFMD(),
                             "P-LEAVE-FMD", "Lena", "Conti")
    }

    function cleanupTestCase() {
        journey.endSaveHold()
        journey.endReadHold()
        if (window) {
            window.enableClose = true
            window.destroy()
        }
    }

    function init() {
        quits = 0
        if (!authenticationManager.isLoggedIn())
            login()
    }

    function cleanup() {
        journey.endSaveHold()
        journey.endReadHold()
        tryVerify(function() { return !DocumentSaves.busy }, 30000, "no save under way")
        window.cancelLeave()
        for (var name of ["quitDialog", "logoutDialog", "screenMissingDialog"])
            findChild(window.contentItem, name).close()
        if (authenticationManager.isLoggedIn())
            window.showDashboardScreen()
    }

    // Each state with what the question says first, whether Logout or Quit asks.
    function arrange(state) {
        var s = screen()
        if (state === "cine-loop stopped with data" || state === "recording running") {
            if (!s || String(loader().source).indexOf("LMV_CAR_Analysis_Cineloop_Offline.qml") < 0)
                s = openAnalysis(CAR, "Cineloop", carStudy)
            if (state === "recording running") {
                s.dataRecHasStarted = true
            } else {
                s.measuredFrames = 3
                s.data_void = false
                s.data_saved = false
            }
        } else if (state === "FMD not saved") {
            if (!s || String(loader().source).indexOf("LMV_FMD_Analysis_FMD_Offline.qml") < 0)
                s = openAnalysis(FMD, FMD.modalityTypeFMD(), fmdStudy)
            s.measuredFrames = 3
            s.data_void = false
            s.data_saved = false
        } else if (state === "registry form changed") {
            if (!s || s.objectName !== "archive") {
                window.showArchiveScreen()
                s = waitForScreen("archive")
                s.currentTab = 1
                var panel = null
                tryVerify(function() { panel = findChild(s, "panelLoader_patients").item; return !!panel && panel.visible }, 20000)
                var row = -1
                tryVerify(function() {
                    for (var i = 0; i < panel.table.rowCount; ++i)
                        if (panel.table.record(i).id_lmv === "P-LEAVE-EDIT")
                            row = i
                    return row >= 0
                }, 5000, "the patient's row")
                panel.table.select(row)
                tryCompare(panel.view, "stored", true)
                mouseClick(child(panel.view, "editButton"))
                tryVerify(function() { return panel.currentForm === panel.editForm })
                // Typed, the field still being edited.
                typeInto(child(panel.editForm, "field_first_name"), "Martina")
            }
        } else if (state === "save under way" && !(s && s.savingDocument === true)) {
            s = openAnalysis(FMD, FMD.modalityTypeFMD(), fmdStudy)
            journey.holdSave(false)
            verify(s.createAndSaveDocument())
            verify(s.savingDocument)
            tryVerify(function() { return journey.saveHeld() }, 20000, "the save reaches its worker")
        }
        return screen()
    }

    function ask(kind) {
        if (kind === "quit")
            window.close()
        else
            window.logoutActionItem.trigger()
        var dialog = child(window.contentItem, kind === "quit" ? "quitDialog" : "logoutDialog")
        tryVerify(function() { return dialog.opened }, 3000, kind + " asks")
        return dialog
    }

    function answerYes(dialog) {
        mouseClick(child(dialog.contentItem, "dialogYes"))
        tryVerify(function() { return !dialog.visible })
    }

    function test_1_leaving_data() {
        var rows = [
            { state: "cine-loop stopped with data", warning: "The recorded data are not saved and will be lost." },
            { state: "recording running", warning: "The recording under way will be lost." },
            { state: "FMD not saved", warning: "The recorded data are not saved and will be lost." },
            { state: "registry form changed",
              warning: "The changes in the form of the tab \"Patients\" are not saved and will be lost." },
            { state: "save under way", saving: true }
        ]
        var table = []
        for (var r of rows)
            for (var kind of ["logout", "quit"])
                table.push({ tag: r.state + ", " + kind, state: r.state, kind: kind, saving: r.saving === true,
                             warning: r.saving ? (kind === "quit" ? "The document being saved is stored before the program ends."
                                                                  : "The document being saved is stored before you are logged out.")
                                               : r.warning })
        return table
    }
    function test_1_leaving(data) {
        var s = arrange(data.state)
        var question = data.kind === "quit" ? "Are you sure you want to quit Lumevia?" : "Are you sure you want to log out?"
        var dialog = ask(data.kind)
        compare(dialog.text, data.warning + "\n" + question)
        // No: everything stays.
        mouseClick(child(dialog.contentItem, "dialogNo"))
        tryVerify(function() { return !dialog.visible })
        compare(screen(), s)
        verify(authenticationManager.isLoggedIn())
        compare(quits, 0)
        compare(window.pendingLeave, "")

        arrange(data.state)
        dialog = ask(data.kind)
        compare(dialog.text, data.warning + "\n" + question)
        answerYes(dialog)
        if (data.saving) {
            // It waits for the save, and says so over the screen.
            var box = child(window.contentItem, "leaveBox")
            verify(box.visible)
            compare(child(box, "leaveText").text, ShellLogic.waitingText(data.kind, DocumentSaves.description))
            verify(DocumentSaves.description.indexOf("(patient Lena Conti, study of ") > 0, DocumentSaves.description)
            wait(300)
            compare(screen(), s)
            verify(authenticationManager.isLoggedIn())
            compare(quits, 0)
            journey.releaseSave()
            tryVerify(function() { return !s || !s.savingDocument }, 30000, "the save ends")
        }
        if (data.kind === "quit") {
            tryCompare(test, "quits", 1)
        } else {
            waitForScreen("loginScreen")
            verify(!authenticationManager.isLoggedIn())
            verify(!window.logoutActionItem.enabled)
        }
        verify(!child(window.contentItem, "leaveBox").visible)
    }

    // A screen with nothing to lose is left at once.
    function test_2_logoutWithNothingToLose() {
        openAnalysis(FMD, FMD.modalityTypeFMD(), fmdStudy)
        window.logoutActionItem.trigger()
        waitForScreen("loginScreen")
        verify(!child(window.contentItem, "logoutDialog").visible)
    }

    // An FMD examination recorded and saved by hand, its data file failing on the disk while Logout
    // waits: the logout stops with what was not stored, the data stay; logged out then with the
    // question, and in again, a patient's first name changed and another study deleted are in the
    // archive as the next start reads it.
    function test_3_logoutDuringAFailingSave() {
        var s = openAnalysis(FMD, FMD.modalityTypeFMD(), fmdStudy)
        tryVerify(function() { return !!s.diameterRoi && s.videoDuration > 0 && s.player.videoResolution.width > 0
                                      && s.diameterRoi.width > 0 }, 20000, "the clip opens")
        s.intervalHolder.updateValueFromPro(0, 5)
        s.intervalHolder.updateValueFromPro(1, 2)
        s.intervalHolder.updateValueFromPro(2, 8)
        s.diameterCalibrationLine.setValue(journey.fmdPxPerMm())
        s.diameterRoi.setData(Qt.point(320, 200), Qt.point(240, 110), 0)
        s.diameterRoi.visible = true
        s.diameterRoi.testValidity()
        tryVerify(function() { return s.recReady }, 10000, "ready to record")
        wait(200) // the ROI's hand-over to the plug-in
        tryVerify(function() { return !s.player.isPlaying() && s.player.mediaController.realPosition < 0.1 }, 10000)
        mouseClick(child(s.statusBar, "startButton"))
        verify(s.dataRecHasStarted)
        tryVerify(function() { return s.measuredFrames > 10 }, 30000, "frames measured")
        wait(1000) // past a double click's time: the next click on the button is Pause
        mouseClick(child(s.statusBar, "pauseButton"))
        tryVerify(function() { return !s.dataRecHasStarted }, 5000, "paused")
        var documents = journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id])

        var save = child(s.statusBar, "saveButton")
        tryVerify(function() { return !save.disarmed }, 5000, "Save is armed")
        journey.holdSave(true)
        mouseClick(save)
        verify(s.savingDocument, "Save takes the click")
        tryVerify(function() { return journey.saveHeld() }, 20000, "the data file is being written")
        verify(child(s, "savingOverlay").visible)

        var dialog = ask("logout")
        compare(dialog.text, "The document being saved is stored before you are logged out.\nAre you sure you want to log out?")
        answerYes(dialog)
        var box = child(window.contentItem, "leaveBox")
        var text = child(box, "leaveText")
        verify(box.visible)
        verify(text.text.indexOf("Saving\u2026 The document \"") === 0, text.text)
        verify(text.text.indexOf("(patient Lena Conti, study of ") > 0, text.text)
        verify(text.text.indexOf("You are logged out once it is stored.") > 0, text.text)
        wait(300)
        compare(screen(), s)
        verify(authenticationManager.isLoggedIn())
        shot("1_waiting")

        journey.releaseSave()
        tryVerify(function() { return !s.savingDocument }, 30000, "the save ends")
        // The screen says the save failed and keeps its data; the window says what was not stored
        // and that the logout did not happen.
        var notice = child(s, "saveNotice")
        tryVerify(function() { return notice.opened }, 5000, "the screen says the save failed")
        verify(notice.text.indexOf("The document was not saved.") === 0, notice.text)
        verify(notice.text.indexOf("Input/output error") > 0, notice.text)
        verify(box.visible)
        verify(text.text.indexOf("You were not logged out: the document \"") === 0, text.text)
        verify(text.text.indexOf("(patient Lena Conti, study of ") > 0, text.text)
        verify(text.text.indexOf("was not stored.") > 0, text.text)
        verify(text.text.indexOf("Input/output error") > 0, text.text)
        compare(window.pendingLeave, "")
        wait(300)
        compare(screen(), s)
        verify(authenticationManager.isLoggedIn())
        verify(!s.data_saved)
        compare(journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id]), documents)
        journey.endSaveHold()
        shot("2_failed")
        notice.close()
        shot("3_not_logged_out")
        mouseClick(child(box, "leaveButton"))
        verify(!box.visible)

        // Logout now asks for the data on the screen.
        dialog = ask("logout")
        compare(dialog.text, "The recorded data are not saved and will be lost.\nAre you sure you want to log out?")
        answerYes(dialog)
        waitForScreen("loginScreen")
        login()

        // A patient's first name changed in the registry.
        mouseClick(child(screen(), "archiveButton"))
        var archive = waitForScreen("archive")
        // The archive's first frames may come before its tab bar takes clicks on a busy machine:
        // the tab is clicked until the archive shows it.
        tryVerify(function() {
            if (archive.currentTab !== 1)
                mouseClick(child(archive, "tab_patients"))
            return archive.currentTab === 1
        }, 10000, "the patients tab")
        var patients = null
        tryVerify(function() { patients = findChild(archive, "panelLoader_patients").item; return !!patients && patients.visible }, 20000, "the patients panel, made between frames")
        var row = -1
        tryVerify(function() {
            for (var i = 0; i < patients.table.rowCount; ++i)
                if (patients.table.record(i).id_lmv === "P-LEAVE-EDIT")
                    row = i
            return row >= 0
        }, 5000, "the patient's row")
        patients.table.select(row)
        tryCompare(patients.view, "stored", true)
        mouseClick(child(patients.view, "editButton"))
        tryVerify(function() { return patients.currentForm === patients.editForm })
        typeInto(child(patients.editForm, "field_first_name"), "Martina")
        // The form stack takes no clicks while the form fades in.
        var formStack = child(patients, "formStack")
        tryVerify(function() { return !formStack.busy })
        mouseClick(child(patients.editForm, "saveButton"))
        tryVerify(function() { return patients.currentForm === patients.view }, 5000, "the form is saved")

        // Another study deleted.
        mouseClick(child(archive, "tab_studies"))
        var studies = archive.studiesPanel.studiesTable
        var studyRow = -1
        tryVerify(function() {
            for (var i = 0; i < studies.rowCount; ++i)
                if (studies.record(i).patient_id_lmv === "P-LEAVE-DEL")
                    studyRow = i
            return studyRow >= 0
        }, 5000, "the study's row")
        studies.selectOnly(studyRow)
        mouseClick(child(archive.studiesPanel, "deleteStudiesButton"))
        var confirm = child(archive.studiesPanel, "confirmStudyDeleteTableView")
        tryVerify(function() { return confirm.opened })
        mouseClick(child(confirm.contentItem, "dialogYes"))
        tryVerify(function() { return journey.value("SELECT COUNT(*) FROM studies WHERE id = ?", [deletedStudyId]) === 0 },
                  10000, "the study is deleted")

        // The pointer rests on the archive's title, past a tool tip's delay: a tool tip of the
        // button it was on would otherwise open after the archive is gone.
        mouseMove(archive, 100, 20, 10)
        wait(700)

        // As the next start reads the archive.
        compare(journey.committedValue("SELECT first_name FROM patients WHERE id_lmv = ?", ["P-LEAVE-EDIT"]), "Martina")
        compare(journey.committedValue("SELECT COUNT(*) FROM studies WHERE id = ?", [deletedStudyId]), 0)
        compare(journey.committedValue("SELECT COUNT(*) FROM studies WHERE id = ?", [fmdStudy.id]), 1)
    }

    // A screen gone while its document is saved (another screen loaded over it): the window says
    // the save's outcome, with what was not stored.
    function test_4_saveOutcomeAfterItsScreenIsGone() {
        var s = openAnalysis(FMD, FMD.modalityTypeFMD(), fmdStudy)
        journey.holdSave(true)
        verify(s.createAndSaveDocument())
        tryVerify(function() { return journey.saveHeld() }, 20000, "the save reaches its worker")
        window.showDashboardScreen()
        waitForScreen("dashboard")
        journey.releaseSave()
        var dialog = child(window.contentItem, "saveOutcomeDialog")
        tryVerify(function() { return dialog.opened }, 30000, "the outcome is said")
        compare(dialog.title, "Document not stored")
        verify(dialog.text.indexOf("The document \"FMD\" (patient Lena Conti, study of ") === 0, dialog.text)
        verify(dialog.text.indexOf(") was not stored.\n") > 0, dialog.text)
        verify(dialog.text.indexOf("Input/output error") > 0, dialog.text)
        dialog.close()
    }

    // Logout or Quit asked while an FMD examination is being saved, answered Yes only once the save
    // has ended: a save that failed meanwhile keeps the operator logged in (the program open) and
    // the window says what was not stored; a save that was stored leaves.
    function test_6_answeredAfterTheSaveEnded_data() {
        return [{ tag: "failed, logout", kind: "logout", fail: true },
                { tag: "failed, quit", kind: "quit", fail: true },
                { tag: "stored, logout", kind: "logout", fail: false },
                { tag: "stored, quit", kind: "quit", fail: false }]
    }
    function test_6_answeredAfterTheSaveEnded(data) {
        var s = openAnalysis(FMD, FMD.modalityTypeFMD(), fmdStudy)
        s.measuredFrames = 3
        s.data_void = false
        s.data_saved = false
        var documents = journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id])
        journey.holdSave(data.fail)
        verify(s.createAndSaveDocument())
        tryVerify(function() { return journey.saveHeld() }, 20000, "the save reaches its worker")

        var dialog = ask(data.kind)
        compare(dialog.text, data.kind === "quit"
                ? "The document being saved is stored before the program ends.\nAre you sure you want to quit Lumevia?"
                : "The document being saved is stored before you are logged out.\nAre you sure you want to log out?")
        journey.releaseSave()
        tryVerify(function() { return !s.savingDocument }, 30000, "the save ends")
        verify(!DocumentSaves.busy)
        verify(dialog.visible, "the question waits for its answer")
        var box = child(window.contentItem, "leaveBox")
        if (data.fail) {
            var notice = child(s, "saveNotice")
            tryVerify(function() { return notice.opened }, 5000, "the screen says the save failed")
            verify(notice.text.indexOf("Input/output error") > 0, notice.text)
            notice.close()
            tryVerify(function() { return !notice.visible })
            verify(!box.visible)
            shot("4_" + data.kind + "_asked_save_failed")
        }
        answerYes(dialog)
        if (!data.fail) {
            if (data.kind === "quit") {
                tryCompare(test, "quits", 1)
            } else {
                waitForScreen("loginScreen")
                verify(!authenticationManager.isLoggedIn())
            }
            compare(journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id]),
                    documents + 1)
            return
        }
        // Nothing was left: the screen keeps its data, the window says what was not stored and why.
        var text = child(box, "leaveText")
        verify(box.visible)
        var first = data.kind === "quit" ? "The program did not quit: the document \"" : "You were not logged out: the document \""
        verify(text.text.indexOf(first) === 0, text.text)
        verify(text.text.indexOf("(patient Lena Conti, study of ") > 0, text.text)
        verify(text.text.indexOf("was not stored.") > 0, text.text)
        verify(text.text.indexOf("Input/output error") > 0, text.text)
        compare(child(box, "leaveButton").text, "OK")
        wait(300)
        compare(quits, 0)
        verify(authenticationManager.isLoggedIn())
        compare(screen(), s)
        verify(!s.data_saved)
        compare(journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id]), documents)
        shot("5_" + data.kind + "_answered_after_failure")
        mouseClick(child(box, "leaveButton"))
        verify(!box.visible)

        // Asked again, the question says what is on the screen now.
        dialog = ask(data.kind)
        compare(dialog.text, "The recorded data are not saved and will be lost.\n"
                + (data.kind === "quit" ? "Are you sure you want to quit Lumevia?" : "Are you sure you want to log out?"))
        mouseClick(child(dialog.contentItem, "dialogNo"))
        tryVerify(function() { return !dialog.visible })
        compare(quits, 0)
        verify(authenticationManager.isLoggedIn())
    }

    // The settings are saved when their screen is left: Logout and Quit leave it as Home does.
    function test_5_settingsSavedOnLeaving_data() {
        return [{ tag: "logout", kind: "logout" }, { tag: "quit", kind: "quit" }]
    }
    function test_5_settingsSavedOnLeaving(data) {
        var key = "remember_last_used_protocols"
        var before = settingsManager.getGeneralSettings()[key] === true
        window.loadScreen(window.settingsScreen)
        var s = waitForScreen("settingsScreen")
        var page = null
        tryVerify(function() { page = s.contentLoader.item; return !!page && page.objectName === "generalSettings" }, 10000)
        var box = child(page, key)
        // Placed in its column: the column places its boxes when the window next draws, and a click
        // before that lands on the first box, lying over this one.
        tryVerify(function() { return box.visible && box.y > 0 }, 5000, "the box laid out")
        mouseClick(box)
        compare(box.checked, !before)
        compare(settingsManager.getGeneralSettings()[key] === true, before, "not saved before leaving")
        if (data.kind === "quit") {
            answerYes(ask("quit"))
            tryCompare(test, "quits", 1)
        } else {
            window.logoutActionItem.trigger()
            waitForScreen("loginScreen")
            verify(!child(window.contentItem, "logoutDialog").visible)
        }
        compare(settingsManager.getGeneralSettings()[key] === true, !before)
    }

    // A stored document of the study: the first, or one saved now from the FMD screen.
    function storedDocumentId(study) {
        var id = journey.committedValue("SELECT MIN(id) FROM documents WHERE study_id = ?", [study.id])
        if (id)
            return Number(id)
        var s = openAnalysis(FMD, FMD.modalityTypeFMD(), study)
        verify(s.createAndSaveDocument())
        tryVerify(function() { return !s.savingDocument && !DocumentSaves.busy }, 30000, "the document is saved")
        id = journey.committedValue("SELECT MIN(id) FROM documents WHERE study_id = ?", [study.id])
        verify(id, "a stored document")
        return Number(id)
    }

    // The archive's documents view with the document's row selected alone; its button bar.
    function documentsViewOn(documentId) {
        window.showArchiveScreen()
        var archive = waitForScreen("archive")
        var panel = null
        tryVerify(function() { panel = archive.studiesPanel; return !!panel && panel.fullyLoaded }, 20000, "the studies panel")
        panel.showDocuments()
        var table = panel.documentsTable
        var row = -1
        tryVerify(function() {
            for (var i = 0; i < table.rowCount; ++i)
                if (Number(table.table.record(i).document_id) === documentId)
                    row = i
            return row >= 0
        }, 10000, "the document's row")
        table.table.selectOnly(row)
        tryVerify(function() { return table.currentDocumentID === documentId && table.currentStudy !== null }, 10000,
                  "the row's study")
        return child(panel, "documentsButtons")
    }

    // Logout or Quit while a document is being duplicated in the archive, its source still being
    // read: the question says the copy is waited for, the window waits and says so, and leaves once
    // the copy is stored; the copy is in the archive as the next start reads it. A copy whose data
    // file fails on the disk stops the leaving: the window says what was not stored and why.
    function test_7_duplicateUnderWay_data() {
        return [{ tag: "logout", kind: "logout", fail: false }, { tag: "quit", kind: "quit", fail: false },
                { tag: "logout, the copy fails", kind: "logout", fail: true },
                { tag: "quit, the copy fails", kind: "quit", fail: true }]
    }
    function test_7_duplicateUnderWay(data) {
        var sourceId = storedDocumentId(fmdStudy)
        var documents = journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id])
        var bar = documentsViewOn(sourceId)
        var archive = screen()
        var duplicate = child(bar, "duplicateButton")
        tryVerify(function() { return duplicate.enabled }, 5000, "Duplicate is enabled")
        journey.holdRead()
        if (data.fail) {
            // The copy's first sync fails at once.
            journey.holdSave(true)
            journey.releaseSave()
        }
        // Clicked without the pointer: its tool tip would otherwise open over a screen gone by then.
        duplicate.clicked()
        tryVerify(function() { return journey.readHeld() }, 20000, "the source is being read")
        verify(DocumentSaves.busy)
        verify(DocumentSaves.copying)

        var dialog = ask(data.kind)
        compare(dialog.text, data.kind === "quit"
                ? "A document is being copied: the copy is stored before the program ends.\nAre you sure you want to quit Lumevia?"
                : "A document is being copied: the copy is stored before you are logged out.\nAre you sure you want to log out?")
        if (!data.fail)
            shot("7_" + data.kind + "_duplicate_asked")
        answerYes(dialog)
        var box = child(window.contentItem, "leaveBox")
        var text = child(box, "leaveText")
        verify(box.visible)
        verify(text.text.indexOf("Saving\u2026 A copy of the document \"FMD\" (patient Lena Conti, study of ") === 0, text.text)
        verify(text.text.indexOf(data.kind === "quit" ? "The program quits once it is stored."
                                                      : "You are logged out once it is stored.") > 0, text.text)
        if (!data.fail)
            shot("8_" + data.kind + "_duplicate_waiting")
        wait(300)
        compare(screen(), archive)
        verify(authenticationManager.isLoggedIn())
        compare(quits, 0)
        compare(journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id]), documents)

        journey.releaseRead()
        if (data.fail) {
            tryVerify(function() { return window.leaveNotice !== "" }, 30000, "the copy fails")
            verify(box.visible)
            var first = data.kind === "quit" ? "The program did not quit: a copy of the document \"FMD\" (patient Lena Conti, study of "
                                             : "You were not logged out: a copy of the document \"FMD\" (patient Lena Conti, study of "
            verify(text.text.indexOf(first) === 0, text.text)
            verify(text.text.indexOf(") was not stored.\n") > 0, text.text)
            verify(text.text.indexOf("Input/output error") > 0, text.text)
            verify(text.text.indexOf("The document copied is unchanged; it can be copied again.") > 0, text.text)
            compare(child(box, "leaveButton").text, "OK")
            // The archive says it too, with the reason.
            var error = child(window.contentItem, "errorGeneric")
            tryVerify(function() { return error.opened }, 5000, "the archive says the copy failed")
            verify(error.text.indexOf("Input/output error") > 0, error.text)
            error.close()
            tryVerify(function() { return !error.visible })
            wait(300)
            compare(quits, 0)
            verify(authenticationManager.isLoggedIn())
            compare(screen(), archive)
            verify(!DocumentSaves.busy)
            compare(journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id]), documents)
            shot("9_" + data.kind + "_duplicate_failed")
            mouseClick(child(box, "leaveButton"))
            verify(!box.visible)
            return
        }
        if (data.kind === "quit") {
            tryCompare(test, "quits", 1, 30000)
        } else {
            waitForScreen("loginScreen", 30000)
            verify(!authenticationManager.isLoggedIn())
        }
        verify(!DocumentSaves.busy)
        verify(!box.visible)
        compare(journey.committedValue("SELECT COUNT(*) FROM documents WHERE study_id = ?", [fmdStudy.id]), documents + 1)
        verify(!findChild(window.contentItem, "errorGeneric").visible, "no error said")
    }
}
