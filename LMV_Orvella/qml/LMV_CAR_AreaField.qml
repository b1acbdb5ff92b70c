import QtQuick 2.15
import LMVCommon 1.0

// An input of a carotid settings editor: refuses what the pattern cannot become, and shows its
// text in the wrong-value colour while `valid` is false (the editor decides, the limits included).
ValueTextField {
    id: field

    property var pattern
    property bool valid: true

    signal edited(string text)

    width_rect: 64
    wrongValueColor: lmvGlobalStyle.textWrongColor
    validator: RegularExpressionValidator { regularExpression: field.pattern }
    currentTextColor: valid && acceptableInput ? lmvGlobalStyle.textNormalColor : lmvGlobalStyle.textWrongColor
    Keys.onReleased: field.edited(text)
}
