import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// A ROI size input of a module's settings page: one or two digits, a point, one or two digits,
// valid from 5 to 20. Each key release with an acceptable text hands on a copy of the settings
// with the new size under `key`. The module gives the text a stored size is shown as.
TextField {
    id: field

    property var settings: ({})
    property string key
    property var sizeText: function(value) { return String(value) }
    property color textColor: "#303030"
    property color wrongColor: "#b10000"
    readonly property bool valid: SettingsPageUtils.roiSizeAcceptable(text)

    signal stored(var settings)

    // Shows the size held in `settings`.
    function show() { text = sizeText(settings[key]) }

    implicitWidth: 90
    font.pixelSize: 14
    font.family: "Arial"
    color: valid ? textColor : wrongColor
    selectByMouse: true
    validator: RegularExpressionValidator { regularExpression: SettingsPageUtils.roiSizePattern }
    Keys.onReleased: {
        if (valid)
            stored(SettingsPageUtils.withRoiSize(settings, key, text))
    }
    Component.onCompleted: show()
}
