import QtQuick 2.15
import QtQuick.Window 2.15
import LMVCommon 1.0
import Brivane 1.0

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
    // True when currentDocument is given unread: its data file is read on a worker while the
    // window says so, and the review screen is loaded once the document holds it (or holds no
    // valid data, which the screen says). A file that cannot be read keeps the screen unloaded.
    property bool readDocument: false
    readonly property bool documentLoading: documentLoader.loading
    // The review screen is made in slices between frames (a long examination's screen takes
    // several hundred milliseconds to make, which would otherwise freeze every window at once).
    readonly property bool screenLoading: loader.status === Loader.Loading
    // Why the document could not be read or its screen not made (nothing is then shown).
    property string documentFailure: ""
    property int exitType: 0
    property alias reviewLoader: loader

    signal backPressed()
    signal docDeleted(var docId)
    signal documentRead(var document)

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
        if (typeof mainItem !== "undefined" && mainItem) {
            mainItem.enableClose = true
            if (typeof mainItem.releaseSoon === "function")
                mainItem.releaseSoon()
        }
        reviewWindow.destroy()
    }

    function loadScreen() {
        loader.setSource(currentFile, { "currentDocument": currentDocument, "currentStudy": currentStudy })
    }

    Component.onCompleted: {
        if (!readDocument) {
            loadScreen()
        } else if (!documentLoader.load(currentDocument)) {
            documentFailure = documentLoader.errorString
        }
    }

    DocumentLoader {
        id: documentLoader
        objectName: "documentLoader"
        onLoaded: {
            // A file that holds no valid data for the document: its review screen says so.
            if (!ok && !(document && !document.hasValidData())) {
                reviewWindow.documentFailure = errorString
                return
            }
            if (ok)
                reviewWindow.documentRead(document)
            reviewWindow.loadScreen()
        }
    }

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
            if (typeof singleStudyWindow.dismiss === "function")
                singleStudyWindow.dismiss()
            else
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
        asynchronous: true
        onStatusChanged: {
            if (status === Loader.Error) {
                console.warn("the review screen could not be made: " + source)
                reviewWindow.documentFailure = qsTr("The review screen could not be made.")
            }
        }
    }

    // While the document is read, or when it cannot be: what is happening, and a way back.
    Column {
        objectName: "documentReadState"
        anchors.centerIn: parent
        spacing: 16
        visible: reviewWindow.documentLoading || reviewWindow.screenLoading || reviewWindow.documentFailure !== ""
        Text {
            objectName: "documentReadText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, reviewWindow.width - 80)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 18
            color: "#333333"
            text: reviewWindow.documentFailure !== ""
                  ? qsTr("The document could not be opened.") + "\n" + reviewWindow.documentFailure
                  : qsTr("Opening the document...")
        }
        TextButton {
            objectName: "documentReadBack"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: reviewWindow.documentFailure !== ""
            width: 120
            height: 30
            textButton: qsTr("Go back")
            textColorEnabled: "#333333"
            borderOff: "#333333"
            onClicked: reviewWindow.close()
        }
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
