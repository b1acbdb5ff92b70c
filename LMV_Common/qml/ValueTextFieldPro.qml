import QtQuick 2.12
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Layouts 1.12

// A whole number bound to element `index` of an interval holder (a phase duration): every key
// release hands the text to the holder's updateValueFromPro; the caption shows the allowed range
// while editing and the unit otherwise.
Item {
    id: root

    property var holder
    property int index: 0
    property bool valid: false
    property string labelUnit: "..."
    property color colorFocusOn: "gray"
    property color colorFocusOff: "black"
    property color bcolor: lmvGlobalStyle.bgValid
    property color borderColor: valid ? "darkgray" : "red"
    readonly property alias field: field

    function element(list) {
        return holder && holder[list] && holder[list].length > index ? holder[list][index] : undefined
    }

    implicitHeight: 24
    width: field.width + caption.width
    implicitWidth: width

    RowLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: field
            objectName: "valueField"
            Layout.preferredWidth: 55
            Layout.preferredHeight: 24
            width: 55
            // Any text is let in and judged by the holder's screen, which says what it takes: a
            // validator would drop a refused key without a word ("-5" would read 5).
            maximumLength: 8
            text: root.element("values") !== undefined ? Number(root.element("values")).toFixed(0) : ""
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: lmvGlobalStyle.textNormalSize
            style: TextFieldStyle {
                textColor: "black"
                background: Rectangle {
                    implicitWidth: 50
                    implicitHeight: 24
                    radius: 4
                    color: root.bcolor
                    border.color: root.borderColor
                    border.width: root.valid ? 1 : 3
                }
            }
            // Accepted here: the field's inner input passes the same release on once more.
            Keys.onReleased: {
                event.accepted = true
                if (root.holder && /^\d{1,4}$/.test(text))
                    root.holder.updateValueFromPro(root.index, text)
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    selectAll()
            }
        }

        TextNormal {
            id: caption
            objectName: "caption"
            Layout.preferredWidth: 60
            width: 60
            Layout.leftMargin: 5
            text: field.activeFocus ? root.element("minValues") + ".." + root.element("maxValues") : root.labelUnit
            color: field.activeFocus ? root.colorFocusOn : root.colorFocusOff
        }
    }
}
