import QtQuick 2.3
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.1

// A result read-out: label, value and unit in three lines.
Rectangle {
    id: root

    property string label: "My Label"
    property color labelColor: colorOn
    property int labelSize: 13
    property string value: "9.99"
    property color valueColor: carGlobalStyle.graphLabelsColorOn
    property int valueSize: 24
    property string uom: "MM"
    property string uomFormat: "[" + uom + "]"
    property int uomSize: 12
    property color uomColor: "#AAAAAA"
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property color borderOn: lmvGlobalStyle.colorOn
    property color borderOff: lmvGlobalStyle.colorOff
    property color borderDisabled: "transparent"
    property int borderWidth: 1
    property string tooltipText: "---"
    property bool tooltipEnabled: true
    property string unit_measure: "[ .. ]"

    color: "transparent"
    radius: 0
    border.color: "transparent"
    border.width: borderWidth
    Layout.fillHeight: true
    width: Math.max(60, labelText.implicitWidth, valueText.implicitWidth)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        spacing: 5
        Text {
            id: labelText
            textFormat: Text.PlainText
            text: root.label
            color: root.labelColor
            font.pixelSize: root.labelSize
        }
        Text {
            id: valueText
            textFormat: Text.PlainText
            text: root.value
            color: root.valueColor
            font.pixelSize: root.valueSize
        }
        Text {
            id: uomText
            textFormat: Text.RichText
            text: root.uomFormat
            color: root.uomColor
            font.pixelSize: root.uomSize
        }
    }
}
