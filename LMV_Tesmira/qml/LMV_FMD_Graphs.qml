import QtQuick 2.12
import "LMV_FMD_Analysis.js" as Logic

// The bottom strip of the analysis screen: instant diameter, mean diameter and shear/velocity,
// taller while the mouse is over it. The phase grips follow the intervals manager.
Item {
    id: strip

    property var screen
    readonly property bool hovered: hover.hovered
    readonly property var player: screen ? screen.player : null
    readonly property real duration: !player ? 0 : (screen.online ? screen.intervalHolder.total
                                                                  : player.mediaController.durationSeconds)
    readonly property real position: player ? player.mediaController.realPosition : 0
    // Where the pointer is over the player's time line, as a fraction of the graphs' duration
    // (below 0 while the time line is not hovered).
    readonly property real timeLinePointer: {
        var line = player ? player.timeLine : null
        if (!line || !line.hovered || !(duration > 0))
            return -1
        return (line.startAt + line.positionOnTimeline * line.actualDuration) / duration
    }
    readonly property bool gripsEnabled: !!screen && screen.intervalHolder.valid
    readonly property alias meanPanel: meanPanel
    readonly property alias shearPanel: shearPanel
    readonly property alias instantPanel: instantPanel
    // The collapsed graphs are short: their zone starts in the header's lower band, below the
    // title and the value beside it, with room for the scale's top label under them.
    readonly property int zoneTop: 28
    property string diameterText: "-.--"
    property string shearText: "-.--"
    property string velocityText: "-.--"

    function restoreMean() { meanPanel.restore() }
    function refreshTexts() {
        diameterText = Logic.diameterText(screen.instantDiameter)
        shearText = Logic.figureText(screen.shearPos)
        velocityText = Logic.figureText(screen.velocityPos)
    }

    height: 100
    Behavior on height { NumberAnimation { duration: 150 } }

    HoverHandler { id: hover }

    Rectangle { anchors.fill: parent; color: "black" }

    Row {
        anchors.bottom: parent.bottom
        width: parent.width
        height: strip.hovered ? 140 : 75
        spacing: 2
        Behavior on height { NumberAnimation { duration: 150 } }

        LMV_FMD_InstantDiameterPanel {
            id: instantPanel
            zoneTop: strip.zoneTop
            zoneBottom: 2
            labelsSize: 9
            width: (strip.width - 4) * 0.25
            height: parent.height
            values: strip.screen ? strip.screen.recorder.instantDiameterVizData : null
            valueText: strip.diameterText
        }
        LMV_FMD_MeanDiameterPanel {
            id: meanPanel
            zoneTop: strip.zoneTop
            zoneBottom: 2
            labelsSize: 9
            width: (strip.width - 4) * 0.375
            height: parent.height
            enabled: !!strip.screen && strip.screen.timelineValid
            values: strip.screen ? strip.screen.recorder.meanDiameterData : null
            holder: strip.screen ? strip.screen.intervalHolder : null
            analysisMode: strip.screen ? strip.screen.analysisMode : "FMD"
            duration: strip.duration
            position: strip.position
            timeLinePointer: strip.timeLinePointer
            gripsEnabled: strip.gripsEnabled
            vasodilationGripEnable: !!strip.screen && !strip.screen.online
            flagSavingTrigger: !!strip.screen && strip.screen.savingDocument
        }
        LMV_FMD_ShearVelocityPanel {
            id: shearPanel
            zoneTop: strip.zoneTop
            zoneBottom: 2
            labelsSize: 9
            width: (strip.width - 4) * 0.375
            height: parent.height
            enabled: !!strip.screen && strip.screen.dopplerEnabled
            shearValues: strip.screen ? strip.screen.recorder.shearPosData : null
            velocityValues: strip.screen ? strip.screen.recorder.velocityPosData : null
            holder: strip.screen ? strip.screen.intervalHolder : null
            analysisMode: strip.screen ? strip.screen.analysisMode : "FMD"
            duration: strip.duration
            position: strip.position
            valueText: state === "FlowVelocity" ? strip.velocityText : strip.shearText
            gripsEnabled: strip.gripsEnabled
            vasodilationGripEnable: !!strip.screen && !strip.screen.online
            hideFlowVelocity: !!strip.screen && strip.screen.flag("HIDE_FMD_FLOW_VELOCITY")
            flagSavingTrigger: !!strip.screen && strip.screen.savingDocument
        }
    }
}
