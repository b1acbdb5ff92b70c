import QtQuick 2.15
import LMVCommon 1.0

GallerySection {
    title: "Text and check boxes"
    light: true

    TextNormal { text: "TextNormal: Doe, John" }
    TextNormal { text: "TextNormal, not valid"; valid: false }
    TextLabel { text: "TextLabel: Date of birth" }
    TextInfo { text: "TextInfo: <b>typed markup stays plain</b>" }
    Row {
        spacing: 6
        SheetLabel { text: "Patient ID"; required: true; valid: false }
        SheetText { width: 150; text: "SheetText: a long value that elides" }
    }
    TextNormalElided { width: 150; textColorOn: "#333333"; text: "TextNormalElided with a long text" }
    TextEditCopy { textToCopy: "S240101123456789"; borderOn: true }
    Row {
        spacing: 12
        CheckBoxRow { label: "Off" }
        CheckBoxRow { label: "On"; checked: true }
        CheckBoxRow { label: "Some"; tristate: true; selection: 2; total: 5 }
        CheckBoxRow { label: "All"; tristate: true; selection: 5; total: 5 }
    }
    Row {
        spacing: 12
        CheckBoxRow { label: "Disabled"; enabled: false; checked: true }
        CheckBoxRow { label: "Disabled some"; enabled: false; tristate: true; selection: 1; total: 3 }
    }
}
