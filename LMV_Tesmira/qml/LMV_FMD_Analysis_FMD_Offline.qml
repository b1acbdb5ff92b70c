import QtQuick 2.12

// The FMD analysis of the study's video file.
LMV_FMD_Analysis {
    anchors.fill: parent
    sourceMode: "OFFLINE"
}
