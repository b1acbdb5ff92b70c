import QtQuick 2.12
import QtMultimedia 5.12
import LMVCommon 1.0
import Brivane 1.0 as Brivane
import "LMV_FMD_Analysis.js" as Logic
import "LMV_FMD_Setup.js" as Setup

// Measures an FMD or GTN examination: plays the study's video (offline) or records a capture
// device (online), feeds every frame to the plug-in, collects its results while recording and
// saves them as a document of the current study. The wrappers fix the source mode.
Rectangle {
    id: fmdAnalysis

    // Set by the opener.
    property string analysisMode: "FMD"
    property string sourceMode: "OFFLINE"
    property var dicom_data: null
    property bool fromVideo: true
    property bool reAnalizeMode: false
    property int docToReAnalizeID: -1
    property real reAnalizeTime: 0
    property var grabberDevice: null
    property rect cropArea: Qt.rect(0, 0, 0, 0)

    readonly property var plugin: FMD
    readonly property bool online: sourceMode === "ONLINE"
    property string player_type: online ? "NEW" : "OLD"
    property string title: analysisMode === "FMD" ? qsTr("FMD - Analysis") : qsTr("Vasodilation - Analysis")
    property var currentSettings: FMD.getPluginSettings()
    property bool dataRecHasStarted: false
    property bool data_void: true
    property bool data_saved: true
    readonly property string quitWarning: SaveUtils.quitWarning(dataRecHasStarted, !data_void && !data_saved,
                                                                savingDocument)
    // Recorded frames that hold a measurement: with none there is nothing to save.
    property int measuredFrames: 0
    // Some frame was measured: what the bar's Save reads, which then changes once, not per frame.
    readonly property bool anyMeasured: measuredFrames > 0
    // When the running recording started (ms since the epoch).
    property real startedAt: 0
    // From Save to the document stored (or refused): the screen's actions wait for it.
    property bool savingDocument: false
    property real instantDiameter: 0
    property real meanDiameter: 0
    property real velocityPos: 0
    property real velocityNeg: 0
    property real shearPos: 0
    property real shearNeg: 0
    property int systolicPressure: 0
    property int diastolicPressure: 0
    property bool dopplerEnabled: false
    property int dopplerThreshold: FMD.dopplerThreshold
    property bool dopplerShowNegative: true
    readonly property bool bloodPressureBlockVisible: flag("TESMIRA_PRESSURE_IN_FMD")
    property bool enableAcusticAlert: online
    readonly property real alertTime1: intervalHolder.values[0] - 2
    readonly property real alertTime2: intervalHolder.values[0] + intervalHolder.values[1] - 2
    property var lastdocsaved: null
    property var docToReAnalize: null
    property bool reAnalizeInitDone: false
    property bool global_cannot_save: false
    // The logged operator may write the archive (read once: it cannot change under the screen).
    property bool canWrite: authenticationManager.canWriteArchives()
    property bool viewSetupPanel: true
    property int framesSeen: 0
    property int beepCount: 0

    // The measurement items, handed over by the video panel.
    property var diameterRoi: null
    property var dopplerRoi: null
    property var roi_text: null
    property var diameterOverlay: null
    property var dopplerOverlay: null
    property var diameterCalibrationLine: null
    property var diameterCalibrationLineSelector: null
    property var dopplerXCalibrationLine: null
    property var dopplerXCalibrationLineSelector: null
    property var dopplerYCalibrationLine: null
    property var dopplerYCalibrationLineSelector: null

    readonly property alias player: playerLoader.item
    readonly property alias mediaPanelItem: mediaPanel
    readonly property alias intervalHolder: intervalHolder
    readonly property alias recorder: recorder
    readonly property alias setupPanel: setupPanel
    readonly property alias statusBar: statusBar
    readonly property alias messages: messages

    readonly property bool bmodeValid: !!diameterCalibrationLine && diameterCalibrationLine.valid
                                       && diameterCalibrationLine.value > 0 && !!diameterRoi && diameterRoi.valid
    // A calibration the plug-in refuses (outside its limits) would record no velocity.
    readonly property bool dopplerValid: !!dopplerXCalibrationLine && dopplerXCalibrationLine.value > 0
                                         && dopplerXCalibrationLine.valid
                                         && !!dopplerYCalibrationLine && dopplerYCalibrationLine.value > 0
                                         && dopplerYCalibrationLine.valid
                                         && !!dopplerRoi && dopplerRoi.valid
    readonly property real videoDuration: player && !online ? player.mediaController.durationSeconds : 0
    readonly property bool timelineValid: (intervalHolder.valid && intervalHolder.intervalsValid
                                           && (online || intervalHolder.total <= Math.floor(videoDuration)))
                                          || (!online && !intervalHolder.valid)
    readonly property bool recReady: timelineValid && bmodeValid && (!dopplerEnabled || dopplerValid) && !setupPanel.inEditing
    readonly property bool canStart: recReady && !!player && player.mediaController.realPosition < intervalHolder.total
    readonly property bool drawing: !!setupPanel.activeSelector
    readonly property bool editingItem: (!!diameterRoi && diameterRoi.inEditing) || (!!dopplerRoi && dopplerRoi.inEditing)
                                        || (!!diameterCalibrationLine && diameterCalibrationLine.inEditing)
                                        || (!!dopplerXCalibrationLine && dopplerXCalibrationLine.inEditing)
                                        || (!!dopplerYCalibrationLine && dopplerYCalibrationLine.inEditing)
    readonly property bool editing: setupPanel.inEditing || editingItem
    readonly property bool lampOn: dataRecHasStarted && (online ? (!!player && player.mediaController.recording)
                                                                : (!!player && player.isPlaying()))

    function flag(name) {
        return typeof settingsManager !== "undefined" && settingsManager.getConfigSettingValue(name) === true
    }
    function studyFileUrl() { return FMD.currentStudyFile ? FMD.currentStudyFile.fileUrl() : "" }
    function getCurrentModality() { return FMD.modalityTypeFMD() }
    function getDocumentType() { return analysisMode === "FMD" ? FMD.documentTypeFMD() : FMD.documentTypeGTN() }
    function refreshDisplay() { displayTimer.restart() }
    function isDataSaved() { return true }
    function computeCalibrationValue(doc, calibrationLines) { return recorder.computeCalibrationValue(doc, calibrationLines) }
    function setRoisAndCalibrationLines(time) { recorder.setRoisAndCalibrationLines(time) }
    function clearRecordedData() {
        recorder.clear()
        data_void = true
        data_saved = true
    }
    function playBeep() {
        beepCount += 1
        beep.play()
    }
    function alertSoundCheck(frameTime0, frameTime1) {
        if (Logic.alertCrossed(frameTime0, frameTime1, intervalHolder.values[0], intervalHolder.values[1], analysisMode))
            playBeep()
    }
    function barTitle() {
        if (drawing) {
            var a = setupPanel.activeSelector
            if (a === diameterCalibrationLineSelector) return qsTr("Trace the calibration line")
            if (a === diameterRoi) return qsTr("Trace the B-Mode ROI")
            if (a === dopplerXCalibrationLineSelector) return qsTr("Trace the Doppler X calibration line")
            if (a === dopplerYCalibrationLineSelector) return qsTr("Trace the Doppler Y calibration line")
            if (a === dopplerRoi) return qsTr("Trace the Doppler ROI")
        }
        if (messages.tagsOpen) return qsTr("Tags management")
        if (messages.presetsOpen) return qsTr("Presets management")
        if (setupFrame.visible) return setupPanel.title
        return title
    }
    function cancelDrawing() {
        var a = setupPanel.activeSelector
        if (a === diameterRoi || a === dopplerRoi)
            setupPanel.cancelRoiDrawing(a)
        else if (a)
            a.enabled = false
        setupPanel.activeSelector = null
    }
    function updateDiameterROIText() {
        if (!roi_text || !diameterRoi)
            return
        roi_text.text = Logic.roiSizeText(diameterRoi.roiWidth, diameterRoi.roiHeight,
                                          diameterCalibrationLine ? diameterCalibrationLine.value : 0,
                                          diameterRoi.rotationEnabled, diameterRoi.roiRotation)
    }

    // --- recording -------------------------------------------------------------------------
    function startRecording() {
        if (!canStart || savingDocument)
            return
        // After a recording that failed, the next one gets a file of its own.
        if (online && !FMD.currentStudyFile)
            closeVideoFileRecording()
        if (online)
            player.mediaController.recording = true
        else
            player.mediaController.play()
        recorder.endAt(-1)
        startedAt = Date.now()
        dataRecHasStarted = true
        storeAnalysisImage()
        viewSetupPanel = false
        setupPanel.goBack(setupPanel.idxItem)
    }
    function endRecording() {
        // The frame played last (its results may still be on their way to the screen).
        if (!online && dataRecHasStarted && player)
            recorder.endAt(player.mediaController.realPosition)
        dataRecHasStarted = false
        viewSetupPanel = true
    }
    // Pause from the status bar: the second click of a double click on Start is not a pause.
    function pauseClicked() {
        if (!Logic.pauseIsSecondClick(Date.now() - startedAt, Qt.styleHints.mouseDoubleClickInterval))
            pauseRecording()
    }
    // Why Start or Save cannot act, on screen.
    function refuseStart() {
        messages.showNotice(Logic.startRefusal({ online: online, timelineValid: timelineValid,
                                                 calibrationValid: !!diameterCalibrationLine && diameterCalibrationLine.valid
                                                                   && diameterCalibrationLine.value > 0,
                                                 roiValid: !!diameterRoi && diameterRoi.valid,
                                                 dopplerEnabled: dopplerEnabled, dopplerValid: dopplerValid,
                                                 editing: setupPanel.inEditing,
                                                 atEnd: recReady && !canStart }))
    }
    function refuseSave(busy) {
        messages.showNotice(Logic.saveRefusal({ busy: busy, dataVoid: data_void, measured: measuredFrames,
                                                saved: data_saved }))
    }
    function pauseRecording() {
        if (online)
            player.mediaController.recording = false
        else
            player.mediaController.pause()
        endRecording()
    }
    // The end of the timeline stops the recording by itself (a clip is paused there).
    function autoEnd() {
        player.mediaController.pause()
        if (online)
            player.mediaController.recording = false
        if (enableAcusticAlert)
            playBeep()
        endRecording()
    }
    function storeAnalysisImage() {
        var area = player.mediaContainerArea
        var res = player.videoResolution
        area.grabToImage(function(result) { player.storeImage(result.image, res.width, res.height) })
    }
    // A live recording whose file could not be written (a full disk) leaves the study with it: a
    // later Save links the document to no file that is not there.
    function recordingFailed() {
        var file = FMD.currentStudyFile
        if (!online || !file || !FMD.currentStudy || String(file.fileUrl()) !== String(player.outputFile))
            return
        if (!FMD.currentStudy.removeFile(file)) {
            console.warn("the failed recording's file could not be taken out of the study: " + file.computePath())
            return
        }
        FMD.currentStudyFile = null
    }
    function closeVideoFileRecording() {
        var study = FMD.currentStudy
        var file = study.addStudyFile("data.mp4")
        if (file) {
            file.ext = "mp4"
            FMD.currentStudyFile = file
            player.outputFile = file.fileUrl()
        }
        player.mediaController.reInitialize()
    }
    // Online, Save ends the recording; once the document is stored the next recording gets a
    // file of its own. A failed save keeps the data and the recording's file for the next try.
    property bool onlineSavePending: false
    function onlineSaveDocument() {
        player.mediaController.stopRecording()
        onlineSavePending = createAndSaveDocument()
        endRecording()
    }
    // Starts the save: the data file and then the rows on a worker (saveEnded follows). False
    // when it failed at once (the failure is shown).
    function createAndSaveDocument() {
        var doc
        if (reAnalizeMode && docToReAnalize) {
            console.debug("overwrite existing document!")
            doc = docToReAnalize
        } else {
            console.debug("creating new document")
            doc = FMD.createPluginStudyDocument(getDocumentType())
        }
        var user = authenticationManager.getLoggedUser()
        if (user) {
            doc.creator_id = user.id
            doc.last_modifier_id = user.id
        }
        var durations = Logic.documentDurations(online, player.mediaController.realPosition,
                                                intervalHolder.values, analysisMode)
        // A clip's document spans its timeline (the whole clip when it is shorter).
        var length = online ? recorder.instantDiameterData.length
                            : Math.min(player.mediaController.durationSeconds, intervalHolder.total)
        recorder.fill(doc, durations, length)
        doc.picture = player.getStoredImage()
        var study = FMD.currentStudy
        // A re-analysed document is already the study's: it is updated in place, keeping its id.
        var added = study.getDocumentFromId(doc.id) !== doc
        if (added)
            study.addDocument(doc)
        savingAdded = added
        // The study's rows (a recording's new file among them) are stored with the document's,
        // by the saver's worker.
        if (!reAnalizeMode && FMD.currentStudyFile)
            doc.addFile(FMD.currentStudyFile)
        savingDocument = true
        measuredAtSave = measuredFrames
        documentSaver.save(doc, messages.tagIds())
        return true
    }
    property bool savingAdded: false
    // What was measured when the save began: frames recorded while it lasts (a clip still
    // playing) are not in the document and stay unsaved.
    property int measuredAtSave: 0
    function saveFailed(doc, reason) {
        savingDocument = false
        onlineSavePending = false
        // Nothing was stored: the data stay unsaved and Save stays armed.
        console.warn("the document was not saved: " + reason)
        if (savingAdded && doc && FMD.currentStudy)
            FMD.currentStudy.removeDocument(doc)
        messages.showSaveFailure(reason)
    }
    function saveEnded(doc, ok, reason) {
        if (!ok) {
            saveFailed(doc, SaveUtils.reasonText(reason))
            return
        }
        console.debug("Saved document")
        savingDocument = false
        data_saved = measuredFrames === measuredAtSave
        lastdocsaved = doc
        if (onlineSavePending) {
            onlineSavePending = false
            closeVideoFileRecording()
            clearRecordedData()
        }
    }
    // Why an action waits for the save under way.
    function refuseWhileSaving() { messages.showNotice(SaveUtils.savingText()) }
    function saveNow() {
        if (savingDocument)
            return
        savingDocument = true
        saveTimer.start()
    }
    function goToHome() {
        if (player && player.isPlaying())
            player.mediaController.pause()
        if (online && player)
            player.mediaController.stopRecording()
        mainItem.showDashboardScreen()
    }
    function openSource() {
        var component = typeof addDocumentWindowComponent !== "undefined" ? addDocumentWindowComponent
                      : (typeof mainItem !== "undefined" && mainItem ? mainItem.addDocumentWindowComponent : null)
        if (!component || component.status !== Component.Ready) {
            console.log("component not ready")
            return
        }
        var w = component.createObject(mainItem, { newStudy: false, study: FMD.currentStudy, plugin: FMD,
                                                   forceModality: true, modalities: [getCurrentModality()] })
        if (w)
            w.show()
    }
    function setFromDicom() { dicomSetup.apply(dicom_data); dicom_data = null }
    function initReAnalize() {
        console.debug("RE-ANALYZE DOCUMENT")
        var doc = FMD.currentStudy.getDocumentFromId(docToReAnalizeID)
        if (!doc)
            return
        doc.load(doc.id)
        doc.meanDiameterEditing = []
        docToReAnalize = doc
        player.mediaController.seekTo(reAnalizeTime)
        analysisMode = doc.getDocumentType() === "FMD" ? "FMD" : "GTN"
        dopplerEnabled = doc.dopplerEnabled
        var gtn = analysisMode === "GTN"
        var original = [doc.originalBaselineDuration, gtn ? 0 : doc.originalIschemiaDuration, doc.originalVasodilationDuration]
        var current = [doc.baselineDuration, gtn ? 0 : doc.ischemiaDuration, doc.vasodilationDuration]
        if (original[0] === 0 && original[1] === 0 && original[2] === 0) {
            original = current
            doc.originalBaselineDuration = current[0]
            if (!gtn)
                doc.originalIschemiaDuration = current[1]
            doc.originalVasodilationDuration = current[2]
        }
        intervalHolder.originalValues = original
        intervalHolder.take(current)
        recorder.load(doc)
        setRoisAndCalibrationLines(reAnalizeTime)
        graphs.restoreMean()
        reAnalizeInitDone = true
    }
    // A traced line ends the drawing (its selector has disabled itself).
    function lineDrawn(line) {
        if (!line.drawing && setupPanel.activeSelector && setupPanel.activeSelector.targetLine === line)
            setupPanel.activeSelector = null
    }
    // The status bar's actions; the questions and pop-ups live in `messages`.
    function askHome() { messages.askHome() }
    function askArchive() { messages.askArchive() }
    function askNewVideo() { messages.askNewVideo() }
    function askSave() { messages.askSave() }
    function askCancel() { messages.askCancel() }
    function openTags() { messages.openTags() }
    function openPresets() { messages.openPresets() }
    function openHelp() { messages.openHelp() }
    function openInfo() { messages.openInfo() }
    function openReview() { messages.openReview() }
    function holdSetupPanel(hold) {
        if (hold) hideTimer.stop()
        else if (dataRecHasStarted) hideTimer.restart()
    }

    color: "black"
    focus: true
    // Escape leaves the drawing of a line or ROI, wherever the keys are.
    Keys.onEscapePressed: function(event) {
        event.accepted = drawing
        if (drawing)
            cancelDrawing()
    }

    // A figure stays on screen only while the set-up it was measured with does: a calibration or
    // ROI taken away (or Doppler switched off) takes its figures and dots with it.
    readonly property bool dopplerShown: dopplerEnabled && dopplerValid
    onBmodeValidChanged: {
        if (!bmodeValid) {
            recorder.clearShownDiameter()
            graphs.refreshTexts()
        }
    }
    onDopplerShownChanged: {
        if (!dopplerShown) {
            recorder.clearShownDoppler()
            graphs.refreshTexts()
        }
    }
    onDopplerEnabledChanged: {
        FMD.enableDoppler = dopplerEnabled
        if (dopplerRoi)
            dopplerRoi.visible = dopplerEnabled && dopplerRoi.valid
    }
    onDopplerThresholdChanged: if (FMD.dopplerThreshold !== dopplerThreshold) FMD.dopplerThreshold = dopplerThreshold

    Component.onCompleted: {
        if (!reAnalizeMode) {
            if (diameterRoi) diameterRoi.reset()
            if (dopplerRoi) dopplerRoi.reset()
            FMD.resetProcessing()
        }
        forceActiveFocus()
    }

    LMV_FMD_GlobalStyle { id: fmdGlobalStyle }
    LMV_FMD_IntervalsManager {
        id: intervalHolder
        analysisMode: fmdAnalysis.analysisMode
        videoLengthRescale: true
        videoLength: fmdAnalysis.online ? 0 : (fmdAnalysis.videoDuration > 0 ? Math.floor(fmdAnalysis.videoDuration)
                                                                             : sumArray([baselineTimeDefault, ischemiaTimeDefault, vasodilationTimeDefault]))
    }
    LMV_FMD_Recorder {
        id: recorder
        screen: fmdAnalysis
        // The plug-in's results reach the recorder through it, their point lists kept in C++.
        plugin: FMD
        fps: fmdAnalysis.player && fmdAnalysis.player.mediaController.videoFps > 0 ? fmdAnalysis.player.mediaController.videoFps : 25
    }
    LMV_FMD_DicomSetup { id: dicomSetup; screen: fmdAnalysis }
    Brivane.DocumentSaver {
        id: documentSaver
        onEnded: fmdAnalysis.saveEnded(document, ok, reason)
    }
    SoundEffect { id: beep; source: "qrc:/LMV_Tesmira/fmd_beep.wav"; loops: 1; volume: 1 }

    // The shell's quit (and the closing of its window) and logout pause a playing clip; a
    // recording pauses as Pause does, so the bar shows it paused under the question.
    function sessionLeaving() {
        if (dataRecHasStarted)
            pauseRecording()
        else if (!online && player && player.isPlaying())
            player.mediaController.pause()
    }
    Connections {
        target: typeof quitAction !== "undefined" ? quitAction : null
        ignoreUnknownSignals: true
        function onTriggered() { fmdAnalysis.sessionLeaving() }
    }
    Connections {
        target: typeof logoutAction !== "undefined" ? logoutAction : null
        ignoreUnknownSignals: true
        function onTriggered() { fmdAnalysis.sessionLeaving() }
    }
    // Why the plug-in measured no diameter (its text; empty once it measures again): it says when
    // that starts and ends, and the notice over the video says it once, for as long as it lasts.
    property string missingReason: ""
    // Likewise for the velocities (a Doppler ROI without spectrum), said while Doppler is on.
    property string dopplerMissingReason: ""
    Connections {
        target: FMD
        ignoreUnknownSignals: true
        function onMissingReasonChanged(reason) { fmdAnalysis.missingReason = reason }
        function onDopplerMissingReasonChanged(reason) { fmdAnalysis.dopplerMissingReason = reason }
    }
    Connections {
        target: online && player && player.mediaController ? player.mediaController.processor : null
        ignoreUnknownSignals: true
        function onRecordingFailed() { fmdAnalysis.recordingFailed() }
    }
    Connections {
        target: diameterRoi
        ignoreUnknownSignals: true
        function onRoiChanged() { roiTimer.restart() }
        function onRoiCreated(nullRoi) {
            setupPanel.activeSelector = null
            var calib = diameterCalibrationLine ? diameterCalibrationLine.value : 0
            if (nullRoi && diameterCalibrationLine.valid && calib > 0 && flag("ENABLE_FMD_AUTO_ROI")) {
                diameterRoi.setData(diameterRoi.roiPosition, Qt.point(currentSettings.bmodeRoiWidth * calib,
                                                                      currentSettings.bmodeRoiHeight * calib), 0)
                FMD.autoSetDiameterROI(diameterRoi)
            }
        }
        function onDoubleClicked() {
            if (diameterCalibrationLine.valid && flag("ENABLE_FMD_AUTO_ROI"))
                FMD.autoSetDiameterROI(diameterRoi)
        }
        function onLeftClicked() { FMD.reinitDiameter() }
    }
    Connections {
        target: dopplerRoi
        ignoreUnknownSignals: true
        function onRoiChanged() { FMD.setDopplerRoi(dopplerRoi); dopplerRoi.testValidity() }
        function onRoiCreated(nullRoi) { setupPanel.activeSelector = null }
        function onLeftClicked() { FMD.reinitDoppler() }
    }
    Connections {
        target: diameterCalibrationLine
        ignoreUnknownSignals: true
        function onValueChanged() {
            updateDiameterROIText()
            FMD.setDiameterCalibration(diameterCalibrationLine.value)
        }
        function onDrawingChanged() { lineDrawn(diameterCalibrationLine) }
    }
    Connections {
        target: dopplerXCalibrationLine
        ignoreUnknownSignals: true
        function onValueChanged() { FMD.setDopplerCalibration(Qt.point(dopplerXCalibrationLine.value, dopplerYCalibrationLine.value)) }
        function onDrawingChanged() { lineDrawn(dopplerXCalibrationLine) }
    }
    Connections {
        target: dopplerYCalibrationLine
        function onDrawingChanged() { lineDrawn(dopplerYCalibrationLine) }
        ignoreUnknownSignals: true
        function onValueChanged() { FMD.setDopplerCalibration(Qt.point(dopplerXCalibrationLine.value, dopplerYCalibrationLine.value)) }
    }
    Connections {
        target: player
        ignoreUnknownSignals: true
        function onFrameReceived() {
            fmdAnalysis.framesSeen += 1
            if (fmdAnalysis.framesSeen !== 2)
                return
            if (reAnalizeMode) {
                if (!reAnalizeInitDone)
                    initReAnalize()
            } else if (dicom_data) {
                setFromDicom()
            }
        }
        function onEndOfVideoReached() {
            if (dataRecHasStarted) {
                player.mediaController.pause()
                endRecording()
            }
        }
    }
    Connections {
        target: player ? player.mediaController : null
        ignoreUnknownSignals: true
        function onSeeked() { recorder.instantDiameterVizData.clear() }
    }

    Timer { id: roiTimer; interval: 50; onTriggered: { FMD.setDiameterRoi(diameterRoi); updateDiameterROIText(); diameterRoi.testValidity() } }
    Timer { id: saveTimer; interval: 100; onTriggered: online ? onlineSaveDocument() : createAndSaveDocument() }
    Timer { id: hideTimer; interval: 1000; onTriggered: if (dataRecHasStarted && !editing) viewSetupPanel = false }
    Timer { id: displayTimer; interval: 1000; running: true; repeat: true; onTriggered: graphs.refreshTexts() }

    LMV_FMD_StatusBar {
        id: statusBar
        width: parent.width
        screen: fmdAnalysis
    }

    MediaPanel {
        id: mediaPanel
        anchors.top: statusBar.bottom
        anchors.bottom: graphs.top
        width: parent.width
        clip: true

        Loader {
            id: playerLoader
            anchors.fill: parent
            sourceComponent: fmdAnalysis.online ? onlinePlayer : offlinePlayer
        }

        MissingReasonNotice {
            objectName: "missingReasonNotice"
            anchors.horizontalCenter: parent.horizontalCenter
            y: setupFrame.visible ? setupFrame.height + 10 : 10
            reason: Logic.noticeText(fmdAnalysis.missingReason, fmdAnalysis.dopplerMissingReason, fmdAnalysis.dopplerEnabled)
        }

        TagsOSD {
            objectName: "tagsStrip"
            x: 10
            y: setupFrame.visible ? setupFrame.height + 10 : 10
            visible: !fmdAnalysis.drawing && !fmdAnalysis.editing && model.length > 0
            model: messages.selectedTags
            onClicked: fmdAnalysis.openTags()
        }
    }

    Component {
        id: offlinePlayer
        VideoPlayer {
            zoomable: true
            plugin: FMD
            markers: fmdAnalysis.analysisMode === "GTN" ? [intervalHolder.values[0], intervalHolder.values[2]] : intervalHolder.values
            videoAreaLoader.source: "LMV_FMD_VideoPanel.qml"
            // The current study file has no change signal: read once.
            Component.onCompleted: source = fmdAnalysis.flag("START_FMD_OFFLINE") ? "file:" + settingsManager.getStartingFile()
                                                                                  : fmdAnalysis.studyFileUrl()
        }
    }
    Component {
        id: onlinePlayer
        LiveVideoPlayer2 {
            zoomable: true
            buttonsEnabled: false
            plugin: FMD
            grabberDevice: fmdAnalysis.grabberDevice
            cropArea: fmdAnalysis.cropArea
            durationSeconds: intervalHolder.total
            videoAreaLoader.source: "LMV_FMD_VideoPanel.qml"
            Component.onCompleted: {
                outputFile = fmdAnalysis.studyFileUrl()
                mediaController.run()
            }
        }
    }

    Rectangle {
        id: setupFrame
        objectName: "setupFrame"
        anchors.top: statusBar.bottom
        width: parent.width
        height: 75
        color: "#DD000000"
        opacity: fmdAnalysis.viewSetupPanel && !fmdAnalysis.drawing && !fmdAnalysis.editingItem && !messages.popupOpen ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        // Watches the pointer for the auto-hide as the ancestor of everything in the frame: Qt 5
        // gives the hover to the topmost item and its ancestors only, so a handler or an area
        // beside the buttons would not see the pointer arrive straight on one of them.
        MouseArea {
            id: setupHover
            objectName: "setupHover"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            onContainsMouseChanged: fmdAnalysis.holdSetupPanel(containsMouse)

            ButtonSet02 {
                id: previousButton
                objectName: "previousButton"
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 55
                height: 55
                imageSource: "qrc:/LMV_Common/images/previous.png"
                tooltipText: qsTr("Previous")
                enabled: setupPanel.idxItem > 0
                disarmed: setupPanel.inEditing
                onClicked: setupPanel.goBack(setupPanel.idxItem)
            }
            LMV_FMD_SetupPanel {
                id: setupPanel
                objectName: "setupPanel"
                anchors.left: previousButton.right
                // The last page (no Next) takes the button's room too.
                anchors.right: nextButton.visible ? nextButton.left : parent.right
                anchors.margins: 14
                height: parent.height
                screen: fmdAnalysis
                holder: intervalHolder
                pressureBlock: fmdAnalysis.bloodPressureBlockVisible
                hideZeroLineAdjust: fmdAnalysis.flag("HIDE_FMD_ZEROLINE_ADJ")
                autoRoi: fmdAnalysis.flag("ENABLE_FMD_AUTO_ROI")
                diameterCalibrationLine: fmdAnalysis.diameterCalibrationLine
                diameterCalibrationLineSelector: fmdAnalysis.diameterCalibrationLineSelector
                diameterRoi: fmdAnalysis.diameterRoi
                dopplerXCalibrationLine: fmdAnalysis.dopplerXCalibrationLine
                dopplerXCalibrationLineSelector: fmdAnalysis.dopplerXCalibrationLineSelector
                dopplerYCalibrationLine: fmdAnalysis.dopplerYCalibrationLine
                dopplerYCalibrationLineSelector: fmdAnalysis.dopplerYCalibrationLineSelector
                dopplerRoi: fmdAnalysis.dopplerRoi
            }
            ButtonSet02 {
                id: nextButton
                objectName: "nextButton"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 55
                height: 55
                visible: setupPanel.hasNext
                imageSource: "qrc:/LMV_Common/images/next.png"
                tooltipText: qsTr("Next")
                disarmed: !setupPanel.valid
                onClicked: setupPanel.goNext(setupPanel.idxItem)
            }
        }
    }

    LMV_FMD_Graphs {
        id: graphs
        objectName: "graphs"
        anchors.bottom: parent.bottom
        width: parent.width
        screen: fmdAnalysis
    }

    // While the document is saved: its progress, and the picture, the set-up and the graphs
    // refuse clicks with the reason (the status bar's buttons are disarmed).
    SavingOverlay {
        objectName: "savingOverlay"
        anchors.top: statusBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        saving: fmdAnalysis.savingDocument
        progress: documentSaver.progress
        onRefused: fmdAnalysis.refuseWhileSaving()
    }

    LMV_FMD_Messages {
        id: messages
        anchors.fill: parent
        screen: fmdAnalysis
        previousHovered: previousButton.disarmedHovered
        nextHovered: Setup.nextReasonsShown(nextButton.disarmedHovered, nextButton.cto, nextButton.disarmed_cto)
    }

    LMV_FMD_ProfilingPanel {
        anchors.right: parent.right
        anchors.bottom: graphs.top
        anchors.margins: 10
        visible: fmdAnalysis.flag("ENABLE_PROFILING")
    }
}
