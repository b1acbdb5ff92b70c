import QtQuick 2.15
import QtQuick.Controls 2.2
import LMVCommon 1.0

GallerySection {
    title: "Lists and combo boxes"

    Column {
        width: parent.width
        spacing: 4
        CustomListElement { text: "Preset: carotid default"; defaultButton: 1 }
        CustomListElement { text: "Preset: selected"; selected: true; b3Visible: true }
        CustomListElement { text: "Light row"; darkBackground: false; elementIconVisible: true }
    }
    Row {
        spacing: 6
        CustomListElement { viewAsTag: true; idTag: -1; text: "Anterior Left" }
        CustomListElement { viewAsTag: true; idTag: 4; text: "follow-up" }
        CustomListElement { viewAsTag: true; idTag: 5; maxControlWidth: 90; text: "a very long tag name" }
    }
    Row {
        spacing: 8
        ComboBox1 { width_rect: 70; model: ["Left", "Right"] }
        ComboBox1 { width_rect: 70; model: ["Medium"]; modelCombo: "medium" }
        ComboBox1 { width_rect: 70; model: ["Apple"]; modelCombo: "applestyle" }
        ComboBox1 { width_rect: 70; model: ["Off"]; enabled: false }
    }
    Row {
        spacing: 8
        ComboBox3 {
            width: 150
            height: 30
            textRole: "name"
            model: [{ name: "Cine-loop" }, { name: "Single image" }]
            tooltipText: "Modality"
        }
        ExtendedComboBox { width: 150; height: 30; label: "Columns"; model: ["Name", "Date"] }
    }
}
