import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// A row of the wizard's review page: a 50 by 50 picture button and its lines of text.
Rectangle {
    id: row

    property string picture: ""
    property string tooltip: ""
    property bool buttonEnabled: true
    property var lines: []
    // The line shown in bold (-1: none).
    property int boldLine: -1

    signal clicked()

    width: parent ? parent.width : 600
    height: 62
    color: "#dddddd"
    border.color: "#bbbbbb"
    radius: 3

    Rectangle {
        objectName: "rowButton"
        x: 6
        y: 6
        width: 50
        height: 50
        radius: 3
        color: "white"
        border.color: buttonArea.containsMouse && row.buttonEnabled ? lmvGlobalStyle.colorOn : "#aaaaaa"
        opacity: row.buttonEnabled ? 1 : 0.6
        Image {
            anchors.fill: parent
            anchors.margins: 4
            fillMode: Image.PreserveAspectFit
            source: row.picture
            sourceSize: Qt.size(100, 100)
            cache: false
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: row.buttonEnabled
            onClicked: row.clicked()
        }
        ToolTip.visible: row.tooltip !== "" && buttonArea.containsMouse
        ToolTip.text: row.tooltip
    }
    Column {
        x: 70
        y: 6
        width: row.width - 80
        spacing: 2
        Repeater {
            model: row.lines
            Text {
                width: parent.width
                elide: Text.ElideRight
                // Names come from the archive: shown as typed, never as markup.
                textFormat: Text.PlainText
                font.bold: index === row.boldLine
                text: modelData
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 14
            }
        }
    }
}
