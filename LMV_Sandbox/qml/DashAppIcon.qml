import QtQuick 2.15

// One plug-in tile of the dashboard: the module's picture, which grows a little under the pointer,
// and its name, which fades in below it.
Rectangle {
    id: tile

    property string app_name: ""
    property string img_source: ""
    property var plugin: null
    readonly property bool hovered: area.containsMouse && !area.pressed

    signal clicked()

    width: 125
    height: 125
    radius: 6
    color: "transparent"

    Image {
        id: picture
        anchors.centerIn: parent
        width: tile.hovered ? 125 : 120
        height: width
        source: tile.img_source
        sourceSize: Qt.size(125, 125)
        fillMode: Image.PreserveAspectFit
        smooth: true
        Behavior on width { NumberAnimation { duration: 50 } }
    }

    Text {
        id: label
        anchors.top: parent.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        text: tile.app_name
        font.family: "Arial"
        font.pixelSize: 20
        color: "#222222"
        opacity: area.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 100 } }
    }

    MouseArea {
        id: area
        anchors.centerIn: parent
        width: containsMouse ? 125 : 120
        height: width
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.clicked()
    }
}
