import QtQuick 2.3
import QtQuick.Controls 1.1

// Field label in the screen's style (lmvGlobalStyle), plain text.
Text {
    property bool valid: true

    textFormat: Text.PlainText
    font.family: lmvGlobalStyle.textLabelFontFamily
    font.pixelSize: lmvGlobalStyle.textLabelSize
    color: !enabled ? lmvGlobalStyle.disabledTextColor
                    : (valid ? lmvGlobalStyle.textLabelColor : lmvGlobalStyle.textWrongColor)
}
