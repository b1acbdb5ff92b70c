import QtQuick 2.15
import QtQuick.Layouts 1.15
import LMVCommon 1.0

import "LMV_Orvella_Settings.js" as Logic

// The carotid module's settings page, shown in a tab of the settings screen. It edits a copy of
// the module's settings; the settings screen saves it when the tab is left and confirms a
// restore through its dialog "confirmDeleteDialog".
Item {
    id: root

    property var currentSettings: ({})
    readonly property bool grayLevelOption: typeof settingsManager !== "undefined" && settingsManager
                                            ? settingsManager.getConfigSettingValue("CAR_GRAYLEVEL_NORMALIZATION") === true
                                            : false

    function updateCurrentSettings() {
        currentSettings = CAR.getPluginSettings()
        widthField.show()
        heightField.show()
    }
    function loadDefaultSettings() {
        CAR.resetPluginSettings()
        updateCurrentSettings()
    }
    function saveCurrentSettings() {
        CAR.setPluginSettings(currentSettings)
    }
    function logSettings() {
        var lines = Logic.logLines(currentSettings)
        for (var i = 0; i < lines.length; ++i)
            console.log(lines[i])
    }

    Component.onCompleted: updateCurrentSettings()

    GlobalStyle { id: lmvGlobalStyle }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: qsTr("Orvella Settings")
                font.pixelSize: 24
                font.family: lmvGlobalStyle.textNormalFontFamily
                color: lmvGlobalStyle.textNormalColor
                Layout.fillWidth: true
            }
            Image {
                objectName: "pluginIcon"
                source: "image://plugins/" + CAR.getPluginUUID()
                sourceSize.width: 100
                sourceSize.height: 100
                Layout.preferredWidth: 50
                Layout.preferredHeight: 50
                fillMode: Image.PreserveAspectFit
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: roiColumn.implicitHeight + 30
            color: "transparent"
            border.color: "#a0a0a0"
            radius: 4

            ColumnLayout {
                id: roiColumn
                anchors.fill: parent
                anchors.margins: 15
                spacing: 10

                Text {
                    text: qsTr("Default ROI size") + " [mm]"
                    font.pixelSize: lmvGlobalStyle.textPanelSectionSize
                    font.family: lmvGlobalStyle.textPanelSectionFontFamily
                    font.bold: true
                    color: lmvGlobalStyle.textPanelSectionColor
                }
                GridLayout {
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 8

                    TextNormal { text: qsTr("Width") + ":" }
                    LMV_CAR_RoiSizeField {
                        id: widthField
                        objectName: "roiWidthField"
                        key: "bmodeRoiWidth"
                        settings: root.currentSettings
                        textColor: lmvGlobalStyle.textNormalColor
                        wrongColor: lmvGlobalStyle.textWrongColor
                        onStored: root.currentSettings = settings
                    }
                    TextNormal { text: qsTr("Height") + ":" }
                    LMV_CAR_RoiSizeField {
                        id: heightField
                        objectName: "roiHeightField"
                        key: "bmodeRoiHeight"
                        settings: root.currentSettings
                        textColor: lmvGlobalStyle.textNormalColor
                        wrongColor: lmvGlobalStyle.textWrongColor
                        onStored: root.currentSettings = settings
                    }
                }

                Text {
                    visible: root.grayLevelOption
                    text: qsTr("Plaque Analysis")
                    font.pixelSize: lmvGlobalStyle.textPanelSectionSize
                    font.family: lmvGlobalStyle.textPanelSectionFontFamily
                    font.bold: true
                    color: lmvGlobalStyle.textPanelSectionColor
                }
                CheckBoxRow {
                    objectName: "grayLevelCheck"
                    visible: root.grayLevelOption
                    label: qsTr("Use gray levels normalization")
                    checked: root.currentSettings["grayLevelNormalization"] === true
                    onClicked: root.currentSettings = Logic.toggled(root.currentSettings, "grayLevelNormalization")
                }
            }
        }

        Item { Layout.fillHeight: true }

        ButtonSet02 {
            objectName: "restoreButton"
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 6
            imageSource: "qrc:/LMV_Common/images/restore.png"
            tooltipText: qsTr("Restore default settings")
            darkBackground: false
            onClicked: {
                if (typeof confirmDeleteDialog !== "undefined" && confirmDeleteDialog)
                    confirmDeleteDialog.open()
            }
        }
    }
}
