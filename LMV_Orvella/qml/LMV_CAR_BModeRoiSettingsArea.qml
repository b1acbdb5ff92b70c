import QtQuick 2.15
import LMVCommon 1.0

import "LMV_CAR_Areas.js" as Areas

// The B-mode ROI of a carotid setup page: draw it, read or type its position, size and rotation,
// and (on hover) the algorithm's sensitivity. Reaches the screen's diameterRoi,
// diameterCalibrationLine, imtThreshold, carotidAnalysis and global_cannot_save.
// The area itself watches the pointer: Qt gives the hover to the topmost item under it and to
// that item's ancestors, so an area beside the buttons would lose it over them.
MouseArea {
    id: area
    hoverEnabled: true
    acceptedButtons: Qt.NoButton

    readonly property bool valid: true
    property bool editingPosition: false
    property bool editingSize: false
    property bool editingRotation: false
    readonly property bool editing: editingPosition || editingSize || editingRotation
    property rect roiBeforeEdit: Qt.rect(0, 0, 0, 0)
    property real roiAngleBeforeEdit: 0
    readonly property bool hovered: area.containsMouse
    readonly property bool sensitivityShown: hovered && !editing
    readonly property real calibration: diameterCalibrationLine && diameterCalibrationLine.value > 0 ? diameterCalibrationLine.value : 0
    readonly property bool autoRoi: typeof settingsManager !== "undefined"
                                    && settingsManager.getConfigSettingValue("ENABLE_CAR_AUTO_ROI") === true

    // The ROI as the buttons show it (refreshed on each change of the ROI).
    property point roiCentre: Qt.point(0, 0)
    property real roiWidth: 0
    property real roiHeight: 0
    property real roiAngle: 0

    readonly property alias positionEditor: positionEditor
    readonly property alias sizeEditor: sizeEditor
    readonly property alias rotationEditor: rotationEditor
    readonly property alias xField: xField
    readonly property alias yField: yField
    readonly property alias widthField: widthField
    readonly property alias heightField: heightField
    readonly property alias rotationField: rotationField
    readonly property alias sensitivitySlider: sensitivitySlider

    signal drawingEnabled()

    function refresh() {
        if (!diameterRoi)
            return
        roiCentre = diameterRoi.roiPosition
        roiWidth = diameterRoi.roiWidth
        roiHeight = diameterRoi.roiHeight
        roiAngle = diameterRoi.roiRotation
    }

    function remember() {
        refresh()
        roiBeforeEdit = Qt.rect(Math.floor(roiCentre.x), Math.floor(roiCentre.y), Math.floor(roiWidth), Math.floor(roiHeight))
        roiAngleBeforeEdit = roiAngle
    }

    function openPosition() {
        remember()
        xField.text = String(roiBeforeEdit.x)
        yField.text = String(roiBeforeEdit.y)
        editingPosition = true
        global_cannot_save = positionEditor.saveDisarmed
        takeKeys(xField)
    }

    function openSize() {
        remember()
        widthField.text = Areas.sizeEditorText(roiBeforeEdit.width, calibration)
        heightField.text = Areas.sizeEditorText(roiBeforeEdit.height, calibration)
        editingSize = true
        global_cannot_save = sizeEditor.saveDisarmed
        takeKeys(widthField)
    }

    function openRotation() {
        remember()
        rotationField.text = (roiAngleBeforeEdit >= 0 ? "+" : "") + roiAngleBeforeEdit.toFixed(1)
        editingRotation = true
        takeKeys(rotationField)
    }

    // An editor that opens takes the keys, its text selected so that typing replaces it.
    function takeKeys(field) {
        field.forceActiveFocus()
        field.selectAll()
    }

    function restore() {
        diameterRoi.setData(Qt.point(roiBeforeEdit.x, roiBeforeEdit.y), Qt.point(roiBeforeEdit.width, roiBeforeEdit.height), roiAngleBeforeEdit)
        refresh()
    }

    function closeEditors() {
        editingPosition = false
        editingSize = false
        editingRotation = false
        global_cannot_save = false
        xField.focus = false
        yField.focus = false
        widthField.focus = false
        heightField.focus = false
        rotationField.focus = false
    }

    // The typed values are accepted when the ROI item takes them for a place on the image.
    function positionAcceptable(xText, yText) {
        var x = Areas.positionFromText(xText), y = Areas.positionFromText(yText)
        return diameterRoi !== null && !isNaN(x) && !isNaN(y)
               && diameterRoi.isValidPosition(Qt.point(x, y), roiBeforeEdit.width, roiBeforeEdit.height, roiAngleBeforeEdit)
    }
    function sizeAcceptable(wText, hText) {
        var w = Areas.sizeFromText(wText, calibration), h = Areas.sizeFromText(hText, calibration)
        return diameterRoi !== null && !isNaN(w) && !isNaN(h)
               && diameterRoi.isValidPosition(Qt.point(roiBeforeEdit.x, roiBeforeEdit.y), w, h, roiAngleBeforeEdit)
    }
    function rotationAcceptable(text) {
        var a = Areas.rotationFromText(text)
        return diameterRoi !== null && !isNaN(a) && Math.abs(a) <= 45
               && diameterRoi.isValidPosition(Qt.point(roiBeforeEdit.x, roiBeforeEdit.y), roiBeforeEdit.width, roiBeforeEdit.height, a)
    }

    function positionTyped() {
        var x = Areas.positionFromText(xField.text), y = Areas.positionFromText(yField.text)
        if (!isNaN(x) && !isNaN(y))
            diameterRoi.roiPosition = Qt.point(x, y)
        refresh()
    }
    function sizeTyped(field, horizontal) {
        var v = Areas.sizeFromText(field.text, calibration)
        if (!isNaN(v)) {
            if (horizontal)
                diameterRoi.roiWidth = v
            else
                diameterRoi.roiHeight = v
        }
        refresh()
    }
    function rotationTyped() {
        var a = Areas.rotationFromText(rotationField.text)
        if (!isNaN(a))
            diameterRoi.roiRotation = a
        refresh()
    }

    width: 330
    height: 75

    Connections {
        target: diameterRoi
        ignoreUnknownSignals: true
        function onRoiChanged() { area.refresh() }
    }

    Rectangle {
        id: sensitivityStrip
        objectName: "sensitivityStrip"
        anchors.bottom: parent.top
        width: parent.width
        height: 40
        color: "#DD000000"
        visible: area.sensitivityShown
        // Keeps the pointer on the strip, which stands above the area.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
        SliderAd {
            id: sensitivitySlider
            objectName: "sensitivitySlider"
            anchors.centerIn: parent
            width: parent.width - 20
            height: 30
            label: qsTr("Sensitivity")
            minValue: 1
            maxValue: 100
            decimals: 0
            enabled: !carotidAnalysis.dataRecHasStarted
            onValueChanged: if (imtThreshold !== Math.round(value)) imtThreshold = Math.round(value)
        }
    }

    // Both ways: a preset or the plug-in may change the threshold too.
    Binding { target: sensitivitySlider; property: "value"; value: imtThreshold }

    Row {
        id: view
        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 12
        enabled: !area.editing
        opacity: enabled ? 1 : 0.3

        ButtonSet02 {
            objectName: "drawButton"
            width: 55; height: 55
            imageSource: diameterCalibrationLine && diameterCalibrationLine.valid && area.autoRoi
                         ? "qrc:/LMV_Common/images/edit2-roi-star.png" : "qrc:/LMV_Common/images/edit2-roi.png"
            tooltipText: qsTr("Draw the ROI")
            onClicked: area.drawingEnabled()
        }

        Grid {
            anchors.verticalCenter: parent.verticalCenter
            columns: 4
            rowSpacing: 6
            columnSpacing: 8
            verticalItemAlignment: Grid.AlignVCenter

            LMV_CAR_AreaLabel { text: qsTr("Position") }
            TextButton {
                objectName: "positionButton"
                width: 80
                textButton: Areas.positionText(area.roiCentre.x, area.roiCentre.y, area.roiWidth, area.roiHeight)
                tooltipText: qsTr("Edit the (x,y) position [px]")
                onClicked: area.openPosition()
            }
            LMV_CAR_AreaLabel { text: qsTr("Rotation") }
            TextButton {
                objectName: "rotationButton"
                width: 50
                textButton: Areas.rotationText(area.roiAngle, area.roiWidth, area.roiHeight)
                tooltipText: qsTr("Edit the rotation [degree]")
                onClicked: area.openRotation()
            }
            LMV_CAR_AreaLabel { text: qsTr("Size") }
            TextButton {
                objectName: "sizeButton"
                width: 110
                textButton: Areas.sizeText(area.roiWidth, area.roiHeight, area.calibration)
                tooltipText: qsTr("Edit the size [mm]")
                onClicked: area.openSize()
            }
        }
    }

    LMV_CAR_EditorBox {
        id: positionEditor
        objectName: "positionEditor"
        anchors.fill: parent
        anchors.margins: 4
        visible: area.editingPosition
        z: visible ? 10 : -10
        title: qsTr("ROI Position Edit")
        saveDisarmed: !area.positionAcceptable(xField.text, yField.text)
        hint: area.editingPosition ? Areas.positionHint([xField.text, yField.text], !saveDisarmed) : ""
        onSaveDisarmedChanged: if (area.editingPosition) global_cannot_save = saveDisarmed
        onCancelled: { area.restore(); area.closeEditors() }
        onSaved: area.closeEditors()

        LMV_CAR_AreaLabel { text: qsTr("Position") + ":"; anchors.verticalCenter: parent.verticalCenter }
        LMV_CAR_AreaField {
            id: xField
            objectName: "xField"
            pattern: Areas.positionPattern
            valid: !positionEditor.saveDisarmed
            onEdited: area.positionTyped()
        }
        LMV_CAR_AreaField {
            id: yField
            objectName: "yField"
            pattern: Areas.positionPattern
            valid: !positionEditor.saveDisarmed
            onEdited: area.positionTyped()
        }
    }

    LMV_CAR_EditorBox {
        id: sizeEditor
        objectName: "sizeEditor"
        anchors.fill: parent
        anchors.margins: 4
        visible: area.editingSize
        z: visible ? 10 : -10
        title: qsTr("ROI Size Edit")
        saveDisarmed: !area.sizeAcceptable(widthField.text, heightField.text)
        hint: area.editingSize ? Areas.sizeHint([widthField.text, heightField.text], !saveDisarmed) : ""
        onSaveDisarmedChanged: if (area.editingSize) global_cannot_save = saveDisarmed
        onCancelled: { area.restore(); area.closeEditors() }
        onSaved: area.closeEditors()

        LMV_CAR_AreaLabel { text: qsTr("Size") + ":"; anchors.verticalCenter: parent.verticalCenter }
        LMV_CAR_AreaField {
            id: widthField
            objectName: "widthField"
            pattern: Areas.sizePattern
            valid: !sizeEditor.saveDisarmed
            onEdited: area.sizeTyped(widthField, true)
        }
        LMV_CAR_AreaField {
            id: heightField
            objectName: "heightField"
            pattern: Areas.sizePattern
            valid: !sizeEditor.saveDisarmed
            onEdited: area.sizeTyped(heightField, false)
        }
    }

    LMV_CAR_EditorBox {
        id: rotationEditor
        objectName: "rotationEditor"
        anchors.fill: parent
        anchors.margins: 4
        visible: area.editingRotation
        z: visible ? 10 : -10
        title: qsTr("ROI Rotation Edit")
        saveDisarmed: !area.rotationAcceptable(rotationField.text)
        hint: area.editingRotation ? Areas.rotationHint(rotationField.text, !saveDisarmed) : ""
        onCancelled: { area.restore(); area.closeEditors() }
        onSaved: area.closeEditors()

        LMV_CAR_AreaLabel { text: qsTr("Rotation") + ":"; anchors.verticalCenter: parent.verticalCenter }
        LMV_CAR_AreaField {
            id: rotationField
            objectName: "rotationField"
            pattern: Areas.rotationPattern
            valid: !rotationEditor.saveDisarmed
            onEdited: area.rotationTyped()
        }
    }

    Corners {
        anchors.fill: parent
        dim: 10
        colorTrigger: area.hovered
        editingTrigger: area.editing
    }

    Component.onCompleted: refresh()
}
