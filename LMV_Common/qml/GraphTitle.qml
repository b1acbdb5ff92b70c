import QtQuick 2.3

// The title bar of a graph.
Rectangle {
    property alias text: title.text

    color: "transparent"
    height: 26
    anchors.top: parent ? parent.top : undefined
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.margins: 0

    Rectangle {
        width: 130
        height: 22
        radius: 4
        color: "black"

        Text {
            id: title
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.RichText
            color: lmvGlobalStyle.colorOn
            font.pixelSize: 13
        }
    }
}
