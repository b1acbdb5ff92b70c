import QtQuick 2.12
import LMVCommon 1.0
import "LMV_FMD_Setup.js" as Setup

// Setup page 3: the systolic and diastolic blood pressures (0 = not entered).
Item {
    id: area

    property var screen
    property var plugin: typeof FMD !== "undefined" ? FMD : null
    property bool editing: false
    readonly property var limits: plugin ? { sysMin: plugin.systolicPressureMinValue, sysMax: plugin.systolicPressureMaxValue,
                                             diaMin: plugin.diastolicPressureMinValue, diaMax: plugin.diastolicPressureMaxValue }
                                         : { sysMin: 70, sysMax: 200, diaMin: 50, diaMax: 120 }
    readonly property int systolic: screen ? screen.systolicPressure : 0
    readonly property int diastolic: screen ? screen.diastolicPressure : 0
    readonly property bool pressuresValid: Setup.pressuresValid(systolic, diastolic, limits)
    readonly property bool attention: Setup.pressureAttention(systolic, diastolic, limits)
    property var before: [0, 0]
    // What the fields take, while a typed value is refused.
    readonly property string hint: editing ? Setup.pressureHint(sysField.field.text, diaField.field.text, limits) : ""

    function startEditing() {
        before = [systolic, diastolic]
        sysField.field.text = systolic > 0 ? systolic : ""
        diaField.field.text = diastolic > 0 ? diastolic : ""
        editing = true
        // The keys go to the systolic value at once.
        sysField.field.forceActiveFocus()
        sysField.field.selectAll()
    }

    function cancelEditing() {
        screen.systolicPressure = before[0]
        screen.diastolicPressure = before[1]
        editing = false
    }

    function save() {
        if (!pressuresValid) {
            screen.systolicPressure = 0
            screen.diastolicPressure = 0
        }
        editing = false
    }

    // Return (or Enter) in a field confirms as Save does, when Save may act; else it goes on from an
    // entered systolic value to an empty diastolic one, and the hint says why anything else is
    // refused.
    function returnPressed() {
        if (!editing)
            return
        var action = PressureKeys.returnAction(sysField.field.activeFocus ? "systolic" : "diastolic",
                                               diaField.field.text, pressuresValid)
        if (action === "save") {
            save()
        } else if (action === "diastolic") {
            diaField.field.forceActiveFocus()
            diaField.field.selectAll()
        }
    }
    Keys.onReturnPressed: returnPressed()
    Keys.onEnterPressed: returnPressed()

    function typed(field, key) {
        if (!editing)
            return
        var t = field.field.text
        screen[key] = Setup.pressurePattern.test(t) ? Number(t) : 0
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        TextButton {
            objectName: "systolicButton"
            visible: !area.editing
            width: 130; height: 44
            splitH: true
            label: qsTr("Systolic [mmHg]")
            unit_measure: ""
            tooltipText: qsTr("Edit the systolic value [mmHg]")
            text: Setup.pressureText(area.systolic)
            onClicked: area.startEditing()
        }
        TextButton {
            objectName: "diastolicButton"
            visible: !area.editing
            width: 130; height: 44
            splitH: true
            label: qsTr("Diastolic [mmHg]")
            unit_measure: ""
            tooltipText: qsTr("Edit the diastolic value [mmHg]")
            text: Setup.pressureText(area.diastolic)
            onClicked: area.startEditing()
        }

        Grid {
            visible: area.editing
            anchors.verticalCenter: parent.verticalCenter
            columns: 2
            rowSpacing: 4
            columnSpacing: 6
            Text { text: qsTr("Systolic [mmHg]"); color: lmvGlobalStyle.colorOff; font.pixelSize: 13 }
            ValueInputAd {
                id: sysField
                objectName: "systolicField"
                labelOn: false
                valid: area.systolic >= area.limits.sysMin && area.systolic <= area.limits.sysMax
            }
            Text { text: qsTr("Diastolic [mmHg]"); color: lmvGlobalStyle.colorOff; font.pixelSize: 13 }
            ValueInputAd {
                id: diaField
                objectName: "diastolicField"
                labelOn: false
                valid: area.diastolic >= area.limits.diaMin && area.diastolic <= area.limits.diaMax
            }
        }

        Column {
            visible: area.editing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TextButton { objectName: "cancelButton"; width: 70; text: qsTr("Cancel"); tooltipEnabled: false
                onClicked: area.cancelEditing() }
            TextButton { objectName: "saveButton"; width: 70; text: qsTr("Save"); tooltipEnabled: false
                enabled: area.pressuresValid; onClicked: area.save() }
        }

        LMV_FMD_EditorHint {
            anchors.verticalCenter: parent.verticalCenter
            text: area.hint
        }

        Text {
            objectName: "attentionText"
            visible: area.attention
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("ATTENTION: Diastolic pressure is greater than systolic pressure")
            color: "yellow"
            font.italic: true
            font.pixelSize: 13
        }
    }

    Connections { target: sysField.field; function onTextChanged() { area.typed(sysField, "systolicPressure") } }
    Connections { target: diaField.field; function onTextChanged() { area.typed(diaField, "diastolicPressure") } }
}
