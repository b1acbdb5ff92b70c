import QtQuick 2.15
import LMVCommon 1.0

// A result panel of the single-image reviews: a title over a row of read-outs, each given as
// { "name", "label", "value", "unit" }.
Rectangle {
    id: root

    property string title: ""
    property string subtitle: ""
    property var values: []

    color: "#0b0b0b"
    border.color: "#333333"
    border.width: 1
    height: 100
    width: Math.max(titleText.implicitWidth, row.implicitWidth) + 24

    Text {
        id: titleText
        x: 12
        y: 6
        textFormat: Text.PlainText
        text: root.title
        color: lmvGlobalStyle.colorOn
        font.family: "Arial"
        font.pixelSize: 14
        font.bold: true
    }
    Text {
        objectName: "subtitle"
        anchors.left: titleText.right
        anchors.leftMargin: 16
        anchors.baseline: titleText.baseline
        visible: text !== ""
        textFormat: Text.PlainText
        text: root.subtitle
        color: "#AAAAAA"
        font.family: "Arial"
        font.pixelSize: 12
    }
    Row {
        id: row
        x: 12
        anchors.top: titleText.bottom
        anchors.topMargin: 4
        spacing: 18
        Repeater {
            model: root.values
            delegate: ValueDisplay {
                objectName: modelData.name
                label: modelData.label
                value: modelData.value
                uom: modelData.unit
                uomFormat: modelData.unit === "" ? "" : "[" + modelData.unit + "]"
                valueSize: 20
            }
        }
    }
}
