import QtQuick 2.15

// The single-image analysis of a study's image, or of a frame of its video.
LMV_CAR_Analysis_SingleImage { anchors.fill: parent; sourceMode: "OFFLINE" }
