import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import Brivane 1.0
import "archiveLogic.js" as Logic

// The button bar over a documents table (archive documents view or study sheet): selection,
// duplicate, delete, exports (results, data, PDF reports, aggregated results), review, and a new
// document for the sheet's study.
Rectangle {
    id: bar

    property var documentsTable: null
    // True in the study sheet: no "Studies" switch.
    property bool documentsOnly: false
    property bool bStudyWin: false
    // The single-study window this bar lives in (study sheet), else null.
    property var singleStudyWindow: null
    readonly property bool canWrite: authenticationManager.canWriteArchives()
    readonly property int selectedCount: documentsTable ? documentsTable.selectedCount : 0
    readonly property bool studyAndPlugin: documentsTable !== null && documentsTable.currentStudy !== null
                                           && documentsTable.currentPlugin !== null
    property string pendingType: ""
    property var pendingExport: null

    signal studiesRequested()
    signal newDocumentRequested()

    height: 50
    color: lmvGlobalStyle.table_headerBackgroundColor

    DocumentUtils { id: documentUtils; objectName: "documentUtils" }

    function getCurrentDocument() {
        return documentsTable ? documentsTable.loadCurrentDocument() : null
    }

    // Study row id to the list of selected document objects.
    function getSelectedDocumentsAndStudies() {
        var ids = documentsTable.getSelectedDocumentsAndStudiesIds()
        var out = {}
        for (var studyId in ids) {
            var pair = documentsTable.getStudyAndPlugin(studyId)
            if (!pair)
                continue
            out[studyId] = { "study": pair.study, "plugin": pair.plugin, "documents": [] }
            for (var i = 0; i < ids[studyId].length; ++i) {
                var document = pair.study.getDocumentFromId(ids[studyId][i])
                if (document)
                    out[studyId].documents.push(document)
            }
        }
        return out
    }

    // The review opens at once; a document not yet loaded is read by the review window on a
    // worker (a long examination would otherwise hold the window for seconds) and gives its data
    // back when the review closes.
    function openCurrentDocumentReview() {
        var table = documentsTable
        var study = table ? table.currentStudy : null
        var plugin = table ? table.currentPlugin : null
        var loaded = table && table.currentDocumentLoaded()
        var document = loaded ? table.currentDocument
                              : (study && table.currentDocumentID >= 0 ? study.getDocumentFromId(table.currentDocumentID) : null)
        if (!document || !study || !plugin)
            return null
        console.info("loading review of document: " + document.id)
        var component = typeof mainItem !== "undefined" ? mainItem.reviewComponent : null
        if (!component || component.status !== Component.Ready) {
            console.info(component ? component.errorString() : "reviewComponent not ready")
            return null
        }
        var window = component.createObject(mainItem, {
            "currentFile": plugin.getPluginReviewQMLFile(document.getDocumentType()), "currentStudy": study,
            "currentPlugin": plugin, "currentDocument": document, "bFromArchive": true,
            "singleStudyWindow": bar.singleStudyWindow, "readDocument": !loaded })
        if (!window)
            return null
        if (!loaded) {
            // What the review read goes back when it closes: a long examination's data would
            // otherwise stay in memory for as long as its row is selected.
            window.closing.connect(function() {
                if (document && table.currentDocument !== document)
                    document.unload()
            })
        }
        window.show()
        return window
    }

    function duplicate() {
        var study = documentsTable.currentStudy
        documentUtils.duplicateDoc(study, documentsTable.currentDocumentID, function() {
            documentsTable.refresh()
            var t = documentsTable.table
            if (bStudyWin) {
                t.selectOnly(t.rowCount - 1)
            } else {
                documentFilter.sortColumn = "doc_creation_date"
                documentFilter.sortOrder = Qt.DescendingOrder
                t.selectOnly(0)
            }
        })
    }

    function deleteSelected() {
        if (!canWrite)
            return
        var groups = getSelectedDocumentsAndStudies()
        for (var studyId in groups)
            for (var i = 0; i < groups[studyId].documents.length; ++i)
                documentUtils.deleteDoc(groups[studyId].study, groups[studyId].documents[i].id)
        documentsTable.refresh()
    }

    function allSelectedDocuments() {
        var groups = getSelectedDocumentsAndStudies()
        var out = []
        for (var studyId in groups)
            for (var i = 0; i < groups[studyId].documents.length; ++i)
                out.push({ "document": groups[studyId].documents[i], "plugin": groups[studyId].plugin })
        return out
    }

    // reason: what to say instead of the plain failure (empty: the plain failure).
    function showExportResult(ok, reason) {
        exportCompletedDialog.icon = ok ? 1 : 3
        exportCompletedDialog.text = ok ? qsTr("Export successfully completed!")
                                        : reason ? reason : qsTr("An error occurred during export!")
        exportCompletedDialog.open()
    }

    // The document of an export: the table's loaded one, else its row's document. For a report
    // (`read`) that one is read on a worker (a long examination's data file holds the window for a
    // third of a second or more) while the operator chooses the file, and given back when the
    // report ends: the table does not keep it. Null when the table has no current document.
    property bool exportReading: false
    property string exportReadFailure: ""
    property var exportWaiting: null
    // The document this export read, to give back when it ends (null: none).
    property var exportRead: null
    // A CSV/TSV file being written on a worker.
    property bool exportWriting: false

    function documentForExport(read) {
        var table = documentsTable
        exportReader.cancel()
        releaseExportRead()
        exportReading = false
        exportWriting = false
        exportReadFailure = ""
        exportWaiting = null
        if (!table)
            return null
        if (table.currentDocumentLoaded())
            return table.currentDocument
        var study = table.currentStudy
        var document = study && table.currentDocumentID >= 0 ? study.getDocumentFromId(table.currentDocumentID) : null
        if (!document || !read)
            return document
        if (exportReader.load(document)) {
            exportReading = true
            exportRead = document
        } else {
            exportReadFailure = exportReader.errorString
        }
        return document
    }

    // What the export read goes back, as a closed review's does (a long examination's data stayed
    // in memory for as long as its row was selected).
    function releaseExportRead() {
        var document = exportRead
        exportRead = null
        if (document && !(documentsTable && documentsTable.currentDocument === document))
            exportReader.release(document)
    }

    function exportDocumentRead(document, ok) {
        exportReading = false
        if (!ok)
            exportReadFailure = exportReader.errorString
        var next = exportWaiting
        exportWaiting = null
        if (next) {
            progressReading.closeProgressDialog()
            next()
        }
    }

    // Runs `action` once the export's document is read: at once when it is, else when it arrives.
    function whenExportRead(action) {
        if (!exportReading) {
            action()
            return
        }
        exportWaiting = action
        progressReading.open()
    }

    DocumentLoader {
        id: exportReader
        objectName: "exportReader"
        onLoaded: bar.exportDocumentRead(document, ok)
        onExported: bar.exportFileWritten(ok)
    }

    // A document that could not be read for its export: the plain failure and why.
    function exportReadFailureText() {
        return exportFailureText(exportReadFailure)
    }
    // The plain failure of a single export, then why where it could tell (a file the disk refused).
    function exportFailureText(reason) {
        return qsTr("An error occurred during export!") + (reason ? "\n" + reason : "")
    }

    // One document: results or data as CSV/TSV, or its PDF report. The document is chosen (and
    // a report's reading started) before the file is asked for.
    function startSingleExport(type) {
        var document = documentForExport(type === "PDF")
        pendingType = type
        pendingExport = document
        if (!document)
            showExportResult(false, qsTr("There is no document to export."))
        return document
    }

    function exportSingle(type) {
        var document = startSingleExport(type)
        if (!document)
            return
        if (type === "PDF") {
            singlePdfDialog.filename = document.id_lmv
            singlePdfDialog.open()
            return
        }
        var dialog = Logic.exportKind(type).ext === ".csv" ? singleCsvDialog : singleTsvDialog
        dialog.filename = Logic.singleDocumentName(document.id_lmv, type)
        dialog.open()
    }

    // The table's loaded document is written as it holds it; any other is read, printed and
    // written on a worker (a 10-minute examination's data file took a quarter of a second or more
    // of the window), the document left unread.
    function runSingleExport(url) {
        var document = pendingExport
        var operation = Logic.exportKind(pendingType).operation
        var table = documentsTable
        if (table && table.currentDocumentLoaded() && table.currentDocument === document) {
            if (document[operation](url))
                showExportResult(true)
            else
                showExportResult(false, exportFailureText(Logic.writeFailure(document)))
            return
        }
        if (!exportReader.exportFile(document, operation, url)) {
            showExportResult(false, exportFailureText(exportReader.errorString))
            return
        }
        exportWriting = true
        progressExporting.open()
    }

    function exportFileWritten(ok) {
        exportWriting = false
        progressExporting.closeProgressDialog()
        showExportResult(ok, ok ? "" : exportFailureText(exportReader.errorString))
    }

    // A report that fails at once completes inside exportReport: that completion is taken as the
    // call's outcome, said once when the call returns, not as the end of a report under way.
    property bool singleReportStarting: false
    property var singleReportEarly: undefined

    function runSinglePdf(url) {
        var document = pendingExport
        whenExportRead(function() {
            if (exportReadFailure !== "") {
                releaseExportRead()
                showExportResult(false, exportReadFailureText())
                return
            }
            singleReportStarting = true
            singleReportEarly = undefined
            document.exportReportComplete.connect(singlePdfFinished)
            var started = document.exportReport(url)
            singleReportStarting = false
            if (started && singleReportEarly === undefined) {
                // Being written: the session's first report also starts the report writer (a second
                // or two).
                progressExporting.open()
                return
            }
            document.exportReportComplete.disconnect(singlePdfFinished)
            var ok = started && singleReportEarly === true
            var failure = ok ? "" : reportFailureText(document)
            releaseExportRead()
            showExportResult(ok, failure)
        })
    }

    function singlePdfFinished(ok) {
        if (singleReportStarting) {
            singleReportEarly = !!ok
            return
        }
        pendingExport.exportReportComplete.disconnect(singlePdfFinished)
        progressExporting.closeProgressDialog()
        var failure = ok ? "" : reportFailureText(pendingExport)
        releaseExportRead()
        showExportResult(ok, failure)
    }

    // A failed report: that no report can be written on this computer, said alone; else the plain
    // failure and why where the document could tell (a file the disk refused).
    function reportFailureText(document) {
        var unavailable = reportGenerator.unavailableReason
        return unavailable ? unavailable : exportFailureText(Logic.writeFailure(document))
    }

    // The selected documents as export entries: each is read on a worker first unless it is the
    // table's loaded document.
    function selectedExportEntries() {
        var all = allSelectedDocuments()
        var table = documentsTable
        var entries = []
        for (var i = 0; i < all.length; ++i) {
            var document = all[i].document
            var held = table && document === table.currentDocument && table.currentDocumentLoaded()
            entries.push({ "document": document, "plugin": all[i].plugin, "name": String(document.id_lmv),
                           "read": !held })
        }
        return entries
    }

    // Many documents: CSV/TSV files, one per document, into a folder.
    function exportMultiple(folderUrl, type) {
        var entries = selectedExportEntries()
        for (var i = 0; i < entries.length; ++i)
            entries[i].target = Logic.documentExportTarget(folderUrl, entries[i].document.id_lmv, type)
        operations.startFiles(entries, type)
    }

    function exportMultiplePdf(folderUrl) {
        var entries = selectedExportEntries()
        for (var i = 0; i < entries.length; ++i) {
            entries[i].name = String(entries[i].document.id)
            entries[i].target = Logic.documentPdfTarget(folderUrl, entries[i].document.id_lmv)
        }
        operations.startPdf(entries, Logic.exportingLabel)
    }

    function showFinal(message) {
        exportCompletedDialog.icon = message.icon
        exportCompletedDialog.text = message.text
        exportCompletedDialog.open()
    }

    // Aggregated results: every selected document must be of one type.
    // `entries` ([{ document, plugin }]) defaults to the selected documents.
    function exportAggregated(url, type, entries) {
        var all = entries !== undefined ? entries : selectedExportEntries()
        if (all.length === 0 || !all[0].plugin)
            return false
        var types = all.map(function(e) { return e.document.getDocumentType() })
        if (!Logic.sameDocumentTypes(types)) {
            differentTypesSelected.open()
            return false
        }
        progressMerging.open()
        operations.startAggregated(url, all[0].plugin, all, type)
        return true
    }

    function openExportMenu(button) {
        if (selectedCount === 1)
            bar.popupMenu("single", singleExportMenuComponent, button)
        else
            bar.popupMenu("multiple", multipleExportMenuComponent, button)
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        CheckBoxRow {
            objectName: "selectAllDocuments"
            width: 90
            height: 30
            tristate: true
            selection: bar.selectedCount
            total: bar.documentsTable ? bar.documentsTable.rowCount : 0
            label: Logic.selectAllLabel(bar.selectedCount, total)
            onClicked: {
                if (bar.selectedCount === 0)
                    bar.documentsTable.table.selectAll()
                else
                    bar.documentsTable.table.clearSelection()
            }
        }
        ViewSwitch {
            objectName: "studiesSwitch"
            visible: !bar.documentsOnly
            text: qsTr("Studies")
            imageSource: "qrc:/LMV_Common/images/study.png"
            onClicked: bar.studiesRequested()
        }
        ViewSwitch {
            objectName: "documentsLabel"
            text: qsTr("Documents")
            imageSource: "qrc:/LMV_Common/images/document.png"
            active: true
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        BarButton {
            objectName: "duplicateButton"
            iconOnly: true
            text: qsTr("Duplicate document")
            imageSource: "qrc:/LMV_Common/images/duplicate.png"
            // One copy of a study's documents at a time: its end selects the copy.
            enabled: bar.canWrite && bar.studyAndPlugin && bar.selectedCount === 1
                     && !documentsTable.currentStudy.duplicating
            onClicked: bar.duplicate()
        }
        BarButton {
            objectName: "deleteDocumentsButton"
            iconOnly: true
            text: bar.selectedCount > 1 ? qsTr("Delete selected documents") : qsTr("Delete selected document")
            imageSource: "qrc:/LMV_Common/images/trash.png"
            enabled: bar.canWrite && bar.selectedCount > 0
            onClicked: confirmDocumentDeleteIconView.open()
        }
        BarButton {
            id: exportButton
            objectName: "exportDocumentButton"
            iconOnly: true
            text: qsTr("Export ..")
            imageSource: "qrc:/LMV_Common/images/export-document.png"
            enabled: bar.selectedCount > 0
            onClicked: bar.openExportMenu(exportButton)
        }
        BarButton {
            objectName: "openDocumentButton"
            iconOnly: true
            text: qsTr("Open the document")
            imageSource: "qrc:/LMV_Common/images/next.png"
            enabled: bar.studyAndPlugin && bar.selectedCount === 1
            onClicked: bar.openCurrentDocumentReview()
        }
        BarButton {
            objectName: "newDocumentButton"
            iconOnly: true
            visible: bar.bStudyWin
            text: qsTr("Create new document for current study")
            imageSource: "qrc:/LMV_Common/images/new.png"
            enabled: bar.canWrite && bar.documentsTable !== null && bar.documentsTable.study !== null && bar.documentsTable.currentPlugin !== null
            onClicked: bar.newDocumentRequested()
        }
    }

    // The export menus are made when first opened (under the button that opens them).
    property var menus: ({})
    function popupMenu(name, component, button) {
        if (!menus[name])
            menus[name] = component.createObject(bar)
        menus[name].popup(button, 0, button.height)
    }

    Component {
        id: singleExportMenuComponent
        Menu {
            objectName: "singleExportMenu"
            MenuItem { text: qsTr("Export document results"); enabled: false; font.bold: true }
            MenuItem { text: qsTr("Comma Separated Values"); onTriggered: bar.exportSingle("CSV") }
            MenuItem { text: qsTr("Tab Separated Values"); onTriggered: bar.exportSingle("TSV") }
            MenuItem { text: qsTr("PDF"); onTriggered: bar.exportSingle("PDF") }
            MenuItem { text: qsTr("Export document data"); enabled: false; font.bold: true }
            MenuItem { text: qsTr("Comma Separated Values"); onTriggered: bar.exportSingle("CSVinstant") }
            MenuItem { text: qsTr("Tab Separated Values"); onTriggered: bar.exportSingle("TSVinstant") }
        }
    }
    Component {
        id: multipleExportMenuComponent
        Menu {
            objectName: "multipleExportMenu"
            MenuItem { text: qsTr("Export documents results"); enabled: false; font.bold: true }
            MenuItem { text: qsTr("Comma Separated Values"); onTriggered: { bar.pendingType = "CSV"; multipleFolderDialog.open() } }
            MenuItem { text: qsTr("Tab Separated Values"); onTriggered: { bar.pendingType = "TSV"; multipleFolderDialog.open() } }
            MenuItem { text: qsTr("PDF"); onTriggered: multiplePdfDialog.open() }
            MenuItem { text: qsTr("Export documents data"); enabled: false; font.bold: true }
            MenuItem { text: qsTr("Comma Separated Values"); onTriggered: { bar.pendingType = "CSVinstant"; multipleFolderDialog.open() } }
            MenuItem { text: qsTr("Tab Separated Values"); onTriggered: { bar.pendingType = "TSVinstant"; multipleFolderDialog.open() } }
            MenuItem { text: qsTr("Export aggregated results"); enabled: false; font.bold: true; visible: bar.selectedCount > 1; height: visible ? implicitHeight : 0 }
            MenuItem {
                text: qsTr("Comma Separated Values")
                visible: bar.selectedCount > 1
                height: visible ? implicitHeight : 0
                onTriggered: bar.askAggregated("CSV")
            }
            MenuItem {
                text: qsTr("Tab Separated Values")
                visible: bar.selectedCount > 1
                height: visible ? implicitHeight : 0
                onTriggered: bar.askAggregated("TSV")
            }
        }
    }

    // Documents of different types cannot be merged: said before a file name is asked for.
    // `entries` ([{ document, plugin }]) defaults to the selected documents.
    function askAggregated(type, entries) {
        var all = entries !== undefined ? entries : allSelectedDocuments()
        var types = all.map(function(e) { return e.document.getDocumentType() })
        if (!Logic.sameDocumentTypes(types)) {
            differentTypesSelected.open()
            return false
        }
        pendingType = type
        aggregatedDialog.nameFilters = [type === "TSV" ? "(*.tsv)" : "(*.csv)"]
        aggregatedDialog.filename = Logic.aggregatedName(new Date())
        aggregatedDialog.open()
        return true
    }

    StudyOperations {
        id: operations
        objectName: "operations"
        onProgressStarted: {
            progressCounting.init()
            progressCounting.setTo(maximum)
            progressCounting.open()
        }
        onProgressStep: {
            progressCounting.setValue(value)
            progressCounting.setLabelText(label)
        }
        onFinished: {
            progressCounting.closeProgressDialog()
            progressMerging.closeProgressDialog()
            bar.showFinal(message)
        }
    }

    FileSaveDialog {
        id: singleCsvDialog
        title: qsTr("Export as CSV file")
        nameFilters: ["(*.csv)"]
        onAccepted: bar.runSingleExport(fileUrl)
    }
    FileSaveDialog {
        id: singleTsvDialog
        title: qsTr("Export as TSV file")
        nameFilters: ["(*.tsv)"]
        onAccepted: bar.runSingleExport(fileUrl)
    }
    FileSaveDialog {
        id: singlePdfDialog
        title: qsTr("Export as PDF file")
        nameFilters: ["(*.pdf)"]
        onAccepted: bar.runSinglePdf(fileUrl)
        // No report: what was read for it goes back.
        onRejected: {
            exportReader.cancel()
            bar.exportReading = false
            bar.releaseExportRead()
        }
    }
    FileSaveDialog {
        id: aggregatedDialog
        title: qsTr("Export aggregated results as CSV file")
        onAccepted: bar.exportAggregated(fileUrl, bar.pendingType)
    }
    FolderSelectDialog {
        id: multipleFolderDialog
        title: qsTr("Select folder where you want to export selected documents")
        onAccepted: bar.exportMultiple(fileUrl, bar.pendingType)
    }
    FolderSelectDialog {
        id: multiplePdfDialog
        title: qsTr("Select folder where you want to export selected documents")
        onAccepted: bar.exportMultiplePdf(fileUrl)
    }

    LMVDialog {
        id: differentTypesSelected
        objectName: "differentTypesSelected"
        icon: 3
        title: qsTr("Error")
        text: qsTr("It is not possible to export aggregated results of different document types!")
    }
    LMVDialog {
        id: confirmDocumentDeleteIconView
        objectName: "confirmDocumentDeleteIconView"
        icon: 4
        title: qsTr("Confirm document(s) deletion")
        text: qsTr("Are you sure to delete selected document(s)?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: bar.deleteSelected()
    }
    LMVDialog {
        id: exportCompletedDialog
        objectName: "exportCompletedDialog"
        icon: 1
        title: qsTr("Done")
    }
    LMVDialogWithProgressBar {
        id: progressMerging
        displayedText: qsTr("Merging results for aggregated export...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressReading
        objectName: "progressReading"
        displayedText: qsTr("Reading the document...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressExporting
        objectName: "progressExporting"
        displayedText: qsTr("Exporting the document...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressCounting
        objectName: "progressCounting"
        indeterminateProgressBar: false
    }
}
