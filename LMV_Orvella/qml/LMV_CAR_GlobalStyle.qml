import QtQuick 2.15

// The carotid module's colours and sizes, instantiated by each carotid screen as carGlobalStyle.
Item {
    readonly property real overlayDiameter_pointRadius: 1.5
    readonly property color graphLabelsColor: "#CCCCCC"
    readonly property color graphLabelsColorOn: "#CCCCCC"
    readonly property color graphLabelsColorOff: "gray"
    readonly property color overlayLIPointColor: "cyan"
    readonly property color overlayMAPointColor: "red"
    readonly property color diameterROIstillColor: "#0000FF"
    readonly property color diameterROIresizeColor: "#00FFFF"
    readonly property color diameterCalibrationLineColor: "#3399FF"
}
