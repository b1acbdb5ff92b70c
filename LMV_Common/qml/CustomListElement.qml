import QtQuick 2.3
import QtQuick.Controls 2.0
import QtQuick.Controls.Styles 1.2
import QtQuick.Layouts 1.1
import QtQuick.Dialogs 1.2
import QtGraphicalEffects 1.0
import Brivane 1.0
import LMVCommon 1.0
import ROIs 1.0

// A row of the lists (presets, tags, study files): text with up to four corner buttons, or a
// compact tag. A click on the row fires its default button; the row lights up in the colour of
// the button under the mouse.
Rectangle {
    id: root

    property alias text: rowText.text
    property alias imageSource: elementIcon.imageSource
    property alias elide: rowText.elide
    property alias textColor: rowText.color
    property int idTag: 0
    property bool hovered: rowArea.containsMouse
    property bool selected: false
    property bool darkBackground: true
    property bool horizontalList: false
    property bool twoRows: b3Visible || b4Visible
    property color elementBorderColor: selected ? selectedColor : (darkBackground ? "#333" : "darkgray")
    property color selectedColor: "yellow"
    property bool buttonBorderVisible: false
    property int buttonSize: 30
    property int buttonRadius: 0
    property int maxControlWidth: 200
    property int kLeft: buttonSize + 5
    property int kRight: buttonSize + 5
    property bool elementIconVisible: false
    property int kIcon: elementIconVisible ? buttonSize + 5 : 0
    property bool viewAsTag: false
    property int viewAsTextWidth: Math.min(maxControlWidth, kLeft + kIcon + textMeasure.width + kRight + 4)
    property int viewAsTagWidth: Math.min(maxControlWidth, tagMeasure.width + 2 + 8)
    property int contentWidth: viewAsTag ? viewAsTagWidth : viewAsTextWidth
    property int myWidth: !horizontalList && !viewAsTag ? (parent ? parent.width : 0) : contentWidth
    property int defaultButton: 0
    property bool b1Visible: true
    property bool b2Visible: true
    property bool b3Visible: false
    property bool b4Visible: false
    property string b1Icon: "qrc:/LMV_Common/images/ok.png"
    property string b2Icon: "qrc:/LMV_Common/images/cancel.png"
    property string b3Icon: "qrc:/LMV_Common/images/eye.png"
    property string b4Icon: "qrc:/LMV_Common/images/player-stop.png"
    property string b1Tooltip: selected ? qsTr("Selected") : qsTr("Select")
    property string b2Tooltip: qsTr("Delete")
    property string b3Tooltip: qsTr("View")
    property string b4Tooltip: qsTr("...")
    property color offColor: "#555"
    property color b1Color: lmvGlobalStyle.colorOn
    property color b2Color: "red"
    property color b3Color: "green"
    property color b4Color: "fuchsia"
    property var buttonColors: [offColor, b1Color, b2Color, b3Color, b4Color]
    property real lightAlpha: 0.1
    property color b1LightColor: Qt.rgba(b1Color.r, b1Color.g, b1Color.b, lightAlpha)
    property color b2LightColor: Qt.rgba(b2Color.r, b2Color.g, b2Color.b, lightAlpha)
    property color b3LightColor: Qt.rgba(b3Color.r, b3Color.g, b3Color.b, lightAlpha)
    property color b4LightColor: Qt.rgba(b4Color.r, b4Color.g, b4Color.b, lightAlpha)
    property var buttonLightColors: ["transparent", b1LightColor, b2LightColor, b3LightColor, b4LightColor]

    readonly property bool b1Hovered: b1.visible && b1.hovered
    readonly property bool b2Hovered: b2.visible && b2.hovered
    readonly property bool b3Hovered: b3.visible && b3.hovered
    readonly property bool b4Hovered: b4.visible && b4.hovered
    readonly property bool anyButtonHovered: b1Hovered || b2Hovered || b3Hovered || b4Hovered

    signal clicked()
    signal doubleClicked()
    signal b1Clicked()
    signal b2Clicked()
    signal b3Clicked()
    signal b4Clicked()

    // Background of button n: its colour while it is hovered, or while the row is hovered and it is
    // the default button with no other button hovered.
    function buttonBackground(n, hoveredSelf) {
        if (n === 1 && selected)
            return selectedColor
        if (hoveredSelf || (hovered && defaultButton === n && !anyButtonHovered))
            return buttonColors[n]
        return buttonColors[0]
    }

    width: myWidth
    height: viewAsTag ? 18 : 40
    color: darkBackground ? "transparent" : "#eee"
    border.width: 1
    border.color: elementBorderColor

    GlobalStyle { id: lmvGlobalStyle }

    MouseArea {
        id: rowArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            switch (root.defaultButton) {
            case 1: root.b1Clicked(); break
            case 2: root.b2Clicked(); break
            case 3: root.b3Clicked(); break
            case 4: root.b4Clicked(); break
            default:
                console.log("DEFAULT BUTTON NOT SET")
                root.clicked()
            }
        }
        onDoubleClicked: root.doubleClicked()

        Rectangle {
            id: filter
            anchors.fill: parent
            color: "transparent"
        }

        // Tag look
        Rectangle {
            id: pill
            visible: root.viewAsTag
            width: parent.width
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            color: root.hovered ? "red" : (root.idTag < 0 ? "steelblue" : "gray")
            Text {
                anchors.centerIn: parent
                width: pill.width - 8
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: rowText.text
                color: "white"
                font.pixelSize: lmvGlobalStyle.table_TextPixelSize - 2
            }
        }

        // Text look
        ButtonSet02 {
            id: elementIcon
            visible: !root.viewAsTag && root.elementIconVisible
            enabled: false
            width: root.buttonSize
            height: root.buttonSize
            anchors.left: parent.left
            anchors.leftMargin: root.kLeft
            anchors.verticalCenter: parent.verticalCenter
            borderOn: false
            tooltipEnabled: false
            color: root.hovered || root.selected ? "#000" : "#888"
        }
        Text {
            id: rowText
            visible: !root.viewAsTag
            anchors.left: parent.left
            anchors.leftMargin: root.kLeft + root.kIcon
            anchors.right: parent.right
            anchors.rightMargin: root.kRight
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: "empty"
            color: root.enabled ? (root.darkBackground ? "white" : "black") : "#888"
        }
        Text {
            id: textMeasure
            visible: false
            textFormat: Text.PlainText
            text: rowText.text
            font: rowText.font
        }
        Text {
            id: tagMeasure
            visible: false
            textFormat: Text.PlainText
            text: rowText.text
            font.pixelSize: lmvGlobalStyle.table_TextPixelSize - 2
        }

        ButtonSet02 {
            id: b1
            anchors.top: parent.top
            anchors.left: parent.left
            visible: (root.hovered && root.b1Visible) || root.selected
            width: root.buttonSize
            height: root.twoRows ? root.height / 2 : root.height
            radius: root.buttonRadius
            margin: 3
            imageSource: root.b1Icon
            tooltipText: root.b1Tooltip
            colorOn: "white"
            borderOn: root.buttonBorderVisible
            borderEnabledColor: root.buttonBorderVisible ? (hovered ? root.buttonColors[1] : root.buttonColors[0]) : "transparent"
            color: root.buttonBackground(1, hovered)
            onClicked: root.b1Clicked()
        }
        ButtonSet02 {
            id: b2
            anchors.top: parent.top
            anchors.right: parent.right
            visible: root.hovered && root.b2Visible
            width: root.buttonSize
            height: root.twoRows ? root.height / 2 : root.height
            radius: root.buttonRadius
            margin: 3
            imageSource: root.b2Icon
            tooltipText: root.b2Tooltip
            colorOn: "white"
            borderOn: root.buttonBorderVisible
            borderEnabledColor: root.buttonBorderVisible ? (hovered ? root.buttonColors[2] : root.buttonColors[0]) : "transparent"
            color: root.buttonBackground(2, hovered)
            onClicked: root.b2Clicked()
        }
        ButtonSet02 {
            id: b3
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            visible: root.hovered && root.b3Visible
            width: root.buttonSize
            height: root.twoRows ? root.height / 2 : root.height
            radius: root.buttonRadius
            margin: 3
            imageSource: root.b3Icon
            tooltipText: root.b3Tooltip
            colorOn: "white"
            borderOn: root.buttonBorderVisible
            borderEnabledColor: root.buttonBorderVisible ? (hovered ? root.buttonColors[3] : root.buttonColors[0]) : "transparent"
            color: root.buttonBackground(3, hovered)
            onClicked: root.b3Clicked()
        }
        ButtonSet02 {
            id: b4
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            visible: root.hovered && root.b4Visible
            width: root.buttonSize
            height: root.twoRows ? root.height / 2 : root.height
            radius: root.buttonRadius
            margin: 3
            imageSource: root.b4Icon
            tooltipText: root.b4Tooltip
            colorOn: "white"
            borderOn: root.buttonBorderVisible
            borderEnabledColor: root.buttonBorderVisible ? (hovered ? root.buttonColors[4] : root.buttonColors[0]) : "transparent"
            color: root.buttonBackground(4, hovered)
            onClicked: root.b4Clicked()
        }
    }

    states: [
        State {
            name: "default"
            when: root.hovered && !root.anyButtonHovered
            PropertyChanges {
                target: root
                border.color: root.selected ? root.selectedColor : root.buttonColors[root.defaultButton]
            }
            PropertyChanges {
                target: filter
                color: root.selected ? "transparent" : root.buttonLightColors[root.defaultButton]
            }
        },
        State {
            name: "ok"
            when: root.b1Hovered
            PropertyChanges { target: root; border.color: root.selected ? root.selectedColor : root.buttonColors[1] }
            PropertyChanges { target: filter; color: root.selected ? "transparent" : root.buttonLightColors[1] }
        },
        State {
            name: "cancel"
            when: root.b2Hovered
            PropertyChanges { target: root; border.color: root.buttonColors[2] }
            PropertyChanges { target: filter; color: root.buttonLightColors[2] }
        },
        State {
            name: "b3state"
            when: root.b3Hovered
            PropertyChanges { target: root; border.color: root.buttonColors[3] }
            PropertyChanges { target: filter; color: root.buttonLightColors[3] }
        },
        State {
            name: "b4state"
            when: root.b4Hovered
            PropertyChanges { target: root; border.color: root.buttonColors[4] }
            PropertyChanges { target: filter; color: root.buttonLightColors[4] }
        }
    ]
}
