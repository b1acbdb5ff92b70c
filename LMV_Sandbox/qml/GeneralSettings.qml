import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import "archiveLogic.js" as Logic

// The general settings panel of the settings screen. It edits a copy of the user's general
// settings; the settings screen saves it when the tab is left.
Item {
    id: root
    objectName: "generalSettings"

    property var currentSettings: ({})
    // Why the last save failed, shown under the box until a save works; the values stay as typed.
    property string saveError: ""

    function updateCurrentSettings() { currentSettings = settingsManager.getGeneralSettings() }
    function saveCurrentSettings() {
        var saved = settingsManager.setGeneralSettings(currentSettings)
        saveError = saved ? "" : settingsManager.lastError()
        return saved
    }
    function loadDefaultSettings() {
        settingsManager.resetGeneralSettings()
        updateCurrentSettings()
    }
    function toggle(key) { currentSettings = Logic.toggledSetting(currentSettings, key) }

    Component.onCompleted: updateCurrentSettings()

    Row {
        id: title
        x: 30
        y: 20
        spacing: 12
        Image {
            width: 40
            height: 40
            source: "qrc:/LMV_Common/images/settings-64.png"
            sourceSize: Qt.size(80, 80)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("General Settings")
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 24
        }
    }

    Rectangle {
        id: frame
        anchors.top: title.bottom
        anchors.topMargin: 20
        x: 30
        width: Math.min(parent.width - 60, 520)
        height: box.height + 30
        color: "transparent"
        border.color: "grey"
        radius: 4

        Column {
            id: box
            x: 20
            y: 15
            spacing: 10
            Text { text: qsTr("General"); font.bold: true; font.pixelSize: 16 }
            Repeater {
                model: [["Convert video by default", "video_transcode_checked"],
                        ["Remember last used protocols", "remember_last_used_protocols"]]
                CheckBox {
                    objectName: modelData[1]
                    text: qsTranslate("GeneralSettings", modelData[0])
                    checked: root.currentSettings[modelData[1]] === true
                    onClicked: root.toggle(modelData[1])
                }
            }
            Text { text: qsTr("Dicom"); font.bold: true; font.pixelSize: 16 }
            Repeater {
                model: [["Use DICOM Patient data", "use_dicom_patient_data"],
                        ["Use DICOM B-Mode calibration", "use_dicom_bmode_calibration"],
                        ["Use DICOM Doppler calibration", "use_dicom_doppler_calibration"]]
                CheckBox {
                    objectName: modelData[1]
                    text: qsTranslate("GeneralSettings", modelData[0])
                    checked: root.currentSettings[modelData[1]] === true
                    onClicked: root.toggle(modelData[1])
                }
            }
            BarButton {
                objectName: "restoreButton"
                text: qsTr("Restore default settings")
                imageSource: "qrc:/LMV_Common/images/restore.png"
                onClicked: confirmDeleteDialog.open()
            }
        }
    }

    Text {
        objectName: "saveErrorText"
        anchors.top: frame.bottom
        anchors.topMargin: 10
        x: frame.x
        width: frame.width
        visible: root.saveError !== ""
        text: root.saveError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: 14
        color: lmvGlobalStyle.textWrongColor
    }
}
