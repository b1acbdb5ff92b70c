import QtQuick 2.15

// A caption of the carotid settings areas and editors.
Text {
    textFormat: Text.PlainText
    color: carGlobalStyle.graphLabelsColor
    font.family: lmvGlobalStyle.textNormalFontFamily
    font.pixelSize: 13
}
