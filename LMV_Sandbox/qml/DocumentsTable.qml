import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import Brivane 1.0
import "archiveLogic.js" as Logic

// The documents of studies: in the archive over the documents list model (archiveMode), in the
// study sheet over the sheet's study's own documents. It holds at most one loaded document, the
// current row's, loaded when asked for. A row selected alone is drawn taller with the document's
// picture and preview.
Item {
    id: root

    property bool archiveMode: true
    // The sheet's study (study sheet only).
    property var study: null
    property int currentDocumentID: -1
    property var currentDocument: null
    property var currentStudy: null
    property var currentPlugin: null
    property string previewText: ""
    // The selected row's picture, read with its preview on a worker (the document stays unloaded).
    property var rowPicture: null
    readonly property alias table: table
    readonly property int selectedCount: table.selectedCount
    readonly property int rowCount: table.rowCount
    readonly property int currentRow: table.currentRow

    signal openRequested()

    function currentDocumentDefined() { return currentDocument !== null }

    function currentDocumentLoaded() {
        return currentDocument !== null && currentDocument.id === currentDocumentID
    }

    function unloadDocument() {
        if (currentDocument)
            currentDocument.unload()
        currentDocument = null
        previewText = ""
        rowPicture = null
        rowLoader.cancel()
    }

    function loadCurrentDocument() {
        if (currentDocumentLoaded())
            return currentDocument
        unloadDocument()
        if (!currentStudy || currentDocumentID < 0)
            return null
        var document = currentStudy.getDocumentFromId(currentDocumentID)
        if (!document)
            return null
        if (!document.load(currentDocumentID))
            return null
        currentDocument = document
        return document
    }

    function getPreview() {
        if (currentDocumentID < 0)
            return ""
        var text = docPreviewsFilter.getPreview(currentDocumentID)
        if (!text || text.length === 0) {
            var document = loadCurrentDocument()
            if (!document)
                return ""
            text = document.getPreview()
            docPreviewsFilter.addPreview(currentDocumentID, text)
        }
        return text
    }

    // The selected row's preview and picture without blocking the window: the stored preview at
    // once; the picture, and the preview when none is stored, from a worker that reads the
    // document's results and picture only (a long examination's per-frame data stays unread).
    function showRow() {
        previewText = ""
        rowPicture = null
        rowLoader.cancel()
        if (currentDocumentID < 0)
            return
        var stored = docPreviewsFilter.getPreview(currentDocumentID)
        previewText = stored ? stored : ""
        if (currentDocumentLoaded()) {
            if (previewText.length === 0)
                previewText = getPreview()
            return
        }
        var owner = archiveMode ? currentStudy : study
        var document = owner ? owner.getDocumentFromId(currentDocumentID) : null
        if (document)
            rowLoader.loadRow(document)
    }

    // The sheet's study loaded anew (a review closed after a save or a deletion): the selected row
    // follows its document into the new list and shows it again; a document no longer there
    // leaves nothing selected.
    onStudyChanged: if (!archiveMode) Qt.callLater(root.followDocument)
    function followDocument() {
        if (archiveMode || currentDocumentID < 0)
            return
        var documents = study ? study.documents : []
        var row = -1
        for (var i = 0; i < documents.length && row < 0; ++i)
            if (documents[i] && documents[i].id === currentDocumentID)
                row = i
        if (row < 0)
            table.clearSelection()
        else if (table.selectedCount === 1 && row !== table.currentRow)
            table.selectOnly(row)
        else if (table.selectedCount === 1)
            showRow()
    }

    DocumentLoader {
        id: rowLoader
        objectName: "rowLoader"
        onRowLoaded: {
            if (documentId !== root.currentDocumentID)
                return
            root.rowPicture = picture
            if (root.previewText.length === 0) {
                root.previewText = preview
                docPreviewsFilter.addPreview(documentId, preview)
            }
        }
        onRowFailed: {
            if (documentId === root.currentDocumentID && root.previewText.length === 0)
                root.previewText = reason
        }
    }

    // Study row id to the list of selected document row ids.
    function getSelectedDocumentsAndStudiesIds() {
        var rows = table.selectedRows()
        var out = {}
        for (var i = 0; i < rows.length; ++i) {
            var entry = rowIds(rows[i])
            if (!entry)
                continue
            if (!out[entry.study])
                out[entry.study] = []
            out[entry.study].push(entry.document)
        }
        return out
    }

    function rowIds(row) {
        var r = table.record(row)
        if (!r)
            return null
        if (archiveMode)
            return { "study": Number(r.sd_studyID), "document": Number(r.document_id) }
        return { "study": study ? study.id : -1, "document": r.id }
    }

    Component {
        id: studyComponent
        StudyEntity { }
    }

    // The study and its plug-in: in the archive loaded from the study's row, in the sheet the
    // sheet's own.
    function getStudyAndPlugin(studyId) {
        if (!archiveMode)
            return { "study": study, "plugin": currentPlugin }
        var row = studyFilter.getSingleStudy(String(studyId))
        if (row.id === -1)
            return null
        var plugin = pluginManager.getPlugin(String(row.plugin_uuid))
        var loaded = studyComponent.createObject(root)
        if (!plugin || !loaded.loadWithFactory(plugin, Number(studyId))) {
            console.info("An error occurred loading the study.")
            loaded.destroy()
            return null
        }
        return { "study": loaded, "plugin": plugin }
    }

    function refresh() {
        if (archiveMode)
            documentFilter.refresh()
        else
            table.clearSelection()
    }

    function takeCurrentRow() {
        unloadDocument()
        var ids = rowIds(table.currentRow)
        currentDocumentID = ids ? ids.document : -1
        if (!archiveMode)
            return
        if (!ids) {
            currentStudy = null
            currentPlugin = null
            return
        }
        if (currentStudy && currentStudy.id === ids.study)
            return
        var pair = getStudyAndPlugin(ids.study)
        currentStudy = pair ? pair.study : null
        currentPlugin = pair ? pair.plugin : null
    }

    // The document's tags as chips: system tags (negative ids) steel blue, the others grey.
    function tagChips(documentId) {
        var tags = tagsFilter.getAssociatedTags(String(documentId)) || []
        var chips = []
        for (var i = 0; i < tags.length; ++i)
            chips.push({ "text": qsTranslate("", String(tags[i].name)), "color": Number(tags[i].id) < 0 ? "steelblue" : "gray" })
        return chips
    }

    ArchiveTable {
        id: table
        anchors.fill: parent
        model: root.archiveMode ? documentFilter : (root.study ? root.study.documents : [])
        rowColor: root.archiveMode ? lmvGlobalStyle.table_RowColor : "#eee"
        rowColorAlternate: root.archiveMode ? lmvGlobalStyle.table_RowColorAlternate : "#ccc"
        columns: root.archiveMode ? [
            { "title": qsTr("Patient Name"), "role": "doc_patient_fullname" },
            { "title": qsTr("Patient ID"), "role": "doc_patient_id_lmv" },
            { "title": qsTr("Document Type"), "role": "document_type", "width": 120, "format": "friendly" },
            { "title": qsTr("Study type"), "role": "study_type", "format": "friendly" },
            { "title": qsTr("Creation Date"), "role": "doc_creation_date", "format": "date" },
            { "title": qsTr("Created by"), "role": "doc_creator_fullname" },
            { "title": qsTr("Tags"), "role": "all_tags" },
            { "title": qsTr("Document ID"), "role": "document_id_lmv" },
            { "title": qsTr("Study ID"), "role": "study_id_lmv" }
        ] : [
            { "title": qsTr("Document ID"), "role": "id_lmv", "value": function(d) { return d ? d.getIdDate() : "" } },
            { "title": qsTr("Modified"), "role": "modification_date",
              "value": function(d) { return d ? Logic.shortDateTime(d.modification_date, Qt.locale()) : "" } },
            { "title": qsTr("Document type"), "role": "document_type", "value": function(d) { return d ? d.getDocumentFriendlyType() : "" } },
            { "title": qsTr("Tags"), "role": "tags", "width": 400, "chips": function(d) { return d ? root.tagChips(d.id) : [] } }
        ]
        rowHeightFor: function(row) {
            return table.selectedCount === 1 && table.isSelected(row) ? 120 : lmvGlobalStyle.table_RowHeight
        }
        expandedContent: Component {
            Item {
                Rectangle {
                    id: picture
                    x: 5
                    y: 5
                    width: 75
                    height: 75
                    color: "#dddddd"
                    // The document's picture is an image value, not a URL: drawn by the image item.
                    ImageDataItem {
                        objectName: "documentPicture"
                        anchors.fill: parent
                        image: root.currentDocumentLoaded() ? root.currentDocument.picture : root.rowPicture
                        // The whole picture, letter-boxed: centred, at the scale that fits it.
                        zoomCenter: Qt.point(resolution.width / 2, resolution.height / 2)
                        scaleFactor: resolution.width > 0 ? Math.min(width / resolution.width, height / resolution.height) : 1
                    }
                }
                Text {
                    anchors.left: picture.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    y: 5
                    height: 80
                    text: root.previewText
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    font.family: lmvGlobalStyle.textNormalFontFamily
                    font.pixelSize: 12
                    color: "white"
                }
            }
        }
        onCurrentRowChanged: {
            root.takeCurrentRow()
            if (table.selectedCount === 1 && root.currentDocumentID >= 0)
                root.showRow()
        }
        onSelectionChanged: {
            if (table.selectedCount === 1 && root.currentDocumentID >= 0)
                root.showRow()
        }
        onRowDoubleClicked: root.openRequested()
    }
}
