import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import ROIs 1.0

// A clinician's whole journey through the program's own screens, in the real main window with both
// plug-ins of the build and a fresh archive: log in, a patient and a carotid cine-loop study from a
// clip through the wizard (with a crop), the clip analysed offline to its end with blood pressures,
// saved; the archive searched, the stiffness review with a heart cycle switched off and saved; the
// document's results as CSV, its PDF report, the study's report and the study folder exported, and
// that folder imported into a second fresh archive; a single-image study of a still with the IMT and
// a plaque saved; FMD and GTN studies analysed, reported and reviewed with a guide dragged. Values
// are checked at each end, not only that screens opened.
// The steps run in order and share the archive; each waits on what it needs.
TestCase {
    id: test
    name: "Journey"
    when: windowShown

    property var window: null
    property var wizard: null
    // Carried from step to step.
    property int studyId: -1
    property int documentId: -1
    property string documentIdLmv: ""
    property var measured: null
    property var crop: null
    property string exportFolder: ""
    property string tagName: ""
    // Screen changes: [from, to, milliseconds from the click to the new screen's first frame].
    property var screenChanges: []
    property real clickedAt: -1
    property string changingFrom: ""

    // A picture of the window (or a window of its own) at a step, when the show script asks.
    function shot(name, item) {
        if (journey.shotDir === "")
            return
        var target = item || window.contentItem
        waitForRendering(target)
        var image = grabImage(target)
        verify(image.width > 0, "picture " + name + ": nothing drawn (" + image.width + " x " + image.height + ")")
        var file = journey.shotDir + "/journey_" + name + ".png"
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

    // A click that changes the main window's screen; timed from the click to the new screen's
    // first frame (the main window notes that frame: screenPending goes back to false).
    function clickToScreen(item, name, timeout) {
        startScreenChange()
        mouseClick(item)
        return waitForScreen(name, timeout)
    }

    property real shownAt: -1
    function noteShown() {
        if (!window.screenPending && shownAt < 0)
            shownAt = journey.now()
    }
    function startScreenChange() {
        changingFrom = screen() ? (screen().objectName || String(loader().source)) : ""
        shownAt = -1
        clickedAt = journey.now()
    }

    function waitForScreen(name, timeout) {
        // A screen by its object name, or a module's screen by its file.
        tryVerify(function() {
            return screen() && loader().status === Loader.Ready
                    && (screen().objectName === name || String(loader().source).indexOf(name) >= 0)
        }, timeout || 10000, "screen " + name)
        if (clickedAt >= 0) {
            tryVerify(function() { return shownAt >= 0 }, 10000, "a frame of " + name)
            var list = screenChanges.slice()
            list.push([changingFrom, name, shownAt - clickedAt])
            screenChanges = list
            clickedAt = -1
        }
        return screen()
    }

    // The wizard's page once its transition has ended (a page in transition takes no clicks).
    function wizardPage(name) {
        tryVerify(function() { return wizard.currentPageName() === name && !wizard.stack.busy }, 10000,
                  "wizard page " + name + " (at " + wizard.currentPageName() + ")")
        return wizard.stack.currentItem
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // Keys go to the active window: the field's window is made active first.
    function typeInto(field, text) {
        var w = field.Window.window
        if (!w.active) {
            w.requestActivate()
            tryVerify(function() { return w.active }, 5000, "the window takes the keys")
        }
        field.forceActiveFocus()
        if (field.selectAll)
            field.selectAll()
        typeText(text)
    }

    // The steps build on each other: a step whose predecessor failed is skipped (the run fails).
    property int stepsDone: 0
    function step(n) {
        if (stepsDone !== n - 1)
            skip("an earlier step failed")
        stepsDone = n - 1
        pendingStep = n
    }
    property int pendingStep: 0
    function cleanup() {
        if (pendingStep > 0 && stepsDone === pendingStep - 1 && stepReached === pendingStep)
            stepsDone = pendingStep
    }
    // Set by each step as its last line.
    property int stepReached: 0
    function stepDone() { stepReached = pendingStep }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        window.enableClose = false
        window.screenPendingChanged.connect(noteShown)
        CAR.studyCreateComplete.connect(studyMade)
        FMD.studyCreateComplete.connect(studyMade)
        waitForRendering(window.contentItem)
        compare(pluginManager.plugins.length, 2)
    }

    // The screen changes' timings: logged, and written for the ui benchmark when it asks.
    function cleanupTestCase() {
        if (window) {
            window.enableClose = true
            window.destroy()
        }
        var lines = []
        for (var i = 0; i < screenChanges.length; ++i)
            lines.push(screenChanges[i][0] + "\t" + screenChanges[i][1] + "\t" + screenChanges[i][2].toFixed(1))
        console.info("Screen changes (from, to, ms):\n" + lines.join("\n"))
        journey.writeTimes(lines.join("\n") + "\n")
    }

    // After a study's creation the clock of its screen change starts when the study is made: the
    // creation (conversion, copy) has its own progress window.
    function studyMade() {
        if (clickedAt >= 0) {
            changingFrom = "study made"
            clickedAt = journey.now()
        }
    }

    function test_01_login() {
        step(1)
        var login = waitForScreen("loginScreen")
        shot("01_login")
        typeInto(child(login, "userField").contentItem, "doziv")
        login.userName = "doziv"
        typeInto(child(login, "passwordField"), "lumevia")
        compare(login.password, "lumevia")
        // Return in the password field logs in, as the Login button does.
        startScreenChange()
        keyClick(Qt.Key_Return)
        waitForScreen("dashboard")
        verify(authenticationManager.isLoggedIn())
        compare(child(screen(), "tileRepeater").count, 2)
        shot("02_dashboard")
        stepDone()
    }

    // The manual the dashboard's button and the Help menu open is beside the program; the settings
    // screen and back.
    function test_02_manualAndSettings() {
        step(2)
        verify(String(htmlManual).indexOf("/manual/en/index.html") > 0, htmlManual)
        verify(journey.exists(journey.manualPath), journey.manualPath)
        var settings = clickToScreen(child(screen(), "settingsButton"), "settingsScreen")
        shot("02b_settings")
        clickToScreen(child(settings, "homeButton"), "dashboard")
        stepDone()
    }

    function test_03_wizardWithPatientAndCrop() {
        step(3)
        var dashboard = screen()
        var tile = child(dashboard, "tile0")
        compare(tile.plugin.getPluginType(), "Orvella")
        mouseClick(tile)
        tryVerify(function() { return dashboard.newStudyWindow !== null }, 5000, "the wizard opens")
        wizard = dashboard.newStudyWindow
        tryVerify(function() { return wizard.active || wizard.visible })
        wizardPage("type")
        shot("03_wizard_modality", wizard.contentItem)
        mouseClick(child(wizard.contentItem, "modality_Cineloop"))
        wizardPage("source")
        // The source page's file dialog gives the clip.
        var clip = journey.carotidClip()
        verify(clip !== "")
        verify(wizard.chooseFile(clip))
        wizardPage("patient")

        // A new patient through the wizard's own form.
        mouseClick(child(wizard.stack.currentItem, "addNewButton"))
        wizardPage("patientNew")
        var form = wizard.stack.currentItem
        typeInto(child(form, "field_id_lmv"), "JOURNEY-001")
        typeInto(child(form, "field_first_name"), "Anna")
        typeInto(child(form, "field_last_name"), "Journeyman")
        var date = child(form, "field_birthdate")
        date.applyBoxes(15, 6, 1960)
        shot("04_wizard_new_patient", wizard.contentItem)
        mouseClick(child(form, "saveButton"))
        wizardPage("patient")
        var patient = journey.value("SELECT id FROM patients WHERE id_lmv = ?", ["JOURNEY-001"])
        verify(patient > 0)
        compare(journey.value("SELECT last_name FROM patients WHERE id = ?", [patient]), "Journeyman")
        var next = child(wizard.stack.currentItem, "nextButton")
        tryVerify(function() { return next.enabled })
        mouseClick(next)

        // A new institute, then the review page.
        wizardPage("institute")
        mouseClick(child(wizard.stack.currentItem, "addNewButton"))
        wizardPage("instituteNew")
        typeInto(child(wizard.stack.currentItem, "field_name"), "Vascular Lab")
        mouseClick(child(wizard.stack.currentItem, "saveButton"))
        wizardPage("institute")
        next = child(wizard.stack.currentItem, "nextButton")
        tryVerify(function() { return next.enabled })
        mouseClick(next)
        wizardPage("review")
        compare(wizard.study.patient_id, patient)

        // Converted with a crop drawn on the crop page.
        var review = wizard.stack.currentItem
        if (!wizard.transcode)
            mouseClick(child(review, "convertVideo"))
        verify(wizard.transcode)
        mouseClick(child(review, "cropButton"))
        wizardPage("crop")
        var cropPage = child(wizard.stack.currentItem, "cropDialog")
        tryVerify(function() { return cropPage.overlay !== null && cropPage.mediaSize.width === 320 }, 10000, "the clip in the crop page")
        var o = cropPage.overlay
        mousePress(o, o.width * 0.05, o.height * 0.05)
        mouseMove(o, o.width * 0.5, o.height * 0.5, 10)
        mouseMove(o, o.width * 0.95, o.height * 0.95, 10)
        mouseRelease(o, o.width * 0.95, o.height * 0.95)
        verify(cropPage.bCropDefined)
        shot("05_wizard_crop", wizard.contentItem)
        mouseClick(child(cropPage, "selectButton"))
        wizardPage("review")
        // A plain copy: the wizard goes when the study starts.
        crop = { "x": wizard.cropRect.x, "y": wizard.cropRect.y, "width": wizard.cropRect.width,
                 "height": wizard.cropRect.height }
        verify(crop.width > 250 && crop.width < 320 && crop.height > 200 && crop.height < 260, "crop " + JSON.stringify(crop))
        shot("06_wizard_review", wizard.contentItem)

        // Start: the study is made and the cine-loop analysis screen replaces the dashboard.
        startScreenChange()
        mouseClick(child(wizard.stack.currentItem, "startButton"))
        var analysis = waitForScreen("LMV_CAR_Analysis_Cineloop_Offline.qml", 120000)
        verify(analysis)
        studyId = CAR.currentStudy.id
        verify(studyId > 0)
        compare(journey.value("SELECT patient_id FROM studies WHERE id = ?", [studyId]), patient)
        stepDone()
    }

    // Calibration typed, the ROI drawn and placed across both walls (moved by the crop), the
    // pressures typed, the clip analysed from its first frame to its end, saved.
    function test_04_cineloopAnalysis() {
        step(4)
        var s = screen()
        tryVerify(function() { return s.mediaPlayer !== null && s.mediaPlayer.videoResolution.width > 0 }, 20000, "the clip plays")
        // The converted clip has the crop's size.
        compare(s.mediaPlayer.videoResolution.width, crop.width)
        compare(s.mediaPlayer.videoResolution.height, crop.height)
        tryVerify(function() { return s.diameterRoi !== null && s.diameterCalibrationLine !== null })

        var area = s.setupPanel.calibrationArea
        mouseClick(child(area, "valueButton"))
        typeInto(area.valueField, "10.00")
        mouseClick(area.editor.saveButton)
        verify(s.calibrationValid, "calibration " + area.valueField.text)

        var roiArea = s.setupPanel.roiArea
        mouseClick(child(roiArea, "drawButton"))
        var roi = s.diameterRoi
        mousePress(roi, 60, 50)
        mouseMove(roi, 150, 120, 10, Qt.LeftButton)
        mouseMove(roi, 250, 200, 10, Qt.LeftButton)
        mouseRelease(roi, 250, 200, Qt.LeftButton)
        tryVerify(function() { return !s.bMode_RoiCreation && roi.roiWidth > 0 }, 2000, "the ROI is drawn")
        mouseClick(child(roiArea, "sizeButton"))
        typeInto(roiArea.widthField, (journey.roiSize.x / 10).toFixed(2))
        typeInto(roiArea.heightField, (journey.roiSize.y / 10).toFixed(2))
        mouseClick(roiArea.sizeEditor.saveButton)
        mouseClick(child(roiArea, "positionButton"))
        var centre = Qt.point(journey.roiCentre.x - crop.x, journey.roiCentre.y - crop.y)
        typeInto(roiArea.xField, String(Math.round(centre.x)))
        typeInto(roiArea.yField, String(Math.round(centre.y)))
        mouseClick(roiArea.positionEditor.saveButton)
        tryVerify(function() { return s.recReady }, 5000, "ready to record")

        s.systolicPressure = 125
        s.diastolicPressure = 78
        shot("07_cineloop_setup")

        mouseClick(child(s.mediaPlayer, "stopButton"))
        wait(200)
        if (s.player.isPlaying())
            mouseClick(child(s.mediaPlayer, "playButton"))
        tryVerify(function() { return !s.player.isPlaying() }, 5000, "paused at the start")
        mouseClick(child(s, "startButton"))
        verify(s.dataRecHasStarted)
        tryVerify(function() { return !s.dataRecHasStarted }, 60000, "the clip ends")
        verify(!s.data_void)
        shot("08_cineloop_analysed")
        var save = child(s, "saveButton")
        verify(!save.disarmed)
        mouseClick(save)
        tryVerify(function() { return !s.savingDocument }, 30000, "the save ends")
        var doc = s.lastdocsaved
        verify(doc !== null && doc.id > 0, "the document is saved")
        verify(s.data_saved)
        documentId = doc.id
        documentIdLmv = doc.id_lmv
        // The walls are 108 px apart at rest: a diameter near 10.8 mm.
        verify(doc.meanDiameter > 10 && doc.meanDiameter < 11.5, "mean diameter " + doc.meanDiameter)
        verify(doc.meanImt > 0.5 && doc.meanImt < 1.2, "mean IMT " + doc.meanImt)
        verify(doc.pulses.length >= 3, "cycles " + doc.pulses.length)
        compare(doc.systolicPressure, 125)
        compare(doc.diastolicPressure, 78)
        // A pulse of about 4 px on walls 108 px apart.
        verify(doc.distension > 0.2 && doc.distension < 0.6, "distension " + doc.distension)
        measured = { "meanDiameter": doc.meanDiameter, "meanImt": doc.meanImt, "distension": doc.distension,
                     "pulses": doc.pulses.length, "values": journey.documentValues(doc) }
        compare(journey.value("SELECT COUNT(*) FROM documents WHERE id = ? AND study_id = ?", [documentId, studyId]), 1)
        shot("09_cineloop_saved")
        stepDone()
    }

    // Home, the archive from the dashboard, the study found by the patient's name.
    function test_05_archiveSearch() {
        step(5)
        clickToScreen(child(screen(), "homeButton"), "dashboard")
        var archive = clickToScreen(child(screen(), "archiveButton"), "archive")
        // The studies panel comes after the archive's first frame.
        tryVerify(function() { return archive.studiesPanel !== null && archive.studiesPanel.fullyLoaded }, 10000)
        var panel = archive.studiesPanel
        var search = child(panel, "archiveSearch")
        typeInto(child(search, "searchText"), "Journeyman")
        tryVerify(function() { return studyFilter.count === 1 && studyFilter.get(0).study_id === studyId }, 5000,
                  "the search finds the study")
        shot("10_archive_search")
        stepDone()
    }

    // The stiffness review from the documents view: a heart cycle switched off in Cut mode, saved.
    function test_06_stiffnessReview() {
        step(6)
        var panel = screen().studiesPanel
        mouseClick(child(panel, "documentsSwitch"))
        tryVerify(function() { return panel.showingDocuments })
        var table = child(panel, "documentsTable")
        tryVerify(function() { return documentFilter.count === 1 }, 5000, "the study's document")
        table.table.selectOnly(0)
        table.loadCurrentDocument()
        // The selected row shows the document's picture.
        tryVerify(function() { return child(table, "documentPicture").resolution.width > 0 }, 5000, "the document's picture")
        shot("10b_archive_documents")
        var buttons = child(panel, "documentsButtons")
        var reviewWindow = buttons.openCurrentDocumentReview()
        verify(reviewWindow, "the review opens")
        tryCompare(reviewWindow.reviewLoader, "status", Loader.Ready, 10000)
        var review = reviewWindow.reviewLoader.item
        tryVerify(function() { return review.bLoadedDocument }, 10000)
        compare(review.title, "Stiffness and IMT - Review")
        var enabledCycles = function() { return review.pulses.filter(function(p) { return p[3] }).length }
        tryVerify(function() { return enabledCycles() === measured.pulses }, 10000,
                  "the document's cycles on screen: " + JSON.stringify(review.pulses))
        var before = enabledCycles()
        shot("11_review", reviewWindow.contentItem)
        mouseClick(child(review, "cutButton"))
        var graph = review.diameterGraph
        var p = review.pulses[1]
        mouseClick(child(review, "cycleArea"), graph.timeToPx((p[0] + p[1]) / 2), graph.height / 2)
        compare(review.pulses[1][3], false)
        verify(review.modifiedDocument)
        var shownDistension = review.currentDocument.distension
        // A system tag, so that the study's report reports the document.
        mouseClick(child(review, "tagsButton"))
        var tags = review.tagsArea
        tryVerify(function() { return tags.opened }, 5000, "the tag area opens")
        var systemList = child(tags.contentItem, "systemList")
        tryVerify(function() { return systemList.count > 0 && !!systemList.itemAtIndex(0) }, 5000, "the system tags")
        mouseClick(systemList.itemAtIndex(0))
        compare(tags.selectedTags.length, 1)
        tagName = tags.selectedTags[0].name
        verify(Number(tags.selectedTags[0].id) < 0, "a system tag")
        tags.close()
        tryVerify(function() { return !tags.visible })
        shot("12_review_cycle_off", reviewWindow.contentItem)
        mouseClick(child(review, "saveButton"))
        tryVerify(function() { return !review.modifiedDocument }, 5000, "saved")
        // Stored: the cycle stays off after a reload, with the results the review showed.
        var stored = journey.value("SELECT modification_date FROM documents WHERE id = ?", [documentId])
        verify(stored)
        compare(journey.value("SELECT COUNT(*) FROM documents_tags WHERE document_id = ?", [documentId]), 1)
        reviewWindow.close()
        tryVerify(function() { return !reviewWindow || !reviewWindow.visible })
        table.table.selectOnly(0)
        var doc = buttons.getCurrentDocument()
        verify(doc)
        compare(doc.pulses.filter(function(q) { return q[3] }).length, before - 1)
        compare(doc.distension, shownDistension)
        // The selected row shows the document's picture.
        tryVerify(function() { return child(table, "documentPicture").resolution.width > 0 }, 5000, "the document's picture")
        measured.values = journey.documentValues(doc)
        stepDone()
    }

    // Results as CSV and the PDF report of the document; then the study folder.
    function test_07_exports() {
        step(7)
        var panel = screen().studiesPanel
        var buttons = child(panel, "documentsButtons")
        var table = child(panel, "documentsTable")
        table.table.selectOnly(0)
        var doc = buttons.getCurrentDocument()
        // The file dialogs' answers.
        buttons.pendingType = "CSV"
        buttons.pendingExport = doc
        var dialog = child(buttons, "exportCompletedDialog")
        buttons.runSingleExport(journey.url("results.csv"))
        tryVerify(function() { return dialog.opened }, 10000, "the export says it is done")
        compare(dialog.text, "Export successfully completed!")
        dialog.close()
        tryVerify(function() { return !dialog.opened })
        var csv = journey.readText(journey.path("results.csv"))
        verify(csv.length > 0, "the CSV is written")
        verify(csv.indexOf(documentIdLmv) >= 0, csv)
        verify(csv.indexOf("Journeyman") >= 0, csv)

        buttons.pendingType = "PDF"
        buttons.pendingExport = doc
        buttons.runSinglePdf(journey.url("report.pdf"))
        tryVerify(function() { return dialog.opened }, 90000, "the report is printed")
        compare(dialog.text, "Export successfully completed!")
        var text = journey.pdfText(journey.path("report.pdf"))
        verify(text.indexOf("Journeyman") >= 0, text)
        verify(text.indexOf("125") >= 0 && text.indexOf("78") >= 0, "pressures in the report:\n" + text)
        verify(text.indexOf(doc.meanDiameter.toFixed(2)) >= 0 || text.indexOf(doc.meanDiameter.toFixed(3)) >= 0,
               "mean diameter " + doc.meanDiameter + " in\n" + text)
        dialog.close()
        // The report's progress fades out as its outcome comes (a modal popup until it has gone).
        tryVerify(function() { return !child(buttons, "progressExporting").visible })

        // The study folder, from the study's own window.
        mouseClick(child(panel, "studiesSwitch"))
        tryVerify(function() { return !panel.showingDocuments })
        tryVerify(function() { return studyFilter.count >= 1 })
        var studyWindow = panel.openStudy(0)
        verify(studyWindow)
        var view = studyWindow.studyView
        tryVerify(function() { return view.study !== null && view.study.id === studyId }, 10000)
        shot("13_study", studyWindow.contentItem)
        // The study's report: the tagged document's IMT and distensibility under its tag.
        verify(child(view, "reportButton").enabled)
        studyReportSpy.clear()
        view.runReport(journey.url("study_report.pdf"))
        studyReportSpy.wait(90000)
        compare(studyReportSpy.signalArguments[0][0], true, "the study report is printed")
        verify(!child(view, "fileExportCompleted").opened || child(view, "fileExportCompleted").text === "Export successfully completed!")
        var report = journey.pdfText(journey.path("study_report.pdf"))
        verify(report.indexOf("Journeyman") >= 0, report)
        verify(report.indexOf(doc.meanImt.toFixed(3)) >= 0, "cIMT " + doc.meanImt + " in\n" + report)
        verify(report.indexOf(doc.distensibility.toFixed(2)) >= 0, "distensibility " + doc.distensibility + " in\n" + report)
        verify(report.indexOf(stringsManager.getFriendlyName(tagName)) >= 0 || report.indexOf(tagName) >= 0,
               "the tag " + tagName + " in\n" + report)
        exportFolder = journey.path("exported/" + view.study.id_lmv)
        view.runExport(journey.url("exported/" + view.study.id_lmv))
        tryVerify(function() { return findChild(view, "exportCompleted").opened }, 60000, "the study is exported")
        verify(journey.exists(exportFolder + "/study"))
        studyWindow.close()
        stepDone()
    }

    // The exported folder in a second fresh archive: the same document with the same values.
    function test_08_reimport() {
        step(8)
        var documents = journey.reimport(exportFolder)
        verify(documents.error === undefined, documents.error)
        compare(Object.keys(documents), [documentIdLmv])
        // Key by key, so that a difference names its value.
        var there = JSON.parse(documents[documentIdLmv])
        var here = JSON.parse(measured.values)
        compare(Object.keys(there).sort(), Object.keys(here).sort())
        verify(Object.keys(here).length > 20, "values compared: " + Object.keys(here))
        for (var key in here)
            compare(JSON.stringify(there[key]), JSON.stringify(here[key]), key)
        stepDone()
    }

    SignalSpy { id: studyReportSpy; target: CAR; signalName: "exportStudyReportComplete" }

    // --- single image ---

    DataProcessor { id: plaqueReference }

    // The existing patient chosen in the wizard's table, then Next.
    function choosePatient(page) {
        var table = page.table
        var row = -1
        tryVerify(function() {
            for (var r = 0; r < table.rowCount; ++r)
                if (table.record(r).id_lmv === "JOURNEY-001")
                    row = r
            return row >= 0
        }, 5000, "the patient in the wizard's table")
        table.select(row)
        var next = child(page, "nextButton")
        tryVerify(function() { return next.enabled })
        mouseClick(next)
    }

    // A single-image study of a still with known walls: the IMT page measured and saved, then one
    // plaque traced between two borders on the plaque page and saved.
    function test_09_singleImage() {
        step(9)
        clickToScreen(child(screen(), "homeButton"), "dashboard")
        var dashboard = screen()
        mouseClick(child(dashboard, "tile0"))
        tryVerify(function() { return dashboard.newStudyWindow !== null }, 5000, "the wizard opens")
        wizard = dashboard.newStudyWindow
        wizardPage("type")
        mouseClick(child(wizard.contentItem, "modality_SingleImage"))
        wizardPage("source")
        var still = journey.carotidStill()
        verify(still !== "")
        verify(wizard.chooseFile(still))
        choosePatient(wizardPage("patient"))
        var review = wizardPage("review")
        startScreenChange()
        mouseClick(child(review, "startButton"))
        var s = waitForScreen("LMV_CAR_Analysis_SingleImage_Offline.qml", 60000)
        var study = CAR.currentStudy.id
        verify(study > 0 && study !== studyId)
        tryVerify(function() { return s.mediaPlayer !== null && s.mediaPlayer.videoResolution.width > 0 }, 10000, "the image shows")
        compare(s.mediaPlayer.videoResolution, Qt.size(200, 200))
        tryVerify(function() { return s.diameterRoi !== null && s.diameterCalibrationLine !== null && s.canvas !== null })

        // 10 px/mm typed; the ROI drawn and placed across both walls.
        var area = s.setupPanel.calibrationArea
        mouseClick(child(area, "valueButton"))
        typeInto(area.valueField, "10.00")
        mouseClick(area.editor.saveButton)
        tryVerify(function() { return s.calibrationValid }, 2000, "calibrated")
        mouseClick(child(s, "nextButton"))
        compare(s.setupPanel.currentPage, 1)
        var roiArea = s.setupPanel.roiArea
        tryCompare(child(s, "page1"), "opacity", 1)
        mouseClick(child(roiArea, "drawButton"))
        var roi = s.diameterRoi
        mousePress(roi, 40, 40)
        mouseMove(roi, 80, 90, 10, Qt.LeftButton)
        mouseMove(roi, 150, 160, 10, Qt.LeftButton)
        mouseRelease(roi, 150, 160, Qt.LeftButton)
        tryVerify(function() { return !s.bMode_RoiCreation && roi.roiWidth > 0 }, 2000, "the ROI is drawn")
        mouseClick(child(roiArea, "positionButton"))
        typeInto(roiArea.xField, "100")
        typeInto(roiArea.yField, "100")
        mouseClick(roiArea.positionEditor.saveButton)
        mouseClick(child(roiArea, "sizeButton"))
        typeInto(roiArea.widthField, "10.00")
        typeInto(roiArea.heightField, "12.00")
        mouseClick(roiArea.sizeEditor.saveButton)
        compare(roi.roiPosition, Qt.point(100, 100))
        tryCompare(s, "imtDisplay", "0.800", 5000)
        compare(s.diameterDisplay, "7.80")
        shot("16_single_imt", window.contentItem)
        var imtDoc = saveSingle(s)
        compare(imtDoc.getDocumentType(), CAR.documentTypeCarotidImage())
        var stored = journey.storedDocument(CAR, study, imtDoc.id, false)
        fuzzyCompare(stored.meanIMT, 0.8, 1e-6)
        fuzzyCompare(stored.meanDiameter, 7.8, 1e-6)
        compare(stored.calibrationValue, 10)

        // The plaque page: two borders along the lumen's edges, one plaque on the far one.
        mouseClick(child(s, "nextButton"))
        compare(s.setupPanel.currentPage, 2)
        tryCompare(child(s, "page2"), "opacity", 1)
        var tools = s.plaquesTools
        var canvas = s.canvas
        mouseClick(tools.bordersButton)
        verify(s.plaque_border1Edit)
        drawBorder(canvas, 68)
        drawBorder(canvas, 130)
        tryVerify(function() { return canvas.centerLine !== null }, 2000, "the centre line")
        tryCompare(child(s, "setupFrame"), "opacity", 1)
        mouseClick(tools.plaqueButton)
        verify(s.plaque_plaqueEdit)
        var points = [Qt.point(30, 128), Qt.point(45, 112), Qt.point(62, 128)]
        for (var i = 0; i < points.length; ++i) {
            mouseMove(canvas, points[i].x - 1, points[i].y, 20)
            mouseMove(canvas, points[i].x, points[i].y, 20)
            mouseClick(canvas, points[i].x, points[i].y, i === points.length - 1 ? Qt.RightButton : Qt.LeftButton)
        }
        tryVerify(function() { return !s.plaque_plaqueEdit }, 2000, "the plaque is closed")
        compare(canvas.numPlacche, 1)
        var r = plaqueReference.startComputation(canvas.elements(), s.playerContainer.getImage(), 10,
                                                 s.currentSettings.grayLevelNormalization === true)
        verify(r.getStenosi() > 0, "stenosis " + r.getStenosi())
        compare(s.plaqueLinearStenosis, r.getStenosi().toFixed(1))
        shot("17_single_plaque", window.contentItem)
        var plaqueDoc = saveSingle(s)
        compare(plaqueDoc.getDocumentType(), CAR.documentTypeCarotidPlaques())
        compare(plaqueDoc.plaques.length, 1)
        stored = journey.storedDocument(CAR, study, plaqueDoc.id, false)
        fuzzyCompare(stored.stenosi, r.getStenosi(), 1e-6)
        fuzzyCompare(stored.stenosiCirc, r.getStenosiCirc(), 1e-6)
        compare(journey.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study]), 2)
        verify(!s.unsavedIMT && !s.unsavedPlaque, "nothing left unsaved")
        stepDone()
    }

    function drawBorder(canvas, y) {
        mouseClick(canvas, 10, y)
        mouseClick(canvas, 100, y)
        mouseClick(canvas, 190, y, Qt.RightButton)
    }

    function saveSingle(s) {
        var before = s.lastdocsaved
        var save = child(s, "saveButton")
        tryVerify(function() { return !save.disarmed }, 3000, "Save is armed")
        mouseClick(save)
        tryVerify(function() { return s.lastdocsaved !== before && s.lastdocsaved !== null }, 5000, "saved")
        var doc = s.lastdocsaved
        verify(doc.id > 0)
        verify(save.disarmed)
        return doc
    }

    // --- FMD ---

    // A brachial study of the patient through the wizard (one modality: straight to the source).
    function newFmdStudy(clipName, seconds, b, i) {
        var dashboard = screen()
        var tile = child(dashboard, "tile1")
        compare(tile.plugin.getPluginType(), "Tesmira")
        mouseClick(tile)
        tryVerify(function() { return dashboard.newStudyWindow !== null }, 5000, "the wizard opens")
        wizard = dashboard.newStudyWindow
        wizardPage("source")
        var clip = journey.fmdClip(clipName, seconds, b, i, fmdDilation)
        verify(clip !== "")
        verify(wizard.chooseFile(clip))
        choosePatient(wizardPage("patient"))
        // The institute chosen last time is remembered: straight to the review.
        var review = wizardPage("review")
        compare(wizard.study.institute_id, journey.value("SELECT id FROM institutes WHERE name = ?", ["Vascular Lab"]))
        startScreenChange()
        mouseClick(child(review, "startButton"))
        var s = waitForScreen("LMV_FMD_Analysis_FMD_Offline.qml", 120000)
        tryVerify(function() { return !!s.player && !!s.diameterRoi && s.videoDuration > 0
                                      && s.player.videoResolution.width > 0 && s.diameterRoi.width > 0 }, 20000, "the clip opens")
        return s
    }

    readonly property real fmdDilation: 0.10

    // Phases, calibrations and both regions, analysed to the end of the clip and saved.
    function analyseFmd(s, b, i, v, name) {
        s.intervalHolder.updateValueFromPro(0, b)
        s.intervalHolder.updateValueFromPro(1, i)
        s.intervalHolder.updateValueFromPro(2, v)
        // The calibrations placed as the editors place a typed value (a value alone leaves the
        // line folded in the video's corner under its label).
        s.diameterCalibrationLine.setValue(journey.fmdPxPerMm())
        s.diameterRoi.setData(Qt.point(320, 200), Qt.point(240, 110), 0)
        s.diameterRoi.visible = true
        s.diameterRoi.testValidity()
        s.dopplerEnabled = true
        s.dopplerXCalibrationLine.setValue(100)
        s.dopplerYCalibrationLine.setValue(1)
        var lines = [s.diameterCalibrationLine, s.dopplerXCalibrationLine, s.dopplerYCalibrationLine]
        for (var k = 0; k < lines.length; ++k)
            verify(lines[k].width > 0, lines[k].objectName + " placed")
        s.dopplerRoi.setData(Qt.point(320, 395), Qt.point(500, 120), 0)
        s.dopplerRoi.visible = true
        s.dopplerRoi.testValidity()
        tryVerify(function() { return s.recReady }, 10000, "ready to record")
        wait(200) // the ROI's hand-over to the plug-in
        shot(name + "_setup")
        tryVerify(function() { return !s.player.isPlaying() && s.player.mediaController.realPosition < 0.1 }, 10000)
        wait(300)
        mouseClick(child(s.statusBar, "startButton"))
        verify(s.dataRecHasStarted)
        wait(8000)
        shot(name + "_recording")
        tryVerify(function() { return !s.dataRecHasStarted }, 120000, "the clip ends")
        verify(!s.data_void)
        var save = child(s.statusBar, "saveButton")
        tryVerify(function() { return !save.disarmed }, 5000, "Save is armed")
        mouseClick(save)
        verify(s.savingDocument || s.data_saved, "Save takes the click")
        tryVerify(function() { return s.data_saved && s.lastdocsaved !== null }, 60000, "saved")
        var doc = s.lastdocsaved
        verify(doc.id > 0)
        verify(Math.abs(doc.fmd - fmdDilation) < 0.005, "fmd " + doc.fmd)
        compare(doc.baselineDuration, b)
        compare(doc.vasodilationDuration, v)
        verify(doc.maximumTimeDiameter > b + i && doc.maximumTimeDiameter <= b + i + v, "maximum at " + doc.maximumTimeDiameter)
        compare(journey.value("SELECT document_type FROM documents WHERE id = ?", [doc.id]), doc.getDocumentType())
        shot(name + "_saved")
        return doc
    }

    property int fmdDocumentId: -1
    property int fmdStudyId: -1
    property int gtnDocumentId: -1
    property int gtnStudyId: -1
    property real fmdValue: 0

    function test_10_fmdStudy() {
        step(10)
        clickToScreen(child(screen(), "homeButton"), "dashboard")
        var s = newFmdStudy("brachial_fmd.mp4", 15.6, 5, 2)
        compare(s.analysisMode, "FMD")
        var doc = analyseFmd(s, 5, 2, 8, "14_fmd")
        compare(doc.getDocumentType(), "FMD")
        compare(doc.ischemiaDuration, 2)
        fmdDocumentId = doc.id
        fmdStudyId = FMD.currentStudy.id
        fmdValue = doc.fmd
        stepDone()
    }

    // The nitroglycerine examination: the same path with the Vasodilation type chosen on the timeline.
    function test_11_gtnStudy() {
        step(11)
        clickToScreen(child(screen().statusBar, "homeButton"), "dashboard")
        var s = newFmdStudy("brachial_gtn.mp4", 14.6, 5, 0)
        var combo = s.setupPanel.analysisModeSelectionCombo
        combo.currentIndex = 1
        combo.activated(1)
        compare(s.analysisMode, "GTN")
        var doc = analyseFmd(s, 5, 0, 9, "15_gtn")
        compare(doc.getDocumentType(), "Vasodilation")
        gtnDocumentId = doc.id
        gtnStudyId = FMD.currentStudy.id
        stepDone()
    }

    // The documents view of the archive with the row of a document selected.
    function selectDocument(documentId) {
        var panel = screen().studiesPanel
        if (!panel.showingDocuments) {
            mouseClick(child(panel, "documentsSwitch"))
            tryVerify(function() { return panel.showingDocuments })
        }
        var row = -1
        tryVerify(function() {
            for (var r = 0; r < documentFilter.count; ++r)
                if (documentFilter.get(r).document_id === documentId)
                    row = r
            return row >= 0
        }, 5000, "document " + documentId + " in the archive")
        child(panel, "documentsTable").table.selectOnly(row)
        var buttons = child(panel, "documentsButtons")
        var doc = buttons.getCurrentDocument()
        compare(doc.id, documentId)
        return doc
    }

    // A document's PDF report from the archive; its text.
    function documentReport(documentId, file) {
        var doc = selectDocument(documentId)
        var buttons = child(screen().studiesPanel, "documentsButtons")
        var dialog = child(buttons, "exportCompletedDialog")
        buttons.pendingType = "PDF"
        buttons.pendingExport = doc
        buttons.runSinglePdf(journey.url(file))
        tryVerify(function() { return dialog.opened }, 90000, "the report is printed")
        compare(dialog.text, "Export successfully completed!")
        dialog.close()
        tryVerify(function() { return !dialog.opened && !child(buttons, "progressExporting").visible })
        var text = journey.pdfText(journey.path(file))
        verify(text.indexOf("Journeyman") >= 0 && text.indexOf("JOURNEY-001") >= 0, text)
        return { "doc": doc, "text": text }
    }

    // The FMD and GTN documents' PDF reports from the archive's documents view: the patient and
    // the values the documents hold.
    function test_12_fmdReports() {
        step(12)
        clickToScreen(child(screen().statusBar, "homeButton"), "dashboard")
        var archive = clickToScreen(child(screen(), "archiveButton"), "archive")
        // The studies panel comes after the archive's first frame.
        tryVerify(function() { return archive.studiesPanel !== null && archive.studiesPanel.fullyLoaded }, 10000)
        var panel = archive.studiesPanel
        var fmd = documentReport(fmdDocumentId, "fmd_report.pdf")
        verify(fmd.text.indexOf("FMD") >= 0, fmd.text)
        verify(fmd.text.indexOf((fmdValue * 100).toFixed(2)) >= 0, "FMD " + fmdValue + " in\n" + fmd.text)
        var gtn = documentReport(gtnDocumentId, "gtn_report.pdf")
        var values = [[gtn.doc.fmd * 100, 2], [gtn.doc.baselineDiameter, 3], [gtn.doc.maximumDiameter, 3],
                      [gtn.doc.maximumTimeDiameter, 1]]
        verify(gtn.text.indexOf("Vasodilation") >= 0, gtn.text)
        verify(gtn.doc.fmd > 0.05, "vasodilation " + gtn.doc.fmd)
        for (var i = 0; i < values.length; ++i)
            verify(gtn.text.indexOf(values[i][0].toFixed(values[i][1])) >= 0, values[i][0] + " in\n" + gtn.text)
        stepDone()
    }

    // A document's review opened from the archive's documents view.
    function openReview(documentId, title) {
        selectDocument(documentId)
        var w = child(screen().studiesPanel, "documentsButtons").openCurrentDocumentReview()
        verify(w, "the review opens")
        tryCompare(w.reviewLoader, "status", Loader.Ready, 10000)
        var review = w.reviewLoader.item
        tryVerify(function() { return review.bLoadedDocument }, 10000)
        compare(review.title, title)
        tryVerify(function() { return !review.modifiedDocument }, 10000, "loaded unmodified")
        return w
    }

    // A guide dragged by `dy` pixels down and `dx` right from the middle of its line.
    function dragGuide(guide, dx, dy) {
        verify(guide.visible && guide.enabled, guide.objectName)
        var line = child(guide, "guideLine")
        var x = line.width / 2, y = line.height / 2
        mousePress(line, x, y)
        mouseMove(line, x + dx / 2, y + dy / 2, 10)
        mouseMove(line, x + dx, y + dy, 10)
        mouseRelease(line, x + dx, y + dy)
    }

    // The review's values after a guide was dragged, saved: what the archive holds is what the
    // screen showed, and the document class computes the same results from it.
    function saveReview(w, studyId, documentId, names) {
        var review = w.reviewLoader.item
        verify(review.modifiedDocument)
        var shown = {}
        for (var i = 0; i < names.length; ++i)
            shown[names[i]] = review[names[i]]
        compare(child(review.dataPanel, "fmdText").text, (review.fmd * 100).toFixed(2) + " %")
        mouseClick(child(review, "saveButton"))
        tryVerify(function() { return !review.modifiedDocument }, 5000, "saved")
        var stored = journey.storedDocument(FMD, studyId, documentId, false)
        var computed = journey.storedDocument(FMD, studyId, documentId, true)
        for (i = 0; i < names.length; ++i) {
            fuzzyCompare(stored[names[i]], shown[names[i]], 1e-9, "stored " + names[i])
            fuzzyCompare(computed[names[i]], shown[names[i]], 1e-9, "as the class computes " + names[i])
        }
        w.close()
        tryVerify(function() { return !w || !w.visible })
        return stored
    }

    // The FMD review: the maximum diameter's time dragged back; the maximum follows the curve
    // there and FMD follows the maximum.
    function test_13_fmdReview() {
        step(13)
        var w = openReview(fmdDocumentId, "FMD - Review")
        var review = w.reviewLoader.item
        fuzzyCompare(review.fmd, fmdValue, 1e-9)
        var t0 = review.maximumTimeDiameter, max0 = review.maximumDiameter
        var graph = review.graphs.meanGraph
        shot("18_fmd_review", w.contentItem)
        dragGuide(review.graphs.maximumTimeDiameterLine, graph.timeToPx(t0 - 3) - graph.timeToPx(t0), 20)
        verify(review.maximumTimeDiameter < t0 - 1 && review.maximumTimeDiameter >= review.timings[1],
               "maximum time " + t0 + " -> " + review.maximumTimeDiameter)
        fuzzyCompare(review.maximumDiameter, review.meanDiameterData.valueAt(review.maximumTimeDiameter), 1e-12)
        verify(review.maximumDiameter < max0, "maximum " + max0 + " -> " + review.maximumDiameter)
        verify(review.fmd < fmdValue, "FMD " + fmdValue + " -> " + review.fmd)
        compare(child(child(review.dataPanel, "maximumTimeRow"), "value").text, review.maximumTimeDiameter.toFixed(1))
        shot("19_fmd_review_guide", w.contentItem)
        saveReview(w, fmdStudyId, fmdDocumentId, ["maximumTimeDiameter", "maximumDiameter", "baselineDiameter", "fmd", "fmdr",
                                                  "areaVasodilationToMaxShear"])
        stepDone()
    }

    // The GTN review: the MAXIMUM guide dragged down; the vasodilation follows.
    function test_14_gtnReview() {
        step(14)
        var w = openReview(gtnDocumentId, "Vasodilation - Review")
        var review = w.reviewLoader.item
        var fmd0 = review.fmd, max0 = review.maximumDiameter
        dragGuide(review.graphs.maximumGuide, 0, 15)
        verify(review.maximumDiameter < max0 - 0.005, "maximum " + max0 + " -> " + review.maximumDiameter)
        verify(review.fmd < fmd0, "vasodilation " + fmd0 + " -> " + review.fmd)
        fuzzyCompare(review.fmd, review.maximumDiameter / review.baselineDiameter - 1, 1e-9)
        shot("20_gtn_review_guide", w.contentItem)
        saveReview(w, gtnStudyId, gtnDocumentId, ["maximumDiameter", "baselineDiameter", "fmd"])
        stepDone()
    }
}
