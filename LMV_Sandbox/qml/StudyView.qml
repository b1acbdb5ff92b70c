import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import Brivane 1.0
import "archiveLogic.js" as Logic

// The study sheet: identity, creation and modification, patient, protocols, note, media files and
// documents, with the study report, the study export and the study deletion.
Item {
    id: sheet
    objectName: "studyView"

    property var study: null
    property var currentPlugin: null
    property var singleStudyWindow: null
    property var archivePanel: null
    property string noteBeforeEdit: ""
    property int numChr: 0
    property bool editingNote: false
    // The study whose note is being edited: read again (a review closed over it), it keeps the
    // text typed so far.
    property var noteStudyId: -1
    // A note typed and not saved: leaving the study asks first, as a form with changes does.
    readonly property bool noteUnsaved: editingNote && Logic.truncateNote(noteArea.text) !== noteBeforeEdit
    property var protocolChips: []
    readonly property bool canWrite: authenticationManager.canWriteArchives()
    readonly property bool successDialog: settingsManager.getConfigSettingValue("SUCCESSFUL_EXPORT_DIALOG") === true
    property var imageWindow: null
    property var videoWindow: null
    property var pendingFile: null
    property string exportLogText: ""
    property alias documentsTable: documentsTable
    property alias noteArea: noteArea
    // Texts of the last dialog opened (tests read them).
    property string lastReportQuestion: ""

    Component {
        id: studyComponent
        StudyEntity { }
    }

    // Fills the sheet with a studies-table record; a study that cannot be loaded leaves the sheet as it was.
    function fillEntity(record) {
        if (!record) {
            study = null
            return
        }
        // The record's own module: after a step, the one of the previous study may be another, whose
        // factory makes none of this study's documents.
        var uuid = String(record.plugin_uuid)
        var plugin = pluginManager.getPlugin(uuid)
        if (!plugin && currentPlugin && String(currentPlugin.getPluginUUID()) === uuid)
            plugin = currentPlugin
        var loaded = studyComponent.createObject(sheet)
        if (!plugin || !loaded.loadWithFactory(plugin, Number(record.study_id))) {
            console.info("An error occurred loading the study.")
            loaded.destroy()
            return
        }
        unload()
        currentPlugin = plugin
        var old = study
        study = loaded
        if (old)
            old.destroy()
        refreshStudy()
    }

    function refreshStudy() {
        if (!study)
            return
        var list = protocolsFilter.getAssociatedProtocols(String(study.id)) || []
        var chips = []
        for (var i = 0; i < list.length; ++i)
            chips.push({ "id": list[i].id, "name": list[i].name })
        protocolChips = chips
        currentPlugin = pluginManager.getPlugin(study.plugin_uuid) || currentPlugin
        if (!editingNote || study.id !== noteStudyId) {
            noteArea.text = study.notes
            editingNote = false
        }
        if (archivePanel && archivePanel.studiesTable.selectedCount === 1)
            archivePanel.selectStudy(study.id)
    }

    function unload() {
        if (documentsTable.currentDocument)
            documentsTable.unloadDocument()
    }

    function getProtocolId(name) {
        for (var i = 0; i < protocolsFilter.count; ++i) {
            var row = protocolsFilter.get(i)
            if (row.name === name)
                return row.id
        }
        return -1
    }

    function addProtocolToStudy(protocol) {
        if (!study || protocol.id === -1 || protocol.id === undefined)
            return
        if (protocolsFilter.associateProtocolToStudy(String(protocol.id), String(study.id))) {
            protocolChips = protocolChips.concat([{ "id": protocol.id, "name": protocol.name }])
            return
        }
        errorGeneric.reason = qsTr("The protocol could not be added to the study; it may have been deleted meanwhile.")
        errorGeneric.open()
    }

    function removeProtocol(index) {
        if (!canWrite)
            return
        var chip = protocolChips[index]
        protocolsFilter.removeStudyProtocolAssociation(String(study.id), String(chip.id))
        var chips = protocolChips.slice()
        chips.splice(index, 1)
        protocolChips = chips
    }

    // --- note ---

    function beginNote() {
        if (!canWrite || editingNote)
            return
        noteBeforeEdit = study ? study.notes : ""
        noteStudyId = study ? study.id : -1
        editingNote = true
        noteArea.forceActiveFocus()
    }

    // A note the archive refuses stays in the editor, unsaved, and the sheet says why.
    function updateNotes(text) {
        study.notes = Logic.truncateNote(text)
        if (!study.save()) {
            study.notes = noteBeforeEdit
            errorGeneric.reason = SaveUtils.reasonText(study.lastError())
            errorGeneric.open()
            return
        }
        editingNote = false
    }

    // Nothing was stored while editing: the note before it is put back as it is.
    function cancelNotes() {
        study.notes = noteBeforeEdit
        noteArea.text = noteBeforeEdit
        editingNote = false
    }

    // Runs `proceed` once the note is settled: at once when nothing typed is unsaved, else when
    // the operator agrees to discard it (the note before editing is put back first).
    function whenNoteSettled(proceed) {
        if (!noteUnsaved) {
            proceed()
            return
        }
        discardNoteDialog.proceed = proceed
        discardNoteDialog.open()
    }

    // --- study report ---

    function saveReport() {
        if (!study)
            return
        var documents = study.documents
        var tagged = 0
        for (var i = 0; i < documents.length; ++i) {
            var tags = tagsFilter.getAssociatedTags(String(documents[i].id)) || []
            if (tags.some(function(t) { return Number(t.id) < 0 }))
                tagged += 1
        }
        var birth = study.patient ? study.patient.birthdate : null
        var check = Logic.reportCheck(tagged, documents.length, !!birth && !isNaN(new Date(birth).getTime()))
        if (check.action === "none") {
            console.info("no doc has system tag")
            errorExportReport0.open()
        } else if (check.action === "ask") {
            lastReportQuestion = check.text
            errorExportReport1.text = check.text
            errorExportReport1.open()
        } else {
            askReportFile()
        }
    }

    function askReportFile() {
        reportDialog.filename = Logic.studyReportName(study.id_lmv)
        reportDialog.open()
    }

    // A study report under way (from its call to its end).
    property bool reportPending: false
    function runReport(url) {
        reportPending = true
        currentPlugin.exportStudyReportComplete.connect(reportFinished)
        if (!currentPlugin.exportStudyReport(study, url)) {
            // Refused at once: its completion, if the module sent one, has said it already.
            if (reportPending) {
                currentPlugin.exportStudyReportComplete.disconnect(reportFinished)
                reportPending = false
                showFileExport(false, reportFailureText())
            }
            return
        }
        // Being written: the session's first report also starts the report writer, a second or two.
        if (reportPending)
            progressReport.open()
    }

    // A failed study report: that no report can be written on this computer, said alone; else the
    // plain failure and why where the module could tell (a file the disk refused).
    function reportFailureText() {
        var unavailable = reportGenerator.unavailableReason
        if (unavailable)
            return unavailable
        var why = typeof currentPlugin.reportError === "function" ? currentPlugin.reportError() : ""
        return qsTr("An error occurred during export!") + (why ? "\n" + why : "")
    }

    // Documents of the last study report whose data could not be read (listed without values),
    // and why; empty when every document was read.
    function reportNotice() {
        return typeof currentPlugin.studyReportNotice === "function" ? currentPlugin.studyReportNotice() : ""
    }

    function reportFinished(ok) {
        currentPlugin.exportStudyReportComplete.disconnect(reportFinished)
        reportPending = false
        progressReport.closeProgressDialog()
        var notice = reportNotice()
        if (ok && notice) {
            // Said whatever the success dialog's setting: the report lacks some documents' values.
            fileExportCompleted.icon = 2
            fileExportCompleted.text = Logic.withReason(qsTr("Export successfully completed!"), notice)
            fileExportCompleted.open()
        } else if (ok) {
            console.info("study report exported")
            if (ReviewUtils.exportOutcomeShown(true, successDialog))
                showFileExport(true)
            else
                console.info("successful_export_dialog is disabled")
        } else {
            showFileExport(false, reportFailureText())
        }
    }

    function showMissingFile(file) {
        var kept = file.keptIncomplete()
        missingFileDialog.text = kept === ""
                ? qsTr("The file %1 is missing from the study's folder.").arg(file.computePath())
                : qsTr("The recording %1 could not be finished. What was recorded is kept as %2 in the study's folder.")
                  .arg(file.computePath()).arg(kept)
        missingFileDialog.open()
    }

    // reason: what to say instead of the plain failure (empty: the plain failure).
    function showFileExport(ok, reason) {
        fileExportCompleted.icon = ok ? 1 : 3
        fileExportCompleted.text = ok ? qsTr("Export successfully completed!")
                                      : reason ? reason : qsTr("An error occurred during export!")
        fileExportCompleted.open()
    }

    // --- study export ---

    function askExport() {
        exportDialog.nameFilters = [Logic.nameFilter(currentPlugin.getPluginStudyExtension())]
        exportDialog.filename = study.id_lmv
        exportDialog.open()
    }

    property url exportUrl: ""
    // Why the last export failed, where it could tell (shown in its error message).
    property string exportFailureReason: ""

    function runExport(url) {
        exportUrl = url
        progressSaving.open()
        currentPlugin.studyExportComplete.connect(exportFinished)
        if (!currentPlugin.exportStudy(url, study)) {
            currentPlugin.studyExportComplete.disconnect(exportFinished)
            progressSaving.closeProgressDialog()
            exportFailureReason = currentPlugin.exchangeError()
            errorSavingStudy.open()
            return
        }
        exportLogText = study.exportLogGetData()
    }

    // The export's own result decides the dialog; a log that cannot be written is logged.
    function exportFinished(ok) {
        progressSaving.closeProgressDialog()
        currentPlugin.studyExportComplete.disconnect(exportFinished)
        if (ok && !currentPlugin.exportStudiesLog(exportUrl, exportLogText, true))
            console.warn("The studies log could not be written beside " + exportUrl)
        if (ok) {
            exportCompleted.open()
        } else {
            exportFailureReason = currentPlugin.exchangeError()
            errorSavingStudy.open()
        }
    }

    // --- deletion ---

    function deleteStudy() {
        if (!canWrite || !study)
            return
        var model = singleStudyWindow ? singleStudyWindow.studies_model : null
        var index = singleStudyWindow ? singleStudyWindow.study_idx : 0
        var countBefore = model ? model.count : 1
        unload()
        // A deletion the archive refuses (busy, a failed statement, a marker the disk refused)
        // keeps the study as it was, and the sheet says why.
        if (!study.remove()) {
            console.warn("The study could not be deleted: " + study.id_lmv)
            errorGeneric.reason = Logic.studyNotDeletedText(SaveUtils.reasonText(study.lastError()))
            errorGeneric.open()
            if (documentsTable.selectedCount === 1)
                documentsTable.showRow()
            return
        }
        var after = Logic.afterStudyDeleted(index, countBefore)
        if (model)
            model.refresh()
        if (archivePanel)
            archivePanel.studiesTable.clearSelection()
        if (after.close) {
            if (singleStudyWindow)
                singleStudyWindow.dismiss()
            return
        }
        singleStudyWindow.study_idx = after.index
        singleStudyWindow.reloadStudy()
        if (archivePanel)
            archivePanel.selectStudy(singleStudyWindow.currentStudyId)
    }

    // --- media files ---

    Component {
        id: imageWindowComponent
        ImagePlayerWindow { }
    }
    Component {
        id: videoWindowComponent
        VideoPlayerWindow { }
    }

    function fileUrlOf(file) { return study.fileUrl(file.computePath()) }

    function openFile(file) {
        var url = fileUrlOf(file)
        if (Logic.mediaKind(file.computePath()) === "video") {
            if (!videoWindow)
                videoWindow = videoWindowComponent.createObject(sheet)
            videoWindow.studyFile = file
            videoWindow.source = url
            videoWindow.show()
            return videoWindow
        }
        if (!imageWindow)
            imageWindow = imageWindowComponent.createObject(sheet)
        imageWindow.studyFile = file
        imageWindow.source = url
        imageWindow.player.setFrameFromPath(url)
        imageWindow.show()
        return imageWindow
    }

    function askSaveFile(file) {
        pendingFile = file
        fileSaveDialog.nameFilters = [Logic.nameFilter(Logic.fileExtension(file.computePath()))]
        fileSaveDialog.filename = file.computePath()
        fileSaveDialog.open()
    }

    // --- layout ---

    Row {
        id: studyButtons
        height: 60
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        BarButton {
            objectName: "reportButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Generate study report")
            imageSource: "qrc:/LMV_Common/images/report.png"
            enabled: sheet.currentPlugin !== null && sheet.study !== null && sheet.currentPlugin.exportStudyReportAvailable()
                     && sheet.study.documents.length > 0
            onClicked: sheet.saveReport()
        }
        BarButton {
            objectName: "exportStudyButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Export the study")
            imageSource: "qrc:/LMV_Common/images/export-single.png"
            enabled: sheet.canWrite && sheet.study !== null
            onClicked: sheet.askExport()
        }
        BarButton {
            objectName: "deleteStudyButton"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Delete the study")
            imageSource: "qrc:/LMV_Common/images/trash.png"
            enabled: sheet.canWrite && sheet.study !== null
            onClicked: confirmStudyDeleteDialog.open()
        }
    }

    Rectangle {
        id: sheetBox
        anchors.top: studyButtons.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        color: "#ddd"
        border.color: "#FFb5b5b5"
        visible: sheet.study !== null && sheet.study.id >= 0

        Column {
            id: identity
            x: 10
            y: 8
            width: parent.width - 20
            spacing: 4
            Row {
                spacing: 10
                Image {
                    width: 40
                    height: 40
                    // A study of a module that is not installed has no icon.
                    source: sheet.study && pluginManager.getPlugin(sheet.study.plugin_uuid) ? "image://plugins/" + sheet.study.plugin_uuid : ""
                    sourceSize: Qt.size(40, 40)
                }
                TextEditCopy {
                    objectName: "studyTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: titleMetrics.advanceWidth + 12
                    height: 40
                    TextMetrics {
                        id: titleMetrics
                        font.family: lmvGlobalStyle.textNormalFontFamily
                        font.pixelSize: 30
                        text: qsTr("Study") + ": " + (sheet.study ? sheet.study.id_lmv : "")
                    }
                    textToCopy: sheet.study ? sheet.study.id_lmv : ""
                    text: qsTr("Study") + ": " + textToCopy
                    fontPixelSize: 30
                }
            }
            Text {
                textFormat: Text.PlainText
                font.pixelSize: 13
                text: qsTr("Created on") + ": " + (sheet.study ? Logic.shortDateTime(sheet.study.creation_date, Qt.locale()) : "")
                      + "   " + qsTr("by") + ": " + (sheet.study && sheet.study.creator ? Logic.joinNames(sheet.study.creator.first_name, sheet.study.creator.last_name) : "")
            }
            Text {
                textFormat: Text.PlainText
                font.pixelSize: 13
                text: qsTr("Last modified") + ": " + (sheet.study ? Logic.shortDateTime(sheet.study.modification_date, Qt.locale()) : "")
                      + "   " + qsTr("by") + ": " + (sheet.study && sheet.study.lastModifier ? Logic.joinNames(sheet.study.lastModifier.first_name, sheet.study.lastModifier.last_name) : "")
            }
            Text {
                textFormat: Text.PlainText
                objectName: "patientLine"
                font.pixelSize: 13
                readonly property var patient: sheet.study ? sheet.study.patient : null
                text: qsTr("Patient") + ": " + (patient ? [patient.first_name ? patient.first_name : patient.id_lmv, patient.middle_name || "", patient.last_name || ""].filter(function(s) { return s.length > 0 }).join(" ") : "")
                      + "      " + qsTr("Patient ID") + ": " + (patient ? patient.id_lmv : "")
            }
        }

        // Protocols.
        Rectangle {
            id: protocolsBand
            anchors.top: identity.bottom
            anchors.topMargin: 8
            width: parent.width
            height: 80
            color: "#c6c6c6"
            FilterCombo {
                id: addProtocol
                objectName: "addProtocolCombo"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                label: qsTr("Add Protocol")
                enabled: sheet.canWrite
                textOf: function(item) { return qsTranslate("", String(item.name)) }
                listItems: function() {
                    var attached = sheet.protocolChips.map(function(c) { return String(c.id) })
                    var rows = []
                    for (var i = 0; i < protocolsFilter.count; ++i) {
                        var r = protocolsFilter.get(i)
                        if (attached.indexOf(String(r.id)) < 0)
                            rows.push(r)
                    }
                    return rows
                }
                onChosen: sheet.addProtocolToStudy(item)
            }
            Flow {
                anchors.left: addProtocol.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: sheet.protocolChips
                    Rectangle {
                        objectName: "protocolChip"
                        height: 26
                        width: chipText.implicitWidth + (chipMouse.containsMouse ? 34 : 16)
                        radius: 13
                        color: "white"
                        border.color: chipMouse.containsMouse ? "red" : "darkgrey"
                        Text {
                            textFormat: Text.PlainText
                            id: chipText
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTranslate("", String(modelData.name))
                            font.pixelSize: 13
                            color: chipMouse.containsMouse ? "black" : "#555555"
                        }
                        Image {
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            visible: chipMouse.containsMouse
                            source: "qrc:/LMV_Common/images/close.png"
                            sourceSize: Qt.size(24, 24)
                        }
                        MouseArea {
                            id: chipMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: sheet.removeProtocol(index)
                        }
                        ToolTip.visible: chipMouse.containsMouse
                        ToolTip.text: qsTr("Remove protocol")
                    }
                }
            }
        }

        // Note.
        Item {
            id: noteBox
            anchors.top: protocolsBand.bottom
            anchors.topMargin: 6
            x: 10
            width: parent.width - 20
            height: 70
            Text {
                id: noteLabel
                text: qsTr("Note")
                font.pixelSize: 13
            }
            Rectangle {
                anchors.top: noteLabel.bottom
                anchors.topMargin: 2
                width: parent.width - 200
                height: 50
                color: "white"
                border.color: sheet.editingNote ? "red" : "#aaaaaa"
                TextArea {
                    id: noteArea
                    objectName: "noteArea"
                    anchors.fill: parent
                    readOnly: !sheet.editingNote
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 13
                    onTextChanged: {
                        if (text.length > Logic.noteLimit) {
                            var at = cursorPosition
                            text = Logic.truncateNote(text)
                            cursorPosition = Math.min(at, text.length)
                        }
                        sheet.numChr = text.length
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    visible: !sheet.editingNote
                    onClicked: sheet.beginNote()
                }
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 6
                visible: sheet.editingNote
                Text {
                    objectName: "noteCounter"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Logic.noteLeft(noteArea.text)
                    color: "#888"
                }
                BarButton { objectName: "noteCancel"; text: qsTr("Cancel"); onClicked: sheet.cancelNotes() }
                BarButton { objectName: "noteSave"; text: qsTr("Save"); onClicked: sheet.updateNotes(noteArea.text) }
            }
        }

        // Media files.
        Rectangle {
            id: mediaBand
            anchors.top: noteBox.bottom
            anchors.topMargin: 6
            width: parent.width
            height: 80
            color: "#c6c6c6"
            Text {
                id: mediaTitle
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Media Files")
                font.pixelSize: 14
                font.bold: true
            }
            ListView {
                anchors.left: mediaTitle.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 46
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: sheet.study ? sheet.study.files : []
                delegate: Rectangle {
                    objectName: "mediaTile"
                    // A file lost from the study's folder is shown as such, not opened.
                    readonly property bool missing: modelData.isMissing()
                    readonly property bool incomplete: missing && modelData.keptIncomplete() !== ""
                    width: 150
                    height: 46
                    radius: 4
                    color: missing ? "#ffcdd2" : tileMouse.containsMouse ? "#a5d6a7" : "#eeeeee"
                    border.color: "#999999"
                    Image {
                        id: tileIcon
                        x: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 34
                        height: 34
                        source: missing ? "qrc:/LMV_Common/images/warning.png"
                              : Logic.mediaKind(modelData.computePath()) === "video" ? "qrc:/images/icon_video.png" : "qrc:/images/icon_image.png"
                        sourceSize: Qt.size(68, 68)
                    }
                    Column {
                        anchors.left: tileIcon.right
                        anchors.leftMargin: 4
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "mediaTileState"
                            visible: missing
                            width: parent.width
                            text: incomplete ? qsTr("Incomplete") : qsTr("Missing")
                            textFormat: Text.PlainText
                            color: "#b71c1c"
                            font.pixelSize: 11
                            font.bold: true
                        }
                        Text {
                            objectName: "mediaTileName"
                            width: parent.width
                            text: modelData.computePath()
                            textFormat: Text.PlainText
                            color: missing ? "#b71c1c" : "black"
                            elide: Text.ElideMiddle
                            font.pixelSize: 11
                        }
                    }
                    MouseArea {
                        id: tileMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: {
                            if (missing) {
                                sheet.showMissingFile(modelData)
                            } else if (mouse.button === Qt.RightButton) {
                                sheet.pendingFile = modelData
                                tileMenu.popup()
                            } else {
                                sheet.openFile(modelData)
                            }
                        }
                    }
                    ButtonSet02_archive {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        visible: tileMouse.containsMouse && !missing
                        borderOn: false
                        imageSource: "qrc:/LMV_Common/images/eye.png"
                        tooltipText: qsTr("View file")
                        onClicked: sheet.openFile(modelData)
                    }
                }
            }
        }

        // Documents.
        DocumentsTableButtons {
            id: documentsButtons
            anchors.top: mediaBand.bottom
            anchors.topMargin: 6
            width: parent.width
            documentsTable: documentsTable
            documentsOnly: true
            bStudyWin: true
            singleStudyWindow: sheet.singleStudyWindow
            // The window closes for the new document: a note typed and not saved is given up only
            // when the operator says so, as when the window is closed.
            onNewDocumentRequested: sheet.whenNoteSettled(function() { sheet.newDocument() })
        }
        DocumentsTable {
            id: documentsTable
            anchors.top: documentsButtons.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            archiveMode: false
            study: sheet.study
            currentStudy: sheet.study
            currentPlugin: sheet.currentPlugin
            onOpenRequested: documentsButtons.openCurrentDocumentReview()
        }
    }

    // The add-document window over the main window. The sheet's study goes with this window, so
    // the new window gets the study loaded anew, its own to keep (the module takes it over when
    // the document is made). A refusal leaves this window open and says why.
    function newDocument() {
        var plugin = sheet.currentPlugin
        if (!study || !plugin) {
            showNewDocumentError(qsTr("The study or its module is not available."))
            return null
        }
        var component = typeof mainItem !== "undefined" ? mainItem.addDocumentWindowComponent : null
        if (!component || component.status !== Component.Ready) {
            console.info("Add document window error" + (component ? ": " + component.errorString() : ""))
            showNewDocumentError(qsTr("The window for a new document could not be opened."))
            return null
        }
        var own = studyComponent.createObject(null)
        if (!own.loadWithFactory(plugin, study.id)) {
            console.info("An error occurred loading the study.")
            own.destroy()
            showNewDocumentError(qsTr("The study could not be loaded from the archive."))
            return null
        }
        var window = component.createObject(mainItem, { "study": own, "plugin": plugin })
        if (!window) {
            console.info("Add document window error")
            own.destroy()
            showNewDocumentError(qsTr("The window for a new document could not be opened."))
            return null
        }
        if (singleStudyWindow)
            singleStudyWindow.dismiss()
        window.show()
        return window
    }

    function showNewDocumentError(text) {
        newDocumentError.text = text
        newDocumentError.open()
    }

    Menu {
        id: tileMenu
        MenuItem { text: qsTr("Save as.."); onTriggered: sheet.askSaveFile(sheet.pendingFile) }
    }

    FileSaveDialog {
        id: fileSaveDialog
        title: qsTr("Export file")
        onAccepted: sheet.showFileExport(sheet.pendingFile.exportTo(sheet.fileUrlOf(sheet.pendingFile), fileUrl))
    }
    FileSaveDialog {
        id: reportDialog
        title: qsTr("Export as PDF file")
        nameFilters: ["(*.pdf)"]
        onAccepted: sheet.runReport(fileUrl)
    }
    FileSaveDialog {
        id: exportDialog
        title: qsTr("Select Output")
        onAccepted: sheet.runExport(fileUrl)
    }

    LMVDialog {
        id: errorGeneric
        objectName: "errorGeneric"
        // Why it failed, in the words of what refused it; set by whoever opens the dialog.
        property string reason: ""
        icon: 3
        text: qsTr("An error occurred!") + (reason !== "" ? "\n" + reason : "")
        onClosed: reason = ""
    }
    // Before the window closes (its close button, Back, "+") or steps to another study with a note
    // typed and not saved.
    LMVDialog {
        id: discardNoteDialog
        objectName: "discardNoteDialog"
        property var proceed: null
        icon: 2
        title: qsTr("Discard changes?")
        text: qsTr("Are you sure you want to discard changes?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: {
            var next = proceed
            proceed = null
            sheet.cancelNotes()
            if (next)
                next()
        }
        onNo: {
            proceed = null
            noteArea.forceActiveFocus()
        }
    }
    LMVDialog {
        id: errorExportReport0
        objectName: "errorExportReport0"
        icon: 1
        title: qsTr("Error")
        text: qsTr("None of the documents is associated with a system TAG. The study report includes only documents associated with a system TAG")
    }
    LMVDialog {
        id: errorExportReport1
        objectName: "errorExportReport1"
        icon: 4
        title: qsTr("Information")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: sheet.askReportFile()
    }
    LMVDialog {
        id: errorSavingStudy
        objectName: "errorSavingStudy"
        icon: 3
        title: qsTr("Error")
        text: Logic.withReason(qsTr("An error occurred while saving the study!"), sheet.exportFailureReason)
    }
    LMVDialog {
        id: exportCompleted
        objectName: "exportCompleted"
        icon: 1
        title: qsTr("Done")
        text: qsTr("Export successfully completed!")
    }
    LMVDialog {
        id: fileExportCompleted
        objectName: "fileExportCompleted"
        title: qsTr("Done")
    }
    LMVDialog {
        id: missingFileDialog
        objectName: "missingFileDialog"
        title: qsTr("Missing file")
        icon: 2
    }
    LMVDialog {
        id: newDocumentError
        objectName: "newDocumentError"
        title: qsTr("New document")
        icon: 3
    }
    LMVDialog {
        id: confirmStudyDeleteDialog
        objectName: "confirmStudyDeleteDialog"
        icon: 4
        title: qsTr("Confirm study deletion")
        text: qsTr("Are you sure to delete current study?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: sheet.deleteStudy()
    }
    LMVDialogWithProgressBar {
        id: progressSaving
        displayedText: qsTr("Saving study ...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressReport
        objectName: "progressReport"
        displayedText: qsTr("Writing the study report...")
        indeterminateProgressBar: true
    }
}
