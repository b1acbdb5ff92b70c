import QtQuick 2.3
import QtQuick.Controls 1.1

// Small information text in the screen's style (lmvGlobalStyle), plain text.
Text {
    textFormat: Text.PlainText
    font.family: lmvGlobalStyle.textInfoFontFamily
    font.pixelSize: lmvGlobalStyle.textInfoSize
    color: lmvGlobalStyle.textInfoColor
}
