import QtQuick 2.15
import LMVCommon 1.0

// An input of a carotid settings editor: shows its text in the wrong-value colour while `valid` is
// false (the editor decides, the limits included). Every key gets in: a validator would drop a key
// the form cannot take without a word, where the editor's hint says what it takes.
ValueTextField {
    id: field

    property var pattern
    property bool valid: true

    signal edited(string text)

    width_rect: 64
    wrongValueColor: lmvGlobalStyle.textWrongColor
    currentTextColor: valid ? lmvGlobalStyle.textNormalColor : lmvGlobalStyle.textWrongColor
    Keys.onReleased: field.edited(text)
}
