import QtQuick 2.12
import LMVCommon 1.0
import "LMV_FMD_Help.js" as Help

// What the analysis screen says and asks: the questions before leaving, cancelling or saving,
// the information and warning boxes, the help, the module information, tags, presets and review
// pop-ups. The screen's status bar opens them through the functions below.
Item {
    id: messages

    property var screen
    property bool previousHovered: false
    property bool nextHovered: false
    readonly property bool tagsOpen: tagsPopup.opened
    readonly property bool presetsOpen: presetsPopup.opened
    readonly property bool popupOpen: tagsOpen || presetsOpen
    property var selectedTags: []
    readonly property var setup: screen ? screen.setupPanel : null
    readonly property var holder: screen ? screen.intervalHolder : null
    readonly property var presets: presetHandler
    readonly property int warningIcon: 2
    readonly property int questionIcon: 4
    readonly property int yesNo: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo

    // Why an action was refused, for a few seconds; nothing for an empty text.
    property string notice: ""
    function showNotice(text) {
        notice = text
        if (text !== "")
            noticeTimer.restart()
    }
    function ask(dialog) { dialog.open() }
    function askHome() { if (screen.data_saved) screen.goToHome(); else ask(discardHome) }
    function askArchive() {
        if (screen.data_saved) mainItem.showArchiveScreenAndOpenStudy(FMD.currentStudy.id); else ask(discardArchive)
    }
    function askNewVideo() { if (!screen.data_saved) ask(newVideoDialog); else screen.openSource() }
    function askCancel() { ask(resetDialog) }
    function askSave() {
        if (screen.online && screen.dataRecHasStarted) ask(savingDialog)
        else screen.saveNow()
    }
    function openTags() { tagsPopup.open() }
    function openPresets() { presetsPopup.open() }
    function openInfo() { infoPopup.open() }
    function openReview() {
        reviewPopup.listSavedDocuments()
        reviewPopup.open()
    }
    // A save that failed: the store's reason; the screen keeps its data unsaved.
    function showSaveFailure(reason) {
        saveNotice.icon = 3
        saveNotice.title = qsTr("Error")
        saveNotice.text = SaveUtils.notSavedText(reason)
        saveNotice.open()
    }
    function showReadOnly() {
        saveNotice.icon = 1
        saveNotice.title = qsTr("INFO")
        saveNotice.text = SaveUtils.readOnlyText()
        saveNotice.open()
    }
    // The tags chosen for the document, stored with it.
    function tagIds() { return tagsPopup.tagIds() }
    function helpModel() {
        if (screen.dataRecHasStarted || !setup)
            return Help.analysis(qsTr, screen.online)
        switch (setup.idxItem) {
        case 0:
            return Help.timeline(qsTr, { mode: screen.analysisMode, online: screen.online, shortVideo: !holder.valid,
                                         minTotal: holder.minimumTotal, min: holder.minValues, max: holder.maxValues })
        case 1: return Help.bmode(qsTr)
        case 2: return Help.doppler(qsTr)
        default: return Help.pressure(qsTr)
        }
    }
    function openHelp() {
        helpPopup.title = screen.dataRecHasStarted ? screen.title : setup.title
        helpPopup.infoModel = helpModel()
        helpPopup.open()
    }

    // --- questions -----------------------------------------------------------------------------
    component Question: LMVDialog {
        icon: messages.warningIcon
        standardButtons: messages.yesNo
    }
    Question {
        id: discardHome
        objectName: "discardHomeDialog"
        title: qsTr("Discard data?")
        text: qsTr("There are unsaved data. Are you sure you want to discard unsaved data?")
        onOk: messages.screen.goToHome()
    }
    Question {
        id: discardArchive
        objectName: "discardArchiveDialog"
        title: qsTr("Discard data?")
        text: qsTr("There are unsaved data. Are you sure you want to discard unsaved data?")
        onOk: mainItem.showArchiveScreenAndOpenStudy(FMD.currentStudy.id)
    }
    Question {
        id: newVideoDialog
        objectName: "newVideoDialog"
        title: qsTr("Open a new video?")
        text: qsTr("There are unsaved data. Are you sure you want to discard unsaved data?")
        onOk: messages.screen.openSource()
    }
    Question {
        id: resetDialog
        objectName: "resetDialog"
        title: qsTr("Reset")
        text: qsTr("Are you sure you want to discard the recorded data?")
        onOk: {
            var s = messages.screen
            s.endRecording()
            s.clearRecordedData()
            if (s.online)
                s.player.mediaController.reInitialize()
            else
                s.player.mediaController.goToStart()
        }
    }
    Question {
        id: savingDialog
        objectName: "savingDialog"
        title: qsTr("Saving document?")
        text: qsTr("Saving data will stop the analysis. Are you sure you want to continue?")
        onOk: messages.screen.saveNow()
    }
    Question {
        id: presetOverwriteDialog
        objectName: "presetOverwriteDialog"
        property string newPresetName
        icon: messages.questionIcon
        title: qsTr("Overwrite confirmation")
        text: qsTr("Preset already exists! Overwrite?")
        onOk: {
            var saved = presetHandler.savePresetByName(newPresetName)
            presetHandler.updatePresetsList()
            if (!saved)
                presetsPopup.showStoreError(qsTr("The preset was not saved."))
        }
    }
    Question {
        id: confirmPresetDeletion
        objectName: "confirmPresetDeletion"
        property string presetName
        icon: messages.questionIcon
        title: qsTr("Preset deletion confirmation")
        text: qsTr("Are you sure you want to delete the preset") + " \"" + presetName + "\"?"
        onOk: {
            var deleted = presetHandler.deletePreset(presetName)
            presetHandler.updatePresetsList()
            if (!deleted)
                presetsPopup.showStoreError(qsTr("The preset was not deleted."))
        }
    }

    LMVDialog {
        id: saveNotice
        objectName: "saveNotice"
        onYes: close()
    }

    LMV_FMD_Presets { id: presetHandler; screen: messages.screen }

    // --- boxes ---------------------------------------------------------------------------------
    Column {
        anchors.centerIn: parent
        width: 460
        spacing: 10
        WarningMessage {
            objectName: "invalidValueMessage"
            width: parent.width
            visible: !!messages.screen && messages.screen.global_cannot_save
            info: true
            accentColor: "white"
            message: qsTr("INFO")
            content: qsTr("You cannot save because the values you entered are not valid.")
        }
        WarningMessage {
            objectName: "noticeMessage"
            width: parent.width
            visible: messages.notice !== ""
            info: true
            accentColor: "white"
            message: qsTr("INFO")
            content: messages.notice
            Timer {
                id: noticeTimer
                interval: 5000
                onTriggered: messages.notice = ""
            }
        }
        WarningMessage {
            objectName: "reasonsMessage"
            width: parent.width
            visible: (messages.previousHovered || messages.nextHovered) && !!messages.setup && messages.setup.lockedIn !== ""
            info: true
            accentColor: "white"
            message: qsTr("INFO")
            content: messages.setup ? messages.setup.lockedIn : ""
        }
        WarningMessage {
            objectName: "baselineWarning"
            width: parent.width
            visible: !!messages.setup && messages.setup.baselineAlertHovered
            accentColor: "yellow"
            message: qsTr("WARNING: Baseline is too short")
            content: qsTr("A baseline measurement of at least %1 sec is required for a reliable baseline diameter value.")
                     .arg(messages.holder ? messages.holder.baselineTimeAlert : 0)
        }
        WarningMessage {
            objectName: "vasodilationWarning"
            width: parent.width
            visible: !!messages.setup && messages.setup.vasodilationAlertHovered && messages.screen.analysisMode === "FMD"
            accentColor: "yellow"
            message: qsTr("WARNING: Vasodilation is too short")
            content: qsTr("A vasodilation measurement of at least %1 sec is required to compute the Recovery diameter and the FMDr values.")
                     .arg(messages.holder ? messages.holder.vasodilationTimeAlert : 0)
                     + " " + qsTr("Note: this does not affect the computation of the Maximum diameter and the FMD values.")
        }
    }

    // --- pop-ups -------------------------------------------------------------------------------
    InfoMessage { id: helpPopup; objectName: "helpPopup" }
    InfoGlobal { id: infoPopup; plugin: FMD; study: FMD.currentStudy }
    TagsArea {
        id: tagsPopup
        documentType: messages.screen ? messages.screen.getDocumentType() : ""
        onModelUpdated: messages.selectedTags = selectedTags
    }
    PresetInterface {
        id: presetsPopup
        objectName: "presetsPopup"
        study_modality: FMD.modalityTypeFMD()
        presets: presetHandler
    }
    ReviewDocumentsPanel {
        id: reviewPopup
        objectName: "reviewPopup"
        plugin_: FMD
        modality_: messages.screen ? messages.screen.getCurrentModality() : ""
        // Only a carotid module gives that modality; the FMD screen works without it.
        isCineloop_: typeof CAR !== "undefined" && !!CAR && modality_ === CAR.modalityCarotidCineloop()
    }
}
