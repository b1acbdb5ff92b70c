import QtQuick 2.12
import Brivane 1.0
import LMVCommon 1.0

// Shear rate or flow velocity over the whole examination, switched from the header's titles.
LMV_FMD_GraphPanel {
    id: panel

    property alias shearValues: shearGraph.values
    property alias velocityValues: velocityGraph.values
    property var holder
    property string analysisMode: "FMD"
    property real duration: 0
    property real position: 0
    property real timeLinePointer: -1
    property bool gripsEnabled: false
    property bool vasodilationGripEnable: true
    property bool hideFlowVelocity: false
    // The phase names stay lit without the pointer (the review's Timeline tool).
    property bool intervalLabelsShown: false
    readonly property color intervalLabelsColor: intervalLabelsShown ? fmdGlobalStyle.timeLabelsColorOn : timeLabelsColor
    readonly property alias shearGraph: shearGraph
    readonly property alias velocityGraph: velocityGraph

    function toggle() {
        state = state === "MeanShearRate" ? "FlowVelocity" : "MeanShearRate"
    }

    scaleGraph: state === "FlowVelocity" ? velocityGraph : shearGraph
    state: "MeanShearRate"
    states: [
        State { name: "MeanShearRate" },
        State { name: "FlowVelocity" }
    ]

    headerContent: [
        Text {
            objectName: "shearTitle"
            text: qsTr("Shear Rate [sec<sup>-1</sup>]")
            textFormat: Text.StyledText
            color: panel.state === "MeanShearRate" ? "white" : panel.labelsColor
            font.pixelSize: 13
            font.underline: panel.state !== "MeanShearRate"
            MouseArea { anchors.fill: parent; enabled: panel.state !== "MeanShearRate"; onClicked: panel.toggle() }
        },
        Text { text: "|"; color: panel.labelsColor; font.pixelSize: 13; visible: !panel.hideFlowVelocity },
        Text {
            objectName: "velocityTitle"
            visible: !panel.hideFlowVelocity
            text: qsTr("Flow Velocity [cm/sec]")
            color: panel.state === "FlowVelocity" ? "white" : panel.labelsColor
            font.pixelSize: 13
            font.underline: panel.state !== "FlowVelocity"
            MouseArea { anchors.fill: parent; enabled: panel.state !== "FlowVelocity"; onClicked: panel.toggle() }
        }
    ]

    LMV_FMD_PhaseGraph {
        id: shearGraph
        objectName: "shearGraph"
        readonly property bool shown: panel.state === "MeanShearRate"
        width: parent.width
        height: parent.height
        opacity: shown ? 1 : 0
        y: shown ? 0 : height / 3
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        scaling: GraphItem.ComputedScaling
        color: fmdGlobalStyle.shearLineColor
        valueLabels: false
        valueLabelsColor: panel.labelsColor
        timeLabelsColor: panel.intervalLabelsColor
        valueLabelsSize: panel.labelsSize
        timeLabelsSize: 11
        holder: panel.holder
        analysisMode: panel.analysisMode
        duration: panel.duration
        position: panel.position
        timeLinePointer: panel.timeLinePointer
        gripsEnabled: panel.gripsEnabled
        vasodilationGripEnable: panel.vasodilationGripEnable
        areaOn: panel.hovered
    }

    LMV_FMD_PhaseGraph {
        id: velocityGraph
        objectName: "velocityGraph"
        readonly property bool shown: panel.state === "FlowVelocity"
        width: parent.width
        height: parent.height
        opacity: shown ? 1 : 0
        y: shown ? 0 : height / 3
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        scaling: GraphItem.ComputedScaling
        color: fmdGlobalStyle.velocityLineColor
        valueLabels: false
        valueLabelsColor: panel.labelsColor
        timeLabelsColor: panel.intervalLabelsColor
        valueLabelsSize: panel.labelsSize
        timeLabelsSize: 11
        holder: panel.holder
        analysisMode: panel.analysisMode
        duration: panel.duration
        position: panel.position
        timeLinePointer: panel.timeLinePointer
        gripsEnabled: panel.gripsEnabled
        vasodilationGripEnable: panel.vasodilationGripEnable
        areaOn: panel.hovered
    }
}
