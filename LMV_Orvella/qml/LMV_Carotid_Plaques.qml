import QtQuick 2.15
import LMVCommon 1.0
import ROIs 1.0

import "LMV_CAR_SingleImage.js" as Logic
import "carReviewLogic.js" as Review

// The plaque tools of the single-image screen over the media panel's canvas: the two vessel borders
// traced one after the other, the centre line between them, up to three plaques, and their results
// computed on the current image (the screen's plaque texts). Reaches the screen's mediaPanel,
// playerContainer, currentSettings and popups.
Row {
    id: plaques

    property CanvasManager canvas: null
    property real calibration: 0
    readonly property bool hasCenterLine: canvas !== null && canvas.centerLine !== null
    readonly property int plaqueCount: canvas !== null ? canvas.numPlacche : 0
    // Follows the selection (an element's name announces no change).
    property bool plaqueSelected: false
    // The plaque being placed, and why its last click was not taken ("" when it was).
    property var drawnPlaque: null
    readonly property string refusal: drawnPlaque && canvas && canvas.drawingPlaque ? drawnPlaque.refusal : ""
    readonly property alias processor: processor
    readonly property alias bordersButton: bordersButton
    readonly property alias plaqueButton: plaqueButton
    readonly property alias deleteButton: deleteButton

    spacing: 20
    // Diameters and plaque sizes are in millimetres of the current calibration.
    onCalibrationChanged: performComputation()

    function elementScale() {
        return 1 / Math.max(1e-9, mediaPanel.areaScale.xScale)
    }

    // --- borders and centre line ----------------------------------------------------------------
    function traceBorders() {
        if (plaqueCount > 0) {
            bordersDialog.open()
            return
        }
        traceFirstBorder()
    }

    function traceFirstBorder() {
        if (canvas.centerLine !== null)
            canvas.reset()
        var border = newBorder("border_0")
        canvas.bordo0 = border
        canvas.drawingBorder0 = true
        border.creationCompleted.connect(function() {
            canvas.drawingBorder0 = false
            plaques.traceSecondBorder()
        })
    }

    function traceSecondBorder() {
        var border = newBorder("border_1")
        canvas.bordo1 = border
        canvas.drawingBorder1 = true
        border.creationCompleted.connect(function() {
            canvas.drawingBorder1 = false
            plaques.computeCenterLine()
        })
    }

    function newBorder(name) {
        var border = canvas.createSpline()
        border.name = name
        border.scaleFactor = elementScale()
        connectBorder(border)
        return border
    }

    function connectBorder(border) {
        border.editingDone.connect(function() { plaques.computeCenterLine() })
    }

    function computeCenterLine() {
        if (!canvas.bordo0 || !canvas.bordo1)
            return
        if (canvas.centerLine !== null) {
            canvas.removeElement(canvas.centerLine)
            canvas.centerLine = null
        }
        var line = processor.computeCenterLine(canvas.bordo0, canvas.bordo1)
        if (!line)
            return
        addCenterLine(line)
        performComputation()
    }

    function addCenterLine(line) {
        line.name = "centerLine"
        line.color = "#AA0000"
        line.scaleFactor = elementScale()
        canvas.addElement(line)
        canvas.centerLine = line
        line.editingDone.connect(function() { plaques.performComputation() })
    }

    // --- plaques ------------------------------------------------------------------------------
    function tracePlaque() {
        if (!Logic.plaqueButtonEnabled(hasCenterLine, plaqueCount))
            return
        var plaque = canvas.addConstrainedSpline(canvas.bordo0, canvas.bordo1)
        // The plaque looks at the others on the canvas (it may not enclose one).
        plaque.setCanvas(canvas)
        plaque.name = Logic.plaqueName(canvas.numPlacche)
        plaque.scaleFactor = elementScale()
        canvas.numPlacche = canvas.numPlacche + 1
        canvas.drawingPlaque = true
        drawnPlaque = plaque
        plaque.creationCompleted.connect(function() {
            canvas.drawingPlaque = false
            plaques.drawnPlaque = null
            plaques.performComputation()
        })
        connectPlaque(plaque)
    }

    function connectPlaque(plaque) {
        plaque.editingDone.connect(function() { plaques.performComputation() })
    }

    function deleteSelectedPlaque() {
        var element = canvas.selectedElement
        var number = element ? Review.plaqueNumber(element.name) : null
        if (number === null)
            return
        canvas.removeElement(element)
        var renames = Logic.renamesAfterDelete(Number(number), canvas.numPlacche)
        for (var i = 0; i < renames.length; ++i)
            canvas.renameElementByName(renames[i][0], renames[i][1])
        canvas.numPlacche = canvas.numPlacche - 1
        performComputation()
    }

    // Rebuilds a plaque document's borders, centre line and plaques on the canvas, editable.
    function loadDocument(doc) {
        canvas.reset()
        if (doc.getBorder0Size() > 0) {
            canvas.bordo0 = loadSpline("border_0", doc.border0)
            connectBorder(canvas.bordo0)
        }
        if (doc.getBorder1Size() > 0) {
            canvas.bordo1 = loadSpline("border_1", doc.border1)
            connectBorder(canvas.bordo1)
        }
        if (doc.getCenterLineSize() > 0) {
            var line = loadSpline("centerLine", doc.centerLine)
            line.color = "#AA0000"
            canvas.centerLine = line
            line.editingDone.connect(function() { plaques.performComputation() })
        }
        var data = doc.plaques
        for (var i = 0; i < data.length; ++i) {
            var plaque = canvas.loadConstrainedSpline(canvas.bordo0, canvas.bordo1, data[i])
            if (!plaque)
                continue
            plaque.name = Logic.plaqueName(canvas.numPlacche)
            plaque.scaleFactor = elementScale()
            canvas.numPlacche = canvas.numPlacche + 1
            connectPlaque(plaque)
        }
        canvas.deselectAll()
        canvas.modified = false
        canvas.editable = true
        performComputation()
    }

    function loadSpline(name, polygon) {
        var spline = canvas.createSpline()
        spline.setPolygon(polygon)
        spline.name = name
        spline.scaleFactor = elementScale()
        return spline
    }

    // --- results ------------------------------------------------------------------------------
    // The results of the traced elements on the current image; the canvas keeps its modified flag
    // (replacing the results element is no edit of the operator's).
    function performComputation() {
        if (!canvas || !canvas.bordo0 || !canvas.bordo1 || canvas.centerLine === null)
            return null
        var modified = canvas.modified
        if (canvas.result !== null) {
            canvas.removeElement(canvas.result)
            canvas.result = null
        }
        var normalized = currentSettings && currentSettings.grayLevelNormalization === true
        var result = processor.startComputation(canvas.elements(), playerContainer.getImage(), calibration, normalized)
        if (result) {
            canvas.addElement(result)
            canvas.result = result
            canvas.image = result.getImage()
            showResults(result)
        }
        canvas.modified = modified
        updatePlaqueInfos()
        return result
    }

    function showResults(result) {
        plaqueMinDiameter = Logic.diameterText(result.getDiameterMin())
        plaqueMaxDiameter = Logic.diameterText(result.getDiameterMax())
        var stenosis = Review.stenosisTexts(result.getStenosi(), result.getStenosiCirc(), undefined)
        plaqueLinearStenosis = stenosis.linear
        plaqueAreaStenosis = stenosis.area
        plaqueBlackValue = Review.greyLevelText(result.getBlackValue())
        plaqueWhiteValue = Review.greyLevelText(result.getWhiteValue())
    }

    function updatePlaqueInfos() {
        var empty = Logic.emptyPlaqueTexts()
        var element = canvas ? canvas.selectedElement : null
        var number = element ? Review.plaqueNumber(element.name) : null
        plaqueSelected = number !== null
        if (number === null) {
            plaqueNumber = empty.plaqueNumber
            plaqueArea = empty.plaqueArea
            plaquePerimeter = empty.plaquePerimeter
            plaqueMean = empty.plaqueMean
            plaqueStdDev = empty.plaqueStdDev
            plaqueSkewness = empty.plaqueSkewness
            plaqueKurtosis = empty.plaqueKurtosis
            return
        }
        plaqueNumber = number
        plaqueArea = ReviewUtils.valueText(element.area, 1, nullValue)
        plaquePerimeter = ReviewUtils.valueText(element.perimeter, 1, nullValue)
        plaqueMean = ReviewUtils.valueText(element.mean, 1, nullValue)
        plaqueStdDev = ReviewUtils.valueText(element.stddev, 1, nullValue)
        plaqueSkewness = ReviewUtils.valueText(element.skewness, 2, nullValue)
        plaqueKurtosis = ReviewUtils.valueText(element.kurtosis, 2, nullValue)
    }

    DataProcessor { id: processor }

    Connections {
        target: plaques.canvas
        function onSelectedElementChanged() { plaques.updatePlaqueInfos() }
    }

    ButtonSet02 {
        id: bordersButton
        objectName: "bordersButton"
        width: 55; height: 55
        anchors.verticalCenter: parent.verticalCenter
        imageSource: "qrc:/LMV_Common/images/borders.png"
        tooltipText: qsTr("Trace the borders")
        onClicked: plaques.traceBorders()
    }
    ButtonSet02 {
        id: plaqueButton
        objectName: "plaqueButton"
        width: 55; height: 55
        anchors.verticalCenter: parent.verticalCenter
        imageSource: "qrc:/LMV_Common/images/plaques.png"
        tooltipText: qsTr("Trace the plaques")
        enabled: Logic.plaqueButtonEnabled(plaques.hasCenterLine, plaques.plaqueCount)
        opacity: enabled ? 1 : 0.4
        onClicked: plaques.tracePlaque()
    }
    ButtonSet02 {
        id: deleteButton
        objectName: "deleteButton"
        width: 55; height: 55
        anchors.verticalCenter: parent.verticalCenter
        imageSource: "qrc:/LMV_Common/images/trash.png"
        tooltipText: qsTr("Delete the selected plaque")
        disarmed: !plaques.plaqueSelected
        onClicked: plaques.deleteSelectedPlaque()
    }

    LMVDialog {
        id: bordersDialog
        objectName: "bordersDialog"
        parent: overlayLMVDialog
        icon: 2
        title: qsTr("Delete the borders")
        text: Logic.dialogText(Logic.bordersQuestion())
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: {
            plaques.canvas.deselectAll()
            plaques.canvas.reset()
            plaques.traceFirstBorder()
        }
    }
}
