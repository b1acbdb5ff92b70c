import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

import "LMV_CAR_Cineloop.js" as Logic

// The setup pages of the cine-loop screen: 0 the B-mode image (calibration and ROI), 1 the
// recording time and the blood pressures. Reaches the screen's diameterCalibrationLine,
// diameterRoi, studyDuration and the drawing hand-offs startCalibrationDrawing() and
// startRoiDrawing().
Item {
    id: setupPanel

    property bool online: false
    readonly property var calibrationLengths: Logic.calibrationLengths
    property int calibrationIndex: Logic.choiceIndex(Logic.calibrationLengths, Logic.defaultCalibrationLength)
    readonly property var durations: Logic.durations
    property string errorText: ""

    readonly property int pageCount: 2
    readonly property int currentPage: stack.depth - 1
    readonly property bool calibrationValid: diameterCalibrationLine !== null && diameterCalibrationLine.valid
    readonly property bool roiValid: diameterRoi !== null && diameterRoi.valid
    readonly property bool page0Editing: calibrationArea.editingValue || roiArea.editing
    readonly property bool page1Editing: pressureArea.editing
    readonly property bool pageEditing: currentPage === 0 ? page0Editing : page1Editing
    readonly property bool pageValid: currentPage === 0 ? calibrationValid && roiValid && !page0Editing : !page1Editing
    readonly property string lockedIn: currentPage === 0
                                       ? Logic.page0LockedIn(calibrationValid, calibrationArea.editingValue, roiValid, roiArea.editing)
                                       : Logic.page1LockedIn(page1Editing)
    readonly property string pageTitle: currentPage === 0 ? qsTr("B-Mode image setup") : qsTr("Recording time and Blood pressure setup")
    readonly property alias calibrationArea: calibrationArea
    readonly property alias roiArea: roiArea
    readonly property alias pressureArea: pressureArea
    readonly property alias durationSelector: durationSelector

    function next() {
        if (pageValid && currentPage < pageCount - 1)
            stack.push(page1)
    }
    function previous() {
        if (!pageEditing && currentPage > 0)
            stack.pop()
    }
    function setDuration(value) {
        var i = Logic.choiceIndex(durations, value)
        if (i >= 0)
            studyDuration = durations[i]
        return i >= 0
    }
    function setCalibrationLength(value) {
        var i = Logic.choiceIndex(calibrationLengths, value)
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
        running: setupPanel.visible
        onTriggered: roiArea.refresh()
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: page0
        // Cut only while a page slides: at rest the ROI area's sensitivity strip stands above the page.
        clip: busy

        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: stack.width; to: 0; duration: 500; easing.type: Easing.OutCubic }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 500 }
            }
        }
        pushExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: 0; to: -stack.width; duration: 500; easing.type: Easing.OutCubic }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 500 }
            }
        }
        popEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: -stack.width; to: 0; duration: 500; easing.type: Easing.OutCubic }
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 500 }
            }
        }
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "x"; from: 0; to: stack.width; duration: 500; easing.type: Easing.OutCubic }
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 500 }
            }
        }
    }

    Item {
        id: page0
        objectName: "page0"
        visible: false
        Row {
            anchors.centerIn: parent
            spacing: 20
            LMV_CAR_CalibrationSettingsArea {
                id: calibrationArea
                valid: setupPanel.calibrationValid
                onDrawingEnabled: startCalibrationDrawing()
            }
            LMV_CAR_BModeRoiSettingsArea {
                id: roiArea
                width: setupPanel.online ? 300 : 330
                onDrawingEnabled: startRoiDrawing()
            }
        }
    }

    Item {
        id: page1
        objectName: "page1"
        visible: false
        Row {
            anchors.centerIn: parent
            spacing: 20
            Item {
                width: durationRow.width + 20
                height: 75
                Row {
                    id: durationRow
                    anchors.centerIn: parent
                    spacing: 10
                    LMV_CAR_AreaLabel { text: qsTr("Recording Time"); anchors.verticalCenter: parent.verticalCenter }
                    ComboBox1 {
                        id: durationSelector
                        objectName: "durationSelector"
                        width_rect: 60
                        model: setupPanel.durations
                        tooltipText: qsTr("Set the recording time [sec]")
                        currentIndex: Logic.choiceIndex(setupPanel.durations, studyDuration)
                        enabled: !carotidAnalysis.dataRecHasStarted
                        onActivated: studyDuration = setupPanel.durations[index]
                    }
                }
            }
            LMV_CAR_BloodPressureSettingsArea { id: pressureArea }
        }
    }
}
