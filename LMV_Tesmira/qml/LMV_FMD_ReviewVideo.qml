import QtQuick 2.15
import QtQuick.Controls 2.15
import Brivane 1.0
import ROIs 1.0
import LMVCommon 1.0

// The clip of a reviewed FMD or GTN document with what the analysis stored for each frame: the
// B-mode region and wall points, the Doppler region, envelope and zero line, and the three
// calibration lines (shown, not editable). A right click offers the frame as the document's
// preview; a button enlarges the video column.
MediaPanel {
    id: panel

    property var review
    readonly property alias videoPlayer: videoPlayer
    readonly property var player: videoPlayer.mediaController
    readonly property real duration: videoPlayer.mediaController.durationSeconds
    property Item workArea: null
    property Item guiDiameterRoi: null

    function open(url) {
        videoPlayer.source = url
    }

    function roiItemOfType(type) {
        return type === 1 ? workArea.ellipse : (type === 2 ? workArea.polygon : workArea.rectangle)
    }

    // The list's entry for the time, or null when the time is past the list or the frame is empty.
    function entry(list, t) {
        if (!list || !(t < list.length()))
            return null
        var e = list.at(list.frameFromTime(t))
        return e !== undefined && e !== null && list.isValid(e) ? e : null
    }

    function applyLine(line, e) {
        line.visible = !!e
        if (!e)
            return
        line.logicalLength = e.logicalLength
        line.setFromPoints(e.p0, e.p1)
        line.value = e.value
    }

    // The overlays of the frame at time t.
    function showFrame(t) {
        if (!workArea || !review || !review.bLoadedDocument)
            return
        var rect = entry(review.diameterRects, t)
        if (rect) {
            var item = roiItemOfType(workArea.rectangle.getVariantType(rect))
            if (guiDiameterRoi && guiDiameterRoi !== item)
                guiDiameterRoi.visible = false
            guiDiameterRoi = item
            item.visible = true
            item.setRectExt(rect)
            item.update()
        } else if (guiDiameterRoi) {
            guiDiameterRoi.visible = false
        }
        var roiShown = !!rect
        var points = roiShown ? entry(review.diameterPoints, t) : null
        workArea.diameterOverlay.pointList = points ? points : []
        applyLine(workArea.diameterCalibrationLine, entry(review.diameterCalibrationLines, t))

        var doppler = review.dopplerEnabled ? entry(review.dopplerRects, t) : null
        workArea.dopplerRoi.visible = !!doppler
        if (doppler) {
            workArea.dopplerRoi.setRectExt(doppler)
            workArea.dopplerRoi.update()
        }
        var envelope = doppler ? entry(review.dopplerPoints, t) : null
        workArea.dopplerOverlay.posPoints = envelope ? envelope : []
        var zero = doppler && review.zeroLines && review.zeroLines.listSize() > 0 ? entry(review.zeroLines, t) : null
        workArea.dopplerOverlay.zeroLine = zero ? zero : undefined
        // The stored envelope holds both halves; setting the negative half repaints.
        workArea.dopplerOverlay.negPoints = []
        applyLine(workArea.dopplerXCalibrationLine, review.dopplerEnabled ? entry(review.dopplerX_CalibrationLines, t) : null)
        applyLine(workArea.dopplerYCalibrationLine, review.dopplerEnabled ? entry(review.dopplerY_CalibrationLines, t) : null)
    }

    function resetRegions() {
        if (!workArea)
            return
        workArea.rectangle.visible = false
        workArea.ellipse.visible = false
        workArea.polygon.visible = false
        workArea.dopplerRoi.visible = false
    }

    VideoPlayer {
        id: videoPlayer
        objectName: "videoPlayer"
        anchors.fill: parent
        onWidthChanged: if (width > 0 && height > 0 && videoResolution.width > 0) panel.review.videoAreaReady()
        onHeightChanged: if (width > 0 && height > 0 && videoResolution.width > 0) panel.review.videoAreaReady()
        onVideoResolutionChanged: if (width > 0 && height > 0 && videoResolution.width > 0) panel.review.videoAreaReady()
        onPositionChanged: function(time) { panel.showFrame(time) }
        onRightClicked: if (ReviewUtils.canWriteBack(panel.review.fromArchive, panel.review.canWrite)) previewMenu.popup()
        videoAreaLoader.sourceComponent: WorkArea {
            id: area
            property alias rectangle: roiRectangle
            property alias ellipse: roiEllipse
            property alias polygon: roiPolygon
            property alias dopplerRoi: dopplerRoi
            property alias diameterOverlay: diameterOverlay
            property alias dopplerOverlay: dopplerOverlay
            property alias diameterCalibrationLine: diameterCalibrationLine
            property alias dopplerXCalibrationLine: dopplerXCalibrationLine
            property alias dopplerYCalibrationLine: dopplerYCalibrationLine
            objectName: "workArea"
            targetPlayer: videoPlayer
            Component.onCompleted: {
                panel.workArea = area
                panel.resetRegions()
                panel.showFrame(videoPlayer.mediaController.realPosition)
            }

            // The area has no size until the first frame gives the video's: the regions refuse a
            // place outside it and the lines stay where they were, so the first frame's overlays
            // are set again once the size is known (a frame at 0 s brings no position change).
            onWidthChanged: panel.showFrame(videoPlayer.mediaController.realPosition)
            onHeightChanged: panel.showFrame(videoPlayer.mediaController.realPosition)

            ROI_Rectangle { id: roiRectangle; objectName: "roiRectangle"; anchors.fill: parent; visible: false; enabled: false
                scaleFactor: area.scaleFactor; defaultColor: fmdGlobalStyle.diameterROIstillColor }
            ROI_Ellipse { id: roiEllipse; objectName: "roiEllipse"; anchors.fill: parent; visible: false; enabled: false
                scaleFactor: area.scaleFactor; defaultColor: fmdGlobalStyle.diameterROIstillColor }
            ROI_Polygon { id: roiPolygon; objectName: "roiPolygon"; anchors.fill: parent; visible: false; enabled: false
                scaleFactor: area.scaleFactor; defaultColor: fmdGlobalStyle.diameterROIstillColor }
            ROI_Rectangle { id: dopplerRoi; objectName: "dopplerRoi"; anchors.fill: parent; visible: false; enabled: false
                scaleFactor: area.scaleFactor; defaultColor: fmdGlobalStyle.dopplerROIstillColor
                modificationColor: fmdGlobalStyle.dopplerROIresizeColor }
            OverlayDiameter {
                id: diameterOverlay
                objectName: "diameterOverlay"
                anchors.fill: parent
                visible: !!panel.guiDiameterRoi && panel.guiDiameterRoi.visible
                pointColor: fmdGlobalStyle.overlayDiameterPointColor
                pointRadius: fmdGlobalStyle.overlayDiameter_pointRadius
            }
            OverlayDoppler {
                id: dopplerOverlay
                objectName: "dopplerOverlay"
                anchors.fill: parent
                visible: dopplerRoi.visible
                pointColor: fmdGlobalStyle.overlayDopplerPointColor
                lineColor: fmdGlobalStyle.overlayDopplerZeroLineColor
            }
            CalibrationLine {
                id: diameterCalibrationLine
                objectName: "diameterCalibrationLine"
                visible: false
                scaleFactor: area.scaleFactor
                orientation: Qt.Vertical
                linePosition: Qt.AlignRight
                unitString: qsTr("mm")
                showLogicalValue: true
                resizable: false
                color: fmdGlobalStyle.diameterCalibrationLineColor
                minValue: panel.review.plugin ? panel.review.plugin.diameterCalibrationMin : 0
                maxValue: panel.review.plugin ? panel.review.plugin.diameterCalibrationMax : 0
            }
            CalibrationLine {
                id: dopplerXCalibrationLine
                objectName: "dopplerXCalibrationLine"
                visible: false
                scaleFactor: area.scaleFactor
                orientation: Qt.Horizontal
                linePosition: Qt.AlignBottom
                unitString: qsTr("sec")
                showLogicalValue: true
                resizable: false
                color: fmdGlobalStyle.dopplerCalibrationLineColor
                minValue: panel.review.plugin ? panel.review.plugin.dopplerCalibrationXMin : 0
                maxValue: panel.review.plugin ? panel.review.plugin.dopplerCalibrationXMax : 0
            }
            CalibrationLine {
                id: dopplerYCalibrationLine
                objectName: "dopplerYCalibrationLine"
                visible: false
                scaleFactor: area.scaleFactor
                orientation: Qt.Vertical
                linePosition: Qt.AlignRight
                unitString: qsTr("cm/sec")
                showLogicalValue: true
                resizable: false
                color: fmdGlobalStyle.dopplerCalibrationLineColor
                minValue: panel.review.plugin ? panel.review.plugin.dopplerCalibrationYMin : 0
                maxValue: panel.review.plugin ? panel.review.plugin.dopplerCalibrationYMax : 0
            }
            // Nothing over the video is edited here (a calibration line's body would still
            // drag); the right button opens the preview menu.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onClicked: function(mouse) { if (mouse.button === Qt.RightButton) videoPlayer.rightClicked() }
            }
        }
    }

    ButtonSet02 {
        objectName: "enlargeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: 28
        height: 28
        z: 10
        visible: videoHover.containsMouse || hovered
        imageSource: panel.review.state === "enlarged" ? "qrc:/LMV_Common/images/reduce.png" : "qrc:/LMV_Common/images/enlarge.png"
        tooltipText: panel.review.state === "enlarged" ? qsTr("Reduce") : qsTr("Enlarge")
        onClicked: panel.review.state = panel.review.state === "enlarged" ? "default" : "enlarged"
    }
    MouseArea {
        id: videoHover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        z: 9
    }
    Menu {
        id: previewMenu
        objectName: "previewMenu"
        MenuItem {
            objectName: "setPreview"
            text: qsTr("Set this image as preview")
            onTriggered: panel.review.setPreview()
        }
    }
}
