import QtQuick 2.15
import LMVCommon 1.0

// The bar of the media windows: "Save as.." and a line in the menu colour.
Rectangle {
    id: bar

    signal saveAs()

    height: 39
    color: "black"

    ButtonSet02 {
        objectName: "saveAsButton"
        x: 4
        y: 2
        width: 34
        height: 34
        borderOn: false
        imageSource: "qrc:/LMV_Common/images/save.png"
        tooltipText: qsTr("Save as..")
        onClicked: bar.saveAs()
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: lmvGlobalStyle.menuItemColorBackground
    }
}
