import QtQuick 2.15
import Brivane 1.0
import LMVCommon 1.0

// A result graph of the carotid cine-loop screen: a header, the scrolling curve of the last
// `window` seconds and the current value (hidden while the pointer is over the panel). flash()
// shows "SAVED" over it.
Rectangle {
    id: panel

    property string title
    property alias values: graph.values
    property alias graph: graph
    property real window: 10
    property string valueText: "0.00"
    readonly property bool hovered: hover.containsMouse
    readonly property color labelsColor: hovered ? carGlobalStyle.graphLabelsColorOn : carGlobalStyle.graphLabelsColorOff
    default property alias overlays: graph.data

    function flash() { flashAnimation.restart() }

    color: "#FF101010"

    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    Text {
        id: header
        x: 8
        y: 4
        textFormat: Text.PlainText
        text: panel.title
        color: panel.labelsColor
        font.family: lmvGlobalStyle.textTitle1FontFamily
        font.pixelSize: 13
    }

    Rectangle {
        id: plot
        anchors.fill: parent
        anchors.topMargin: 22
        anchors.leftMargin: 4
        anchors.rightMargin: panel.hovered ? 4 : 90
        anchors.bottomMargin: 4
        color: "#AA033877"

        GraphItem {
            id: graph
            objectName: "graph"
            anchors.fill: parent
            visualize: GraphItem.ScrollingVisualize
            scaling: GraphItem.ComputedOnVisibleScaling
            interval: panel.window
            color: "white"
            thickness: 1.5
            valueLabelsColor: panel.labelsColor
            valueLabelsSize: 11
            timeLabelsColor: panel.labelsColor
            timeLabelsSize: 11
        }
    }

    Text {
        objectName: "valueText"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: plot.verticalCenter
        visible: !panel.hovered
        textFormat: Text.PlainText
        text: panel.valueText
        color: carGlobalStyle.graphLabelsColor
        font.family: lmvGlobalStyle.textTitle1FontFamily
        font.pixelSize: 24
    }

    Text {
        id: savedNotice
        objectName: "savedNotice"
        anchors.centerIn: plot
        opacity: 0
        visible: opacity > 0
        textFormat: Text.PlainText
        text: qsTr("SAVED")
        color: "white"
        font.pixelSize: lmvGlobalStyle.savedSize
        font.bold: true

        NumberAnimation {
            id: flashAnimation
            target: savedNotice
            property: "opacity"
            from: 1
            to: 0
            duration: 1000
            easing.type: Easing.OutCubic
        }
    }
}
