import QtQuick 2.3
import QtQuick.Controls 1.2
import QtQuick.Controls.Styles 1.2
import QtQuick.Controls 2.2 as Controls2

// Drop-down of the forms with a gradient button in one of three colour schemes.
ComboBox {
    id: control

    property int width_rect: 80
    property string modelCombo: "standard"
    property variant startColor: ["#FFacacac", "#FF8eb1d3", "#FF6cb3f6"]
    property variant endColor: ["#FF808080", "#FF5687c3", "#FF1f83fa"]
    property color fromColor: startColor[stringToModel()]
    property color toColor: endColor[stringToModel()]
    // Shown while the pointer rests on the box; none while empty.
    property string tooltipText: ""

    function stringToModel() {
        switch (modelCombo) {
        case "medium": return 1
        case "applestyle": return 2
        default: return 0
        }
    }

    width: width_rect
    implicitWidth: width_rect

    // Made inside an asynchronous loader (the main window makes its screens so), the box's entries
    // reach its drop-down in reverse order, each put at its model index among those already
    // there: the list showed 5, 40, 10, 35, ... and a choice took the row it was shown on, not the
    // entry (the calibration line kept its 25 mm). Once they are there, they are put back in the
    // model's order.
    function orderEntries() {
        var menu = control.__popup
        if (!menu)
            return
        for (var i = 0; i < menu.items.length; ++i) {
            var entry = entryText(i)
            if (entry === null)
                return
            for (var j = i; j < menu.items.length; ++j) {
                if (menu.items[j].text !== entry)
                    continue
                if (j !== i) {
                    var item = menu.items[j]
                    menu.removeItem(item)
                    menu.insertItem(i, item)
                }
                break
            }
        }
    }
    // The text of the model's entry `i`; null while it is not made yet.
    function entryText(i) {
        try {
            return control.textAt(i)
        } catch (e) {
            return null
        }
    }
    Connections {
        target: control.__popup
        function onItemsChanged() { Qt.callLater(control.orderEntries) }
    }

    style: ComboBoxStyle {
        dropDownButtonWidth: 11
        textColor: control.enabled ? lmvGlobalStyle.textComboBox1Color : lmvGlobalStyle.disabledTextColor
        font.pixelSize: lmvGlobalStyle.textComboBox1Size
        font.family: lmvGlobalStyle.textComboBox1FontFamily
        // Entries are often names typed by users: shown as written.
        label: Item {
            implicitWidth: labelText.implicitWidth + 20
            baselineOffset: labelText.y + labelText.baselineOffset
            Text {
                id: labelText
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 4
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: control.currentText
                font.pixelSize: lmvGlobalStyle.textComboBox1Size
                font.family: lmvGlobalStyle.textComboBox1FontFamily
                color: control.enabled ? lmvGlobalStyle.textComboBox1Color : lmvGlobalStyle.disabledTextColor
                elide: Text.ElideRight
            }
        }
        // The list too: no markup, and "&" is not a shortcut marker in a name.
        __dropDownStyle: MenuStyle {
            font.pixelSize: lmvGlobalStyle.textComboBox1Size
            font.family: lmvGlobalStyle.textComboBox1FontFamily
            __labelColor: lmvGlobalStyle.textComboBox1Color
            __maxPopupHeight: 600
            __menuItemType: "comboboxitem"
            __scrollerStyle: ScrollViewStyle {}
            itemDelegate.label: Text {
                textFormat: Text.PlainText
                text: styleData.text
                color: __currentTextColor
                font.pixelSize: lmvGlobalStyle.textComboBox1Size
                font.family: lmvGlobalStyle.textComboBox1FontFamily
            }
        }
        background: Rectangle {
            width: control.width_rect
            implicitWidth: control.width_rect
            implicitHeight: lmvGlobalStyle.textComboBox1Size + 8
            radius: 4
            color: control.enabled ? "white" : "#FFEEEEEE"
            border.width: 1
            border.color: control.enabled ? "darkgray" : "#FFCCCCCC"

            Item {
                anchors.right: parent.right
                width: 17
                height: parent.height
                clip: true
                Rectangle {
                    anchors.right: parent.right
                    width: 30
                    height: parent.height
                    radius: 4
                    border.width: 1
                    border.color: "#FF9a9a9a"
                    gradient: Gradient {
                        GradientStop { position: 0; color: control.fromColor }
                        GradientStop { position: 1; color: control.toColor }
                    }
                }
                Image {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    sourceSize.width: 40
                    sourceSize.height: 40
                    source: "qrc:/LMV_Common/images/combo.png"
                }
            }
        }
    }

    Controls2.ToolTip {
        visible: control.tooltipText !== "" && control.hovered
        delay: lmvGlobalStyle.tooltipDelay
        timeout: lmvGlobalStyle.tooltipTimeout
        contentItem: Text {
            textFormat: Text.PlainText
            text: control.tooltipText
        }
        background: Rectangle {
            color: lmvGlobalStyle.tooltipBackgroundColor
            radius: lmvGlobalStyle.tooltipRadius
            border.width: lmvGlobalStyle.tooltipBorderWidth
            border.color: lmvGlobalStyle.tooltipBorderColor
        }
    }
}
