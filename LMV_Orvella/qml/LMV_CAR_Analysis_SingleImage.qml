import QtQuick 2.15
import Brivane 1.0
import LMVCommon 1.0
import ROIs 1.0

import "LMV_CAR_Cineloop.js" as Cineloop
import "LMV_CAR_CineloopHelp.js" as CineloopHelp
import "LMV_CAR_SingleImage.js" as Logic

// The carotid single-image analysis: one still (an image file, a frame of a video, or a frozen live
// frame) measured by the plug-in "CAR" as far-wall IMT and lumen diameter inside an ROI (an IMT
// document), and as plaques between two traced vessel borders (a Plaque document). Layout and
// bindings here; the plaque tools in LMV_Carotid_Plaques, decisions in LMV_CAR_SingleImage.js.
Rectangle {
    id: carotidAnalysis

    // Set by the shell when it loads the screen.
    property string sourceMode: "OFFLINE"
    property bool fromVideo: true
    property var dicom_data: null
    property bool reAnalizeMode: false
    property int docToReAnalizeID: -1
    property real reAnalizeTime: 0
    property rect cropArea: Qt.rect(0, 0, 0, 0)
    property var grabberDevice: null

    // The screen's name (the information pop-up shows it).
    readonly property string title: qsTr("Single Image - Analysis")
    readonly property bool online: sourceMode === "ONLINE"
    readonly property bool imageSource: !online && !fromVideo
    readonly property real videoFps: player && player.videoFps > 0 ? player.videoFps : 25

    // The plug-in's results for the current image, and their texts.
    property real instantDiameter: nullValue
    property real imt: nullValue
    property real imtMax: nullValue
    property real imtMin: nullValue
    property real imtStd: nullValue
    property string diameterDisplay: "-.--"
    property string imtDisplay: "-.---"
    property string imtMaxDisplay: "-.---"
    property string imtMinDisplay: "-.---"
    property string imtStdDisplay: "-.---"
    readonly property real nullValue: valueCheck.nullValue()

    // The plaque results (LMV_Carotid_Plaques fills them).
    property string plaqueMinDiameter: "-.--"
    property string plaqueMaxDiameter: "-.--"
    property string plaqueLinearStenosis: "-.-"
    property string plaqueAreaStenosis: "-.-"
    property string plaqueArea: "-.-"
    property string plaquePerimeter: "-.-"
    property string plaqueMean: "-.-"
    property string plaqueStdDev: "-.-"
    property string plaqueSkewness: "-.--"
    property string plaqueKurtosis: "-.--"
    property string plaqueBlackValue: "---"
    property string plaqueWhiteValue: "---"
    property string plaqueNumber: ""

    property int imtThreshold: CAR.imtThreshold
    property bool global_cannot_save: false
    // The logged operator may write the archive (read once: it cannot change under the screen).
    property bool canWrite: authenticationManager.canWriteArchives()
    property var lastdocsaved: null
    property var currentSettings: CAR.getPluginSettings()
    property bool viewSetupPanel: true
    property bool processedImage: false
    property int frameNumber: 0
    property int framesReceived: 0
    property var reAnalysedDocument: null
    property bool reAnalysisPending: false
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
    readonly property var player: playerContainer && playerContainer.mediaController ? playerContainer.mediaController : null
    property alias mediaPanel: playerArea
    readonly property var canvas: playerArea.canvas
    readonly property alias setupPanel: setupPanelItem
    readonly property alias popups: popupsItem
    readonly property alias statusBar: statusBarItem
    readonly property alias resultsArea: resultsAreaItem
    readonly property var plaquesTools: setupPanelItem.plaques

    readonly property bool bMode_LineCreation: diameterCalibrationLineSelector !== null && diameterCalibrationLineSelector.enabled
    readonly property bool bMode_LineEdit: diameterCalibrationLine !== null && diameterCalibrationLine.inEditing
    readonly property bool bMode_RoiCreation: diameterRoi !== null && diameterRoi.state === AbstractROI.CREATION
    readonly property bool bMode_RoiEdit: diameterRoi !== null && diameterRoi.state === AbstractROI.EDITING
    readonly property bool plaque_border1Edit: canvas !== null && canvas.drawingBorder0 === true
    readonly property bool plaque_border2Edit: canvas !== null && canvas.drawingBorder1 === true
    readonly property bool plaque_plaqueEdit: canvas !== null && canvas.drawingPlaque === true
    readonly property bool plaque_videoEdit: canvas !== null && canvas.inEditing
    readonly property bool plaqueDrawing: plaque_border1Edit || plaque_border2Edit || plaque_plaqueEdit
    readonly property bool lineRoiCreation: bMode_LineCreation || bMode_RoiCreation
    readonly property bool lineRoiEdit: bMode_LineEdit || bMode_RoiEdit
    readonly property bool videoEditMode: lineRoiCreation || lineRoiEdit || plaqueDrawing || plaque_videoEdit
    readonly property bool inEditing: setupPanel.pageEditing
    readonly property bool calibrationValid: diameterCalibrationLine !== null && diameterCalibrationLine.valid
    readonly property bool roiValid: diameterRoi !== null && diameterRoi.valid
    readonly property bool recReady: calibrationValid
    readonly property bool playing: player !== null && player.playbackState !== undefined && (player.playbackState, player.isPlaying())
    readonly property bool unsavedIMT: Logic.unsavedImt(roiValid, imtMeasured, diameterRoi !== null && diameterRoi.modified,
                                                        processedImage)
    readonly property bool unsavedPlaque: Logic.unsavedPlaque(canvas !== null && canvas.centerLine !== null,
                                                              canvas !== null && canvas.modified)
    // A diameter or an IMT measured on this image: without either there is nothing to save.
    readonly property bool imtMeasured: valueCheck.isValid(instantDiameter) || valueCheck.isValid(imt)
    // Why Save cannot save ("" when it can), besides the account and the values being edited.
    readonly property string saveRefusal: Logic.saveRefusal({
        page: setupPanel.currentPage, drawing: videoEditMode, editing: inEditing, playing: playing,
        roiValid: roiValid, measured: imtMeasured, unsavedImt: unsavedIMT,
        hasCenterLine: canvas !== null && canvas.centerLine !== null, unsavedPlaque: unsavedPlaque,
        reason: playerArea.missingReason })
    readonly property bool saveDisarmed: !canWrite || global_cannot_save || saveRefusal !== ""
    readonly property string documentType: setupPanel.currentPage === Logic.pagePlaques ? CAR.documentTypeCarotidPlaques()
                                                                                         : CAR.documentTypeCarotidImage()

    // What Logout and Quit would lose (the main window's question says it first).
    readonly property string quitWarning: Logic.unsavedText(unsavedIMT, unsavedPlaque)

    // The review-documents pop-up asks before it leaves unsaved data.
    function isDataSaved() { return !unsavedIMT && !unsavedPlaque }

    // --- drawing --------------------------------------------------------------------------------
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
        if (plaque_border1Edit || plaque_border2Edit) {
            canvas.deselectAll()
            canvas.reset()
        } else if (plaque_plaqueEdit) {
            canvas.abortPlaqueCreation()
            canvas.numPlacche = Math.max(0, canvas.numPlacche - 1)
            canvas.drawingPlaque = false
        } else if (activeSelector === diameterRoi) {
            diameterRoi.reset()
        } else {
            diameterCalibrationLineSelector.enabled = false
        }
        activeSelector = null
    }

    function drawingTitle() {
        if (bMode_LineCreation)
            return qsTr("Trace the calibration line")
        if (bMode_RoiCreation)
            return qsTr("Trace the B-Mode ROI")
        if (plaque_border1Edit)
            return qsTr("Trace the first border")
        if (plaque_border2Edit)
            return qsTr("Trace the second border")
        if (plaque_plaqueEdit)
            return qsTr("Trace a plaque")
        return ""
    }

    // The tools of a setup page over the image: the ROI and the wall overlays on the IMT page, the
    // plaque canvas on the plaque page.
    function showTools(page) {
        var tools = Logic.toolsOf(page)
        if (diameterRoi)
            diameterRoi.visible = tools.roi
        if (diameterOverlayLI)
            diameterOverlayLI.visible = tools.roi
        if (diameterOverlayMA)
            diameterOverlayMA.visible = tools.roi
        if (guiCenterPoints)
            guiCenterPoints.visible = tools.roi
        if (canvas)
            canvas.visible = tools.canvas
    }

    // --- results --------------------------------------------------------------------------------
    function onResults(r) {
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
        instantDiameter = r.diameter
        imt = r.imt
        imtMax = r.imtMax
        imtMin = r.imtMin
        imtStd = r.imtStd
        // A still image's numbers are shown at once; a playing clip's at the display's pace.
        if (!playing)
            refreshDisplays()
    }

    // A new ROI or calibration is being measured: the numbers of the last one leave the screen
    // (and Save waits for the new ones).
    function clearResults() {
        instantDiameter = nullValue
        imt = nullValue
        imtMax = nullValue
        imtMin = nullValue
        imtStd = nullValue
        refreshDisplays()
    }

    function refreshDisplays() {
        var texts = Logic.imtTexts({ instantDiameter: instantDiameter, imt: imt, imtMax: imtMax, imtMin: imtMin, imtStd: imtStd },
                                   function(v) { return valueCheck.isValid(v) })
        diameterDisplay = texts.diameterDisplay
        imtDisplay = texts.imtDisplay
        imtMaxDisplay = texts.imtMaxDisplay
        imtMinDisplay = texts.imtMinDisplay
        imtStdDisplay = texts.imtStdDisplay
    }

    function frameArrived() {
        processedImage = false
        framesReceived += 1
        if (framesReceived === 2 && fromVideo && !online && dicom_data)
            applyDicomCalibration()
        if ((imageSource || !playing) && setupPanel.currentPage === Logic.pagePlaques && plaquesTools)
            plaquesTools.performComputation()
    }

    function applyDicomCalibration() {
        var calibration = Cineloop.dicomCalibration(dicom_data)
        if (calibration) {
            setupPanel.setCalibrationLength(calibration.length)
            diameterCalibrationLine.setFromPoints(calibration.p0, calibration.p1)
            diameterCalibrationLine.setValue(calibration.value)
        }
        dicom_data = null
    }

    // --- saving ---------------------------------------------------------------------------------
    // A contour as a plain list of points, as the document's data file stores it.
    function pointList(contour) {
        var list = []
        for (var i = 0; contour && i < contour.length; ++i)
            list.push(Qt.point(contour[i].x, contour[i].y))
        return list
    }

    // The view is grabbed first (the document's picture, stored in the player without the ROI
    // frame), then the document is made and saved.
    function saveDocument() {
        if (saveDisarmed)
            return
        var area = playerContainer.mediaContainerArea
        var res = mediaPanel.aWorkAreaVP ? mediaPanel.aWorkAreaVP.resolution : Qt.size(0, 0)
        if (!area || area.width <= 0 || area.height <= 0 || res.width <= 0) {
            createAndSaveDocument()
            return
        }
        var w = Math.round(res.width)
        var h = Math.round(res.width * area.height / area.width)
        area.grabToImage(function(result) {
            playerContainer.storeImage(result.image, w, h, false, 0, 0, 0, 0)
            carotidAnalysis.createAndSaveDocument()
        }, Qt.size(w, h))
    }

    function setCalibrationOf(doc) {
        var line = diameterCalibrationLine
        doc.setCalibrationLine(line.getBegin(), line.getEnd())
        doc.calibrationLogicalLength = line.logicalLength
        doc.calibrationValue = line.value
    }

    function createAndSaveDocument() {
        var plaquePage = setupPanel.currentPage === Logic.pagePlaques
        var doc
        if (reAnalizeMode && reAnalysedDocument) {
            console.debug("overwrite existing document!")
            doc = reAnalysedDocument
        } else {
            console.debug("creating new document")
            doc = CAR.createPluginStudyDocument(documentType)
        }
        var user = authenticationManager.getLoggedUser()
        if (user) {
            if (doc !== reAnalysedDocument)
                doc.creator_id = user.id
            doc.last_modifier_id = user.id
        }
        if (!plaquePage) {
            doc.meanDiameter = instantDiameter
            doc.meanIMT = imt
            doc.maxIMT = imtMax
            doc.minIMT = imtMin
            doc.stdDevIMT = imtStd
            doc.roiDiameter = diameterRoi.getRectExt()
            doc.pointsDiameterLI = pointList(diameterOverlayLI.pointList)
            doc.pointsDiameterMA = pointList(diameterOverlayMA.pointList)
            setCalibrationOf(doc)
            doc.centerPoint0 = guiCenterPoints.point0
            doc.centerPoint1 = guiCenterPoints.point1
        } else {
            var result = plaquesTools.performComputation()
            setCalibrationOf(doc)
            doc.border0 = canvas.bordo0.polygon()
            doc.border1 = canvas.bordo1.polygon()
            doc.centerLine = canvas.centerLine.polygon()
            var minDiameter = result ? result.getDiameterMin() : nullValue
            var maxDiameter = result ? result.getDiameterMax() : nullValue
            doc.minDiam = Logic.diameterMissing(minDiameter) ? nullValue : minDiameter
            doc.maxDiam = Logic.diameterMissing(maxDiameter) ? nullValue : maxDiameter
            doc.stenosi = result ? result.getStenosi() : -1
            doc.stenosiCirc = result ? result.getStenosiCirc() : -1
            doc.blackValue = result ? result.getBlackValue() : -1
            doc.whiteValue = result ? result.getWhiteValue() : -1
            doc.plaques = canvas.plaquesData()
        }
        doc.picture = playerContainer.getStoredImage()
        var outcome = null
        if (doc === reAnalysedDocument) {
            // Updated in place: the archive keeps its row, tag links and files.
            outcome = SaveUtils.saveDocumentWithTags(doc, popups.tagsArea.tagIds())
        } else {
            doc.id = -1
            var study = CAR.currentStudy
            study.addDocument(doc)
            var frameFile = null
            if (!imageSource) {
                frameFile = attachFrame(doc)
                if (!frameFile)
                    outcome = { "ok": false, "reason": qsTr("The image could not be written to the study's folder.") }
            } else {
                doc.addFile(CAR.currentStudyFile)
            }
            if (!outcome) {
                if (!study.save())
                    outcome = { "ok": false, "reason": SaveUtils.reasonText(study.lastError()) }
                else
                    outcome = SaveUtils.saveDocumentWithTags(doc, popups.tagsArea.tagIds())
            }
            if (!outcome.ok) {
                // Nothing of the failed save stays: the document, nor the frame's image file.
                study.removeDocument(doc)
                if (frameFile)
                    study.removeFile(frameFile)
            }
        }
        if (!outcome.ok) {
            // The analysis stays unsaved and Save stays armed.
            console.warn("the document was not saved: " + outcome.reason)
            popups.showSaveFailure(outcome.reason)
            return null
        }
        if (plaquePage)
            canvas.modified = false
        else
            diameterRoi.modified = false
        lastdocsaved = doc
        processedImage = true
        return doc
    }

    // A frame of a video is saved as a new file of the study (numbered by frameNumber) and
    // attached to the document: that file, or null when the image could not be written.
    function attachFrame(doc) {
        frameNumber += 1
        var prefix = CAR.currentStudyFile ? CAR.currentStudyFile.namePrefix : ""
        var file = CAR.currentStudy.addStudyFile(Logic.frameFileName(online, prefix, frameNumber))
        var path = CAR.currentStudy.filePath(file.computePath())
        if (path === "" || !doc.saveImage(playerContainer.getImage(), path)) {
            console.log("Error while saving current image")
            CAR.currentStudy.removeFile(file)
            return null
        }
        doc.addFile(file)
        return file
    }

    // --- re-analysis ----------------------------------------------------------------------------
    function reAnalysisInit() {
        var doc = CAR.currentStudy ? CAR.currentStudy.getDocumentFromId(docToReAnalizeID) : null
        if (!doc) {
            console.log("document to re-analyse not found: " + docToReAnalizeID)
            return
        }
        reAnalysedDocument = doc
        setupPanel.setCalibrationLength(doc.calibrationLogicalLength)
        diameterCalibrationLine.setFromPoints(doc.getCalibrationLineP1(), doc.getCalibrationLineP2())
        diameterCalibrationLine.setValue(doc.calibrationValue)
        if (doc.getDocumentType() === CAR.documentTypeCarotidImage()) {
            setupPanel.panelConfig = 0
            setupPanel.goTo(Logic.pageImt)
            instantDiameter = doc.meanDiameter
            imt = doc.meanIMT
            imtMax = doc.maxIMT
            imtMin = doc.minIMT
            imtStd = doc.stdDevIMT
            refreshDisplays()
            guiCenterPoints.point0 = doc.centerPoint0
            guiCenterPoints.point1 = doc.centerPoint1
            diameterOverlayLI.pointList = doc.pointsDiameterLI
            diameterOverlayMA.pointList = doc.pointsDiameterMA
            diameterRoi.setRectExt(doc.roiDiameter)
            diameterRoi.state = AbstractROI.NORMAL
            diameterRoi.visible = true
            diameterRoi.initialized = true
            diameterRoi.testValidity()
            diameterRoi.modified = false
        } else {
            setupPanel.panelConfig = 1
            setupPanel.goTo(Logic.pagePlaques)
            plaquesTools.loadDocument(doc)
        }
        processedImage = true
    }

    function start() {
        reAnalysisPending = reAnalizeMode
        if (diameterRoi)
            diameterRoi.reset()
        CAR.resetProcessing(CAR.modalityCarotidSingleImage())
        if (!imageSource)
            CAR.fps = videoFps
        showTools(setupPanel.currentPage)
    }

    // The setup panel exists: a re-analysis restores its document, an image with DICOM data gets
    // its calibration.
    function setupReady() {
        if (reAnalysisPending) {
            reAnalysisPending = false
            reAnalysisInit()
        } else if (imageSource && dicom_data) {
            applyDicomCalibration()
        }
    }

    // --- leaving --------------------------------------------------------------------------------
    function leave(destination) {
        if (destination === "home")
            mainItem.showDashboardScreen()
        else
            mainItem.showArchiveScreenAndOpenStudy(CAR.currentStudy ? CAR.currentStudy.id : -1)
    }

    function askLeave(destination) {
        if (unsavedIMT || unsavedPlaque)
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
                                                         forceModality: true, modalities: ["SingleImage"] })
        if (window)
            window.show()
    }

    function runOrFreeze() {
        if (!player)
            return
        if (playing)
            player.freeze()
        else
            player.run()
    }

    color: "#0d0d0d"
    onImtThresholdChanged: if (CAR.imtThreshold !== imtThreshold) CAR.imtThreshold = imtThreshold
    onVideoFpsChanged: if (!imageSource) CAR.fps = videoFps
    onBMode_LineCreationChanged: if (!bMode_LineCreation && activeSelector === diameterCalibrationLineSelector) activeSelector = null

    LMV_CAR_GlobalStyle { id: carGlobalStyle }
    GraphValues { id: valueCheck }
    LMV_CAR_RoiHandOff {
        id: handOff
        objectName: "roiHandOff"
        onHandingOver: carotidAnalysis.clearResults()
    }

    LMV_CAR_StatusBar {
        id: statusBarItem
        objectName: "statusBar"
        anchors.left: parent.left
        anchors.right: parent.right
        plugin: CAR
        analysisControls: false
        title: popups.tagsArea.visible ? qsTr("Tags management")
             : popups.presetInterface.visible ? qsTr("Presets management")
             : setupPanel.pageTitle
        drawingTitle: carotidAnalysis.drawingTitle()
        tagCount: popups.tagsArea.selectedTags.length
        documentCount: popups.reviewPanel.documentCount
        newSourceShown: !reAnalizeMode && typeof settingsManager !== "undefined"
                        && settingsManager.getConfigSettingValue("ENABLE_ADD_SOURCE") === true
        newSourceTooltip: qsTr("New video/image")
        reviewShown: !reAnalizeMode
        saveDisarmed: carotidAnalysis.saveDisarmed
        saveTooltip: canWrite ? qsTr("Save the document") : SaveUtils.readOnlyText()
        runFreezeShown: online
        livePlaying: playing
        onAppIconClicked: popups.showInfo()
        onHomeClicked: carotidAnalysis.askLeave("home")
        onArchiveClicked: carotidAnalysis.askLeave("archive")
        onNewSourceClicked: (unsavedIMT || unsavedPlaque) ? popups.newSourceDialog.open() : carotidAnalysis.openNewSource()
        onTagsClicked: popups.tagsArea.open()
        onPresetsClicked: {
            presets.updatePresetsList()
            popups.presetInterface.open()
        }
        onSetupClicked: viewSetupPanel = !viewSetupPanel
        onCancelDrawingClicked: carotidAnalysis.cancelDrawing()
        onInfoClicked: popups.showHelp()
        onReviewClicked: {
            popups.reviewPanel.listSavedDocuments()
            popups.reviewPanel.open()
        }
        onSaveClicked: carotidAnalysis.saveDocument()
        onSaveRefused: {
            if (!canWrite || global_cannot_save)
                popups.showCannotSave(!canWrite)
            else
                popups.showNotice(carotidAnalysis.saveRefusal)
        }
        onRunFreezeClicked: carotidAnalysis.runOrFreeze()
    }

    LMV_CAR_PlayerArea {
        id: playerArea
        objectName: "mediaPanel"
        anchors.top: statusBar.bottom
        // The setup frame would cover the player's controls. Its place is kept while a drawing hides
        // it, so that the picture does not move under the pointer drawing on it.
        anchors.bottom: viewSetupPanel && !popups.anyOpen ? setupFrame.top : resultsAreaItem.top
        anchors.left: parent.left
        anchors.right: parent.right
        online: carotidAnalysis.online
        newLivePlayer: true
        stillImage: carotidAnalysis.imageSource
        liveControlBar: false
        source: online ? "" : carotidAnalysis.studyFileUrl
        cropArea: carotidAnalysis.cropArea
        grabberDevice: carotidAnalysis.grabberDevice
        onPlayerCreated: carotidAnalysis.framesReceived = 0
    }

    TagsOSD {
        anchors.right: parent.right
        anchors.top: statusBar.bottom
        anchors.margins: 10
        visible: popups.tagsArea.selectedTags.length > 0 && !videoEditMode
        model: popups.tagsArea.selectedTags
    }

    // The results of the page: none for the calibration, the diameter and IMT, or the plaques.
    Rectangle {
        id: resultsAreaItem
        objectName: "resultsArea"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 100
        color: "#FF101010"

        Row {
            objectName: "imtResults"
            anchors.centerIn: parent
            spacing: 6
            visible: setupPanel.currentPage === Logic.pageImt
            LMV_CAR_ReviewResultPanel {
                objectName: "diameterPanel"
                title: qsTr("DIAMETER")
                values: [{ "name": "meanDiameter", "label": qsTr("Mean"), "value": diameterDisplay, "unit": "mm" }]
            }
            LMV_CAR_ReviewResultPanel {
                objectName: "imtPanel"
                title: qsTr("IMT")
                values: [
                    { "name": "meanImt", "label": qsTr("Mean"), "value": imtDisplay, "unit": "mm" },
                    { "name": "minImt", "label": qsTr("Min"), "value": imtMinDisplay, "unit": "mm" },
                    { "name": "maxImt", "label": qsTr("Max"), "value": imtMaxDisplay, "unit": "mm" },
                    { "name": "stdImt", "label": qsTr("Std Dev"), "value": imtStdDisplay, "unit": "mm" }
                ]
            }
        }

        Row {
            objectName: "plaqueResults"
            anchors.centerIn: parent
            spacing: 6
            visible: setupPanel.currentPage === Logic.pagePlaques
            LMV_CAR_ReviewResultPanel {
                objectName: "plaqueDiameterPanel"
                title: qsTr("DIAMETER")
                values: [
                    { "name": "minDiameter", "label": qsTr("Min"), "value": plaqueMinDiameter, "unit": "mm" },
                    { "name": "maxDiameter", "label": qsTr("Max"), "value": plaqueMaxDiameter, "unit": "mm" }
                ]
            }
            LMV_CAR_ReviewResultPanel {
                objectName: "stenosisPanel"
                title: qsTr("STENOSIS")
                values: [
                    { "name": "linearStenosis", "label": qsTr("Linear"), "value": plaqueLinearStenosis, "unit": "%" },
                    { "name": "areaStenosis", "label": qsTr("Area"), "value": plaqueAreaStenosis, "unit": "%" }
                ]
            }
            LMV_CAR_ReviewResultPanel {
                objectName: "plaquePanel"
                title: qsTr("PLAQUE") + " " + plaqueNumber
                subtitle: qsTr("Black") + ": " + plaqueBlackValue + " " + qsTr("White") + ": " + plaqueWhiteValue
                values: [
                    { "name": "plaqueArea", "label": qsTr("Area"), "value": plaqueArea, "unit": "mm<sup>2</sup>" },
                    { "name": "plaquePerimeter", "label": qsTr("Perimeter"), "value": plaquePerimeter, "unit": "mm" },
                    { "name": "plaqueMean", "label": qsTr("Mean"), "value": plaqueMean, "unit": "" },
                    { "name": "plaqueStdDev", "label": qsTr("Std Dev"), "value": plaqueStdDev, "unit": "" },
                    { "name": "plaqueSkewness", "label": qsTr("Skewness"), "value": plaqueSkewness, "unit": "" },
                    { "name": "plaqueKurtosis", "label": qsTr("Kurtosis"), "value": plaqueKurtosis, "unit": "" }
                ]
            }
        }
    }

    LMV_CAR_SetupFrame {
        id: setupFrame
        objectName: "setupFrame"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: resultsAreaItem.top
        panel: setupPanel
        visible: opacity > 0
        opacity: viewSetupPanel && !lineRoiCreation && !plaqueDrawing && !popups.anyOpen ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        LMV_CAR_SetupPanel_SingleImage {
            id: setupPanelItem
            objectName: "setupPanel"
            anchors.fill: parent
            online: carotidAnalysis.online
            onPageShown: carotidAnalysis.showTools(page)
            Component.onCompleted: Qt.callLater(carotidAnalysis.setupReady)
        }
    }

    // Why the plaque being placed did not take the last click; the setup frame is hidden meanwhile.
    WarningMessage {
        id: plaqueRefusal
        objectName: "plaqueRefusal"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: resultsAreaItem.top
        height: 90
        z: 5
        accentColor: "yellow"
        visible: plaque_plaqueEdit && plaquesTools !== null && plaquesTools.refusal !== ""
        message: plaquesTools ? plaquesTools.refusal : ""
    }

    Timer {
        id: displayTimer
        interval: 200
        repeat: true
        running: true
        onTriggered: carotidAnalysis.refreshDisplays()
    }

    LMV_CAR_Presets {
        id: presets
        modality: CAR.modalityCarotidSingleImage()
        withDuration: false
        presetView: popups.presetInterface.presetView
    }

    LMV_CAR_AnalysisPopups {
        id: popupsItem
        documentType: carotidAnalysis.documentType
        modality: CAR.modalityCarotidSingleImage()
        cineloop: false
        presets: presets
        helpTitle: setupPanel.pageTitle
        helpModel: Logic.helpFor(setupPanel.currentPage, online, { calibration: CineloopHelp.calibrationSection(),
                                                                   roi: CineloopHelp.roiSection(),
                                                                   sensitivity: CineloopHelp.sensitivitySection() })
        unsavedText: Logic.dialogText(Logic.exitText(unsavedIMT, unsavedPlaque))
        newSourceTitle: Logic.newSourceTitle()
        newSourceText: Logic.newSourceText()
        onExitConfirmed: carotidAnalysis.leave(destination)
        onNewSourceConfirmed: carotidAnalysis.openNewSource()
    }

    Connections {
        target: CAR
        // A result of a region, calibration or threshold changed since is not shown.
        function onDiameterReady(results) { if (CAR.isCurrentSetup(results.setup)) carotidAnalysis.onResults(results) }
    }

    Connections {
        target: playerContainer
        ignoreUnknownSignals: true
        function onFrameReceived() { carotidAnalysis.frameArrived() }
        function onPlayerPaused() {
            if (setupPanel.currentPage === Logic.pagePlaques && plaquesTools)
                plaquesTools.performComputation()
        }
    }

    // Escape leaves a drawing as "Cancel the current operation" does.
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: carotidAnalysis.lineRoiCreation || carotidAnalysis.plaqueDrawing
        onActivated: carotidAnalysis.cancelDrawing()
    }

    // A file played from elsewhere than the frame being tracked: tracking starts anew.
    Connections {
        target: !online && fromVideo ? player : null
        ignoreUnknownSignals: true
        function onSeeked() { CAR.restartDiameter() }
        function onSteppedBackward() { CAR.restartDiameter() }
    }

    // The shell's quit pauses a playing clip.
    Connections {
        target: typeof quitAction !== "undefined" ? quitAction : null
        ignoreUnknownSignals: true
        function onTriggered() { if (!online && player && player.isPlaying()) player.pause() }
    }

    Component.onCompleted: {
        // A developer build may open a fixed starting video instead of the study's.
        if (!online && fromVideo && typeof settingsManager !== "undefined"
                && settingsManager.getConfigSettingValue("START_CAR_SI_OFFLINE") === true)
            studyFileUrl = "file:" + settingsManager.getStartingFile()
        else if (CAR.currentStudyFile)
            studyFileUrl = CAR.currentStudyFile.fileUrl()
        start()
    }
}
