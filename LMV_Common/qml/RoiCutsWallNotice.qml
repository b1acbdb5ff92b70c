import QtQuick 2.15

// The notice over an analysis screen's video while the ROI's top or bottom edge runs through a
// vessel wall: the plug-in measures nothing then, and this says why, once, for as long as it
// lasts (the screen sets `shown` when the plug-in tells it that changed).
Rectangle {
    id: notice

    property bool shown: false
    readonly property string text: noticeText.text

    visible: shown
    z: 10
    width: noticeText.implicitWidth + 24
    height: noticeText.implicitHeight + 12
    radius: 4
    color: "#CC000000"
    border.color: "#FFD400"
    border.width: 1

    Text {
        id: noticeText
        anchors.centerIn: parent
        color: "#FFD400"
        font.pixelSize: 14
        textFormat: Text.PlainText
        text: qsTr("No measurement: the ROI's top or bottom edge runs through a wall. Move the ROI so that it holds both walls.")
    }
}
