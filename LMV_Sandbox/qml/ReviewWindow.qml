import QtQuick 2.15
import QtQuick.Window 2.15
import LMVCommon 1.0

// A plug-in's review screen for one document, in a window of its own. The review screen opens the
// two confirmations below (deleting the document, re-analysing it) after setting their properties.
Window {
    id: reviewWindow
    objectName: "reviewWindow"

    property url currentFile: ""
    property var currentStudy: null
    property var currentPlugin: null
    property var currentDocument: null
    property var singleStudyWindow: null
    property bool bFromArchive: false
    property bool bShowHomeButton: true
    property int exitType: 0
    property alias reviewLoader: loader

    signal backPressed()
    signal docDeleted(var docId)

    title: "Lumevia"
    width: 1024
    height: 768
    minimumWidth: 1024
    minimumHeight: 726
    modality: Qt.ApplicationModal
    color: "#dcdcdc"

    onBackPressed: {
        console.info("Review Windows back pressed")
        close()
    }

    onClosing: {
        loader.source = ""
        documentFilter.refresh()
        if (singleStudyWindow)
            singleStudyWindow.reloadStudy()
        if (typeof mainItem !== "undefined" && mainItem)
            mainItem.enableClose = true
        reviewWindow.destroy()
    }

    Component.onCompleted: loader.setSource(currentFile, { "currentDocument": currentDocument, "currentStudy": currentStudy })

    // A deletion that fails keeps the review open; this window's errorGeneric says why.
    function deleteConfirmed() {
        var dialog = confirmDocumentDeletionFromReview
        console.info("deleting document " + dialog.document.id_lmv)
        var id = dialog.document.id
        dialog.close()
        if (!documentUtils.deleteDoc(dialog.study, id))
            return false
        docDeleted(id)
        close()
        return true
    }

    // Re-analysis: the review closes, the study's module opens its analysis screen in the main
    // window on the document's media file, in offline mode.
    function reAnalizeConfirmed() {
        var d = confirmDocumentReAnalize
        backPressed()
        if (singleStudyWindow) {
            singleStudyWindow.close()
            singleStudyWindow.destroy()
        }
        d.plugin.currentStudy = d.study
        d.plugin.currentStudyFile = d.document.getFile()
        var properties = { "fromVideo": d.fromVideo, "reAnalizeMode": true, "docToReAnalizeID": d.document.id,
                           "reAnalizeTime": d.time, "sourceMode": "OFFLINE" }
        var file = d.plugin.getPluginAnalysisQMLFile(d.study_modality)
        if (typeof mainLoader !== "undefined" && mainLoader)
            mainLoader.setSource(file, properties)
        return { "file": file, "properties": properties }
    }

    Loader {
        id: loader
        objectName: "reviewLoader"
        anchors.fill: parent
        focus: true
    }

    DocumentUtils { id: documentUtils }

    LMVDialog {
        id: confirmDocumentDeletionFromReview
        objectName: "confirmDocumentDeletionFromReview"
        property var document: null
        property var study: null
        icon: 4
        title: qsTr("Document deletion confirmation")
        text: qsTr("Are you sure you want to delete the document?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: reviewWindow.deleteConfirmed()
        onNo: close()
    }
    LMVDialog {
        id: confirmDocumentReAnalize
        objectName: "confirmDocumentReAnalize"
        property var plugin: null
        property var document: null
        property var study: null
        property string study_modality: ""
        property var time: 0
        property bool fromVideo: true
        icon: 4
        title: qsTr("Re-analize confirmation")
        text: qsTr("Are you sure you want to re-analyze the document? Current results will be overwritten.")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: reviewWindow.reAnalizeConfirmed()
        onNo: close()
    }

    LMVDialog {
        id: errorGeneric
        objectName: "errorGeneric"
        property string reason: ""
        parent: overlayLMVDialog
        icon: 3
        text: qsTr("An error occurred!") + (reason !== "" ? "\n" + reason : "")
        onClosed: reason = ""
    }

    Item {
        id: overlayLMVDialog
        anchors.fill: parent
        z: 100
    }
}
