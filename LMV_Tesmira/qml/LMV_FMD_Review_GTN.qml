import QtQuick 2.15

// The review of a nitroglycerine (vasodilation) document.
LMV_FMD_Review {
    anchors.fill: parent
    analysisMode: "GTN"
}
