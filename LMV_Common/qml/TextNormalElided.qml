import QtQuick 2.4
import QtQuick.Controls 2.2

// One line that elides on the right and shows the whole text in a tool tip only when it does not
// fit. Plain text throughout.
Rectangle {
    id: control

    property string text: ""
    property bool tooltipEnabled: true
    property int textPixelSize: 14
    property bool textBold: false
    property color textColorOn: "#cccccc"
    property color textColorOff: "gray"
    property color textColor: enabled ? textColorOn : textColorOff
    readonly property bool eliding: measure.width > control.width
    property bool elideTest: false
    property alias horizontalAlignment: shown.horizontalAlignment
    property alias fontWeight: shown.font.weight
    property alias elide: shown.elide

    width: 50
    height: 22
    color: "transparent"

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: true
        acceptedButtons: Qt.NoButton

        Text {
            id: shown
            width: control.width
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: control.text
            color: control.textColor
            font.family: lmvGlobalStyle.textTitle1FontFamily
            font.pixelSize: control.textPixelSize
            // Weight rather than bold, so that fontWeight can be set by users of the component.
            font.weight: control.textBold ? Font.Bold : Font.Normal
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
    }

    Text {
        id: measure
        visible: false
        textFormat: Text.PlainText
        text: control.text
        font.family: lmvGlobalStyle.textTitle1FontFamily
        font.pixelSize: control.textPixelSize
        font.bold: control.textBold
    }

    ToolTip {
        id: tip
        visible: control.tooltipEnabled && control.eliding && area.containsMouse
        delay: lmvGlobalStyle.tooltipDelay
        timeout: lmvGlobalStyle.tooltipTimeout
        contentItem: Text {
            textFormat: Text.PlainText
            text: control.text
        }
        background: Rectangle {
            color: lmvGlobalStyle.tooltipBackgroundColor
            radius: lmvGlobalStyle.tooltipRadius
            border.color: lmvGlobalStyle.tooltipBorderColor
            border.width: lmvGlobalStyle.tooltipBorderWidth
        }
    }

    // Measuring aid for layout work.
    Row {
        visible: control.elideTest
        y: control.height + 50
        spacing: 5
        Text {
            text: "ELIDE"
            font.pixelSize: 14
            font.family: lmvGlobalStyle.textTitle1FontFamily
            color: control.eliding ? "red" : "#555555"
        }
        Text {
            text: "cW:" + control.width + " mT:" + measure.width
            font.pixelSize: 14
            color: control.textColor
        }
    }
}
