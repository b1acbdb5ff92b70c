import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Brivane 1.0
import ROIs 1.0
import LMVCommon 1.0
import "carReviewLogic.js" as Logic

// The review of a stiffness-and-IMT document over its clip: the diameter curve with its heart
// cycles, the IMT curve, the per-frame overlays over the video and the data panel. Heart cycles
// are switched off and on in the diameter curve, stretches of the IMT curve are cut (undo, redo,
// restore), the pressures are typed; every change recomputes the document's results at once.
// They reach the archive only when the operator saves.
LMV_CAR_ReviewFrame {
    id: carotidReview

    property GraphValues instantDiameterData: GraphValues {}
    property GraphValues imtData: GraphValues {}
    property var diameterRects: null
    property var diameterPointsLI: null
    property var diameterPointsMA: null
    property var diameterCalibrationLines: null
    property var centerPoints: null
    property var pulses: []
    property real calibrationValue: 0
    readonly property real endTime: currentDocument ? currentDocument.endTime : 0

    property var visualizedPulseIntervals: []
    property var visualizedMinMax: []
    property var visualizedIntervalsIndices: []

    // The heart cycles the document's results are computed from: the cycles left on whose start
    // and peak have a diameter (the document counts them as it recomputes).
    readonly property int validHeartCycles: currentDocument ? currentDocument.validHeartCycles : 0
    property bool noValidHeartCycles: false
    property bool fewValidHeartCycles: false
    property bool noValidImtValues: false
    property bool fewValidImtValues: false
    // Why the IMT warning is shown (empty without a warning).
    property string imtWarningText: ""

    property bool modified_pressure: dataPanel.pressurePanel.modified_pressure
    property bool modified_meanDiameterGraph: false
    property bool modified_imtGraph: false

    property bool editAction: false
    property bool eyeAction: false
    property alias player: videoPlayer.mediaController
    property alias videoPlayer: videoPlayer
    property alias diameterGraph: diameterGraph
    property alias imtGraph: imtGraph
    property alias dataPanel: dataPanel
    property Item workArea: null
    property Item guiDiameterRoi: null

    title: qsTr("Stiffness and IMT - Review")
    extraModified: modified_pressure || modified_meanDiameterGraph || modified_imtGraph
    saveBlockedReason: dataPanel.pressurePanel.refusedValues ? dataPanel.pressurePanel.refusedReason : ""
    dataExports: true
    reAnalyseFromVideo: true
    reAnalyseModality: typeof CAR !== "undefined" ? CAR.getPluginModalities()[0] : ""
    reAnalyseTime: endTime
    state: "default"
    infoSections: [
        { "section": qsTr("CHARTS"),
          "content": qsTr("You can use the Cut function to remove diameter or IMT values that are considered outliers.") + " "
                     + qsTr("For the diameter, click the Cut button, and then click the heart cycle that you want to delete in the diameter chart.") + " "
                     + qsTr("For the IMT, click the Cut button, and then click the IMT chart and drag horizontally.") + "<br>"
                     + qsTr("Click Undo/Redo to undo/redo changes, click Restore to restore the original data.") + "<br><br>"
                     + qsTr("Click the Cursor button to enable a time cursor that is synchronised with the video clip.") },
        { "section": qsTr("DATA PANEL"),
          "content": qsTr("Mean IMT [mm]: averaged value of the data in the IMT Chart.") + "<br>"
                     + qsTr("IMT Minimum/Maximum/Std Dev [mm]: Minimum/Maximum/Standard Deviation of the data in the IMT Chart.") + "<br><br>"
                     + qsTr("Mean diameter [mm]: averaged value of the data present in the Diameter chart.") + "<br>"
                     + qsTr("Systolic/Diastolic diameter [mm]: average value of the systolic/diastolic diameters present in the Diameter chart.") + "<br><br>"
                     + qsTr("Blood pressure [mmHg]: diastolic pressure and systolic pressure.") + "<br><br>"
                     + qsTr("Distension [mm]: stroke change in diameter.") + "<br>"
                     + qsTr("Compliance [10<sup>-6</sup>·m<sup>2</sup>·kPa<sup>-1</sup>]: absolute change in lumen area for a given pressure change.") + "<br>"
                     + qsTr("Distensibility [10<sup>-3</sup>· kPa<sup>-1</sup>]: relative change in lumen area during systole for a given pressure change.") + "<br>"
                     + qsTr("Carotid Stiffness [m·s<sup>-1</sup>]: stiffness value computed by Bramwell-Hill equation.") + "<br>"
                     + qsTr("Young’s modulus [kPa]: Young’s elastic modulus.") }
    ]

    // --- the document and its recomputation ------------------------------------------------------

    function loadFromDocument(doc) {
        instantDiameterData.copyFrom(doc.instantDiameter)
        imtData.copyFrom(doc.imt)
        diameterRects = doc.roisDiameter
        diameterPointsLI = doc.pointsDiameterLI
        diameterPointsMA = doc.pointsDiameterMA
        diameterCalibrationLines = doc.calibrationLines
        centerPoints = doc.centerPoints
        calibrationValue = doc.calibrationValue
        pulses = doc.pulses
        var editing = doc.imtEditing
        for (var i = 0; i < editing.length; ++i)
            imtGraph.deleteInterval([editing[i][0], editing[i][1]])
        for (var j = 0; j < pulses.length; ++j) {
            var p = pulses[j]
            if (Logic.isCycle(p) && !p[3]) {
                var stretch = Logic.cycleStretch(p, doc.endTime)
                instantDiameterData.deleteIntervalOpenRight(stretch[0], stretch[1])
            }
        }
        updateError()
    }

    // The cycles and IMT cuts go into the document, which recomputes its results.
    function writeChanges() {
        currentDocument.pulses = pulses
        currentDocument.imtEditing = imtGraph.getAppliedHistory()
    }

    function updateValues() {
        if (!currentDocument || !bLoadedDocument)
            return
        writeChanges()
        currentDocument.computeImplicitValues()
        currentDocument.computeResults()
    }

    function updateError() {
        if (!currentDocument)
            return
        var fps = imtData.fps > 0 ? imtData.fps : 25
        var seconds = imtData.countValidData(currentDocument.startTime, currentDocument.endTime) / fps
        var w = Logic.warnings(validHeartCycles, seconds)
        noValidHeartCycles = w.noValidHeartCycles
        fewValidHeartCycles = w.fewValidHeartCycles
        noValidImtValues = w.noValidImtValues
        fewValidImtValues = w.fewValidImtValues
        var start = currentDocument.startTime, end = currentDocument.endTime
        var recorded = currentDocument.imt ? currentDocument.imt.countValidData(start, end) / fps : 0
        var recordedDiameters = currentDocument.instantDiameter
        var diameters = recordedDiameters
                ? recordedDiameters.countValidData(start, end) / (recordedDiameters.fps > 0 ? recordedDiameters.fps : fps) : 0
        imtWarningText = Logic.imtWarningText(recorded, seconds, diameters)
    }

    onValidHeartCyclesChanged: updateError()
    onPulsesChanged: {
        var v = Logic.visualizedCycles(pulses, endTime)
        visualizedPulseIntervals = v.intervals
        visualizedMinMax = v.minMax
        visualizedIntervalsIndices = v.indices
        updateError()
    }

    // A click in Cut mode: the cycle under the time is switched the other way, its stretch of the
    // diameter curve removed or put back.
    function toggleCycleAt(t) {
        var index = Logic.cycleAt(pulses, t, endTime)
        if (index < 0)
            return -1
        var p = pulses[index]
        var stretch = Logic.cycleStretch(p, endTime)
        pulses = Logic.toggledCycles(pulses, index)
        if (p[3]) {
            instantDiameterData.deleteIntervalOpenRight(stretch[0], stretch[1])
            diameterGraph.hoverInterval = -1
        } else {
            instantDiameterData.restoreIntervalOpenRight(stretch[0], stretch[1])
        }
        modified_meanDiameterGraph = true
        diameterGraph.update()
        updateValues()
        return index
    }

    function restoreAll() {
        imtGraph.restore()
        pulses = Logic.allCyclesOn(pulses)
        instantDiameterData.copyFrom(currentDocument.instantDiameter)
        modified_meanDiameterGraph = true
        diameterGraph.update()
        updateValues()
        updateError()
    }

    function setCut(on) {
        editAction = on
        if (on)
            eyeAction = false
    }
    function setCursor(on) {
        eyeAction = on
        if (on)
            editAction = false
    }

    function setPreview() {
        return savePreview(videoPlayer.getImage())
    }

    function pageReady() {
        if (bLoadedDocument || !currentDocument || !(videoPlayer.width > 0 && videoPlayer.height > 0))
            return
        loadFromDocument(currentDocument)
        bLoadedDocument = true
        clearModified()
        showFrame(videoPlayer.mediaController.realPosition)
    }

    onAboutToSave: updateValues()
    onDocumentSaved: {
        if (!ok)
            return
        diameterGraph.flash()
        imtGraph.flash()
    }
    onAboutToExport: if (currentDocument && bLoadedDocument) writeChanges()
    onModificationsCleared: {
        modified_meanDiameterGraph = false
        modified_imtGraph = false
        dataPanel.pressurePanel.modified_pressure = false
    }

    Connections {
        target: carotidReview.currentDocument
        function onSystolicPressureChanged() { carotidReview.updateValues() }
        function onDiastolicPressureChanged() { carotidReview.updateValues() }
    }

    Component.onCompleted: {
        if (currentDocument) {
            videoPlayer.startAt = currentDocument.startTime
            videoPlayer.maxDuration = Math.min(currentDocument.maxDuration, currentDocument.endTime - currentDocument.startTime)
            videoPlayer.source = currentDocument.fileUrl()
        }
        pageReady()
    }

    // --- per-frame overlays over the video -------------------------------------------------------

    function roiItemOfType(type) {
        if (!workArea)
            return null
        return type === 1 ? workArea.ellipse : (type === 2 ? workArea.polygon : workArea.rectangle)
    }

    function showFrame(t) {
        if (!workArea || !diameterRects || !diameterPointsLI)
            return
        var f = diameterRects.frameFromTime(t)
        var rect = t < diameterRects.length() ? diameterRects.at(f) : null
        if (rect && diameterRects.isValid(rect)) {
            var item = roiItemOfType(workArea.rectangle.getVariantType(rect))
            if (guiDiameterRoi && guiDiameterRoi !== item)
                guiDiameterRoi.visible = false
            guiDiameterRoi = item
            item.visible = true
            item.setRectExt(rect)
            item.update()
        } else if (guiDiameterRoi) {
            guiDiameterRoi.visible = false
        }
        workArea.overlayLI.pointList = t < diameterPointsLI.length() ? listOrEmpty(diameterPointsLI, t) : []
        workArea.overlayMA.pointList = diameterPointsMA && t < diameterPointsMA.length() ? listOrEmpty(diameterPointsMA, t) : []
        var stored = centerPoints && t < centerPoints.length() ? centerPoints.at(centerPoints.frameFromTime(t)) : null
        var c = stored && centerPoints.isValid(stored) ? Logic.centresEntry(stored) : null
        workArea.centers.visible = !!c
        if (workArea.centers.visible) {
            workArea.centers.point0 = c.point0
            workArea.centers.point1 = c.point1
        }
        var entry = diameterCalibrationLines && t < diameterCalibrationLines.length()
                    ? diameterCalibrationLines.at(diameterCalibrationLines.frameFromTime(t)) : null
        // An entry that is no line (a corrupted file) shows no line.
        var line = entry && diameterCalibrationLines.isValid(entry) ? Logic.calibrationLineEntry(entry) : null
        workArea.calibrationLine.visible = !!line
        if (workArea.calibrationLine.visible) {
            workArea.calibrationLine.logicalLength = line.logicalLength
            workArea.calibrationLine.setFromPoints(line.p0, line.p1)
            workArea.calibrationLine.value = line.value
        }
    }
    function listOrEmpty(list, t) {
        var v = list.at(list.frameFromTime(t))
        return v && list.isValid(v) ? v : []
    }

    // --- layout ----------------------------------------------------------------------------------

    states: [
        State { name: "default" },
        State {
            name: "enlarged"
            PropertyChanges { target: graphsColumn; visible: false }
            PropertyChanges { target: dataPanel; visible: false }
            PropertyChanges { target: rightColumn; Layout.fillWidth: true }
        }
    ]

    RowLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6

        ColumnLayout {
            id: graphsColumn
            objectName: "graphsColumn"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 350
            spacing: 4

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "black"
                border.width: 1
                border.color: carotidReview.editAction ? "red" : "#333333"

                GraphTitle { text: qsTr("Diameter [mm]") }
                GraphItem {
                    id: diameterGraph
                    objectName: "diameterGraph"
                    anchors.fill: parent
                    anchors.topMargin: 28
                    anchors.margins: 2
                    clip: true
                    values: carotidReview.instantDiameterData
                    visualize: GraphItem.ScrollingVisualize
                    scaling: GraphItem.ComputedOnVisibleScaling
                    interval: carotidReview.currentDocument ? carotidReview.currentDocument.maxDuration : 10
                    color: "white"
                    valueLabelsColor: carGlobalStyle.graphLabelsColor
                    timedIntervals: carotidReview.visualizedPulseIntervals
                    intervalIndices: carotidReview.visualizedIntervalsIndices
                    drawIntervals: carotidReview.editAction
                    drawIntervalsBoundaries: carotidReview.editAction
                    intervalsLabels: false
                    intervalOddColor: "#888899"
                    intervalEvenColor: "#998888"
                    intervalBoundaryColor: "black"

                    function flash() { diameterSaved.restart() }

                    GraphPoints {
                        objectName: "cyclePoints"
                        values: carotidReview.visualizedMinMax
                        evenPointColor: "#33CCFF"
                        oddPointColor: "red"
                    }
                    GraphTooltip {
                        anchors.fill: parent
                        enabled: carotidReview.eyeAction && !carotidReview.editAction
                        visible: enabled
                        targetPlayer: videoPlayer.mediaController
                        verticalBarColor: "yellow"
                        playerLabelColor: "#A0FFFF00"
                        playerPointColor: "#A0FFFF00"
                        decimalDigits: 2
                    }
                    MouseArea {
                        id: cycleArea
                        objectName: "cycleArea"
                        anchors.fill: parent
                        enabled: carotidReview.editAction
                        hoverEnabled: true
                        onPositionChanged: function(mouse) {
                            diameterGraph.hoverInterval = Logic.hoverPosition(carotidReview.pulses, diameterGraph.pxToTime(mouse.x), carotidReview.endTime)
                            diameterGraph.update()
                        }
                        onExited: {
                            diameterGraph.hoverInterval = -1
                            diameterGraph.update()
                        }
                        onClicked: function(mouse) { carotidReview.toggleCycleAt(diameterGraph.pxToTime(mouse.x)) }
                    }
                    SavedFlash { id: diameterSaved; objectName: "diameterSaved" }
                }
            }

            Row {
                objectName: "toolBar"
                Layout.preferredHeight: 40
                spacing: 6
                ReviewToolButton {
                    objectName: "cutButton"; textButton: qsTr("Cut"); checked: carotidReview.editAction
                    onClicked: carotidReview.setCut(!carotidReview.editAction)
                }
                ReviewToolButton {
                    objectName: "undoButton"; textButton: qsTr("Undo"); enabled: imtGraph.canUndo
                    onClicked: imtGraph.undo()
                }
                ReviewToolButton {
                    objectName: "redoButton"; textButton: qsTr("Redo"); enabled: imtGraph.canRedo
                    onClicked: imtGraph.redo()
                }
                ReviewToolButton {
                    objectName: "restoreButton"; textButton: qsTr("Restore")
                    onClicked: carotidReview.restoreAll()
                }
                ReviewToolButton {
                    objectName: "cursorButton"; textButton: qsTr("Cursor"); checked: carotidReview.eyeAction
                    onClicked: carotidReview.setCursor(!carotidReview.eyeAction)
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "black"
                border.width: 1
                border.color: carotidReview.editAction ? "red" : "#333333"

                GraphTitle { text: qsTr("IMT [mm]") }
                EditableGraphItem {
                    id: imtGraph
                    objectName: "imtGraph"
                    anchors.fill: parent
                    anchors.topMargin: 28
                    anchors.margins: 2
                    values: carotidReview.imtData
                    visualize: GraphItem.ScrollingVisualize
                    scaling: GraphItem.ComputedOnVisibleScaling
                    interval: carotidReview.currentDocument ? carotidReview.currentDocument.maxDuration : 10
                    color: "white"
                    valueLabelsColor: carGlobalStyle.graphLabelsColor
                    drawIntervals: false
                    selectionColor: Qt.rgba(1, 0, 0, 0.2)
                    editingEnabled: carotidReview.editAction
                    onEdited: {
                        if (!carotidReview.bLoadedDocument)
                            return
                        carotidReview.modified_imtGraph = true
                        carotidReview.updateValues()
                        carotidReview.updateError()
                    }
                    GraphTooltip {
                        anchors.fill: parent
                        enabled: carotidReview.eyeAction && !carotidReview.editAction
                        visible: enabled
                        targetPlayer: videoPlayer.mediaController
                        verticalBarColor: "yellow"
                        playerLabelColor: "#A0FFFF00"
                        playerPointColor: "#A0FFFF00"
                        decimalDigits: 3
                    }
                }
            }
        }

        ColumnLayout {
            id: rightColumn
            objectName: "rightColumn"
            Layout.fillHeight: true
            Layout.preferredWidth: 450
            Layout.maximumWidth: carotidReview.state === "enlarged" ? 100000 : 450
            spacing: 4

            MediaPanel {
                id: mediaPanel
                objectName: "mediaPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true

                // The document's tags over the video: at the frame's corner they covered the
                // diameter graph's title.
                Binding { target: carotidReview.tagsDisplay; property: "parent"; value: mediaPanel }

                VideoPlayer {
                    id: videoPlayer
                    objectName: "videoPlayer"
                    anchors.fill: parent
                    onWidthChanged: carotidReview.pageReady()
                    onHeightChanged: carotidReview.pageReady()
                    onPositionChanged: function(time) { carotidReview.showFrame(time) }
                    onRightClicked: if (ReviewUtils.canWriteBack(carotidReview.fromArchive, carotidReview.canWrite)) previewMenu.popup()
                    videoAreaLoader.sourceComponent: WorkArea {
                        id: area
                        property alias rectangle: roiRectangle
                        property alias ellipse: roiEllipse
                        property alias polygon: roiPolygon
                        property alias overlayLI: pointsLI
                        property alias overlayMA: pointsMA
                        property alias centers: centerOverlay
                        property alias calibrationLine: calibration
                        objectName: "workArea"
                        targetPlayer: videoPlayer
                        Component.onCompleted: {
                            carotidReview.workArea = area
                            carotidReview.showFrame(videoPlayer.mediaController.realPosition)
                        }
                        // No size until the first frame gives the video's: the region refuses a
                        // place outside the area and the line stays where it was, so the frame's
                        // overlays are set again once the size is known (a first frame at 0 s
                        // brings no position change).
                        onWidthChanged: carotidReview.showFrame(videoPlayer.mediaController.realPosition)
                        onHeightChanged: carotidReview.showFrame(videoPlayer.mediaController.realPosition)

                        ROI_Rectangle { id: roiRectangle; objectName: "roiRectangle"; anchors.fill: parent; visible: false; enabled: false; scaleFactor: area.scaleFactor }
                        ROI_Ellipse { id: roiEllipse; objectName: "roiEllipse"; anchors.fill: parent; visible: false; enabled: false; scaleFactor: area.scaleFactor }
                        ROI_Polygon { id: roiPolygon; objectName: "roiPolygon"; anchors.fill: parent; visible: false; enabled: false; scaleFactor: area.scaleFactor }
                        OverlayDiameter {
                            id: pointsLI
                            anchors.fill: parent
                            pointColor: carGlobalStyle.overlayLIPointColor
                            pointRadius: carGlobalStyle.overlayDiameter_pointRadius
                        }
                        OverlayDiameter {
                            id: pointsMA
                            anchors.fill: parent
                            pointColor: carGlobalStyle.overlayMAPointColor
                            pointRadius: carGlobalStyle.overlayDiameter_pointRadius
                        }
                        OverlayCenterPoints {
                            id: centerOverlay
                            anchors.fill: parent
                            visible: false
                            pointColor: carGlobalStyle.overlayMAPointColor
                            pointRadius: carGlobalStyle.overlayDiameter_pointRadius
                        }
                        CalibrationLine {
                            id: calibration
                            objectName: "calibrationLine"
                            scaleFactor: area.scaleFactor
                            orientation: Qt.Vertical
                            linePosition: Qt.AlignRight
                            unitString: qsTr("mm")
                            showLogicalValue: true
                            logicalLength: 30
                            resizable: false
                            minValue: CAR.diameterCalibrationMin
                            maxValue: CAR.diameterCalibrationMax
                        }
                        // Nothing over the video is edited here; the right button opens the menu.
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.AllButtons
                            onClicked: function(mouse) { if (mouse.button === Qt.RightButton) videoPlayer.rightClicked() }
                        }
                    }
                }

                ButtonSet02 {
                    objectName: "enlargeButton"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 8
                    width: 28
                    height: 28
                    z: 10
                    visible: videoHover.containsMouse || hovered
                    imageSource: carotidReview.state === "enlarged" ? "qrc:/LMV_Common/images/reduce.png" : "qrc:/LMV_Common/images/enlarge.png"
                    tooltipText: carotidReview.state === "enlarged" ? qsTr("Reduce") : qsTr("Enlarge")
                    onClicked: carotidReview.state = carotidReview.state === "enlarged" ? "default" : "enlarged"
                }
                MouseArea {
                    id: videoHover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                    z: 9
                }
                Menu {
                    id: previewMenu
                    objectName: "previewMenu"
                    MenuItem {
                        objectName: "setPreview"
                        text: qsTr("Set this image as preview")
                        onTriggered: carotidReview.setPreview()
                    }
                }
            }

            LMV_CAR_Review_StiffnessDataPanel {
                id: dataPanel
                objectName: "dataPanel"
                Layout.fillWidth: true
                Layout.preferredHeight: 330
                document: carotidReview.currentDocument
                calibrationValue: carotidReview.calibrationValue
                noValidHeartCycles: carotidReview.noValidHeartCycles
                fewValidHeartCycles: carotidReview.fewValidHeartCycles
                noValidImtValues: carotidReview.noValidImtValues
                fewValidImtValues: carotidReview.fewValidImtValues
                imtWarningText: carotidReview.imtWarningText
                popupParent: carotidReview
            }
        }
    }

    // A button of the tool bar under the diameter graph; lit while its tool is on.
    component ReviewToolButton: TextButton {
        property bool checked: false
        width: 80
        height: 30
        fontPixelSize: 13
        border.color: checked ? lmvGlobalStyle.colorOn : lmvGlobalStyle.colorOff
        color: checked ? lmvGlobalStyle.colorOff : "transparent"
    }

    // The notice over a graph after saving.
    component SavedFlash: Rectangle {
        id: flashRect
        anchors.fill: parent
        color: "#F0FFFFFF"
        opacity: 0
        function restart() { fade.restart() }
        Text {
            anchors.centerIn: parent
            text: qsTr("SAVED")
            color: lmvGlobalStyle.savedColor
            font.pixelSize: lmvGlobalStyle.savedSize
        }
        NumberAnimation { id: fade; target: flashRect; property: "opacity"; from: 1; to: 0; duration: 1000; easing.type: Easing.OutCubic }
    }
}
