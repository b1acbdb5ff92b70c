import QtQuick 2.15
import Brivane 1.0
import ROIs 1.0
import LMVCommon 1.0
import "carReviewLogic.js" as Logic

// The review of a plaque document: its still image with the traced borders, centre line and
// plaques, the diameters and stenoses, and the grey-level statistics of the plaque the operator
// selects on the canvas. Nothing of the measurement is edited.
LMV_CAR_ReviewFrame {
    id: carotidReview

    property string plaqueMinDiameter: "-.--"
    property string plaqueMaxDiameter: "-.--"
    property string plaqueLinearStenosis: "-.-"
    property string plaqueAreaStenosis: "-.-"
    property string plaqueBlackValue: "---"
    property string plaqueWhiteValue: "---"
    property string plaqueNumber: ""
    property string plaqueArea: "-.-"
    property string plaquePerimeter: "-.-"
    property string plaqueMean: "-.-"
    property string plaqueStdDev: "-.-"
    property string plaqueSkewness: "-.--"
    property string plaqueKurtosis: "-.--"
    property alias player: player
    property Item workArea: null
    readonly property var canvas: workArea ? workArea.canvas : null
    property int plaqueCount: 0

    title: qsTr("Plaque - Review")
    reAnalyseFromVideo: false
    reAnalyseModality: typeof CAR !== "undefined" ? CAR.getPluginModalities()[1] : ""
    reAnalyseTime: -1
    infoSections: [
        { "section": qsTr("DIAMETER"),
          "content": qsTr("Minimum and Maximum Diameter [mm]: Minimum and Maximum Diameter of the data in the ROI.") },
        { "section": qsTr("STENOSIS"),
          "content": qsTr("Linear stenosis [%]: percent of linear stenosis (computed on the diameter).") + "<br>"
                     + qsTr("Area stenosis [%]: percent of area stenosis (computed on the cross section area).") },
        { "section": qsTr("PLAQUE"),
          "content": qsTr("Area [mm<sup>2</sup>]: area of the selected plaque.") + "<br>"
                     + qsTr("Perimeter [mm]: perimeter of the selected plaque.") + "<br>"
                     + qsTr("Mean/Std dev/Skewness/Kurtosis []: Mean/Std dev/Skewness/Kurtosis value of the grey levels in the selected plaque.") }
    ]

    function resetCanvas() {
        while (canvas.numElements > 0)
            canvas.removeElement(canvas.elements()[0])
        plaqueCount = 0
        canvas.clear()
    }

    function addBorder(name, polygon, color) {
        var spline = canvas.createSpline()
        spline.scaleFactor = 1 / mediaPanel.areaScale.xScale
        spline.name = name
        if (color)
            spline.color = color
        spline.setPolygon(polygon)
        return spline
    }

    function loadFromDocument(doc) {
        var line = workArea.calibrationLine
        line.logicalLength = doc.calibrationLogicalLength
        line.setFromPoints(doc.getCalibrationLineP1(), doc.getCalibrationLineP2())
        line.value = doc.calibrationValue
        resetCanvas()
        var border0 = doc.getBorder0Size() !== 0 ? addBorder("border_0", doc.border0) : null
        var border1 = doc.getBorder1Size() !== 0 ? addBorder("border_1", doc.border1) : null
        if (doc.getCenterLineSize() !== 0)
            addBorder("centerLine", doc.centerLine, "#AA0000")
        var plaques = doc.plaques
        for (var i = 0; i < plaques.length; ++i) {
            var plaque = canvas.loadConstrainedSpline(border0, border1, plaques[i])
            if (plaque) {
                plaque.scaleFactor = 1 / mediaPanel.areaScale.xScale
                plaque.name = "plaque_" + plaqueCount
            }
            plaqueCount = plaqueCount + 1
        }
        canvas.deselectAll()
        canvas.modified = false
    }

    function showResults(doc) {
        var n = doc.nullValue()
        plaqueMinDiameter = ReviewUtils.valueText(doc.minDiam, 2, n)
        plaqueMaxDiameter = ReviewUtils.valueText(doc.maxDiam, 2, n)
        var stenosis = Logic.stenosisTexts(doc.stenosi, doc.stenosiCirc, n)
        plaqueLinearStenosis = stenosis.linear
        plaqueAreaStenosis = stenosis.area
        plaqueBlackValue = Logic.greyLevelText(doc.blackValue)
        plaqueWhiteValue = Logic.greyLevelText(doc.whiteValue)
        canvas.setPlaquesData(doc.plaques)
    }

    function updatePlaqueInfos() {
        plaqueNumber = ""
        plaqueArea = "-.-"
        plaquePerimeter = "-.-"
        plaqueMean = "-.-"
        plaqueStdDev = "-.-"
        plaqueSkewness = "-.--"
        plaqueKurtosis = "-.--"
        var element = canvas ? canvas.selectedElement : null
        var number = element ? Logic.plaqueNumber(element.name) : null
        if (number === null)
            return
        // A statistic the computation could not make is stored as the null value.
        var n = currentDocument ? currentDocument.nullValue() : undefined
        plaqueNumber = number
        plaqueArea = ReviewUtils.valueText(element.area, 1, n)
        plaquePerimeter = ReviewUtils.valueText(element.perimeter, 1, n)
        plaqueMean = ReviewUtils.valueText(element.mean, 1, n)
        plaqueStdDev = ReviewUtils.valueText(element.stddev, 1, n)
        plaqueSkewness = ReviewUtils.valueText(element.skewness, 2, n)
        plaqueKurtosis = ReviewUtils.valueText(element.kurtosis, 2, n)
    }

    function pageReady() {
        if (bLoadedDocument || !currentDocument || !workArea)
            return
        if (!(player.width > 0 && player.height > 0 && player.videoResolution.width > 0 && player.videoResolution.height > 0))
            return
        if (!(workArea.width > 0 && workArea.height > 0))
            return
        bLoadedDocument = true
        loadFromDocument(currentDocument)
        showResults(currentDocument)
    }

    Component.onCompleted: {
        player.plugin = typeof pluginManager !== "undefined" && currentStudy ? pluginManager.getPlugin(currentStudy.plugin_uuid) : null
        var files = currentDocument ? currentDocument.files : []
        if (files.length > 0)
            player.setFrameFromPath(String(files[0].fileUrl()))
        pageReady()
    }

    Connections {
        target: carotidReview.canvas
        function onSelectedElementChanged() { carotidReview.updatePlaqueInfos() }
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
                property alias canvas: plaqueCanvas
                objectName: "workArea"
                targetPlayer: player

                Component.onCompleted: {
                    mediaPanel.canvas = plaqueCanvas
                    carotidReview.workArea = area
                    carotidReview.pageReady()
                }
                // The overlays need the area's size (the picture's): placed once it has one.
                onWidthChanged: carotidReview.pageReady()
                onHeightChanged: carotidReview.pageReady()

                // Under the canvas: the canvas takes the clicks, so the line stays where it was.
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
                }
                CanvasManager {
                    id: plaqueCanvas
                    objectName: "canvas"
                    anchors.fill: parent
                    editable: false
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
            values: [
                { "name": "minDiameter", "label": qsTr("Min"), "value": carotidReview.plaqueMinDiameter, "unit": "mm" },
                { "name": "maxDiameter", "label": qsTr("Max"), "value": carotidReview.plaqueMaxDiameter, "unit": "mm" }
            ]
        }
        LMV_CAR_ReviewResultPanel {
            objectName: "stenosisPanel"
            title: qsTr("STENOSIS")
            values: [
                { "name": "linearStenosis", "label": qsTr("Linear"), "value": carotidReview.plaqueLinearStenosis, "unit": "%" },
                { "name": "areaStenosis", "label": qsTr("Area"), "value": carotidReview.plaqueAreaStenosis, "unit": "%" }
            ]
        }
        LMV_CAR_ReviewResultPanel {
            objectName: "plaquePanel"
            title: qsTr("PLAQUE") + " " + carotidReview.plaqueNumber
            subtitle: qsTr("Black") + ": " + carotidReview.plaqueBlackValue + " " + qsTr("White") + ": " + carotidReview.plaqueWhiteValue
            values: [
                { "name": "plaqueArea", "label": qsTr("Area"), "value": carotidReview.plaqueArea, "unit": "mm<sup>2</sup>" },
                { "name": "plaquePerimeter", "label": qsTr("Perimeter"), "value": carotidReview.plaquePerimeter, "unit": "mm" },
                { "name": "plaqueMean", "label": qsTr("Mean"), "value": carotidReview.plaqueMean, "unit": "" },
                { "name": "plaqueStdDev", "label": qsTr("Std Dev"), "value": carotidReview.plaqueStdDev, "unit": "" },
                { "name": "plaqueSkewness", "label": qsTr("Skewness"), "value": carotidReview.plaqueSkewness, "unit": "" },
                { "name": "plaqueKurtosis", "label": qsTr("Kurtosis"), "value": carotidReview.plaqueKurtosis, "unit": "" }
            ]
        }
    }
}
