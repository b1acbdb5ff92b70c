import QtQuick 2.15

// The cine-loop analysis of live frames from a capture device.
LMV_CAR_Analysis_Cineloop { anchors.fill: parent; sourceMode: "ONLINE" }
