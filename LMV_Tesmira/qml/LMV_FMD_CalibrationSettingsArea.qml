import QtQuick 2.12
import LMVCommon 1.0
import "LMV_FMD_Setup.js" as Setup

// One calibration of the setup panel: a button that starts tracing the line, the line's length
// from a list, and its value, which can be typed (Cancel restores it, Save ends the editing).
// The B-mode and the two Doppler calibration areas configure it.
Item {
    id: area

    property var line
    property var selector
    property var lengths: []
    property int lengthIndex: 0
    property string traceText
    property string traceImage
    property string lengthLabel
    property string lengthUnit
    property string lengthTip
    property string valueLabel
    property string valueTip
    property string editTitle
    property string fieldLabel: qsTr("Value") + ":"
    property bool editing: false
    // A line counts when its value lies within its limits: the plug-in measures with no other.
    readonly property bool calibValid: !!line && line.value > 0 && line.value >= line.minValue && line.value <= line.maxValue
    // A value is there but the plug-in refuses it (a preset or a source's calibration may carry one).
    readonly property bool outOfRange: !!line && line.value > 0 && !calibValid
    readonly property string fieldText: field.field.text
    readonly property bool fieldValid: Setup.calibrationAcceptable(fieldText, field.fieldMin, field.fieldMax)
    // What the field takes, while its text is refused.
    readonly property string hint: editing ? Setup.calibrationHint(fieldText, field.fieldMin, field.fieldMax) : ""
    property real valueBeforeEdit: 0
    property var lineBeforeEdit: null

    signal selectorActivated(var selector)

    // Every acceptable text sets the line's value at once and places the line to show it (a line
    // never drawn would otherwise stay folded in the video's corner under its labels). The text is
    // judged here, not through fieldValid, which may not have followed the new text yet.
    onFieldTextChanged: if (editing && Setup.calibrationAcceptable(fieldText, field.fieldMin, field.fieldMax))
                            line.setValue(Number(fieldText))

    // Return (or Enter) in the field confirms as Save does, when Save may act.
    Keys.onReturnPressed: if (editing && fieldValid) saveEditing()
    Keys.onEnterPressed: if (editing && fieldValid) saveEditing()

    // Save keeps the value shown in the field.
    function saveEditing() {
        if (fieldValid && line.value !== Number(fieldText))
            line.setValue(Number(fieldText))
        editing = false
    }

    function trace() {
        line.reset()
        selector.targetLine = line
        selector.enabled = true
        selectorActivated(selector)
    }

    function startEditing() {
        valueBeforeEdit = line ? line.value : 0
        lineBeforeEdit = line ? { p0: line.getBegin(), p1: line.getEnd() } : null
        field.field.text = Number(valueBeforeEdit).toFixed(2)
        editing = true
        // The keys go to the value at once, all of it selected, so that typing replaces it (also
        // when the field kept the focus since the last editing).
        field.field.forceActiveFocus()
        field.field.selectAll()
    }

    function cancelEditing() {
        if (lineBeforeEdit) {
            line.x1 = lineBeforeEdit.p0.x
            line.y1 = lineBeforeEdit.p0.y
            line.x2 = lineBeforeEdit.p1.x
            line.y2 = lineBeforeEdit.p1.y
        }
        line.value = valueBeforeEdit
        editing = false
    }

    width: row.width
    height: parent ? parent.height : 60

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        ButtonSet02 {
            objectName: "traceButton"
            visible: !area.editing
            width: 44
            height: 44
            imageSource: area.traceImage
            tooltipText: area.traceText
            onClicked: area.trace()
        }

        ComboBox3 {
            id: lengthCombo
            objectName: "lengthCombo"
            visible: !area.editing
            width: Math.max(70, Math.ceil(labelWidth) + 6)
            height: 44
            label: area.lengthLabel + " " + area.lengthUnit
            tooltipText: area.lengthTip
            model: area.lengths
            currentIndex: area.lengthIndex
            onActivated: area.lengthIndex = index
        }

        TextButton {
            objectName: "valueButton"
            visible: !area.editing
            width: 72
            height: 44
            splitH: true
            label: area.valueLabel
            unit_measure: ""
            tooltipText: area.valueTip
            valid: area.calibValid || !area.line || area.line.value === 0
            text: Setup.calibrationText(area.line ? area.line.value : 0)
            onClicked: area.startEditing()
        }

        Column {
            visible: area.editing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                spacing: 8
                Text {
                    text: area.editTitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 12
                }
                LMV_FMD_EditorHint { text: area.hint }
            }
            Row {
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: area.fieldLabel
                    textFormat: Text.PlainText
                    color: lmvGlobalStyle.colorOff
                    font.pixelSize: 13
                }
                ValueInputAd {
                    id: field
                    objectName: "valueField"
                    textFieldWidth: 70
                    fieldMin: area.line ? area.line.minValue : 0
                    fieldMax: area.line ? area.line.maxValue : 0
                    valid: area.fieldValid
                    labelOn: false
                }
            }
        }

        Column {
            visible: area.editing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TextButton {
                objectName: "cancelButton"
                width: 70
                text: qsTr("Cancel")
                tooltipEnabled: false
                onClicked: area.cancelEditing()
            }
            TextButton {
                objectName: "saveButton"
                width: 70
                text: qsTr("Save")
                tooltipEnabled: false
                enabled: area.fieldValid
                onClicked: area.saveEditing()
            }
        }
    }
}
