import QtQuick 2.15
import LMVCommon 1.0

// The crop page of the study-creation wizard: the media (image, video file or live device) with
// the crop overlay, its size and the crop in media pixels. The wizard's cropRect, cropRect_n,
// image_size and page stack are reached through the enclosing scope; the page also works without
// them (it then only shows the media).
Item {
    id: root

    property bool bImage: false
    property bool bOnline: false
    property bool bCropDefined: false
    property point cropStart: Qt.point(0, 0)
    property point cropEnd: Qt.point(0, 0)
    property string fileUrl: ""
    property Item player: null
    property Item overlay: null
    property color colorOn: "#2fa0f7"
    // The device of the live page: the analysis screen's, else the one the wizard chose.
    property QtObject grabberDevice: typeof carotidAnalysis !== "undefined" && carotidAnalysis ? carotidAnalysis.grabberDevice
                                   : (typeof grabDevice !== "undefined" ? grabDevice : null)

    readonly property size mediaSize: player ? player.videoResolution : Qt.size(0, 0)
    property string cropText: ""

    function wizardCropRect() {
        return typeof cropRect !== "undefined" ? cropRect : Qt.rect(0, 0, 0, 0)
    }

    function updateCropText(x, y, w, h) {
        cropText = "Crop area: (" + Math.round(x) + ", " + Math.round(y) + ", " + Math.round(w) + ", " + Math.round(h) + ")"
    }

    function closePage() {
        if (typeof stack !== "undefined" && stack)
            stack.pop()
    }

    function cancel() {
        if (typeof cropRect !== "undefined")
            cropRect = Qt.rect(0, 0, 0, 0)
        if (typeof cropRect_n !== "undefined")
            cropRect_n = Qt.rect(0, 0, 0, 0)
        closePage()
    }

    function selectCropArea() {
        if (bCropDefined && mediaSize.width > 0 && mediaSize.height > 0) {
            var r = Qt.rect(cropStart.x, cropStart.y, cropEnd.x - cropStart.x, cropEnd.y - cropStart.y)
            var rn = Qt.rect(r.x / mediaSize.width, r.y / mediaSize.height, r.width / mediaSize.width,
                             r.height / mediaSize.height)
            console.log("cropRect = " + r.x + ", " + r.y + ", " + r.width + ", " + r.height)
            console.log("cropRect_n = " + rn.x + ", " + rn.y + ", " + rn.width + ", " + rn.height)
            console.log("image_size = " + mediaSize.width + "x" + mediaSize.height)
            if (typeof cropRect !== "undefined")
                cropRect = r
            if (typeof cropRect_n !== "undefined")
                cropRect_n = rn
            if (typeof image_size !== "undefined")
                image_size = Qt.size(mediaSize.width, mediaSize.height)
        }
        closePage()
    }

    // A crop remembered from the last study applies only to media of the same size. Called by the
    // overlay once it has taken the new media size.
    function applyRememberedCrop(target) {
        var o = target ? target : overlay
        var r = wizardCropRect()
        if (r.width !== 0 || r.height !== 0 || !o || typeof settingsManager === "undefined")
            return
        var crop = PlayerUtils.rememberedCrop(settingsManager.retrieveLastImageCropInfos(), mediaSize.width, mediaSize.height)
        if (crop === null)
            return
        console.log("same image size, loading crop infos = " + crop.x + ", " + crop.y + ", " + crop.width + ", " + crop.height)
        o.setCropPos_(crop.x, crop.y, crop.width, crop.height)
        if (crop.width > 0 && crop.height > 0)
            bCropDefined = true
    }

    width: 640
    height: 560

    Component {
        id: overlayComponent
        CropOverlay {
            dialog: root
            targetPlayer: root.player
        }
    }

    Component {
        id: imagePlayerComponent
        ImagePlayer {
            zoomable: false
            imageAreaLoader.sourceComponent: overlayComponent
            Component.onCompleted: {
                root.player = this
                if (root.fileUrl !== "")
                    setFrameFromPath(root.fileUrl)
            }
        }
    }
    Component {
        id: livePlayerComponent
        LiveVideoPlayer2 {
            zoomable: false
            buttonsEnabled: false
            grabberDevice: root.grabberDevice
            videoAreaLoader.sourceComponent: overlayComponent
            Component.onCompleted: root.player = this
        }
    }
    Component {
        id: videoPlayerComponent
        VideoPlayer {
            zoomable: false
            source: root.fileUrl
            videoAreaLoader.sourceComponent: overlayComponent
            Component.onCompleted: root.player = this
        }
    }

    MediaPanel {
        id: mediaPanel
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: infoColumn.top
        anchors.bottomMargin: 8
        Loader {
            id: playerLoader
            anchors.fill: parent
            sourceComponent: root.bImage ? imagePlayerComponent : (root.bOnline ? livePlayerComponent : videoPlayerComponent)
        }
    }

    Column {
        id: infoColumn
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.bottom: buttons.top
        anchors.bottomMargin: 8
        spacing: 4
        Text {
            objectName: "imageSizeText"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            text: "Image size: " + root.mediaSize.width + "x" + root.mediaSize.height
        }
        Text {
            objectName: "cropText"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            text: root.cropText
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 10
        ButtonSet02 {
            objectName: "cancelButton"
            width: 40; height: 40
            colorOn: root.colorOn
            imageSource: "qrc:/LMV_Common/images/close.png"
            tooltipText: qsTr("Cancel")
            onClicked: root.cancel()
        }
        ButtonSet02 {
            objectName: "selectButton"
            width: 40; height: 40
            colorOn: root.colorOn
            imageSource: "qrc:/LMV_Common/images/ok.png"
            tooltipText: qsTr("Select crop area")
            onClicked: root.selectCropArea()
        }
    }
}
