import QtQuick 2.3
import QtQuick.Controls 2.5
import LMVCommon 1.0

// The presets of one modality: load or delete one of the list, or save the screen's set-up under
// a new name (lower case; a name that differs from a listed one only in letter case asks whether
// to overwrite it). The module's handler (`presets`) does the loading and saving.
Popup {
    id: root

    property var study_modality
    property var presets
    property bool sectionPaddingVisible: false
    property int sectionPadding: sectionPaddingVisible ? gs.popup_sectionPadding : 0
    property bool squareVisible: true
    property bool cornersVisible: false
    property color accentColor: "orange"
    property alias presetView: presetList
    // Why the last new preset was not saved; shown under the name field until the next edit.
    property string saveError: ""

    function submitPreset() {
        var name = newPresetField.text.trim().toLowerCase()
        var names = presetList.model || []
        for (var i = 0; i < names.length; ++i) {
            if (String(names[i]).toLowerCase() === name) {
                console.log("preset already present, overwrite?")
                presetOverwriteDialog.newPresetName = name
                presetOverwriteDialog.open()
                clearField()
                return
            }
        }
        presets.savePresetByName(name)
        presets.updatePresetsList()
        clearField()
        // The module's handler answers nothing: a name missing from the refreshed list was not saved.
        var saved = presetList.model || []
        if (saved.indexOf(name) < 0)
            showStoreError(qsTr("The preset was not saved."))
    }

    // Shows why the preset store refused its last save or removal (the module's overwrite and
    // deletion questions too), or `fallback` when it gives no reason.
    function showStoreError(fallback) {
        var reason = typeof presetManager !== "undefined" && presetManager ? presetManager.lastError() : ""
        saveError = reason !== "" ? reason : fallback
    }

    function clearField() {
        newPresetField.text = ""
        newPresetField.focus = false
    }

    modal: true
    padding: 0
    width: 440
    height: parent ? parent.height - gs.popup_window_vertical_padding : 600
    leftMargin: 70
    topMargin: 70

    GlobalStyle { id: gs }

    Overlay.modal: Rectangle { color: gs.bgDimColor }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: gs.fadeIn } }
    background: Rectangle { color: "#000"; border.color: gs.colorOn }

    onClosed: {
        newPresetField.text = ""
        saveError = ""
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: gs.popup_margins
        spacing: gs.popup_vertical_padding

        ButtonSet02 {
            width: 50
            height: 50
            imageSource: "qrc:/LMV_Common/images/preset.png"
            imageScale: 0.6
            tooltipEnabled: false
            borderOn: false
        }

        Item {
            id: listSection
            objectName: "listSection"
            visible: presetList.count > 0
            width: parent.width
            height: content.height - 50 - newSection.height - 2 * gs.popup_vertical_padding

            MouseArea { id: listHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            Corners { anchors.fill: parent; anchors.margins: -5; dim: 10; visible: root.cornersVisible; colorTrigger: listHover.containsMouse }

            Row {
                id: listTitle
                spacing: 6
                height: 14
                Rectangle {
                    visible: root.squareVisible
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: listHover.containsMouse ? gs.colorOn : gs.colorOff
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("PRESET LIST")
                    textFormat: Text.PlainText
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: 12
                    color: listHover.containsMouse ? gs.colorOn : "#999"
                }
            }

            ListView {
                id: presetList
                objectName: "presetList"
                anchors.top: listTitle.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: root.sectionPadding
                clip: true
                spacing: 5
                snapMode: ListView.SnapToItem
                model: typeof presetManager !== "undefined" && presetManager
                       ? presetManager.getModalityPresets(root.study_modality) : []

                ScrollBar.vertical: ScrollBar {
                    id: bar
                    policy: bar.size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    contentItem: Rectangle {
                        implicitWidth: 6
                        radius: 4
                        color: bar.pressed ? "#44ffffff" : (bar.hovered ? "#33ffffff" : "#22ffffff")
                    }
                    background: Rectangle { implicitWidth: 6; radius: 4; color: "#22ffffff" }
                }

                delegate: CustomListElement {
                    width: presetList.width - (presetList.contentHeight > presetList.height ? 20 : 0)
                    Behavior on width { NumberAnimation { duration: 600; easing.type: Easing.OutInExpo } }
                    text: modelData
                    defaultButton: 1
                    b1Color: gs.colorOn
                    onB1Clicked: root.presets.loadPresetbyName(root.study_modality, modelData)
                    onB2Clicked: {
                        confirmPresetDeletion.presetName = modelData
                        confirmPresetDeletion.open()
                    }
                }
            }
        }

        Item {
            id: newSection
            width: parent.width
            height: 65 + (saveErrorText.visible ? saveErrorText.height + 6 : 0)

            MouseArea { id: newHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }

            Row {
                id: newTitle
                spacing: 6
                height: 14
                Rectangle {
                    visible: root.squareVisible
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: newHover.containsMouse ? gs.colorOn : gs.colorOff
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("NEW PRESET")
                    textFormat: Text.PlainText
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: 12
                    color: newHover.containsMouse ? gs.colorOn : "#999"
                }
            }

            Rectangle {
                anchors.fill: newPresetField
                anchors.margins: -2
                color: "transparent"
                border.color: newHover.containsMouse ? gs.colorOn : "transparent"
            }

            TextField {
                id: newPresetField
                objectName: "newPresetField"
                anchors.top: newTitle.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.right: saveButton.left
                anchors.rightMargin: 10
                height: 40
                placeholderText: qsTr("new preset name...")
                placeholderTextColor: "#777"
                color: gs.colorOn
                selectByMouse: true
                background: Rectangle { color: "#444"; border.width: 1; border.color: "#333" }
                onAccepted: {
                    if (text.trim() !== "")
                        root.submitPreset()
                }
                onTextChanged: {
                    if (text !== "")
                        root.saveError = ""
                }
            }

            ButtonSet02 {
                id: saveButton
                objectName: "saveButton"
                anchors.right: parent.right
                anchors.verticalCenter: newPresetField.verticalCenter
                width: 40
                height: 40
                visible: newPresetField.text.trim() !== ""
                imageSource: "qrc:/LMV_Common/images/save.png"
                tooltipText: qsTr("Save new preset")
                onClicked: root.submitPreset()
            }

            Text {
                id: saveErrorText
                objectName: "saveErrorText"
                anchors.top: newPresetField.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                anchors.right: parent.right
                visible: root.saveError !== ""
                text: root.saveError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: gs.textNormalFontFamily
                font.pixelSize: 12
                color: gs.textWrongColor
            }
        }
    }
}
