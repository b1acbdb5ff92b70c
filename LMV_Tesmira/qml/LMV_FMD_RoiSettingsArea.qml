import QtQuick 2.12
import LMVCommon 1.0
import "LMV_FMD_Setup.js" as Setup

// One ROI of the setup panel: a button that starts drawing it, its centre in pixels and its size
// in calibrated units; both can be typed (a new position or size is tried on the ROI first).
// The B-mode and the Doppler ROI areas configure it.
Item {
    id: area

    property var roi
    property string drawImage: "qrc:/LMV_Common/images/edit2-roi.png"
    // Calibrations of the size (pixels per unit) and the decimals of its height.
    property real calibrationX: 0
    property real calibrationY: 0
    property int heightDecimals: 2
    property string sizeTip
    property string positionEditTitle: qsTr("ROI Edit")
    property string sizeEditTitle: qsTr("ROI Edit")
    // "" (not editing), "position" or "size".
    property string editMode: ""
    readonly property bool editing: editMode !== ""
    readonly property bool roiValid: !!roi && roi.valid
    property var rectBeforeEdit
    // The ROI before a new drawing, given back when the drawing is left with nothing drawn.
    property var rectBeforeDraw: null
    default property alias extension: extensionRow.data

    signal selectorActivated(var selector)

    function draw() {
        rectBeforeDraw = roiValid ? roi.getRectExt() : null
        roi.visible = false
        roi.rotationEnabled = false
        roi.startCreation()
        roi.visible = true
        selectorActivated(roi)
    }

    // Leaves the drawing (Escape, the status bar's cancel): the ROI drawn before comes back.
    function cancelDraw() {
        if (rectBeforeDraw) {
            roi.abortCreation()
            roi.setRectExt(rectBeforeDraw)
            roi.testValidity()
        } else {
            roi.reset()
        }
        rectBeforeDraw = null
    }

    function startEditing(mode) {
        rectBeforeEdit = roi.getRectExt()
        if (mode === "position") {
            fieldA.field.text = Math.floor(roi.roiPosition.x)
            fieldB.field.text = Math.floor(roi.roiPosition.y)
        } else {
            fieldA.field.text = (roi.roiWidth / calibrationX).toFixed(2)
            fieldB.field.text = (roi.roiHeight / calibrationY).toFixed(2)
        }
        editMode = mode
        fieldsValid = true
        // The keys go to the first field at once, all of it selected, so that typing replaces it.
        fieldA.field.forceActiveFocus()
        fieldA.field.selectAll()
    }

    function cancelEditing() {
        roi.setRectExt(rectBeforeEdit)
        roi.testValidity()
        editMode = ""
    }

    // Tries the typed position or size on the ROI; false when it does not fit.
    function tryFields() {
        var a = Setup.roiNumber(fieldA.field.text), b = Setup.roiNumber(fieldB.field.text)
        if (isNaN(a) || isNaN(b))
            return false
        var center = roi.roiPosition, w = roi.roiWidth, h = roi.roiHeight
        if (editMode === "position")
            center = Qt.point(a, b)
        else {
            w = a * calibrationX
            h = b * calibrationY
        }
        if (!roi.isValidPosition(center, w, h, 0))
            return false
        roi.setData(center, Qt.point(w, h), 0)
        roi.testValidity()
        return true
    }

    property bool fieldsValid: true
    // What the fields take, while their text is refused.
    readonly property string hint: editing ? Setup.roiHint(editMode, [fieldA.field.text, fieldB.field.text], fieldsValid) : ""

    width: row.width
    height: parent ? parent.height : 60

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        ButtonSet02 {
            objectName: "drawButton"
            visible: !area.editing
            width: 44
            height: 44
            imageSource: area.drawImage
            tooltipText: qsTr("Draw the ROI")
            onClicked: area.draw()
        }

        TextButton {
            objectName: "positionButton"
            visible: !area.editing
            width: 80
            height: 44
            splitH: true
            label: qsTr("Position")
            unit_measure: ""
            tooltipText: qsTr("Edit the (x,y) position [px]")
            text: Setup.positionText(area.roi)
            enabled: area.roiValid
            onClicked: area.startEditing("position")
        }

        TextButton {
            objectName: "sizeButton"
            visible: !area.editing
            width: 96
            height: 44
            splitH: true
            label: qsTr("Size")
            unit_measure: ""
            tooltipText: area.sizeTip
            text: Setup.sizeText(area.roi, area.calibrationX, area.calibrationY, area.heightDecimals)
            enabled: area.roiValid && area.calibrationX > 0 && area.calibrationY > 0
            onClicked: area.startEditing("size")
        }

        Column {
            visible: area.editing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                spacing: 8
                Text {
                    text: area.editMode === "position" ? area.positionEditTitle : area.sizeEditTitle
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
                    text: area.editMode === "position" ? "X:" : "W:"
                    color: lmvGlobalStyle.colorOff
                    font.pixelSize: 13
                }
                ValueInputAd {
                    id: fieldA
                    objectName: "fieldA"
                    textFieldWidth: 60
                    labelOn: false
                    valid: area.fieldsValid
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: area.editMode === "position" ? "Y:" : "H:"
                    color: lmvGlobalStyle.colorOff
                    font.pixelSize: 13
                }
                ValueInputAd {
                    id: fieldB
                    objectName: "fieldB"
                    textFieldWidth: 60
                    labelOn: false
                    valid: area.fieldsValid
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
                enabled: area.fieldsValid
                onClicked: area.editMode = ""
            }
        }

        Row {
            id: extensionRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }

    Connections {
        target: fieldA.field
        function onTextChanged() { if (area.editing) area.fieldsValid = area.tryFields() }
    }
    Connections {
        target: fieldB.field
        function onTextChanged() { if (area.editing) area.fieldsValid = area.tryFields() }
    }
}
