import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// A help pop-up: a title and sections, each a label and a body. The modules fill infoModel with
// their own translated texts, which may hold markup.
Popup {
    id: root

    property string title: "MESSAGE TITLE NOT SET"
    property var infoModel: [{ section: "", content: "" }]
    property color accentColor: "white"
    property int messageMargin: 15

    modal: true
    padding: 0
    width: 700
    height: column.height + 2 * messageMargin
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    GlobalStyle { id: gs }

    Overlay.modal: Rectangle { color: gs.bgDimColor }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: gs.fadeIn } }
    background: Rectangle { color: "black"; radius: 4; border.width: 1; border.color: root.accentColor }

    Column {
        id: column
        x: root.messageMargin
        y: root.messageMargin
        width: root.width - 2 * root.messageMargin
        spacing: 10

        Row {
            height: 50
            spacing: 20
            ButtonSet02 {
                width: 30
                height: 30
                radius: 15
                imageSource: "qrc:/LMV_Common/images/info.png"
                colorOn: root.accentColor
                invertMask: true
                borderOn: false
                backgroundOn: false
                tooltipEnabled: false
            }
            TextInfo {
                objectName: "title"
                width: column.width - 50
                height: 50
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: root.title
                color: "white"
                font.pixelSize: 24
            }
        }

        Repeater {
            objectName: "sections"
            model: root.infoModel
            delegate: Rectangle {
                width: column.width
                height: content.height + 20
                color: "transparent"
                Rectangle { width: parent.width; height: 1; color: root.accentColor }
                Text {
                    id: section
                    y: 10
                    width: 150
                    textFormat: Text.RichText
                    wrapMode: Text.WordWrap
                    verticalAlignment: Text.AlignTop
                    color: "#eee"
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: 13
                    text: modelData.section
                }
                Text {
                    id: content
                    objectName: "content"
                    y: 10
                    x: 160
                    width: parent.width - 160
                    textFormat: Text.RichText
                    wrapMode: Text.WordWrap
                    verticalAlignment: Text.AlignTop
                    color: "white"
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: 13
                    text: modelData.content
                }
            }
        }
    }
}
