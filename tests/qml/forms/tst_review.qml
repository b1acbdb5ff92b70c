import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The document review panel and the notes editor: the listed documents, opening one (after the
// discard question when the screen has unsaved data), deleting one, and notes length, editing and
// write permission.
Item {
    id: screen
    width: 1024
    height: 768

    property color colorOn: "#2fa0f7"
    property bool dataSaved: true
    property var windows: []
    function isDataSaved() { return dataSaved }

    Component {
        id: reviewWindow
        Item {
            property var currentPlugin
            property var currentDocument
            property var currentFile
            property var currentStudy
            property bool bShowHomeButton: true
            property bool readDocument: false
            function show() { screen.windows = screen.windows.concat([this]) }
        }
    }

    ReviewDocumentsPanel { id: panel; plugin_: fakePlugin; modality_: "CINE" }
    NotesEditor { id: notes }

    TestCase {
        name: "ReviewDocumentsPanel"
        when: windowShown

        property var study

        function initTestCase() {
            verify(formsFixture.loginAdmin())
            mainItem.reviewComponent = reviewWindow
            var patient = formsFixture.addPatient("P-REV", "R", "", "V", new Date(NaN))
            study = formsFixture.makeStudy(fakePlugin.getPluginUUID(), patient, 3)
            compare(study.documents.length, 3)
            fakePlugin.currentStudy = study
        }
        function cleanupTestCase() {
            fakePlugin.currentStudy = null
            mainItem.reviewComponent = null
        }
        function init() {
            screen.windows = []
            screen.dataSaved = true
            panel.listSavedDocuments()
        }
        function dialog(name) {
            var d = findChild(panel, name)
            verify(d, name)
            return d
        }

        function test_list() {
            // Other tests delete one: the panel follows the study.
            verify(study.documents.length >= 2)
            compare(panel.documentCount, study.documents.length)
            panel.open()
            tryCompare(panel, "opened", true)
            tryCompare(findChild(panel, "documentList"), "count", study.documents.length)
            panel.close()
        }

        function test_outOfRange_data() {
            return [{ tag: "negative", i: -1 }, { tag: "past the end", i: 3 }, { tag: "far", i: 100 }]
        }
        function test_outOfRange(data) {
            panel.closeAndReviewFunction2(data.i)
            compare(screen.windows.length, 0)
        }

        // The list closes as the review opens: left open (modal) under the review window, it would
        // take the screen's first click once the review is closed.
        function test_open() {
            panel.open()
            tryCompare(panel, "opened", true)
            mouseClick(findChild(panel, "documentList").itemAtIndex(1))
            compare(screen.windows.length, 1)
            tryCompare(panel, "visible", false)
            var w = screen.windows[0]
            compare(w.currentDocument, study.documents[1])
            compare(w.currentStudy, study)
            compare(w.currentPlugin, "CINE")
            compare(w.currentFile, "qrc:/qmltest/Review_FakeDocument.qml")
            compare(w.bShowHomeButton, false)
            // The review window reads the document itself, away from the GUI thread.
            compare(w.readDocument, true)
            w.destroy()
        }

        function test_discardQuestion() {
            screen.dataSaved = false
            var d = dialog("discardDialog")
            panel.openDocument(1)
            tryCompare(d, "opened", true)
            compare(d.title, "Discard data?")
            compare(screen.windows.length, 0)
            d.no()
            tryCompare(d, "visible", false)
            compare(screen.windows.length, 0)
            panel.openDocument(1)
            tryCompare(d, "opened", true)
            d.yes()
            compare(screen.windows.length, 1)
            compare(screen.windows[0].currentDocument, study.documents[1])
            screen.windows[0].destroy()
        }

        // A refused save keeps the document and its tags; a granted one removes it.
        function test_delete() {
            var d = dialog("deleteDialog")
            var doc = study.documents[0]
            var docId = doc.id
            verify(tagsFilter.associateTagToDocument("-1", String(docId)))
            var errors = errorGeneric.openCount
            authenticationManager.logout()
            panel.askDelete(doc)
            tryCompare(d, "opened", true)
            d.yes()
            verify(formsFixture.loginAdmin())
            compare(errorGeneric.openCount, errors + 1)
            compare(errorGeneric.reason, "You are not allowed to perform this operation!")
            compare(panel.documentCount, 3)
            compare(formsFixture.count("SELECT COUNT(*) FROM documents_tags WHERE document_id = " + docId), 1)

            panel.askDelete(doc)
            tryCompare(d, "opened", true)
            d.yes()
            compare(panel.documentCount, 2)
            compare(formsFixture.count("SELECT COUNT(*) FROM documents WHERE id = " + docId), 0)
            compare(formsFixture.count("SELECT COUNT(*) FROM documents_tags WHERE document_id = " + docId), 0)
            compare(errorGeneric.openCount, errors + 1)
        }
    }

    TestCase {
        name: "NotesEditor"
        when: windowShown

        property var doc

        function initTestCase() {
            verify(formsFixture.loginAdmin())
            doc = formsFixture.makeDocument()
        }
        function init() {
            doc.notes = "hello"
            notes.document = doc
            notes.modified_notes = false
            notes.open()
            tryCompare(notes, "opened", true)
        }
        function cleanup() {
            notes.close()
            tryCompare(notes, "visible", false)
        }
        function area() { return findChild(notes, "notesArea") }

        function test_cutAt250() {
            compare(area().text, "hello")
            verify(area().readOnly)
            mouseClick(findChild(notes, "clickArea"))
            verify(!area().readOnly)
            area().text = new Array(301).join("x")
            compare(area().length, 250)
            compare(findChild(notes, "counter").text, "0")
            notes.close()
            compare(doc.notes.length, 250)
            verify(notes.modified_notes)
        }

        function test_unchangedIsNotModified() {
            mouseClick(findChild(notes, "clickArea"))
            verify(!area().readOnly)
            notes.close()
            verify(!notes.modified_notes)
            compare(doc.notes, "hello")
        }

        function test_cancel() {
            mouseClick(findChild(notes, "clickArea"))
            area().text = "changed"
            mouseClick(findChild(notes, "cancelButton"))
            compare(area().text, "hello")
            verify(area().readOnly)
            notes.close()
            compare(doc.notes, "hello")
            verify(!notes.modified_notes)
        }

        function test_readOnlyWithoutWriteRight() {
            verify(formsFixture.addOperator("reader", "reader-pass", 4) > 0)
            verify(authenticationManager.login("reader", "reader-pass"))
            mouseClick(findChild(notes, "clickArea"))
            verify(area().readOnly)
            compare(area().text, "hello")
            verify(!notes.canWrite())
            verify(formsFixture.loginAdmin())
        }
    }
}
