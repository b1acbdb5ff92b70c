import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import LMVCommon 1.0
import Brivane 1.0
import "archiveLogic.js" as Logic

// The archive's studies panel: free-text search, chips built from the column filters, the studies
// view and the documents view, and the operations on the selected studies. Each view's list model
// is restricted by the other's conditions (the other's last statement as its inner clause).
Item {
    id: panel
    objectName: "studiesPanel"

    property var archive: null
    property var studiesTab: null
    property bool fullyLoaded: false
    property var studyConditions: []
    property var documentConditions: []
    // Chips shown: [{ text, kind, list, condition, onRemove }]
    property var chips: []
    property bool showingDocuments: false
    property string searchText: ""
    property bool filtersShown: false
    readonly property bool canWrite: authenticationManager.canWriteArchives()
    readonly property bool customTags: settingsManager.getConfigSettingValue("USE_CUSTOM_TAGS") === true
    property var savedFilterConditions: null
    property alias studiesTable: studiesTable
    property alias documentsTable: documentsTable
    property alias operations: operations
    property alias searchField: searchField
    property var singleStudyWindow: null
    // The record of the study being exported alone, with its loaded study and plug-in.
    property var singleExport: null

    // --- start and visibility ---

    function start() {
        studyFilter.disconnectRebuildQuery()
        documentFilter.disconnectRebuildQuery()
        applyPatientRequest()
        studyFilter.sortColumn = "study_creation_date"
        studyFilter.sortOrder = Qt.DescendingOrder
        documentFilter.sortColumn = "doc_creation_date"
        documentFilter.sortOrder = Qt.DescendingOrder
        // The document list is read when it is shown, or first when it restricts the studies.
        if (documentConditions.length > 0 || showingDocuments)
            documentFilter.refresh()
        if (archive && archive.highlightLast) {
            studyFilter.sortColumn = "study_modification_date"
            studyFilter.refresh()
            studiesTable.selectOnly(0)
            archive.highlightLast = false
        } else {
            studyFilter.refresh()
        }
        studyFilter.connectRebuildQuery()
        documentFilter.connectRebuildQuery()
        fullyLoaded = true
        if (archive && archive.openStudy) {
            for (var i = 0; i < studiesTable.rowCount; ++i) {
                if (studyFilter.get(i).study_id === archive.studyToOpen) {
                    openStudy(i)
                    break
                }
            }
        }
    }

    // Each list is read only when shown or needed by the other: the studies take the document
    // list's statement as their restriction while it has conditions, so it is read first then;
    // the document list takes the studies' statement, so it is read again after them when both
    // have conditions. A hidden document list is read when shown (showDocuments).
    function refreshModels() {
        var documentsFirst = documentConditions.length > 0
        if (documentsFirst)
            documentFilter.refresh()
        studyFilter.innerClause = Logic.innerClauseFor(documentConditions, documentFilter.getLastExecutedQuery())
        studyFilter.refresh()
        if (showingDocuments && (!documentsFirst || studyConditions.length > 0))
            documentFilter.refresh()
    }

    onVisibleChanged: {
        if (visible) {
            savedFilterConditions = { "patient": patientFilter.conditions, "tags": tagsFilter.conditions,
                                      "protocols": protocolsFilter.conditions }
            patientFilter.conditions = []
            tagsFilter.conditions = []
            protocolsFilter.conditions = []
            applyRequests()
        } else if (savedFilterConditions) {
            patientFilter.conditions = savedFilterConditions.patient
            tagsFilter.conditions = savedFilterConditions.tags
            protocolsFilter.conditions = savedFilterConditions.protocols
            savedFilterConditions = null
        }
    }

    function applyPatientRequest() {
        if (!studiesTab || studiesTab.patientIdFilter === null || studiesTab.patientIdFilter === undefined)
            return
        addPatientChip(studiesTab.patientSelected ? studiesTab.patientSelected : { "id_lmv": studiesTab.patientIdFilter },
                       studiesTab.patientIdFilter)
        studiesTab.patientIdFilter = null
    }

    // The registry panels' requests, in the order patient, operator, institute, protocol, tag.
    function applyRequests() {
        if (!studiesTab)
            return
        applyPatientRequest()
        if (studiesTab.operatorIdFilter !== null && studiesTab.operatorIdFilter !== undefined) {
            addOperatorChip(studiesTab.operatorSelected || {}, studiesTab.operatorIdFilter)
            studiesTab.operatorIdFilter = null
        }
        if (studiesTab.instituteIdFilter !== null && studiesTab.instituteIdFilter !== undefined) {
            addInstituteChip(studiesTab.instituteSelected || {}, studiesTab.instituteIdFilter)
            studiesTab.instituteIdFilter = null
        }
        if (studiesTab.protocolIdFilter !== null && studiesTab.protocolIdFilter !== undefined) {
            addProtocolChip(studiesTab.protocolSelected || {}, studiesTab.protocolIdFilter)
            studiesTab.protocolIdFilter = null
        }
        if (studiesTab.tagIdFilter !== null && studiesTab.tagIdFilter !== undefined) {
            addTagChip(studiesTab.tagSelected || {}, studiesTab.tagIdFilter)
            studiesTab.tagIdFilter = null
        }
        if (fullyLoaded)
            refreshModels()
    }

    // --- cross restriction ---

    Connections {
        target: studyFilter
        function onQueryChanged() {
            documentFilter.innerClause = Logic.innerClauseFor(panel.studyConditions, studyFilter.getLastExecutedQuery())
        }
    }
    Connections {
        target: documentFilter
        function onQueryChanged() {
            studyFilter.innerClause = Logic.innerClauseFor(panel.documentConditions, documentFilter.getLastExecutedQuery())
        }
    }

    // --- conditions and chips ---

    // The lists are assigned without a query of their own: every change of the conditions ends
    // with the refresh of both models, which queries each once.
    function setConditions(list, conditions) {
        var model = list === "study" ? studyFilter : documentFilter
        if (list === "study")
            studyConditions = conditions
        else
            documentConditions = conditions
        if (fullyLoaded)
            model.disconnectRebuildQuery()
        model.conditions = conditions
        if (fullyLoaded)
            model.connectRebuildQuery()
    }

    function conditionsOf(list) { return list === "study" ? studyConditions : documentConditions }

    function chipTexts(kind) {
        var out = []
        for (var i = 0; i < chips.length; ++i)
            if (chips[i].kind === kind)
                out.push(chips[i].text)
        return out
    }

    function addChip(kind, text, condition, onRemove) {
        var list = Logic.chipList(kind)
        var c = chips.slice()
        c.push({ "text": text, "kind": kind, "list": list, "condition": condition, "onRemove": onRemove || null })
        chips = c
        var conditions = conditionsOf(list).slice()
        conditions.push(condition)
        setConditions(list, conditions)
        if (fullyLoaded)
            refreshModels()
    }

    function removeChipAt(i, refresh) {
        var chip = chips[i]
        var c = chips.slice()
        c.splice(i, 1)
        chips = c
        setConditions(chip.list, Logic.withoutCondition(conditionsOf(chip.list), chip.condition))
        if (chip.onRemove)
            chip.onRemove()
        if (refresh !== false)
            refreshModels()
    }

    function removeChipOfKind(kind) {
        for (var i = chips.length - 1; i >= 0; --i)
            if (chips[i].kind === kind)
                removeChipAt(i, false)
    }

    function removeAllChips() {
        chips = []
        setConditions("study", [])
        setConditions("document", [])
        if (filterFields)
            filterFields.ageSlider.resetSlider()
        refreshModels()
    }

    function addTypeChip(type) { addChip("type", type, Logic.equalCondition("documents", "document_type", type)) }
    function addProtocolChip(record, id) {
        addChip("protocol", qsTranslate("", String(record.name || id)), Logic.equalCondition("protocols", "id", id))
    }
    function addTagChip(record, id) {
        addChip("tag", qsTranslate("", String(record.name || id)), Logic.equalCondition("tags", "id", id))
    }
    function addSexChip(code) { addChip("sex", Logic.sexChipText(code), Logic.equalCondition("patients", "sex", code)) }
    function addPatientChip(record, idLmv) {
        addChip("patient", Logic.patientChipText(record), Logic.equalCondition("patients", "id_lmv", idLmv))
    }
    function addOperatorChip(record, id) {
        addChip("operator", Logic.joinNames(record.first_name, record.last_name), Logic.equalCondition("operators", "id", id))
    }
    function addInstituteChip(record, id) {
        addChip("institute", qsTranslate("", String(record.name || id)), Logic.equalCondition("institutes", "id", id))
    }

    function ageChanged() {
        var ageSlider = filterFields.ageSlider
        removeChipOfKind("age")
        var b = Logic.ageBounds(ageSlider.lower, ageSlider.upper, ageSlider.from, ageSlider.to)
        var text = Logic.ageChipText(b.min, b.max)
        if (text.length > 0)
            addChip("age", text, Logic.ageCondition(b.min, b.max), function() { ageSlider.resetSlider() })
        else if (fullyLoaded)
            refreshModels()
    }

    function datesChanged() {
        if (!fullyLoaded)
            return
        removeChipOfKind("date")
        var fromDate = filterFields.fromDate
        var toDate = filterFields.toDate
        var chip = Logic.dateChip(Logic.isoDay(fromDate.dateVal), Logic.isoDay(toDate.dateVal),
                                  Logic.isoDay(toDate.minAllowedDate), Logic.isoDay(new Date()))
        if (chip)
            addChip("date", chip.text, Logic.dateCondition(chip.from, chip.to))
        else
            refreshModels()
    }

    // The free-text search of the visible view.
    // The same text again asks nothing: switching views clears the field (and the search) itself,
    // and the field's delayed signal must not read the list again and drop the selection.
    function applySearch(text) {
        if (!fullyLoaded || text === searchText)
            return
        searchText = text
        var list = showingDocuments ? "document" : "study"
        setConditions(list, Logic.withSearch(conditionsOf(list), text))
        refreshModels()
    }

    function showStudies() {
        setConditions("document", Logic.withSearch(documentConditions, ""))
        searchField.text = ""
        searchText = ""
        studyFilter.refresh()
        showingDocuments = false
    }

    function showDocuments() {
        setConditions("study", Logic.withSearch(studyConditions, ""))
        searchField.text = ""
        searchText = ""
        documentFilter.refresh()
        showingDocuments = true
    }

    // The current rows of a list model as records (queried afresh: the registry may have changed).
    function rowsOf(model) {
        var rows = []
        if (!model)
            return rows
        model.refresh()
        for (var i = 0; i < model.count; ++i)
            rows.push(model.get(i))
        return rows
    }

    // --- studies ---

    Component {
        id: studyComponent
        StudyEntity { }
    }

    // Loads a studies-table record with its plug-in: { study, plugin } or null.
    function loadStudy(record) {
        if (!record)
            return null
        var plugin = pluginManager.getPlugin(String(record.plugin_uuid))
        var study = studyComponent.createObject(panel)
        if (!plugin || !study.loadWithFactory(plugin, Number(record.study_id))) {
            console.info("An error occurred loading the study.")
            study.destroy()
            return null
        }
        return { "study": study, "plugin": plugin }
    }

    function selectedRecords() {
        var rows = studiesTable.selectedRows()
        var out = []
        for (var i = 0; i < rows.length; ++i)
            out.push(studyFilter.get(rows[i]))
        return out
    }

    // The free part of the screen the archive is shown on.
    function screenArea() {
        return { "x": Screen.virtualX, "y": Screen.virtualY,
                 "width": Math.min(Screen.width, Screen.desktopAvailableWidth),
                 "height": Math.min(Screen.height, Screen.desktopAvailableHeight) }
    }

    function openStudy(row) {
        var record = studyFilter.get(row)
        var plugin = pluginManager.getPlugin(String(record.plugin_uuid))
        var component = Qt.createComponent("SingleStudy.qml")
        if (component.status !== Component.Ready) {
            console.info("single study window error")
            return null
        }
        var parentWindow = typeof mainItem !== "undefined" ? mainItem : panel
        var window = component.createObject(parentWindow, {
            "studies_model": studyFilter, "study_idx": row, "currentPlugin": plugin,
            "currentStudyId": record.study_id, "currentStudy": record, "archivePanel": panel })
        if (!window) {
            console.info("single study window error")
            return null
        }
        // 50 pixels right of and below the main window, but never past the screen's edge: on a
        // 1024 x 768 screen the window is as large as the screen.
        var place = Logic.windowPlace(parentWindow.x || 0, parentWindow.y || 0, window.width, window.height, 50,
                                      screenArea())
        window.x = place.x
        window.y = place.y
        singleStudyWindow = window
        window.show()
        return window
    }

    function selectStudy(studyId) {
        for (var i = 0; i < studiesTable.rowCount; ++i) {
            if (studyFilter.get(i).study_id === studyId) {
                studiesTable.selectOnly(i)
                return true
            }
        }
        return false
    }

    function getSelected() { return studiesTable.record(studiesTable.currentRow) }

    function openStudyFolder() {
        var rows = studiesTable.selectedRows()
        if (rows.length !== 1) {
            console.info("Open study folder: select exactly one study")
            return
        }
        var loaded = loadStudy(studyFilter.get(rows[0]))
        if (loaded) {
            mainItem.openExternally(loaded.study.getStudyDirPath(), "folder")
            loaded.study.destroy()
        }
    }

    // --- import ---

    function importNameFilters() {
        var plugins = pluginManager.plugins || []
        var out = []
        for (var i = 0; i < plugins.length; ++i)
            out.push("(" + plugins[i].getPluginName() + " *." + plugins[i].getPluginStudyExtension() + ")")
        return out
    }

    function importExtensions() {
        var plugins = pluginManager.plugins || []
        var out = []
        for (var i = 0; i < plugins.length; ++i)
            out.push("*." + plugins[i].getPluginStudyExtension())
        return out
    }

    property var singleImport: null
    // Why the last single import or export failed, where it could tell (shown in its error message).
    property string failureReason: ""

    function startSingleImport(folderUrl) {
        var plugin = operations.pluginForFolder(folderUrl)
        if (!plugin) {
            failureReason = ""
            errorImportingStudy.open()
            return
        }
        singleImport = { "plugin": plugin, "url": folderUrl }
        if (plugin.checkImportStudyUnique(folderUrl))
            runSingleImport(true)
        else
            askCollision(collisionDialog, Logic.collisionQuestion("", plugin.importLosses(folderUrl)))
    }

    // The question about a study already present, with the answer it gives on Enter.
    function askCollision(dialog, question) {
        dialog.text = question.text
        dialog.defaultButton = question.defaultAnswer === "addnew" ? lmvGlobalStyle.buttonAddNew : lmvGlobalStyle.buttonYes
        dialog.open()
    }

    function runSingleImport(overwrite) {
        var plugin = singleImport.plugin
        progressImport.open()
        plugin.studyImportComplete.connect(singleImportFinished)
        if (!plugin.importStudy(singleImport.url, overwrite)) {
            plugin.studyImportComplete.disconnect(singleImportFinished)
            progressImport.closeProgressDialog()
            singleImport = null
            failureReason = plugin.exchangeError()
            errorImportingStudy.open()
        }
    }

    function singleImportFinished(result) {
        progressImport.closeProgressDialog()
        var plugin = singleImport.plugin
        plugin.studyImportComplete.disconnect(singleImportFinished)
        singleImport = null
        if (result === -1) {
            failureReason = plugin.exchangeError()
            errorImportingStudy.open()
            return
        }
        studyFilter.refresh()
        var notice = plugin.importNotice()
        singleImportCompleted.text = notice ? qsTr("Import successfully completed!") + "\n" + notice
                                            : qsTr("Import successfully completed!")
        singleImportCompleted.open()
    }

    function startMultipleImport(folderUrl) {
        var names = settingsManager.getFilesList(folderUrl, importExtensions())
        if (names.length === 0) {
            multipleImportEmptyFolderError.open()
            return
        }
        operations.startImport(folderUrl, names)
    }

    // --- export ---

    function prepareSingleExport() {
        var records = selectedRecords()
        if (records.length !== 1)
            return
        var loaded = loadStudy(records[0])
        if (!loaded)
            return
        singleExport = loaded
        singleExportDialog.nameFilters = [Logic.nameFilter(loaded.plugin.getPluginStudyExtension())]
        singleExportDialog.filename = loaded.study.getIdDate()
        singleExportDialog.open()
    }

    function runSingleExport(fileUrl) {
        var e = singleExport
        e.url = fileUrl
        progressSaving.open()
        e.plugin.studyExportComplete.connect(singleExportFinished)
        if (!e.plugin.exportStudy(fileUrl, e.study)) {
            e.plugin.studyExportComplete.disconnect(singleExportFinished)
            progressSaving.closeProgressDialog()
            singleExport = null
            failureReason = e.plugin.exchangeError()
            errorSavingStudy.open()
            return
        }
        e.logText = e.study.exportLogGetData()
    }

    // The export's own result decides the dialog; a log that cannot be written is logged.
    function singleExportFinished(result) {
        var e = singleExport
        progressSaving.closeProgressDialog()
        e.plugin.studyExportComplete.disconnect(singleExportFinished)
        singleExport = null
        if (result && !e.plugin.exportStudiesLog(e.url, e.logText, true))
            console.warn("The studies log could not be written beside " + e.url)
        operations.release(e.study)
        if (result) {
            singleExportCompleted.open()
        } else {
            failureReason = e.plugin.exchangeError()
            errorSavingStudy.open()
        }
    }

    property string pendingExportType: ""

    function startDocumentExport(type) {
        pendingExportType = type
        if (type === "PDF")
            pdfFolderDialog.open()
        else
            docsFolderDialog.open()
    }

    function runPdfExport(folderUrl) {
        var records = selectedRecords()
        var entries = []
        for (var i = 0; i < records.length; ++i) {
            var loaded = loadStudy(records[i])
            if (!loaded)
                continue
            var idDate = loaded.study.getIdDate()
            var docs = loaded.study.documents
            for (var j = 0; j < docs.length; ++j) {
                var docIdDate = docs[j].getIdDate()
                // Read on a worker before its report (the report read it on the GUI thread).
                entries.push({ "document": docs[j], "name": docIdDate, "read": true,
                               "target": Logic.studyPdfTarget(folderUrl, idDate, docIdDate) })
            }
        }
        operations.startPdf(entries)
    }

    // --- deletion ---

    function deleteSelected() {
        if (!canWrite) {
            if (typeof operationNotAllowed !== "undefined")
                operationNotAllowed.open()
            return
        }
        var rows = studiesTable.selectedRows()
        var current = studiesTable.currentRow
        var count = operations.deleteStudies(selectedRecords())
        studyFilter.refresh()
        studiesTable.clearSelection()
        if (count === 1 && rows.length === 1 && current >= 0 && current < studiesTable.rowCount)
            studiesTable.selectOnly(current)
        // The studies the archive kept, each with why.
        if (operations.deletionErrors) {
            studiesNotDeleted.text = Logic.finalMessage("delete", operations.deletionErrors).text
            studiesNotDeleted.open()
        }
    }

    StudyOperations {
        id: operations
        loadStudy: panel.loadStudy
        onProgressStarted: {
            progressCounting.init()
            progressCounting.setTo(maximum)
            progressCounting.setValue(0)
            progressCounting.open()
        }
        onProgressStep: {
            progressCounting.setValue(value)
            progressCounting.setLabelText(label)
        }
        onProgressHidden: progressCounting.closeProgressDialog()
        onProgressShown: progressCounting.open()
        onCollision: panel.askCollision(collisionDialog_multiImport, Logic.collisionQuestion(name, losses))
        onStudiesChanged: studyFilter.refresh()
        onFinished: {
            progressCounting.closeProgressDialog()
            progressDocuments.closeProgressDialog()
            var dialog = kind === "import" ? multipleImportCompleted : multipleExportCompleted
            dialog.icon = message.icon
            dialog.text = message.text
            dialog.open()
        }
    }

    // --- layout ---

    Rectangle {
        anchors.fill: parent
        color: "#eaeaea"
    }

    Item {
        id: searchRow
        width: parent.width
        height: 50
        SearchField {
            id: searchField
            objectName: "archiveSearch"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 300
            onChanged: panel.applySearch(text)
        }
    }

    Rectangle {
        id: filterBar
        anchors.top: searchRow.bottom
        width: parent.width
        height: 40
        color: "#c6c6c6"

        ButtonSet02_archive {
            id: filtersButton
            objectName: "filtersButton"
            width: 34
            height: 34
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            borderOn: false
            imageSource: panel.filtersShown ? "qrc:/LMV_Common/images/filter_up.png" : "qrc:/LMV_Common/images/filter_down.png"
            tooltipText: qsTr("Filters")
            onClicked: panel.filtersShown = !panel.filtersShown
        }
        Text {
            id: filtersLabel
            anchors.left: filtersButton.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Filters")
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 14
        }

        Flickable {
            id: chipFlick
            anchors.left: filtersLabel.right
            anchors.leftMargin: 12
            anchors.right: removeFiltersButton.left
            anchors.rightMargin: 8
            height: parent.height
            contentWidth: chipRow.width
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            Row {
                id: chipRow
                objectName: "chipRow"
                height: parent.height
                spacing: 6
                Repeater {
                    model: panel.chips
                    Rectangle {
                        objectName: "chip"
                        readonly property string chipText: modelData.text
                        anchors.verticalCenter: parent.verticalCenter
                        height: 28
                        radius: 14
                        width: chipContent.width + 16
                        color: chipArea.containsMouse ? "#f4f4f4" : "white"
                        border.color: chipArea.containsMouse ? "red" : "#888888"
                        Row {
                            id: chipContent
                            anchors.centerIn: parent
                            spacing: 5
                            Image {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                source: Logic.chipIcon(modelData.kind)
                                sourceSize: Qt.size(32, 32)
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.text
                                font.family: lmvGlobalStyle.textNormalFontFamily
                                font.pixelSize: 13
                                color: "#333333"
                            }
                            Image {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 10
                                height: 10
                                source: "qrc:/LMV_Common/images/close.png"
                                sourceSize: Qt.size(20, 20)
                            }
                        }
                        MouseArea {
                            id: chipArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: panel.removeChipAt(index)
                        }
                    }
                }
            }
        }

        BarButton {
            id: removeFiltersButton
            objectName: "removeFiltersButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: panel.chips.length > 0
            height: 30
            text: qsTr("Remove filters")
            imageSource: "qrc:/LMV_Common/images/close.png"
            onClicked: panel.removeAllChips()
        }
    }

    // Column filters, made when first shown: most visits to the archive never unfold them. The
    // grid gives the panel its slider and date fields (null before).
    property bool filtersMade: false
    onFiltersShownChanged: if (filtersShown) filtersMade = true
    readonly property var filterFields: filtersLoader.item

    Item {
        id: columnFilters
        objectName: "columnFilters"
        anchors.top: filterBar.bottom
        width: parent.width
        height: panel.filtersShown ? filtersLoader.height + 20 : 0
        clip: true
        Behavior on height {
            NumberAnimation {
                duration: panel.filtersShown ? 300 : 200
                easing.type: panel.filtersShown ? Easing.OutQuad : Easing.InQuad
            }
        }

        Loader {
            id: filtersLoader
            x: 10
            y: 10
            width: parent.width - 20
            active: panel.filtersMade
            sourceComponent: filterGridComponent
        }
    }

    Component {
        id: filterGridComponent
        GridLayout {
            property alias ageSlider: ageSlider
            property alias fromDate: fromDate
            property alias toDate: toDate
            columns: 4
            columnSpacing: 10
            rowSpacing: 8

            FilterCombo {
                objectName: "typeCombo"
                label: qsTr("Document Type:")
                textOf: function(item) { return stringsManager.getFriendlyName(item) }
                listItems: function() {
                    var types = []
                    var plugins = pluginManager.plugins || []
                    for (var i = 0; i < plugins.length; ++i)
                        types = types.concat(plugins[i].getPluginDocumentTypes())
                    var shown = panel.chipTexts("type")
                    return types.filter(function(t) { return shown.indexOf(t) < 0 })
                }
                onChosen: panel.addTypeChip(item)
            }
            FilterCombo {
                objectName: "protocolCombo"
                label: qsTr("Protocol:")
                textOf: function(item) { return qsTranslate("", String(item.name)) }
                listItems: function() {
                    return Logic.offeredItems(panel.rowsOf(protocolsFilter), function(r) { return qsTranslate("", String(r.name)) },
                                              panel.chipTexts("protocol"))
                }
                onChosen: {
                    if (panel.studiesTab)
                        panel.studiesTab.protocolSelected = item
                    panel.addProtocolChip(item, item.id)
                }
            }
            FilterCombo {
                objectName: "tagCombo"
                label: qsTr("Tag:")
                textOf: function(item) { return qsTranslate("", String(item.name)) }
                listItems: function() {
                    if (!panel.customTags)
                        tagsFilter.conditions = [Logic.systemTagsCondition()]
                    return Logic.offeredItems(panel.rowsOf(tagsFilter), function(r) { return qsTranslate("", String(r.name)) },
                                              panel.chipTexts("tag"))
                }
                onChosen: {
                    if (panel.studiesTab)
                        panel.studiesTab.tagSelected = item
                    panel.addTagChip(item, item.id)
                }
            }
            FilterCombo {
                objectName: "sexCombo"
                label: qsTr("Sex:")
                textOf: function(item) { return item.label }
                listItems: function() {
                    var all = [{ "code": "U", "label": qsTr("Undefined") }, { "code": "M", "label": "M" }, { "code": "F", "label": "F" }]
                    return Logic.offeredItems(all, function(r) { return Logic.sexChipText(r.code) }, panel.chipTexts("sex"))
                }
                onChosen: panel.addSexChip(item.code)
            }
            FilterCombo {
                id: patientCombo
                objectName: "patientCombo"
                label: qsTr("Patient:")
                editableSearch: true
                textOf: function(item) { return Logic.patientItemText(item) }
                listItems: function() {
                    var typed = patientCombo.typedText
                    var rows = panel.rowsOf(patientFilter).filter(function(r) { return Logic.patientMatches(r, typed) })
                    return Logic.offeredItems(rows, Logic.patientChipText, panel.chipTexts("patient"))
                }
                onChosen: {
                    if (panel.studiesTab)
                        panel.studiesTab.patientSelected = item
                    panel.addPatientChip(item, item.id_lmv)
                }
            }
            FilterCombo {
                objectName: "operatorCombo"
                label: qsTr("Operator:")
                textOf: function(item) { return String(item.operator_fullname) }
                listItems: function() {
                    return Logic.offeredItems(panel.rowsOf(userModel), function(r) { return Logic.joinNames(r.first_name, r.last_name) },
                                              panel.chipTexts("operator"))
                }
                onChosen: {
                    if (panel.studiesTab)
                        panel.studiesTab.operatorSelected = item
                    panel.addOperatorChip(item, item.id)
                }
            }
            FilterCombo {
                objectName: "instituteCombo"
                label: qsTr("Institute:")
                textOf: function(item) { return qsTranslate("", String(item.name)) }
                listItems: function() {
                    return Logic.offeredItems(panel.rowsOf(instituteModel), function(r) { return qsTranslate("", String(r.name)) },
                                              panel.chipTexts("institute"))
                }
                onChosen: {
                    if (panel.studiesTab)
                        panel.studiesTab.instituteSelected = item
                    panel.addInstituteChip(item, item.id)
                }
            }
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Age:")
                    font.family: lmvGlobalStyle.textNormalFontFamily
                    font.pixelSize: 14
                }
                CustomRangeSlider {
                    id: ageSlider
                    objectName: "ageSlider"
                    width: 160
                    height: 30
                    from: 0
                    to: 100
                    onValuesChanged: panel.ageChanged()
                }
            }
            Row {
                Layout.columnSpan: 3
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("From:")
                    font.family: lmvGlobalStyle.textNormalFontFamily
                    font.pixelSize: 14
                }
                DateField2 {
                    id: fromDate
                    objectName: "fromDate"
                    dateVal: minAllowedDate
                    onSelectedDateChanged: panel.datesChanged()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("To:")
                    font.family: lmvGlobalStyle.textNormalFontFamily
                    font.pixelSize: 14
                }
                DateField2 {
                    id: toDate
                    objectName: "toDate"
                    onSelectedDateChanged: panel.datesChanged()
                }
            }
        }
    }

    // Studies view.
    Item {
        id: studiesView
        objectName: "studiesView"
        anchors.top: columnFilters.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !panel.showingDocuments

        Rectangle {
            id: studiesButtons
            width: parent.width
            height: 50
            color: lmvGlobalStyle.table_headerBackgroundColor

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                CheckBoxRow {
                    id: selectAllBox
                    objectName: "selectAllStudies"
                    width: 90
                    height: 30
                    tristate: true
                    selection: studiesTable.selectedCount
                    total: studiesTable.rowCount
                    label: Logic.selectAllLabel(studiesTable.selectedCount, studiesTable.rowCount)
                    onClicked: {
                        if (studiesTable.selectedCount === 0)
                            studiesTable.selectAll()
                        else
                            studiesTable.clearSelection()
                    }
                }
                ViewSwitch {
                    objectName: "studiesSwitch"
                    text: qsTr("Studies")
                    imageSource: "qrc:/LMV_Common/images/study.png"
                    active: true
                }
                ViewSwitch {
                    objectName: "documentsSwitch"
                    text: qsTr("Documents")
                    imageSource: "qrc:/LMV_Common/images/document.png"
                    onClicked: panel.showDocuments()
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                BarButton {
                    objectName: "importStudyButton"
                    text: qsTr("Import Study...")
                    imageSource: "qrc:/LMV_Common/images/new.png"
                    enabled: panel.canWrite
                    onClicked: singleImportDialog.open()
                }
                BarButton {
                    objectName: "importStudiesButton"
                    text: qsTr("Import Studies...")
                    imageSource: "qrc:/LMV_Common/images/new.png"
                    enabled: panel.canWrite
                    onClicked: multipleImportDialog.open()
                }
                BarButton {
                    objectName: "exportStudiesButton"
                    iconOnly: true
                    text: studiesTable.selectedCount <= 1 ? qsTr("Export selected study") : qsTr("Export selected studies")
                    imageSource: studiesTable.selectedCount <= 1 ? "qrc:/LMV_Common/images/export-single.png"
                                                                 : "qrc:/LMV_Common/images/export-multi.png"
                    enabled: studiesTable.selectedCount > 0 && panel.canWrite
                    onClicked: {
                        if (studiesTable.selectedCount === 1)
                            panel.prepareSingleExport()
                        else
                            multipleExportDialog.open()
                    }
                }
                BarButton {
                    id: exportDocumentsButton
                    objectName: "exportDocumentsButton"
                    iconOnly: true
                    text: qsTr("Export ..")
                    imageSource: "qrc:/LMV_Common/images/export-document.png"
                    enabled: studiesTable.selectedCount > 0 && panel.canWrite
                    onClicked: panel.popupExportMenu()
                }
                BarButton {
                    objectName: "deleteStudiesButton"
                    iconOnly: true
                    text: studiesTable.selectedCount === 1 ? qsTr("Delete selected study") : qsTr("Delete selected studies")
                    imageSource: "qrc:/LMV_Common/images/trash.png"
                    enabled: studiesTable.selectedCount > 0 && panel.canWrite
                    onClicked: {
                        var many = studiesTable.selectedCount > 1
                        confirmStudyDeleteTableView.title = many ? qsTr("Confirm studies deletion") : qsTr("Confirm study deletion")
                        confirmStudyDeleteTableView.text = many ? qsTr("Are you sure to delete all the selected studies?")
                                                                : qsTr("Are you sure to delete the selected study?")
                        confirmStudyDeleteTableView.open()
                    }
                }
            }
        }

        ArchiveTable {
            id: studiesTable
            objectName: "studiesTable"
            anchors.top: studiesButtons.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            model: studyFilter
            columns: [
                { "title": qsTr("Patient Name"), "role": "patient_fullname" },
                { "title": qsTr("Patient ID"), "role": "patient_id_lmv" },
                { "title": qsTr("Study Type"), "role": "study_type", "width": 110, "format": "friendly" },
                { "title": qsTr("N° Docs"), "role": "numdocs", "width": 65, "align": "right" },
                { "title": qsTr("Protocols"), "role": "all_protocols", "width": 300 },
                { "title": qsTr("Creation Date"), "role": "study_creation_date", "format": "date" },
                { "title": qsTr("Created by"), "role": "creator_fullname" },
                { "title": qsTr("Modification Date"), "role": "study_modification_date", "format": "date", "hidden": true },
                { "title": qsTr("Institute Name"), "role": "institute_name" },
                { "title": qsTr("Study ID"), "role": "study_id_lmv" }
            ]
            onRowDoubleClicked: panel.openStudy(row)

            // What other screens call on the studies table.
            function openStudy(row) { return panel.openStudy(row) }
            function selectStudy(studyId) { return panel.selectStudy(studyId) }
            function getSelected() { return panel.getSelected() }
            // The header shows the model's sort column and order; this puts the archive's initial
            // sorting back (creation date, newest first).
            function setSortBindings() {
                studyFilter.sortColumn = "study_creation_date"
                studyFilter.sortOrder = Qt.DescendingOrder
            }

            Shortcut {
                sequence: "Ctrl+O"
                enabled: studiesView.visible
                onActivated: panel.openStudyFolder()
            }
        }
    }

    // Documents view.
    Item {
        id: documentsView
        objectName: "documentsView"
        anchors.top: columnFilters.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: panel.showingDocuments

        DocumentsTableButtons {
            id: documentsButtons
            objectName: "documentsButtons"
            width: parent.width
            documentsTable: documentsTable
            documentsOnly: false
            bStudyWin: false
            onStudiesRequested: panel.showStudies()
        }
        DocumentsTable {
            id: documentsTable
            objectName: "documentsTable"
            anchors.top: documentsButtons.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            archiveMode: true
            onOpenRequested: documentsButtons.openCurrentDocumentReview()
        }
    }

    // The export menu is made when first opened.
    property Menu exportMenu: null
    function popupExportMenu() {
        if (!exportMenu)
            exportMenu = exportMenuComponent.createObject(panel)
        exportMenu.popup(exportDocumentsButton, 0, exportDocumentsButton.height)
    }
    Component {
        id: exportMenuComponent
        Menu {
            objectName: "studiesExportMenu"
            MenuItem { text: qsTr("Export document results for selected studies"); enabled: false; font.bold: true }
            MenuItem { text: qsTr("Comma Separated Values"); onTriggered: panel.startDocumentExport("CSV") }
            MenuItem { text: qsTr("Tab Separated Values"); onTriggered: panel.startDocumentExport("TSV") }
            MenuItem { text: qsTr("PDF"); onTriggered: panel.startDocumentExport("PDF") }
            MenuItem { text: qsTr("Export document data for selected Studies"); enabled: false; font.bold: true }
            MenuItem { text: qsTr("Comma Separated Values"); onTriggered: panel.startDocumentExport("CSVinstant") }
            MenuItem { text: qsTr("Tab Separated Values"); onTriggered: panel.startDocumentExport("TSVinstant") }
        }
    }

    // --- file dialogs ---

    FileSaveDialog {
        id: singleExportDialog
        title: qsTr("Select Output")
        onAccepted: panel.runSingleExport(fileUrl)
        onRejected: panel.singleExport = null
    }
    FolderSelectDialog {
        id: singleImportDialog
        title: qsTr("Select File")
        nameFilters: panel.importNameFilters()
        onAccepted: panel.startSingleImport(fileUrl)
    }
    FolderSelectDialog {
        id: multipleExportDialog
        title: qsTr("Please select folder where you want to export selected studies")
        onAccepted: operations.startExport(fileUrl, panel.selectedRecords())
    }
    FolderSelectDialog {
        id: multipleImportDialog
        title: qsTr("Select folder from which you want to import studies")
        nameFilters: panel.importExtensions()
        onAccepted: panel.startMultipleImport(fileUrl)
    }
    FolderSelectDialog {
        id: docsFolderDialog
        title: qsTr("Please select the folder where you want to export documents of selected studies")
        onAccepted: {
            progressDocuments.open()
            operations.startDocsExport(fileUrl, panel.selectedRecords(), panel.pendingExportType)
        }
    }
    FolderSelectDialog {
        id: pdfFolderDialog
        title: qsTr("Select folder where you want to export selected documents")
        onAccepted: panel.runPdfExport(fileUrl)
    }

    // --- dialogs ---

    LMVDialog {
        id: errorSavingStudy
        objectName: "errorSavingStudy"
        icon: 3
        title: qsTr("Error")
        text: Logic.withReason(qsTr("An error occurred while saving the study!"), panel.failureReason)
    }
    LMVDialog {
        id: singleExportCompleted
        objectName: "singleExportCompleted"
        icon: 1
        title: qsTr("Done")
        text: qsTr("Export successfully completed!")
    }
    LMVDialog {
        id: errorImportingStudy
        objectName: "errorImportingStudy"
        icon: 3
        title: qsTr("Error")
        text: Logic.withReason(qsTr("An error occurred while opening the study!"), panel.failureReason)
    }
    LMVDialog {
        id: singleImportCompleted
        objectName: "singleImportCompleted"
        icon: 1
        title: qsTr("Done")
        text: qsTr("Import successfully completed!")
    }
    LMVDialog {
        id: multipleImportEmptyFolderError
        objectName: "multipleImportEmptyFolderError"
        icon: 3
        title: qsTr("Error")
        text: qsTr("Unable to import studies from selected folder!")
    }
    LMVDialog {
        id: multipleImportCompleted
        objectName: "multipleImportCompleted"
        icon: 1
        title: qsTr("Done")
    }
    LMVDialog {
        id: multipleExportCompleted
        objectName: "multipleExportCompleted"
        icon: 1
        title: qsTr("Done")
    }
    LMVDialog {
        id: collisionDialog
        objectName: "collisionDialog"
        // Wide enough for a document of the list on one line.
        width: 600
        icon: 2
        title: qsTr("Study already present")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo | lmvGlobalStyle.buttonAddNew
        buttonLabels: true
        onYes: panel.runSingleImport(Logic.collisionAction("yes").overwrite)
        onAddnew: panel.runSingleImport(Logic.collisionAction("addnew").overwrite)
        onNo: panel.singleImport = null
    }
    LMVDialog {
        id: collisionDialog_multiImport
        objectName: "collisionDialog_multiImport"
        // Wide enough for a document of the list on one line.
        width: 600
        icon: 2
        title: qsTr("Study already present")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo | lmvGlobalStyle.buttonAddNew
        buttonLabels: true
        onYes: operations.answerCollision("yes")
        onAddnew: operations.answerCollision("addnew")
        onNo: operations.answerCollision("no")
    }
    LMVDialog {
        id: studiesNotDeleted
        objectName: "studiesNotDeleted"
        icon: 3
        title: qsTr("Error")
    }
    LMVDialog {
        id: confirmStudyDeleteTableView
        objectName: "confirmStudyDeleteTableView"
        icon: 4
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: panel.deleteSelected()
    }
    LMVDialogWithProgressBar {
        id: progressSaving
        objectName: "progressSaving"
        displayedText: qsTr("Saving study ...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressImport
        objectName: "progressImport"
        displayedText: qsTr("Importing study ...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressDocuments
        objectName: "progressDocuments"
        displayedText: qsTr("Exporting documents ...")
        indeterminateProgressBar: true
    }
    LMVDialogWithProgressBar {
        id: progressCounting
        objectName: "progressCounting"
        indeterminateProgressBar: false
    }
}
