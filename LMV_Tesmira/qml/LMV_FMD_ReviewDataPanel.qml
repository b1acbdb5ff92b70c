import QtQuick 2.15
import LMVCommon 1.0
import "LMV_FMD_Review.js" as Logic

// The data panel of the FMD and GTN reviews: the tags of the document, FMD (or vasodilation),
// the diameters, calibrations, blood pressures, FMDr and the shear-rate or flow-velocity values,
// with a warning icon wherever a value could not be computed or is unreliable.
Rectangle {
    id: dataPanel

    property var review
    readonly property bool fmdMode: review.fmdMode
    readonly property real nullValue: review.nullValue
    readonly property var icons: Logic.icons({ "baselineAlert": review.baselineAlert, "baselineFault": review.baselineFault,
                                               "maximumFault": review.maximumFault, "recoveryAlert": review.recoveryAlert,
                                               "recoveryFault": review.recoveryFault,
                                               "videoDurationFault": review.videoDurationFault }, review.analysisMode)
    readonly property var phaseLimits: ({ "baselineTimeAlert": review.intervalHolder.baselineTimeAlert,
                                          "baselineTimeMin": review.intervalHolder.baselineTimeMin,
                                          "vasodilationTimeAlert": review.intervalHolder.vasodilationTimeAlert,
                                          "minimumTotal": review.intervalHolder.minimumTotal })
    readonly property var texts: ({
        "baselineFew": qsTr("WARNING: Baseline has few data"),
        "baselineFewContent": qsTr("A baseline measurement of at least %1 sec is required for a reliable baseline diameter value."),
        "baselineFault": qsTr("WARNING: The baseline doesn't have enough data"),
        "baselineFaultContentFMD": qsTr("A baseline measurement of at least %1 sec is required to compute a baseline diameter value. The FMD value will not be computed."),
        "baselineFaultContentGTN": qsTr("A baseline measurement of at least %1 sec is required to compute a baseline diameter value. The Vasodilation value will not be computed."),
        "maximumFault": qsTr("WARNING: Maximum diameter value for vasodilation was not found"),
        "maximumFaultContentFMD": qsTr("At least one diameter value must be present in the first %1 sec of vasodilation period. The FMD, the FMDr and the Area to Max values will not be computed."),
        "maximumFaultContentGTN": qsTr("At least one diameter value must be present in the first %1 sec of vasodilation period. The Vasodilation value will not be computed."),
        "recoveryFew": qsTr("WARNING: Recovery has few data"),
        "recoveryFewContent": qsTr("A recovery measurement of at least %1 sec is required for a reliable recovery diameter value."),
        "recoveryFault": qsTr("WARNING: Recovery doesn't have enough data"),
        "recoveryFaultContent": qsTr("A recovery measurement of at least %1 sec is required to compute a recovery diameter value."),
        "recoveryFaultFMDr": qsTr("The FMDr value will not be computed."),
        "calibration": qsTr("WARNING: calibration value error."),
        "calibrationContent": qsTr("Calibration value is not constant during the analysis."),
        "video": qsTr("This video is less than %1 sec long."),
        "videoContent": qsTr("Only instantaneous values are computed. Results can not be calculated.") })
    readonly property bool velocityShown: review.flowVelocityGraphVisible
    readonly property alias pressurePanel: pressurePanel

    function warningOf(kind, colour) {
        return Logic.warning(kind, colour, review.analysisMode, phaseLimits, texts)
    }

    implicitHeight: content.implicitHeight + 12
    color: "#FF101010"

    component Caption: Text {
        textFormat: Text.PlainText
        color: lmvGlobalStyle.colorOn
        font.family: "Arial"
        font.pixelSize: 13
        font.bold: true
    }

    // One labelled value with its unit and, when `icon` names a colour, its warning icon.
    component ValueRow: Item {
        id: row
        property string label
        property string unit
        property string value
        property string icon: ""
        property var warning: ({ "message": "", "content": "" })
        property bool lit: false
        property Item popupParent: null
        width: parent ? parent.width : 200
        height: 18
        Text {
            x: 0
            width: 110
            text: row.label
            textFormat: Text.PlainText
            color: row.lit ? "white" : "#AAAAAA"
            font.pixelSize: 12
        }
        Text {
            x: 110
            width: 70
            text: row.unit
            textFormat: Text.StyledText
            color: "#888888"
            font.pixelSize: 11
        }
        Text {
            objectName: "value"
            x: 180
            width: 70
            horizontalAlignment: Text.AlignRight
            text: row.value
            textFormat: Text.PlainText
            color: row.lit ? "white" : "#DDDDDD"
            font.pixelSize: 13
            font.bold: true
        }
        ReviewAlertIcon {
            objectName: "icon"
            x: 258
            y: 1
            visible: row.icon !== ""
            tint: row.icon !== "" ? row.icon : "red"
            message: row.warning.message
            content: row.warning.content
            popupParent: row.popupParent
        }
    }

    Column {
        id: content
        x: 8
        y: 6
        width: parent.width - 16
        spacing: 3

        // The result.
        Row {
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: dataPanel.fmdMode ? qsTr("FMD") : qsTr("Vasodilation")
                textFormat: Text.PlainText
                color: lmvGlobalStyle.colorOn
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "fmdText"
                text: Logic.percentText(dataPanel.review.fmd, dataPanel.nullValue)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 40
            }
            ReviewAlertIcon {
                objectName: "videoAlert"
                anchors.verticalCenter: parent.verticalCenter
                visible: dataPanel.icons.video
                message: dataPanel.warningOf("video", "red").message
                content: dataPanel.warningOf("video", "red").content
                popupParent: dataPanel.review
            }
        }

        Caption { text: qsTr("Diameter") }
        ValueRow {
            objectName: "baselineRow"
            label: qsTr("Baseline"); unit: "[mm]"
            value: Logic.diameterText(dataPanel.review.baselineDiameter, 3, dataPanel.nullValue)
            icon: dataPanel.icons.baseline
            warning: dataPanel.warningOf("baseline", dataPanel.icons.baseline)
            lit: dataPanel.review.graphs.baselineGuide.pressed
            popupParent: dataPanel.review
        }
        ValueRow {
            objectName: "maximumRow"
            label: qsTr("Maximum"); unit: "[mm]"
            value: Logic.diameterText(dataPanel.review.maximumDiameter, 3, dataPanel.nullValue)
            icon: dataPanel.icons.maximum
            warning: dataPanel.warningOf("maximum", "red")
            lit: dataPanel.review.graphs.maximumGuide.pressed
            popupParent: dataPanel.review
        }
        ValueRow {
            objectName: "recoveryRow"
            visible: dataPanel.fmdMode
            height: visible ? 18 : 0
            label: qsTr("Recovery"); unit: "[mm]"
            value: Logic.diameterText(dataPanel.review.recoveryDiameter, 3, dataPanel.nullValue)
            icon: dataPanel.icons.recovery
            warning: dataPanel.warningOf("recovery", dataPanel.icons.recovery)
            lit: dataPanel.review.graphs.recoveryGuide.pressed
            popupParent: dataPanel.review
        }
        ValueRow {
            objectName: "maximumTimeRow"
            label: qsTr("Maximum Time"); unit: "[sec]"
            value: Logic.diameterText(dataPanel.review.maximumTimeDiameter, 1, dataPanel.nullValue)
            lit: dataPanel.review.graphs.maximumTimeDiameterLine.pressed
        }

        Caption { text: qsTr("Calibration") }
        ValueRow {
            objectName: "bModeCalibrationRow"
            label: qsTr("B-Mode"); unit: "[px/mm]"
            value: Logic.calibrationText(dataPanel.review.calibrationValue, 2, dataPanel.nullValue)
            icon: Logic.calibrationMissing(dataPanel.review.calibrationValue, dataPanel.nullValue) ? "red" : ""
            warning: dataPanel.warningOf("calibration", "red")
            popupParent: dataPanel.review
        }
        ValueRow {
            objectName: "dopplerXCalibrationRow"
            label: qsTr("Doppler X"); unit: "[px/sec]"
            value: Logic.calibrationText(dataPanel.review.calibrationValueDopplerX, 2, dataPanel.nullValue)
            icon: dataPanel.review.dopplerEnabled && Logic.calibrationMissing(dataPanel.review.calibrationValueDopplerX, dataPanel.nullValue) ? "red" : ""
            warning: dataPanel.warningOf("calibration", "red")
            popupParent: dataPanel.review
        }
        ValueRow {
            objectName: "dopplerYCalibrationRow"
            label: qsTr("Doppler Y"); unit: "[px/cm/sec]"
            value: Logic.calibrationText(dataPanel.review.calibrationValueDopplerY, 3, dataPanel.nullValue)
            icon: dataPanel.review.dopplerEnabled && Logic.calibrationMissing(dataPanel.review.calibrationValueDopplerY, dataPanel.nullValue) ? "red" : ""
            warning: dataPanel.warningOf("calibration", "red")
            popupParent: dataPanel.review
        }

        LMV_FMD_Review_BloodPressureSettingsArea {
            id: pressurePanel
            objectName: "pressurePanel"
            visible: dataPanel.review.pressureShown
            height: visible ? 86 : 0
            document: dataPanel.review.currentDocument
            warningParent: dataPanel.review
            onModified_pressureChanged: if (modified_pressure) dataPanel.review.modified_pressure = true
        }

        ValueRow {
            objectName: "fmdrRow"
            visible: dataPanel.fmdMode
            height: visible ? 18 : 0
            label: qsTr("FMDr"); unit: "[%]"
            value: Logic.percentText(dataPanel.review.fmdr, dataPanel.nullValue)
        }

        Caption {
            text: dataPanel.velocityShown ? qsTr("Flow Velocity") : qsTr("Shear Rate")
        }
        ValueRow {
            objectName: "dopplerBaselineRow"
            label: qsTr("Baseline"); unit: dataPanel.velocityShown ? "[cm/sec]" : "[s<sup>-1</sup>]"
            value: Logic.dopplerText(dataPanel.velocityShown ? dataPanel.review.baselineVelocity : dataPanel.review.baselineShear,
                                     2, dataPanel.nullValue, dataPanel.review.dopplerEnabled)
        }
        ValueRow {
            objectName: "dopplerMaximumRow"
            label: qsTr("Maximum"); unit: dataPanel.velocityShown ? "[cm/sec]" : "[s<sup>-1</sup>]"
            value: Logic.dopplerText(dataPanel.velocityShown ? dataPanel.review.maximumVelocity : dataPanel.review.maximumShear,
                                     2, dataPanel.nullValue, dataPanel.review.dopplerEnabled)
        }
        ValueRow {
            objectName: "dopplerAreaRow"
            label: qsTr("Vasodilation Area"); unit: dataPanel.velocityShown ? "[cm]" : "[   ]"
            value: Logic.dopplerText(dataPanel.velocityShown ? dataPanel.review.areaVasodilationVelocity : dataPanel.review.areaVasodilationShear,
                                     1, dataPanel.nullValue, dataPanel.review.dopplerEnabled)
        }
        ValueRow {
            objectName: "dopplerAreaToMaxRow"
            visible: dataPanel.fmdMode
            height: visible ? 18 : 0
            label: qsTr("Area To Max"); unit: dataPanel.velocityShown ? "[cm]" : "[   ]"
            value: Logic.dopplerText(dataPanel.velocityShown ? dataPanel.review.areaVasodilationToMaxVelocity : dataPanel.review.areaVasodilationToMaxShear,
                                     1, dataPanel.nullValue, dataPanel.review.dopplerEnabled)
        }
    }
}
