import QtQuick 2.12
import LMVCommon 1.0
import "LMV_FMD_Setup.js" as Setup
import "LMV_FMD_Intervals.js" as Intervals

// The setup pages of the FMD analysis: timeline, B-mode image, Doppler and (with the pressure
// block) blood pressure. The analysis screen walks them with its Previous and Next buttons; a page
// is left forward only when valid, and `lockedIn` says why not.
Item {
    id: panel

    // The analysis screen: analysisMode, sourceMode, enableAcusticAlert, global_cannot_save,
    // dopplerEnabled, dopplerThreshold, dataRecHasStarted, timelineValid, systolicPressure,
    // diastolicPressure.
    property var screen
    property var holder
    property var plugin: typeof FMD !== "undefined" ? FMD : null
    property bool pressureBlock: false
    property bool hideZeroLineAdjust: false
    property bool autoRoi: false
    property var diameterCalibrationLine
    property var diameterCalibrationLineSelector
    property var diameterRoi
    property var dopplerXCalibrationLine
    property var dopplerXCalibrationLineSelector
    property var dopplerYCalibrationLine
    property var dopplerYCalibrationLineSelector
    property var dopplerRoi

    property var activeSelector: null
    property int idxItem: Setup.TIMELINE
    property alias diameterCalibrationIndex: bmodeCalibration.lengthIndex
    property alias dopplerCalibrationXIndex: dopplerX.lengthIndex
    property alias dopplerCalibrationYIndex: dopplerY.lengthIndex
    property alias analysisModeSelectionCombo: timeline.analysisModeSelectionCombo
    readonly property bool baselineAlertHovered: timeline.baselineAlertHovered
    readonly property bool vasodilationAlertHovered: timeline.vasodilationAlertHovered
    readonly property bool recording: !!screen && screen.dataRecHasStarted
    readonly property bool dopplerOn: !!screen && screen.dopplerEnabled

    readonly property string title: [qsTr("Timeline setup"), qsTr("B-Mode image setup"), qsTr("Doppler setup"),
                                     qsTr("Blood pressure setup")][idxItem] || ""
    readonly property bool inEditing: timeline.editing || bmodeCalibration.editing || bmodeRoi.editing
                                      || dopplerX.editing || dopplerY.editing || dopplerRoiArea.editing
                                      || pressure.editing
    readonly property bool bmodeValid: bmodeCalibration.calibValid && bmodeRoi.roiValid && !bmodeCalibration.editing
                                       && !bmodeRoi.editing
    readonly property bool dopplerValid: !dopplerOn || (dopplerX.calibValid && dopplerY.calibValid
                                                        && dopplerRoiArea.roiValid && !dopplerX.editing
                                                        && !dopplerY.editing && !dopplerRoiArea.editing)
    readonly property bool valid: [(!!screen && screen.timelineValid) && !timeline.editing, bmodeValid, dopplerValid,
                                   !pressure.editing][idxItem]
    readonly property string lockedIn: {
        switch (idxItem) {
        case Setup.TIMELINE:
            if (!holder || !holder.valid)
                return ""
            return Intervals.timelineReasons({ baselineValid: holder.baselineValid, ischemiaValid: holder.ischemiaValid,
                                               vasodilationValid: holder.vasodilationValid, minValues: holder.minValues,
                                               maxValues: holder.maxValues, totalValid: holder.totalValid,
                                               offline: !!screen && screen.sourceMode !== "ONLINE",
                                               editing: timeline.editing })
        case Setup.BMODE:
            return Setup.bmodeReasons(calibrationState(bmodeCalibration, "px/mm"),
                                      { valid: bmodeRoi.roiValid, editing: bmodeRoi.editing })
        case Setup.DOPPLER:
            return Setup.dopplerReasons(dopplerOn, calibrationState(dopplerX, "px/sec"),
                                        calibrationState(dopplerY, "px/cm/sec"),
                                        { valid: dopplerRoiArea.roiValid, editing: dopplerRoiArea.editing })
        default:
            return Setup.pressureReasons(pressure.editing)
        }
    }
    readonly property bool hasNext: Setup.hasNext(idxItem, pressureBlock)

    function calibrationState(area, unit) {
        return { valid: area.calibValid, editing: area.editing, outOfRange: area.outOfRange,
                 range: area.line ? { min: area.line.minValue, max: area.line.maxValue, unit: unit } : null }
    }
    function getAnalysisModality() { return timeline.modes() }
    function goNext(currentIdx) { idxItem = Setup.nextPage(currentIdx, pressureBlock) }
    function goBack(currentIdx) { idxItem = Setup.previousPage(currentIdx) }

    function selectLength(list, area, value) {
        var i = Setup.lengthIndex(list, value)
        if (i >= 0)
            area.lengthIndex = i
        return i >= 0
    }
    function setDiameterCalibrationLength(value) { return selectLength(Setup.diameterCalibrationLengths, bmodeCalibration, value) }
    function setDopplerCalibrationX(value) { return selectLength(Setup.dopplerXCalibrationLengths, dopplerX, value) }
    function setDopplerCalibrationY(value) { return selectLength(Setup.dopplerYCalibrationLengths, dopplerY, value) }

    function activate(selector) { activeSelector = selector }
    // Leaves the drawing of a ROI, giving back the one drawn before.
    function cancelRoiDrawing(roi) { (roi === dopplerRoi ? dopplerRoiArea : bmodeRoi).cancelDraw() }

    // A calibration line's logical length follows its list.
    Binding { target: panel.diameterCalibrationLine; property: "logicalLength"; when: !!panel.diameterCalibrationLine
        value: Setup.diameterCalibrationLengths[bmodeCalibration.lengthIndex] }
    Binding { target: panel.dopplerXCalibrationLine; property: "logicalLength"; when: !!panel.dopplerXCalibrationLine
        value: Setup.dopplerXCalibrationLengths[dopplerX.lengthIndex] }
    Binding { target: panel.dopplerYCalibrationLine; property: "logicalLength"; when: !!panel.dopplerYCalibrationLine
        value: Setup.dopplerYCalibrationLengths[dopplerY.lengthIndex] }

    component Page: Item {
        property int page
        width: panel.width
        height: panel.height
        enabled: panel.idxItem === page
        opacity: enabled ? 1 : 0
        visible: opacity > 0
        x: enabled ? 0 : (panel.idxItem > page ? -40 : 40)
        Behavior on opacity { NumberAnimation { duration: 500 } }
        Behavior on x { NumberAnimation { duration: 500 } }
    }

    Page {
        page: Setup.TIMELINE
        LMV_FMD_TimelineSettingsArea {
            id: timeline
            objectName: "timelineArea"
            anchors.fill: parent
            screen: panel.screen
            holder: panel.holder
        }
    }

    Page {
        page: Setup.BMODE
        Row {
            anchors.fill: parent
            spacing: 30
            LMV_FMD_BModeCalibrationSettingsArea {
                id: bmodeCalibration
                objectName: "bmodeCalibrationArea"
                enabled: !panel.recording && !bmodeRoi.editing
                line: panel.diameterCalibrationLine
                selector: panel.diameterCalibrationLineSelector
                onSelectorActivated: panel.activate(selector)
            }
            LMV_FMD_BModeRoiSettingsArea {
                id: bmodeRoi
                objectName: "bmodeRoiArea"
                enabled: !bmodeCalibration.editing
                roi: panel.diameterRoi
                drawImage: bmodeCalibration.calibValid && panel.autoRoi ? "qrc:/LMV_Common/images/edit2-roi-star.png"
                                                                       : "qrc:/LMV_Common/images/edit2-roi.png"
                calibrationX: panel.diameterCalibrationLine ? panel.diameterCalibrationLine.value : 0
                calibrationY: calibrationX
                onSelectorActivated: panel.activate(selector)
            }
        }
    }

    Page {
        page: Setup.DOPPLER
        // Everything of the Doppler set-up in one row of the frame's width.
        Row {
            anchors.fill: parent
            spacing: 6
            Item {
                width: 48
                height: parent.height
                SwitchAd {
                    objectName: "dopplerSwitch"
                    enabled: !panel.recording && !panel.inEditing
                    trigger: panel.dopplerOn
                    tooltipText: panel.dopplerOn ? qsTr("Disable Doppler analysis") : qsTr("Enable Doppler analysis")
                    onClicked: panel.screen.dopplerEnabled = !panel.screen.dopplerEnabled
                }
            }
            LMV_FMD_DopplerCalibrationSettingsAreaX {
                id: dopplerX
                objectName: "dopplerXArea"
                enabled: panel.dopplerOn && !panel.recording && !dopplerY.editing && !dopplerRoiArea.editing
                line: panel.dopplerXCalibrationLine
                selector: panel.dopplerXCalibrationLineSelector
                onSelectorActivated: panel.activate(selector)
            }
            LMV_FMD_DopplerCalibrationSettingsAreaY {
                id: dopplerY
                objectName: "dopplerYArea"
                enabled: panel.dopplerOn && !panel.recording && !dopplerX.editing && !dopplerRoiArea.editing
                line: panel.dopplerYCalibrationLine
                selector: panel.dopplerYCalibrationLineSelector
                onSelectorActivated: panel.activate(selector)
            }
            LMV_FMD_DopplerRoiSettingsArea {
                id: dopplerRoiArea
                objectName: "dopplerRoiArea"
                enabled: panel.dopplerOn && !dopplerX.editing && !dopplerY.editing
                roi: panel.dopplerRoi
                calibrationX: panel.dopplerXCalibrationLine ? panel.dopplerXCalibrationLine.value : 0
                calibrationY: panel.dopplerYCalibrationLine ? panel.dopplerYCalibrationLine.value : 0
                onSelectorActivated: panel.activate(selector)

                // The sensitivity over the zero line's buttons, so that the whole Doppler set-up
                // fits the frame's width.
                Column {
                    spacing: 0
                    SliderAd {
                        objectName: "sensitivitySlider"
                        width: 116
                        height: 24
                        label: qsTr("Sensitivity")
                        minValue: 1
                        maxValue: 100
                        decimals: 0
                        value: panel.screen ? panel.screen.dopplerThreshold : 10
                        onValueChanged: if (panel.screen && Math.round(value) !== panel.screen.dopplerThreshold)
                                            panel.screen.dopplerThreshold = Math.round(value)
                    }
                    Row {
                        visible: !panel.hideZeroLineAdjust
                        spacing: 4
                        Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Zero Line"); textFormat: Text.PlainText
                            color: lmvGlobalStyle.colorOff; font.pixelSize: 12 }
                        ButtonSet02 { objectName: "zeroLineUp"; width: 20; height: 20; tooltipText: qsTr("Move up")
                            imageSource: "qrc:/LMV_Common/images/MD-Up.png"; onClicked: panel.plugin.dopplerZeroLineMoveUp() }
                        ButtonSet02 { objectName: "zeroLineDown"; width: 20; height: 20; tooltipText: qsTr("Move down")
                            imageSource: "qrc:/LMV_Common/images/MD-Down.png"; onClicked: panel.plugin.dopplerZeroLineMoveDown() }
                    }
                }
            }
        }
    }

    Page {
        page: Setup.PRESSURE
        LMV_FMD_BloodPressureSettingsArea {
            id: pressure
            objectName: "pressureArea"
            anchors.fill: parent
            screen: panel.screen
            plugin: panel.plugin
        }
    }
}
