import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// A column filter of the studies panel: a box showing its label whose list is made afresh each
// time it opens (listItems()), so the items already shown as chips are left out. Choosing an item
// reports it as `chosen`. The editable form (the patient box) clears its text when it takes the
// focus and re-lists on every change while it has it.
ComboBox {
    id: root

    property string label: ""
    property var listItems: function() { return [] }
    property var textOf: function(item) { return String(item) }
    property bool editableSearch: false
    property string typedText: ""
    property var items: []

    signal chosen(var item)

    function relist() {
        items = listItems()
        model = items.length
    }

    implicitWidth: 220
    implicitHeight: 34
    editable: editableSearch
    displayText: label
    model: 0
    currentIndex: -1
    font.family: lmvGlobalStyle.textNormalFontFamily
    font.pixelSize: 13

    delegate: ItemDelegate {
        width: root.popup.width
        height: 28
        text: index < root.items.length ? root.textOf(root.items[index]) : ""
        font: root.font
        highlighted: root.highlightedIndex === index
    }

    popup.onAboutToShow: relist()

    onActivated: {
        var item = items[index]
        currentIndex = -1
        if (editableSearch) {
            typedText = ""
            editText = label
            root.focus = false
        }
        if (item !== undefined)
            chosen(item)
    }

    onActiveFocusChanged: {
        if (!editableSearch)
            return
        if (activeFocus) {
            editText = ""
            typedText = ""
        } else {
            editText = label
        }
    }

    onEditTextChanged: {
        if (!editableSearch || !activeFocus)
            return
        typedText = editText
        relist()
        if (!popup.opened)
            popup.open()
    }

    Component.onCompleted: if (editableSearch) editText = label
}
