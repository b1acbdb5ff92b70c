import QtQuick 2.12
import Brivane 1.0

// The instant diameter of the last 8 seconds, drawn wrapping over the panel.
LMV_FMD_GraphPanel {
    id: panel

    property alias values: graph.values
    readonly property alias graph: graph

    title: qsTr("Instant diameter [mm]")
    scaleGraph: graph

    GraphItem {
        id: graph
        objectName: "instantDiameterGraph"
        anchors.fill: parent
        visualize: GraphItem.WrappedVisualize
        interval: 8
        scaling: GraphItem.ComputedOnVisibleScaling
        color: fmdGlobalStyle.istantDiameterLineColor
        thickness: 1.5
        marker: true
        markerColor: "white"
        valueLabels: false
        valueLabelsColor: panel.labelsColor
        timeLabels: true
        timeLabelsColor: panel.timeLabelsColor
        valueLabelsSize: panel.labelsSize
        timeLabelsSize: 11
    }
}
