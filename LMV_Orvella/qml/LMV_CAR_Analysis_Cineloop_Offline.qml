import QtQuick 2.15

// The cine-loop analysis of a study's file.
LMV_CAR_Analysis_Cineloop { anchors.fill: parent; sourceMode: "OFFLINE" }
