import QtQuick 2.12
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// The one-line field of the registry editors: red text while the validator refuses the input, and
// updateValue when editing ends (Enter or focus lost), whether or not anything changed. With
// `password` set it hides what is typed.
TextField {
    id: root

    property color wrongValueColor: lmvGlobalStyle.textWrongColor
    property int width_rect: 80
    property bool password: false
    property color currentTextColor: enabled ? lmvGlobalStyle.textNormalColor : lmvGlobalStyle.disabledTextColor

    signal updateValue()

    echoMode: password ? TextInput.Password : TextInput.Normal
    font.family: lmvGlobalStyle.textNormalFontFamily
    font.pixelSize: lmvGlobalStyle.textNormalSize

    states: State {
        name: "invalid-value"
        when: !root.acceptableInput
        PropertyChanges { target: root; currentTextColor: root.wrongValueColor }
    }

    style: TextFieldStyle {
        textColor: root.currentTextColor
        background: Rectangle {
            implicitWidth: root.width_rect
            implicitHeight: lmvGlobalStyle.textNormalSize + 8
            radius: 4
            color: root.enabled ? "white" : "#FFEEEEEE"
            border.width: 1
            border.color: root.enabled ? "darkgray" : "#FFCCCCCC"
        }
    }

    onAccepted: updateValue()
    onActiveFocusChanged: {
        if (!activeFocus)
            updateValue()
    }
}
