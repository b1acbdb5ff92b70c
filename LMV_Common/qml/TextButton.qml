import QtQuick 2.3
import QtQuick.Controls 2.2

// A text button that can also show a labelled value with its unit (split: label, unit, ":" and
// value on one line; splitH: label and unit above, value below right).
Rectangle {
    id: root

    property bool hoveredSensitive: false
    property color textColorEnabled: valid ? "white" : lmvGlobalStyle.textWrongColor
    property color textColor: (hoveredSensitive && hovered) ? "white" : textColorEnabled
    property color textColorDisabled: "gray"
    property color textValueColor: enabled ? textColor : textColorDisabled
    property int fontPixelSize: 14
    property string textButton: "not set"
    property string text: textButton
    property string label: "My Label"
    property color labelColor: lmvGlobalStyle.colorOff
    property int labelPixelSize: 14
    property bool split: false
    property int valueWidth: 70
    property bool splitH: false
    property color borderOn: lmvGlobalStyle.colorOn
    property color borderOff: lmvGlobalStyle.colorOff
    property color borderDisabled: "transparent"
    property int borderWidth: 1
    property int leftSpace: 0
    property bool valid: true
    property bool hovered: mouseArea.containsMouse
    property string tooltipText: "---"
    property bool tooltipEnabled: true
    property string unit_measure: "[ .. ]"

    signal clicked()

    // A disabled button gets no exit: its tool tip would stay over the editor it opened.
    onEnabledChanged: if (!enabled) tip.visible = false

    width: 100
    height: 22
    radius: 4
    color: "transparent"
    border.width: borderWidth
    border.color: enabled ? (hovered ? borderOn : borderOff) : borderDisabled

    // Plain layout, and the value of the split layout.
    Text {
        id: valueText
        visible: !root.splitH
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: root.split ? splitPoint.left : parent.left
        anchors.leftMargin: root.split ? 4 : 8
        textFormat: Text.RichText
        text: root.text
        color: root.textValueColor
        font.family: lmvGlobalStyle.textTitle1FontFamily
        font.pixelSize: root.fontPixelSize
    }

    Item {
        id: splitPoint
        visible: root.split && !root.splitH
        x: root.width - root.valueWidth
        width: colon.width
        height: parent.height
        Text {
            id: colon
            anchors.verticalCenter: parent.verticalCenter
            text: ":"
            color: root.labelColor
            font.pixelSize: root.labelPixelSize
        }
    }
    Text {
        id: splitUnit
        visible: root.split && !root.splitH
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: splitPoint.left
        anchors.rightMargin: 6
        textFormat: Text.RichText
        text: root.unit_measure
        color: root.labelColor
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: root.labelPixelSize
    }
    Text {
        id: splitLabel
        visible: root.split && !root.splitH
        anchors.verticalCenter: parent.verticalCenter
        x: root.leftSpace
        width: Math.max(0, splitUnit.x - 2 - x)
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideMiddle
        textFormat: Text.PlainText
        text: root.label
        color: root.labelColor
        font.pixelSize: root.labelPixelSize
    }

    // splitH layout
    Row {
        visible: root.splitH
        anchors.top: parent.top
        anchors.topMargin: 3
        anchors.left: parent.left
        anchors.leftMargin: 6
        Text {
            textFormat: Text.PlainText
            text: root.label + " "
            color: root.labelColor
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: root.labelPixelSize
        }
        Text {
            textFormat: Text.RichText
            text: root.unit_measure
            color: root.labelColor
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: root.labelPixelSize
        }
    }
    Text {
        visible: root.splitH
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: 8
        textFormat: Text.RichText
        text: root.text
        color: root.enabled ? root.textColorEnabled : root.textColorDisabled
        font.family: lmvGlobalStyle.textTitle1FontFamily
        font.pixelSize: root.fontPixelSize
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            // Also cancels a tool tip still waiting for its delay.
            tip.visible = false
            root.clicked()
        }
        onEntered: tip.visible = root.tooltipEnabled
        onExited: tip.visible = false
    }

    ToolTip {
        id: tip
        delay: lmvGlobalStyle.tooltipDelay
        timeout: lmvGlobalStyle.tooltipTimeout
        contentItem: Text {
            textFormat: Text.PlainText
            text: root.tooltipText
        }
        background: Rectangle {
            color: lmvGlobalStyle.tooltipBackgroundColor
            radius: lmvGlobalStyle.tooltipRadius
            border.width: lmvGlobalStyle.tooltipBorderWidth
            border.color: lmvGlobalStyle.tooltipBorderColor
        }
    }
}
