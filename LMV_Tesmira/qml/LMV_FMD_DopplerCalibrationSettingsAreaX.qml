import QtQuick 2.12
import "LMV_FMD_Setup.js" as Setup

// The Doppler time calibration: a horizontal line of 1 to 10 s, valid within the plug-in's limits.
LMV_FMD_CalibrationSettingsArea {
    lengths: Setup.dopplerXCalibrationLengths
    traceText: qsTr("Trace the line [sec]")
    traceImage: "qrc:/LMV_Common/images/edit2-x.png"
    lengthLabel: qsTr("X Line Length")
    lengthUnit: "[sec]"
    lengthTip: qsTr("Set the length [sec]")
    valueLabel: qsTr("X Value")
    valueTip: qsTr("Edit the value [px/sec]")
    editTitle: qsTr("Doppler X Calibration Edit")
    fieldLabel: qsTr("X Value:")
}
