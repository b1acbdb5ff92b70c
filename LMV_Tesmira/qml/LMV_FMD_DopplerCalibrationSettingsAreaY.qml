import QtQuick 2.12
import "LMV_FMD_Setup.js" as Setup

// The Doppler velocity calibration: a vertical line of 100 to 300 cm/s, valid within the plug-in's limits.
LMV_FMD_CalibrationSettingsArea {
    lengths: Setup.dopplerYCalibrationLengths
    traceText: qsTr("Trace the line [cm/sec]")
    traceImage: "qrc:/LMV_Common/images/edit2-y.png"
    lengthLabel: qsTr("Y Line Length")
    lengthUnit: "[cm/sec]"
    lengthTip: qsTr("Set the length [cm/sec]")
    valueLabel: qsTr("Y Value")
    valueTip: qsTr("Edit the value [px/cm/sec]")
    editTitle: qsTr("Doppler Y Calibration Edit")
    fieldLabel: qsTr("Y Value:")
}
