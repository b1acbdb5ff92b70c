import QtQuick 2.15
import QtQuick.Window 2.15
import LMVCommon 1.0
import Brivane 1.0
import "archiveLogic.js" as Logic
import "mediaWindowLogic.js" as MediaLogic

// A video of a study with the shared video player, and "Save as.." for a copy of the file. The
// player starts anew each time the window shows, and is paused and rewound when it closes.
Window {
    id: window
    objectName: "videoPlayerWindow"

    property url source: ""
    property var studyFile: null
    property alias player: videoPlayer.mediaController
    readonly property bool successDialog: settingsManager.getConfigSettingValue("SUCCESSFUL_EXPORT_DIALOG") === true

    width: 820
    height: 670
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: "black"
    title: "Lumevia"

    function saveAs() {
        exportFileDialog.nameFilters = [Logic.nameFilter(Logic.fileExtension(String(source)))]
        exportFileDialog.filename = studyFile ? studyFile.computePath() : ""
        exportFileDialog.open()
    }

    function saved(ok) {
        var r = MediaLogic.saveResult(ok, successDialog)
        if (!r.show) {
            console.info("successful_export_dialog is disabled")
            return
        }
        doneDialog.icon = r.icon
        doneDialog.text = r.text
        doneDialog.open()
    }

    onVisibleChanged: {
        if (visible)
            videoPlayer.resetPlayer()
    }
    onClosing: {
        if (videoPlayer.mediaController.isPlaying())
            videoPlayer.mediaController.pause()
        videoPlayer.mediaController.goToStart()
    }

    MediaWindowBar {
        id: bar
        width: parent.width
        onSaveAs: window.saveAs()
    }
    MediaPanel {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: "black"
        VideoPlayer {
            id: videoPlayer
            anchors.fill: parent
            source: window.source
        }
    }

    FileSaveDialog {
        id: exportFileDialog
        title: qsTr("Export file")
        onAccepted: window.saved(window.studyFile && window.studyFile.exportTo(window.source, fileUrl))
    }
    LMVDialog {
        id: doneDialog
        objectName: "doneDialog"
        title: qsTr("Done")
    }
    Item {
        id: overlayLMVDialog
        anchors.fill: parent
        z: 100
    }
}
