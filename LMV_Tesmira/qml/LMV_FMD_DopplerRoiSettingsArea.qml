import QtQuick 2.12

// The Doppler ROI, its size in seconds by cm/s; the panel adds the sensitivity and zero line.
LMV_FMD_RoiSettingsArea {
    heightDecimals: 1
    sizeTip: qsTr("Edit the size [sec] x [cm/sec]")
    positionEditTitle: qsTr("doppler ROI Edit")
    sizeEditTitle: qsTr("Doppler ROI Edit")
}
