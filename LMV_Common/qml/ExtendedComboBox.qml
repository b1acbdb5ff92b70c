import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Templates 2.2 as T

// A light drop-down whose field always shows its caption (label), not the chosen entry.
ComboBox {
    id: control

    property color buttonColor: "transparent"
    property color focusColor: "#327fdf"
    property color textColor: "#FF000000"
    property color textLightColor: "green"
    property color borderPopupColor: "#327fdf"
    property string label: "empty"
    property var itemPresenter: null

    signal contentTextChanged()

    function entryText(entry) {
        if (itemPresenter)
            return itemPresenter(entry)
        if (textRole && entry !== undefined && entry !== null && entry[textRole] !== undefined)
            return entry[textRole]
        return entry
    }

    hoverEnabled: true

    contentItem: T.TextField {
        topPadding: 6 - control.padding
        bottomPadding: 6 - control.padding
        leftPadding: !control.mirrored ? 12 : (control.editable && activeFocus ? 3 : 1)
        rightPadding: control.mirrored ? 12 : (control.editable && activeFocus ? 3 : 1)
        text: control.label
        enabled: control.editable
        autoScroll: control.editable
        readOnly: !control.editable && control.down
        color: !control.editable && control.visualFocus ? control.focusColor : control.textColor
        selectionColor: control.focusColor
        selectedTextColor: control.textLightColor
        verticalAlignment: Text.AlignVCenter
        opacity: control.enabled ? 1 : 0.3
        font: control.font
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        onTextChanged: control.contentTextChanged()
        background: Rectangle {
            visible: control.enabled && control.editable && !control.flat && parent.activeFocus
            color: "white"
            border.width: parent.activeFocus ? 2 : 1
            border.color: parent.activeFocus ? control.focusColor : control.buttonColor
        }
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 30
        width: control.width
        height: control.height
        color: "#eeeeee"
        radius: 4
    }

    delegate: ItemDelegate {
        width: control.width
        height: control.height
        highlighted: control.highlightedIndex === index
        text: control.entryText(Array.isArray(control.model) || model === undefined ? modelData : model)
        contentItem: Text {
            leftPadding: 0
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: parent.text
            font: control.font
        }
    }

    popup: Popup {
        y: control.height - 1
        width: control.width
        padding: 1
        implicitHeight: contentItem.implicitHeight + 2
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: 2
            border.color: control.borderPopupColor
        }
    }
}
