import QtQuick 2.3
import QtQuick.Controls 1.1

// Body text in the screen's style (lmvGlobalStyle). Shown as plain text: it often holds names
// typed by users.
Text {
    property bool valid: true

    textFormat: Text.PlainText
    font.family: lmvGlobalStyle.textNormalFontFamily
    font.pixelSize: lmvGlobalStyle.textNormalSize
    color: !enabled ? lmvGlobalStyle.disabledTextColor
                    : (valid ? lmvGlobalStyle.textNormalColor : lmvGlobalStyle.textWrongColor)
}
