import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml"

// Exports from the documents table's button bar of a document the table has not read: the
// document is read on a worker while the file is chosen, and the files are those of the same
// document read on the GUI thread, byte for byte but for the export time of the footer. A review
// opened from the bar gives the data it read back when it closes.
Item {
    id: test
    width: 1024
    height: 768

    // The table as the archive's documents view holds a row: its study loaded, the documents unread.
    QtObject {
        id: table
        property var currentStudy: null
        property var currentPlugin: null
        property int currentDocumentID: -1
        property var currentDocument: null
        property int selectedCount: 1
        property int rowCount: 1
        function currentDocumentLoaded() { return currentDocument !== null && currentDocument.id === currentDocumentID }
    }

    // The main window's names the bar and the review window use.
    Item {
        id: mainItem
        property bool enableClose: true
        property var reviewComponent: Qt.createComponent("qrc:/qml/ReviewWindow.qml")
    }

    DocumentsTableButtons {
        id: bar
        width: parent.width
        documentsTable: table
    }

    TestCase {
        name: "FMDTableExport"
        when: windowShown

        property var ids: null

        function initTestCase() {
            ids = reviewFixture.make("FMD", true, false)
            verify(ids.documentId > 0)
        }

        function init() {
            verify(reviewFixture.loginAdmin())
            table.currentDocument = null
            table.currentStudy = reviewFixture.loadStudy(ids.studyId)
            table.currentPlugin = FMD
            table.currentDocumentID = ids.documentId
            verify(!table.currentDocumentLoaded())
        }

        function cleanup() {
            findChild(bar, "exportCompletedDialog").close()
        }

        // The text without its last line: the footer ends with the export's date and time.
        function withoutExportTime(text) {
            return text.substring(0, text.lastIndexOf("\n", text.length - 2))
        }

        function outcome() {
            var dialog = findChild(bar, "exportCompletedDialog")
            tryCompare(dialog, "opened", true, 20000)
            return { "icon": dialog.icon, "text": dialog.text }
        }

        function test_sameFiles_data() {
            return [
                { tag: "results CSV", type: "CSV", operation: "exportResultsCsv", ext: ".csv" },
                { tag: "results TSV", type: "TSV", operation: "exportResultsTsv", ext: ".tsv" },
                { tag: "data CSV", type: "CSVinstant", operation: "exportDataCsv", ext: ".csv" },
                { tag: "data TSV", type: "TSVinstant", operation: "exportDataTsv", ext: ".tsv" }
            ]
        }
        function test_sameFiles(data) {
            var reference = reviewFixture.loadDocument(reviewFixture.loadStudy(ids.studyId), ids.documentId)
            var referenceFile = reviewFixture.tempFile("reference_" + data.type + data.ext)
            verify(reference[data.operation](referenceFile))

            var file = reviewFixture.tempFile("table_" + data.type + data.ext)
            reviewFixture.answerFileDialog(file)
            bar.exportSingle(data.type)
            var result = outcome()
            compare(result.icon, 1, result.text)
            compare(result.text, "Export successfully completed!")
            var want = reviewFixture.readFile(referenceFile)
            verify(want.length > 200)
            compare(withoutExportTime(reviewFixture.readFile(file)), withoutExportTime(want))
            // The table holds the document read for the export, as after a review.
            verify(table.currentDocumentLoaded())
        }

        // The file is accepted while the document is still being read: the bar says so and
        // writes the file once it has arrived.
        function test_acceptedWhileReading() {
            var file = reviewFixture.tempFile("while_reading.csv")
            verify(bar.startSingleExport("CSVinstant"))
            verify(bar.exportReading, bar.exportReadFailure)
            bar.runSingleExport(file)
            var progress = findChild(bar, "progressReading")
            compare(progress.visible, bar.exportReading)
            compare(progress.displayedText, "Reading the document...")
            var result = outcome()
            compare(result.icon, 1, result.text)
            tryCompare(progress, "visible", false)
            verify(reviewFixture.readFile(file).length > 200)
        }

        // A data file that cannot be read: nothing is written and the outcome says why.
        function test_unreadableDocument() {
            var lost = reviewFixture.make("FMD", true, false)
            verify(reviewFixture.removeDataFile(lost.studyId, lost.documentId))
            table.currentStudy = reviewFixture.loadStudy(lost.studyId)
            table.currentDocumentID = lost.documentId
            var file = reviewFixture.tempFile("lost.csv")
            reviewFixture.answerFileDialog(file)
            bar.exportSingle("CSV")
            var result = outcome()
            compare(result.icon, 3)
            compare(result.text, "An error occurred during export!\n"
                    + "The document's data file could not be opened: No such file or directory")
            compare(reviewFixture.readFile(file), "")
            verify(!table.currentDocumentLoaded())
        }

        function test_reviewGivesTheDataBack() {
            var w = bar.openCurrentDocumentReview()
            verify(w)
            var document = w.currentDocument
            tryCompare(w.reviewLoader, "status", Loader.Ready, 20000)
            verify(w.reviewLoader.item.bLoadedDocument)
            verify(document.picture !== undefined)
            verify(!table.currentDocumentLoaded())
            w.close()
            compare(document.picture, undefined)
            verify(!table.currentDocumentLoaded())
        }

        // No current document: said, nothing asked.
        function test_noDocument() {
            table.currentDocumentID = -1
            compare(bar.startSingleExport("CSV"), null)
            compare(outcome().text, "There is no document to export.")
        }
    }
}
