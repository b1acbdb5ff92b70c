import QtQuick 2.3
import LMVCommon 1.0

// An inline warning (or, with info, information) box; screens bind visible to their condition.
// The texts are plain; their "<br>" line breaks show as new lines.
Rectangle {
    id: root

    property color accentColor: "red"
    property string message: "WARNING TEXT NOT SET"
    property string content: ""
    property bool info: false
    property string icon: info ? "qrc:/LMV_Common/images/info.png" : "qrc:/LMV_Common/images/warning.png"

    color: "transparent"
    width: parent ? parent.width : 500
    height: parent ? parent.height / 2 : 80

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: 500
        height: Math.max(80, column.height + 30)
        color: "black"
        radius: 4
        border.width: 1
        border.color: root.accentColor

        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 15
            spacing: 0

            Row {
                spacing: 20
                ButtonSet02 {
                    width: 30
                    height: 30
                    borderOn: false
                    backgroundOn: false
                    tooltipEnabled: false
                    colorOn: root.accentColor
                    colorHovered: root.accentColor
                    invertMask: root.info
                    radius: root.info ? 15 : 0
                    imageSource: root.icon
                }
                TextInfo {
                    objectName: "messageText"
                    width: column.width - 50
                    height: 30
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    text: TextUtils.plainLines(root.message)
                    color: "white"
                    font.pixelSize: 13
                }
            }
            Row {
                spacing: 20
                Item { width: 30; height: 30 }
                TextInfo {
                    objectName: "contentText"
                    width: column.width - 50
                    wrapMode: Text.WordWrap
                    text: TextUtils.plainLines(root.content)
                    color: "white"
                    font.pixelSize: 13
                }
            }
        }
    }
}
