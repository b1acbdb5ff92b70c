import QtQuick 2.12
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// A number field of the module settings panels: the screen sets externalValue, valid and the
// range, and reads fieldValue. The caption shows the allowed range while editing and the unit
// otherwise.
Item {
    id: root

    property int textFieldWidth: 50
    property int textFieldHeight: 22
    property real externalValue: 0
    property real fieldValue: field.text === "" ? defaultValue : Number(field.text)
    property int defaultValue: 0
    property var validatorRule
    property bool valid: false
    property bool validOnBackground: false
    property bool validOnBorder: true
    property color backgroundColorValid: lmvGlobalStyle.bgValid
    property color backgroundColorInvalid: lmvGlobalStyle.bgWrong
    property color backgroundColorEnabled: "white"
    property color backgroundColorDisabled: "transparent"
    property color textValueColorValid: "black"
    property color textValueColorInvalid: validOnBackground ? "white" : textValueColorValid
    property color borderColorEnabled: "darkgray"
    property color borderColorDisabled: "transparent"
    property color borderColorInvalid: "red"
    property color borderColorValid: borderColorEnabled
    property real fieldMin: 0
    property real fieldMax: 0
    property string labelUnit: ""
    property bool labelOn: true
    property int labelPixelSize: 14
    property color labelColorFocusOn: "gray"
    property color labelColorFocusOff: lmvGlobalStyle.textPanelSectionColor
    readonly property bool hovered: field.hovered
    property alias textFieldFocus: field.focus
    readonly property alias field: field

    readonly property color backgroundColor: enabled ? (validOnBackground ? (valid ? backgroundColorValid : backgroundColorInvalid)
                                                                           : backgroundColorEnabled)
                                                     : backgroundColorDisabled
    readonly property color textColor: valid ? textValueColorValid : textValueColorInvalid
    readonly property color borderColor: enabled ? (validOnBorder ? (valid ? borderColorValid : borderColorInvalid) : borderColorEnabled)
                                                 : borderColorDisabled

    implicitHeight: textFieldHeight
    implicitWidth: field.width + (labelOn ? caption.width + 5 : 0)

    TextField {
        id: field
        objectName: "valueField"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: root.externalValue
        validator: root.validatorRule ? root.validatorRule : null
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: root.labelPixelSize
        style: TextFieldStyle {
            textColor: root.textColor
            background: Rectangle {
                implicitWidth: root.textFieldWidth
                implicitHeight: root.textFieldHeight
                radius: 4
                color: root.backgroundColor
                border.color: root.borderColor
                border.width: root.valid ? 1 : 3
            }
        }
        onActiveFocusChanged: {
            if (activeFocus)
                selectAll()
        }
    }

    TextNormal {
        id: caption
        objectName: "caption"
        anchors.left: field.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        visible: root.labelOn
        font.pixelSize: root.labelPixelSize
        text: !root.labelOn ? "" : (field.activeFocus ? root.fieldMin + " .. " + root.fieldMax : root.labelUnit)
        color: !root.enabled ? lmvGlobalStyle.disabledTextColor
                             : (field.activeFocus ? root.labelColorFocusOn : root.labelColorFocusOff)
    }
}
