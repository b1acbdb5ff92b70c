import QtQuick 2.15
import LMVCommon 1.0
import ROIs 1.0

import "LMV_CAR_Areas.js" as Areas

// The measurement layer over a carotid screen's video: the wall points, the centre points, the ROI
// with its label, the calibration line with its selector and the plaque canvas, in video pixels
// under the media panel's zoom, fit scale and translation. Each item hands itself to the screen
// (diameterOverlayLI, diameterOverlayMA, guiCenterPoints, diameterRoi, roi_text,
// diameterCalibrationLine, diameterCalibrationLineSelector) and to the media panel.
Rectangle {
    id: workArea

    // Lines and handles keep their size on screen whatever the zoom.
    readonly property real scaleFactor: 1 / Math.max(1e-9, mediaPanel.areaScale.xScale * mediaPanel.areaZoom.xScale)
    // The capture player keeps its resolution in its media controller.
    readonly property size resolution: !mediaPlayer ? Qt.size(0, 0)
                                       : mediaPlayer.videoResolution !== undefined ? mediaPlayer.videoResolution
                                       : mediaPlayer.mediaController.videoResolution

    color: "transparent"
    width: resolution.width
    height: resolution.height
    transform: [mediaPanel.areaZoom, mediaPanel.areaScale, mediaPanel.areaTranslate]

    OverlayDiameter {
        id: overlayLI
        pointColor: carGlobalStyle.overlayLIPointColor
        pointRadius: carGlobalStyle.overlayDiameter_pointRadius
        Component.onCompleted: diameterOverlayLI = overlayLI
    }

    OverlayDiameter {
        id: overlayMA
        pointColor: carGlobalStyle.overlayMAPointColor
        pointRadius: carGlobalStyle.overlayDiameter_pointRadius
        Component.onCompleted: diameterOverlayMA = overlayMA
    }

    OverlayCenterPoints {
        id: centerPoints
        pointColor: carGlobalStyle.overlayMAPointColor
        pointRadius: carGlobalStyle.overlayDiameter_pointRadius
        Component.onCompleted: guiCenterPoints = centerPoints
    }

    ROI_Rectangle {
        id: aROI_rectangle
        objectName: "aROI_rectangle"
        anchors.fill: parent
        visible: false
        scaleFactor: workArea.scaleFactor
        minWidth: CAR.diameterRoiMinWidth
        minHeight: CAR.diameterRoiMinHeight
        maxWidth: CAR.diameterRoiMaxWidth
        maxHeight: CAR.diameterRoiMaxHeight
        defaultColor: carGlobalStyle.diameterROIstillColor
        modificationColor: carGlobalStyle.diameterROIresizeColor
        Component.onCompleted: {
            mediaPanel.aROI_rectangleVP = aROI_rectangle
            diameterRoi = aROI_rectangle
        }
    }

    ROI_Ellipse {
        id: aROI_ellipse
        anchors.fill: parent
        visible: false
        scaleFactor: workArea.scaleFactor
        Component.onCompleted: mediaPanel.aROI_ellipseVP = aROI_ellipse
    }

    ROI_Polygon {
        id: aROI_polygon
        anchors.fill: parent
        visible: false
        scaleFactor: workArea.scaleFactor
        Component.onCompleted: mediaPanel.aROI_polygonVP = aROI_polygon
    }

    Text {
        id: roiLabel
        objectName: "roiLabel"
        readonly property var roi: diameterRoi
        visible: roi !== null && roi.visible && roi.valid && (roi.inEditing || roi.hovered || roi.state === AbstractROI.CREATION)
        color: "white"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: ""
        scale: workArea.scaleFactor
        Component.onCompleted: roi_text = roiLabel
    }

    CalibrationLine {
        id: calibrationLine
        objectName: "calibrationLine"
        color: carGlobalStyle.diameterCalibrationLineColor
        orientation: Qt.Vertical
        linePosition: Qt.AlignRight
        unitString: qsTr("mm")
        showLogicalValue: true
        scaleFactor: workArea.scaleFactor
        minValue: CAR.diameterCalibrationMin
        maxValue: CAR.diameterCalibrationMax
        onModified: {
            if (diameterRoi && diameterRoi.valid)
                diameterRoi.modified = true
            if (mediaPanel.canvas && canvas.centerLine)
                mediaPanel.canvas.modified = true
        }
        Component.onCompleted: diameterCalibrationLine = calibrationLine
    }

    CalibrationLineSelector {
        id: calibrationSelector
        objectName: "calibrationSelector"
        targetLine: calibrationLine
        enabled: false
        Component.onCompleted: diameterCalibrationLineSelector = calibrationSelector
    }

    CanvasManager {
        id: canvas
        objectName: "canvas"

        property bool drawingBorder0: false
        property bool drawingBorder1: false
        property bool drawingPlaque: false
        property var bordo0: null
        property var bordo1: null
        property var centerLine: null
        property var result: null
        property int numPlacche: 0

        function reset() {
            drawingBorder0 = false
            drawingBorder1 = false
            drawingPlaque = false
            bordo0 = null
            bordo1 = null
            centerLine = null
            result = null
            numPlacche = 0
            clear()
        }

        // Drops the plaque being drawn (the last one named).
        function abortPlaqueCreation() {
            removeElementByName("plaque_" + (numPlacche - 1))
            deselectAll()
            update()
        }

        anchors.fill: parent
        visible: false
        Component.onCompleted: mediaPanel.canvas = canvas
    }

    Component.onCompleted: mediaPanel.aWorkAreaVP = workArea
}
