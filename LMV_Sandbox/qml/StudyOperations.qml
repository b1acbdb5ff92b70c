import QtQuick 2.15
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
    signal collision(string name)
    // message: { ok, icon, text } (Logic.finalMessage)
    signal finished(string kind, var message)
    // The studies model changed (imports and deletions).
    signal studiesChanged()

    // A study loaded for one item is let go once its operation has completed.
    function release(study) {
        if (study && typeof study.destroy === "function")
            study.destroy()
    }

    function reset() {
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
            collision(name)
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
        plugin.studyImportComplete.connect(importCompleted)
        if (!plugin.importStudy(current.path, overwrite)) {
            plugin.studyImportComplete.disconnect(importCompleted)
            errors += Logic.studyFailure(current.name, plugin.exchangeError())
            return false
        }
        return true
    }

    function importCompleted(result) {
        current.plugin.studyImportComplete.disconnect(importCompleted)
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
            plugin.studyExportComplete.connect(exportCompleted)
            if (!plugin.exportStudy(Logic.studyExportTarget(folder, current.name, plugin.getPluginStudyExtension()), study)) {
                plugin.studyExportComplete.disconnect(exportCompleted)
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
        current.plugin.studyExportComplete.disconnect(exportCompleted)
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
            current.plugin.studyDocsExportComplete.connect(docsCompleted)
            if (!current.plugin.exportDocsStudy(Logic.studyDocsTarget(folder, current.name), current.study, exportType)) {
                current.plugin.studyDocsExportComplete.disconnect(docsCompleted)
                errors += Logic.studyFailure(current.name)
                release(current.study)
                continue
            }
            return
        }
    }

    function docsCompleted(result) {
        current.plugin.studyDocsExportComplete.disconnect(docsCompleted)
        if (result && String(result).length > 0)
            errors += String(result)
        release(current.study)
        docsNext()
    }

    // --- PDF reports of documents: [{ document, target, name }] ---

    function startPdf(entries) {
        reset()
        kind = "pdf"
        items = entries
        if (entries.length === 0) {
            finish("documents")
            return
        }
        progressStarted(entries.length)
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
            progressStep(index, Logic.pdfLabel(index, items.length))
            current.document.exportReportComplete.connect(pdfCompleted)
            if (!current.document.exportReport(current.target)) {
                current.document.exportReportComplete.disconnect(pdfCompleted)
                errors += Logic.documentFailure(current.name)
                continue
            }
            return
        }
    }

    function pdfCompleted(result) {
        current.document.exportReportComplete.disconnect(pdfCompleted)
        if (!result)
            errors += Logic.documentFailure(current.name)
        pdfNext()
    }

    // --- aggregated results: [{ document }], all of one type, merged by the plug-in ---

    function startAggregated(url, plugin, documents, type) {
        reset()
        kind = "aggregated"
        items = documents
        exportType = type
        aggregatedUrl = url
        current = { "plugin": plugin }
        aggregatedNext()
    }

    function aggregatedNext() {
        index += 1
        var plugin = current.plugin
        if (index >= items.length) {
            var document = plugin.createPluginStudyDocument(items[0].getDocumentType())
            var ok = document !== null && (exportType === "TSV" ? document.exportMergeResultsTsv(aggregatedUrl, merged)
                                                                : document.exportMergeResultsCsv(aggregatedUrl, merged))
            if (document)
                document.destroy()
            var message = ok ? { "ok": true, "icon": 1, "text": "Export of aggregated results successfully completed!" }
                             : { "ok": false, "icon": 3, "text": "Error occurred during export of aggregated results!" }
            reset()
            finished("aggregated", message)
            return
        }
        plugin.documentMergeComplete.connect(aggregatedCompleted)
        if (!plugin.mergeDocumentResults(items[index], exportType)) {
            plugin.documentMergeComplete.disconnect(aggregatedCompleted)
            reset()
            finished("aggregated", { "ok": false, "icon": 3, "text": "Error occurred during export of aggregated results!" })
        }
    }

    function aggregatedCompleted(result) {
        current.plugin.documentMergeComplete.disconnect(aggregatedCompleted)
        merged += result
        aggregatedNext()
    }

    // --- deletion: every study is loaded first; one that cannot be loaded deletes nothing ---

    // Returns the number of studies deleted, or -1 when nothing was deleted.
    function deleteStudies(records) {
        var loaded = []
        for (var i = 0; i < records.length; ++i) {
            var l = loadStudy(records[i])
            if (!l || !l.study) {
                console.info("An error occurred loading the study.")
                return -1
            }
            loaded.push(l.study)
        }
        var count = 0
        for (var j = 0; j < loaded.length; ++j) {
            if (loaded[j].remove())
                count += 1
            else
                console.warn("The study could not be deleted: " + loaded[j].id_lmv)
            release(loaded[j])
            studiesChanged()
        }
        return count
    }
}
