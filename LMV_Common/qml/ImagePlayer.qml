import QtQuick 2.15
import QtGraphicalEffects 1.0
import Brivane 1.0
import LMVCommon 1.0

// Shows a still image, zoomable like the video, and hands it to the bound module as one frame.
CustomMediaPlayer {
    id: root

    property bool borderOnButton: true
    property int buttonDim: 20
    property real scaleImageButton: 1.2
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property int zoomDim: 28
    property bool showZoomControl: true
    property bool mouseAreaEnabled: false

    property alias imageAreaLoader: imageAreaLoader
    property alias plugin: process.plugin
    property alias videoResolution: output.resolution
    property alias mediaContainerArea: mediaContainer
    property alias output: output
    property alias settingsPanel: settingsPanel
    property alias effect: effect

    signal frameReceived()
    signal playerPaused()

    function setFrameFromPath(path) {
        output.imagePath = path
        output.loadImage(path)
        updateProcess()
        updateZoom()
    }

    function updateProcess() {
        if (output.imagePath !== "") {
            process.processFrameFromPath(output.imagePath)
            frameReceived()
        }
    }

    function updatePlayer() {
        output.zoomFactor = zoomValue
        output.zoomCenter = zoomCenter
        output.scaleFactor = areaScale.xScale
        output.update()
    }

    function isPlaying() { return false }
    function getImage() { return output.getImage(false) }
    function getImagePreview() { return output.getImage(true) }
    function storeImage(image, w, h, bNearROI, rx, ry, rw, rh) {
        return process.storeImage(image, w, h, bNearROI === true, rx || 0, ry || 0, rw || 0, rh || 0)
    }
    function getStoredImage() { return process.getStoredImage() }

    zoomable: true
    mediaSize: videoResolution
    containerItem: mediaContainer
    onZoomUpdated: updatePlayer()

    BaseProcessor {
        id: process
    }

    Item {
        id: mediaContainer
        anchors.fill: parent
        anchors.bottomMargin: 20 + root.buttonDim
        clip: true

        ImageDataItem {
            id: output
            property string imagePath: ""
            anchors.fill: parent
            visible: !effect.visible
        }
        BrightnessContrast {
            id: effect
            anchors.fill: output
            source: output
            visible: brightness !== 0 || contrast !== 0
        }
        MouseArea {
            id: mouseArea
            anchors.fill: parent
            enabled: root.mouseAreaEnabled
            acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
            onClicked: root.mouseClicked(mouse, mouseArea)
            onWheel: root.mouseWheel(wheel, mouseArea)
            onPressed: root.mousePressed(mouse)
            onPositionChanged: root.mouseMoved(mouse)
            onReleased: root.mouseReleased(mouse)
        }
        // Overlays in media pixels (their own size and transforms), above the player's mouse.
        Loader {
            id: imageAreaLoader
        }
    }

    Item {
        id: controlBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        height: root.buttonDim

        ButtonSet02 {
            id: settingsButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: root.buttonDim; height: root.buttonDim
            borderOn: root.borderOnButton
            imageSource: "qrc:/LMV_Common/images/settings-64.png"
            tooltipText: qsTr("Settings")
            onClicked: settingsPanel.toggle()
        }
    }

    MediaSettingsPanel {
        id: settingsPanel
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: controlBar.top
        anchors.bottomMargin: 6
        targetPlayer: root
        effect: effect
        settingsButton: settingsButton
        buttonDim: root.buttonDim
    }
}
