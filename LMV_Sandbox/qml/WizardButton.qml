import QtQuick 2.15
import LMVCommon 1.0

// A 200 by 100 choice of the wizard (modality, file or device source): its border takes the
// module's colour while hovered.
Rectangle {
    id: button

    property string text: ""
    property color hoverColor: lmvGlobalStyle.colorOn

    signal clicked()

    width: 200
    height: 100
    radius: 4
    color: "white"
    border.width: 2
    border.color: area.containsMouse ? hoverColor : "darkgray"

    Text {
        anchors.centerIn: parent
        width: parent.width - 10
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: button.text
        font.family: lmvGlobalStyle.textHeaderFontFamily
        font.pixelSize: 18
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
