import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// The blood pressures of a reviewed document: shown, and typed after a click on a value. Every
// key typed writes the pressure into the document (which the screen may recompute); Cancel puts
// back the pressures of the moment editing began, Save keeps the typed ones when they are valid.
// The module gives its plug-in's limits and what the red warning adds.
Rectangle {
    id: control

    property var document: null
    property bool editing: false
    property bool modified_pressure: false
    property int rememberedSystolic: 0
    property int rememberedDiastolic: 0
    readonly property int systolic: document ? document.systolicPressure : 0
    readonly property int diastolic: document ? document.diastolicPressure : 0
    // {systolicMin, systolicMax, diastolicMin, diastolicMax}, both ends included.
    property var limits: ({ "systolicMin": 0, "systolicMax": 0, "diastolicMin": 0, "diastolicMax": 0 })
    property string missingContent: ""
    readonly property var validity: ReviewUtils.pressureValidity(systolic, diastolic, limits)
    readonly property bool sysValid: validity.sysValid
    readonly property bool diaValid: validity.diaValid
    readonly property bool bpValidValues: validity.bpValidValues
    readonly property bool bpLogical: validity.bpLogical
    readonly property bool bpValid: validity.bpValid
    // "", "illogical" (yellow) or "missing" (red).
    readonly property string alert: ReviewUtils.pressureAlert(validity)
    property Item warningParent: null
    // Typed pressures the panel refuses (its Save is off) that differ from those before editing:
    // the document holds them while the fields are open, and they must not be stored.
    readonly property bool refusedValues: editing && !bpValid
                                          && (systolic !== rememberedSystolic || diastolic !== rememberedDiastolic)
    readonly property string refusedReason: qsTr("The blood pressures being typed are not valid. Correct them or cancel their editing before saving.")

    signal editingEnabled()

    // `clicked`: the value clicked ("systolic" or "diastolic"), whose box takes the keys at once.
    function startEditing(clicked) {
        if (editing || !document)
            return
        rememberedSystolic = systolic
        rememberedDiastolic = diastolic
        systolicField.text = systolic > 0 ? String(systolic) : ""
        diastolicField.text = diastolic > 0 ? String(diastolic) : ""
        editing = true
        editingEnabled()
        focusField(PressureKeys.openingField(clicked))
    }

    // Gives the keys to a box with its text selected: what is typed replaces the old value.
    function focusField(name) {
        var field = name === "diastolic" ? diastolicField : systolicField
        field.forceActiveFocus(Qt.TabFocusReason)
        field.selectAll()
    }

    function cancelEditing() {
        document.systolicPressure = rememberedSystolic
        document.diastolicPressure = rememberedDiastolic
        editing = false
    }

    function saveEditing() {
        if (!bpValid)
            return false
        editing = false
        modified_pressure = true
        systolicField.focus = false
        diastolicField.focus = false
        return true
    }

    // Leaves editing; pressures that are not valid are not kept.
    function close() {
        if (!editing)
            return
        if (!bpValid) {
            document.systolicPressure = 0
            document.diastolicPressure = 0
        }
        editing = false
    }

    function typed(field, text) {
        var value = ReviewUtils.typedPressure(text)
        if (field === "systolic")
            document.systolicPressure = value
        else
            document.diastolicPressure = value
    }

    // Return (or Enter) in a field confirms as Save does, when Save may act; else it goes on from an
    // entered systolic value to an empty diastolic one, and the warning says why anything else is
    // refused.
    function returnPressed() {
        if (!editing)
            return
        var action = PressureKeys.returnAction(systolicField.activeFocus ? "systolic" : "diastolic",
                                               diastolicField.text, bpValid)
        if (action === "save") {
            saveEditing()
        } else if (action === "diastolic") {
            diastolicField.forceActiveFocus()
            diastolicField.selectAll()
        }
    }
    Keys.onReturnPressed: returnPressed()
    Keys.onEnterPressed: returnPressed()

    width: 250
    height: 86
    color: "transparent"
    border.width: 1
    border.color: editing ? lmvGlobalStyle.colorOn : "#333333"

    component PressureText: Text {
        textFormat: Text.PlainText
        color: "white"
        font.family: "Arial"
        font.pixelSize: 13
    }

    Row {
        x: 8
        y: 6
        spacing: 8
        PressureText {
            objectName: "bpTitle"
            text: qsTr("Blood Pressure")
            color: lmvGlobalStyle.colorOn
            font.bold: true
        }
        ReviewAlertIcon {
            objectName: "bpAlert"
            popupParent: control.warningParent
            visible: control.alert !== ""
            tint: control.editing && control.alert === "illogical" ? "yellow" : "red"
            // Illogical values are a warning (yellow) whatever the icon's colour in view mode.
            accent: control.alert === "illogical" ? "yellow" : "red"
            message: control.alert === "illogical" ? qsTr("ATTENTION: Diastolic pressure is greater than systolic pressure")
                                                   : qsTr("ATTENTION: Blood pressure is not set.")
            content: control.alert === "illogical" ? "" : control.missingContent
        }
    }

    // View mode: the two pressures; a click on one starts editing.
    Column {
        objectName: "viewRows"
        x: 8
        y: 30
        spacing: 6
        visible: !control.editing
        Repeater {
            model: [
                { "label": qsTr("Systolic [mmHg]"), "value": control.systolic, "tip": qsTr("Edit the systolic value [mmHg]"), "name": "systolicValue", "field": "systolic" },
                { "label": qsTr("Diastolic [mmHg]"), "value": control.diastolic, "tip": qsTr("Edit the diastolic value [mmHg]"), "name": "diastolicValue", "field": "diastolic" }
            ]
            delegate: Row {
                spacing: 10
                PressureText { width: 120; text: modelData.label; color: "#AAAAAA" }
                PressureText {
                    objectName: modelData.name
                    text: ReviewUtils.pressureText(modelData.value)
                    font.bold: true
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        ToolTip.visible: containsMouse
                        ToolTip.text: modelData.tip
                        onClicked: control.startEditing(modelData.field)
                    }
                }
            }
        }
    }

    // Edit mode: two fields, Cancel and Save.
    Grid {
        objectName: "editRows"
        x: 8
        y: 28
        columns: 3
        columnSpacing: 10
        rowSpacing: 4
        visible: control.editing
        verticalItemAlignment: Grid.AlignVCenter

        PressureText { width: 110; text: qsTr("Systolic [mmHg]"); color: "#AAAAAA" }
        TextField {
            id: systolicField
            objectName: "systolicField"
            width: 45
            height: 24
            padding: 2
            font.pixelSize: 13
            color: control.sysValid ? "white" : lmvGlobalStyle.textWrongColor
            validator: RegularExpressionValidator { regularExpression: ReviewUtils.pressurePattern }
            background: Rectangle { color: "#1b1b1b"; border.color: control.sysValid ? "#555555" : "red" }
            Keys.onReleased: control.typed("systolic", text)
            Keys.onTabPressed: control.focusField(PressureKeys.tabTarget("systolic"))
            Keys.onBacktabPressed: control.focusField(PressureKeys.tabTarget("systolic"))
        }
        TextButton {
            objectName: "cancelButton"
            width: 60
            height: 24
            textButton: qsTr("Cancel")
            fontPixelSize: 12
            onClicked: control.cancelEditing()
        }
        PressureText { width: 110; text: qsTr("Diastolic [mmHg]"); color: "#AAAAAA" }
        TextField {
            id: diastolicField
            objectName: "diastolicField"
            width: 45
            height: 24
            padding: 2
            font.pixelSize: 13
            color: control.diaValid ? "white" : lmvGlobalStyle.textWrongColor
            validator: RegularExpressionValidator { regularExpression: ReviewUtils.pressurePattern }
            background: Rectangle { color: "#1b1b1b"; border.color: control.diaValid ? "#555555" : "red" }
            Keys.onReleased: control.typed("diastolic", text)
            Keys.onTabPressed: control.focusField(PressureKeys.tabTarget("diastolic"))
            Keys.onBacktabPressed: control.focusField(PressureKeys.tabTarget("diastolic"))
        }
        TextButton {
            objectName: "savePressureButton"
            width: 60
            height: 24
            textButton: qsTr("Save")
            fontPixelSize: 12
            enabled: control.bpValid
            onClicked: control.saveEditing()
        }
    }
}
