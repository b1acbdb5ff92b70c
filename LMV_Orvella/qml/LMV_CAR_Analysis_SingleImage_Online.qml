import QtQuick 2.15

// The single-image analysis of a frozen live frame.
LMV_CAR_Analysis_SingleImage { anchors.fill: parent; sourceMode: "ONLINE" }
