import QtQuick 2.15
import LMVCommon 1.0

// The floating settings of a player: zoom, pan, brightness and contrast. It sits above the
// player's control bar at its right end, is toggled by the player's "Settings" button and hides
// itself a second after the mouse has left both.
Rectangle {
    id: root

    // The player: zoom functions (when it has them), showZoomControl, colorOn/colorOff.
    property Item targetPlayer: null
    // The object whose brightness and contrast the sliders set.
    property var effect: null
    // The player's settings button, whose hover keeps the panel open.
    property Item settingsButton: null
    property int buttonDim: 20

    readonly property bool hasZoom: targetPlayer !== null && typeof targetPlayer.zoomIn === "function"
    readonly property bool showZoom: hasZoom && targetPlayer.showZoomControl !== false
    readonly property real zoomValue: hasZoom ? targetPlayer.zoomValue : 1
    readonly property real maxZoom: hasZoom ? targetPlayer.maxZoomFactor : 1
    readonly property bool hovered: panelHover.containsMouse || resetButton.hovered || zoomInButton.hovered
                                    || zoomOutButton.hovered || upButton.hovered || downButton.hovered
                                    || leftButton.hovered || rightButton.hovered || brightnessSlider.sliderOn
                                    || contrastSlider.sliderOn
    readonly property bool keptOpen: hovered || (settingsButton !== null && settingsButton.hovered === true)
    property alias brightness: brightnessSlider.value
    property alias contrast: contrastSlider.value

    function toggle() {
        visible = !visible
    }

    color: "#dd000000"
    radius: 4
    z: 1000
    visible: false
    width: content.width + 16
    height: content.height + 16
    border.width: 1
    border.color: hovered ? (targetPlayer && targetPlayer.colorOn !== undefined ? targetPlayer.colorOn : "#2fa0f7")
                          : (targetPlayer && targetPlayer.colorOff !== undefined ? targetPlayer.colorOff : "#22486f")

    onBrightnessChanged: if (effect) effect.brightness = brightness
    onContrastChanged: if (effect) effect.contrast = contrast

    Timer {
        id: hideTimer
        interval: 1000
        repeat: true
        running: root.visible && !root.keptOpen
        onTriggered: {
            root.visible = false
            stop()
        }
    }

    MouseArea {
        id: panelHover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    Column {
        id: content
        x: 8
        y: 8
        spacing: 8

        Row {
            visible: root.showZoom
            spacing: 8
            Text {
                width: 96
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: qsTr("Zoom")
                color: "white"
                font.pixelSize: 13
            }
            ButtonSet02 {
                id: resetButton
                width: root.buttonDim
                height: root.buttonDim
                imageSource: "qrc:/LMV_Common/images/restore.png"
                tooltipText: qsTr("Reset zoom")
                enabled: root.zoomValue > 1
                onClicked: {
                    root.targetPlayer.resetZoom()
                    root.targetPlayer.updateZoom()
                }
            }
        }

        Row {
            visible: root.showZoom
            spacing: 12
            // The cross of the four pan buttons.
            Grid {
                columns: 3
                spacing: 2
                Item { width: root.buttonDim; height: root.buttonDim }
                ButtonSet02 {
                    id: upButton
                    width: root.buttonDim; height: root.buttonDim
                    imageSource: "qrc:/LMV_Common/images/player-play.png"
                    rotation: 270
                    tooltipText: qsTr("Move up")
                    enabled: root.zoomValue > 1
                    onClicked: root.targetPlayer.pan(0, 50)
                }
                Item { width: root.buttonDim; height: root.buttonDim }
                ButtonSet02 {
                    id: leftButton
                    width: root.buttonDim; height: root.buttonDim
                    imageSource: "qrc:/LMV_Common/images/player-play.png"
                    rotation: 180
                    tooltipText: qsTr("Move left")
                    enabled: root.zoomValue > 1
                    onClicked: root.targetPlayer.pan(50, 0)
                }
                Item { width: root.buttonDim; height: root.buttonDim }
                ButtonSet02 {
                    id: rightButton
                    width: root.buttonDim; height: root.buttonDim
                    imageSource: "qrc:/LMV_Common/images/player-play.png"
                    tooltipText: qsTr("Move right")
                    enabled: root.zoomValue > 1
                    onClicked: root.targetPlayer.pan(-50, 0)
                }
                Item { width: root.buttonDim; height: root.buttonDim }
                ButtonSet02 {
                    id: downButton
                    width: root.buttonDim; height: root.buttonDim
                    imageSource: "qrc:/LMV_Common/images/player-play.png"
                    rotation: 90
                    tooltipText: qsTr("Move down")
                    enabled: root.zoomValue > 1
                    onClicked: root.targetPlayer.pan(0, -50)
                }
                Item { width: root.buttonDim; height: root.buttonDim }
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                ButtonSet02 {
                    id: zoomInButton
                    width: root.buttonDim; height: root.buttonDim
                    imageSource: "qrc:/LMV_Common/images/MD-ZoomIn.png"
                    tooltipText: qsTr("Zoom in")
                    enabled: root.zoomValue < root.maxZoom
                    onClicked: root.targetPlayer.zoomIn()
                }
                Text {
                    width: 40
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: Math.round(100 * root.zoomValue) + "%"
                    color: "white"
                    font.pixelSize: 12
                }
                ButtonSet02 {
                    id: zoomOutButton
                    width: root.buttonDim; height: root.buttonDim
                    imageSource: "qrc:/LMV_Common/images/MD-ZoomOut.png"
                    tooltipText: qsTr("Zoom out")
                    enabled: root.zoomValue > 1
                    onClicked: root.targetPlayer.zoomOut()
                }
            }
        }

        SliderAd {
            id: brightnessSlider
            width: 142
            label: qsTr("Brightness")
            minValue: -1
            maxValue: 1
            value: 0
        }
        SliderAd {
            id: contrastSlider
            width: 142
            label: qsTr("Contrast")
            minValue: -1
            maxValue: 1
            value: 0
        }
    }
}
