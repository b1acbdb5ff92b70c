import QtQuick 2.15
import LMVCommon 1.0

import "LMV_CAR_Areas.js" as Areas

// The calibration of a carotid setup page: trace the line, choose its length, read or type its
// value in px/mm. Reaches the screen's diameterCalibrationLine, calibrationLengths,
// calibrationIndex and global_cannot_save.
// The area itself watches the pointer: Qt gives the hover to the topmost item under it and to
// that item's ancestors, so an area beside the buttons would lose it over them.
MouseArea {
    id: area
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    // Set by the page: the calibration line is valid.
    property bool valid: false
    readonly property bool calibValid: diameterCalibrationLine !== null && diameterCalibrationLine.valid
    property bool editingValue: false
    property real calibBeforeEdit: 0
    readonly property bool hovered: area.containsMouse
    readonly property bool typedValueAcceptable: diameterCalibrationLine !== null && valueField.acceptableInput
        && Areas.calibrationAcceptable(valueField.text, diameterCalibrationLine.minValue, diameterCalibrationLine.maxValue)
    readonly property alias editor: editor
    readonly property alias valueField: valueField

    signal drawingEnabled()

    function openEditor() {
        calibBeforeEdit = diameterCalibrationLine.value
        valueField.text = Number(calibBeforeEdit).toFixed(2)
        editingValue = true
        global_cannot_save = editor.saveDisarmed
        valueField.forceActiveFocus()
        valueField.selectAll()
    }

    function cancelEditing() {
        diameterCalibrationLine.setValue(calibBeforeEdit)
        closeEditor()
    }

    function closeEditor() {
        editingValue = false
        global_cannot_save = false
    }

    function valueTyped(text) {
        if (Areas.calibrationPattern.test(text))
            diameterCalibrationLine.setValue(Number(text))
    }

    width: 300
    height: 75

    Row {
        id: view
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 12
        enabled: !area.editingValue
        opacity: enabled ? 1 : 0.3

        ButtonSet02 {
            objectName: "traceButton"
            width: 55; height: 55
            imageSource: "qrc:/LMV_Common/images/edit2-y.png"
            tooltipText: qsTr("Trace the line [mm]")
            onClicked: area.drawingEnabled()
        }

        Grid {
            anchors.verticalCenter: parent.verticalCenter
            columns: 2
            rowSpacing: 6
            columnSpacing: 8
            verticalItemAlignment: Grid.AlignVCenter

            LMV_CAR_AreaLabel { text: qsTr("Line length") }
            ComboBox1 {
                id: lengthSelector
                objectName: "lengthSelector"
                width_rect: 80
                model: calibrationLengths
                tooltipText: qsTr("Set the length [mm]")
                currentIndex: calibrationIndex
                onActivated: calibrationIndex = index
            }
            LMV_CAR_AreaLabel { text: qsTr("Value") }
            TextButton {
                objectName: "valueButton"
                width: 80
                textButton: Areas.calibrationText(diameterCalibrationLine ? diameterCalibrationLine.value : 0)
                valid: diameterCalibrationLine === null || diameterCalibrationLine.value === 0 || area.calibValid
                tooltipText: qsTr("Edit the value [px/mm]")
                onClicked: area.openEditor()
            }
        }
    }

    LMV_CAR_EditorBox {
        id: editor
        objectName: "calibrationEditor"
        anchors.fill: parent
        anchors.margins: 4
        visible: area.editingValue
        z: area.editingValue ? 10 : -10
        title: qsTr("Line Calibration Edit")
        saveDisarmed: !area.typedValueAcceptable
        hint: diameterCalibrationLine !== null && area.editingValue
              ? Areas.calibrationHint(valueField.text, diameterCalibrationLine.minValue, diameterCalibrationLine.maxValue) : ""
        onSaveDisarmedChanged: if (area.editingValue) global_cannot_save = saveDisarmed
        onCancelled: area.cancelEditing()
        onSaved: area.closeEditor()

        LMV_CAR_AreaLabel { text: qsTr("Value") + ":"; anchors.verticalCenter: parent.verticalCenter }
        LMV_CAR_AreaField {
            id: valueField
            objectName: "valueField"
            pattern: Areas.calibrationPattern
            valid: !editor.saveDisarmed
            onEdited: area.valueTyped(text)
        }
    }

    Corners {
        anchors.fill: parent
        dim: 10
        colorTrigger: area.hovered
        editingTrigger: area.editingValue
    }
}
