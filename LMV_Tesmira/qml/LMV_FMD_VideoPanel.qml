import QtQuick 2.12
import ROIs 1.0
import LMVCommon 1.0

// Everything the FMD analysis draws over the picture, in video pixels: the B-mode and Doppler
// ROIs, the three calibration lines with their drawing selectors, the diameter contours, the
// Doppler envelope and the B-mode ROI's size label. Loaded into the player's video area; it hands
// its items to the screen (and to the media panel) by name when created.
WorkArea {
    id: videoPanel
    objectName: "fmdVideoPanel"

    // The analysis screen and the player (reached by their ids from the loading screen).
    property var screen: typeof fmdAnalysis !== "undefined" ? fmdAnalysis : null
    property var plugin: typeof FMD !== "undefined" ? FMD : null
    property var mediaPanelItem: screen ? screen.mediaPanelItem : null
    readonly property bool dopplerOn: !!screen && screen.dopplerEnabled
    readonly property var rois: [diameterRoi, dopplerRoi]

    targetPlayer: screen ? screen.player : null

    function publish() {
        if (screen) {
            screen.diameterRoi = diameterRoi
            screen.dopplerRoi = dopplerRoi
            screen.roi_text = roiText
            screen.diameterOverlay = diameterOverlay
            screen.dopplerOverlay = dopplerOverlay
            screen.diameterCalibrationLine = diameterCalibrationLine
            screen.diameterCalibrationLineSelector = diameterCalibrationLineSelector
            screen.dopplerXCalibrationLine = dopplerXCalibrationLine
            screen.dopplerXCalibrationLineSelector = dopplerXCalibrationLineSelector
            screen.dopplerYCalibrationLine = dopplerYCalibrationLine
            screen.dopplerYCalibrationLineSelector = dopplerYCalibrationLineSelector
        }
        if (mediaPanelItem) {
            mediaPanelItem.aROI_rectangleVP = diameterRoi
            mediaPanelItem.aROI_rectangleVP_doppler = dopplerRoi
            mediaPanelItem.aROI_ellipseVP = unusedEllipse
            mediaPanelItem.aROI_polygonVP = unusedPolygon
            mediaPanelItem.aWorkAreaVP = videoPanel
        }
    }

    Component.onCompleted: publish()

    // A ROI being drawn takes every press over the picture: both ROIs cover the whole panel, and
    // the one above (the Doppler ROI, once drawn) would otherwise swallow the drag.
    function raiseWhileCreated(roi) {
        var creating = roi.state === AbstractROI.CREATION
        for (var i = 0; i < rois.length; ++i)
            if (creating)
                rois[i].z = rois[i] === roi ? 3 : 0
            else if (rois[i] === roi)
                roi.z = 0
    }

    // Escape while a ROI is drawn leaves the drawing through the screen, which gives back the ROI
    // drawn before.
    function escapePressed(event) {
        event.accepted = !!screen && screen.drawing
        if (event.accepted)
            screen.cancelDrawing()
    }

    // Raises the ROI under the mouse above the other one; the presses go on to the items below.
    // It lies over the ROIs (which cover the whole panel, so the one above would take every hover
    // and press) and under the calibration lines and their selectors.
    MouseArea {
        objectName: "roiHover"
        anchors.fill: parent
        z: 1.5
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: function(mouse) {
            var p = Qt.point(Math.round(mouse.x), Math.round(mouse.y))
            var over = null
            for (var i = 0; i < videoPanel.rois.length; ++i) {
                var roi = videoPanel.rois[i]
                if (roi.visible && roi.enabled && roi.funcOnHover(p) && !over)
                    over = roi
                if (roi.state === AbstractROI.CREATION)
                    return
            }
            for (var j = 0; j < videoPanel.rois.length; ++j)
                videoPanel.rois[j].z = videoPanel.rois[j] === over ? 1 : 0
        }
    }

    ROI_Ellipse { id: unusedEllipse; anchors.fill: parent; visible: false; enabled: false }
    ROI_Polygon { id: unusedPolygon; anchors.fill: parent; visible: false; enabled: false }

    ROI_Rectangle {
        id: diameterRoi
        objectName: "diameterRoi"
        anchors.fill: parent
        visible: false
        rotationEnabled: false
        scaleFactor: videoPanel.scaleFactor
        minWidth: videoPanel.plugin ? videoPanel.plugin.diameterRoiMinWidth : 40
        minHeight: videoPanel.plugin ? videoPanel.plugin.diameterRoiMinHeight : 30
        maxWidth: videoPanel.plugin ? videoPanel.plugin.diameterRoiMaxWidth : 400
        maxHeight: videoPanel.plugin ? videoPanel.plugin.diameterRoiMaxHeight : 400
        defaultColor: fmdGlobalStyle.diameterROIstillColor
        modificationColor: fmdGlobalStyle.diameterROIresizeColor
        onStateChanged: videoPanel.raiseWhileCreated(diameterRoi)
        Keys.onEscapePressed: function(event) { videoPanel.escapePressed(event) }
    }

    ROI_Rectangle {
        id: dopplerRoi
        objectName: "dopplerRoi"
        anchors.fill: parent
        visible: false
        enabled: videoPanel.dopplerOn
        opacity: enabled ? 1 : 0
        rotationEnabled: false
        scaleFactor: videoPanel.scaleFactor
        minWidth: videoPanel.plugin ? videoPanel.plugin.dopplerRoiMinWidth : 40
        minHeight: videoPanel.plugin ? videoPanel.plugin.dopplerRoiMinHeight : 30
        maxWidth: videoPanel.plugin ? videoPanel.plugin.dopplerRoiMaxWidth : 1100
        maxHeight: videoPanel.plugin ? videoPanel.plugin.dopplerRoiMaxHeight : 500
        defaultColor: fmdGlobalStyle.dopplerROIstillColor
        modificationColor: fmdGlobalStyle.dopplerROIresizeColor
        onStateChanged: videoPanel.raiseWhileCreated(dopplerRoi)
        Keys.onEscapePressed: function(event) { videoPanel.escapePressed(event) }
    }

    Text {
        id: roiText
        objectName: "roiText"
        x: diameterRoi.roiPosition.x - width / 2
        y: diameterRoi.roiPosition.y - height / 2
        rotation: diameterRoi.roiRotation
        scale: videoPanel.scaleFactor
        visible: (diameterRoi.state === AbstractROI.CREATION || diameterRoi.hovered) && diameterRoi.valid
        color: "white"
        font.weight: Font.DemiBold
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }

    OverlayDiameter {
        id: diameterOverlay
        objectName: "diameterOverlay"
        pointColor: fmdGlobalStyle.overlayDiameterPointColor
        pointRadius: fmdGlobalStyle.overlayDiameter_pointRadius
    }

    OverlayDoppler {
        id: dopplerOverlay
        objectName: "dopplerOverlay"
        enabled: videoPanel.dopplerOn
        pointColor: fmdGlobalStyle.overlayDopplerPointColor
        lineColor: fmdGlobalStyle.overlayDopplerZeroLineColor
        showNeg: !!videoPanel.screen && videoPanel.screen.dopplerShowNegative
    }

    CalibrationLine {
        id: diameterCalibrationLine
        objectName: "diameterCalibrationLine"
        z: 2
        orientation: Qt.Vertical
        // A typed value places the line: the B-mode one from the top of the right edge, the
        // Doppler ones at the bottom, the velocity line at the left, so that they never share a
        // column and the B-mode line does not start in the Doppler strip.
        linePosition: Qt.AlignTop | Qt.AlignRight
        unitString: qsTr("mm")
        showLogicalValue: true
        scaleFactor: videoPanel.scaleFactor
        color: fmdGlobalStyle.diameterCalibrationLineColor
        minValue: videoPanel.plugin ? videoPanel.plugin.diameterCalibrationMin : 0
        maxValue: videoPanel.plugin ? videoPanel.plugin.diameterCalibrationMax : 0
        resizable: !videoPanel.screen || !videoPanel.screen.dataRecHasStarted
    }

    CalibrationLine {
        id: dopplerXCalibrationLine
        objectName: "dopplerXCalibrationLine"
        z: 2
        enabled: videoPanel.dopplerOn
        orientation: Qt.Horizontal
        linePosition: Qt.AlignBottom
        unitString: qsTr("sec")
        showLogicalValue: true
        scaleFactor: videoPanel.scaleFactor
        color: fmdGlobalStyle.dopplerCalibrationLineColor
        minValue: videoPanel.plugin ? videoPanel.plugin.dopplerCalibrationXMin : 0
        maxValue: videoPanel.plugin ? videoPanel.plugin.dopplerCalibrationXMax : 0
        resizable: !videoPanel.screen || !videoPanel.screen.dataRecHasStarted
    }

    CalibrationLine {
        id: dopplerYCalibrationLine
        objectName: "dopplerYCalibrationLine"
        z: 2
        enabled: videoPanel.dopplerOn
        orientation: Qt.Vertical
        linePosition: Qt.AlignBottom | Qt.AlignLeft
        unitString: qsTr("cm/sec")
        showLogicalValue: true
        scaleFactor: videoPanel.scaleFactor
        color: fmdGlobalStyle.dopplerCalibrationLineColor
        minValue: videoPanel.plugin ? videoPanel.plugin.dopplerCalibrationYMin : 0
        maxValue: videoPanel.plugin ? videoPanel.plugin.dopplerCalibrationYMax : 0
        resizable: !videoPanel.screen || !videoPanel.screen.dataRecHasStarted
    }

    CalibrationLineSelector { id: diameterCalibrationLineSelector; objectName: "diameterCalibrationLineSelector"
        z: 2; enabled: false; targetLine: diameterCalibrationLine }
    CalibrationLineSelector { id: dopplerXCalibrationLineSelector; objectName: "dopplerXCalibrationLineSelector"
        z: 2; enabled: false; targetLine: dopplerXCalibrationLine }
    CalibrationLineSelector { id: dopplerYCalibrationLineSelector; objectName: "dopplerYCalibrationLineSelector"
        z: 2; enabled: false; targetLine: dopplerYCalibrationLine }
}
