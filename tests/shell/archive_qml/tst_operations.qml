import QtQuick 2.15
import QtTest 1.15

// The archive's chained operations with fake plug-ins whose completions arrive later, as the real
// ones do from the thread pool: multiple import and export with a study that has no owner and one
// that fails, the answers to a study already present, PDF and aggregated exports.
TestCase {
    id: test
    name: "StudyOperations"
    when: windowShown

    // A plug-in: imports fail for names containing "bad", exports fail for studies named "bad...".
    Component {
        id: fakePluginComponent
        QtObject {
            property var imports: []
            property var exports: []
            property var unique: ({})
            property var logs: []
            property bool launchFails: false
            property string notice: ""
            signal studyImportComplete(int result)
            // Why the last import or export failed: the disk, for a "bad" study.
            property string why: ""
            function exchangeError() { return why }
            signal studyExportComplete(bool result)
            signal studyDocsExportComplete(string result)
            signal documentMergeComplete(string result)
            function getPluginStudyExtension() { return "fks" }
            function checkImportStudyUnique(path) { return unique[path] !== false }
            property var losses: []
            function importLosses(path) { return losses }
            function importNotice() { return notice }
            function importStudy(path, overwrite) {
                why = path.indexOf("bad") >= 0 ? "the disk said no" : ""
                if (launchFails)
                    return false
                imports.push({ "path": path, "overwrite": overwrite })
                var self = this
                Qt.callLater(function() { self.studyImportComplete(path.indexOf("bad") >= 0 ? -1 : 42) })
                return true
            }
            function exportStudy(target, study) {
                why = study.getIdDate().indexOf("bad") >= 0 ? "the disk said no" : ""
                exports.push(target)
                var self = this
                Qt.callLater(function() { self.studyExportComplete(study.getIdDate().indexOf("bad") < 0) })
                return true
            }
            function exportStudiesLog(folder, text, single) {
                logs.push({ "folder": folder, "text": text, "single": single })
                return true
            }
            function exportDocsStudy(target, study, type) {
                exports.push(target + " " + type)
                var self = this
                var failed = study.getIdDate().indexOf("bad") >= 0
                Qt.callLater(function() { self.studyDocsExportComplete(failed ? "study ID: " + study.getIdDate() + "\n" : "") })
                return true
            }
            function mergeDocumentResults(document, type) {
                var self = this
                Qt.callLater(function() { self.documentMergeComplete(document.name + ";") })
                return true
            }
            property var written: null
            property string refused: ""
            function createPluginStudyDocument(type) {
                var owner = this
                return fakeDocumentComponent.createObject(test, { "name": type, "owner": owner })
            }
        }
    }

    Component {
        id: fakeStudyComponent
        QtObject {
            property string name: ""
            function getIdDate() { return name }
            function exportLogGetData() { return name + "\n" }
        }
    }

    Component {
        id: fakeDocumentComponent
        QtObject {
            property string name: ""
            property var owner: null
            property bool fails: false
            // Fails before the report is started: the completion comes inside the call.
            property bool failsAtOnce: false
            signal exportReportComplete(bool result)
            function getDocumentType() { return "T" }
            // Its report completes only when the test says (exportReportComplete).
            property bool held: false
            function exportReport(target) {
                if (failsAtOnce) {
                    exportReportComplete(false)
                    return false
                }
                if (held)
                    return true
                var self = this
                Qt.callLater(function() { self.exportReportComplete(!self.fails) })
                return true
            }
            // Why its files cannot be written (a folder that is read-only or gone); empty when they can.
            property string refused: owner ? owner.refused : ""
            function lastError() { return refused }
            function exportResultsCsv(url) { return refused === "" }
            function exportMergeResultsCsv(url, merged) {
                if (refused)
                    return false
                owner.written = { "url": url, "text": merged, "kind": "csv" }
                return true
            }
            function exportMergeResultsTsv(url, merged) { owner.written = { "url": url, "text": merged, "kind": "tsv" }; return true }
        }
    }

    Component {
        id: opsComponent
        Loader { source: "qrc:/qml/StudyOperations.qml" }
    }

    SignalSpy { id: finishedSpy; signalName: "finished" }
    SignalSpy { id: collisionSpy; signalName: "collision" }
    SignalSpy { id: stepSpy; signalName: "progressStep" }

    property var plugin: null
    property var ops: null

    function init() {
        plugin = createTemporaryObject(fakePluginComponent, test)
        var loader = createTemporaryObject(opsComponent, test)
        tryCompare(loader, "status", Loader.Ready)
        ops = loader.item
        var p = plugin
        ops.pluginForFolder = function(url) { return String(url).indexOf("orphan") >= 0 ? null : p }
        ops.loadStudy = function(record) {
            if (record.unloadable)
                return null
            return { "study": fakeStudyComponent.createObject(test, { "name": record.name }),
                     "plugin": record.orphan ? null : p }
        }
        finishedSpy.clear()
        finishedSpy.target = ops
        collisionSpy.clear()
        collisionSpy.target = ops
        stepSpy.clear()
        stepSpy.target = ops
    }

    function finalText() {
        tryCompare(finishedSpy, "count", 1)
        return finishedSpy.signalArguments[0][1]
    }

    function test_multipleImport() {
        ops.startImport("file:///in", ["S1.fks", "orphan.fks", "bad.fks", "S4.fks"])
        var message = finalText()
        compare(message.icon, 3)
        compare(message.text, "Multiple import completed with error!\n\nErrors occurred when importing following studies:\n"
                + "study ID: orphan.fks\nstudy ID: bad.fks (the disk said no)\n")
        // The rest were imported, overwriting.
        compare(plugin.imports.length, 3)
        compare(plugin.imports[0].path, "file:///in/S1.fks")
        compare(plugin.imports[2].path, "file:///in/S4.fks")
        verify(plugin.imports[2].overwrite)
        compare(stepSpy.signalArguments[0][1], "Importing study 1/4")
        compare(stepSpy.signalArguments[3][1], "Importing study 4/4")
        verify(!ops.running)
    }

    function test_importAllFine() {
        ops.startImport("file:///in/", ["A.fks", "B.fks"])
        var message = finalText()
        compare(message.icon, 1)
        compare(message.text, "Multiple import successfully completed!")
    }

    // An import that joined an archived patient of another name says so in the final message.
    function test_importNotice() {
        plugin.notice = "The study joined the archived patient: patient ID P1 belongs to Anna Rossi"
        ops.startImport("file:///in/", ["A.fks"])
        var message = finalText()
        compare(message.icon, 1)
        compare(message.text, "Multiple import successfully completed!\nA.fks: " + plugin.notice + "\n")
        plugin.notice = ""
    }

    function test_importCannotStart() {
        plugin.launchFails = true
        ops.startImport("file:///in", ["A.fks", "B.fks"])
        compare(finalText().text, "Multiple import completed with error!\n\nErrors occurred when importing following studies:\n"
                + "study ID: A.fks\nstudy ID: B.fks\n")
    }

    // Yes overwrites, Add new imports as a new study, No skips.
    function test_collisionAnswers_data() {
        return [
            { tag: "Yes", answer: "yes", imports: 2, overwrite: true },
            { tag: "Add new", answer: "addnew", imports: 2, overwrite: false },
            { tag: "No", answer: "no", imports: 1, overwrite: undefined }
        ]
    }

    function test_collisionAnswers(data) {
        plugin.unique = { "file:///in/B.fks": false }
        ops.startImport("file:///in", ["A.fks", "B.fks", "C.fks"])
        plugin.losses = [{ "document": "D261216101200002", "type": "Stiffness", "modified": new Date(2026, 11, 16, 10, 12),
                           "reason": "missing" }]
        tryCompare(collisionSpy, "count", 1)
        compare(collisionSpy.signalArguments[0][0], "B.fks")
        // What the question is to name.
        compare(collisionSpy.signalArguments[0][1], plugin.losses)
        verify(ops.running)
        ops.answerCollision(data.answer)
        var message = finalText()
        compare(message.icon, 1)
        compare(plugin.imports.length, data.imports + 1)
        if (data.overwrite !== undefined)
            compare(plugin.imports[1].overwrite, data.overwrite)
        compare(plugin.imports[plugin.imports.length - 1].path, "file:///in/C.fks")
    }

    function test_multipleExport() {
        var records = [{ "name": "S1", "study_id_lmv": "S1" }, { "name": "S2", "study_id_lmv": "S2", "orphan": true },
                       { "name": "bad3", "study_id_lmv": "bad3" }, { "name": "S4", "study_id_lmv": "S4", "unloadable": true },
                       { "name": "S5", "study_id_lmv": "S5" }]
        ops.startExport("file:///out", records)
        var message = finalText()
        compare(message.icon, 3)
        compare(message.text, "Multiple export completed with error!\n\nErrors occurred when exporting following studies:\n"
                + "study ID: S2\nstudy ID: bad3 (the disk said no)\nstudy ID: S4\n")
        compare(plugin.exports, ["file:///out/S1.fks", "file:///out/bad3.fks", "file:///out/S5.fks"])
        // One studies log for the whole export, with a line per study handed to the plug-in.
        compare(plugin.logs.length, 1)
        compare(plugin.logs[0].folder, "file:///out")
        compare(plugin.logs[0].text, "S1\nbad3\nS5\n")
        verify(!plugin.logs[0].single)
        compare(stepSpy.signalArguments[4][1], "Saving study 5/5")
    }

    function test_documentsExport() {
        ops.startDocsExport("file:///out", [{ "name": "S1" }, { "name": "bad2" }, { "name": "S3", "study_id_lmv": "S3", "unloadable": true }], "TSVinstant")
        var message = finalText()
        compare(message.text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                + "study ID: bad2\nstudy ID: S3\n")
        compare(plugin.exports, ["file:///out/S1 TSVinstant", "file:///out/bad2 TSVinstant"])
    }

    function test_pdfExport() {
        var d1 = fakeDocumentComponent.createObject(test, { "name": "D1" })
        var d2 = fakeDocumentComponent.createObject(test, { "name": "D2", "fails": true })
        ops.startPdf([{ "document": d1, "name": "D1", "target": "file:///o/S_D1.pdf" },
                      { "document": d2, "name": "D2", "target": "file:///o/S_D2.pdf" }])
        var message = finalText()
        compare(message.text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\ndoc ID: D2\n")
        compare(stepSpy.signalArguments[1][1], "Saving document 2/2")
    }

    // A report whose file cannot be written: its document's line says why, after the report or
    // inside the call, and the documents around it are exported.
    function test_pdfRefused_data() {
        return [
            { tag: "read-only folder", reason: "The file could not be written: Permission denied", atOnce: false },
            { tag: "missing folder", reason: "The file could not be written: No such file or directory", atOnce: false },
            { tag: "name taken by a folder", reason: "The file could not be written: Is a directory", atOnce: false },
            { tag: "not a file, inside the call", reason: "The export's target is not a file on this computer.", atOnce: true }
        ]
    }
    function test_pdfRefused(data) {
        var d1 = fakeDocumentComponent.createObject(test, { "name": "D1" })
        var d2 = fakeDocumentComponent.createObject(test, { "name": "D2", "fails": !data.atOnce, "failsAtOnce": data.atOnce,
                                                            "refused": data.reason })
        var d3 = fakeDocumentComponent.createObject(test, { "name": "D3" })
        ops.startPdf([{ "document": d1, "name": "D1", "target": "file:///o/S_D1.pdf" },
                      { "document": d2, "name": "D2", "target": "file:///o/S_D2.pdf" },
                      { "document": d3, "name": "D3", "target": "file:///o/S_D3.pdf" }])
        compare(finalText().text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                + "doc ID: D2 (" + data.reason + ")\n")
        compare(stepSpy.signalArguments[2][1], "Saving document 3/3")
    }

    // A report that fails inside the call is one failure, and the next report is waited for.
    function test_pdfFailingAtOnce() {
        var d1 = fakeDocumentComponent.createObject(test, { "name": "D1", "failsAtOnce": true })
        var d2 = fakeDocumentComponent.createObject(test, { "name": "D2" })
        ops.startPdf([{ "document": d1, "name": "D1", "target": "file:///o/S_D1.pdf" },
                      { "document": d2, "name": "D2", "target": "file:///o/S_D2.pdf" }])
        compare(finalText().text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\ndoc ID: D1\n")
        wait(50)
        compare(finishedSpy.count, 1)
    }

    // An export started again while a report of the one before runs: the late report's completion
    // belongs to no one, and the new export's outcome is its own.
    function test_startedAgainWhileAReportRuns() {
        var d1 = fakeDocumentComponent.createObject(test, { "name": "D1", "held": true })
        var d2 = fakeDocumentComponent.createObject(test, { "name": "D2", "fails": true })
        ops.startPdf([{ "document": d1, "name": "D1", "target": "file:///o/S_D1.pdf" }])
        ops.startPdf([{ "document": d2, "name": "D2", "target": "file:///o/S_D2.pdf" }])
        d1.exportReportComplete(true)
        compare(finalText().text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\ndoc ID: D2\n")
        wait(50)
        compare(finishedSpy.count, 1)
    }

    // A report writer that cannot be loaded fails every report: the final list says why.
    function test_pdfExportWithoutWriter() {
        compare(ops.reportsUnavailable, "")
        ops.reportsUnavailable = "PDF reports cannot be written on this computer: the reason."
        // The document says the same; it is said once, not on each line.
        var d1 = fakeDocumentComponent.createObject(test, { "name": "D1", "fails": true, "refused": ops.reportsUnavailable })
        ops.startPdf([{ "document": d1, "name": "D1", "target": "file:///o/S_D1.pdf" }])
        compare(finalText().text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                + "doc ID: D1\n\nPDF reports cannot be written on this computer: the reason.\n")
    }

    function test_pdfOfNothing() {
        ops.startPdf([])
        compare(finalText().text, "Multiple export successfully completed!")
    }

    function test_aggregated() {
        var d1 = fakeDocumentComponent.createObject(test, { "name": "A" })
        var d2 = fakeDocumentComponent.createObject(test, { "name": "B" })
        ops.startAggregated("file:///o/agg.tsv", plugin, [d1, d2], "TSV")
        compare(finalText().text, "Export of aggregated results successfully completed!")
        compare(plugin.written.text, "A;B;")
        compare(plugin.written.kind, "tsv")
    }

    // A file the disk refuses: each document's line, and the aggregated file's outcome, say why.
    function test_writeRefused() {
        var d1 = fakeDocumentComponent.createObject(test, { "name": "D1" })
        var d2 = fakeDocumentComponent.createObject(test, { "name": "D2", "refused": "Read-only file system" })
        ops.startFiles([{ "document": d1, "name": "D1", "target": "file:///o/D1.csv" },
                        { "document": d2, "name": "D2", "target": "file:///o/D2.csv" }], "CSV")
        compare(finalText().text, "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\n"
                + "doc ID: D2 (Read-only file system)\n")

        finishedSpy.clear()
        plugin.refused = "No space left on device"
        ops.startAggregated("file:///o/agg.csv", plugin, [d1], "CSV")
        var message = finalText()
        compare(message.icon, 3)
        compare(message.text, "Error occurred during export of aggregated results!\n\nNo space left on device")
        compare(plugin.written, null)
    }

    // Deletion loads every study first: one that cannot be loaded deletes nothing.
    function test_deletionAllOrNothing() {
        var removed = []
        var p = plugin
        ops.loadStudy = function(record) {
            if (record.unloadable)
                return null
            return { "plugin": p, "study": { "remove": function() { removed.push(record.name); return true } } }
        }
        compare(ops.deleteStudies([{ "name": "A" }, { "name": "B", "unloadable": true }]), -1)
        compare(removed, [])
        compare(ops.deleteStudies([{ "name": "A" }, { "name": "B" }]), 2)
        compare(removed, ["A", "B"])
    }
}
