import QtQuick 2.15
import QtQuick.Layouts 1.15
import LMVCommon 1.0

import "LMV_Tesmira_Settings.js" as Logic

// The FMD module's settings page, shown in a tab of the settings screen. It edits a copy of the
// module's settings; the settings screen saves it when the tab is left and confirms a restore
// through its dialog "confirmDeleteDialog".
Item {
    id: root

    property var currentSettings: ({})

    function updateCurrentSettings() {
        currentSettings = FMD.getPluginSettings()
        widthField.show()
        heightField.show()
    }
    function loadDefaultSettings() {
        FMD.resetPluginSettings()
        updateCurrentSettings()
    }
    function saveCurrentSettings() {
        FMD.setPluginSettings(currentSettings)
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
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: qsTr("Tesmira Settings")
                font.pixelSize: 24
                font.family: lmvGlobalStyle.textNormalFontFamily
                color: lmvGlobalStyle.textNormalColor
                Layout.fillWidth: true
            }
            Image {
                objectName: "pluginIcon"
                source: "image://plugins/" + FMD.getPluginUUID()
                sourceSize.width: 100
                sourceSize.height: 100
                Layout.preferredWidth: 50
                Layout.preferredHeight: 50
                fillMode: Image.PreserveAspectFit
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: roiColumn.implicitHeight + 60
            color: "transparent"
            border.color: "#a0a0a0"
            border.width: 1

            ColumnLayout {
                id: roiColumn
                anchors.fill: parent
                anchors.margins: 30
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
                    LMV_FMD_RoiSizeField {
                        id: widthField
                        objectName: "roiWidthField"
                        key: "bmodeRoiWidth"
                        settings: root.currentSettings
                        textColor: lmvGlobalStyle.textNormalColor
                        wrongColor: lmvGlobalStyle.textWrongColor
                        onStored: root.currentSettings = settings
                    }
                    TextNormal { text: qsTr("Height") + ":" }
                    LMV_FMD_RoiSizeField {
                        id: heightField
                        objectName: "roiHeightField"
                        key: "bmodeRoiHeight"
                        settings: root.currentSettings
                        textColor: lmvGlobalStyle.textNormalColor
                        wrongColor: lmvGlobalStyle.textWrongColor
                        onStored: root.currentSettings = settings
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        ButtonSet02_archive {
            objectName: "restoreButton"
            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            imageSource: "qrc:/LMV_Common/images/restore.png"
            tooltipText: qsTr("Restore default settings")
            onClicked: {
                if (typeof confirmDeleteDialog !== "undefined" && confirmDeleteDialog)
                    confirmDeleteDialog.open()
            }
        }
    }
}
