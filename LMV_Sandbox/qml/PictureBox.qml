import QtQuick 2.15
import Qt.labs.platform 1.1 as Platform
import LMVCommon 1.0

// The picture chooser of the registry forms: the entity's stored picture, a new file chosen in a
// native dialog, or the kind's default picture after "Remove Picture". The form stores
// `imageSource` after saving the entity (see Logic.pictureToStore).
Item {
    id: box

    property string imageProviderUrl: ""
    property int imageId: -1
    property url imageSource: imageProviderUrl + imageId
    property bool enableChangeImg: true

    function reset() { imageSource = Qt.binding(function() { return box.imageProviderUrl + box.imageId }) }
    function choose(url) {
        console.log("picture chosen: " + url)
        imageSource = url
    }
    function removePicture() { imageSource = imageProviderUrl + "-1" }

    width: 110
    height: 80

    Rectangle {
        id: frame
        width: 80
        height: 80
        color: "transparent"
        border.width: 1
        border.color: "#FF999999"
        Image {
            objectName: "picture"
            anchors.fill: parent
            anchors.margins: 1
            // A new entity has no picture until one is chosen.
            visible: box.imageId !== -1 || String(box.imageSource).indexOf("image://") !== 0
            source: visible ? box.imageSource : ""
            fillMode: Image.PreserveAspectFit
            cache: false
            sourceSize: Qt.size(160, 160)
        }
    }
    Column {
        anchors.left: frame.right
        anchors.leftMargin: 6
        anchors.bottom: frame.bottom
        spacing: 6
        ButtonSet02 {
            objectName: "addPicture"
            width: 20
            height: 20
            enabled: box.enableChangeImg
            imageSource: "qrc:/LMV_Common/images/MD-ZoomIn.png"
            tooltipText: qsTr("Add New Picture")
            onClicked: fileDialog.open()
        }
        ButtonSet02 {
            objectName: "removePicture"
            width: 20
            height: 20
            enabled: box.enableChangeImg
            imageSource: "qrc:/LMV_Common/images/MD-ZoomOut.png"
            tooltipText: qsTr("Remove Picture")
            onClicked: box.removePicture()
        }
    }

    Platform.FileDialog {
        id: fileDialog
        title: qsTr("Please choose a file")
        nameFilters: [qsTr("Image files (*.png *.jpg *.jpeg *.bmp *.gif)")]
        onAccepted: box.choose(file)
    }
}
