import QtQuick 2.15
import Brivane 1.0
import LMVCommon 1.0
import "archiveLogic.js" as Logic

// The archive's operations on many studies or documents, one item at a time: each item starts when
// the previous one's completion signal arrives. An item that cannot start (no owning plug-in, a
// study that cannot be loaded, a refused launch) is recorded in the error text and the sequence
// goes on; the final dialog lists every failure. The screen shows the progress and the dialogs
// from the signals below.
Item {
    id: ops

    // Owning plug-in of an exported study folder (null when none).
    property var pluginForFolder: function(url) {
        var found = pluginManager.pluginForStudyImport(url)
        return found ? found : null
    }
    // Loads a studies-table record: { study, plugin } or null.
    property var loadStudy: null

    readonly property bool running: kind !== ""
    property string kind: ""
    property var items: []
    property int index: -1
    property string errors: ""
    // What imports that worked have to say (a study that joined an archived patient of another name).
    property string notices: ""
    property string folder: ""
    property string logText: ""
    property var current: null
    property var lastExportPlugin: null
    property string exportType: ""
    property string merged: ""
    property url aggregatedUrl: ""
    // Why PDF reports cannot be written on this computer; empty while they can.
    property string reportsUnavailable: reportGenerator.unavailableReason

    // The counting progress: its maximum, then each step.
    signal progressStarted(int maximum)
    signal progressStep(int value, string label)
    // The progress closes while a question waits, and opens again after the answer.
    signal progressHidden()
    signal progressShown()
    // `losses`: what replacing the archived copy would take from the archive (plugin importLosses).
    signal collision(string name, var losses)
    // message: { ok, icon, text } (Logic.finalMessage)
    signal finished(string kind, var message)
    // The studies model changed (imports and deletions).
    signal studiesChanged()

    // A study loaded for one item is let go once its operation has completed.
    function release(study) {
        if (study && typeof study.destroy === "function")
            study.destroy()
    }

    // The completion the running item waits for, { sender, signal, handler }: let go when it
    // arrives, and when a new operation takes over from this one (its late completion would
    // otherwise end the new one's item).
    property var waiting: null
    function waitFor(sender, signal, handler) {
        sender[signal].connect(handler)
        waiting = { "sender": sender, "signal": signal, "handler": handler }
    }
    function stopWaiting() {
        var w = waiting
        waiting = null
        if (w && w.sender)
            w.sender[w.signal].disconnect(w.handler)
    }

    function reset() {
        stopWaiting()
        reader.cancel()
        releaseRead()
        readFailure = ""
        reportStarting = false
        kind = ""
        items = []
        index = -1
        errors = ""
        notices = ""
        folder = ""
        logText = ""
        current = null
        lastExportPlugin = null
        exportType = ""
        merged = ""
        merges = 0
    }

    function finish(messageKind) {
        var message = Logic.finalMessage(messageKind, errors)
        if (notices)
            message.text += "\n" + notices
        var done = kind
        reset()
        finished(done, message)
    }

    // --- import of every study folder of a folder ---

    function startImport(folderUrl, names) {
        reset()
        kind = "import"
        folder = String(folderUrl)
        items = names
        progressStarted(names.length)
        importNext()
    }

    function importNext() {
        while (true) {
            index += 1
            if (index >= items.length) {
                studiesChanged()
                finish("import")
                return
            }
            var name = items[index]
            progressStep(index + 1, Logic.importLabel(index, items.length))
            var path = Logic.folderTarget(folder, name)
            var plugin = pluginForFolder(path)
            if (!plugin) {
                console.info("No plug-in imports " + path)
                errors += Logic.studyFailure(name)
                continue
            }
            current = { "plugin": plugin, "path": path, "name": name }
            if (plugin.checkImportStudyUnique(path)) {
                if (importCurrent(true))
                    return
                continue
            }
            progressHidden()
            collision(name, plugin.importLosses(path))
            return
        }
    }

    // The answer to `collision`: "yes", "no" or "addnew".
    function answerCollision(answer) {
        var action = Logic.collisionAction(answer)
        progressShown()
        if (!action.run) {
            console.info("Study import skipped")
            importNext()
            return
        }
        if (!importCurrent(action.overwrite))
            importNext()
    }

    // False when the import could not start (recorded).
    function importCurrent(overwrite) {
        var plugin = current.plugin
        waitFor(plugin, "studyImportComplete", importCompleted)
        if (!plugin.importStudy(current.path, overwrite)) {
            stopWaiting()
            errors += Logic.studyFailure(current.name, plugin.exchangeError())
            return false
        }
        return true
    }

    function importCompleted(result) {
        stopWaiting()
        if (result === -1)
            errors += Logic.studyFailure(current.name, current.plugin.exchangeError())
        else if (current.plugin.importNotice())
            notices += current.name + ": " + current.plugin.importNotice() + "\n"
        importNext()
    }

    // --- export of studies, one study folder each, and the studies log ---

    function startExport(folderUrl, records) {
        reset()
        kind = "export"
        folder = String(folderUrl)
        items = records
        progressStarted(records.length)
        exportNext()
    }

    function recordName(record) {
        return record.study_id_lmv !== undefined ? String(record.study_id_lmv) : String(record.study_id)
    }

    function exportNext() {
        while (true) {
            if (index + 1 >= items.length) {
                if (lastExportPlugin && logText.length > 0 && !lastExportPlugin.exportStudiesLog(folder, logText, false))
                    console.warn("The studies log could not be written in " + folder)
                finish("export")
                return
            }
            index += 1
            var record = items[index]
            progressStep(index + 1, Logic.exportLabel(index, items.length))
            var loaded = loadStudy(record)
            if (!loaded || !loaded.plugin) {
                errors += Logic.studyFailure(recordName(record))
                continue
            }
            var study = loaded.study
            var plugin = loaded.plugin
            current = { "plugin": plugin, "study": study, "name": study.getIdDate() }
            waitFor(plugin, "studyExportComplete", exportCompleted)
            if (!plugin.exportStudy(Logic.studyExportTarget(folder, current.name, plugin.getPluginStudyExtension()), study)) {
                stopWaiting()
                errors += Logic.studyFailure(current.name, plugin.exchangeError())
                release(study)
                continue
            }
            logText += study.exportLogGetData()
            lastExportPlugin = plugin
            return
        }
    }

    function exportCompleted(result) {
        stopWaiting()
        if (!result)
            errors += Logic.studyFailure(current.name, current.plugin.exchangeError())
        release(current.study)
        exportNext()
    }

    // --- CSV/TSV of the documents of studies, one study at a time ---

    function startDocsExport(folderUrl, records, type) {
        reset()
        kind = "docs"
        folder = String(folderUrl)
        items = records
        exportType = type
        docsNext()
    }

    function docsNext() {
        while (true) {
            index += 1
            if (index >= items.length) {
                finish("documents")
                return
            }
            var loaded = loadStudy(items[index])
            if (!loaded || !loaded.plugin) {
                errors += Logic.studyFailure(recordName(items[index]))
                continue
            }
            current = { "plugin": loaded.plugin, "study": loaded.study, "name": loaded.study.getIdDate() }
            waitFor(current.plugin, "studyDocsExportComplete", docsCompleted)
            if (!current.plugin.exportDocsStudy(Logic.studyDocsTarget(folder, current.name), current.study, exportType)) {
                stopWaiting()
                errors += Logic.studyFailure(current.name)
                release(current.study)
                continue
            }
            return
        }
    }

    function docsCompleted(result) {
        stopWaiting()
        if (result && String(result).length > 0)
            errors += String(result)
        release(current.study)
        docsNext()
    }

    // --- reading documents for their export ---

    // An entry of a documents export: { document, name, target, read }. With `read` its data file
    // is read on a worker first (a long examination's file held the window for a third of a second
    // or more, once per document) and given back when the export ends: the data of every document
    // exported stayed in memory; a CSV/TSV file is written there too, the document left unread.
    // One document is read at a time.
    DocumentLoader {
        id: reader
        objectName: "operationsReader"
        onLoaded: ops.documentArrived(ok)
        onExported: ops.fileWritten(ok)
    }
    // The progress label of the document being exported (i, n).
    property var stepLabel: Logic.pdfLabel
    // Why the entry being exported could not be read; empty when it was, or needed no read.
    property string readFailure: ""

    // True when the read runs (the kind's next step follows its arrival); false when the entry
    // needs none or it could not start (readFailure says why).
    function startRead(entry) {
        readFailure = ""
        if (!entry.read)
            return false
        if (reader.load(entry.document)) {
            readDocuments = readDocuments.concat([entry.document])
            return true
        }
        readFailure = reader.errorString || "The document could not be read."
        return false
    }

    // The documents read for the export, given back when it ends (reset): freed on a worker
    // meanwhile, their data slowed the reading and writing of the next documents.
    property var readDocuments: []
    function releaseRead() {
        var documents = readDocuments
        readDocuments = []
        for (var i = 0; i < documents.length; ++i)
            if (documents[i])
                reader.release(documents[i])
    }

    function documentArrived(ok) {
        readFailure = ok ? "" : (reader.errorString || "The document could not be read.")
        if (kind === "pdf") {
            if (!startReport(current))
                pdfNext()
        } else if (kind === "aggregated") {
            if (!startMerge(current))
                aggregatedNext()
        }
    }

    // A plain document passed where an entry is taken: exported as it is.
    function asEntry(item) {
        var entry = item && item.document !== undefined ? item : { "document": item }
        if (entry.name === undefined)
            entry.name = entry.document ? String(entry.document.id_lmv) : ""
        return entry
    }

    // --- CSV/TSV files of documents, one per document: entries with their target ---

    function startFiles(entries, type) {
        reset()
        stepLabel = Logic.exportingLabel
        kind = "files"
        items = entries
        exportType = type
        progressStarted(entries.length)
        filesNext()
    }

    function filesNext() {
        while (true) {
            index += 1
            if (index >= items.length) {
                finish("documents")
                return
            }
            current = items[index]
            if (startFileOnWorker(current)) {
                progressStep(index, Logic.readLabel(index, items.length))
                return
            }
            writeFile(current)
        }
    }

    // An unread document's file is read, printed and written on a worker (a 10-minute
    // examination's per-frame data took the window for a tenth of a second or more, once per
    // document), the document left unread; fileWritten follows. False when the entry needs no read
    // or nothing could be started (readFailure says why).
    function startFileOnWorker(entry) {
        readFailure = ""
        if (!entry.read)
            return false
        if (reader.exportFile(entry.document, Logic.exportKind(exportType).operation, entry.target))
            return true
        readFailure = reader.errorString || "The document could not be read."
        return false
    }

    function fileWritten(ok) {
        if (!ok)
            errors += Logic.documentFailure(current.name, reader.errorString || "The document could not be read.")
        progressStep(index + 1, stepLabel(index, items.length))
        filesNext()
    }

    function writeFile(entry) {
        if (readFailure)
            errors += Logic.documentFailure(entry.name, readFailure)
        else if (!entry.document[Logic.exportKind(exportType).operation](entry.target))
            errors += Logic.documentFailure(entry.name, Logic.writeFailure(entry.document))
        progressStep(index + 1, stepLabel(index, items.length))
    }

    // --- PDF reports of documents: entries with their target ---

    // `label` (i, n): the progress label of document i of n (the studies list's by default).
    function startPdf(entries, label) {
        reset()
        stepLabel = label || Logic.pdfLabel
        kind = "pdf"
        items = entries
        if (entries.length === 0) {
            finish("documents")
            return
        }
        progressStarted(entries.length)
        // The report writer (the session's first report starts it, a second or two) starts while
        // the first document is read.
        reportGenerator.prepare()
        pdfNext()
    }

    function pdfNext() {
        while (true) {
            index += 1
            if (index >= items.length) {
                // A report writer that cannot be loaded fails every report: the list says why.
                if (errors && reportsUnavailable)
                    errors += "\n" + reportsUnavailable + "\n"
                finish("documents")
                return
            }
            current = items[index]
            if (startRead(current)) {
                progressStep(index, Logic.readLabel(index, items.length))
                return
            }
            if (startReport(current))
                return
        }
    }

    // A report that fails at once completes inside exportReport: that completion is taken as the
    // call's outcome here, not as the end of a report under way.
    property bool reportStarting: false
    property bool reportEndedEarly: false

    // True when the report runs (pdfCompleted follows).
    function startReport(entry) {
        if (readFailure) {
            errors += Logic.documentFailure(entry.name, readFailure)
            return false
        }
        progressStep(index, stepLabel(index, items.length))
        reportStarting = true
        reportEndedEarly = false
        waitFor(entry.document, "exportReportComplete", pdfCompleted)
        var started = entry.document.exportReport(entry.target)
        reportStarting = false
        if (started && !reportEndedEarly)
            return true
        stopWaiting()
        errors += Logic.documentFailure(entry.name, Logic.reportFailure(entry.document, reportsUnavailable))
        return false
    }

    function pdfCompleted(result) {
        if (reportStarting) {
            reportEndedEarly = true
            return
        }
        stopWaiting()
        if (!result)
            errors += Logic.documentFailure(current.name, Logic.reportFailure(current.document, reportsUnavailable))
        pdfNext()
    }

    // --- aggregated results: documents (or entries), all of one type, merged by the plug-in ---

    function startAggregated(url, plugin, documents, type) {
        reset()
        kind = "aggregated"
        items = documents.map(asEntry)
        exportType = type
        aggregatedUrl = url
        lastExportPlugin = plugin
        aggregatedNext()
    }

    function aggregatedNext() {
        while (true) {
            index += 1
            if (index >= items.length) {
                writeAggregated()
                return
            }
            current = items[index]
            if (startRead(current))
                return
            if (startMerge(current))
                return
        }
    }

    // True when the merge runs, or when the whole export has ended (a merge the plug-in refused).
    function startMerge(entry) {
        if (readFailure) {
            errors += Logic.documentFailure(entry.name, readFailure)
            return false
        }
        var plugin = lastExportPlugin
        waitFor(plugin, "documentMergeComplete", aggregatedCompleted)
        if (!plugin.mergeDocumentResults(entry.document, exportType)) {
            stopWaiting()
            reset()
            finished("aggregated", Logic.aggregatedMessage(false, ""))
        }
        return true
    }

    function aggregatedCompleted(result) {
        stopWaiting()
        merged += result
        merges += 1
        aggregatedNext()
    }

    // The documents that were read are written; those that could not be are listed with why.
    property int merges: 0
    function writeAggregated() {
        var ok = false
        var why = ""
        if (merges > 0) {
            var document = lastExportPlugin.createPluginStudyDocument(items[0].document.getDocumentType())
            ok = document !== null && (exportType === "TSV" ? document.exportMergeResultsTsv(aggregatedUrl, merged)
                                                            : document.exportMergeResultsCsv(aggregatedUrl, merged))
            if (document) {
                if (!ok)
                    why = Logic.writeFailure(document)
                document.destroy()
            }
        }
        var message = Logic.aggregatedMessage(ok, errors)
        if (why)
            message.text = Logic.withReason(message.text, why)
        reset()
        finished("aggregated", message)
    }

    // --- deletion: every study is loaded first; one that cannot be loaded deletes nothing ---

    // Returns the number of studies deleted, or -1 when nothing was deleted. The studies that were
    // not, with why, are in deletionErrors (empty when every study went).
    property string deletionErrors: ""
    function deleteStudies(records) {
        deletionErrors = ""
        var loaded = []
        for (var i = 0; i < records.length; ++i) {
            var l = loadStudy(records[i])
            if (!l || !l.study) {
                console.info("An error occurred loading the study.")
                for (var k = 0; k < loaded.length; ++k)
                    release(loaded[k])
                deletionErrors = Logic.studyFailure(recordName(records[i]), Logic.studyNotLoadedText())
                return -1
            }
            loaded.push(l.study)
        }
        var count = 0
        for (var j = 0; j < loaded.length; ++j) {
            if (loaded[j].remove()) {
                count += 1
            } else {
                console.warn("The study could not be deleted: " + loaded[j].id_lmv)
                var why = typeof loaded[j].lastError === "function" ? loaded[j].lastError() : ""
                deletionErrors += Logic.studyFailure(recordName(records[j]), SaveUtils.reasonText(why))
            }
            release(loaded[j])
            studiesChanged()
        }
        return count
    }
}
