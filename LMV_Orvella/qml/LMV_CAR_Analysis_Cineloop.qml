import QtQuick 2.15
import Brivane 1.0
import LMVCommon 1.0
import ROIs 1.0

import "LMV_CAR_Cineloop.js" as Logic
import "LMV_CAR_CineloopHelp.js" as Help
import "LMV_CAR_Areas.js" as Areas

// The carotid cine-loop analysis: a clip (a file, or live frames) measured frame by frame by the
// plug-in "CAR", recorded as diameter and IMT series with the heart cycles found, and saved as a
// Stiffness-and-IMT document. Layout and bindings here; recording and saving in
// LMV_CAR_CineloopRecorder, decisions in LMV_CAR_Cineloop.js.
Rectangle {
    id: carotidAnalysis

    // Set by the shell when it loads the screen.
    property string sourceMode: "OFFLINE"
    property bool fromVideo: true
    property var dicom_data: null
    property string player_type: ""
    property bool reAnalizeMode: false
    property int docToReAnalizeID: -1
    property real reAnalizeTime: 0
    property rect cropArea: Qt.rect(0, 0, 0, 0)
    property var grabberDevice: null

    // The screen's name (the status bar while recording and the information pop-up show it).
    readonly property string title: qsTr("Cineloop - Analysis")
    readonly property bool online: sourceMode === "ONLINE"
    readonly property real videoFps: player && player.videoFps > 0 ? player.videoFps : 25

    // The recorded series, at the player's frame rate.
    property GraphValues instantDiameterData: GraphValues { fps: carotidAnalysis.videoFps }
    property GraphValues imtData: GraphValues { fps: carotidAnalysis.videoFps }
    property TimedList diameterRects: TimedList { fps: carotidAnalysis.videoFps }
    property TimedList diameterPointsLI: TimedList { fps: carotidAnalysis.videoFps }
    property TimedList diameterPointsMA: TimedList { fps: carotidAnalysis.videoFps }
    property TimedList centerPoints: TimedList { fps: carotidAnalysis.videoFps }
    property TimedList diameterCalibrationLines: TimedList { fps: carotidAnalysis.videoFps }
    property var pulses: []
    property var windowedPulses: []
    property var newPulses: []

    property int studyDuration: Logic.defaultDuration
    property int systolicPressure: 0
    property int diastolicPressure: 0
    property int imtThreshold: CAR.imtThreshold
    property real instantDiameter: 0
    property real imt: 0
    property string diameterDisplay: Logic.missingText
    property string imtDisplay: Logic.missingText
    property bool dataRecHasStarted: false
    property int processingStartFrame: -1
    property bool data_void: true
    // Recorded frames that hold a measurement: with none there is nothing to save.
    property int measuredFrames: 0
    property bool data_saved: false
    property bool global_cannot_save: false
    // The logged operator may write the archive (read once: it cannot change under the screen).
    property bool canWrite: authenticationManager.canWriteArchives()
    property int file_idx: 0
    property var lastdocsaved: null
    property var currentSettings: CAR.getPluginSettings()
    property bool viewSetupPanel: true
    // Heights of the graphs: at rest and while the pointer is on them.
    readonly property int g_sensHeightOff: 75
    readonly property int g_sensHeightOn: 170
    property real lastProcessedTime: -1
    property int framesReceived: 0
    // The study's file when the screen opens (the plug-in does not announce a change of it).
    property url studyFileUrl: ""

    // The measurement items, handed over by the media layer.
    property var diameterRoi: null
    property var diameterCalibrationLine: null
    property var diameterCalibrationLineSelector: null
    property var diameterOverlayLI: null
    property var diameterOverlayMA: null
    property var guiCenterPoints: null
    property var roi_text: null
    property var activeSelector: null

    readonly property Item playerContainer: playerArea.player
    readonly property Item mediaPlayer: playerContainer
    readonly property var player: playerContainer ? playerContainer.mediaController : null
    property alias mediaPanel: playerArea
    readonly property alias setupPanel: setupPanelItem
    readonly property alias recorder: recorderItem
    readonly property alias popups: popupsItem
    readonly property alias statusBar: statusBarItem
    readonly property alias diameterPanel: diameterPanelItem
    readonly property alias imtPanel: imtPanelItem

    readonly property bool bMode_LineCreation: diameterCalibrationLineSelector !== null && diameterCalibrationLineSelector.enabled
    readonly property bool bMode_LineEdit: diameterCalibrationLine !== null && diameterCalibrationLine.inEditing
    readonly property bool bMode_RoiCreation: diameterRoi !== null && diameterRoi.state === AbstractROI.CREATION
    readonly property bool bMode_RoiEdit: diameterRoi !== null && diameterRoi.state === AbstractROI.EDITING
    readonly property bool lineRoiCreation: bMode_LineCreation || bMode_RoiCreation
    readonly property bool lineRoiEdit: bMode_LineEdit || bMode_RoiEdit
    readonly property bool videoEditMode: lineRoiCreation || lineRoiEdit
    readonly property bool inEditing: setupPanel.pageEditing
    readonly property bool calibrationValid: diameterCalibrationLine !== null && diameterCalibrationLine.valid
    readonly property bool roiValid: diameterRoi !== null && diameterRoi.valid
    readonly property bool recReady: calibrationValid && roiValid && !inEditing
    readonly property bool unsavedData: !data_void && !data_saved
    // From Save to the document stored (or refused): the screen's actions wait for it.
    property bool savingDocument: false
    readonly property string quitWarning: SaveUtils.quitWarning(dataRecHasStarted, unsavedData, savingDocument)
    // The setup frame's place under the picture: kept while a drawing hides the frame, so that the
    // picture does not move under the pointer drawing on it.
    readonly property bool setupFramePlace: viewSetupPanel && !popups.anyOpen

    // The review-documents pop-up asks before it leaves unsaved data.
    function isDataSaved() { return !unsavedData }

    function startCalibrationDrawing() {
        diameterCalibrationLine.reset()
        diameterCalibrationLineSelector.enabled = true
        activeSelector = diameterCalibrationLineSelector
    }

    function startRoiDrawing() {
        diameterRoi.reset()
        diameterRoi = mediaPanel.aROI_rectangleVP
        diameterRoi.visible = true
        diameterRoi.startCreation()
        activeSelector = diameterRoi
    }

    function cancelDrawing() {
        if (activeSelector === diameterRoi)
            diameterRoi.reset()
        else
            diameterCalibrationLineSelector.enabled = false
        activeSelector = null
    }

    function leave(destination) {
        if (destination === "home") {
            if (online)
                recorder.stopAnalysis()
            mainItem.showDashboardScreen()
        } else {
            mainItem.showArchiveScreenAndOpenStudy(CAR.currentStudy ? CAR.currentStudy.id : -1)
        }
    }

    function askLeave(destination) {
        if (unsavedData)
            popups.askExit(destination)
        else
            leave(destination)
    }

    function openNewSource() {
        var component = typeof addDocumentWindowComponent !== "undefined" ? addDocumentWindowComponent : null
        if (!component || component.status !== Component.Ready) {
            console.log("component not ready")
            return
        }
        var window = component.createObject(mainItem, { newStudy: false, study: CAR.currentStudy, plugin: CAR,
                                                         forceModality: true, modalities: ["Cineloop"] })
        if (window)
            window.show()
    }

    color: "#0d0d0d"
    onImtThresholdChanged: {
        if (CAR.imtThreshold !== imtThreshold) {
            recorder.clearShownResults()
            CAR.imtThreshold = imtThreshold
        }
    }
    onVideoFpsChanged: CAR.fps = videoFps
    onBMode_LineCreationChanged: if (!bMode_LineCreation && activeSelector === diameterCalibrationLineSelector) activeSelector = null

    LMV_CAR_GlobalStyle { id: carGlobalStyle }

    LMV_CAR_CineloopRecorder { id: recorderItem }

    LMV_CAR_StatusBar {
        id: statusBarItem
        objectName: "statusBar"
        anchors.left: parent.left
        anchors.right: parent.right
        plugin: CAR
        title: popups.tagsArea.visible ? qsTr("Tags management")
             : popups.presetInterface.visible ? qsTr("Presets management")
             : dataRecHasStarted ? carotidAnalysis.title : setupPanel.pageTitle
        drawingTitle: bMode_LineCreation ? qsTr("Trace the calibration line") : bMode_RoiCreation ? qsTr("Trace the B-Mode ROI") : ""
        tagCount: popups.tagsArea.selectedTags.length
        documentCount: popups.reviewPanel.documentCount
        newSourceShown: !reAnalizeMode && typeof settingsManager !== "undefined"
                        && settingsManager.getConfigSettingValue("ENABLE_ADD_SOURCE") === true
        newSourceDisarmed: dataRecHasStarted
        reviewShown: !reAnalizeMode
        recording: dataRecHasStarted
        recordingBlink: dataRecHasStarted && (online || (player !== null && player.isPlaying()))
        recordingTime: player ? player.realPosition : 0
        startDisarmed: !recReady
        saveDisarmed: !canWrite || data_void || measuredFrames === 0 || data_saved || global_cannot_save || videoEditMode
        saveTooltip: canWrite ? qsTr("Save the document") : SaveUtils.readOnlyText()
        onAppIconClicked: popups.showInfo()
        onHomeClicked: carotidAnalysis.askLeave("home")
        onArchiveClicked: carotidAnalysis.askLeave("archive")
        onNewSourceClicked: carotidAnalysis.unsavedData ? popups.newSourceDialog.open() : carotidAnalysis.openNewSource()
        onTagsClicked: popups.tagsArea.open()
        onPresetsClicked: {
            presets.updatePresetsList()
            popups.presetInterface.open()
        }
        onSetupClicked: viewSetupPanel = !viewSetupPanel
        onCancelDrawingClicked: carotidAnalysis.cancelDrawing()
        onInfoClicked: popups.showHelp()
        onReviewClicked: {
            if (online && dataRecHasStarted)
                recorder.stopAnalysis()
            popups.reviewPanel.listSavedDocuments()
            popups.reviewPanel.open()
        }
        onSaveClicked: recorder.createAndSaveDocument()
        onSaveRefused: {
            if (!canWrite || global_cannot_save)
                popups.showCannotSave(!canWrite)
            else
                popups.showNotice(Logic.saveRefusal({ dataVoid: data_void, measured: measuredFrames,
                                                      saved: data_saved, editing: videoEditMode }))
        }
        onClearClicked: recorder.clearRecordedData()
        onStopClicked: recorder.stopClicked()
        onStartClicked: recorder.startAnalysis()
        saving: savingDocument
        onSavingRefused: popups.showNotice(SaveUtils.savingText())
        onStartRefused: popups.showNotice(Logic.startRefusal(calibrationValid, bMode_LineEdit, roiValid,
                                                             bMode_RoiEdit, inEditing))
    }

    LMV_CAR_PlayerArea {
        id: playerArea
        objectName: "mediaPanel"
        anchors.top: statusBar.bottom
        // The setup frame (and the warning over it) would cover the player's controls.
        anchors.bottom: !setupFramePlace ? graphs.top : errorStrip.placed ? errorStrip.top : setupFrame.top
        anchors.left: parent.left
        anchors.right: parent.right
        online: carotidAnalysis.online
        newLivePlayer: player_type === "NEW"
        source: online ? "" : carotidAnalysis.studyFileUrl
        outputFile: online ? carotidAnalysis.studyFileUrl : ""
        cropArea: carotidAnalysis.cropArea
        grabberDevice: carotidAnalysis.grabberDevice
        onPlayerCreated: recorder.playerCreated(player)
    }

    TagsOSD {
        anchors.right: parent.right
        anchors.top: statusBar.bottom
        anchors.margins: 10
        visible: popups.tagsArea.selectedTags.length > 0 && !videoEditMode
        model: popups.tagsArea.selectedTags
    }

    // The graphs keep a 100-pixel strip under the video; they stand lower than it and grow over
    // the video while the pointer rests on them.
    Item {
        id: graphs
        objectName: "graphsStrip"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 100
        z: graphsRow.hovered ? 1 : 0

        Row {
            id: graphsRow
            objectName: "graphsRow"
            // The panels' own hover areas (they would hide the row's from a hover handler).
            readonly property bool hovered: diameterPanelItem.hovered || imtPanelItem.hovered
            anchors.bottom: parent.bottom
            width: parent.width
            height: hovered ? carotidAnalysis.g_sensHeightOn : carotidAnalysis.g_sensHeightOff
            Behavior on height { NumberAnimation { duration: 150 } }

            LMV_Carotid_InstantDiameterPanel {
                id: diameterPanelItem
                objectName: "diameterPanel"
                width: graphs.width / 2
                height: graphsRow.height
                values: instantDiameterData
                window: studyDuration
                valueText: diameterDisplay
                pulses: carotidAnalysis.pulses
                windowedPulses: carotidAnalysis.windowedPulses
            }
            LMV_Carotid_ImtPanel {
                id: imtPanelItem
                objectName: "imtPanel"
                width: graphs.width / 2
                height: graphsRow.height
                values: imtData
                window: studyDuration
                valueText: imtDisplay
            }
        }
    }

    LMV_CAR_SetupFrame {
        id: setupFrame
        objectName: "setupFrame"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: graphs.top
        panel: setupPanel
        visible: opacity > 0
        opacity: viewSetupPanel && !lineRoiCreation && !popups.anyOpen ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        // Watches the pointer for the auto-hide. The page lies inside it: an area over the page
        // would take the hover from the page's buttons and selectors (no tool tips, no highlight).
        MouseArea {
            id: setupHover
            objectName: "setupHover"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton

            LMV_CAR_SetupPanel_Cineloop {
                id: setupPanelItem
                objectName: "setupPanel"
                anchors.fill: parent
                online: carotidAnalysis.online
            }
        }
    }

    // The warning about the last saved document, on a strip of its own above the frame.
    Rectangle {
        id: errorStrip
        objectName: "errorStrip"
        readonly property bool placed: setupFramePlace && setupPanel.errorText !== ""
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: setupFrame.top
        height: 24
        color: "#DD000000"
        visible: setupFrame.visible && setupPanel.errorText !== ""
        opacity: setupFrame.opacity

        Text {
            objectName: "errorText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: setupPanel.errorText
            color: "#FF6060"
            font.pixelSize: 13
        }
    }

    // While recording the setup hides itself when left alone for a second.
    Timer {
        id: autoHide
        interval: 1000
        running: dataRecHasStarted && viewSetupPanel && !setupHover.containsMouse && !statusBar.setupHovered
                 && !inEditing && !videoEditMode
        onTriggered: viewSetupPanel = false
    }

    LMV_CAR_Presets {
        id: presets
        modality: CAR.modalityCarotidCineloop()
        presetView: popups.presetInterface.presetView
    }

    // While the document is saved: its progress; the picture, the set-up and the graphs refuse
    // clicks with the reason (the status bar's buttons are disarmed).
    SavingOverlay {
        objectName: "savingOverlay"
        anchors.top: statusBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        saving: carotidAnalysis.savingDocument
        progress: recorder.saveProgress
        onRefused: popups.showNotice(SaveUtils.savingText())
    }

    LMV_CAR_AnalysisPopups {
        id: popupsItem
        documentType: CAR.documentTypeCarotidVideo()
        modality: CAR.modalityCarotidCineloop()
        cineloop: true
        presets: presets
        helpTitle: dataRecHasStarted ? carotidAnalysis.title : setupPanel.pageTitle
        helpModel: Help.helpFor(dataRecHasStarted, setupPanel.currentPage)
        unsavedText: Logic.unsavedText()
        newSourceTitle: Logic.newVideoTitle()
        onExitConfirmed: carotidAnalysis.leave(destination)
        onNewSourceConfirmed: carotidAnalysis.openNewSource()
        onNewRecordingConfirmed: recorder.startAnalysis(true)
    }

    // The shell's quit and logout pause a playing clip; a recording stops as Stop stops it (a live
    // one's file joins the study), so that under the question the bar shows it paused (Start, the
    // setup's title) and Start resumes it.
    function sessionLeaving() {
        if (dataRecHasStarted)
            recorder.stopAnalysis()
        else
            recorder.pausePlayer()
    }
    Connections {
        target: typeof quitAction !== "undefined" ? quitAction : null
        ignoreUnknownSignals: true
        function onTriggered() { carotidAnalysis.sessionLeaving() }
    }
    Connections {
        target: typeof logoutAction !== "undefined" ? logoutAction : null
        ignoreUnknownSignals: true
        function onTriggered() { carotidAnalysis.sessionLeaving() }
    }

    Component.onCompleted: {
        // A developer build may open a fixed starting file instead of the study's.
        if (!online && typeof settingsManager !== "undefined"
                && settingsManager.getConfigSettingValue("START_CAR_CIN_OFFLINE") === true)
            studyFileUrl = "file:" + settingsManager.getStartingFile()
        else if (CAR.currentStudyFile)
            studyFileUrl = CAR.currentStudyFile.fileUrl()
        recorder.start()
    }
}
