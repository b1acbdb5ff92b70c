import QtQuick 2.3
import QtQuick.Controls.Styles 1.2
import QtQuick.Controls 1.2
import LMVCommon 1.0

// A check box with its label. It shows a state and reports clicks; the screen changes checked (or,
// in three-state mode, selection out of total) in its clicked handler.
Item {
    id: root

    property string label: "Check Box Ad"
    property bool enabled: true
    property color colorOn: "#FF429bf8"
    property color colorOff: "#FF888888"
    property bool mouseOver: sensArea.visible && sensArea.containsMouse
    property bool tristate: false
    property bool checked: false
    property int selection: 0
    property int total: 0
    property alias radius: checkBox.radius

    readonly property bool someSelected: selection > 0 && selection !== total
    readonly property bool allSelected: selection > 0 && selection === total
    readonly property bool isFull: tristate ? allSelected : checked
    readonly property bool isEmpty: tristate ? selection === 0 : !checked

    signal clicked()

    width: checkBox.width + 4 + (checkBoxLabel.width > 0 ? checkBoxLabel.width + 5 : 0)
    height: checkBox.height + 4

    MouseArea {
        id: sensArea
        x: 0
        y: 0
        width: root.width
        height: root.height
        hoverEnabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()

        Rectangle {
            anchors.fill: parent
            color: "#3300ff00"
            visible: false
        }
    }

    Rectangle {
        id: checkBox
        width: 16
        height: 16
        radius: 3
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        border.width: 1
        border.color: "#FFb8b8b8"
        Behavior on color { ColorAnimation { duration: 100 } }

        Image {
            id: fullTick
            anchors.centerIn: parent
            width: checkBox.width
            height: checkBox.height
            sourceSize.width: 2 * width
            sourceSize.height: 2 * height
            visible: false
            source: root.tristate ? "qrc:/LMV_Common/images/ok-W.png" : "qrc:/LMV_Common/images/ok.png"
        }

        Rectangle {
            id: partialTick
            anchors.centerIn: parent
            width: 8
            height: 2
            color: "black"
            visible: false
        }
    }

    Text {
        id: checkBoxLabel
        anchors.left: checkBox.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: root.label
    }

    state: "unchecked"
    states: [
        State {
            name: "unchecked"
            when: root.enabled && root.isEmpty
            PropertyChanges { target: sensArea; visible: true }
            PropertyChanges { target: partialTick; visible: false }
            PropertyChanges { target: fullTick; visible: false }
            PropertyChanges { target: checkBox; color: "white"; border.color: "#FFb8b8b8" }
        },
        State {
            name: "partiallyChecked"
            when: root.enabled && root.tristate && root.someSelected
            PropertyChanges { target: sensArea; visible: true }
            PropertyChanges { target: partialTick; visible: true }
            PropertyChanges { target: fullTick; visible: false }
            PropertyChanges { target: checkBox; color: "white"; border.color: root.colorOn }
        },
        State {
            name: "fullChecked"
            when: root.enabled && root.isFull
            PropertyChanges { target: sensArea; visible: true }
            PropertyChanges { target: partialTick; visible: false }
            PropertyChanges {
                target: fullTick
                visible: true
                source: root.tristate ? "qrc:/LMV_Common/images/ok-W.png" : "qrc:/LMV_Common/images/ok.png"
            }
            PropertyChanges { target: checkBox; color: root.tristate ? root.colorOn : "white"; border.color: root.colorOn }
        },
        State {
            name: "uncheckedDisabled"
            when: !root.enabled && root.isEmpty
            PropertyChanges { target: sensArea; visible: false }
            PropertyChanges { target: partialTick; visible: false }
            PropertyChanges { target: fullTick; visible: false }
            PropertyChanges { target: checkBox; color: root.colorOff; border.color: root.colorOff }
        },
        State {
            name: "partiallyCheckedDisabled"
            when: !root.enabled && root.tristate && root.someSelected
            PropertyChanges { target: sensArea; visible: false }
            PropertyChanges { target: partialTick; visible: true }
            PropertyChanges { target: fullTick; visible: false }
            PropertyChanges { target: checkBox; color: root.colorOff; border.color: root.colorOff }
        },
        State {
            name: "fullCheckedDisabled"
            when: !root.enabled && root.isFull
            PropertyChanges { target: sensArea; visible: false }
            PropertyChanges { target: partialTick; visible: false }
            PropertyChanges { target: fullTick; visible: true; source: "qrc:/LMV_Common/images/ok.png" }
            PropertyChanges { target: checkBox; color: root.colorOff; border.color: root.colorOff }
        }
    ]
}
