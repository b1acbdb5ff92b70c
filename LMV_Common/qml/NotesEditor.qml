import QtQuick 2.3
import QtQuick.Controls 2.5
import LMVCommon 1.0

// The notes of a document: read-only until clicked (for operators who may write the archive),
// at most 250 characters; closing keeps an edit, the cancel button drops it. Saving the document
// is the opener's business: modified_notes tells whether the notes changed.
Popup {
    id: root

    property var document
    property string noteBeforeEdit: ""
    property bool modified_notes: false
    property int numChr: 0
    property int sectionPadding: sectionPaddingVisible ? gs.popup_sectionPadding : 0
    property bool sectionPaddingVisible: false
    property bool squareVisible: true
    property bool cornersVisible: false
    property bool notesHovered: textHover.containsMouse || scrollBar.hovered
    readonly property bool editing: !notesArea.readOnly
    readonly property int maxChars: 250

    function canWrite() {
        var user = authenticationManager.getLoggedUser()
        return !!user && user.canWriteArchives()
    }

    function goEdit() {
        if (!canWrite())
            return
        noteBeforeEdit = notesArea.text
        notesArea.readOnly = false
        notesArea.forceActiveFocus()
        clickArea.enabled = false
    }

    function cancelNotes() {
        notesArea.text = document ? document.notes : ""
        noteBeforeEdit = ""
        notesArea.readOnly = true
        clickArea.enabled = true
    }

    // Marks the notes modified only when the text differs from the document's.
    function updateNotes(text) {
        if (document && document.notes !== text) {
            document.notes = text
            modified_notes = true
        }
        noteBeforeEdit = ""
        notesArea.readOnly = true
        clickArea.enabled = true
    }

    modal: true
    padding: 0
    width: 700
    height: 450
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    GlobalStyle { id: gs }

    Overlay.modal: Rectangle { color: gs.bgDimColor }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: gs.fadeIn } }
    background: Rectangle { color: "black"; border.color: gs.colorOn }

    onAboutToShow: notesArea.text = document ? document.notes : ""
    onAboutToHide: updateNotes(notesArea.text)

    Column {
        anchors.fill: parent
        anchors.margins: gs.popup_margins
        spacing: gs.popup_vertical_padding

        ButtonSet02 {
            width: 50
            height: 50
            imageSource: "qrc:/LMV_Common/images/note.png"
            imageScale: 0.5
            tooltipEnabled: false
            borderOn: false
        }

        Item {
            width: parent.width
            height: 14
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    visible: root.squareVisible
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.notesHovered || root.editing ? gs.colorOn : gs.colorOff
                }
                Text {
                    text: qsTr("NOTES")
                    textFormat: Text.PlainText
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: 12
                    color: root.notesHovered || root.editing ? gs.colorOn : "#999"
                }
            }
            Text {
                objectName: "counter"
                anchors.right: cancelButton.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: root.editing
                text: root.maxChars - root.numChr
                color: gs.colorOn
                font.pixelSize: 12
            }
            ButtonSet02 {
                id: cancelButton
                objectName: "cancelButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 25
                height: 25
                visible: root.editing
                imageSource: "qrc:/LMV_Common/images/cancel.png"
                tooltipText: qsTr("Cancel")
                onClicked: root.cancelNotes()
            }
        }

        Rectangle {
            id: frame
            width: parent.width
            height: 220
            color: "transparent"
            border.width: 1
            border.color: !root.canWrite() ? gs.colorOff
                                          : (root.editing ? "red" : (root.notesHovered ? gs.colorOn : gs.colorOff))

            Corners { anchors.fill: parent; anchors.margins: -5; dim: 10; visible: root.cornersVisible; colorTrigger: root.notesHovered }

            ScrollView {
                id: scroll
                anchors.fill: parent
                anchors.margins: 10 + root.sectionPadding
                height: 200
                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                    policy: ScrollBar.AlwaysOn
                    contentItem: Rectangle {
                        implicitWidth: 6
                        radius: 3
                        color: scrollBar.pressed ? "#999" : (scrollBar.hovered ? "#777" : "#555")
                    }
                }
                TextArea {
                    id: notesArea
                    objectName: "notesArea"
                    readOnly: true
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    color: "white"
                    background: Rectangle { color: "black" }
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: gs.textNormalSize
                    onTextChanged: {
                        root.numChr = length
                        if (length > root.maxChars)
                            remove(root.maxChars, length)
                    }
                }
            }

            MouseArea {
                id: textHover
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
            MouseArea {
                id: clickArea
                objectName: "clickArea"
                anchors.fill: parent
                onClicked: root.goEdit()
            }
        }
    }
}
