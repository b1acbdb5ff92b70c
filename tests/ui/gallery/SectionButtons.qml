import QtQuick 2.15
import LMVCommon 1.0

GallerySection {
    title: "Buttons and small controls"

    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: ["settings-64", "ok", "cancel", "info", "warning", "question", "save", "discard",
                    "new", "eye", "player-stop", "MD-Up", "MD-Down"]
            ButtonSet02 {
                width: 40
                height: 40
                imageSource: "qrc:/LMV_Common/images/" + modelData + ".png"
                tooltipText: modelData
            }
        }
    }
    Row {
        spacing: 6
        ButtonSet02 { width: 40; height: 40; disarmed: true; tooltipText: "disarmed" }
        ButtonSet02 { width: 40; height: 40; valid: false; imageSource: "qrc:/LMV_Common/images/warning.png" }
        ButtonSet02 { width: 40; height: 40; enabled: false }
        ButtonSet02 { width: 40; height: 40; viewBadge: true; badgeValue: "12"; imageSource: "qrc:/LMV_Common/images/eye.png" }
        Rectangle {
            width: 96
            height: 44
            color: "#FFE8E8E8"
            Row {
                anchors.centerIn: parent
                spacing: 6
                ButtonSet02_archive { imageSource: "qrc:/LMV_Common/images/save.png" }
                ButtonSet02_archive { imageSource: "qrc:/LMV_Common/images/discard.png"; enabled: false }
            }
        }
    }
    Row {
        spacing: 6
        TextButton { textButton: "Export" }
        TextButton { width: 200; split: true; label: "Diameter"; unit_measure: "[mm]"; text: "6.42" }
    }
    Row {
        spacing: 6
        TextButton { width: 140; height: 40; splitH: true; label: "Area"; unit_measure: "[mm<sup>2</sup>]"; text: "12.8" }
        Item {
            width: 100
            height: 40
            ButtonLabel { bt_label: "ButtonLabel"; toolTip: "A label button" }
        }
    }
    Row {
        spacing: 10
        Item { width: 50; height: 30; SwitchAd { trigger: false; tooltipText: "off" } }
        Item { width: 50; height: 30; SwitchAd { trigger: true; tooltipText: "on" } }
        VarControl {
            container: QtObject { property real gain: 1.5; property bool active: true }
            varToControl: "gain"
            label: "gain"
            valueFixed: 2
            showValue: true
            showControls: true
        }
    }
    Row {
        spacing: 16
        AppIcon { plugin: typeof fakePlugin !== "undefined" ? fakePlugin : null; animation: true }
        Item {
            width: 60
            height: 50
            Corners { anchors.fill: parent; anchors.margins: 6; dim: 10; colorTrigger: true }
        }
        Item {
            width: 60
            height: 50
            Corners { anchors.fill: parent; anchors.margins: 12; dim: 8; cutMode: true; editingTrigger: true }
        }
        RoundProgressBar { anchors.verticalCenter: parent.verticalCenter; pageNumber: 4; currentPage: 1 }
    }
}
