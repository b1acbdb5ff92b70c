import QtQuick 2.15

import "LMV_CAR_Areas.js" as Areas

// The ROI and the calibration of a carotid analysis screen handed to the plug-in "CAR": each change
// is passed on 50 ms after the last one, with the ROI label refreshed; a click without dragging
// places an automatic ROI of the settings' size (build flag ENABLE_CAR_AUTO_ROI), and so does a
// double click. Reaches the screen's diameterRoi, diameterCalibrationLine, roi_text, activeSelector,
// calibrationValid and currentSettings.
Item {
    id: handOff

    // A new ROI or calibration is about to be measured: what the screen shows was measured with
    // the last one.
    signal handingOver()
    // A change waits to be handed over.
    readonly property bool pending: roiTimer.running || calibrationTimer.running

    function updateRoiLabel() {
        if (!roi_text || !diameterRoi)
            return
        roi_text.text = Areas.roiLabel(diameterRoi.roiWidth, diameterRoi.roiHeight,
                                       calibrationValid ? diameterCalibrationLine.value : 0,
                                       diameterRoi.rotationEnabled, diameterRoi.roiRotation)
        var c = diameterRoi.roiPosition
        roi_text.x = c.x - roi_text.width / 2
        roi_text.y = c.y - roi_text.height / 2
        roi_text.rotation = diameterRoi.roiRotation
    }

    function autoRoiEnabled() {
        return typeof settingsManager !== "undefined" && settingsManager.getConfigSettingValue("ENABLE_CAR_AUTO_ROI") === true
    }

    Timer {
        id: roiTimer
        interval: 50
        onTriggered: {
            handOff.handingOver()
            CAR.setDiameterRoi(diameterRoi)
            handOff.updateRoiLabel()
            diameterRoi.testValidity()
        }
    }

    Timer {
        id: calibrationTimer
        interval: 50
        onTriggered: {
            handOff.updateRoiLabel()
            handOff.handingOver()
            CAR.setDiameterCalibration(diameterCalibrationLine.value)
        }
    }

    Connections {
        target: diameterRoi
        ignoreUnknownSignals: true
        function onRoiChanged() { roiTimer.restart() }
        function onRoiCreated(nullRoi) {
            activeSelector = null
            if (nullRoi && calibrationValid && handOff.autoRoiEnabled()) {
                diameterRoi.roiSize = Qt.point(currentSettings.bmodeRoiWidth * diameterCalibrationLine.value,
                                               currentSettings.bmodeRoiHeight * diameterCalibrationLine.value)
                CAR.autoSetDiameterROI(diameterRoi)
            }
        }
        function onDoubleClicked() {
            if (calibrationValid && handOff.autoRoiEnabled())
                CAR.autoSetDiameterROI(diameterRoi)
        }
    }

    Connections {
        target: diameterCalibrationLine
        ignoreUnknownSignals: true
        function onValueChanged() { calibrationTimer.restart() }
    }
}
