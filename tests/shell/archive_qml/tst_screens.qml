import QtQuick 2.15
import QtTest 1.15

// The single-study window and its sheet, the media windows, the review window, the settings
// screen and the password window, over rows written by the test.
TestCase {
    id: test
    name: "Screens"
    when: windowShown
    visible: true
    width: 1024
    height: 768

    readonly property string alpha: "{11111111-2222-4333-8444-555555555555}"
    property var ids: ({})
    property var windows: []

    // Where the review window loads a re-analysis (the main window's loader in the program).
    Loader { id: mainLoader }

    function init() {
        archiveFixture.clear()
        verify(authenticationManager.login("doziv", "lumevia"))
        var inst = archiveFixture.addInstitute("North")
        var p1 = archiveFixture.addPatient("P1", "Ann", "Lee", "F", "")
        ids = { "s": [], "institute": inst }
        for (var i = 0; i < 3; ++i)
            ids.s.push(archiveFixture.addStudy("S2020010100000" + i, alpha, p1, inst, "2020-01-0" + (i + 1) + "T10:00:00.000Z", "AlphaType"))
        studyFilter.conditions = []
        studyFilter.innerClause = ""
        studyFilter.sortColumn = "study_creation_date"
        studyFilter.sortOrder = Qt.AscendingOrder
        studyFilter.refresh()
        mainLoader.source = ""
    }

    function cleanup() {
        for (var i = 0; i < windows.length; ++i)
            if (windows[i])
                windows[i].destroy()
        windows = []
        mainItem.addDocumentWindowComponent = null
        wait(0)
        authenticationManager.logout()
        settingsManager.resetGeneralSettings()
    }

    function openWindow(file, properties) {
        var component = Qt.createComponent("qrc:/qml/" + file)
        compare(component.status, Component.Ready, component.errorString())
        var window = component.createObject(test, properties)
        verify(window)
        windows.push(window)
        return window
    }

    function singleStudy(row) {
        var record = studyFilter.get(row)
        var w = openWindow("SingleStudy.qml", { "studies_model": studyFilter, "study_idx": row,
                                               "currentPlugin": pluginManager.getPlugin(alpha),
                                               "currentStudyId": record.study_id, "currentStudy": record })
        w.show()
        tryVerify(function() { return w.studyView.study !== null && w.studyView.study.id === record.study_id })
        return w
    }

    // Visible texts below an item that are cut (elided) at their width.
    function cutTexts(item) {
        var out = []
        var children = item.children || []
        for (var i = 0; i < children.length; ++i) {
            var c = children[i]
            if (!c.visible)
                continue
            if (c.truncated === true && String(c.text) !== "")
                out.push(c.text)
            out = out.concat(cutTexts(c))
        }
        return out
    }

    // The study window at its 1024 width: the documents table shows every cell and header whole,
    // the modification date with its minutes included (a column of its own value function).
    function test_studyWindowDocumentsReadInFull() {
        var p = archiveFixture.addPatient("PD", "Dora", "Day", "F", "1950-01-01")
        var s = archiveFixture.addStudy("S20241028080309", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2024-10-28T08:03:09.000Z", "FakeType")
        var d = archiveFixture.addDocument(s, "D202410280803090", "FakeDocument", "2024-10-28T08:03:09.000Z")
        archiveFixture.linkTag(d, -1)
        studyFilter.refresh()
        var row = -1
        for (var i = 0; i < studyFilter.count; ++i)
            if (studyFilter.get(i).study_id === s)
                row = i
        verify(row >= 0)
        var w = openWindow("SingleStudy.qml", { "studies_model": studyFilter, "study_idx": row,
                                               "currentPlugin": archiveFixture.fakeModule,
                                               "currentStudyId": s, "currentStudy": studyFilter.get(row) })
        w.show()
        tryVerify(function() { return w.studyView.study !== null && w.studyView.study.id === s })
        compare(w.width, 1024)
        var table = w.studyView.documentsTable.table
        tryVerify(function() { return table.rowCount === 1 && table.contentWidths.length === table.columns.length })
        wait(50)
        compare(cutTexts(table), [])
        verify(table.contentWidth <= table.width + 1, "no sideways scrolling")
    }

    // A row selected alone shows the document's preview and picture, read away from the GUI
    // thread: the document itself stays unread, the preview is stored for the next time.
    function test_rowShowsPreviewAndPictureUnread() {
        var p = archiveFixture.addPatient("PR", "Rita", "Row", "F", "1960-01-01")
        var s = archiveFixture.addStudy("S20241028080310", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2024-10-28T08:03:10.000Z", "FakeType")
        var d = archiveFixture.addReadableDocument(s, "row", 2.5, 40)
        verify(d > 0)
        studyFilter.refresh()
        var row = -1
        for (var i = 0; i < studyFilter.count; ++i)
            if (studyFilter.get(i).study_id === s)
                row = i
        verify(row >= 0)
        var w = openWindow("SingleStudy.qml", { "studies_model": studyFilter, "study_idx": row,
                                               "currentPlugin": archiveFixture.fakeModule,
                                               "currentStudyId": s, "currentStudy": studyFilter.get(row) })
        w.show()
        tryVerify(function() { return w.studyView.study !== null && w.studyView.study.id === s })
        var documents = w.studyView.documentsTable
        tryCompare(documents.table, "rowCount", 1)
        compare(docPreviewsFilter.getPreview(d), "")
        documents.table.selectOnly(0)
        tryCompare(documents, "previewText", "<p>row: 2.5</p>", 5000)
        var picture = findChild(documents.table, "documentPicture")
        verify(picture)
        tryCompare(picture, "resolution", Qt.size(40, 40), 5000)
        verify(!documents.currentDocumentLoaded())
        compare(docPreviewsFilter.getPreview(d), "<p>row: 2.5</p>")
    }

    // The study loaded anew under the selected row (as when its review closes after a save): the
    // row shows its picture and preview again instead of an empty box, also when the review had
    // read the document and handed it to the table.
    function test_rowPictureStaysWhenTheStudyIsLoadedAgain_data() {
        return [{ "tag": "row only", "read": false }, { "tag": "document read by its review", "read": true }]
    }
    function test_rowPictureStaysWhenTheStudyIsLoadedAgain(data) {
        var p = archiveFixture.addPatient("PQ", "Rita", "Again", "F", "1960-01-01")
        var s = archiveFixture.addStudy("S20241028080311", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2024-10-28T08:03:11.000Z", "FakeType")
        var d = archiveFixture.addReadableDocument(s, "again", 3.5, 40)
        verify(d > 0)
        studyFilter.refresh()
        var row = -1
        for (var i = 0; i < studyFilter.count; ++i)
            if (studyFilter.get(i).study_id === s)
                row = i
        verify(row >= 0)
        var w = openWindow("SingleStudy.qml", { "studies_model": studyFilter, "study_idx": row,
                                               "currentPlugin": archiveFixture.fakeModule,
                                               "currentStudyId": s, "currentStudy": studyFilter.get(row) })
        w.show()
        tryVerify(function() { return w.studyView.study !== null && w.studyView.study.id === s })
        var documents = w.studyView.documentsTable
        tryCompare(documents.table, "rowCount", 1)
        documents.table.selectOnly(0)
        var picture = findChild(documents.table, "documentPicture")
        tryCompare(picture, "resolution", Qt.size(40, 40), 5000)
        var before = w.studyView.study
        if (data.read) {
            var read = before.getDocumentFromId(d)
            verify(read.load(d))
            documents.currentDocument = read
            verify(documents.currentDocumentLoaded())
        }
        w.reloadStudy()
        tryVerify(function() { return w.studyView.study !== before })
        tryCompare(documents, "previewText", "<p>again: 3.5</p>", 5000)
        picture = findChild(documents.table, "documentPicture")
        tryCompare(picture, "resolution", Qt.size(40, 40), 5000)
        compare(documents.currentDocumentID, d)
        compare(documents.table.selectedCount, 1)
    }

    // Pictures of the study window for scripts/show_study_row_after_review.sh: the selected row
    // after its document was tagged and saved in its review and the study was loaded anew.
    function test_zz_studyRowPictures() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_study_row_after_review.sh")
        var p = archiveFixture.addPatient("PS", "Sara", "Shot", "F", "1960-01-01")
        var s = archiveFixture.addStudy("S20241028080312", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2024-10-28T08:03:12.000Z", "FakeType")
        var d = archiveFixture.addReadableDocument(s, "tagged", 4.5, 40)
        archiveFixture.addReadableDocument(s, "other", 1.5, 40)
        studyFilter.refresh()
        var row = -1
        for (var i = 0; i < studyFilter.count; ++i)
            if (studyFilter.get(i).study_id === s)
                row = i
        var w = openWindow("SingleStudy.qml", { "studies_model": studyFilter, "study_idx": row,
                                               "currentPlugin": archiveFixture.fakeModule,
                                               "currentStudyId": s, "currentStudy": studyFilter.get(row) })
        w.show()
        tryVerify(function() { return w.studyView.study !== null && w.studyView.study.id === s })
        var documents = w.studyView.documentsTable
        tryCompare(documents.table, "rowCount", 2)
        documents.table.selectOnly(0)
        tryCompare(documents, "previewText", "<p>tagged: 4.5</p>", 5000)
        // The review reads the document, the operator tags it and saves, the review closes.
        var read = w.studyView.study.getDocumentFromId(d)
        verify(read.load(d))
        documents.currentDocument = read
        verify(read.saveWithTags([-1, -3]), read.lastError())
        var before = w.studyView.study
        w.reloadStudy()
        tryVerify(function() { return w.studyView.study !== before })
        tryCompare(documents, "previewText", "<p>tagged: 4.5</p>", 5000)
        wait(500)
        grabImage(w.contentItem).save(archiveFixture.shotFolder + "/study_row_after_review.png")
    }

    // Pictures of the study window for scripts/show_study_report_notice.sh: its study report being
    // written, then written while one of the study's documents could not be read.
    function test_zz_studyReportNoticePicture() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_study_report_notice.sh")
        var p = archiveFixture.addPatient("PQ", "Paola", "Quinto", "F", "1958-03-02")
        var s = archiveFixture.addStudy("S20241104091500", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2024-11-04T09:15:00.000Z", "FakeType")
        archiveFixture.addReadableDocument(s, "left", 0.7, 40)
        archiveFixture.addReadableDocument(s, "right", 0.8, 40)
        studyFilter.refresh()
        var row = -1
        for (var i = 0; i < studyFilter.count; ++i)
            if (studyFilter.get(i).study_id === s)
                row = i
        var w = openWindow("SingleStudy.qml", { "studies_model": studyFilter, "study_idx": row,
                                               "currentPlugin": archiveFixture.fakeModule,
                                               "currentStudyId": s, "currentStudy": studyFilter.get(row) })
        w.show()
        tryVerify(function() { return w.studyView.study !== null && w.studyView.study.id === s })
        var plugin = reportPluginComponent.createObject(test, {
            "notice": "These documents could not be read; the report lists them without values:\n"
                      + "doc ID: " + w.studyView.study.documents[1].id_lmv
                      + " (The document's data file is damaged or incomplete.)\n" })
        w.studyView.currentPlugin = plugin
        w.studyView.runReport("file:///nowhere/report.pdf")
        // While it is being written, once its dialog has faded in.
        wait(450)
        verify(findChild(w.studyView, "progressReport").visible)
        grabImage(w.contentItem).save(archiveFixture.shotFolder + "/study_report_writing.png")
        plugin.exportStudyReportComplete(true)
        tryCompare(findChild(w.studyView, "fileExportCompleted"), "opened", true)
        wait(600)
        grabImage(w.contentItem).save(archiveFixture.shotFolder + "/study_report_notice.png")
    }

    // Picture of the study window for scripts/show_refused_deletion.sh: a deletion refused while
    // another program held the archive's write lock.
    function test_zz_refusedDeletionPicture() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_refused_deletion.sh")
        var w = singleStudy(1)
        verify(archiveFixture.holdWriteLock(true))
        w.studyView.deleteStudy()
        verify(archiveFixture.holdWriteLock(false))
        tryCompare(findChild(w.studyView, "errorGeneric"), "opened", true)
        wait(600)
        grabImage(w.contentItem).save(archiveFixture.shotFolder + "/study_deletion_refused.png")
    }

    // Previous stops at the first row, next at the last.
    function test_previousNextBounds() {
        var w = singleStudy(0)
        w.previousPressed()
        compare(w.study_idx, 0)
        verify(!findChild(w.contentItem, "previousStudyButton").visible)
        w.nextPressed()
        w.nextPressed()
        compare(w.study_idx, 2)
        compare(w.studyView.study.id, ids.s[2])
        verify(!findChild(w.contentItem, "nextStudyButton").visible)
        w.nextPressed()
        compare(w.study_idx, 2)
    }

    // Stepping onto a study of another module loads it with that module: the documents bar counts
    // each study's own documents.
    function test_stepAcrossModulesCountsEachStudysDocuments() {
        var beta = "{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}"
        var p = archiveFixture.addPatient("PB", "Bea", "Bo", "F", "")
        var sb = archiveFixture.addStudy("S20200101000009", beta, p, ids.institute, "2020-01-09T10:00:00.000Z", "BetaType")
        archiveFixture.addDocument(sb, "D20200101000091", "BetaDoc", "2020-01-09T10:00:00.000Z")
        archiveFixture.addDocument(sb, "D20200101000092", "BetaDoc", "2020-01-09T10:00:00.000Z")
        archiveFixture.addDocument(ids.s[2], "D20200101000031", "AlphaDoc", "2020-01-03T10:00:00.000Z")
        studyFilter.refresh()
        var w = singleStudy(2)
        var label = findChild(w.contentItem, "selectAllDocuments")
        tryCompare(label, "label", "0/1")
        w.nextPressed()
        compare(w.studyView.study.id, sb)
        tryCompare(label, "label", "0/2")
        w.previousPressed()
        compare(w.studyView.study.id, ids.s[2])
        tryCompare(label, "label", "0/1")
    }

    // The study window's "+": the window closes and the add-document window lists the study's
    // files; with none chosen "Choose Selected" is off and says so; a new still image of the study
    // leads to the review page.
    function test_newDocumentFromTheStudyWindow() {
        var s = ids.s[0]
        verify(archiveFixture.addFile(s, "clip", "211105140709123", "avi", "clip211105140709123.avi") > 0)
        verify(archiveFixture.addFile(s, "still", "211105140709124", "png", "still211105140709124.png") > 0)
        mainItem.addDocumentWindowComponent = Qt.createComponent("qrc:/qml/AddDocumentWindow.qml")
        compare(mainItem.addDocumentWindowComponent.status, Component.Ready, mainItem.addDocumentWindowComponent.errorString())
        var warnings = qmlWarnings.count
        var w = singleStudy(0)
        var plus = findChild(w.contentItem, "newDocumentButton")
        tryVerify(function() { return plus.visible && plus.enabled })
        mouseClick(plus)
        var wizard = null
        tryVerify(function() { wizard = findChild(mainItem, "studyCreationWindow"); return wizard !== null && wizard.visible })
        tryVerify(function() { return !w.visible })
        // The study window and its sheet go (deleted a moment later): the wizard's study stays.
        windows = []
        wait(100)
        verify(wizard.study !== null)
        compare(wizard.study.id, s)
        compare(wizard.currentPageName(), "files")
        var page = wizard.stack.currentItem
        compare(findChild(page, "fileList").count, 2)
        var choose = findChild(page, "chooseSelected")
        verify(!choose.enabled)
        compare(findChild(page, "filesHint").text, "Select a file in the list, or choose New ...")
        findChild(page, "newFileButton").clicked()
        compare(wizard.currentPageName(), "type")
        wizard.chooseModality("AlphaImage")
        compare(wizard.currentPageName(), "source")
        verify(wizard.chooseFile("file:///data/new_still.png"))
        compare(wizard.sourceType, "Image file")
        compare(wizard.currentPageName(), "review")
        compare(wizard.study.files.length, 2)
        compare(qmlWarnings.count, warnings)
        // Closed, the wizard goes by itself.
        wizard.close()
        tryVerify(function() { return findChild(mainItem, "studyCreationWindow") === null })
    }

    // Deleting the last row's study closes the window; another row's moves the next one in.
    function test_deleteFromTheSheet() {
        var w = singleStudy(1)
        w.studyView.deleteStudy()
        compare(archiveFixture.count("studies"), 2)
        verify(w.visible)
        compare(w.study_idx, 1)
        compare(w.studyView.study.id, ids.s[2])
        w.studyView.deleteStudy()
        compare(archiveFixture.count("studies"), 1)
        tryVerify(function() { return !w.visible })
    }

    // A deletion the archive refuses keeps the study and its window, and the sheet says why; the
    // next try, once the archive lets it, deletes. (Only the log said it.)
    function test_refusedDeletionSaysWhy_data() {
        return [{ tag: "archive busy", fault: "busy", reason: "another program is using the archive" },
                { tag: "statement fails", fault: "refuse", reason: "database or disk is full" }]
    }
    function test_refusedDeletionSaysWhy(data) {
        var w = singleStudy(1)
        var sheet = w.studyView
        if (data.fault === "busy")
            verify(archiveFixture.holdWriteLock(true))
        else
            verify(archiveFixture.exec("CREATE TRIGGER refuse BEFORE DELETE ON studies BEGIN "
                                       + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
        sheet.deleteStudy()
        verify(archiveFixture.holdWriteLock(false))
        verify(archiveFixture.exec("DROP TRIGGER IF EXISTS refuse"))
        compare(archiveFixture.count("studies"), 3)
        verify(w.visible)
        compare(sheet.study.id, ids.s[1])
        var error = findChild(sheet, "errorGeneric")
        tryCompare(error, "visible", true)
        verify(error.text.indexOf("The study was not deleted.\nThe archive could not be written") >= 0, error.text)
        verify(error.text.indexOf(data.reason) >= 0, error.text)
        error.close()
        sheet.deleteStudy()
        compare(archiveFixture.count("studies"), 2)
        verify(!error.visible)
    }

    function test_notesCutAt250() {
        var w = singleStudy(0)
        var sheet = w.studyView
        sheet.beginNote()
        verify(sheet.editingNote)
        sheet.noteArea.text = new Array(261).join("n")
        compare(sheet.noteArea.text.length, 250)
        compare(findChild(sheet, "noteCounter").text, "0")
        sheet.updateNotes(sheet.noteArea.text)
        verify(!sheet.editingNote)
        compare(sheet.study.notes.length, 250)
        // Cancel puts the text before editing back.
        sheet.beginNote()
        sheet.noteArea.text = "changed"
        sheet.cancelNotes()
        compare(sheet.study.notes.length, 250)
    }

    // A note the archive refuses is not taken for saved: it stays in the editor and the sheet
    // says why; the stored note is the one before.
    function test_refusedNoteStaysInTheEditor() {
        var w = singleStudy(0)
        var sheet = w.studyView
        var before = sheet.study.notes
        sheet.beginNote()
        sheet.noteArea.text = "refused note"
        verify(archiveFixture.exec("CREATE TRIGGER full BEFORE UPDATE ON studies BEGIN "
                                   + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
        sheet.updateNotes(sheet.noteArea.text)
        verify(archiveFixture.exec("DROP TRIGGER full"))
        verify(sheet.editingNote)
        compare(sheet.noteArea.text, "refused note")
        compare(sheet.study.notes, before)
        var error = findChild(sheet, "errorGeneric")
        tryCompare(error, "visible", true)
        verify(error.text.indexOf("database or disk is full") >= 0, error.text)
        error.close()
        sheet.updateNotes(sheet.noteArea.text)
        verify(!sheet.editingNote)
        compare(sheet.study.notes, "refused note")
    }

    // A click on the study window's note, then keys typed into it.
    function typeNote(w, text) {
        if (!w.active) {
            w.requestActivate()
            tryVerify(function() { return w.active }, 5000, "the study window takes the keys")
        }
        waitForRendering(w.contentItem)
        mouseClick(w.studyView.noteArea)
        verify(w.studyView.editingNote)
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // A note typed and not saved: the window's close button, Back and the arrows ask first, as a
    // form with changes does. No keeps the window, the study and the typed note; Yes puts the
    // stored note back and goes on. Nothing typed, or the note saved, goes on without a question.
    function test_unsavedNoteAsksBeforeLeaving_data() {
        return [{ tag: "close button", leave: "close", typed: "typed note" },
                { tag: "back", leave: "back", typed: "typed note" },
                { tag: "next arrow", leave: "next", typed: "typed note" },
                { tag: "previous arrow", leave: "previous", typed: "typed note" },
                { tag: "nothing typed", leave: "next", typed: "" },
                { tag: "note saved", leave: "close", typed: "saved note", save: true }]
    }
    function test_unsavedNoteAsksBeforeLeaving(data) {
        var w = singleStudy(1)
        var sheet = w.studyView
        var dialog = findChild(sheet, "discardNoteDialog")
        var leave = function() {
            if (data.leave === "close")
                w.close()
            else if (data.leave === "back")
                w.backPressed()
            else
                mouseClick(findChild(w.contentItem, data.leave === "next" ? "nextStudyButton" : "previousStudyButton"))
        }
        typeNote(w, data.typed)
        compare(sheet.noteArea.text, data.typed)
        if (data.save)
            mouseClick(findChild(sheet, "noteSave"))
        var asks = data.typed !== "" && !data.save
        if (asks) {
            leave()
            tryVerify(function() { return dialog.opened }, 3000, "the question opens")
            compare(dialog.title, "Discard changes?")
            compare(dialog.text, "Are you sure you want to discard changes?")
            mouseClick(findChild(dialog.contentItem, "dialogNo"))
            tryVerify(function() { return !dialog.visible })
            verify(w.visible)
            compare(w.study_idx, 1)
            compare(sheet.study.id, ids.s[1])
            verify(sheet.editingNote)
            compare(sheet.noteArea.text, data.typed)
            leave()
            tryVerify(function() { return dialog.opened }, 3000, "asked again")
            mouseClick(findChild(dialog.contentItem, "dialogYes"))
        } else {
            leave()
            wait(50)
            verify(!dialog.visible)
        }
        if (data.leave === "close" || data.leave === "back") {
            tryVerify(function() { return !w.visible }, 3000, "the window closes")
            // Closed, the window deletes itself.
            windows = []
        } else {
            var index = data.leave === "next" ? 2 : 0
            compare(w.study_idx, index)
            compare(sheet.study.id, ids.s[index])
            verify(!sheet.editingNote)
            compare(sheet.noteArea.text, "")
        }
        if (data.typed !== "")
            compare(archiveFixture.count("studies WHERE notes = '" + data.typed + "'"), data.save ? 1 : 0)
    }

    // "+" closes the study window for the new document's: with a note typed and not saved it asks
    // first, as the close button does. No keeps the window and the typed note, and opens nothing;
    // Yes puts the stored note back and opens the add-document window on the study.
    function test_newDocumentAsksForATypedNote() {
        mainItem.addDocumentWindowComponent = Qt.createComponent("qrc:/qml/AddDocumentWindow.qml")
        compare(mainItem.addDocumentWindowComponent.status, Component.Ready, mainItem.addDocumentWindowComponent.errorString())
        var w = singleStudy(1)
        var sheet = w.studyView
        var dialog = findChild(sheet, "discardNoteDialog")
        var plus = findChild(w.contentItem, "newDocumentButton")
        tryVerify(function() { return plus.visible && plus.enabled })
        typeNote(w, "typed note")
        mouseClick(plus)
        tryVerify(function() { return dialog.opened }, 3000, "the question opens")
        compare(dialog.title, "Discard changes?")
        compare(dialog.text, "Are you sure you want to discard changes?")
        mouseClick(findChild(dialog.contentItem, "dialogNo"))
        tryVerify(function() { return !dialog.visible })
        wait(50)
        verify(w.visible)
        compare(findChild(mainItem, "studyCreationWindow"), null)
        verify(sheet.editingNote)
        compare(sheet.noteArea.text, "typed note")

        mouseClick(plus)
        tryVerify(function() { return dialog.opened }, 3000, "asked again")
        if (archiveFixture.shotFolder !== "") {
            wait(600)
            grabImage(w.contentItem).save(archiveFixture.shotFolder + "/study_note_question_new_document.png")
        }
        mouseClick(findChild(dialog.contentItem, "dialogYes"))
        var wizard = null
        tryVerify(function() { wizard = findChild(mainItem, "studyCreationWindow"); return wizard !== null && wizard.visible })
        tryVerify(function() { return !w.visible })
        windows = []
        wait(100)
        compare(wizard.study.id, ids.s[1])
        compare(archiveFixture.count("studies WHERE notes = 'typed note'"), 0)
        wizard.close()
        tryVerify(function() { return findChild(mainItem, "studyCreationWindow") === null })
    }

    // The study read again while its note is being typed (a review window closed over it): the
    // typed note stays in the editor. The study deleted from the sheet closes the window without
    // asking about the note: there is no study left to keep it for.
    function test_typedNoteSurvivesReadingTheStudyAgain() {
        var w = singleStudy(2)
        var sheet = w.studyView
        sheet.beginNote()
        sheet.noteArea.text = "typed note"
        var before = sheet.study
        w.reloadStudy()
        verify(sheet.study !== before, "read again")
        verify(sheet.editingNote)
        compare(sheet.noteArea.text, "typed note")
        verify(sheet.noteUnsaved)
        var dialog = findChild(sheet, "discardNoteDialog")
        sheet.deleteStudy()
        verify(!dialog.visible)
        tryVerify(function() { return !w.visible }, 3000, "the window closes")
        windows = []
        compare(archiveFixture.count("studies"), 2)
    }

    // Picture of the study window for scripts/show_note_question.sh: the question over a typed note
    // when the window's close button is clicked.
    function test_zz_noteQuestionPicture() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_note_question.sh")
        var w = singleStudy(1)
        var sheet = w.studyView
        typeNote(w, "Check the left bulb again at the next visit")
        w.close()
        var dialog = findChild(sheet, "discardNoteDialog")
        tryCompare(dialog, "opened", true)
        wait(600)
        grabImage(w.contentItem).save(archiveFixture.shotFolder + "/study_note_question.png")
    }

    // A protocol deleted after it was listed is not attached: no chip, and the sheet says why.
    function test_deletedProtocolIsNotAttached() {
        var w = singleStudy(0)
        var sheet = w.studyView
        var protocol = archiveFixture.addProtocol("chosen, then deleted")
        verify(archiveFixture.exec("DELETE FROM protocols WHERE id = " + protocol))
        var chips = sheet.protocolChips.length
        sheet.addProtocolToStudy({ "id": protocol, "name": "chosen, then deleted" })
        compare(sheet.protocolChips.length, chips)
        compare(protocolsFilter.countProtocolsForStudy(String(sheet.study.id)), chips)
        var error = findChild(sheet, "errorGeneric")
        tryCompare(error, "visible", true)
        verify(error.text.indexOf("deleted meanwhile") >= 0, error.text)
        error.close()
    }

    function mediaTiles(item, found) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.objectName === "mediaTile")
                found.push(child)
            mediaTiles(child, found)
        }
        return found
    }

    // Files lost from the study's folder show as such (an unfinished recording as incomplete),
    // and a click says what became of them instead of opening them.
    function test_lostFilesAreShown() {
        var p = archiveFixture.addPatient("PL", "Lia", "Lo", "F", "1950-01-01")
        var s = archiveFixture.addStudy("S20210101000009", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2021-01-01T10:00:00.000Z", "FakeType")
        verify(archiveFixture.addFile(s, "clip", "211105140709123", "mp4", "clip211105140709123.mp4") > 0)
        verify(archiveFixture.addFile(s, "lost", "211105140709124", "mp4", "") > 0)
        verify(archiveFixture.addFile(s, "data", "211105140709125", "mp4", "data211105140709125.incomplete.mp4") > 0)
        var loader = createTemporaryObject(sheetComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var sheet = loader.item
        sheet.currentPlugin = archiveFixture.fakeModule
        sheet.fillEntity({ "study_id": s, "plugin_uuid": archiveFixture.fakeModuleUuid })
        var tiles
        tryVerify(function() { tiles = mediaTiles(sheet, []); return tiles.length === 3 })
        var expected = [["", "clip211105140709123.mp4"], ["Missing", "lost211105140709124.mp4"],
                        ["Incomplete", "data211105140709125.mp4"]]
        var dialog = findChild(sheet, "missingFileDialog")
        for (var i = 0; i < 3; ++i) {
            var state = findChild(tiles[i], "mediaTileState")
            compare(state.visible ? state.text : "", expected[i][0])
            compare(findChild(tiles[i], "mediaTileName").text, expected[i][1])
        }
        mouseClick(tiles[1])
        tryCompare(dialog, "opened", true)
        compare(dialog.text, "The file lost211105140709124.mp4 is missing from the study's folder.")
        dialog.close()
        tryCompare(dialog, "opened", false)
        mouseClick(tiles[2])
        tryCompare(dialog, "opened", true)
        compare(dialog.text, "The recording data211105140709125.mp4 could not be finished. What was recorded is kept "
                + "as data211105140709125.incomplete.mp4 in the study's folder.")
        dialog.close()
    }

    Component {
        id: sheetComponent
        Loader { width: 900; height: 700; source: "qrc:/qml/StudyView.qml" }
    }

    // Study report checks over a study of five documents.
    function test_reportChecks_data() {
        return [
            { tag: "no tagged document", tagged: 0, birth: "1950-01-01", dialog: "errorExportReport0", text: "" },
            { tag: "two of five, no birth date", tagged: 2, birth: "", dialog: "errorExportReport1",
              text: "The report will include only the 2 documents of the study that are associated with a system TAG\n\n"
                    + "The patient birth date is not present. Some data in the report will be missing." },
            { tag: "all fine", tagged: 5, birth: "1950-01-01", dialog: "", text: "" }
        ]
    }

    function test_reportChecks(data) {
        var p = archiveFixture.addPatient("PR", "Rita", "Ray", "F", data.birth)
        var s = archiveFixture.addStudy("S20210101000000", archiveFixture.fakeModuleUuid, p, ids.institute, "2021-01-01T10:00:00.000Z", "FakeType")
        for (var i = 0; i < 5; ++i) {
            var d = archiveFixture.addDocument(s, "D2021010100000" + i, "FakeDocument", "2021-01-01T10:00:00.000Z")
            if (i < data.tagged)
                archiveFixture.linkTag(d, -1 - (i % 6))
        }
        var loader = createTemporaryObject(sheetComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var sheet = loader.item
        sheet.currentPlugin = archiveFixture.fakeModule
        sheet.fillEntity({ "study_id": s, "plugin_uuid": archiveFixture.fakeModuleUuid })
        compare(sheet.study.documents.length, 5)
        sheet.saveReport()
        if (data.dialog === "") {
            verify(!findChild(sheet, "errorExportReport0").opened)
            verify(!findChild(sheet, "errorExportReport1").opened)
            return
        }
        tryVerify(function() { return findChild(sheet, data.dialog).opened })
        if (data.text !== "")
            compare(findChild(sheet, data.dialog).text, data.text)
    }

    // A study report written without the values of documents that could not be read says which
    // and why (a warning, whatever the success dialog's setting); a failed one says why it failed.
    function test_reportNotice_data() {
        var notice = "These documents could not be read; the report lists them without values:\n"
                + "doc ID: D20210101000003 (The document's data file is damaged or incomplete.)\n"
        return [
            { tag: "written, one document not read", ok: true, notice: notice, icon: 2,
              text: "Export successfully completed!\n\n" + notice },
            { tag: "failed", ok: false, notice: "", icon: 3, text: "An error occurred during export!\nThe disk is full." }
        ]
    }
    function test_reportNotice(data) {
        var p = archiveFixture.addPatient("PN", "Nina", "Neri", "F", "1950-01-01")
        var s = archiveFixture.addStudy("S20210101000011", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2021-01-01T10:00:00.000Z", "FakeType")
        var loader = createTemporaryObject(sheetComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var sheet = loader.item
        sheet.currentPlugin = archiveFixture.fakeModule
        sheet.fillEntity({ "study_id": s, "plugin_uuid": archiveFixture.fakeModuleUuid })
        var plugin = reportPluginComponent.createObject(test, { "notice": data.notice })
        sheet.currentPlugin = plugin
        sheet.runReport("file:///nowhere/report.pdf")
        compare(plugin.started, 1)
        // Being written until it ends (the session's first report starts the report writer).
        var writing = findChild(sheet, "progressReport")
        verify(writing.visible)
        compare(writing.displayedText, "Writing the study report...")
        plugin.exportStudyReportComplete(data.ok)
        var dialog = findChild(sheet, "fileExportCompleted")
        tryCompare(dialog, "opened", true)
        compare(dialog.icon, data.icon)
        compare(dialog.text, data.text)
        tryCompare(writing, "visible", false)
        dialog.close()
    }

    // A study report refused inside its call (the module says so with its completion): said once,
    // with why, and nothing left showing it as being written.
    function test_reportRefusedAtOnce() {
        var p = archiveFixture.addPatient("PR", "Rita", "Rossi", "F", "1950-01-01")
        var s = archiveFixture.addStudy("S20210101000012", archiveFixture.fakeModuleUuid, p, ids.institute,
                                        "2021-01-01T10:00:00.000Z", "FakeType")
        var loader = createTemporaryObject(sheetComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var sheet = loader.item
        sheet.currentPlugin = archiveFixture.fakeModule
        sheet.fillEntity({ "study_id": s, "plugin_uuid": archiveFixture.fakeModuleUuid })
        var plugin = refusingPluginComponent.createObject(test)
        sheet.currentPlugin = plugin
        var dialog = findChild(sheet, "fileExportCompleted")
        openedSpy.target = dialog
        openedSpy.clear()
        sheet.runReport("file:///nowhere/report.pdf")
        tryCompare(dialog, "opened", true)
        compare(dialog.icon, 3)
        compare(dialog.text, "An error occurred during export!\nThe disk is full.")
        verify(!findChild(sheet, "progressReport").visible)
        wait(100)
        compare(openedSpy.count, 1)
        dialog.close()
    }
    SignalSpy { id: openedSpy; signalName: "aboutToShow" }
    Component {
        id: refusingPluginComponent
        QtObject {
            signal exportStudyReportComplete(bool result)
            function exportStudyReport(study, url) { exportStudyReportComplete(false); return false }
            function exportStudyReportAvailable() { return true }
            function getPluginStudyExtension() { return "lmvs" }
            function studyReportNotice() { return "" }
            function reportError() { return "The disk is full." }
        }
    }
    Component {
        id: reportPluginComponent
        QtObject {
            property string notice: ""
            property int started: 0
            signal exportStudyReportComplete(bool result)
            function exportStudyReport(study, url) { started += 1; return true }
            function exportStudyReportAvailable() { return true }
            function getPluginStudyExtension() { return "lmvs" }
            function studyReportNotice() { return notice }
            function reportError() { return "The disk is full." }
        }
    }

    function test_mediaWindowsLoad() {
        var image = openWindow("ImagePlayerWindow.qml", {})
        compare(image.width, 820)
        compare(image.height, 670)
        verify(image.player)
        var video = openWindow("VideoPlayerWindow.qml", {})
        verify(video.player)
        compare(qmlWarnings.count, 0)
    }

    // A review screen stand-in: the properties the review window gives it.
    Component {
        id: fakeDocumentComponent
        QtObject {
            property int id: 77
            property string id_lmv: "D77"
            function getFile() { return null }
        }
    }
    Component {
        id: fakePluginComponent
        QtObject {
            property var currentStudy: null
            property var currentStudyFile: null
            function getPluginAnalysisQMLFile(modality) { return Qt.resolvedUrl("AnalysisStandIn.qml") }
        }
    }

    function reviewWindow() {
        var w = openWindow("ReviewWindow.qml", { "currentFile": Qt.resolvedUrl("ReviewStandIn.qml"),
                                                 "currentDocument": fakeDocumentComponent.createObject(test),
                                                 "currentStudy": null })
        tryCompare(w.reviewLoader, "status", Loader.Ready)
        return w
    }

    function test_reviewWindowLoadsTheScreen() {
        var w = reviewWindow()
        compare(w.reviewLoader.item.currentDocument.id, 77)
        compare(w.title, "Lumevia")
        compare(w.minimumHeight, 726)
        verify(!findChild(w.contentItem, "documentReadState").visible)
    }

    // The screen is made between frames: the window says so meanwhile.
    function test_reviewScreenMadeBetweenFrames() {
        var w = openWindow("ReviewWindow.qml", { "currentFile": Qt.resolvedUrl("ReviewStandIn.qml"),
                                                 "currentDocument": fakeDocumentComponent.createObject(test) })
        var text = findChild(w.contentItem, "documentReadText")
        compare(w.screenLoading, true)
        verify(findChild(w.contentItem, "documentReadState").visible)
        compare(text.text, "Opening the document...")
        tryCompare(w.reviewLoader, "status", Loader.Ready)
    }

    // Re-analysis loads the module's analysis screen in offline mode with the document's time.
    function test_reAnalysisOffline() {
        var w = reviewWindow()
        var plugin = fakePluginComponent.createObject(test)
        var dialog = findChild(w, "confirmDocumentReAnalize")
        dialog.plugin = plugin
        dialog.document = fakeDocumentComponent.createObject(test)
        dialog.study = { "id": 5 }
        dialog.study_modality = "Cine"
        dialog.time = 12.5
        dialog.fromVideo = true
        windows = []
        w.reAnalizeConfirmed()
        tryCompare(mainLoader, "status", Loader.Ready)
        var screen = mainLoader.item
        compare(screen.sourceMode, "OFFLINE")
        verify(screen.reAnalizeMode)
        compare(screen.docToReAnalizeID, 77)
        compare(screen.reAnalizeTime, 12.5)
        verify(screen.fromVideo)
        compare(plugin.currentStudy.id, 5)
    }

    Component {
        id: settingsComponent
        Loader { width: 1024; height: 700; source: "qrc:/qml/Settings.qml" }
    }

    // Settings are written when the tab is left, and not otherwise.
    function test_settingsWrittenWhenLeavingTheTab() {
        var before = settingsManager.getGeneralSettings().use_dicom_patient_data === true
        var loader = createTemporaryObject(settingsComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var screen = loader.item
        var general = screen.contentLoader.item
        compare(general.objectName, "generalSettings")
        findChild(general, "use_dicom_patient_data").clicked()
        compare(general.currentSettings.use_dicom_patient_data, !before)
        compare(settingsManager.getGeneralSettings().use_dicom_patient_data === true, before)
        // Leaving for a plug-in's tab stores it first.
        screen.showPlugin(0)
        compare(settingsManager.getGeneralSettings().use_dicom_patient_data === true, !before)
    }

    function test_settingsNotWrittenWithoutLeaving() {
        var before = settingsManager.getGeneralSettings().use_dicom_patient_data === true
        var loader = createTemporaryObject(settingsComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        findChild(loader.item.contentLoader.item, "use_dicom_patient_data").clicked()
        loader.source = ""
        compare(settingsManager.getGeneralSettings().use_dicom_patient_data === true, before)
    }

    // A save that fails keeps the tab and what was typed and says why; the tab is left without
    // saving only when the operator says so.
    function test_failedSaveKeepsTheTabAndSaysWhy() {
        var before = settingsManager.getGeneralSettings().use_dicom_patient_data === true
        var loader = createTemporaryObject(settingsComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var screen = loader.item
        var general = screen.contentLoader.item
        findChild(general, "use_dicom_patient_data").clicked()
        var line = findChild(general, "saveErrorText")
        verify(line && !line.visible)
        var dialog = findChild(screen, "saveFailedDialog")
        verify(dialog)
        // Refused for want of the right; staying keeps the panel, its values and the reason.
        authenticationManager.logout()
        screen.showPlugin(0)
        tryVerify(function() { return dialog.visible })
        verify(dialog.text.indexOf("Your account may not change the settings.") >= 0, dialog.text)
        dialog.pressed()
        dialog.no()
        tryVerify(function() { return !dialog.visible })
        compare(screen.contentLoader.item, general)
        compare(general.currentSettings.use_dicom_patient_data, !before)
        compare(findChild(general, "use_dicom_patient_data").checked, !before)
        verify(line.visible)
        compare(line.text, "Your account may not change the settings.")
        compare(line.textFormat, Text.PlainText)
        // Leaving without saving, when asked for.
        screen.showPlugin(0)
        tryVerify(function() { return dialog.visible })
        dialog.pressed()
        dialog.yes()
        tryVerify(function() { return screen.contentLoader.item !== general })
        verify(authenticationManager.login("doziv", "lumevia"))
        compare(settingsManager.getGeneralSettings().use_dicom_patient_data === true, before)
        // A save that works leaves at once.
        screen.showGeneral()
        tryCompare(screen.contentLoader, "status", Loader.Ready)
        general = screen.contentLoader.item
        findChild(general, "use_dicom_patient_data").clicked()
        screen.showPlugin(0)
        verify(!dialog.visible)
        verify(screen.contentLoader.item !== general)
        compare(settingsManager.getGeneralSettings().use_dicom_patient_data === true, !before)
    }

    // The password window checks in order, an administrator without the old password.
    function test_passwordWindow() {
        var user = userModel
        var w = openWindow("ChangePassword.qml", { "user": authenticationManager.getLoggedUser() })
        w.show()
        verify(!findChild(w.contentItem, "oldPassword").visible)
        // Opened with the keyboard on its first field.
        tryVerify(function() { return findChild(w.contentItem, "newPassword").activeFocus })
        w.newPassword = "1234567"
        w.repeatedPassword = "1234567"
        verify(!w.save())
        compare(w.errorText, "The password should contain at least 8 characters")
        w.newPassword = "12345678"
        w.repeatedPassword = "12345679"
        verify(!w.save())
        compare(w.errorText, "The passwords do not match")
        w.repeatedPassword = "12345678"
        w.passwordHint = "  eight  "
        verify(w.save())
        compare(w.errorText, "")
        authenticationManager.logout()
        verify(authenticationManager.login("doziv", "12345678"))
        compare(authenticationManager.getPasswordHint("doziv"), "eight")
        // Back to the default for the other tests.
        verify(authenticationManager.getLoggedUser().setPassword("lumevia", "doziv"))
    }

    function test_passwordWindowForAnOperator() {
        authenticationManager.logout()
        verify(authenticationManager.login("reader", "readerpass"))
        var w = openWindow("ChangePassword.qml", { "user": authenticationManager.getLoggedUser() })
        w.show()
        verify(findChild(w.contentItem, "oldPassword").visible)
        tryVerify(function() { return findChild(w.contentItem, "oldPassword").activeFocus })
        w.newPassword = "12345678"
        w.repeatedPassword = "12345678"
        verify(!w.save())
        compare(w.errorText, "Please enter the old password")
        w.oldPassword = "wrong"
        verify(!w.save())
        compare(w.errorText, "An error occurred while changing password")
    }

    // The wizard's two entry files: the wizard with newStudy set one way or the other.
    function test_wizardEntries() {
        var plugin = pluginManager.getPlugin(alpha)
        var created = openWindow("NewStudyWindow.qml", { "plugin": plugin })
        verify(created.newStudy)
        var added = openWindow("AddDocumentWindow.qml", { "plugin": plugin })
        verify(!added.newStudy)
    }

    // Deletion confirmed in the review window removes the document from its study and closes; a
    // refused one keeps the window and the document, and says why.
    function test_reviewDeletion() {
        var p = archiveFixture.addPatient("PD", "Dan", "Dee", "M", "")
        var s = archiveFixture.addStudy("S20210202000000", archiveFixture.fakeModuleUuid, p, ids.institute, "2021-02-02T10:00:00.000Z", "FakeType")
        var d = archiveFixture.addDocument(s, "D20210202000000", "FakeDocument", "2021-02-02T10:00:00.000Z")
        var loader = createTemporaryObject(sheetComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        var sheet = loader.item
        sheet.currentPlugin = archiveFixture.fakeModule
        sheet.fillEntity({ "study_id": s, "plugin_uuid": archiveFixture.fakeModuleUuid })
        var document = sheet.study.getDocumentFromId(d)
        verify(document)
        var w = reviewWindow()
        var deleted = []
        w.docDeleted.connect(function(id) { deleted.push(id) })
        var dialog = findChild(w, "confirmDocumentDeletionFromReview")
        dialog.document = document
        dialog.study = sheet.study
        windows = []
        w.show()
        // Refused (a reader): the review stays open with the document, and says why.
        authenticationManager.logout()
        verify(authenticationManager.login("reader", "readerpass"))
        verify(!w.deleteConfirmed())
        compare(deleted, [])
        compare(archiveFixture.count("documents"), 1)
        verify(w.visible)
        var error = findChild(w, "errorGeneric")
        verify(error, "the review window has its generic error dialog")
        tryVerify(function() { return error.visible })
        compare(error.text, "An error occurred!\nYou are not allowed to perform this operation!")
        error.close()
        authenticationManager.logout()
        verify(authenticationManager.login("doziv", "lumevia"))
        verify(w.deleteConfirmed())
        compare(deleted, [d])
        compare(archiveFixture.count("documents"), 0)
    }
}
