import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: mainItem

    property bool enableClose: true

    visible: true
    width: 1280
    height: settingsManager && settingsManager.lowResMonitor ? 700 : 900
    title: "Lumevia " + (settingsManager ? settingsManager.softwareVersion : "")
    color: "#1e2a36"
}
