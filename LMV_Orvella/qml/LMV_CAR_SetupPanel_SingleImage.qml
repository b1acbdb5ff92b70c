import QtQuick 2.15
import LMVCommon 1.0

import "LMV_CAR_Cineloop.js" as Cineloop
import "LMV_CAR_SingleImage.js" as Logic

// The setup pages of the single-image screen: 0 the calibration, 1 the IMT (ROI and sensitivity),
// 2 the plaques. `panelConfig` says which analyses are offered: -1 both, 0 IMT only, 1 plaques
// only. Reaches the screen's diameterCalibrationLine, diameterRoi and its drawing hand-offs
// startCalibrationDrawing() and startRoiDrawing(); showTools(page) puts the page's tools over the
// image.
Item {
    id: setupPanel

    property int panelConfig: -1
    property bool online: false
    readonly property var calibrationLengths: Cineloop.calibrationLengths
    property int calibrationIndex: Cineloop.choiceIndex(Cineloop.calibrationLengths, Cineloop.defaultCalibrationLength)

    readonly property int pageCount: 3
    property int currentPage: Logic.pageCalibration
    readonly property bool calibrationValid: diameterCalibrationLine !== null && diameterCalibrationLine.valid
    readonly property bool pageEditing: currentPage === Logic.pageCalibration ? calibrationArea.editingValue
                                      : currentPage === Logic.pageImt ? roiArea.editing : false
    readonly property bool pageValid: currentPage === Logic.pageCalibration ? calibrationValid && !calibrationArea.editingValue
                                    : currentPage === Logic.pageImt ? !roiArea.editing : true
    readonly property string lockedIn: currentPage === Logic.pageCalibration
                                       ? Logic.page0LockedIn(calibrationValid, calibrationArea.editingValue)
                                       : currentPage === Logic.pageImt ? Logic.page1LockedIn(roiArea.editing) : ""
    readonly property string pageTitle: Logic.pageTitle(currentPage)
    readonly property bool nextShown: Logic.nextShown(currentPage, panelConfig)
    readonly property alias calibrationArea: calibrationArea
    readonly property alias roiArea: roiArea
    // The plaque tools, made the first time the plaque page shows.
    readonly property Item plaques: plaquesLoader.item

    signal pageShown(int page)

    function goTo(page) {
        if (page < 0 || page >= pageCount)
            return
        if (page === Logic.pagePlaques)
            plaquesLoader.active = true
        currentPage = page
        pageShown(page)
    }
    function next() {
        if (pageValid)
            goTo(Logic.nextPage(currentPage, panelConfig))
    }
    function previous() {
        if (!pageEditing)
            goTo(Logic.previousPage(currentPage, panelConfig))
    }
    function setCalibrationLength(value) {
        var i = Cineloop.choiceIndex(calibrationLengths, value)
        if (i < 0)
            return false
        calibrationIndex = i
        return true
    }

    // The calibration line measures the chosen length.
    Binding {
        target: diameterCalibrationLine
        when: diameterCalibrationLine !== null
        property: "logicalLength"
        value: setupPanel.calibrationLengths[setupPanel.calibrationIndex]
    }

    Timer {
        interval: 200
        repeat: true
        running: setupPanel.visible && setupPanel.currentPage === Logic.pageImt
        onTriggered: roiArea.refresh()
    }

    Item {
        id: page0
        objectName: "page0"
        anchors.fill: parent
        visible: opacity > 0
        opacity: setupPanel.currentPage === Logic.pageCalibration ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        LMV_CAR_CalibrationSettingsArea {
            id: calibrationArea
            anchors.centerIn: parent
            valid: setupPanel.calibrationValid
            onDrawingEnabled: startCalibrationDrawing()
        }
    }

    Item {
        id: page1
        objectName: "page1"
        anchors.fill: parent
        visible: opacity > 0
        opacity: setupPanel.currentPage === Logic.pageImt ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        LMV_CAR_BModeRoiSettingsArea {
            id: roiArea
            anchors.centerIn: parent
            width: setupPanel.online ? 300 : 330
            onDrawingEnabled: startRoiDrawing()
        }
    }

    Item {
        id: page2
        objectName: "page2"
        anchors.fill: parent
        visible: opacity > 0
        opacity: setupPanel.currentPage === Logic.pagePlaques ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        onVisibleChanged: if (visible && plaquesLoader.item) plaquesLoader.item.performComputation()
        Loader {
            id: plaquesLoader
            objectName: "plaquesLoader"
            anchors.centerIn: parent
            active: false
            sourceComponent: LMV_Carotid_Plaques {
                canvas: mediaPanel.canvas
                calibration: setupPanel.calibrationValid ? diameterCalibrationLine.value : 0
            }
        }
    }
}
