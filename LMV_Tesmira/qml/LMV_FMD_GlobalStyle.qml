import QtQuick 2.12

// The FMD module's colours: overlays, regions, calibration lines and graphs. The analysis and
// review screens hold one instance with the id fmdGlobalStyle.
QtObject {
    property int overlayDiameter_pointRadius: 2
    property color overlayDiameterPointColor: "cyan"
    property color overlayDopplerPointColor: "#00FF00"
    property color overlayDopplerZeroLineColor: "yellow"
    property color diameterROIstillColor: "#0000FF"
    property color diameterROIresizeColor: "#00FFFF"
    property color dopplerROIstillColor: "#008000"
    property color dopplerROIresizeColor: "#00FF00"
    property color diameterCalibrationLineColor: "#3399FF"
    property color dopplerCalibrationLineColor: "#00CC66"
    property color istantDiameterLineColor: "cyan"
    property color meanDiameterLineColor: "cyan"
    property color shearLineColor: "#00FF00"
    property color velocityLineColor: "orange"
    property color graphLabelsColorOn: "#CCCCCC"
    property color graphLabelsColorOff: "gray"
    property color timeLabelsColorOn: "#CCCCCC"
    property color timeLabelsColorOff: "transparent"
}
