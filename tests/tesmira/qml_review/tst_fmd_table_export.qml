import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml"

// Exports from the documents table's button bar of documents the table has not read: a single
// document's CSV/TSV file is read, printed and written on a worker, its report read on a worker
// while the file is chosen, several are read on a worker one after the other, and the files are
// those of the same documents read on the GUI thread, byte for byte but for the export time of the
// footer; the table keeps none of the documents read. A document that cannot be read is named with the reason
// and the others are exported. A review
// opened from the bar gives the data it read back when it closes.
Item {
    id: test
    width: 1024
    height: 768

    // The table as the archive's documents view holds a row: its study loaded, the documents unread.
    // Its selection: study row id to the selected documents' row ids, each study loaded once.
    QtObject {
        id: table
        property var currentStudy: null
        property var currentPlugin: null
        property int currentDocumentID: -1
        property var currentDocument: null
        property int selectedCount: 1
        property int rowCount: 1
        property var selection: ({})
        property var studies: ({})
        function currentDocumentLoaded() { return currentDocument !== null && currentDocument.id === currentDocumentID }
        function getSelectedDocumentsAndStudiesIds() { return selection }
        function getStudyAndPlugin(studyId) {
            var study = studies[studyId]
            return study ? { "study": study, "plugin": FMD } : null
        }
    }

    SignalSpy { id: stepSpy; signalName: "progressStep" }
    SignalSpy { id: showSpy; signalName: "aboutToShow" }

    // The table's loaded document, whose report fails inside the call or after it.
    Component {
        id: failingReportComponent
        QtObject {
            property int id: -1
            property string id_lmv: "D_FAILING"
            property bool atOnce: true
            property var dialog: null
            // Whether the bar said the outcome while the report call was still under way.
            property bool saidInside: false
            signal exportReportComplete(bool result)
            function exportReport(target) {
                if (!atOnce) {
                    var self = this
                    Qt.callLater(function() { self.exportReportComplete(false) })
                    return true
                }
                exportReportComplete(false)
                saidInside = dialog.visible
                return false
            }
        }
    }
    SignalSpy { id: readSpy; signalName: "loaded" }
    SignalSpy { id: exportSpy; signalName: "exported" }

    // Counts the turns of the event loop that come while the bar's multiple export reads a document.
    Timer {
        id: ticker
        interval: 1
        repeat: true
        property int whileReading: 0
        property var reader: null
        onTriggered: if (reader && reader.loading) whileReading += 1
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

    // Where the progress dialogs open, as over the archive.
    Item {
        id: overlayLMVDialog
        anchors.fill: parent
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
            table.selection = {}
            table.studies = {}
            table.selectedCount = 1
            table.rowCount = 1
        }

        // The text without its last line: the footer ends with the export's date and time.
        function withoutExportTime(text) {
            return text.substring(0, text.lastIndexOf("\n", text.length - 2))
        }

        // Whether the document holds its per-frame data (read, and not given back).
        function holdsData(document) {
            return document.instantDiameter.length > 0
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
            // Neither the table nor the document keeps the data read for the export.
            compare(table.currentDocument, null)
            verify(!holdsData(table.currentStudy.getDocumentFromId(ids.documentId)))
        }

        // The per-frame data is printed and written on a worker: the call returns at once, the bar
        // says so while the event loop runs, and the outcome follows.
        function test_dataWrittenOnWorker() {
            var file = reviewFixture.tempFile("on_worker.csv")
            verify(bar.startSingleExport("CSVinstant"))
            verify(!bar.exportReading)
            bar.runSingleExport(file)
            var dialog = findChild(bar, "exportCompletedDialog")
            verify(!dialog.visible)
            verify(bar.exportWriting)
            var progress = findChild(bar, "progressExporting")
            verify(progress.visible)
            compare(progress.displayedText, "Exporting the document...")
            var result = outcome()
            compare(result.icon, 1, result.text)
            verify(!bar.exportWriting)
            tryCompare(progress, "visible", false)
            verify(reviewFixture.readFile(file).length > 200)
        }

        // A report's file is accepted while the document is still being read: the bar says so and
        // makes the report once it has arrived, then gives the document's data back.
        function test_acceptedWhileReading() {
            var file = reviewFixture.tempFile("while_reading.pdf")
            var document = bar.startSingleExport("PDF")
            verify(document)
            verify(bar.exportReading, bar.exportReadFailure)
            bar.runSinglePdf(file)
            var progress = findChild(bar, "progressReading")
            compare(progress.visible, bar.exportReading)
            compare(progress.displayedText, "Reading the document...")
            var result = outcome()
            compare(result.icon, 1, result.text)
            tryCompare(progress, "visible", false)
            verify(reviewFixture.readFile(file).length > 200)
            // What the report read goes back when it ends; the table holds nothing.
            compare(table.currentDocument, null)
            verify(!holdsData(document))
        }

        // A report made once its document is read: shown as being written until it ends (the
        // session's first report starts the report writer meanwhile), then its outcome.
        function test_singlePdfShownBeingWritten() {
            var file = reviewFixture.tempFile("being_written.pdf")
            verify(bar.startSingleExport("PDF"))
            tryCompare(bar, "exportReading", false, 20000)
            compare(bar.exportReadFailure, "")
            var writing = findChild(bar, "progressExporting")
            showSpy.target = writing
            showSpy.clear()
            bar.runSinglePdf(file)
            var result = outcome()
            compare(result.icon, 1, result.text)
            compare(showSpy.count, 1)
            compare(writing.displayedText, "Exporting the document...")
            tryCompare(writing, "visible", false)
            verify(reviewFixture.readFile(file).length > 200)
        }

        // A report's file not chosen: what was read for it goes back, or is never taken.
        function test_pdfCancelledGivesTheDataBack() {
            var document = table.currentStudy.getDocumentFromId(ids.documentId)
            reviewFixture.answerFileDialog("")
            bar.exportSingle("PDF")
            tryCompare(findChild(bar, "exportReader"), "loading", false, 20000)
            wait(200)
            verify(!holdsData(document))
            compare(table.currentDocument, null)
            verify(!findChild(bar, "exportCompletedDialog").visible)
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

        // A report that fails inside its call or after it: the failure is said once, when the call
        // has returned.
        function test_singlePdfFails_data() {
            return [
                { tag: "inside the call", atOnce: true },
                { tag: "after the call", atOnce: false }
            ]
        }
        function test_singlePdfFails(data) {
            var dialog = findChild(bar, "exportCompletedDialog")
            var document = createTemporaryObject(failingReportComponent, test,
                                                 { "id": ids.documentId, "atOnce": data.atOnce, "dialog": dialog })
            table.currentDocument = document
            showSpy.target = dialog
            showSpy.clear()
            compare(bar.startSingleExport("PDF"), document)
            bar.runSinglePdf(reviewFixture.tempFile("failing.pdf"))
            var result = outcome()
            verify(!document.saidInside, "the outcome was said while the report call was under way")
            compare(result.icon, 3)
            compare(result.text, "An error occurred during export!")
            wait(50)
            compare(showSpy.count, 1)
            tryCompare(findChild(bar, "progressExporting"), "visible", false)
        }

        // A report whose file cannot be written (the report made, the disk refusing it): the failure
        // and why, and no file where the report would have been.
        function test_singlePdfRefused_data() {
            return [
                { tag: "missing folder", taken: false, reason: "The file could not be written: No such file or directory" },
                { tag: "name taken by a folder", taken: true, reason: "The file could not be written: Is a directory" }
            ]
        }
        function test_singlePdfRefused(data) {
            var file = data.taken ? folder("taken_single.pdf") : reviewFixture.tempFile("gone/single.pdf")
            reviewFixture.answerFileDialog(file)
            bar.exportSingle("PDF")
            var result = outcome()
            compare(result.icon, 3)
            compare(result.text, "An error occurred during export!\n" + data.reason)
            compare(reviewFixture.readFile(file), "")
            tryCompare(findChild(bar, "progressExporting"), "visible", false)
        }

        // --- several documents ---

        property var others: null

        // Three more documents: two readable, one whose data file is gone, one cut in half.
        function makeOthers() {
            if (others)
                return others
            others = { "second": reviewFixture.make("FMD", true, false), "lost": reviewFixture.make("FMD", true, false),
                       "cut": reviewFixture.make("FMD", true, false) }
            verify(reviewFixture.removeDataFile(others.lost.studyId, others.lost.documentId))
            verify(reviewFixture.cutDataFile(others.cut.studyId, others.cut.documentId))
            return others
        }

        // Selects the given documents ({ studyId, documentId }), each study loaded as the table does
        // (documents unread); returns the document objects.
        function select(list) {
            var selection = {}
            var studies = {}
            var documents = []
            for (var i = 0; i < list.length; ++i) {
                if (!studies[list[i].studyId])
                    studies[list[i].studyId] = reviewFixture.loadStudy(list[i].studyId)
                if (!selection[list[i].studyId])
                    selection[list[i].studyId] = []
                selection[list[i].studyId].push(list[i].documentId)
                documents.push(studies[list[i].studyId].getDocumentFromId(list[i].documentId))
            }
            table.studies = studies
            table.selection = selection
            table.selectedCount = list.length
            table.rowCount = list.length
            return documents
        }

        function folder(name) {
            var url = reviewFixture.tempFile(name)
            verify(reviewFixture.makeFolder(url))
            return url
        }

        function reference(ids, operation, ext) {
            var document = reviewFixture.loadDocument(reviewFixture.loadStudy(ids.studyId), ids.documentId)
            var file = reviewFixture.tempFile("reference_" + ids.documentId + "_" + operation + ext)
            verify(document[operation](file))
            return reviewFixture.readFile(file)
        }

        function progressLabels() {
            return stepSpy.signalArguments.map(function(step) { return step[1] })
        }

        function failureLine(name, reason) { return "doc ID: " + name + " (" + reason + ")\n" }
        readonly property string missingReason: "The document's data file could not be opened: No such file or directory"

        // One file per document, as the same documents read on the GUI thread write them; the
        // documents are read while the event loop runs, the progress saying which one.
        function test_multipleSameFiles_data() { return test_sameFiles_data() }
        function test_multipleSameFiles(data) {
            var more = makeOthers()
            var documents = select([ids, more.second])
            var target = folder("multiple_" + data.type)
            stepSpy.target = findChild(bar, "operations")
            stepSpy.clear()
            ticker.whileReading = 0
            ticker.reader = findChild(bar, "operationsReader")
            ticker.start()
            bar.exportMultiple(target, data.type)
            // Nothing was read in the call: the first document is being read, and the bar says so.
            var dialog = findChild(bar, "exportCompletedDialog")
            verify(!dialog.visible)
            verify(ticker.reader.loading)
            var progress = findChild(bar, "progressCounting")
            verify(progress.visible)
            compare(progress.displayedText, "Reading document 1/2")
            var result = outcome()
            ticker.stop()
            verify(ticker.whileReading > 0)
            compare(result.text, "Multiple export successfully completed!")
            compare(result.icon, 1)
            compare(progressLabels(), ["Reading document 1/2", "Exporting document 1/2", "Reading document 2/2",
                                       "Exporting document 2/2"])
            var pairs = [[ids, documents[0]], [more.second, documents[1]]]
            for (var i = 0; i < pairs.length; ++i) {
                var want = reference(pairs[i][0], data.operation, data.ext)
                verify(want.length > 200)
                var name = pairs[i][1].id_lmv + (data.type.indexOf("instant") > 0 ? "_data" : "_results") + data.ext
                compare(withoutExportTime(reviewFixture.readFile(target + "/" + name)), withoutExportTime(want), name)
                // Written on a worker: the document holds nothing of it.
                verify(!holdsData(pairs[i][1]))
            }
        }

        // The table's loaded document is exported as it is and kept; the other one is written on a
        // worker and left unread.
        function test_multipleKeepsTheTablesDocument() {
            var more = makeOthers()
            var documents = select([ids, more.second])
            table.currentStudy = table.studies[ids.studyId]
            table.currentDocumentID = ids.documentId
            table.currentDocument = reviewFixture.loadDocument(table.currentStudy, ids.documentId)
            verify(table.currentDocument === documents[0])
            var reads = findChild(bar, "operationsReader")
            exportSpy.target = reads
            exportSpy.clear()
            var target = folder("multiple_held")
            bar.exportMultiple(target, "CSV")
            compare(outcome().icon, 1)
            compare(exportSpy.count, 1)
            compare(exportSpy.signalArguments[0][0], documents[1])
            verify(holdsData(documents[0]))
            verify(!holdsData(documents[1]))
            compare(withoutExportTime(reviewFixture.readFile(target + "/" + documents[1].id_lmv + "_results.csv")),
                    withoutExportTime(reference(more.second, "exportResultsCsv", ".csv")))
        }

        // A data file that is gone and one that is damaged: each is named with why, beside its
        // document, and the readable ones are written all the same.
        function test_multipleUnreadable() {
            var more = makeOthers()
            var documents = select([more.lost, ids, more.cut])
            var target = folder("multiple_unreadable")
            bar.exportMultiple(target, "CSV")
            var result = outcome()
            compare(result.icon, 3)
            compare(result.text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                    + failureLine(documents[0].id_lmv, missingReason)
                    + failureLine(documents[2].id_lmv, "The document's data file is damaged or incomplete."))
            compare(withoutExportTime(reviewFixture.readFile(target + "/" + documents[1].id_lmv + "_results.csv")),
                    withoutExportTime(reference(ids, "exportResultsCsv", ".csv")))
            compare(reviewFixture.readFile(target + "/" + documents[0].id_lmv + "_results.csv"), "")
            compare(reviewFixture.readFile(target + "/" + documents[2].id_lmv + "_results.csv"), "")
        }

        // The report of each readable document holds its values, as the report of the document
        // read on the GUI thread; one whose file is gone is named by its row id with why.
        function test_multiplePdf() {
            var more = makeOthers()
            var documents = select([ids, more.lost])
            var target = folder("multiple_pdf")
            stepSpy.target = findChild(bar, "operations")
            stepSpy.clear()
            bar.exportMultiplePdf(target)
            verify(findChild(bar, "operationsReader").loading)
            var result = outcome()
            compare(result.text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                    + failureLine(String(documents[1].id), missingReason))
            compare(progressLabels(), ["Reading document 1/2", "Exporting document 1/2", "Reading document 2/2"])
            var loaded = reviewFixture.loadDocument(reviewFixture.loadStudy(ids.studyId), ids.documentId)
            var referenceFile = reviewFixture.tempFile("reference_report.pdf")
            var done = false
            var finished = function(ok) { done = ok }
            loaded.exportReportComplete.connect(finished)
            verify(loaded.exportReport(referenceFile))
            tryVerify(function() { return done }, 20000)
            loaded.exportReportComplete.disconnect(finished)
            var want = withoutReportTime(reviewFixture.readFile(referenceFile))
            verify(want.length > 1000)
            compare(withoutReportTime(reviewFixture.readFile(target + "/" + documents[0].id_lmv + ".pdf")), want)
            compare(reviewFixture.readFile(target + "/" + documents[1].id_lmv + ".pdf"), "")
        }

        // A report whose file name is taken by a folder: its line says why; the others are written.
        function test_multiplePdfRefused() {
            var more = makeOthers()
            var documents = select([more.second, ids])
            var target = folder("multiple_pdf_taken")
            verify(reviewFixture.makeFolder(target + "/" + documents[0].id_lmv + ".pdf"))
            bar.exportMultiplePdf(target)
            var result = outcome()
            compare(result.icon, 3)
            compare(result.text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                    + failureLine(String(documents[0].id), "The file could not be written: Is a directory"))
            verify(reviewFixture.readFile(target + "/" + documents[1].id_lmv + ".pdf").length > 1000)
        }

        // The report page without what differs from one export to the next: the export time and
        // the work folder the pictures were written to.
        function withoutReportTime(text) {
            return text.replace(/Exported on[^<]*/g, "").replace(/lumevia-report-[A-Za-z0-9]*/g, "")
        }

        // Aggregated results of unread documents: the lines of the documents read on the GUI
        // thread; a document that cannot be read is left out of the file and named with why.
        function test_aggregated_data() {
            return [
                { tag: "all readable", lost: false },
                { tag: "one data file gone", lost: true }
            ]
        }
        function test_aggregated(data) {
            var more = makeOthers()
            var list = data.lost ? [ids, more.lost, more.second] : [ids, more.second]
            var documents = select(list)
            var file = reviewFixture.tempFile("aggregated_" + (data.lost ? "lost" : "all") + ".csv")
            verify(bar.exportAggregated(file, "CSV"))
            verify(findChild(bar, "operationsReader").loading)
            var result = outcome()
            if (data.lost) {
                compare(result.icon, 3)
                compare(result.text, "Error occurred during export of aggregated results!\n\nThese documents are not in the file:\n"
                        + failureLine(documents[1].id_lmv, missingReason))
            } else {
                compare(result.icon, 1)
                compare(result.text, "Export of aggregated results successfully completed!")
            }
            var merged = ""
            var readable = [ids, more.second]
            for (var i = 0; i < readable.length; ++i)
                merged += reviewFixture.loadDocument(reviewFixture.loadStudy(readable[i].studyId), readable[i].documentId)
                          .exportGetMergeResultsCsv()
            var writer = FMD.createPluginStudyDocument("FMD")
            var referenceFile = reviewFixture.tempFile("aggregated_reference.csv")
            verify(writer.exportMergeResultsCsv(referenceFile, merged))
            writer.destroy()
            var want = reviewFixture.readFile(referenceFile)
            verify(want.split("\n").length > 4)
            compare(withoutExportTime(reviewFixture.readFile(file)), withoutExportTime(want))
        }

        // The progress while a document is read (as the bar shows it), the outcome of an export
        // with two unreadable documents, and the progress while one document's file is written.
        function test_zz_pictures() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_documents_export.sh")
            var shots = reviewFixture.shotFolder
            var more = makeOthers()
            select([ids, more.lost, more.cut, more.second])
            var operations = findChild(bar, "operations")
            operations.progressStarted(4)
            operations.progressStep(1, "Reading document 2/4")
            wait(800)
            grabImage(test).save(shots + "/documents_export_reading.png")
            findChild(bar, "progressCounting").closeProgressDialog()
            wait(600)
            bar.exportMultiple(folder("pictures"), "CSV")
            outcome()
            wait(800)
            grabImage(test).save(shots + "/documents_export_failures.png")
            findChild(bar, "exportCompletedDialog").close()
            wait(300)
            // One document's file being written on a worker.
            var writing = findChild(bar, "progressExporting")
            writing.open()
            wait(800)
            grabImage(test).save(shots + "/documents_export_single_writing.png")
            writing.closeProgressDialog()
        }

        // The session's first PDF report being written: the report writer starts meanwhile
        // (first_report_writing.png), then its outcome.
        function test_zz_firstReportPicture() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_first_report.sh")
            verify(!reportGenerator.writerReady)
            verify(bar.startSingleExport("PDF"))
            tryCompare(bar, "exportReading", false, 20000)
            bar.runSinglePdf(reviewFixture.tempFile("first_report.pdf"))
            // Once the dialog has faded in.
            wait(450)
            verify(findChild(bar, "progressExporting").visible)
            grabImage(test).save(reviewFixture.shotFolder + "/first_report_writing.png")
            compare(outcome().icon, 1)
        }

        // The outcome of PDF reports whose files cannot be written: three documents, the folder of
        // one's name taken by a folder and one whose data file is gone (documents_pdf_failures.png);
        // one document's report into a folder that is gone (document_pdf_failure.png).
        function test_zz_pdf_pictures() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_pdf_report_failure.sh")
            var shots = reviewFixture.shotFolder
            var more = makeOthers()
            var documents = select([ids, more.second, more.lost])
            var target = folder("pictures_pdf")
            verify(reviewFixture.makeFolder(target + "/" + documents[1].id_lmv + ".pdf"))
            bar.exportMultiplePdf(target)
            outcome()
            wait(800)
            grabImage(test).save(shots + "/documents_pdf_failures.png")
            findChild(bar, "exportCompletedDialog").close()
            wait(300)
            cleanup()
            init()
            reviewFixture.answerFileDialog(reviewFixture.tempFile("gone/report.pdf"))
            bar.exportSingle("PDF")
            outcome()
            wait(800)
            grabImage(test).save(shots + "/document_pdf_failure.png")
        }
    }
}
