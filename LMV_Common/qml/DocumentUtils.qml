import QtQuick 2.3
import LMVCommon 1.0

// Document actions shared by the analysis and archive screens: duplicate, delete (undone when the
// study cannot be saved), and the selection of the newest row of a document table. A failure
// opens the window's generic error dialog with the store's reason.
Item {
    visible: false

    function genericError(reason) {
        if (typeof errorGeneric === "undefined" || !errorGeneric)
            return
        errorGeneric.reason = SaveUtils.reasonText(reason)
        errorGeneric.open()
    }

    function highlightDuplicated(tableDocuments, last) {
        tableDocuments.selection.clear()
        if (last) {
            var row = tableDocuments.rowCount - 1
            tableDocuments.selection.select(row)
            tableDocuments.currentRow = row
        } else {
            tableDocuments.sortIndicatorColumn = 5
            tableDocuments.sortIndicatorOrder = Qt.DescendingOrder
            tableDocuments.selection.select(0)
            tableDocuments.currentRow = 0
        }
    }

    // The copy is made off the window (a long examination's data takes seconds to read and
    // write); done(copyId) follows once it is stored, and a failure opens the error dialog.
    function duplicateDoc(study, docId, done) {
        var plugin = pluginManager.getPlugin(study.plugin_uuid)
        if (!study.duplicateDocInBackground(plugin, docId)) {
            genericError(study.lastError())
            return false
        }
        var ended = function(sourceId, copyId, ok, reason) {
            if (sourceId !== docId)
                return
            study.documentDuplicated.disconnect(ended)
            if (!ok)
                genericError(reason)
            else if (done)
                done(copyId)
        }
        study.documentDuplicated.connect(ended)
        return true
    }

    // The study keeps the document, its file and its tags until the save succeeds.
    function deleteDoc(study, docId) {
        var document = study.getDocumentFromId(docId)
        if (!document) {
            genericError(qsTr("The document is no longer in the study."))
            return false
        }
        study.removeDocument(document)
        if (study.save())
            return true
        var reason = study.lastError()
        study.addDocument(document)
        genericError(reason)
        return false
    }
}
