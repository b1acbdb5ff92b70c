import QtQuick 2.15
import QtQuick.Controls 2.15
import Brivane 1.0
import LMVCommon 1.0

// The frame of the modules' review screens: the status bar (application icon, back, home, tags,
// notes, title, info, export, delete, save, re-analyse), the "Invalid Data" and unsaved-changes
// dialogs, the export menu with its file dialogs and completion dialog, the tag area and display,
// the notes editor and the about panel, and the rules for saving and leaving. A screen fills the
// area under the status bar and, where it differs, answers the signals below. Actions that write
// the archive are shown only to an operator who may write it.
Rectangle {
    id: reviewFrame

    property string title: ""
    property var currentDocument: null
    property var currentStudy: null
    readonly property bool hasValidData: !!currentDocument && currentDocument.hasValidData()
    property alias modified_notes: notesEditor.modified_notes
    property alias modified_tags: tagsArea.modified_tags
    // Changes of the screen itself (the stiffness review's cycles, cuts and pressures).
    property bool extraModified: false
    readonly property bool modifiedDocument: modified_notes || modified_tags || extraModified
    property bool windowClosingEnabled: false
    // Why the screen cannot be saved as it stands (e.g. refused values still in an editor); empty
    // when it can. Save then refuses and says this.
    property string saveBlockedReason: ""
    // Why the last save failed (the store's reason); empty after one that worked.
    property string lastSaveError: ""
    property bool bLoadedDocument: false
    property int nTagSaved: 0

    // The shell's objects, when the screen runs inside the review window.
    readonly property var shellWindow: typeof reviewWindow !== "undefined" ? reviewWindow : null
    readonly property bool fromArchive: !!shellWindow && shellWindow.bFromArchive === true
    readonly property bool homeShown: !shellWindow || shellWindow.bShowHomeButton !== false
    readonly property bool editMode: typeof videoEditMode !== "undefined" && videoEditMode === true

    // The logged operator's rights, read once the screen is made (they cannot change under it).
    property bool canRead: authenticationManager.canReadArchives()
    property bool canWrite: authenticationManager.canWriteArchives()
    readonly property bool reanalysisShown: settingsManager.getConfigSettingValue("ENABLE_REANALYSIS") === true
    readonly property bool uiExportShown: settingsManager.getConfigSettingValue("KELDOR_UI_CONNECT") === true
    readonly property bool successDialogShown: settingsManager.getConfigSettingValue("SUCCESSFUL_EXPORT_DIALOG") === true

    // Re-analysis: what the analysis screen is opened with.
    property bool reAnalyseFromVideo: false
    property string reAnalyseModality: ""
    property real reAnalyseTime: -1
    // The stiffness review's export menu (results and per-frame data in submenus).
    property bool dataExports: false
    property var infoSections: []

    // The module's plug-in object (application icon, about panel, re-analysis).
    property var plugin: null
    property string csvDialogTitle: qsTr("Export as CSV file")
    property string tsvDialogTitle: qsTr("Export as TSV file")
    property string pdfDialogTitle: qsTr("Export as PDF file")

    property alias tagsArea: tagsArea
    property alias tagsDisplay: tagsDisplay
    property alias notesEditor: notesEditor
    property alias exportDoneDialog: exportDoneDialog
    property alias unsavedChangesDialog: unsavedChangesDialog
    property alias invalidDataDialog: invalidDataDialog
    property alias saveFailedDialog: saveFailedDialog
    default property alias content: contentArea.data

    // Before the document is saved (the stiffness review writes and recomputes its changes).
    signal aboutToSave()
    // After saving (the stiffness review flashes its graphs).
    signal documentSaved(bool ok)
    // Before a file export or the report (the stiffness review writes its changes in).
    signal aboutToExport()
    // The modification flags were cleared (the screen clears its own).
    signal modificationsCleared()

    property var exportFunction: null
    property string exportKind: ""

    color: "#0d0d0d"

    function clearModified() {
        notesEditor.modified_notes = false
        tagsArea.modified_tags = false
        modificationsCleared()
    }

    // Saves a document that has its row; a document without one is never written from here. A
    // failed save keeps the reason in lastSaveError.
    function saveDocument(doc) {
        if (!doc || !(doc.id > 0)) {
            console.debug("orphan documents cannot be saved")
            lastSaveError = qsTr("The document is not in the archive.")
            return false
        }
        // Changed tags are stored with the document, all or nothing.
        var result = tagsArea.modified_tags ? SaveUtils.saveDocumentWithTags(doc, tagsArea.tagIds())
                                            : SaveUtils.saveDocument(doc)
        lastSaveError = result.reason
        return result.ok
    }

    // A save that fails or is refused keeps every change unsaved (Save stays armed) and says why.
    function saveClicked() {
        if (modifiedDocument && !canWrite) {
            showSaveFailure(SaveUtils.readOnlyText())
            return false
        }
        if (!ReviewUtils.canSave(modifiedDocument, canWrite))
            return false
        if (saveBlockedReason !== "") {
            showSaveFailure(saveBlockedReason)
            return false
        }
        aboutToSave()
        var ok = saveDocument(currentDocument)
        documentSaved(ok)
        if (!ok) {
            showSaveFailure(SaveUtils.notSavedText(lastSaveError))
            return false
        }
        clearModified()
        return true
    }

    // "Set this image as preview": the image becomes the document's picture and the document is
    // stored at once. Refused as Save is while the screen holds values it cannot store; a failed
    // save keeps the stored picture and says why.
    function savePreview(image) {
        if (!ReviewUtils.canWriteBack(fromArchive, canWrite) || !currentDocument)
            return false
        if (saveBlockedReason !== "") {
            showSaveFailure(saveBlockedReason)
            return false
        }
        var previous = currentDocument.picture
        currentDocument.picture = image
        var result = SaveUtils.saveDocument(currentDocument)
        lastSaveError = result.reason
        if (!result.ok) {
            currentDocument.picture = previous
            showSaveFailure(SaveUtils.notSavedText(result.reason))
        }
        return result.ok
    }

    function showSaveFailure(text) {
        saveFailedDialog.text = text
        saveFailedDialog.open()
    }

    function goBack() {
        if (shellWindow)
            shellWindow.backPressed()
    }

    function goHome() {
        goBack()
        // The study window gives way to the dashboard (it asks nothing then).
        if (typeof singleStudyWindow !== "undefined" && singleStudyWindow) {
            if (typeof singleStudyWindow.dismiss === "function")
                singleStudyWindow.dismiss()
            else
                singleStudyWindow.close()
        }
        if (typeof showDashboardScreen === "function")
            showDashboardScreen()
        else if (typeof mainItem !== "undefined" && mainItem && typeof mainItem.showDashboardScreen === "function")
            mainItem.showDashboardScreen()
    }

    function setExitType(type) {
        if (shellWindow)
            shellWindow.exitType = type
    }
    function exitType() { return shellWindow ? shellWindow.exitType : 0 }

    function backClicked() {
        if (modifiedDocument) {
            setExitType(0)
            unsavedChangesDialog.open()
        } else {
            goBack()
        }
    }

    function homeClicked() {
        if (!homeShown)
            return
        if (modifiedDocument) {
            setExitType(1)
            unsavedChangesDialog.open()
        } else {
            goHome()
        }
    }

    function exitReview() {
        clearModified()
        windowClosingEnabled = true
        if (exitType() === 1)
            goHome()
        else if (shellWindow)
            shellWindow.close()
    }

    // --- exports ---------------------------------------------------------------------------------

    // Opens the save dialog of an export: "csv", "tsv" (results), "dataCsv", "dataTsv" or "pdf".
    function startExport(kind) {
        if (!currentDocument || !canRead)
            return
        exportKind = kind
        var idDate = currentDocument.getIdDate()
        if (kind === "pdf") {
            exportFunction = null
            pdfDialog.filename = ReviewUtils.exportName(idDate, "report")
            pdfDialog.open()
            return
        }
        var data = kind === "dataCsv" || kind === "dataTsv"
        var csv = kind === "csv" || kind === "dataCsv"
        exportFunction = data ? (csv ? currentDocument.exportDataCsv : currentDocument.exportDataTsv)
                              : (csv ? currentDocument.exportResultsCsv : currentDocument.exportResultsTsv)
        var dialog = csv ? csvDialog : tsvDialog
        dialog.filename = ReviewUtils.exportName(idDate, data ? "data" : "results")
        dialog.open()
    }

    // Writes the chosen file with the export function of the menu entry.
    function runExport(fileUrl) {
        if (!fileUrl || String(fileUrl) === "" || !exportFunction) {
            console.debug("No file selected or no export function defined")
            return false
        }
        console.debug("You chose: " + fileUrl)
        aboutToExport()
        var ok = exportFunction(fileUrl)
        reportExport(ok, fileUrl, "file")
        return ok
    }

    function reportExport(ok, fileUrl, what) {
        if (ok) {
            console.debug(what === "pdf" ? "Document exported to PDF: " + fileUrl : "Document exported to file: " + fileUrl)
            // A report also says where its file went.
            if (ReviewUtils.exportOutcomeShown(true, successDialogShown)) {
                exportDoneDialog.icon = 1
                exportDoneDialog.text = what === "pdf" ? ReviewUtils.reportDoneText(fileUrl)
                                                       : qsTr("Export successfully completed!")
                exportDoneDialog.open()
            } else {
                console.debug("successful_export_dialog is disabled")
            }
        } else {
            console.debug(what === "pdf" ? "Error exporting to PDF: " + fileUrl : "Error exporting to file: " + fileUrl)
            exportDoneDialog.icon = 3
            // A report writer that cannot be loaded fails every report: that is said instead.
            var reason = what === "pdf" && typeof reportGenerator !== "undefined" ? reportGenerator.unavailableReason : ""
            // Else why the document could tell (a file the disk refused), under the plain failure.
            var why = currentDocument && typeof currentDocument.lastError === "function"
                    ? currentDocument.lastError() : ""
            exportDoneDialog.text = reason !== "" ? reason
                                                  : qsTr("An error occurred during export!") + (why ? "\n" + why : "")
            exportDoneDialog.open()
        }
    }

    property url pendingPdf: ""
    // A report under way (from its call to its end).
    property bool reportPending: false
    function exportReportTo(fileUrl) {
        if (!currentDocument)
            return false
        console.debug("You chose: " + fileUrl)
        aboutToExport()
        pendingPdf = fileUrl
        reportPending = true
        currentDocument.exportReportComplete.connect(reportFinished)
        var launched = currentDocument.exportReport(fileUrl)
        console.debug("Export launched " + launched)
        if (!reportPending)
            return launched
        if (!launched) {
            // Refused without its completion: said here.
            currentDocument.exportReportComplete.disconnect(reportFinished)
            reportPending = false
            reportExport(false, fileUrl, "pdf")
            return false
        }
        // Being written: the session's first report also starts the report writer, a second or two.
        reportProgress.open()
        return true
    }
    function reportFinished(ok) {
        currentDocument.exportReportComplete.disconnect(reportFinished)
        reportPending = false
        reportProgress.closeProgressDialog()
        reportExport(ok, pendingPdf, "pdf")
    }

    function exportToUI() {
        if (currentDocument && canRead)
            currentDocument.exportToUI()
    }

    // --- other actions ---------------------------------------------------------------------------

    function deleteDocument() {
        if (!canWrite || typeof confirmDocumentDeletionFromReview === "undefined")
            return false
        confirmDocumentDeletionFromReview.document = currentDocument
        confirmDocumentDeletionFromReview.study = currentStudy
        confirmDocumentDeletionFromReview.open()
        return true
    }

    function reAnalyse() {
        if (!ReviewUtils.canWriteBack(fromArchive, canWrite) || typeof confirmDocumentReAnalize === "undefined")
            return false
        var d = confirmDocumentReAnalize
        d.plugin = plugin
        d.fromVideo = reAnalyseFromVideo
        d.study_modality = reAnalyseModality
        d.document = currentDocument
        d.study = currentStudy
        d.time = reAnalyseTime
        d.open()
        return true
    }

    function openTags() {
        if (!currentDocument)
            return
        tagsArea.documentType = currentDocument.getDocumentType()
        tagsArea.docId = currentDocument.id
        tagsArea.open()
    }

    Component.onCompleted: {
        if (currentDocument) {
            tagsArea.documentType = currentDocument.getDocumentType()
            tagsArea.docId = currentDocument.id
        }
        if (!hasValidData)
            invalidDataDialog.open()
    }

    // --- status bar ------------------------------------------------------------------------------

    Rectangle {
        id: statusBar
        objectName: "statusBar"
        width: parent.width
        height: 39
        color: "black"
        z: 2

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            AppIcon {
                objectName: "appIcon"
                width: 34
                height: 34
                plugin: reviewFrame.plugin
                onClicked: aboutPanel.open()
            }
            ButtonSet02 {
                objectName: "backButton"
                width: 28; height: 28
                imageSource: "qrc:/LMV_Common/images/previous.png"
                tooltipText: qsTr("Go back")
                onClicked: reviewFrame.backClicked()
            }
            ButtonSet02 {
                objectName: "homeButton"
                width: 28; height: 28
                disarmed: !reviewFrame.homeShown
                imageSource: "qrc:/LMV_Common/images/home.png"
                tooltipText: qsTr("Home")
                onClicked: reviewFrame.homeClicked()
            }
            ButtonSet02 {
                objectName: "tagsButton"
                width: 28; height: 28
                imageSource: "qrc:/LMV_Common/images/tag.png"
                tooltipText: qsTr("Tags management")
                viewBadge: reviewFrame.nTagSaved > 0
                badgeValue: String(reviewFrame.nTagSaved)
                onClicked: reviewFrame.openTags()
            }
            ButtonSet02 {
                objectName: "notesButton"
                width: 28; height: 28
                imageSource: "qrc:/LMV_Common/images/note.png"
                tooltipText: qsTr("Notes")
                onClicked: notesEditor.open()
            }
        }

        Text {
            objectName: "titleText"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: tagsArea.opened ? qsTr("Tags management") : reviewFrame.title
            color: "white"
            font.family: "Arial"
            font.pixelSize: 16
            font.bold: true
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            ButtonSet02 {
                objectName: "infoButton"
                width: 28; height: 28
                imageSource: "qrc:/LMV_Common/images/info.png"
                tooltipText: qsTr("Info")
                onClicked: infoPanel.open()
            }
            ButtonSet02 {
                id: exportButton
                objectName: "exportButton"
                width: 28; height: 28
                visible: reviewFrame.canRead
                enabled: reviewFrame.canRead
                imageSource: "qrc:/LMV_Common/images/export-document.png"
                tooltipText: qsTr("Export ..")
                onClicked: (reviewFrame.dataExports ? dataExportMenu : exportMenu).popup(exportButton, 0, exportButton.height)
            }
            ButtonSet02 {
                objectName: "deleteButton"
                width: 28; height: 28
                visible: reviewFrame.canWrite
                enabled: reviewFrame.canWrite
                imageSource: "qrc:/LMV_Common/images/trash.png"
                tooltipText: qsTr("Delete the document")
                onClicked: reviewFrame.deleteDocument()
            }
            ButtonSet02 {
                objectName: "saveButton"
                width: 28; height: 28
                visible: reviewFrame.canWrite
                enabled: ReviewUtils.canSave(reviewFrame.modifiedDocument, reviewFrame.canWrite)
                imageSource: "qrc:/LMV_Common/images/save.png"
                tooltipText: qsTr("Save the document")
                onClicked: reviewFrame.saveClicked()
                Text {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: -6
                    visible: reviewFrame.modifiedDocument
                    text: "*"
                    color: "red"
                    font.pixelSize: 18
                    font.bold: true
                }
            }
            ButtonSet02 {
                objectName: "reanalyseButton"
                width: 28; height: 28
                visible: reviewFrame.reanalysisShown && ReviewUtils.canWriteBack(reviewFrame.fromArchive, reviewFrame.canWrite)
                imageSource: "qrc:/LMV_Common/images/restore.png"
                tooltipText: qsTr("Re-analyze the document")
                onClicked: reviewFrame.reAnalyse()
            }
        }
    }

    Item {
        id: contentArea
        objectName: "contentArea"
        anchors.top: statusBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    TagsOSD {
        id: tagsDisplay
        objectName: "tagsDisplay"
        parent: contentArea
        x: 10
        y: 10
        z: 5
        locked: true
        visible: !reviewFrame.editMode && tagsArea.selectedTags.length > 0
        model: tagsArea.selectedTags
        onClicked: reviewFrame.openTags()
    }

    // --- export menus ----------------------------------------------------------------------------

    component MenuEntry: MenuItem {
        height: visible ? implicitHeight : 0
    }

    // A menu as wide as its widest entry (at the style's width the long entries were cut to the
    // same "Export document results as ...").
    function menuWidth(menu) {
        var widest = 0
        for (var i = 0; i < menu.count; ++i) {
            var item = menu.itemAt(i)
            if (item && item.visible)
                widest = Math.max(widest, item.implicitWidth)
        }
        return Math.max(menu.implicitWidth, widest + menu.leftPadding + menu.rightPadding)
    }

    Menu {
        id: exportMenu
        objectName: "exportMenu"
        width: reviewFrame.menuWidth(exportMenu)
        MenuEntry { objectName: "exportCsv"; text: qsTr("Export document results as CSV"); onTriggered: reviewFrame.startExport("csv") }
        MenuEntry { objectName: "exportTsv"; text: qsTr("Export document results as TSV"); onTriggered: reviewFrame.startExport("tsv") }
        MenuEntry { objectName: "exportPdf"; text: qsTr("Export document results as PDF"); onTriggered: reviewFrame.startExport("pdf") }
        MenuEntry { objectName: "exportUi"; text: qsTr("Export to UI"); visible: reviewFrame.uiExportShown; onTriggered: reviewFrame.exportToUI() }
    }

    Menu {
        id: dataExportMenu
        objectName: "dataExportMenu"
        Menu {
            title: qsTr("Export document results")
            MenuEntry { objectName: "exportResultsCsv"; text: qsTr("Comma Separated Values"); onTriggered: reviewFrame.startExport("csv") }
            MenuEntry { objectName: "exportResultsTsv"; text: qsTr("Tab Separated Values"); onTriggered: reviewFrame.startExport("tsv") }
            MenuEntry { objectName: "exportResultsPdf"; text: qsTr("PDF"); onTriggered: reviewFrame.startExport("pdf") }
        }
        Menu {
            title: qsTr("Export document data")
            MenuEntry { objectName: "exportDataCsv"; text: qsTr("Comma Separated Values"); onTriggered: reviewFrame.startExport("dataCsv") }
            MenuEntry { objectName: "exportDataTsv"; text: qsTr("Tab Separated Values"); onTriggered: reviewFrame.startExport("dataTsv") }
        }
        MenuEntry { objectName: "exportDataUi"; text: qsTr("Export to UI"); visible: reviewFrame.uiExportShown; onTriggered: reviewFrame.exportToUI() }
    }

    FileSaveDialog {
        id: csvDialog
        title: reviewFrame.csvDialogTitle
        nameFilters: ["(*.csv)"]
        onAccepted: reviewFrame.runExport(fileUrl)
        onRejected: console.debug("Canceled CSV save")
    }
    FileSaveDialog {
        id: tsvDialog
        title: reviewFrame.tsvDialogTitle
        nameFilters: ["(*.tsv)"]
        onAccepted: reviewFrame.runExport(fileUrl)
        onRejected: console.debug("Canceled TSV save")
    }
    FileSaveDialog {
        id: pdfDialog
        title: reviewFrame.pdfDialogTitle
        nameFilters: ["(*.pdf)"]
        onAccepted: reviewFrame.exportReportTo(fileUrl)
        onRejected: console.debug("Canceled PDF save")
    }

    // --- dialogs and pop-ups ---------------------------------------------------------------------

    LMVDialog {
        id: invalidDataDialog
        objectName: "invalidDataDialog"
        icon: 3
        title: "Invalid Data"
        text: qsTr("This document does not contain valid data. It may be corrupted or it may be created with a more recent version of the software")
        onYes: {
            close()
            reviewFrame.goBack()
        }
    }

    LMVDialog {
        id: unsavedChangesDialog
        objectName: "unsavedChangesDialog"
        icon: 2
        title: qsTr("Attention")
        // An operator who may only read the archive is offered no Save that could not store.
        text: reviewFrame.canWrite ? qsTr("Do you want to save the changes made to the document?")
                                   : SaveUtils.readOnlyText() + "\n" + qsTr("Do you want to discard the changes made to the document?")
        standardButtons: lmvGlobalStyle.buttonDiscard | lmvGlobalStyle.buttonNo
                         | (reviewFrame.canWrite ? lmvGlobalStyle.buttonSave : 0)
        onSave: {
            console.debug("unsavedChangesDialog >>> exit SAVE changes")
            close()
            // A failed save stays on the screen with its reason, the changes kept.
            if (reviewFrame.saveClicked())
                reviewFrame.exitReview()
        }
        onDiscard: {
            console.debug("unsavedChangesDialog >>> exit DISCARD changes")
            close()
            reviewFrame.exitReview()
        }
        onNo: close()
    }

    LMVDialog {
        id: saveFailedDialog
        objectName: "saveFailedDialog"
        icon: 3
        title: qsTr("Error")
        onYes: close()
    }

    LMVDialogWithProgressBar {
        id: reportProgress
        objectName: "reportProgress"
        displayedText: qsTr("Writing the PDF report...")
        indeterminateProgressBar: true
    }

    LMVDialog {
        id: exportDoneDialog
        objectName: "exportDoneDialog"
        icon: 1
        title: qsTr("Done")
        text: qsTr("Export successfully completed!")
        onYes: close()
    }

    TagsArea {
        id: tagsArea
        objectName: "tagsArea"
    }

    NotesEditor {
        id: notesEditor
        objectName: "notesEditor"
        document: reviewFrame.currentDocument
    }

    InfoGlobal {
        id: aboutPanel
        objectName: "aboutPanel"
        plugin: reviewFrame.plugin
        study: reviewFrame.currentStudy
        document: reviewFrame.currentDocument
    }

    InfoMessage {
        id: infoPanel
        objectName: "infoPanel"
        title: reviewFrame.title
        infoModel: reviewFrame.infoSections
    }
}
