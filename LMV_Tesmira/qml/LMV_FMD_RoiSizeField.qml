import QtQuick 2.15
import QtQuick.Controls 2.15

import "LMV_Tesmira_Settings.js" as Logic

// A ROI size input of the settings page: one or two digits, a point, one or two digits, valid from
// 5 to 20. Each key release with an acceptable text hands on a copy of the settings with the new
// size under `key`.
TextField {
    id: field

    property var settings: ({})
    property string key
    property color textColor: "#303030"
    property color wrongColor: "#b10000"
    readonly property bool valid: Logic.roiSizeAcceptable(text)

    signal stored(var settings)

    // Shows the size held in `settings`.
    function show() { text = Logic.roiSizeText(settings[key]) }

    implicitWidth: 90
    font.pixelSize: 14
    font.family: "Arial"
    color: valid ? textColor : wrongColor
    selectByMouse: true
    validator: RegularExpressionValidator { regularExpression: Logic.roiSizePattern }
    Keys.onReleased: {
        if (valid)
            stored(Logic.withRoiSize(settings, key, text))
    }
    Component.onCompleted: show()
}
