import QtQuick 2.15

import "LMV_CAR_Cineloop.js" as Logic

// The presets of a carotid analysis screen under the plug-in key "CAR": the recording time (when
// `withDuration`), the calibration line, the ROI and the sensitivity. Reaches the screen's
// studyDuration, imtThreshold, diameterCalibrationLine, diameterRoi and setupPanel.
QtObject {
    id: handler

    property string modality
    property bool withDuration: true
    property var presetView: null

    function savePresetByName(name) {
        var line = diameterCalibrationLine
        var calibration = line && line.valid ? { length: line.logicalLength, p0: line.getBegin(), p1: line.getEnd() } : null
        var roi = diameterRoi && diameterRoi.valid ? diameterRoi.getRectExt() : null
        return presetManager.savePreset(Logic.presetMap(modality, name, withDuration ? studyDuration : undefined,
                                                 calibration, roi, imtThreshold), name, "CAR")
    }

    function loadPresetbyName(presetModality, name) {
        var preset = presetManager.getModalityPreset(presetModality, name)
        if (withDuration && preset.examDuration !== undefined)
            setupPanel.setDuration(preset.examDuration)
        var sensitivity = Logic.presetSensitivity(preset)
        if (sensitivity !== undefined)
            imtThreshold = sensitivity
        if (preset.diameterRoi) {
            diameterRoi.setRectExt(preset.diameterRoi)
            diameterRoi.state = 1
            diameterRoi.visible = true
            diameterRoi.testValidity()
        }
        if (Logic.presetHasCalibration(preset)) {
            setupPanel.setCalibrationLength(preset.diameterCalibrationLength)
            diameterCalibrationLine.setFromPoints(preset.diameterCalibrationP0, preset.diameterCalibrationP1)
        }
    }

    function updatePresetsList() {
        presetManager.refresh()
        if (presetView)
            presetView.model = presetManager.getModalityPresets(modality)
    }
}
