import QtQuick 2.12
import "LMV_FMD_Analysis.js" as Logic
import "LMV_FMD_Setup.js" as Setup

// The presets of the FMD analysis: the timeline, calibrations, ROIs and Doppler settings saved
// under a name, and applied back when loaded. The zero line is kept relative to the Doppler
// ROI; loading leaves the measured zero line as it is.
QtObject {
    id: handler

    property var screen
    property var presetsList: []

    function lineSaved(line) { return !!line && line.value > 0 }

    function currentPreset(name) {
        var s = screen
        var line = FMD.dopplerResults ? FMD.dopplerResults.zeroLine : []
        var zero = line && line.length === 2 ? line[0].y : undefined
        return Logic.presetMap({
            name: name, modality: FMD.modalityTypeFMD(), analysisMode: s.analysisMode, values: s.intervalHolder.values,
            diameterCalibrationLength: s.diameterCalibrationLine.logicalLength,
            diameterCalibrated: lineSaved(s.diameterCalibrationLine),
            diameterCalibrationP0: s.diameterCalibrationLine.getBegin(), diameterCalibrationP1: s.diameterCalibrationLine.getEnd(),
            diameterRoi: s.diameterRoi.valid ? s.diameterRoi.getRectExt() : undefined,
            online: s.online, acusticAlert: s.enableAcusticAlert,
            dopplerEnabled: s.dopplerEnabled, dopplerThreshold: s.dopplerThreshold, computeNegative: s.dopplerShowNegative,
            dopplerXCalibrationLength: s.dopplerXCalibrationLine.logicalLength,
            dopplerXCalibrationP0: s.dopplerXCalibrationLine.getBegin(), dopplerXCalibrationP1: s.dopplerXCalibrationLine.getEnd(),
            dopplerYCalibrationLength: s.dopplerYCalibrationLine.logicalLength,
            dopplerYCalibrationP0: s.dopplerYCalibrationLine.getBegin(), dopplerYCalibrationP1: s.dopplerYCalibrationLine.getEnd(),
            dopplerRoi: s.dopplerRoi.valid ? s.dopplerRoi.getRectExt() : undefined,
            dopplerZeroline: Logic.zeroLineInRoi(zero, s.dopplerRoi.roiPosition.y - s.dopplerRoi.roiHeight / 2)
        })
    }

    function savePresetByName(name) {
        return presetManager.savePreset(currentPreset(name), name, "FMD")
    }

    function deletePreset(name) {
        return presetManager.deletePreset("FMD", FMD.modalityTypeFMD(), name)
    }

    function updatePresetsList() {
        presetManager.refresh()
        presetsList = presetManager.getModalityPresets(FMD.modalityTypeFMD())
    }

    function applyRoi(roi, rect) {
        if (rect === undefined)
            return
        roi.setRectExt(rect)
        roi.visible = true
        roi.enabled = true
        roi.state = 1 // NORMAL
        roi.testValidity()
    }

    function loadPresetbyName(modality, name) {
        var p = presetManager.getModalityPreset(modality, name)
        var s = screen
        var panel = s.setupPanel
        if (p.analysisMode !== undefined && p.analysisMode !== s.analysisMode)
            panel.analysisModeSelectionCombo.activated(p.analysisMode === "GTN" ? 1 : 0)
        if (p.baseline !== undefined)
            s.intervalHolder.updateValue(0, p.baseline)
        if (p.ischemia !== undefined)
            s.intervalHolder.updateValue(1, p.ischemia)
        if (p.vasodilation !== undefined)
            s.intervalHolder.updateValue(2, p.vasodilation)
        if (p.acusticAlert !== undefined)
            s.enableAcusticAlert = p.acusticAlert
        if (p.dopplerSensivity !== undefined)
            s.dopplerThreshold = p.dopplerSensivity
        if (p.computeNegative !== undefined)
            s.dopplerShowNegative = p.computeNegative
        if (p.dopplerEnabled !== undefined)
            s.dopplerEnabled = p.dopplerEnabled
        if (p.diameterCalibrationLength !== undefined)
            panel.setDiameterCalibrationLength(p.diameterCalibrationLength)
        if (p.diameterCalibrationP0 !== undefined)
            s.diameterCalibrationLine.setFromPoints(p.diameterCalibrationP0, p.diameterCalibrationP1)
        if (p.dopplerXCalibrationLength !== undefined)
            panel.setDopplerCalibrationX(p.dopplerXCalibrationLength)
        if (p.dopplerXCalibrationP0 !== undefined)
            s.dopplerXCalibrationLine.setFromPoints(p.dopplerXCalibrationP0, p.dopplerXCalibrationP1)
        if (p.dopplerYCalibrationLength !== undefined)
            panel.setDopplerCalibrationY(p.dopplerYCalibrationLength)
        if (p.dopplerYCalibrationP0 !== undefined)
            s.dopplerYCalibrationLine.setFromPoints(p.dopplerYCalibrationP0, p.dopplerYCalibrationP1)
        applyRoi(s.diameterRoi, p.diameterRoi)
        applyRoi(s.dopplerRoi, p.dopplerRoi)
    }
}
