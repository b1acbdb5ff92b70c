import QtQuick 2.15

// The notice over an analysis screen's video while the plug-in measures nothing (or leaves a value
// missing): it says why, once, for as long as it lasts. `reason` is the plug-in's text, empty when
// there is nothing to say; the screen keeps it from the plug-in's missingReasonChanged.
Rectangle {
    id: notice

    property string reason: ""
    readonly property string text: noticeText.text

    visible: reason !== ""
    z: 10
    width: Math.min(Math.ceil(metrics.advanceWidth) + 26, parent ? parent.width - 20 : Math.ceil(metrics.advanceWidth) + 26)
    height: noticeText.implicitHeight + 12
    radius: 4
    color: "#CC000000"
    border.color: "#FFD400"
    border.width: 1

    TextMetrics {
        id: metrics
        font: noticeText.font
        text: notice.reason
    }

    Text {
        id: noticeText
        anchors.centerIn: parent
        width: notice.width - 24
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#FFD400"
        font.pixelSize: 14
        textFormat: Text.PlainText
        text: notice.reason
    }
}
