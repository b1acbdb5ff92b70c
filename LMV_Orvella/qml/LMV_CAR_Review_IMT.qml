import QtQuick 2.15
import Brivane 1.0
import ROIs 1.0
import LMVCommon 1.0
import "carReviewLogic.js" as Logic

// The review of an IMT document: its still image with the measured borders, centre points, region
// and calibration line, and the diameter and IMT results. Nothing of the measurement is edited.
LMV_CAR_ReviewFrame {
    id: carotidReview

    property string diameterDisplay: "-.--"
    property string imtDisplay: "-.---"
    property string imtMinDisplay: "-.---"
    property string imtMaxDisplay: "-.---"
    property string imtStdDisplay: "-.---"
    property alias player: player
    property Item workArea: null

    title: qsTr("IMT - Review")
    reAnalyseFromVideo: false
    reAnalyseModality: typeof CAR !== "undefined" ? CAR.getPluginModalities()[1] : ""
    reAnalyseTime: -1
    infoSections: [
        { "section": qsTr("DIAMETER"),
          "content": qsTr("Value of the mean diameter. It is computed as an average value of the diameter data present in the ROI.") },
        { "section": qsTr("IMT"),
          "content": qsTr("Intima Media Thickness Mean/Minimum/Maximum/Std Dev [mm]: Mean/Minimum/Maximum/Standard Deviation of the data in the ROI.") }
    ]

    function loadFromDocument(doc) {
        var n = doc.nullValue()
        diameterDisplay = ReviewUtils.valueText(doc.meanDiameter, 2, n)
        imtDisplay = ReviewUtils.valueText(doc.meanIMT, 3, n)
        imtMinDisplay = ReviewUtils.valueText(doc.minIMT, 3, n)
        imtMaxDisplay = ReviewUtils.valueText(doc.maxIMT, 3, n)
        imtStdDisplay = ReviewUtils.valueText(doc.stdDevIMT, 3, n)
        var w = workArea
        w.calibrationLine.logicalLength = doc.calibrationLogicalLength
        w.calibrationLine.setFromPoints(doc.getCalibrationLineP1(), doc.getCalibrationLineP2())
        w.calibrationLine.value = doc.calibrationValue
        w.centerPoints.point0 = doc.centerPoint0
        w.centerPoints.point1 = doc.centerPoint1
        w.overlayLI.pointList = doc.pointsDiameterLI
        w.overlayMA.pointList = doc.pointsDiameterMA
        w.roi.setRectExt(doc.roiDiameter)
        w.roi.update()
    }

    // The document goes on screen once, when the picture and its work area have a size.
    function pageReady() {
        if (bLoadedDocument || !currentDocument || !workArea)
            return
        if (!(player.width > 0 && player.height > 0 && player.videoResolution.width > 0 && player.videoResolution.height > 0))
            return
        if (!(workArea.width > 0 && workArea.height > 0))
            return
        bLoadedDocument = true
        loadFromDocument(currentDocument)
    }

    Component.onCompleted: {
        player.plugin = typeof pluginManager !== "undefined" && currentStudy ? pluginManager.getPlugin(currentStudy.plugin_uuid) : null
        var files = currentDocument ? currentDocument.files : []
        if (files.length > 0)
            player.setFrameFromPath(String(files[0].fileUrl()))
        pageReady()
    }

    MediaPanel {
        id: mediaPanel
        objectName: "mediaPanel"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: resultRow.top
        anchors.margins: 6

        ImagePlayer {
            id: player
            objectName: "imagePlayer"
            anchors.fill: parent
            onVideoResolutionChanged: carotidReview.pageReady()
            onWidthChanged: carotidReview.pageReady()
            onHeightChanged: carotidReview.pageReady()
            imageAreaLoader.sourceComponent: WorkArea {
                id: area
                property alias calibrationLine: calibration
                property alias centerPoints: centers
                property alias overlayLI: pointsLI
                property alias overlayMA: pointsMA
                property alias roi: roiRectangle
                objectName: "workArea"
                targetPlayer: player

                Component.onCompleted: {
                    carotidReview.workArea = area
                    carotidReview.pageReady()
                }
                // The overlays need the area's size (the picture's): placed once it has one.
                onWidthChanged: carotidReview.pageReady()
                onHeightChanged: carotidReview.pageReady()

                ROI_Rectangle {
                    id: roiRectangle
                    objectName: "roi"
                    anchors.fill: parent
                    enabled: false
                    scaleFactor: area.scaleFactor
                }
                OverlayDiameter {
                    id: pointsLI
                    objectName: "overlayLI"
                    anchors.fill: parent
                    pointColor: carGlobalStyle.overlayLIPointColor
                    pointRadius: carGlobalStyle.overlayDiameter_pointRadius
                }
                OverlayDiameter {
                    id: pointsMA
                    objectName: "overlayMA"
                    anchors.fill: parent
                    pointColor: carGlobalStyle.overlayMAPointColor
                    pointRadius: carGlobalStyle.overlayDiameter_pointRadius
                }
                OverlayCenterPoints {
                    id: centers
                    objectName: "centerPoints"
                    anchors.fill: parent
                    pointColor: carGlobalStyle.overlayMAPointColor
                    pointRadius: carGlobalStyle.overlayDiameter_pointRadius
                }
                CalibrationLine {
                    id: calibration
                    objectName: "calibrationLine"
                    scaleFactor: area.scaleFactor
                    orientation: Qt.Vertical
                    linePosition: Qt.AlignRight
                    unitString: qsTr("mm")
                    showLogicalValue: true
                    logicalLength: 30
                    resizable: false
                    minValue: CAR.diameterCalibrationMin
                    maxValue: CAR.diameterCalibrationMax
                    color: carGlobalStyle.diameterCalibrationLineColor
                }
                // Nothing over the picture is edited here.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                }
            }
        }
    }

    Row {
        id: resultRow
        objectName: "resultRow"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 6
        height: 100
        spacing: 6
        LMV_CAR_ReviewResultPanel {
            objectName: "diameterPanel"
            title: qsTr("DIAMETER")
            values: [{ "name": "meanDiameter", "label": qsTr("Mean"), "value": carotidReview.diameterDisplay, "unit": "mm" }]
        }
        LMV_CAR_ReviewResultPanel {
            objectName: "imtPanel"
            title: qsTr("IMT")
            values: [
                { "name": "meanImt", "label": qsTr("Mean"), "value": carotidReview.imtDisplay, "unit": "mm" },
                { "name": "minImt", "label": qsTr("Min"), "value": carotidReview.imtMinDisplay, "unit": "mm" },
                { "name": "maxImt", "label": qsTr("Max"), "value": carotidReview.imtMaxDisplay, "unit": "mm" },
                { "name": "stdImt", "label": qsTr("Std Dev"), "value": carotidReview.imtStdDisplay, "unit": "mm" }
            ]
        }
    }
}
