import QtQuick 2.15
import LMVCommon 1.0
import "carReviewLogic.js" as Logic

// The data panel of the stiffness review: the document's IMT, diameter, blood-pressure,
// calibration and elastic results, each section with its warning icon. It follows the document:
// every recomputation shows at once.
Rectangle {
    id: panel

    property var document: null
    property real calibrationValue: 0
    property bool noValidHeartCycles: false
    property bool fewValidHeartCycles: false
    property bool noValidImtValues: false
    property bool fewValidImtValues: false
    property string imtWarningText: ""
    property Item popupParent: null
    property alias pressurePanel: pressurePanel
    readonly property real nullValue: document ? document.nullValue() : 0

    function text(value, decimals) { return ReviewUtils.valueText(value, decimals, nullValue) }

    color: "#0b0b0b"
    clip: true

    component SectionTitle: Text {
        textFormat: Text.PlainText
        color: lmvGlobalStyle.colorOn
        font.family: "Arial"
        font.pixelSize: 14
        font.bold: true
    }

    // One result: label, value, unit (unit in rich text for its exponents).
    component ResultLine: Row {
        property string label: ""
        property string value: ""
        property string unit: ""
        property int labelWidth: 100
        spacing: 4
        Text {
            width: parent.labelWidth
            textFormat: Text.PlainText
            text: parent.label
            color: "#AAAAAA"
            font.family: "Arial"
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            objectName: "value"
            width: 48
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: parent.value
            color: carGlobalStyle.graphLabelsColorOn
            font.family: "Arial"
            font.pixelSize: 13
            font.bold: true
        }
        Text {
            textFormat: Text.RichText
            text: parent.unit
            color: "#888888"
            font.family: "Arial"
            font.pixelSize: 11
        }
    }

    Row {
        x: 8
        y: 6
        spacing: 10

        Column {
            width: 172
            spacing: 4
            SectionTitle { text: qsTr("Mean IMT") + " [mm]" }
            Text {
                objectName: "meanImtText"
                textFormat: Text.PlainText
                text: panel.text(panel.document ? panel.document.meanImt : panel.nullValue, 3)
                color: "white"
                font.family: "Arial"
                font.pixelSize: 40
            }
            Row {
                spacing: 6
                SectionTitle { text: qsTr("IMT") }
                ReviewAlertIcon {
                    objectName: "imtAlert"
                    popupParent: panel.popupParent
                    visible: panel.noValidImtValues || panel.fewValidImtValues
                    tint: panel.noValidImtValues ? "red" : "yellow"
                    message: panel.noValidImtValues ? qsTr("ATTENTION: no valid IMT values.") : qsTr("ATTENTION: few valid IMT values.")
                    content: panel.imtWarningText
                }
            }
            ResultLine { objectName: "minImt"; labelWidth: 64; label: qsTr("Minimum"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.minImt : panel.nullValue, 3) }
            ResultLine { objectName: "maxImt"; labelWidth: 64; label: qsTr("Maximum"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.maxImt : panel.nullValue, 3) }
            ResultLine { objectName: "stdImt"; labelWidth: 64; label: qsTr("Std dev"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.stdImt : panel.nullValue, 3) }
            Item { width: 1; height: 6 }
            SectionTitle { text: qsTr("Diameter") }
            ResultLine { objectName: "meanDiameter"; labelWidth: 64; label: qsTr("Mean"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.meanDiameter : panel.nullValue, 2) }
            ResultLine { objectName: "systolicDiameter"; labelWidth: 64; label: qsTr("Systolic"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.meanSystolicDiameter : panel.nullValue, 2) }
            ResultLine { objectName: "diastolicDiameter"; labelWidth: 64; label: qsTr("Diastolic"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.meanDiastolicDiameter : panel.nullValue, 2) }
        }

        Column {
            width: 250
            spacing: 4
            LMV_CAR_Review_BloodPressureSettingsArea {
                id: pressurePanel
                objectName: "pressurePanel"
                document: panel.document
                warningParent: panel.popupParent
            }
            Row {
                spacing: 6
                SectionTitle { text: qsTr("Calibration") }
                ReviewAlertIcon {
                    objectName: "calibrationAlert"
                    popupParent: panel.popupParent
                    visible: panel.calibrationValue === panel.nullValue
                    message: qsTr("ATTENTION: calibration value error.")
                    content: qsTr("Calibration value is not constant during the analysis.")
                }
            }
            ResultLine { objectName: "calibration"; label: qsTr("Value"); unit: "[px/mm]"; value: Logic.calibrationText(panel.calibrationValue, panel.nullValue) }
            Item { width: 1; height: 4 }
            Row {
                spacing: 6
                SectionTitle { text: qsTr("Elastic Parameters") }
                ReviewAlertIcon {
                    objectName: "cyclesAlert"
                    popupParent: panel.popupParent
                    visible: panel.noValidHeartCycles || panel.fewValidHeartCycles
                    tint: panel.noValidHeartCycles ? "red" : "yellow"
                    message: panel.noValidHeartCycles ? qsTr("ATTENTION: no valid heart cycles.") : qsTr("ATTENTION: less than three heart cycles.")
                    content: panel.noValidHeartCycles ? qsTr("The report does not contain stiffness values.")
                                                      : qsTr("The quality of the stiffness analysis may be poor.")
                }
            }
            ResultLine { objectName: "distension"; label: qsTr("Distension"); unit: "[mm]"; value: panel.text(panel.document ? panel.document.distension : panel.nullValue, 3) }
            ResultLine { objectName: "distensibility"; label: qsTr("Distensibility"); unit: "[10<sup>-3</sup>·kPa<sup>-1</sup>]"; value: panel.text(panel.document ? panel.document.distensibility : panel.nullValue, 2) }
            ResultLine { objectName: "compliance"; label: qsTr("Compliance"); unit: "[10<sup>-6</sup>·m<sup>2</sup>·kPa<sup>-1</sup>]"; value: panel.text(panel.document ? panel.document.compliance : panel.nullValue, 3) }
            ResultLine { objectName: "stiffness"; label: qsTr("Stiffness"); unit: "[m·s<sup>-1</sup>]"; value: panel.text(panel.document ? panel.document.stiffness : panel.nullValue, 3) }
            ResultLine { objectName: "youngsModulus"; label: qsTr("Young's modulus"); unit: "[kPa]"; value: panel.text(panel.document ? panel.document.youngsModulus : panel.nullValue, 1) }
        }
    }
}
