import QtQuick 2.15
import LMVCommon 1.0

// The crop page of the study-creation wizard on a still image with a crop already chosen
// (scripts/render_player.sh). shotArgument: the image's path.
Rectangle {
    id: wizard
    width: 1024
    height: 768
    color: "#1b1b1b"

    // What the wizard gives the page.
    property rect cropRect: Qt.rect(120, 90, 400, 300)
    property rect cropRect_n: Qt.rect(0, 0, 0, 0)
    property size image_size: Qt.size(0, 0)

    CropDialog {
        anchors.fill: parent
        anchors.margins: 24
        bImage: true
        fileUrl: "file://" + shotArgument
    }
}
