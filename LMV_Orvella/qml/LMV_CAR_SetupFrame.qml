import QtQuick 2.15
import LMVCommon 1.0

// The frame of a carotid setup panel: "Previous" and "Next" around the pages. The panel (child)
// offers currentPage, pageCount, pageValid, pageEditing, lockedIn, next() and previous(). A
// disarmed "Next" says why the page cannot be left.
Rectangle {
    id: frame

    property Item panel: null
    default property alias content: holder.data
    readonly property alias lockedMessage: lockedMessage

    color: "#DD000000"
    height: 75

    ButtonSet02 {
        id: previousButton
        objectName: "previousButton"
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 55; height: 55
        imageSource: "qrc:/LMV_Common/images/previous.png"
        tooltipText: qsTr("Previous")
        visible: frame.panel !== null && frame.panel.currentPage > 0
        disarmed: frame.panel !== null && frame.panel.pageEditing
        onClicked: frame.panel.previous()
    }

    Item {
        id: holder
        anchors.left: previousButton.right
        anchors.right: nextButton.left
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: false
    }

    ButtonSet02 {
        id: nextButton
        objectName: "nextButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 55; height: 55
        imageSource: "qrc:/LMV_Common/images/next.png"
        tooltipText: qsTr("Next")
        // A panel whose pages are not all offered says itself when there is a next one.
        visible: frame.panel !== null && (frame.panel.nextShown !== undefined ? frame.panel.nextShown
                                                                              : frame.panel.currentPage < frame.panel.pageCount - 1)
        disarmed: frame.panel !== null && !frame.panel.pageValid
        onClicked: frame.panel.next()
        onDisarmedClicked: lockedMessage.visible = true
    }

    WarningMessage {
        id: lockedMessage
        objectName: "lockedMessage"
        parent: frame.parent
        anchors.centerIn: parent
        info: true
        visible: false
        message: "INFO"
        content: frame.panel ? frame.panel.lockedIn : ""
        // Once nothing keeps the page, nothing is left to say: the box goes by itself.
        onContentChanged: if (content === "") visible = false
        z: 1000
        MouseArea {
            anchors.fill: parent
            onClicked: lockedMessage.visible = false
        }
    }
}
