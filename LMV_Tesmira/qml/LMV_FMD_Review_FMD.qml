import QtQuick 2.15

// The review of an FMD document.
LMV_FMD_Review {
    anchors.fill: parent
    analysisMode: "FMD"
}
