import QtQuick 2.12
import "LMV_FMD_Setup.js" as Setup

// The B-mode calibration: a vertical line of 5 to 40 mm, valid within the plug-in's limits.
LMV_FMD_CalibrationSettingsArea {
    lengths: Setup.diameterCalibrationLengths
    lengthIndex: 5
    traceText: qsTr("Trace the line [mm]")
    traceImage: "qrc:/LMV_Common/images/edit2-y.png"
    lengthLabel: qsTr("Line length")
    lengthUnit: "[mm]"
    lengthTip: qsTr("Set the length [mm]")
    valueLabel: qsTr("Value")
    valueTip: qsTr("Edit the value [px/mm]")
    editTitle: qsTr("Line Calibration Edit")
}
