import QtQuick 2.3

// Indicator and controls of one property of another object (container[varToControl]): its value,
// a light while it is true, and toggle, minus and plus buttons.
Item {
    id: root

    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: "#333333"
    property int rowAlignment: Qt.AlignRight
    property int rowDirection: Qt.LeftToRight
    property string label: "NOT SET"
    property int valueFixed: 0
    property variant container
    property string varToControl
    property bool trigger: container && varToControl ? !!container[varToControl] : false
    property bool showToggle: false
    property bool showValue: false
    property bool showControls: false
    property bool flashing: false

    readonly property var value: container && varToControl ? container[varToControl] : undefined

    function valueText() {
        if (value === undefined)
            return ""
        return valueFixed > 0 ? Number(value).toFixed(valueFixed) : String(value)
    }
    function setValue(v) {
        if (container && varToControl)
            container[varToControl] = v
    }

    width: row.width
    height: row.height

    Row {
        id: row
        spacing: 4
        layoutDirection: root.rowDirection
        anchors.right: root.rowAlignment === Qt.AlignRight ? parent.right : undefined

        Text {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.label
            color: "grey"
            font.pixelSize: 10
        }
        Text {
            id: valueLabel
            visible: root.showValue
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.valueText()
            color: "grey"
            font.pixelSize: 10
        }
        Rectangle {
            visible: !root.flashing
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: root.trigger ? root.colorOn : root.colorOff
        }
        Rectangle {
            visible: root.flashing
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: root.colorOff
            Rectangle {
                id: light
                anchors.fill: parent
                radius: 4
                visible: root.trigger
                color: "transparent"
                SequentialAnimation on color {
                    running: root.flashing && root.trigger
                    loops: Animation.Infinite
                    ColorAnimation { to: root.colorOn; duration: 250 }
                    PauseAnimation { duration: 400 }
                    ColorAnimation { to: "transparent"; duration: 400 }
                }
            }
        }
        TextButton {
            id: toggleButton
            visible: root.showToggle
            width: 45
            textButton: "T"
            textColorEnabled: "grey"
            tooltipEnabled: false
            onClicked: root.setValue(!root.value)
        }
        TextButton {
            id: minusButton
            visible: root.showControls
            width: 20
            textButton: "-"
            fontPixelSize: 15
            tooltipEnabled: false
            onClicked: root.setValue(root.value - 1)
        }
        TextButton {
            id: plusButton
            visible: root.showControls
            width: 20
            textButton: "+"
            tooltipEnabled: false
            onClicked: root.setValue(root.value + 1)
        }
    }
}
