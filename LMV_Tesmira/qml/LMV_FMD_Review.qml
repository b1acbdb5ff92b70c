import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Brivane 1.0
import LMVCommon 1.0
import "LMV_FMD_Review.js" as Logic

// The review of one FMD or GTN document over its clip: the mean-diameter curve with its phases,
// guides and cuts, the shear-rate or flow-velocity curve, the per-frame overlays over the video
// and the data panel. Phase ends are dragged, outliers cut (undo, redo, restore), the baseline,
// maximum and recovery guides moved and the pressures typed. Every value shown comes from the
// document class computed on a copy with the screen's durations, cuts and guides; the document
// takes them when saved or exported.
ReviewFrame {
    id: fmdReview

    property string analysisMode: "FMD"
    readonly property bool fmdMode: analysisMode === "FMD"
    readonly property real nullValue: meanDiameterData.nullValue()
    readonly property int currentOperator: {
        var user = authenticationManager.getLoggedUser()
        return user ? user.id : -1
    }
    readonly property var currentStudy_institute: currentStudy ? currentStudy.institute : null

    readonly property alias intervalHolder: intervalHolder
    readonly property var timings: Logic.timings(intervalHolder.values)
    // The seconds the graphs draw, taken when the document is read: its series' length, fixed
    // while phases are dragged.
    property real documentSpan: 0

    // Working copies of the series and the per-frame lists shown over the video.
    property GraphValues meanDiameterData: GraphValues {}
    property GraphValues shearPosData: GraphValues {}
    property GraphValues velocityPosData: GraphValues {}
    property var diameterRects: null
    property var diameterPoints: null
    property var dopplerRects: null
    property var dopplerPoints: null
    property var diameterCalibrationLines: null
    property var dopplerX_CalibrationLines: null
    property var dopplerY_CalibrationLines: null
    property var zeroLines: null
    property bool dopplerEnabled: false
    property real calibrationValue: nullValue
    property real calibrationValueDopplerX: nullValue
    property real calibrationValueDopplerY: nullValue

    // Working values (the guides write them).
    property real baselineDiameter: nullValue
    property real maximumDiameter: nullValue
    property real recoveryDiameter: nullValue
    property real maximumTimeDiameter: nullValue
    property real baselineShear: nullValue
    property real maximumShear: nullValue
    property real baselineVelocity: nullValue
    property real maximumVelocity: nullValue
    // The deletions applied to the mean diameter, as the graph keeps them.
    property var appliedEditing: []

    // What the document class gives for the working values; every result shown reads it.
    readonly property var results: currentDocument && bLoadedDocument
                                   ? currentDocument.computeWorkingCopy(workingValues(), false) : ({})
    readonly property real fmd: resultValue("fmd")
    readonly property real fmdr: fmdMode ? resultValue("fmdr") : 0
    readonly property real areaVasodilationShear: resultValue("areaVasodilationShear")
    readonly property real areaVasodilationToMaxShear: resultValue("areaVasodilationToMaxShear")
    readonly property real areaVasodilationVelocity: resultValue("areaVasodilationVelocity")
    readonly property real areaVasodilationToMaxVelocity: resultValue("areaVasodilationToMaxVelocity")
    // Guide windows of the document's phases.
    readonly property var maximumWindow: [resultValue("maximumFrom"), resultValue("maximumTo")]
    readonly property var recoveryWindow: [resultValue("recoveryFrom"), timings[2]]

    // Flags of the last computation.
    property bool baselineAlert: false
    property bool baselineFault: false
    property bool maximumFault: false
    property bool videoDurationFault: false
    property bool recoveryAlert: false
    property bool recoveryFault: !fmdMode

    property bool modified_pressure: false
    property bool modified_meanDiameterGraph: false
    property bool modified_shearRateGraph: false

    property bool editAction: false
    property bool eyeAction: false
    property bool showIntervalsGuides: false
    readonly property bool toolActive: editAction || eyeAction || showIntervalsGuides
    property bool shearRateGraphVisible: true
    property bool flowVelocityGraphVisible: false

    readonly property bool pressureShown: settingsManager.getConfigSettingValue("TESMIRA_PRESSURE_IN_FMD") === true
    readonly property bool hideFlowVelocity: settingsManager.getConfigSettingValue("HIDE_FMD_FLOW_VELOCITY") === true

    readonly property alias graphs: graphs
    readonly property alias video: video
    readonly property alias dataPanel: dataPanel
    readonly property var player: video.player

    title: fmdMode ? qsTr("FMD - Review") : qsTr("Vasodilation - Review")
    plugin: typeof FMD !== "undefined" ? FMD : null
    csvDialogTitle: qsTr("Select CSV file")
    tsvDialogTitle: qsTr("Select TSV file")
    pdfDialogTitle: qsTr("Select PDF file")
    extraModified: modified_pressure || modified_meanDiameterGraph || modified_shearRateGraph
    saveBlockedReason: dataPanel.pressurePanel.refusedValues ? dataPanel.pressurePanel.refusedReason : ""
    dataExports: true
    reAnalyseFromVideo: true
    reAnalyseModality: plugin ? plugin.modalityTypeFMD() : ""
    reAnalyseTime: player ? player.realPosition : 0
    infoSections: helpSections()
    state: "default"
    states: [
        State { name: "default" },
        State { name: "enlarged" }
    ]

    function resultValue(key) {
        var v = results[key]
        return v === undefined ? nullValue : v
    }

    // The screen's durations, deletions and working values, as the document's names.
    function workingValues() {
        return {
            "baselineDuration": intervalHolder.values[0],
            "ischemiaDuration": fmdMode ? intervalHolder.values[1] : 0,
            "vasodilationDuration": intervalHolder.values[2],
            "meanDiameterEditing": appliedEditing,
            "baselineDiameter": baselineDiameter,
            "maximumDiameter": maximumDiameter,
            "recoveryDiameter": recoveryDiameter,
            "maximumTimeDiameter": maximumTimeDiameter,
            "baselineShear": baselineShear,
            "maximumShear": maximumShear,
            "baselineVelocity": baselineVelocity,
            "maximumVelocity": maximumVelocity
        }
    }

    // --- the document ---------------------------------------------------------------------------

    function loadFromDocument(doc) {
        meanDiameterData.copyFrom(doc.meanDiameter)
        shearPosData.copyFrom(doc.shearPositive)
        velocityPosData.copyFrom(doc.velocityPositive)
        var durations = Logic.documentDurations(doc, analysisMode)
        intervalHolder.values = durations.values
        intervalHolder.originalValues = durations.originalValues
        documentSpan = Logic.documentSpan(meanDiameterData.length, Logic.timings(durations.values)[2])
        if (durations.filled) {
            doc.originalBaselineDuration = durations.values[0]
            if (fmdMode)
                doc.originalIschemiaDuration = durations.values[1]
            doc.originalVasodilationDuration = durations.values[2]
        }
        baselineDiameter = doc.baselineDiameter
        maximumDiameter = doc.maximumDiameter
        recoveryDiameter = fmdMode ? doc.recoveryDiameter : 0
        maximumTimeDiameter = doc.maximumTimeDiameter
        baselineShear = doc.baselineShear
        maximumShear = doc.maximumShear
        baselineVelocity = doc.baselineVelocity
        maximumVelocity = doc.maximumVelocity
        dopplerEnabled = doc.dopplerEnabled
        diameterRects = doc.roisDiameter
        diameterPoints = doc.pointsDiameter
        dopplerRects = doc.roisDoppler
        dopplerPoints = doc.pointsDoppler
        diameterCalibrationLines = doc.calibrationLines
        dopplerX_CalibrationLines = doc.dopplerX_CalibrationLines
        dopplerY_CalibrationLines = doc.dopplerY_CalibrationLines
        zeroLines = doc.zeroLines
        calibrationValue = doc.calibrationValue
        calibrationValueDopplerX = doc.calibrationValueDopplerX
        calibrationValueDopplerY = doc.calibrationValueDopplerY
        var editing = doc.meanDiameterEditing
        for (var i = 0; i < editing.length; ++i)
            graphs.meanGraph.deleteInterval([editing[i][0], editing[i][1]])
        graphs.resetRange()
        bLoadedDocument = true
        computeAlerts()
        video.showFrame(player.realPosition)
    }

    // Flags (and, with `implicit`, the values they allow) for the current durations and cuts.
    function computeAlerts(implicit) {
        appliedEditing = graphs.meanGraph.getAppliedHistory()
        var working = workingValues()
        var r = currentDocument.computeWorkingCopy(working, true)
        baselineAlert = r.baselineAlert
        baselineFault = r.baselineFault
        maximumFault = r.maximumFault
        videoDurationFault = r.videoDurationFault
        recoveryAlert = fmdMode && r.recoveryAlert
        recoveryFault = !fmdMode || r.recoveryFault
        return r
    }

    function recomputeValues() {
        if (!currentDocument || !bLoadedDocument)
            return
        var r = computeAlerts()
        baselineDiameter = r.baselineDiameter
        maximumDiameter = r.maximumDiameter
        recoveryDiameter = fmdMode ? r.recoveryDiameter : 0
        maximumTimeDiameter = r.maximumTimeDiameter
        baselineShear = r.baselineShear
        maximumShear = r.maximumShear
        baselineVelocity = r.baselineVelocity
        maximumVelocity = r.maximumVelocity
    }

    // The phase split changed: the curves' values follow when recomputed.
    function setDocumentTimes() {
        modified_meanDiameterGraph = true
        modified_shearRateGraph = true
    }

    function phaseGripReleased() {
        setDocumentTimes()
        recomputeValues()
    }

    function restoreDocument() {
        intervalHolder.restoreOriginalTimeIntervals()
        setDocumentTimes()
        graphs.meanGraph.restore()
        recomputeValues()
    }

    function saveToDocument() {
        var doc = currentDocument
        if (!doc || !bLoadedDocument)
            return
        doc.baselineDuration = intervalHolder.values[0]
        if (fmdMode)
            doc.ischemiaDuration = intervalHolder.values[1]
        doc.vasodilationDuration = intervalHolder.values[2]
        doc.baselineDiameter = baselineDiameter
        doc.maximumDiameter = maximumDiameter
        if (fmdMode)
            doc.recoveryDiameter = recoveryDiameter
        doc.maximumTimeDiameter = maximumTimeDiameter
        doc.baselineShear = baselineShear
        doc.maximumShear = maximumShear
        doc.baselineVelocity = baselineVelocity
        doc.maximumVelocity = maximumVelocity
        doc.areaVasodilationShear = areaVasodilationShear
        doc.areaVasodilationToMaxShear = areaVasodilationToMaxShear
        doc.areaVasodilationVelocity = areaVasodilationVelocity
        doc.areaVasodilationToMaxVelocity = areaVasodilationToMaxVelocity
        doc.fmd = fmd
        if (fmdMode)
            doc.fmdr = fmdr
        doc.meanDiameterEditing = graphs.meanGraph.getAppliedHistory()
    }

    // The maximum time dragged: the maximum diameter follows the curve where it holds a value.
    function maximumTimeDragged() {
        modified_shearRateGraph = true
        var v = meanDiameterData.valueAt(maximumTimeDiameter)
        if (v !== nullValue)
            maximumDiameter = v
    }

    onMaximumTimeDiameterChanged: {
        if (!bLoadedDocument || maximumTimeDiameter === nullValue)
            return
        var t = Logic.clampMaximumTime(maximumTimeDiameter, maximumWindow[0], maximumWindow[1], nullValue)
        if (t !== maximumTimeDiameter)
            maximumTimeDiameter = t
    }

    function setTool(tool, on) {
        var t = Logic.tools({ "editAction": editAction, "eyeAction": eyeAction,
                              "showIntervalsGuides": showIntervalsGuides }, tool, on)
        editAction = t.editAction
        eyeAction = t.eyeAction
        showIntervalsGuides = t.showIntervalsGuides
    }

    function chooseLowerGraph(velocity) {
        flowVelocityGraphVisible = velocity
        shearRateGraphVisible = !velocity
    }

    function setPreview() {
        return savePreview(video.videoPlayer.getImagePreview())
    }

    function clearScreenFlags() {
        modified_pressure = false
        modified_meanDiameterGraph = false
        modified_shearRateGraph = false
        if (dataPanel.pressurePanel)
            dataPanel.pressurePanel.modified_pressure = false
    }

    // The video area has its size: the load's own changes are no modification.
    function videoAreaReady() {
        if (bLoadedDocument && !videoReadyOnce) {
            videoReadyOnce = true
            clearModified()
        }
    }
    property bool videoReadyOnce: false

    function helpSections() {
        var charts = [qsTr("You can edit the Mean diameter chart in order to remove outliers."),
                      qsTr("Click the Cut button, then click on the mean diameter chart and drag horizontally, to remove diameter values that are considered outliers."),
                      qsTr("Click Undo/Redo to undo/redo changes, click Restore to restore the original data."),
                      "",
                      qsTr("Click the Cursor button to enable a time cursor that is synchronised with the video clip.")]
        var data = [qsTr("Baseline Diameter [mm]: mean of the diameter values in the Baseline time interval."),
                    qsTr("Maximum Diameter [mm]: maximum diameter value in the Vasodilation time interval.")]
        if (fmdMode)
            data.push(qsTr("Recovery Diameter [mm]: mean of the last 30 seconds of diameter values in the Vasodilation time interval."))
        data.push(qsTr("Baseline Shear Rate [s<sup>-1</sup>]: mean of the shear rate values in the Baseline time interval."))
        data.push(qsTr("Maximum Shear Rate [s<sup>-1</sup>]: maximum of the shear rate values in the Vasodilation time interval."))
        data.push(qsTr("Area of the Shear Rate []: area under the curve of the shear rate in the Vasodilation time interval, calculated with reference to the baseline shear rate value."))
        if (fmdMode) {
            data.push(qsTr("Area to Max of the Shear Rate []: area under the curve of the shear rate in the time interval that begins with the Vasodilation and ends at the time of the Maximum Diameter, calculated with reference to the baseline shear rate value."))
            data.push("")
            data.push(qsTr("FMD [%]: percent value of Flow Mediated Dilation."))
            data.push(qsTr("FMDr [%]: percent value of Flow Mediated Dilation with respect to the Recovery Diameter"))
        } else {
            data.push("")
            data.push(qsTr("Vasodilation [%]: percent value of Vasodilation"))
        }
        return [{ "section": qsTr("CHARTS"), "content": charts.join("<br>") },
                { "section": qsTr("DATA PANEL"), "content": data.join("<br>") }]
    }

    onAboutToSave: saveToDocument()
    onDocumentSaved: if (ok) graphs.flashSaved()
    onAboutToExport: saveToDocument()
    onModificationsCleared: clearScreenFlags()

    Component.onCompleted: {
        if (!currentDocument || !hasValidData)
            return
        video.open(currentDocument.fileUrl())
        loadFromDocument(currentDocument)
        clearModified()
    }

    LMV_FMD_GlobalStyle { id: fmdGlobalStyle }

    LMV_FMD_IntervalsManager {
        id: intervalHolder
        analysisMode: fmdReview.analysisMode
        videoLength: Math.floor(video.duration)
    }

    // --- layout ---------------------------------------------------------------------------------

    RowLayout {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 6

        LMV_FMD_ReviewGraphs {
            id: graphs
            objectName: "reviewGraphs"
            review: fmdReview
            visible: fmdReview.state !== "enlarged"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredWidth: 540
        }

        ColumnLayout {
            objectName: "rightColumn"
            Layout.fillHeight: true
            Layout.fillWidth: fmdReview.state === "enlarged"
            Layout.preferredWidth: 450
            Layout.maximumWidth: fmdReview.state === "enlarged" ? 100000 : 450
            spacing: 4

            LMV_FMD_ReviewVideo {
                id: video
                objectName: "reviewVideo"
                review: fmdReview
                Layout.fillWidth: true
                Layout.fillHeight: true
            }

            // The document's tags, above the data panel; a click opens the tag area.
            Item {
                id: tagsSlot
                objectName: "tagsSlot"
                visible: fmdReview.state !== "enlarged" && !fmdReview.editMode
                         && fmdReview.tagsArea.selectedTags.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? fmdReview.tagsDisplay.height : 0
            }
            Binding { target: fmdReview.tagsDisplay; property: "parent"; value: tagsSlot }
            Binding { target: fmdReview.tagsDisplay; property: "verticalMode"; value: false }
            Binding { target: fmdReview.tagsDisplay; property: "x"; value: 0 }
            Binding { target: fmdReview.tagsDisplay; property: "y"; value: 0 }

            LMV_FMD_ReviewDataPanel {
                id: dataPanel
                objectName: "dataPanel"
                review: fmdReview
                visible: fmdReview.state !== "enlarged"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
            }
        }
    }
}
