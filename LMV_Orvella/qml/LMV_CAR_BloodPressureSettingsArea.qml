import QtQuick 2.15
import LMVCommon 1.0

import "LMV_CAR_Cineloop.js" as Logic

// The blood pressures of the cine-loop setup: two value buttons and their editor. Reaches the
// screen's systolicPressure, diastolicPressure and global_cannot_save, and the plug-in's limits.
// The area itself watches the pointer: Qt gives the hover to the topmost item under it and to
// that item's ancestors, so an area beside the buttons would lose it over them.
MouseArea {
    id: area
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    property bool editing: false
    property int systolicBeforeEdit: 0
    property int diastolicBeforeEdit: 0
    readonly property var limits: ({ sysMin: CAR.systolicPressureMinValue, sysMax: CAR.systolicPressureMaxValue,
                                     diaMin: CAR.diastolicPressureMinValue, diaMax: CAR.diastolicPressureMaxValue })
    readonly property bool systolicValid: Logic.pressureInRange(systolicPressure, limits.sysMin, limits.sysMax)
    readonly property bool diastolicValid: Logic.pressureInRange(diastolicPressure, limits.diaMin, limits.diaMax)
    readonly property bool savable: Logic.pressuresSavable(systolicPressure, diastolicPressure, limits)
    readonly property bool alert: Logic.pressureAlert(systolicPressure, diastolicPressure, limits)
    readonly property bool hovered: area.containsMouse
    readonly property alias editor: editor
    readonly property alias systolicField: systolicField
    readonly property alias diastolicField: diastolicField

    function openEditor() {
        systolicBeforeEdit = systolicPressure
        diastolicBeforeEdit = diastolicPressure
        systolicField.text = systolicPressure > 0 ? String(systolicPressure) : ""
        diastolicField.text = diastolicPressure > 0 ? String(diastolicPressure) : ""
        editing = true
        global_cannot_save = editor.saveDisarmed
        systolicField.forceActiveFocus()
        systolicField.selectAll()
    }

    function cancelEditing() {
        systolicPressure = systolicBeforeEdit
        diastolicPressure = diastolicBeforeEdit
        closeEditor()
    }

    function saveEditing() {
        if (!savable) {
            systolicPressure = 0
            diastolicPressure = 0
        }
        closeEditor()
    }

    // Return (or Enter) in a value: Save when it may act, else on from an entered systolic value to
    // an empty diastolic one; the hint says why anything else is refused.
    function returnPressed(field) {
        var action = PressureKeys.returnAction(field, diastolicField.text, savable)
        if (action === "save") {
            saveEditing()
        } else if (action === "diastolic") {
            diastolicField.forceActiveFocus()
            diastolicField.selectAll()
        }
    }

    function closeEditor() {
        editing = false
        global_cannot_save = false
        systolicField.focus = false
        diastolicField.focus = false
    }

    width: 420
    height: 75

    Row {
        y: 14
        x: 10
        spacing: 10
        enabled: !area.editing
        opacity: enabled ? 1 : 0.3

        LMV_CAR_AreaLabel { text: qsTr("Systolic [mmHg]"); anchors.verticalCenter: parent.verticalCenter }
        TextButton {
            objectName: "systolicButton"
            width: 60
            textButton: Logic.pressureText(systolicPressure)
            tooltipText: qsTr("Edit the systolic value [mmHg]")
            onClicked: area.openEditor()
        }
        LMV_CAR_AreaLabel { text: qsTr("Diastolic [mmHg]"); anchors.verticalCenter: parent.verticalCenter }
        TextButton {
            objectName: "diastolicButton"
            width: 60
            textButton: Logic.pressureText(diastolicPressure)
            tooltipText: qsTr("Edit the diastolic value [mmHg]")
            onClicked: area.openEditor()
        }
    }

    LMV_CAR_EditorBox {
        id: editor
        objectName: "pressureEditor"
        anchors.fill: parent
        anchors.margins: 4
        visible: area.editing
        z: visible ? 10 : -10
        saveDisarmed: !area.savable
        hint: area.editing ? Logic.pressureHint(systolicField.text, diastolicField.text, area.limits) : ""
        onSaveDisarmedChanged: if (area.editing) global_cannot_save = saveDisarmed
        onCancelled: area.cancelEditing()
        onSaved: area.saveEditing()

        LMV_CAR_AreaLabel { text: qsTr("Systolic [mmHg]") + ":"; anchors.verticalCenter: parent.verticalCenter }
        LMV_CAR_AreaField {
            id: systolicField
            objectName: "systolicField"
            width_rect: 44
            pattern: Logic.pressurePattern
            valid: area.systolicValid
            onEdited: systolicPressure = Logic.pressureFromText(text)
            KeyNavigation.tab: diastolicField
            KeyNavigation.backtab: diastolicField
            Keys.onReturnPressed: area.returnPressed("systolic")
            Keys.onEnterPressed: area.returnPressed("systolic")
        }
        LMV_CAR_AreaLabel { text: qsTr("Diastolic [mmHg]") + ":"; anchors.verticalCenter: parent.verticalCenter }
        LMV_CAR_AreaField {
            id: diastolicField
            objectName: "diastolicField"
            width_rect: 44
            pattern: Logic.pressurePattern
            valid: area.diastolicValid
            onEdited: diastolicPressure = Logic.pressureFromText(text)
            KeyNavigation.tab: systolicField
            KeyNavigation.backtab: systolicField
            Keys.onReturnPressed: area.returnPressed("diastolic")
            Keys.onEnterPressed: area.returnPressed("diastolic")
        }
    }

    Text {
        objectName: "pressureAlert"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        anchors.left: parent.left
        anchors.leftMargin: 10
        z: 20
        visible: area.alert
        textFormat: Text.PlainText
        text: Logic.pressureAlertText()
        color: "#FF6060"
        font.pixelSize: 12
    }

    Corners {
        anchors.fill: parent
        dim: 10
        colorTrigger: area.hovered
        editingTrigger: area.editing
    }
}
