import QtQuick 2.15
import QtTest 1.15

// The archive screen over rows written by the test: tabs, chips and conditions, the two list
// models restricting each other, the search field, deletion.
TestCase {
    id: test
    name: "Archive"
    when: windowShown
    // The panel shows or hides its parts by visibility: the test's own item must be shown.
    visible: true
    width: 1024
    height: 768

    readonly property string alpha: "{11111111-2222-4333-8444-555555555555}"
    property var archive: null
    property var ids: ({})

    function init() {
        archiveFixture.clear()
        verify(authenticationManager.login("doziv", "lumevia"))
        var inst = archiveFixture.addInstitute("North")
        var p1 = archiveFixture.addPatient("P1", "Ann", "Lee", "F", "1950-03-01")
        var p2 = archiveFixture.addPatient("P2", "Bob", "O'Hara", "M", "1990-06-01")
        var p3 = archiveFixture.addPatient("P3", "Cy", "100%_Dane", "M", "")
        var s1 = archiveFixture.addStudy("S20200101000001", alpha, p1, inst, "2020-01-01T10:00:00.000Z", "AlphaType")
        var s2 = archiveFixture.addStudy("S20200101000002", alpha, p2, inst, "2020-02-01T10:00:00.000Z", "AlphaType")
        var s3 = archiveFixture.addStudy("S20200101000003", alpha, p3, inst, "2020-03-01T10:00:00.000Z", "AlphaType")
        var prot = archiveFixture.addProtocol("Carotid")
        archiveFixture.linkProtocol(s2, prot)
        var d1 = archiveFixture.addDocument(s1, "D20200101000001", "AlphaDoc", "2020-01-01T10:00:00.000Z")
        archiveFixture.addDocument(s2, "D20200101000002", "BetaDoc", "2020-02-01T10:00:00.000Z")
        ids = { "s1": s1, "s2": s2, "s3": s3, "protocol": prot, "d1": d1, "p2": p2, "institute": inst }
        studyFilter.conditions = []
        documentFilter.conditions = []
        studyFilter.innerClause = ""
        documentFilter.innerClause = ""
    }

    function cleanup() {
        archive = null
        wait(0)
        authenticationManager.logout()
    }

    Component {
        id: archiveComponent
        Loader { width: 1024; height: 700; source: "qrc:/qml/Archive.qml" }
    }

    function openArchive() {
        var loader = createTemporaryObject(archiveComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        archive = loader.item
        tryVerify(function() { return archive.studiesPanel !== null && archive.studiesPanel.fullyLoaded })
        return archive.studiesPanel
    }

    function studyIds() {
        var out = []
        for (var i = 0; i < studyFilter.count; ++i)
            out.push(studyFilter.get(i).study_id)
        out.sort()
        return out
    }

    function documentIds() {
        var out = []
        for (var i = 0; i < documentFilter.count; ++i)
            out.push(documentFilter.get(i).document_id_lmv)
        out.sort()
        return out
    }

    // At 1024 pixels every header reads in full and the columns with no width of their own take
    // their content's width; what is left is shared, so the table scrolls sideways only when the
    // content does not fit.
    function test_studiesTableColumnsAtWindowWidth() {
        var panel = openArchive()
        var table = findChild(panel, "studiesTable")
        tryVerify(function() { return table.rowCount === 3 && table.contentWidths.length > 0 })
        var headers = []
        var texts = findTexts(table, ":")
        for (var i = 0; i < table.columns.length; ++i) {
            var column = table.columns[i]
            if (column.hidden)
                continue
            var width = table.columnWidth(i)
            if (column.width)
                verify(width >= column.width, column.title)
            verify(width >= table.contentWidths[i], column.title)
            var header = texts.filter(function(t) { return t.text === column.title + ":" })[0]
            verify(header, column.title)
            verify(!header.truncated, column.title + " header cut at " + width)
        }
        if (table.contentWidth <= table.width + 1)
            verify(table.listView.contentWidth <= table.listView.width + 1)
        // A long institute name widens its column instead of being cut.
        var before = table.contentWidths[8]
        archiveFixture.addStudy("S20200101000009", alpha, ids.p2,
                                archiveFixture.addInstitute("Institute of a very long name in the north"),
                                "2020-04-01T10:00:00.000Z", "AlphaType")
        studyFilter.refresh()
        tryVerify(function() { return table.rowCount === 4 })
        tryVerify(function() { return table.contentWidths[8] > before })
        verify(table.columnWidth(8) >= table.contentWidths[8])
    }

    function findTexts(item, suffix) {
        var out = []
        var children = item.children || []
        for (var i = 0; i < children.length; ++i) {
            var c = children[i]
            if (c.text !== undefined && c.truncated !== undefined && String(c.text).slice(-suffix.length) === suffix)
                out.push(c)
            out = out.concat(findTexts(c, suffix))
        }
        return out
    }

    function test_tabs() {
        openArchive()
        compare(archive.currentTab, 0)
        var tabs = ["studies", "patients", "operators", "institutes", "protocols", "tags"]
        for (var i = 0; i < tabs.length; ++i)
            verify(findChild(archive, "tab_" + tabs[i]) !== null, tabs[i])
        // The studies table starts sorted by creation date, newest first.
        compare(studyFilter.sortColumn, "study_creation_date")
        compare(studyFilter.sortOrder, Qt.DescendingOrder)
        compare(studyFilter.count, 3)
        // A registry tab shows its own panel (or nothing yet) and back.
        archive.currentTab = 1
        archive.showStudiesTab()
        compare(archive.currentTab, 0)
    }

    function test_highlightLastSelectsTheNewest() {
        var loader = createTemporaryObject(archiveComponent, test)
        loader.setSource("qrc:/qml/Archive.qml", { "highlightLast": true })
        tryCompare(loader, "status", Loader.Ready)
        archive = loader.item
        tryVerify(function() { return archive.studiesPanel && archive.studiesPanel.fullyLoaded })
        compare(studyFilter.sortColumn, "study_modification_date")
        compare(archive.studiesPanel.studiesTable.selectedRows(), [0])
        compare(studyFilter.get(0).study_id, ids.s3)
        verify(!archive.highlightLast)
    }

    // A long list shows its first rows at once and reads the rest as the table scrolls; a new
    // filter starts the table at its first row again.
    function test_longListReadAsTheTableScrolls() {
        for (var i = 0; i < 100; ++i)
            archiveFixture.addStudy("S2021010100" + (1000 + i), alpha, ids.p2, ids.institute,
                                    "2021-01-01T10:00:00.000Z", "AlphaType")
        var panel = openArchive()
        var table = findChild(panel, "studiesTable")
        tryVerify(function() { return studyFilter.count === 103 })
        verify(table.rowCount < 103)
        table.listView.positionViewAtEnd()
        tryVerify(function() { return table.rowCount === 103 })
        table.listView.positionViewAtEnd()
        compare(studyFilter.get(102).study_id, ids.s1)
        verify(!table.listView.atYBeginning)
        panel.addSexChip("M")
        tryVerify(function() { return studyFilter.count === 102 })
        verify(table.rowCount < 102)
        tryVerify(function() { return table.listView.atYBeginning })
        compare(studyFilter.get(0).study_id_lmv, "S20210101001099")
    }

    // Removing one of two study chips keeps the other condition in force.
    function test_twoChipsRemoveOne() {
        var panel = openArchive()
        panel.addSexChip("M")
        panel.addProtocolChip({ "name": "Carotid" }, ids.protocol)
        compare(panel.chips.length, 2)
        compare(studyIds(), [ids.s2])
        verify(findChild(panel, "removeFiltersButton").visible)
        panel.removeChipAt(0)
        compare(panel.studyConditions.length, 1)
        compare(panel.studyConditions[0].table, "protocols")
        compare(studyIds(), [ids.s2])
        panel.removeChipAt(0)
        compare(studyIds(), [ids.s1, ids.s2, ids.s3])
        // The last chip takes the "Remove filters" button with it.
        verify(!findChild(panel, "removeFiltersButton").visible)
    }

    function test_removeFiltersEmptiesBothLists() {
        var panel = openArchive()
        panel.addSexChip("F")
        panel.addTypeChip("AlphaDoc")
        compare(panel.documentConditions.length, 1)
        panel.removeAllChips()
        compare(panel.chips.length, 0)
        compare(panel.studyConditions.length, 0)
        compare(panel.documentConditions.length, 0)
        compare(studyFilter.count, 3)
    }

    // The documents model's inner clause is the studies model's last statement while there are
    // study conditions, and empty without.
    function test_crossRestriction() {
        var panel = openArchive()
        compare(documentFilter.innerClause, "")
        panel.addSexChip("F")
        compare(documentFilter.innerClause, studyFilter.getLastExecutedQuery())
        verify(documentFilter.innerClause.length > 0)
        documentFilter.refresh()
        compare(documentIds(), ["D20200101000001"])
        panel.removeChipAt(0)
        compare(documentFilter.innerClause, "")
        documentFilter.refresh()
        compare(documentIds(), ["D20200101000001", "D20200101000002"])
        // And the other way round: a document type restricts the studies.
        panel.addTypeChip("BetaDoc")
        compare(studyFilter.innerClause, documentFilter.getLastExecutedQuery())
        studyFilter.refresh()
        compare(studyIds(), [ids.s2])
    }

    function test_ageAndDateChips() {
        var panel = openArchive()
        // The column filters are made when first unfolded.
        compare(findChild(panel, "ageSlider"), null)
        panel.filtersShown = true
        var slider = findChild(panel, "ageSlider")
        // The lower handle is the slider's first child of the handles' size; 37 of its 92 pixels are 40 years.
        var handle = null
        for (var i = 0; i < slider.children.length && !handle; ++i)
            if (slider.children[i].width === slider.handleSize && slider.children[i].x === 0)
                handle = slider.children[i]
        handle.x = 37
        compare(slider.lower, 40)
        slider.checkForChanges()
        compare(panel.chipTexts("age"), ["Age \u2265 40"])
        // P1 (born 1950) is the only patient of 40 or more; P3 has no birth date.
        compare(studyIds(), [ids.s1])
        // Removing the chip resets the slider.
        panel.removeChipAt(0)
        compare(slider.lower, slider.from)
        compare(panel.chips.length, 0)
        // The whole date span adds no chip; one day adds "on".
        panel.datesChanged()
        compare(panel.chipTexts("date").length, 0)
        findChild(panel, "fromDate").setDate(new Date(2020, 1, 1))
        findChild(panel, "toDate").setDate(new Date(2020, 1, 1))
        panel.datesChanged()
        compare(panel.chipTexts("date"), ["on 2020-02-01 (2020-02-02)"])
    }

    // Quotes and wildcards typed in the search field match literally.
    function test_searchLiteral_data() {
        return [
            { tag: "apostrophe", text: "O'Hara", rows: 1 },
            { tag: "quote and injection", text: "' OR '1'='1", rows: 0 },
            { tag: "percent", text: "100%", rows: 1 },
            { tag: "percent alone", text: "%", rows: 1 },
            { tag: "underscore", text: "_", rows: 1 },
            { tag: "double quote", text: "\"", rows: 0 },
            { tag: "plain", text: "lee", rows: 1 },
            { tag: "empty", text: "", rows: 3 }
        ]
    }

    function test_searchLiteral(data) {
        var panel = openArchive()
        var field = findChild(panel, "archiveSearch")
        field.text = data.text
        field.changed()
        compare(studyFilter.count, data.rows)
        compare(qmlWarnings.count, 0)
    }

    // Switching views clears the search field without a new search: the field's delayed signal
    // must not read the list again a second later, which would drop the row just selected (and
    // unload the document a review window is showing).
    function test_clearedSearchLeavesTheSelection() {
        var panel = openArchive()
        var field = findChild(panel, "archiveSearch")
        field.text = "lee"
        field.changed()
        panel.showDocuments()
        compare(field.text, "")
        var table = findChild(panel, "documentsTable")
        tryVerify(function() { return table.rowCount > 0 })
        table.table.selectOnly(0)
        var selected = table.currentDocumentID
        verify(selected >= 0)
        field.changed()
        compare(table.currentDocumentID, selected)
        compare(table.table.selectedCount, 1)
    }

    function test_searchGoesToTheVisibleView() {
        var panel = openArchive()
        panel.showDocuments()
        verify(findChild(panel, "documentsView").visible)
        panel.applySearch("D20200101000002")
        compare(panel.documentConditions.length, 1)
        compare(panel.studyConditions.length, 0)
        compare(documentIds(), ["D20200101000002"])
        panel.showStudies()
        compare(panel.documentConditions.length, 0)
        compare(panel.searchField.text, "")
    }

    function test_checkBoxesAndSelectAll() {
        var panel = openArchive()
        var table = panel.studiesTable
        table.toggleChecked(0)
        table.toggleChecked(2)
        verify(table.multiSelection)
        compare(table.selectedRows(), [0, 2])
        table.toggleChecked(0)
        verify(!table.multiSelection)
        table.clearSelection()
        findChild(panel, "selectAllStudies").clicked()
        compare(table.selectedCount, 3)
        findChild(panel, "selectAllStudies").clicked()
        compare(table.selectedCount, 0)
        // A model update clears the selection.
        table.selectOnly(1)
        studyFilter.refresh()
        compare(table.selectedCount, 0)
    }

    // If one selected study cannot be loaded, nothing is deleted.
    function test_deleteNothingWhenOneFailsToLoad() {
        var panel = openArchive()
        // A study of a plug-in that is not installed.
        archiveFixture.addStudy("S20200101000009", "{99999999-9999-4999-8999-999999999999}", ids.p2, ids.institute,
                                "2019-01-01T10:00:00.000Z", "GoneType")
        studyFilter.refresh()
        panel.studiesTable.selectAll()
        compare(panel.studiesTable.selectedCount, 4)
        panel.deleteSelected()
        compare(archiveFixture.count("studies"), 4)
        var message = findChild(panel, "studiesNotDeleted")
        tryCompare(message, "opened", true)
        verify(message.text.indexOf("study ID: S20200101000009 (the study could not be loaded; no study was deleted)") >= 0,
               message.text)
        message.close()
    }

    // A deletion the archive refuses (another program holding its write lock, a statement that
    // fails) keeps the study and says which one and why; the others of the selection go.
    // (Only the log said it: the row simply stayed.)
    function test_refusedDeletionSaysWhy_data() {
        return [
            { tag: "one, archive busy", fault: "busy", select: ["S20200101000002"], kept: ["S20200101000002"],
              reason: "another program is using the archive" },
            { tag: "one, statement fails", fault: "refuse", select: ["S20200101000002"], kept: ["S20200101000002"],
              reason: "database or disk is full" },
            { tag: "three, one refused", fault: "refuseS2", select: ["S20200101000001", "S20200101000002", "S20200101000003"], kept: ["S20200101000002"],
              reason: "database or disk is full" },
            { tag: "three, all busy", fault: "busy", select: ["S20200101000001", "S20200101000002", "S20200101000003"],
              kept: ["S20200101000001", "S20200101000002", "S20200101000003"], reason: "another program is using the archive" }
        ]
    }
    function test_refusedDeletionSaysWhy(data) {
        var panel = openArchive()
        var table = panel.studiesTable
        var rows = []
        for (var i = 0; i < studyFilter.count; ++i)
            if (data.select.indexOf(studyFilter.get(i).study_id_lmv) >= 0)
                rows.push(i)
        table.setSelection(rows)
        compare(table.selectedCount, data.select.length)
        if (data.fault === "busy")
            verify(archiveFixture.holdWriteLock(true))
        else
            verify(archiveFixture.exec("CREATE TRIGGER refuse BEFORE DELETE ON studies"
                                       + (data.fault === "refuseS2" ? " WHEN OLD.id = " + ids.s2 : "")
                                       + " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"))
        panel.deleteSelected()
        verify(archiveFixture.holdWriteLock(false))
        verify(archiveFixture.exec("DROP TRIGGER IF EXISTS refuse"))
        compare(archiveFixture.count("studies"), 3 - data.select.length + data.kept.length)
        var message = findChild(panel, "studiesNotDeleted")
        tryCompare(message, "opened", true)
        verify(message.text.indexOf("Not every study was deleted.") === 0, message.text)
        for (var k = 0; k < data.kept.length; ++k)
            verify(message.text.indexOf("study ID: " + data.kept[k] + " (The archive could not be written") >= 0, message.text)
        compare(message.text.split("study ID: ").length - 1, data.kept.length, message.text)
        verify(message.text.indexOf(data.reason) >= 0, message.text)
        message.close()
        // The kept studies go once the archive lets them.
        table.selectAll()
        panel.deleteSelected()
        compare(archiveFixture.count("studies"), 0)
        verify(!message.opened)
    }

    // Picture of the archive for scripts/show_refused_deletion.sh: three studies selected, the
    // deletion of one refused by the archive.
    function test_zz_refusedDeletionPicture() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_refused_deletion.sh")
        var panel = openArchive()
        panel.studiesTable.selectAll()
        verify(archiveFixture.exec("CREATE TRIGGER refuse BEFORE DELETE ON studies WHEN OLD.id = " + ids.s2
                                   + " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"))
        panel.deleteSelected()
        verify(archiveFixture.exec("DROP TRIGGER refuse"))
        tryCompare(findChild(panel, "studiesNotDeleted"), "opened", true)
        wait(600)
        grabImage(test).save(archiveFixture.shotFolder + "/archive_deletion_refused.png")
    }

    function test_deleteOneKeepsTheRowSelected() {
        var panel = openArchive()
        panel.studiesTable.selectOnly(1)
        panel.deleteSelected()
        compare(archiveFixture.count("studies"), 2)
        compare(studyFilter.count, 2)
        compare(panel.studiesTable.selectedRows(), [1])
    }

    // An operator who may only read sees the buttons disabled, and the study's own removal refuses.
    function test_readerCannotDelete() {
        authenticationManager.logout()
        verify(authenticationManager.login("reader", "readerpass"))
        var panel = openArchive()
        panel.studiesTable.selectOnly(0)
        verify(!findChild(panel, "deleteStudiesButton").enabled)
        verify(!findChild(panel, "importStudyButton").enabled)
        panel.deleteSelected()
        compare(archiveFixture.count("studies"), 3)
        var loaded = panel.loadStudy(studyFilter.get(0))
        verify(loaded !== null)
        verify(!loaded.study.remove())
        compare(archiveFixture.count("studies"), 3)
    }

    function test_openStudyFilteredOutOpensNothing() {
        var loader = createTemporaryObject(archiveComponent, test)
        studyFilter.conditions = []
        loader.setSource("qrc:/qml/Archive.qml", { "openStudy": true, "studyToOpen": 123456 })
        tryCompare(loader, "status", Loader.Ready)
        archive = loader.item
        tryVerify(function() { return archive.studiesPanel && archive.studiesPanel.fullyLoaded })
        compare(archive.studiesPanel.singleStudyWindow, null)
    }

    // A plug-in for the single import and export: completions arrive later, as from the thread pool.
    Component {
        id: fakePluginComponent
        QtObject {
            property bool unique: true
            property var imports: []
            property bool exportResult: true
            property bool logResult: true
            property var logs: []
            property string why: ""
            signal studyImportComplete(int result)
            signal studyExportComplete(bool result)
            function exchangeError() { return why }
            function checkImportStudyUnique(path) { return unique }
            property var losses: []
            function importLosses(path) { return losses }
            function importNotice() { return "" }
            function importStudy(path, overwrite) {
                imports.push(overwrite)
                var self = this
                Qt.callLater(function() { self.studyImportComplete(7) })
                return true
            }
            function exportStudy(url, study) {
                var self = this
                Qt.callLater(function() { self.studyExportComplete(self.exportResult) })
                return true
            }
            function exportStudiesLog(url, text, single) {
                logs.push({ "text": text, "single": single })
                return logResult
            }
        }
    }

    function dialogOpened(panel, name) {
        return findChild(panel, name).opened
    }

    // The answers to a study already present: Yes overwrites, Add new imports as new, No imports nothing.
    function test_singleImportCollision_data() {
        return [
            { tag: "unique", unique: true, answer: "", imports: [true] },
            { tag: "Yes", unique: false, answer: "yes", imports: [true] },
            { tag: "Add new", unique: false, answer: "addnew", imports: [false] },
            { tag: "No", unique: false, answer: "no", imports: [] }
        ]
    }

    function test_singleImportCollision(data) {
        var panel = openArchive()
        var plugin = fakePluginComponent.createObject(test, { "unique": data.unique })
        panel.operations.pluginForFolder = function(url) { return plugin }
        panel.startSingleImport("file:///in/S1.tst")
        if (!data.unique) {
            var dialog = findChild(panel, "collisionDialog")
            tryVerify(function() { return dialog.opened })
            if (data.answer === "yes")
                dialog.yes()
            else if (data.answer === "addnew")
                dialog.addnew()
            else
                dialog.no()
            dialog.close()
        }
        compare(plugin.imports, data.imports)
        if (data.imports.length > 0)
            tryVerify(function() { return dialogOpened(panel, "singleImportCompleted") })
    }

    // A folder with fewer and older documents than the archived study: the question names what
    // overwriting would remove, Enter gives Add new, and No removes nothing.
    function test_singleImportCollisionNamesLosses_data() {
        return [
            { tag: "No", answer: "no", imports: [] },
            { tag: "Enter", answer: "enter", imports: [false] },
            { tag: "Yes", answer: "yes", imports: [true] }
        ]
    }

    function test_singleImportCollisionNamesLosses(data) {
        var panel = openArchive()
        var losses = [
            { "document": "D261216101200002", "type": "Stiffness", "modified": new Date(2026, 11, 16, 10, 12), "reason": "missing" },
            { "document": "D261216080000001", "type": "IMT", "modified": new Date(2026, 11, 16, 9, 5), "reason": "changed" }
        ]
        var plugin = fakePluginComponent.createObject(test, { "unique": false, "losses": losses })
        panel.operations.pluginForFolder = function(url) { return plugin }
        panel.startSingleImport("file:///in/S1.tst")
        var dialog = findChild(panel, "collisionDialog")
        tryVerify(function() { return dialog.opened })
        compare(dialog.text, "The study is already present in the archive. \nDo you want to overwrite the study?\n\n"
                + "Overwriting removes from the archive what the folder does not hold:\n"
                + "Documents that are not in the folder:\n  Stiffness D261216101200002, last changed 2026-12-16 10:12\n"
                + "Documents changed since the folder was exported:\n  IMT D261216080000001, last changed 2026-12-16 09:05\n\n"
                + "Click 'OK' to overwrite the study.\nClick 'Cancel' to abort the study import.\n"
                + "Click 'Add new' to import it as new study, keeping the archived one as it is.")
        compare(dialog.defaultButton, 1048576) // Add new
        var caption = findChild(dialog, "dialogAddNewCaption")
        verify(caption && caption.font.bold)
        if (data.answer === "enter")
            keyClick(Qt.Key_Return)
        else if (data.answer === "yes")
            dialog.yes()
        else
            dialog.no()
        dialog.close()
        compare(plugin.imports, data.imports)
        if (data.imports.length > 0)
            tryVerify(function() { return dialogOpened(panel, "singleImportCompleted") })
    }

    // Enter gives Add new, which removes nothing, also when no document would be lost: an
    // overwrite still removes the media the folder lacks. The same for a multiple import.
    function test_enterRemovesNothing_data() {
        return [
            { tag: "nothing lost", losses: [] },
            { tag: "documents lost",
              losses: [{ "document": "D261216101200002", "type": "Stiffness", "modified": new Date(2026, 11, 16, 10, 12), "reason": "missing" }] }
        ]
    }

    function test_enterRemovesNothing(data) {
        var panel = openArchive()
        var plugin = fakePluginComponent.createObject(test, { "unique": false, "losses": data.losses })
        panel.operations.pluginForFolder = function(url) { return plugin }
        panel.startSingleImport("file:///in/S1.tst")
        var dialog = findChild(panel, "collisionDialog")
        tryVerify(function() { return dialog.opened })
        compare(dialog.defaultButton, 1048576) // Add new
        keyClick(Qt.Key_Return)
        dialog.close()
        compare(plugin.imports, [false])
        tryVerify(function() { return dialogOpened(panel, "singleImportCompleted") })
        findChild(panel, "singleImportCompleted").close()

        var multiple = findChild(panel, "collisionDialog_multiImport")
        panel.operations.collision("S2.tst", data.losses)
        tryVerify(function() { return multiple.opened })
        compare(multiple.defaultButton, 1048576)
        multiple.close()
    }

    // Picture of the question for scripts/show_import_question.sh: a folder with fewer and older
    // documents than the archived study.
    function test_zz_importQuestionPicture() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_import_question.sh")
        var panel = openArchive()
        var losses = [
            { "document": "D261216101207002", "type": "Stiffness", "modified": new Date(2026, 11, 16, 10, 12), "reason": "missing" },
            { "document": "D261216103455003", "type": "Plaque", "modified": new Date(2026, 11, 16, 10, 34), "reason": "missing" },
            { "document": "D261216080512001", "type": "IMT", "modified": new Date(2026, 11, 16, 9, 5), "reason": "changed" }
        ]
        var plugin = fakePluginComponent.createObject(test, { "unique": false, "losses": losses })
        panel.operations.pluginForFolder = function(url) { return plugin }
        panel.startSingleImport("file:///in/S1.tst")
        var dialog = findChild(panel, "collisionDialog")
        tryVerify(function() { return dialog.opened })
        wait(500)
        grabImage(test).save(archiveFixture.shotFolder + "/import_question_losses.png")
        dialog.no()
        dialog.close()
        compare(plugin.imports, [])
        // Nothing lost: Add new is still the default answer.
        plugin.losses = []
        panel.startSingleImport("file:///in/S1.tst")
        tryVerify(function() { return dialog.opened })
        wait(500)
        grabImage(test).save(archiveFixture.shotFolder + "/import_question.png")
        dialog.no()
        dialog.close()
        compare(plugin.imports, [])
    }

    function test_singleImportWithoutOwner() {
        var panel = openArchive()
        panel.operations.pluginForFolder = function(url) { return null }
        panel.startSingleImport("file:///in/unknown")
        tryVerify(function() { return dialogOpened(panel, "errorImportingStudy") })
    }

    function test_multipleImportEmptyFolder() {
        var panel = openArchive()
        panel.startMultipleImport("file:///nonexistent/folder")
        tryVerify(function() { return dialogOpened(panel, "multipleImportEmptyFolderError") })
    }

    // The single export shows the export's own result; a studies log that cannot be written is
    // only logged.
    function test_singleExportReportsTheExport_data() {
        return [
            { tag: "export and log fine", exportResult: true, logResult: true, dialog: "singleExportCompleted", logs: 1 },
            { tag: "log fails", exportResult: true, logResult: false, dialog: "singleExportCompleted", logs: 1 },
            { tag: "export fails", exportResult: false, logResult: true, dialog: "errorSavingStudy", logs: 0,
              text: "An error occurred while saving the study!" },
            { tag: "export fails and says why", exportResult: false, logResult: true, dialog: "errorSavingStudy", logs: 0,
              why: "/out/S1.tst could not be written to the disk: Input/output error",
              text: "An error occurred while saving the study!\n\n/out/S1.tst could not be written to the disk: Input/output error" }
        ]
    }

    function test_singleExportReportsTheExport(data) {
        var panel = openArchive()
        var plugin = fakePluginComponent.createObject(test, { "exportResult": data.exportResult, "logResult": data.logResult,
                                                              "why": data.why || "" })
        var study = { "exportLogGetData": function() { return "line\n" } }
        panel.singleExport = { "plugin": plugin, "study": study }
        if (!data.logResult)
            ignoreWarning(new RegExp("The studies log could not be written"))
        panel.runSingleExport("file:///out/S1.tst")
        tryVerify(function() { return dialogOpened(panel, data.dialog) })
        if (data.text !== undefined)
            compare(findChild(panel, data.dialog).text, data.text)
        compare(plugin.logs.length, data.logs)
        if (data.logs > 0) {
            compare(plugin.logs[0].text, "line\n")
            verify(plugin.logs[0].single)
        }
    }

    // A registry panel's request (a protocol) becomes a chip when the studies panel shows again.
    function test_registryRequest() {
        var panel = openArchive()
        var tab = findChild(archive, "studiesTab")
        archive.currentTab = 4
        tryCompare(panel, "visible", false)
        tab.protocolSelected = { "id": ids.protocol, "name": "Carotid" }
        tab.protocolIdFilter = ids.protocol
        archive.showStudiesTab()
        tryCompare(panel, "visible", true)
        compare(panel.chipTexts("protocol"), ["Carotid"])
        compare(tab.protocolIdFilter, null)
        compare(studyIds(), [ids.s2])
    }

    Component {
        id: typedDocumentComponent
        QtObject {
            property int id: 1
            property string type: ""
            function getDocumentType() { return type }
            function load(id) { return true }
        }
    }

    // Aggregated results of documents of different types are refused before anything is merged.
    function test_aggregatedOfDifferentTypesRefused() {
        var panel = openArchive()
        panel.showDocuments()
        var bar = findChild(panel, "documentsButtons")
        var plugin = fakePluginComponent.createObject(test)
        var imt = typedDocumentComponent.createObject(test, { "type": "IMT" })
        var plaque = typedDocumentComponent.createObject(test, { "type": "Plaque" })
        verify(!bar.exportAggregated("file:///o/a.csv", "CSV", [{ "document": imt, "plugin": plugin },
                                                                { "document": plaque, "plugin": plugin }]))
        var refusal = findChild(bar, "differentTypesSelected")
        tryVerify(function() { return refusal.opened })
        refusal.close()
        tryVerify(function() { return !refusal.visible })
        // Said before a file name is asked for: the menu's entry refuses at once.
        verify(!bar.askAggregated("TSV", [{ "document": imt, "plugin": plugin }, { "document": plaque, "plugin": plugin }]))
        tryVerify(function() { return refusal.opened })
        compare(bar.pendingType, "")
    }

    // The documents view's selection maps each study to its selected documents.
    function test_documentsSelectionByStudy() {
        var panel = openArchive()
        panel.showDocuments()
        var table = panel.documentsTable
        table.table.selectAll()
        var ids = table.getSelectedDocumentsAndStudiesIds()
        var studies = Object.keys(ids)
        compare(studies.length, 2)
        compare(ids[String(test.ids.s1)], [test.ids.d1])
        // A row selected alone is drawn taller, with the document's preview.
        table.table.selectOnly(0)
        compare(table.table.rowHeightFor(0), 120)
        compare(table.table.rowHeightFor(1), lmvGlobalStyle.table_RowHeight)
    }

    // A study opened from the table; closing its window selects it in the table again.
    function test_openStudyAndClose() {
        var panel = openArchive()
        var w = panel.openStudy(1)
        verify(w)
        // Whole on the screen (or, larger than it, from its top left corner); the platform may add
        // its window frame (2 pixels offscreen).
        var area = panel.screenArea()
        var slack = 4
        verify(w.x >= area.x && w.x <= area.x + Math.max(0, area.width - w.width) + slack, w.x + " " + JSON.stringify(area))
        verify(w.y >= area.y && w.y <= area.y + Math.max(0, area.height - w.height) + slack, w.y + " " + JSON.stringify(area))
        tryVerify(function() { return w.studyView.study !== null })
        compare(w.currentStudyId, studyFilter.get(1).study_id)
        var id = w.currentStudyId
        w.nextPressed()
        compare(w.study_idx, 2)
        id = w.currentStudyId
        w.backPressed()
        tryVerify(function() { return !w.visible })
        compare(panel.getSelected().study_id, id)
        w.destroy()
    }

    // A box lists its source's rows without those already shown as chips; the patient box lists
    // the patients matching its text.
    function test_comboListsWithoutShownChips() {
        var panel = openArchive()
        panel.filtersShown = true
        var sex = findChild(panel, "sexCombo")
        sex.relist()
        compare(sex.items.length, 3)
        panel.addSexChip("F")
        sex.relist()
        compare(sex.items.map(function(i) { return i.code }), ["U", "M"])
        var patient = findChild(panel, "patientCombo")
        patient.typedText = "hara"
        patient.relist()
        compare(patient.items.length, 1)
        compare(patient.textOf(patient.items[0]), "(P2) Bob O'Hara")
        patient.chosen(patient.items[0])
        compare(panel.chipTexts("patient"), ["Bob O'Hara"])
        compare(findChild(archive, "studiesTab").patientSelected.id_lmv, "P2")
        patient.typedText = ""
        patient.relist()
        compare(patient.items.length, 2)
    }
}
