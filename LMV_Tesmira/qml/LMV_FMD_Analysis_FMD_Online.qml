import QtQuick 2.12

// The FMD analysis of a capture device, recorded into the study.
LMV_FMD_Analysis {
    anchors.fill: parent
    sourceMode: "ONLINE"
}
