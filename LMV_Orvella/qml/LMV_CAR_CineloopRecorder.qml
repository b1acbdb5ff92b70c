import QtQuick 2.15
import ROIs 1.0
import Brivane 1.0 as Brivane
import LMVCommon 1.0

import "LMV_CAR_Cineloop.js" as Logic

// The recording side of the cine-loop screen: the plug-in's results into the series, the start,
// stop and clearing of an analysis, the player's seeks and restarts, the ROI and calibration
// hand-off to the plug-in, saving the document and re-analysing a saved one. Works on the
// screen's (carotidAnalysis) properties.
Item {
    id: recorder

    property var reAnalysedDocument: null
    property bool reAnalysisPending: false
    readonly property real nullValue: instantDiameterData.nullValue()
    // The time of the last recorded frame, and of the frame a recording ended on while its results
    // may still be on their way (-1: none).
    property real lastRecordedTime: -1
    property real pendingEnd: -1
    // A document whose save waits for those results (null: none).
    property var docAwaitingResults: null
    // When the running analysis started (ms since the epoch).
    property real startedAt: 0
    // The share of the document's data file written while it is saved (0..1).
    readonly property real saveProgress: documentSaver.progress

    function start() {
        reAnalysisPending = reAnalizeMode
        if (!reAnalizeMode) {
            if (diameterRoi)
                diameterRoi.reset()
            CAR.resetProcessing(CAR.modalityCarotidCineloop())
        }
        CAR.fps = videoFps
    }

    function playerCreated(item) {
        framesReceived = 0
    }

    // --- results ------------------------------------------------------------------------------
    // `currentTracking` false: measured before the recording (re)started its tracking; shown only.
    function onResults(r, currentTracking) {
        var radius = carGlobalStyle.overlayDiameter_pointRadius
        if (diameterOverlayLI) {
            diameterOverlayLI.pointRadius = radius
            diameterOverlayLI.pointList = r.contourLI
        }
        if (diameterOverlayMA) {
            diameterOverlayMA.pointRadius = radius
            diameterOverlayMA.pointList = r.contourMA
        }
        if (guiCenterPoints) {
            guiCenterPoints.point0 = r.fwCentral
            guiCenterPoints.point1 = r.nwCentral
        }
        var playerRecording = player !== null && player.recording === true
        var late = !dataRecHasStarted && Logic.lateFrame(r.isValidFrame, r.timestamp, pendingEnd, lastRecordedTime)
        if ((Logic.recordsFrame(r.isValidFrame, dataRecHasStarted, playerRecording, !online) || late)
                && currentTracking !== false)
            record(r)
        if (!dataRecHasStarted && pendingEnd >= 0 && r.timestamp >= pendingEnd) {
            pendingEnd = -1
            if (docAwaitingResults)
                saveAwaitedDocument()
        } else if (late && docAwaitingResults) {
            resultsWait.restart()
        }
        // A held diameter is not this frame's: the display says it is missing.
        instantDiameter = Logic.orZero(Logic.frameDiameter(r, nullValue), nullValue)
        imt = Logic.orZero(r.imt, nullValue)
        diameterDisplay = Logic.frameText(instantDiameter, diameterDisplay)
        imtDisplay = Logic.frameText(imt, imtDisplay)
    }

    // The ROI, the calibration or the threshold changed: nothing shown was measured with the new
    // ones until a frame is.
    function clearShownResults() {
        instantDiameter = 0
        imt = 0
        diameterDisplay = Logic.missingText
        imtDisplay = Logic.missingText
    }

    function record(r) {
        var t = r.timestamp
        var step = Logic.startFrameStep(processingStartFrame, instantDiameterData.frameFromTime(t))
        if (step.restart) {
            CAR.restartDiameter()
            processingStartFrame = -1
            return
        }
        if (processingStartFrame === -1)
            console.debug("startFrame set to:", step.startFrame)
        processingStartFrame = step.startFrame
        if (online)
            lastProcessedTime = t
        lastRecordedTime = t
        var diameter = Logic.frameDiameter(r, nullValue)
        instantDiameterData.insert(diameter, t)
        imtData.insert(r.imt > 0 && r.imt < nullValue ? r.imt : nullValue, t)
        diameterRects.insert(diameterRoi.getRectExt(), t)
        diameterPointsLI.insert(r.contourLI.length > 0 ? pointList(r.contourLI) : diameterPointsLI.nullValue(), t)
        diameterPointsMA.insert(r.contourMA.length > 0 ? pointList(r.contourMA) : diameterPointsMA.nullValue(), t)
        centerPoints.insert({ point0: r.fwCentral, point1: r.nwCentral }, t)
        diameterCalibrationLines.insert({ p0: diameterCalibrationLine.getBegin(), p1: diameterCalibrationLine.getEnd(),
                                          logicalLength: diameterCalibrationLine.logicalLength,
                                          value: diameterCalibrationLine.value }, t)
        data_void = false
        data_saved = false
        if (Logic.measuredResult(diameter, r.imt, nullValue))
            measuredFrames += 1
        if (r.distensibilityAvailable && r.timeLocalMin >= 0) {
            pulses = pulses.concat([r.timeLocalMin, r.timeLocalMax])
            windowedPulses = Logic.windowPulses(windowedPulses.concat([r.timeLocalMin, r.timeLocalMax]),
                                                r.timeLocalMin, studyDuration)
            diameterPanel.pulseAdded()
        }
    }

    // A contour as a plain list of points, as the document's data file stores it.
    function pointList(contour) {
        var list = []
        for (var i = 0; i < contour.length; ++i)
            list.push(Qt.point(contour[i].x, contour[i].y))
        return list
    }

    function clearRecordedData() {
        // A save waiting for the last results takes what was recorded.
        if (docAwaitingResults)
            saveAwaitedDocument()
        CAR.restartDiameter()
        for (var i = 0; i < Logic.recordedSeries.length; ++i)
            carotidAnalysis[Logic.recordedSeries[i]].clear()
        for (var j = 0; j < Logic.recordedLists.length; ++j)
            carotidAnalysis[Logic.recordedLists[j]] = []
        var state = Logic.clearedState()
        lastRecordedTime = -1
        pendingEnd = -1
        measuredFrames = 0
        processingStartFrame = state.processingStartFrame
        data_void = state.data_void
        diameterPanel.setCycles([])
    }

    // --- analysis control ---------------------------------------------------------------------
    // Live, a Start over recorded data not saved asks first (`confirmed` once answered): the new
    // recording would clear them.
    function startAnalysis(confirmed) {
        if (!recReady || savingDocument)
            return
        if (online && unsavedData && confirmed !== true) {
            popups.newRecordingDialog.open()
            return
        }
        storeAnalysisImage()
        if (online) {
            var file = CAR.currentStudy.addStudyFile("data_" + file_idx + ".mp4")
            file_idx += 1
            file.ext = "mp4"
            CAR.currentStudyFile = file
            playerContainer.outputFile = file.fileUrl()
            player.initialize()
            player.recording = true
            clearRecordedData()
        } else {
            // The recording starts from the same state whatever was measured on the paused frame
            // (and whenever its result comes): the smoothing and the distension empty.
            CAR.restartDiameter()
            if (playerContainer.endOfVideo) {
                player.goToStart()
                playLater.start()
            } else {
                player.play()
            }
        }
        pendingEnd = -1
        startedAt = Date.now()
        dataRecHasStarted = true
        viewSetupPanel = false
        diameterCalibrationLine.resizable = false
    }

    function stopAnalysis() {
        if (online) {
            // The last frame written to the file: a busy screen sees the Stop before the results
            // of the frames queued for it, which belong to the recording as the file holds them.
            player.recording = false
            var end = player.processor ? player.processor.frameTime : -1
            player.reInitialize()
            if (dataRecHasStarted)
                pendingEnd = Logic.pendingEnd(end, lastRecordedTime)
            // The recording's file joins the study; if the archive refuses it now, the document's
            // save stores it (the study first), so only the operator needs telling.
            if (CAR.currentStudy && !CAR.currentStudy.save())
                popups.showRecordingNotStored(CAR.currentStudy.lastError())
        } else {
            player.pause()
        }
        endRecording()
    }

    // Stop from the status bar: the second click of a double click on Start is not a stop.
    function stopClicked() {
        if (Logic.stopIsSecondClick(Date.now() - startedAt, Qt.styleHints.mouseDoubleClickInterval))
            return
        stopAnalysis()
    }

    // A live recording whose file could not be written (a full disk) leaves the study with it: its
    // row, stored at Stop, goes, and a later Save links the document to no file that is not there.
    function recordingFailed() {
        var file = CAR.currentStudyFile
        if (!online || !file || !CAR.currentStudy || String(file.fileUrl()) !== String(playerContainer.outputFile))
            return
        if (!CAR.currentStudy.removeFile(file)) {
            console.warn("the failed recording's file could not be taken out of the study: " + file.computePath())
            return
        }
        CAR.currentStudyFile = null
    }

    function endRecording() {
        if (!online && dataRecHasStarted && player)
            pendingEnd = Logic.pendingEnd(player.realPosition, lastRecordedTime)
        dataRecHasStarted = false
        viewSetupPanel = true
        diameterCalibrationLine.resizable = true
    }

    function pausePlayer() {
        if (!online && player && player.isPlaying())
            player.pause()
    }

    // The view as the document's picture: the media area at the video's resolution, in the
    // area's proportions.
    function storeAnalysisImage() {
        var area = playerContainer.mediaContainerArea
        var res = mediaPanel.aWorkAreaVP ? mediaPanel.aWorkAreaVP.resolution : Qt.size(0, 0)
        if (!area || area.width <= 0 || area.height <= 0 || res.width <= 0)
            return
        var w = Math.round(res.width)
        var h = Math.round(res.width * area.height / area.width)
        var valid = roiValid
        var tl = valid ? diameterRoi.topLeft : Qt.point(0, 0)
        var rw = valid ? diameterRoi.roiWidth : 0
        var rh = valid ? diameterRoi.roiHeight : 0
        area.grabToImage(function(result) {
            playerContainer.storeImage(result.image, w, h, false, tl.x, tl.y, rw, rh)
        }, Qt.size(w, h))
    }

    // --- saving -------------------------------------------------------------------------------
    // Starts the save of the recorded series as a document; the document, or null when the save
    // failed at once (the failure is shown).
    function createAndSaveDocument() {
        if (savingDocument)
            return null
        var doc = newOrReAnalysedDocument()
        savingDocument = true
        if (pendingEnd >= 0 && !dataRecHasStarted) {
            // The recording's last results are on their way: the save takes them in.
            docAwaitingResults = doc
            resultsWait.restart()
        } else {
            saveDocument(doc)
        }
        return doc
    }

    function saveAwaitedDocument() {
        var doc = docAwaitingResults
        docAwaitingResults = null
        pendingEnd = -1
        resultsWait.stop()
        saveDocument(doc)
    }

    // Results that never come (a frame measured with a setup since changed) hold the save so long
    // after the last one that came.
    Timer {
        id: resultsWait
        interval: 2000
        onTriggered: recorder.saveAwaitedDocument()
    }

    function newOrReAnalysedDocument() {
        var doc
        if (reAnalizeMode && reAnalysedDocument) {
            console.debug("overwrite existing document!")
            doc = reAnalysedDocument
        } else {
            console.debug("creating new document")
            doc = CAR.createPluginStudyDocument(CAR.modalityCarotidCineloop())
        }
        var user = authenticationManager.getLoggedUser()
        if (user) {
            if (!reAnalysedDocument)
                doc.creator_id = user.id
            doc.last_modifier_id = user.id
        }
        return doc
    }

    // The recorded series into the document, then its save.
    function saveDocument(doc) {
        doc.maxDuration = studyDuration
        // The time of the last recorded frame (the series' length runs one frame further).
        doc.endTime = instantDiameterData.actual_length()
        doc.instantDiameter = instantDiameterData
        doc.imt = imtData
        doc.systolicPressure = systolicPressure
        doc.diastolicPressure = diastolicPressure
        doc.picture = playerContainer.getStoredImage()
        doc.roisDiameter = diameterRects
        doc.pointsDiameterLI = diameterPointsLI
        doc.pointsDiameterMA = diameterPointsMA
        doc.centerPoints = centerPoints
        doc.calibrationLines = diameterCalibrationLines
        var valid = Logic.computeValidPulses(pulses, instantDiameterData.length, studyDuration)
        doc.pulses = valid
        doc.computeImplicitValues()
        doc.computeResults()
        // The lines' common value in one call: a long recording has one line a frame, and reading
        // each as a script object would hold the save's turn (Logic.computeCalibrationValue's rule).
        doc.calibrationValue = diameterCalibrationLines.commonField("value", Logic.calibrationTolerance, doc.nullValue())
        // The warning on the cycles the results rest on shows as the save starts: a Logout or a
        // Home waiting for the save would leave before its end. A save that fails puts back the
        // warning of the document saved before.
        warningBeforeSave = setupPanel.errorText
        setupPanel.errorText = Logic.cyclesWarning(doc.validHeartCycles)
        // The data file, then the rows, on a worker: saveEnded follows.
        savingAdded = doc !== reAnalysedDocument
        if (savingAdded) {
            doc.id = -1
            var study = CAR.currentStudy
            study.addDocument(doc)
            // The study's rows (a recording's new file among them) are stored with the
            // document's, by the saver's worker, the file before the document links it.
            if (CAR.currentStudyFile)
                doc.addFile(CAR.currentStudyFile)
        }
        // A re-analysed document is updated in place: the archive keeps its row, tag links and
        // picture file.
        measuredAtSave = measuredFrames
        documentSaver.save(doc, popups.tagsArea.tagIds())
    }

    property bool savingAdded: false
    property string warningBeforeSave: ""
    // What was measured when the save began: frames recorded while it lasts (a live recording
    // goes on) are not in the document and stay unsaved.
    property int measuredAtSave: 0

    function saveFailed(doc, reason) {
        savingDocument = false
        setupPanel.errorText = warningBeforeSave
        if (savingAdded && doc && CAR.currentStudy)
            CAR.currentStudy.removeDocument(doc)
        // Nothing was stored: the data stay unsaved and Save stays armed.
        console.warn("the document was not saved: " + reason)
        popups.showSaveFailure(reason)
    }

    function saveEnded(doc, ok, reason) {
        if (!ok) {
            saveFailed(doc, SaveUtils.reasonText(reason))
            return
        }
        savingDocument = false
        diameterPanel.flash()
        imtPanel.flash()
        lastdocsaved = doc
        data_saved = measuredFrames === measuredAtSave
    }

    Brivane.DocumentSaver {
        id: documentSaver
        objectName: "documentSaver"
        onEnded: recorder.saveEnded(document, ok, reason)
    }

    // --- re-analysis --------------------------------------------------------------------------
    // A document's per-frame list into the screen's (the lists' own copy takes no QML argument).
    function copyList(target, source) {
        target.clear()
        for (var i = 0; i < source.listSize(); ++i) {
            var v = source.at(i)
            if (v !== undefined && v !== null)
                target.insert(v, i / target.fps)
        }
    }

    function reAnalysisInit() {
        var doc = CAR.currentStudy ? CAR.currentStudy.getDocumentFromId(docToReAnalizeID) : null
        if (!doc) {
            console.log("document to re-analyse not found: " + docToReAnalizeID)
            return
        }
        reAnalysedDocument = doc
        doc.imtEditing = []
        player.seekTo(reAnalizeTime)
        instantDiameterData.copyFrom(doc.instantDiameter)
        imtData.copyFrom(doc.imt)
        copyList(diameterRects, doc.roisDiameter)
        copyList(diameterPointsLI, doc.pointsDiameterLI)
        copyList(diameterPointsMA, doc.pointsDiameterMA)
        copyList(diameterCalibrationLines, doc.calibrationLines)
        copyList(centerPoints, doc.centerPoints)
        var flat = []
        for (var i = 0; i < doc.pulses.length; ++i)
            flat.push(doc.pulses[i][0], doc.pulses[i][1])
        pulses = flat
        windowedPulses = flat
        systolicPressure = doc.systolicPressure
        diastolicPressure = doc.diastolicPressure
        setupPanel.setDuration(doc.maxDuration)
        var frame = diameterRects.frameFromTime(reAnalizeTime)
        var r = Logic.nearestStored(diameterRects, frame)
        if (r >= 0) {
            diameterRoi.setRectExt(diameterRects.at(r))
            diameterRoi.state = AbstractROI.NORMAL
            diameterRoi.visible = true
            diameterRoi.initialized = true
            diameterRoi.testValidity()
        }
        var c = Logic.nearestStored(diameterCalibrationLines, frame)
        if (c >= 0) {
            var line = diameterCalibrationLines.at(c)
            setupPanel.setCalibrationLength(line.logicalLength)
            diameterCalibrationLine.setFromPoints(line.p0, line.p1)
        }
        diameterPanel.fixIntervals(doc.pulses, doc.endTime)
        diameterPanel.restore()
        data_void = false
        data_saved = true
    }

    function applyDicomCalibration() {
        var calibration = Logic.dicomCalibration(dicom_data)
        if (calibration) {
            setupPanel.setCalibrationLength(calibration.length)
            diameterCalibrationLine.setFromPoints(calibration.p0, calibration.p1)
            diameterCalibrationLine.setValue(calibration.value)
        }
        dicom_data = null
    }

    function frameArrived() {
        framesReceived += 1
        if (framesReceived !== 2)
            return
        if (reAnalysisPending) {
            reAnalysisPending = false
            reAnalysisInit()
        } else if (dicom_data) {
            applyDicomCalibration()
        }
    }

    // --- the ROI and the calibration to the plug-in -------------------------------------------
    LMV_CAR_RoiHandOff {
        id: roiHandOff
        onHandingOver: recorder.clearShownResults()
    }

    Timer {
        id: displayTimer
        interval: 1000
        repeat: true
        running: true
        onTriggered: {
            diameterDisplay = Logic.displayText(instantDiameter)
            imtDisplay = Logic.displayText(imt)
        }
    }

    Timer {
        id: playLater
        interval: 400
        onTriggered: player.play()
    }

    Connections {
        target: CAR
        // A result measured before the last change of region, calibration, threshold or frame
        // rate may come after the new setup's own: neither shown nor recorded.
        function onDiameterReady(results) {
            if (CAR.isCurrentSetup(results.setup))
                recorder.onResults(results, CAR.isCurrentTracking(results.tracking))
        }
    }

    Connections {
        target: playerContainer
        ignoreUnknownSignals: true
        function onFrameReceived() { recorder.frameArrived() }
        function onVideoRestarted() { if (!online) recorder.clearRecordedData() }
        function onEndOfVideoReached() {
            if (!online && dataRecHasStarted) {
                player.pause()
                recorder.endRecording()
            }
        }
    }

    Connections {
        target: online && player ? player.processor : null
        ignoreUnknownSignals: true
        function onRecordingFailed() { recorder.recordingFailed() }
    }

    // A file played from elsewhere than where the recording stands starts it anew.
    Connections {
        target: online ? null : player
        ignoreUnknownSignals: true
        function onSeeked() {
            recorder.clearRecordedData()
            processingStartFrame = -2
        }
        function onSteppedBackward() {
            recorder.clearRecordedData()
            processingStartFrame = -2
        }
        function onSteppedForward() { recorder.clearRecordedData() }
        function onPlayedAfterPause() { recorder.clearRecordedData() }
        function onPlayedAfterStop() { recorder.clearRecordedData() }
    }
}
