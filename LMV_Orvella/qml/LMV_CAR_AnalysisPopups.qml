import QtQuick 2.15
import LMVCommon 1.0

// The pop-ups of a carotid analysis screen: tags, presets, the review of the study's documents,
// help, information, the unsaved-data questions and the "cannot save" notice. The screen gives
// the document type, the modality and the presets handler, and opens them.
Item {
    id: popups

    property string documentType
    property string modality
    property bool cineloop: true
    property var presets: null
    property string helpTitle
    property var helpModel: []
    property string unsavedText
    property string newSourceTitle
    property string newSourceText: unsavedText

    readonly property alias tagsArea: tagsArea
    readonly property alias presetInterface: presetInterface
    readonly property alias reviewPanel: reviewPanel
    readonly property alias exitDialog: exitDialog
    readonly property alias newRecordingDialog: newRecordingDialog
    readonly property alias newSourceDialog: newSourceDialog
    readonly property alias cannotSaveMessage: cannotSaveMessage
    readonly property alias saveFailedDialog: saveFailedDialog
    readonly property alias noticeMessage: noticeMessage
    readonly property bool anyOpen: tagsArea.visible || presetInterface.visible

    signal exitConfirmed(string destination)
    signal newSourceConfirmed()
    signal newRecordingConfirmed()

    // Why an action was refused, until clicked or for a few seconds; nothing for an empty text.
    function showNotice(text) {
        if (text === "")
            return
        noticeMessage.content = text
        noticeMessage.visible = true
        noticeTimer.restart()
    }
    function showHelp() { helpPopup.open() }
    function showInfo() { infoGlobal.open() }
    // A save that failed: the store's reason; the screen keeps its data unsaved.
    function showSaveFailure(reason) {
        saveFailedDialog.text = SaveUtils.notSavedText(reason)
        saveFailedDialog.open()
    }
    function showRecordingNotStored(reason) {
        saveFailedDialog.text = SaveUtils.recordingNotStoredText(reason)
        saveFailedDialog.open()
    }
    // Why Save does nothing: the values being edited are not valid, or the account may only read.
    function showCannotSave(readOnly) {
        cannotSaveMessage.content = readOnly ? SaveUtils.readOnlyText() : qsTr("You cannot save because the values you entered are not valid.")
        cannotSaveMessage.visible = true
    }
    function askExit(destination) {
        exitDialog.destination = destination
        exitDialog.open()
    }

    anchors.fill: parent

    TagsArea {
        id: tagsArea
        objectName: "tagsArea"
        documentType: popups.documentType
        x: 10
        y: 45
    }

    PresetInterface {
        id: presetInterface
        objectName: "presetInterface"
        study_modality: popups.modality
        presets: popups.presets
        accentColor: CAR.getPluginColor()
        x: 10
        y: 45
    }

    ReviewDocumentsPanel {
        id: reviewPanel
        objectName: "reviewPanel"
        plugin_: CAR
        modality_: popups.modality
        isCineloop_: popups.cineloop
        x: parent.width - width - 10
        y: 45
    }

    InfoMessage {
        id: helpPopup
        objectName: "helpPopup"
        title: popups.helpTitle
        infoModel: popups.helpModel
        accentColor: CAR.getPluginColor()
    }

    InfoGlobal {
        id: infoGlobal
        objectName: "infoGlobal"
        plugin: CAR
        study: CAR.currentStudy
    }

    LMVDialog {
        id: exitDialog
        objectName: "exitDialog"
        property string destination
        parent: overlayLMVDialog
        icon: 2
        title: qsTr("Exit Orvella?")
        text: popups.unsavedText
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: popups.exitConfirmed(destination)
    }

    LMVDialog {
        id: newSourceDialog
        objectName: "newSourceDialog"
        parent: overlayLMVDialog
        icon: 2
        title: popups.newSourceTitle
        text: popups.newSourceText
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: popups.newSourceConfirmed()
    }

    // A live Start makes a new recording and clears the recorded series: with data not saved (a
    // recording stopped, or ended by a quit that was then cancelled) it asks first.
    LMVDialog {
        id: newRecordingDialog
        objectName: "newRecordingDialog"
        parent: overlayLMVDialog
        icon: 2
        title: qsTr("Start a new recording?")
        text: qsTr("The recorded data are not saved: a new recording clears them. Are you sure you want to discard unsaved data?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: popups.newRecordingConfirmed()
    }

    // The preset pop-up asks through these two.
    LMVDialog {
        id: presetOverwriteDialog
        objectName: "presetOverwriteDialog"
        property string newPresetName
        parent: overlayLMVDialog
        icon: 4
        title: qsTr("Overwrite confirmation")
        text: qsTr("Preset already exists! Overwrite?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: {
            var saved = popups.presets.savePresetByName(newPresetName)
            popups.presets.updatePresetsList()
            if (!saved)
                presetInterface.showStoreError(qsTr("The preset was not saved."))
        }
    }

    LMVDialog {
        id: confirmPresetDeletion
        objectName: "confirmPresetDeletion"
        property string presetName
        parent: overlayLMVDialog
        icon: 4
        title: qsTr("Preset deletion confirmation")
        text: qsTr("Are you sure you want to delete the preset") + " \"" + presetName + "\"?"
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: {
            var deleted = presetManager.deletePreset("CAR", popups.modality, presetName)
            popups.presets.updatePresetsList()
            if (!deleted)
                presetInterface.showStoreError(qsTr("The preset was not deleted."))
        }
    }

    LMVDialog {
        id: saveFailedDialog
        objectName: "saveFailedDialog"
        parent: overlayLMVDialog
        icon: 3
        title: qsTr("Error")
        onYes: close()
    }

    WarningMessage {
        id: cannotSaveMessage
        objectName: "cannotSaveMessage"
        anchors.centerIn: parent
        info: true
        visible: false
        message: "INFO"
        content: qsTr("You cannot save because the values you entered are not valid.")
        z: 1000
        MouseArea {
            anchors.fill: parent
            onClicked: cannotSaveMessage.visible = false
        }
    }

    WarningMessage {
        id: noticeMessage
        objectName: "noticeMessage"
        anchors.centerIn: parent
        info: true
        accentColor: "white"
        visible: false
        message: qsTr("INFO")
        z: 1000
        MouseArea {
            anchors.fill: parent
            onClicked: noticeMessage.visible = false
        }
        Timer {
            id: noticeTimer
            interval: 5000
            onTriggered: noticeMessage.visible = false
        }
    }
}
