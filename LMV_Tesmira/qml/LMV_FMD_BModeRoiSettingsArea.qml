import QtQuick 2.12

// The B-mode ROI, its size in millimetres.
LMV_FMD_RoiSettingsArea {
    sizeTip: qsTr("Edit the size [mm]")
}
