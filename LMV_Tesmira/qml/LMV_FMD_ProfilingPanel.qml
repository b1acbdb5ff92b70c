import QtQuick 2.12

// Time of the last diameter and Doppler measurement (with the "ENABLE_PROFILING" configuration).
Rectangle {
    id: panel

    property var profiling: typeof profilingManager !== "undefined" ? profilingManager : null
    property string diameterText: ""
    property string dopplerText: ""

    width: 150
    height: 100
    color: "blue"

    Timer {
        interval: 250
        running: panel.visible && !!panel.profiling
        repeat: true
        onTriggered: {
            panel.diameterText = Math.round(panel.profiling.profileData0 / 1000) + " us"
            panel.dopplerText = Math.round(panel.profiling.profileData1 / 1000) + " us"
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 6
        Text { objectName: "diameterTime"; text: "Diameter: " + panel.diameterText; color: "white"; font.pixelSize: 14 }
        Text { objectName: "dopplerTime"; text: "Doppler: " + panel.dopplerText; color: "white"; font.pixelSize: 14 }
    }
}
