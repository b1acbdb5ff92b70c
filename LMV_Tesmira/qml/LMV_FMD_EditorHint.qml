import QtQuick 2.12

// The line an editor of the setup panel shows while its typed text is refused: what it takes.
Text {
    objectName: "hintText"
    visible: text !== ""
    textFormat: Text.PlainText
    color: "#FFD966"
    font.pixelSize: 12
}
