import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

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
    readonly property color accent: "#b10000"
    readonly property color textColor: "#303030"
    readonly property string fontFamily: "Arial"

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

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: qsTr("Orvella Settings")
                font.pixelSize: 24
                font.family: root.fontFamily
                color: root.textColor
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
                    font.pixelSize: 16
                    font.bold: true
                    font.family: root.fontFamily
                    color: root.textColor
                }
                GridLayout {
                    columns: 2
                    columnSpacing: 12
                    rowSpacing: 8

                    Text {
                        text: qsTr("Width") + ":"
                        font.pixelSize: 14
                        font.family: root.fontFamily
                        color: root.textColor
                    }
                    LMV_CAR_RoiSizeField {
                        id: widthField
                        objectName: "roiWidthField"
                        key: "bmodeRoiWidth"
                        settings: root.currentSettings
                        textColor: root.textColor
                        wrongColor: root.accent
                        onStored: root.currentSettings = settings
                    }
                    Text {
                        text: qsTr("Height") + ":"
                        font.pixelSize: 14
                        font.family: root.fontFamily
                        color: root.textColor
                    }
                    LMV_CAR_RoiSizeField {
                        id: heightField
                        objectName: "roiHeightField"
                        key: "bmodeRoiHeight"
                        settings: root.currentSettings
                        textColor: root.textColor
                        wrongColor: root.accent
                        onStored: root.currentSettings = settings
                    }
                }

                Text {
                    visible: root.grayLevelOption
                    text: qsTr("Plaque Analysis")
                    font.pixelSize: 16
                    font.bold: true
                    font.family: root.fontFamily
                    color: root.textColor
                }
                CheckBox {
                    objectName: "grayLevelCheck"
                    visible: root.grayLevelOption
                    text: qsTr("Use gray levels normalization")
                    font.family: root.fontFamily
                    checked: root.currentSettings["grayLevelNormalization"] === true
                    onClicked: {
                        root.currentSettings = Logic.toggled(root.currentSettings, "grayLevelNormalization")
                        // The click set `checked` itself; the settings stay what it shows.
                        checked = Qt.binding(function() { return root.currentSettings["grayLevelNormalization"] === true })
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        RoundButton {
            id: restoreButton
            objectName: "restoreButton"
            Layout.alignment: Qt.AlignRight
            implicitWidth: 48
            implicitHeight: 48
            icon.source: "qrc:/LMV_Orvella/images/restore.png"
            icon.width: 32
            icon.height: 32
            icon.color: "transparent"
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Restore default settings")
            onClicked: {
                if (typeof confirmDeleteDialog !== "undefined" && confirmDeleteDialog)
                    confirmDeleteDialog.open()
            }
        }
    }
}
