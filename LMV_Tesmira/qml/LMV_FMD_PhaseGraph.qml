import QtQuick 2.12
import Brivane 1.0
import LMVCommon 1.0

// A series over the examination's whole duration with the phases as alternating bands, the
// phase grips, the player-position cursor and, while the player's time line is hovered, its
// pointer. Used by the mean-diameter and the shear/velocity panels.
GraphItem {
    id: graph

    property var holder
    property string analysisMode: "FMD"
    property real duration: 0
    property real position: 0
    // Fraction of the player's time line under the mouse, or below 0.
    property real timeLinePointer: -1
    property bool gripsEnabled: false
    property bool vasodilationGripEnable: true
    property bool snapToCursor: false
    property bool areaOn: false
    readonly property real cursorX: duration > 0 ? width * position / duration : 0
    readonly property alias grips: grips

    visualize: GraphItem.FixedVisualize
    interval: duration
    thickness: 1.5
    valueLabels: true
    timeLabels: true
    drawIntervals: true
    // GTN has no ischemia band.
    intervals: !holder ? [] : (analysisMode === "GTN" ? [holder.values[0], holder.values[2]] : holder.values)
    intervalEvenColor: "#FF202020"
    intervalOddColor: "#FF252525"

    LMV_FMD_PhaseGrips {
        id: grips
        holder: graph.holder
        analysisMode: graph.analysisMode
        gripsEnabled: graph.gripsEnabled
        vasodilationGripEnable: graph.vasodilationGripEnable
        areaOn: graph.areaOn
        snapX: graph.snapToCursor ? graph.cursorX : undefined
    }

    Rectangle {
        objectName: "positionCursor"
        x: graph.cursorX
        width: 1
        height: graph.height
        color: "#66ffff"
        // A clip may run on past the graph's span.
        visible: graph.duration > 0 && graph.position <= graph.duration
    }

    Rectangle {
        objectName: "timeLinePointer"
        x: graph.width * graph.timeLinePointer
        width: 1
        height: graph.height
        color: "white"
        visible: graph.timeLinePointer >= 0
    }
}
