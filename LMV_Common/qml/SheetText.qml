import QtQuick 2.3
import QtQuick.Controls 1.1
import QtQuick.Layouts 1.0

// One-line value of an entity sheet: fills its layout cell and elides; plain text.
Text {
    property bool valid: true

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    maximumLineCount: 1
    elide: Text.ElideRight
    Layout.fillWidth: true
    font.family: lmvGlobalStyle.textNormalFontFamily
    font.pixelSize: lmvGlobalStyle.textNormalSize
    color: !enabled ? lmvGlobalStyle.disabledTextColor
                    : (valid ? lmvGlobalStyle.textNormalColor : lmvGlobalStyle.textWrongColor)
}
