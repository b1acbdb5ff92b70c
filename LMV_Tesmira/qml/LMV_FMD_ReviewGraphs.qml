import QtQuick 2.15
import QtQuick.Layouts 1.15
import Brivane 1.0
import LMVCommon 1.0
import "LMV_FMD_Analysis.js" as AnalysisLogic
import "LMV_FMD_Review.js" as Logic

// The graphs column of the FMD and GTN reviews: the mean diameter with its phases, cuts and
// guides, the tool bar, and the shear-rate or flow-velocity curve with its guides and area (or
// "Doppler disabled"). The values the guides move are the review's working values.
ColumnLayout {
    id: column

    property var review
    readonly property var holder: review.intervalHolder
    readonly property bool fmdMode: review.fmdMode
    readonly property bool guidesEnabled: !review.toolActive
    // The document's own span (a document may cover a short part of a long clip).
    readonly property real duration: review.documentSpan
    readonly property alias meanGraph: meanGraph
    readonly property alias meanPanel: meanPanel
    readonly property alias lowerPanel: lowerPanel
    readonly property alias maximumTimeDiameterLine: maximumTimeDiameterLine
    readonly property alias velocityIschemiaGrip: velocityIschemiaGrip
    readonly property alias baselineGuide: baselineGuide
    readonly property alias maximumGuide: maximumGuide
    readonly property alias recoveryGuide: recoveryGuide
    readonly property var shearGraph: lowerPanel.shearGraph
    readonly property var velocityGraph: lowerPanel.velocityGraph
    // The phase grip handled on any of the three graphs (-1 none): its copies on the other two
    // light up with it.
    readonly property int activeGrip: meanGrips.activeIndex >= 0 ? meanGrips.activeIndex
                                      : (shearGraph.grips.activeIndex >= 0 ? shearGraph.grips.activeIndex
                                                                           : velocityGraph.grips.activeIndex)

    spacing: 4

    function flashSaved() {
        meanGraph.flash()
    }

    // Vertical range from the first valid value p to 1.15 p (1 to 2 without one), holding every
    // value of the curve.
    function resetRange() {
        var data = review.meanDiameterData
        var r = Logic.heldRange(data.getFirstValidValue(), data.computeMin(0, data.length),
                                data.computeMax(0, data.length), review.nullValue)
        meanGraph.translation = 0
        meanGraph.min = r.min
        meanGraph.max = r.max
    }
    function shift(down) {
        var r = Logic.shiftRange(meanGraph.min, meanGraph.max, down)
        meanGraph.min = r.min
        meanGraph.max = r.max
    }
    function zoom(zoomIn) {
        var r = AnalysisLogic.zoomRange(meanGraph.min, meanGraph.max, zoomIn)
        meanGraph.min = r.min
        meanGraph.max = r.max
    }

    // --- mean diameter ----------------------------------------------------------------------------

    LMV_FMD_GraphPanel {
        id: meanPanel
        objectName: "meanDiameterPanel"
        Layout.fillWidth: true
        Layout.fillHeight: true
        title: qsTr("Mean diameter [mm]")
        scaleGraph: meanGraph
        border.width: 1
        border.color: review.editAction ? "red" : "transparent"

        headerContent: [
            ButtonSet02 { width: 24; height: 24; objectName: "moveDown"; tooltipText: qsTr("Move down"); visible: meanPanel.hovered
                imageSource: "qrc:/LMV_Common/images/MD-Down.png"; onClicked: column.shift(true) },
            ButtonSet02 { width: 24; height: 24; objectName: "moveUp"; tooltipText: qsTr("Move up"); visible: meanPanel.hovered
                imageSource: "qrc:/LMV_Common/images/MD-Up.png"; onClicked: column.shift(false) },
            ButtonSet02 { width: 24; height: 24; objectName: "zoomIn"; tooltipText: qsTr("Zoom in"); visible: meanPanel.hovered
                imageSource: "qrc:/LMV_Common/images/MD-ZoomIn.png"; onClicked: column.zoom(true) },
            ButtonSet02 { width: 24; height: 24; objectName: "zoomOut"; tooltipText: qsTr("Zoom out"); visible: meanPanel.hovered
                imageSource: "qrc:/LMV_Common/images/MD-ZoomOut.png"; onClicked: column.zoom(false) },
            ButtonSet02 { width: 24; height: 24; objectName: "resetRange"; tooltipText: qsTr("Reset graph visualization"); visible: meanPanel.hovered
                imageSource: "qrc:/LMV_Common/images/restore.png"; onClicked: column.resetRange() }
        ]

        EditableGraphItem {
            id: meanGraph
            objectName: "meanDiameterGraph"
            anchors.fill: parent
            values: review.meanDiameterData
            visualize: GraphItem.FixedVisualize
            scaling: GraphItem.FixedScaling
            interval: column.duration
            min: 1
            max: 2
            thickness: 1.5
            color: fmdGlobalStyle.meanDiameterLineColor
            valueLabels: false
            valueLabelsColor: fmdGlobalStyle.graphLabelsColorOn
            // The phase names show while the Timeline tool is on, hovered or not.
            timeLabelsColor: review.showIntervalsGuides ? fmdGlobalStyle.timeLabelsColorOn : meanPanel.timeLabelsColor
            drawIntervals: true
            intervals: column.fmdMode ? column.holder.values : [column.holder.values[0], column.holder.values[2]]
            intervalsLabels: review.showIntervalsGuides
            intervalEvenColor: "#FF202020"
            intervalOddColor: "#FF252525"
            selectionColor: Qt.rgba(1, 0, 0, 0.2)
            editingEnabled: review.editAction
            onEdited: {
                if (!review.bLoadedDocument)
                    return
                review.modified_meanDiameterGraph = true
                if (review.editAction)
                    review.recomputeValues()
            }

            LMV_FMD_PhaseGrips {
                id: meanGrips
                holder: column.holder
                analysisMode: review.analysisMode
                gripsEnabled: review.showIntervalsGuides
                areaOn: true
                highlightIndex: column.activeGrip
                onGripReleased: review.phaseGripReleased()
            }

            GraphHorizonatalLine {
                id: baselineGuide
                objectName: "baselineGuide"
                holder: review
                index: "baselineDiameter"
                label: qsTr("BASELINE")
                visualizeIntervals: [0, review.timings[0]]
                visible: !review.baselineFault
                enabled: column.guidesEnabled
                onValueChanged: if (pressed) review.modified_meanDiameterGraph = true
            }
            GraphHorizonatalLine {
                id: maximumGuide
                objectName: "maximumGuide"
                holder: review
                index: "maximumDiameter"
                label: qsTr("MAXIMUM")
                visualizeIntervals: review.maximumWindow
                visible: !review.maximumFault
                enabled: column.guidesEnabled
                onValueChanged: if (pressed) review.modified_meanDiameterGraph = true
            }
            GraphHorizonatalLine {
                id: recoveryGuide
                objectName: "recoveryGuide"
                holder: review
                index: "recoveryDiameter"
                label: qsTr("RECOVERY")
                visualizeIntervals: review.recoveryWindow
                visible: !review.recoveryFault
                enabled: column.guidesEnabled
                onValueChanged: if (pressed) review.modified_meanDiameterGraph = true
            }
            GraphVerticalLine {
                id: maximumTimeDiameterLine
                objectName: "maximumTimeGuide"
                holder: review
                index: "maximumTimeDiameter"
                label: qsTr("MAXIMUM DIAMETER TIME")
                visible: review.dopplerEnabled && !review.videoDurationFault && !review.maximumFault
                enabled: column.guidesEnabled
                onValueChanged: if (pressed) review.maximumTimeDragged()
            }
            Rectangle {
                objectName: "maximumDot"
                readonly property real key: meanGraph.min + meanGraph.max + meanGraph.translation + meanGraph.interval + meanGraph.width + meanGraph.height
                width: 5
                height: 5
                radius: 2.5
                color: "white"
                visible: review.maximumTimeDiameter !== review.nullValue && review.maximumDiameter !== review.nullValue
                         && !review.maximumFault
                x: key === key && visible ? meanGraph.timeToPx(review.maximumTimeDiameter) - width / 2 : -10
                y: key === key && visible ? meanGraph.valueToPx(review.maximumDiameter) - height / 2 : -10
            }
            GraphTooltip {
                anchors.fill: parent
                enabled: review.eyeAction && !meanGraph.editing
                visible: enabled
                targetPlayer: review.player
                verticalBarColor: "yellow"
                playerLabelColor: "#A0FFFF00"
                playerPointColor: "#A0FFFF00"
                decimalDigits: 3
                xMaxLimit: meanGraph.timeToPx(review.timings[2])
            }
        }
    }

    // --- tool bar ---------------------------------------------------------------------------------

    Row {
        objectName: "toolBar"
        Layout.preferredHeight: 34
        spacing: 6
        ToolButton {
            objectName: "cutButton"; textButton: qsTr("Cut"); checked: review.editAction
            onClicked: review.setTool("editAction", !review.editAction)
        }
        ToolButton {
            objectName: "undoButton"; textButton: qsTr("Undo"); enabled: meanGraph.canUndo
            onClicked: { meanGraph.undo(); review.recomputeValues() }
        }
        ToolButton {
            objectName: "redoButton"; textButton: qsTr("Redo"); enabled: meanGraph.canRedo
            onClicked: { meanGraph.redo(); review.recomputeValues() }
        }
        ToolButton {
            objectName: "restoreButton"; textButton: qsTr("Restore")
            onClicked: review.restoreDocument()
        }
        ToolButton {
            objectName: "recomputeButton"; textButton: qsTr("Recompute")
            onClicked: review.recomputeValues()
        }
        ToolButton {
            objectName: "cursorButton"; textButton: qsTr("Cursor"); checked: review.eyeAction
            onClicked: review.setTool("eyeAction", !review.eyeAction)
        }
        ToolButton {
            objectName: "timelineButton"; textButton: qsTr("Timeline"); checked: review.showIntervalsGuides
            onClicked: review.setTool("showIntervalsGuides", !review.showIntervalsGuides)
        }
    }

    // --- shear rate or flow velocity ---------------------------------------------------------------

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        Text {
            objectName: "dopplerDisabledText"
            anchors.centerIn: parent
            visible: !review.dopplerEnabled
            text: qsTr("Doppler disabled")
            textFormat: Text.PlainText
            color: "gray"
            font.pixelSize: 30
        }

        LMV_FMD_ShearVelocityPanel {
            id: lowerPanel
            objectName: "lowerPanel"
            anchors.fill: parent
            visible: review.dopplerEnabled
            shearValues: review.shearPosData
            velocityValues: review.velocityPosData
            holder: column.holder
            analysisMode: review.analysisMode
            duration: column.duration
            position: review.player ? review.player.realPosition : 0
            gripsEnabled: review.showIntervalsGuides
            intervalLabelsShown: review.showIntervalsGuides
            hideFlowVelocity: review.hideFlowVelocity
            state: review.flowVelocityGraphVisible ? "FlowVelocity" : "MeanShearRate"
            onStateChanged: review.chooseLowerGraph(state === "FlowVelocity")

            // The flow velocity lies under a dark layer; its guides and cursor stay above it.
            Rectangle {
                objectName: "velocityLayer"
                parent: lowerPanel.velocityGraph
                anchors.fill: parent
                color: "black"
                opacity: 0.6
            }
            DopplerGuides {
                parent: lowerPanel.shearGraph
                objectName: "shearGuides"
                baselineName: "baselineShear"
                maximumName: "maximumShear"
                areaColor: fmdGlobalStyle.shearLineColor
                review: column.review
                timeGuide: maximumTimeDiameterLine
                guidesEnabled: column.guidesEnabled
            }
            DopplerGuides {
                parent: lowerPanel.velocityGraph
                objectName: "velocityGuides"
                baselineName: "baselineVelocity"
                maximumName: "maximumVelocity"
                areaColor: fmdGlobalStyle.velocityLineColor
                review: column.review
                timeGuide: maximumTimeDiameterLine
                guidesEnabled: column.guidesEnabled
            }
            LowerTooltip {
                objectName: "shearTooltip"
                parent: lowerPanel.shearGraph
                review: column.review
                enabled: column.review.eyeAction
            }
            // Only while the flow velocity is fully shown (not while it fades in or out).
            LowerTooltip {
                objectName: "velocityTooltip"
                parent: lowerPanel.velocityGraph
                review: column.review
                enabled: column.review.eyeAction && lowerPanel.velocityGraph.opacity === 1
            }
            // Read by name by the area overlay of the library.
            Item {
                id: velocityIschemiaGrip
                parent: lowerPanel.velocityGraph
                readonly property real lineX: lowerPanel.velocityGraph.width > 0 && lowerPanel.velocityGraph.interval > 0
                                              ? lowerPanel.velocityGraph.width * review.timings[1] / lowerPanel.velocityGraph.interval : 0
            }
        }

        Binding { target: lowerPanel.shearGraph.grips; property: "highlightIndex"; value: column.activeGrip }
        Binding { target: lowerPanel.velocityGraph.grips; property: "highlightIndex"; value: column.activeGrip }
        Connections {
            target: lowerPanel.shearGraph.grips
            function onGripReleased() { review.phaseGripReleased() }
        }
        Connections {
            target: lowerPanel.velocityGraph.grips
            function onGripReleased() { review.phaseGripReleased() }
        }
    }

    // The guides of the shear or velocity graph: baseline over [0, B] and maximum over the
    // maximum window, the red copy of the baseline over [S, T] and of the maximum time while
    // their originals are handled, and the area above the baseline in the vasodilation.
    component DopplerGuides: Item {
        id: guides
        property string baselineName
        property string maximumName
        property color areaColor
        property var review
        property Item timeGuide
        property bool guidesEnabled: false
        // The graph the guides are drawn over: they must be its own children.
        readonly property var graph: parent
        readonly property bool shown: guides.review.dopplerEnabled && !guides.review.videoDurationFault
        readonly property real key: graph ? graph.min + graph.max + graph.translation + graph.interval + graph.width + graph.height : 0
        readonly property alias baselineGuide: baseline
        readonly property alias maximumGuide: maximum
        anchors.fill: parent

        GraphArea {
            objectName: "area"
            parent: guides.graph
            graphBaseline: guides.key === guides.key && guides.graph ? guides.graph.valueToPx(guides.review[guides.baselineName]) : 0
            areaInterval: guides.key === guides.key && guides.graph
                          ? [guides.graph.timeToPx(guides.review.timings[1]), guides.graph.timeToPx(guides.review.timings[2])] : [0, 0]
            highlightInterval: guides.key === guides.key && guides.graph
                               ? [guides.graph.timeToPx(guides.review.timings[1]), guides.timeGuide.lineX] : [0, 0]
            showHighlight: guides.review.fmdMode && (guides.timeGuide.hovered || guides.timeGuide.pressed)
            positiveColor: guides.areaColor
            posAlpha: 0.2
            hlAlpha: 0.5
            visible: guides.shown && guides.review[guides.baselineName] !== guides.review.nullValue
        }
        GraphHorizonatalLine {
            id: baseline
            objectName: "baselineGuide"
            parent: guides.graph
            holder: guides.review
            index: guides.baselineName
            label: qsTr("BASELINE")
            visualizeIntervals: [0, guides.review.timings[0]]
            visible: guides.shown
            enabled: guides.guidesEnabled
            onValueChanged: if (pressed) guides.review.modified_shearRateGraph = true
        }
        GraphHorizonatalLine {
            objectName: "baseline2Guide"
            parent: guides.graph
            holder: guides.review
            index: guides.baselineName
            label: "BASELINE2"
            color: "red"
            visualizeIntervals: [guides.review.timings[1], guides.review.timings[2]]
            visible: baseline.hovered || baseline.pressed
            enabled: false
        }
        GraphHorizonatalLine {
            id: maximum
            objectName: "maximumGuide"
            parent: guides.graph
            holder: guides.review
            index: guides.maximumName
            label: qsTr("MAXIMUM")
            visualizeIntervals: guides.review.maximumWindow
            visible: guides.shown
            enabled: guides.guidesEnabled
            onValueChanged: if (pressed) guides.review.modified_shearRateGraph = true
        }
        GraphVerticalLine {
            objectName: "maximumTimeCopy"
            parent: guides.graph
            holder: guides.review
            index: "maximumTimeDiameter"
            label: qsTr("MAXIMUM DIAMETER TIME")
            color: "red"
            visible: guides.review.fmdMode && (guides.timeGuide.hovered || guides.timeGuide.pressed)
            enabled: false
        }
    }

    // The time tooltip of a lower graph (with the Cursor tool), as the mean diameter's.
    component LowerTooltip: GraphTooltip {
        property var review
        anchors.fill: parent
        visible: enabled
        targetPlayer: review ? review.player : null
        verticalBarColor: "yellow"
        playerLabelColor: "#A0FFFF00"
        playerPointColor: "#A0FFFF00"
        decimalDigits: 1
        xMaxLimit: hasGraph && review ? graph.timeToPx(review.timings[2]) : 0
    }

    // A button of the tool bar; lit while its tool is on.
    component ToolButton: TextButton {
        id: toolButton
        property bool checked: false
        // At least 72 wide, wider for a label that needs it (8-pixel margins both sides).
        width: Math.max(72, Math.ceil(labelMetrics.advanceWidth) + 16)
        height: 28
        fontPixelSize: 13
        border.color: checked ? lmvGlobalStyle.colorOn : lmvGlobalStyle.colorOff
        color: checked ? lmvGlobalStyle.colorOff : "transparent"
        TextMetrics {
            id: labelMetrics
            font.family: lmvGlobalStyle.textTitle1FontFamily
            font.pixelSize: toolButton.fontPixelSize
            text: toolButton.textButton
        }
    }
}
