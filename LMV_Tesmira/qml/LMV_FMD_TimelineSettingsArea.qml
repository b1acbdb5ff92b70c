import QtQuick 2.12
import LMVCommon 1.0
import "LMV_FMD_Setup.js" as Setup

// Setup page 0: the analysis type and the phase durations (edited in place), the total against
// the video's length offline or the acoustic-alert switch online. A video too short for the
// minimum durations is announced over the timeline and may still be analysed.
Item {
    id: area

    // The analysis screen (analysisMode, sourceMode, enableAcusticAlert, global_cannot_save).
    property var screen
    property var holder
    property bool editing: false
    readonly property bool online: !!screen && screen.sourceMode === "ONLINE"
    readonly property bool gtn: !!screen && screen.analysisMode === "GTN"
    readonly property bool shortVideo: !!holder && !holder.valid
    // Wide enough for "Vasodilation [sec]" in the button's caption font.
    readonly property int phaseWidth: 130
    property alias analysisModeSelectionCombo: typeCombo
    property alias baselineAlertHovered: baselineAlert.hovered
    property alias vasodilationAlertHovered: vasodilationAlert.hovered
    // The ischemia kept while GTN is selected.
    property int ischemiaTempFMD: holder ? holder.ischemiaTimeDefault : 300

    function modes() {
        return [{ value: "FMD", text: qsTr("FMD") }, { value: "GTN", text: qsTr("Vasodilation") }]
    }

    function selectMode(mode) {
        if (!screen || mode === screen.analysisMode)
            return
        if (mode === "FMD") {
            screen.analysisMode = "FMD"
            holder.updateValue(1, ischemiaTempFMD)
        } else {
            ischemiaTempFMD = holder.values[1]
            holder.updateValue(1, 0)
            screen.analysisMode = "GTN"
        }
    }

    // `phase`: the field that takes the keys (the one whose button was clicked).
    function startEditing(phase) {
        holder.saveValuesBeforeEdit()
        editing = true
        var field = phaseFields[phase === undefined ? 0 : phase]
        if (field) {
            field.field.forceActiveFocus()
            field.field.selectAll()
        }
    }

    // The phase fields by phase (a field registers itself when created).
    property var phaseFields: [null, null, null]
    // What a refused phase field takes ("" while every shown field is taken).
    readonly property string hint: {
        if (!editing || !holder)
            return ""
        for (var i = 0; i < 3; ++i) {
            var f = phaseFields[i]
            if (!f || !f.visible)
                continue
            var h = Setup.phaseHint(f.field.text, holder.minValues[i], holder.maxValues[i])
            if (h !== "")
                return [qsTr("Baseline"), qsTr("Ischemia"), qsTr("Vasodilation")][i] + ": " + h
        }
        return ""
    }
    // A shown field whose text is not a number of seconds keeps the editing from being saved.
    readonly property bool fieldsRefused: {
        if (!editing)
            return false
        for (var i = 0; i < 3; ++i) {
            var f = phaseFields[i]
            if (f && f.visible && isNaN(Setup.phaseFromText(f.field.text)))
                return true
        }
        return false
    }

    function cancelEditing() {
        holder.restoreValuesBeforeEdit()
        editing = false
    }

    readonly property bool saveDisarmed: !holder || !holder.intervalsValid || (!online && !holder.totalValid) || fieldsRefused
    onSaveDisarmedChanged: if (screen && editing) screen.global_cannot_save = saveDisarmed
    onEditingChanged: if (screen) screen.global_cannot_save = editing && saveDisarmed

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        visible: !area.shortVideo

        ComboBox3 {
            id: typeCombo
            objectName: "typeCombo"
            width: 150
            height: 44
            label: qsTr("Type")
            tooltipText: qsTr("Set the type of analysis")
            enabled: !area.editing
            model: area.modes()
            textRole: "text"
            currentIndex: area.gtn ? 1 : 0
            onActivated: area.selectMode(model[index].value)
        }

        Repeater {
            model: [
                { index: 0, label: qsTr("Baseline"), tip: qsTr("Set the baseline [sec]") },
                { index: 1, label: qsTr("Ischemia"), tip: qsTr("Set the ischemia [sec]") },
                { index: 2, label: qsTr("Vasodilation"), tip: qsTr("Set the vasodilation [sec]") }
            ]
            Item {
                readonly property int phase: modelData.index
                readonly property bool phaseValid: !area.holder ? true
                    : [area.holder.baselineValid, area.holder.ischemiaValid, area.holder.vasodilationValid][phase]
                visible: phase !== 1 || !area.gtn
                width: visible ? area.phaseWidth : 0
                height: 44
                TextButton {
                    objectName: "phaseButton" + parent.phase
                    anchors.fill: parent
                    visible: !area.editing
                    splitH: true
                    label: modelData.label
                    unit_measure: "[sec]"
                    tooltipText: modelData.tip
                    valid: parent.phaseValid
                    text: area.holder ? Math.floor(area.holder.values[parent.phase]) : "---"
                    onClicked: area.startEditing(parent.phase)
                }
                Column {
                    visible: area.editing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: lmvGlobalStyle.colorOff
                        font.pixelSize: 12
                    }
                    ValueTextFieldPro {
                        id: phaseField
                        objectName: "phaseField" + parent.parent.phase
                        Component.onCompleted: {
                            var fields = area.phaseFields.slice()
                            fields[parent.parent.phase] = phaseField
                            area.phaseFields = fields
                        }
                        holder: area.holder
                        index: parent.parent.phase
                        valid: parent.parent.phaseValid && !isNaN(Setup.phaseFromText(phaseField.field.text))
                        labelUnit: "sec"
                        colorFocusOn: "lightgray"
                        colorFocusOff: "gray"
                    }
                }
            }
        }

        Column {
            visible: area.editing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TextButton {
                objectName: "timelineCancel"
                width: 70
                text: qsTr("Cancel")
                tooltipEnabled: false
                onClicked: area.cancelEditing()
            }
            TextButton {
                objectName: "timelineSave"
                width: 70
                text: qsTr("Save")
                tooltipEnabled: false
                enabled: !area.saveDisarmed
                onClicked: area.editing = false
            }
        }

        TextButton {
            objectName: "totalLength"
            visible: !area.online
            width: 150
            height: 44
            splitH: true
            label: qsTr("Total / Video Length")
            unit_measure: ""
            tooltipEnabled: false
            text: area.holder ? Math.floor(area.holder.total) + " / " + area.holder.videoLength : "---"
            border.color: area.holder && !area.holder.totalValid ? "red" : lmvGlobalStyle.colorOff
            border.width: area.holder && !area.holder.totalValid ? 3 : 1
        }

        ButtonSet02 {
            objectName: "acusticAlertButton"
            visible: area.online
            width: 44
            height: 44
            imageSource: area.screen && area.screen.enableAcusticAlert ? "qrc:/LMV_Common/images/soundOn.png"
                                                                        : "qrc:/LMV_Common/images/soundOff.png"
            tooltipText: area.screen && area.screen.enableAcusticAlert ? qsTr("Disable acoustic alert")
                                                                        : qsTr("Enable acoustic alert")
            onClicked: area.screen.enableAcusticAlert = !area.screen.enableAcusticAlert
        }
    }

    LMV_FMD_EditorHint {
        x: 150 + 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        text: area.hint
    }

    // Warning icons beside the baseline and the vasodilation.
    Image {
        id: baselineAlertIcon
        readonly property bool hovered: baselineAlert.hovered
        x: 150 + 12 + area.phaseWidth - 14
        y: 2
        width: 14
        height: 14
        visible: !area.shortVideo && !!area.holder && area.holder.baselineLengthAlert
        source: "qrc:/LMV_Common/images/warning.png"
        HoverHandler { id: baselineAlert }
    }
    Image {
        x: 150 + 12 + (area.gtn ? 1 : 2) * (area.phaseWidth + 12) + area.phaseWidth - 14
        y: 2
        width: 14
        height: 14
        visible: !area.shortVideo && !!area.holder && area.holder.vasodilationLengthAlert
        source: "qrc:/LMV_Common/images/warning.png"
        HoverHandler { id: vasodilationAlert }
    }

    Rectangle {
        objectName: "shortVideoWarning"
        anchors.fill: parent
        visible: area.shortVideo
        color: "#AA330000"
        border.color: "red"
        radius: 4
        Text {
            anchors.fill: parent
            anchors.margins: 6
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            text: area.holder ? qsTr("This video is less than %1 sec long.").arg(area.holder.minimumTotal) + " "
                                + qsTr("You will be able to analyze the video but only instantaneous values will be generated.")
                                + " " + (area.gtn ? qsTr("Vasodilation value will not be calculated.")
                                                  : qsTr("FMD value will not be calculated.")) : ""
        }
    }
}
