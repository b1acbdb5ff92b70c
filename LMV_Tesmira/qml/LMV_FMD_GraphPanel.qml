import QtQuick 2.12
import LMVCommon 1.0

// Frame of one result graph of the FMD screens: dark panel, 34-pixel header with the title and
// the panel's controls, corner marks and the graph zone. Hovering switches the labels to their
// "On" colours; while saving "SAVING" flashes; disabled, a mask covers it.
Rectangle {
    id: panel

    property string title: ""
    // The last measured value, shown after the title (empty: none).
    property string valueText: ""
    property bool flagSavingTrigger: false
    readonly property bool hovered: hover.hovered
    readonly property color labelsColor: hovered ? fmdGlobalStyle.graphLabelsColorOn : fmdGlobalStyle.graphLabelsColorOff
    readonly property color timeLabelsColor: hovered ? fmdGlobalStyle.timeLabelsColorOn : fmdGlobalStyle.timeLabelsColorOff
    // Controls of the header, right of the title.
    property alias headerContent: headerControls.data
    property alias titleItem: titleText
    default property alias content: zone.data
    readonly property alias graphZone: zone
    // Top of the graph zone; a short panel lets its graph reach into the header's empty lower band
    // so that the graph's top value label is not cut (the header stays above it).
    property int zoneTop: header.height
    property int zoneBottom: 6
    // Pixel size of the graph's value labels: the top one stands above 15 % of the zone's height.
    property int labelsSize: 11
    // The graph whose value scale stands in a gutter left of the graph zone (its own labels off);
    // none: the graph draws its labels itself.
    property var scaleGraph: null
    readonly property alias valueScale: valueScale

    color: "#FF101010"

    HoverHandler { id: hover }

    Item {
        id: header
        objectName: "panelHeader"
        width: parent.width
        height: 34
        // Over the graph zone, which may reach into the header's lower band.
        z: 1

        Text {
            id: titleText
            objectName: "panelTitle"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: panel.title
            textFormat: Text.StyledText
            color: panel.labelsColor
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 13
        }

        Text {
            objectName: "panelValue"
            x: panel.title === "" ? 10 : titleText.x + titleText.width + 12
            anchors.verticalCenter: parent.verticalCenter
            visible: panel.valueText !== ""
            text: panel.valueText
            textFormat: Text.PlainText
            color: "white"
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 13
            font.bold: true
        }

        Row {
            id: headerControls
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
    }

    Item {
        id: zone
        objectName: "graphZone"
        anchors.fill: parent
        anchors.topMargin: panel.zoneTop
        anchors.leftMargin: panel.scaleGraph ? valueScale.width : 10
        anchors.rightMargin: 10
        anchors.bottomMargin: panel.zoneBottom
        clip: true
    }

    LMV_FMD_ValueScale {
        id: valueScale
        objectName: "valueScale"
        anchors.top: zone.top
        anchors.bottom: zone.bottom
        visible: !!panel.scaleGraph
        graph: panel.scaleGraph
        color: panel.labelsColor
        pixelSize: panel.labelsSize
    }

    Corners {
        anchors.fill: parent
        dim: 8
        colorTrigger: panel.hovered
    }

    Text {
        objectName: "savingText"
        anchors.centerIn: zone
        visible: panel.flagSavingTrigger
        text: qsTr("SAVING")
        color: "white"
        font.pixelSize: 20
        font.bold: true
        SequentialAnimation on opacity {
            running: panel.flagSavingTrigger
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 0; duration: 1000 }
        }
    }

    Rectangle {
        objectName: "disabledMask"
        anchors.fill: parent
        visible: !panel.enabled
        color: "#A0000000"
    }
}
