import QtQuick 2.3
import QtQuick.Controls 2.5
import LMVCommon 1.0

// The saved documents of the current study of a module, each with its type, date, identifier and
// tags: one opens in the review window (after asking whether to drop unsaved data), or is deleted
// after a confirmation.
Popup {
    id: root

    property var modality_
    property bool isCineloop_: false
    property var plugin_
    property int buttonSize: 30
    property int sectionPadding: sectionPaddingVisible ? gs.popup_sectionPadding : 0
    property bool sectionPaddingVisible: false
    property bool cornersVisible: false

    readonly property color screenColorOn: typeof colorOn !== "undefined" ? colorOn : gs.colorOn
    readonly property var study: plugin_ ? plugin_.currentStudy : null
    // The stored documents of the study (a badge shows their number before the list is ever
    // opened): one being saved counts once it is stored.
    readonly property int documentCount: study ? ReviewUtils.storedDocuments(study.documents).length : 0

    function documents() {
        return study ? ReviewUtils.storedDocuments(study.documents) : []
    }

    function listSavedDocuments() {
        documentModel.clear()
        var list = documents()
        console.log("num documents: " + list.length)
        for (var i = 0; i < list.length; ++i) {
            console.log("document: " + list[i].getIdDate())
            documentModel.append({ name: list[i] })
        }
    }

    function screenDataSaved() {
        return typeof isDataSaved === "function" ? isDataSaved() : true
    }

    function openDocument(index) {
        console.log("selected idx = " + index)
        if (screenDataSaved()) {
            closeAndReviewFunction2(index)
        } else {
            discardDialog.idx = index
            discardDialog.open()
        }
    }

    function closeAndReviewFunction2(i) {
        console.log("close and review function")
        var list = documents()
        if (i < 0 || i >= list.length)
            return
        var document = list[i]
        if (isCineloop_ && typeof player !== "undefined" && player && player.isPlaying())
            player.pause()
        var component = typeof mainItem !== "undefined" && mainItem ? mainItem.reviewComponent : null
        if (component && component.status === Component.Ready) {
            var window = component.createObject(mainItem, {
                currentPlugin: modality_,
                currentDocument: document,
                currentFile: plugin_.getPluginReviewQMLFile(document.getDocumentType()),
                currentStudy: study,
                bShowHomeButton: false,
                // Read by the review window on a worker: a long examination opens without a pause.
                readDocument: true
            })
            // The list has done its part: left open (modal) under the review window, it took the
            // first click on the screen once the review was closed.
            if (window) {
                root.close()
                window.show()
            }
        } else {
            console.log(component ? component.errorString() : "no review window")
        }
    }

    function askDelete(document) {
        deleteDialog.document = document
        deleteDialog.open()
    }

    modal: true
    padding: 0
    width: 440
    height: parent ? parent.height - gs.popup_window_vertical_padding : 600
    topMargin: 70
    leftMargin: parent ? parent.width - width - 70 : 0

    GlobalStyle { id: gs }
    DocumentUtils { id: docUtils }

    Overlay.modal: Rectangle { color: gs.bgDimColor }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: gs.fadeIn } }
    background: Rectangle { color: "black"; border.color: gs.colorOn }

    ListModel { id: documentModel }

    LMVDialog {
        id: discardDialog
        objectName: "discardDialog"
        property int idx: -1
        parent: root.parent ? root.parent.Overlay.overlay : null
        title: qsTr("Discard data?")
        text: qsTr("There are unsaved data. Are you sure you want to discard unsaved data?")
        icon: gs.iconWarning
        standardButtons: gs.buttonYes | gs.buttonNo
        onYes: {
            close()
            root.closeAndReviewFunction2(idx)
        }
        onNo: close()
    }

    LMVDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property var document
        parent: root.parent ? root.parent.Overlay.overlay : null
        title: qsTr("Document deletion confirmation")
        text: qsTr("Are you sure you want to delete the document?")
        icon: gs.iconQuestion
        standardButtons: gs.buttonYes | gs.buttonNo
        onYes: {
            console.log("document '" + document.getIdDate() + "' deletion")
            docUtils.deleteDoc(root.study, document.id)
            root.listSavedDocuments()
            close()
        }
        onNo: close()
    }

    Column {
        anchors.fill: parent
        anchors.margins: gs.popup_margins
        spacing: gs.popup_vertical_padding

        ButtonSet02 {
            width: 50
            height: 50
            imageSource: "qrc:/LMV_Common/images/document.png"
            imageScale: 0.6
            tooltipEnabled: false
            borderOn: false
        }

        Item {
            id: listSection
            width: parent.width
            height: parent.height - 50 - gs.popup_vertical_padding

            MouseArea { id: sectionHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            Corners { anchors.fill: parent; anchors.margins: -5; dim: 10; visible: root.cornersVisible; colorTrigger: sectionHover.containsMouse }

            Row {
                id: title
                spacing: 6
                height: 14
                Rectangle {
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    color: sectionHover.containsMouse ? gs.colorOn : gs.colorOff
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("DOCUMENT LIST")
                    textFormat: Text.PlainText
                    font.family: gs.textNormalFontFamily
                    font.pixelSize: 12
                    color: sectionHover.containsMouse ? gs.colorOn : "#999"
                }
            }

            ListView {
                id: list
                objectName: "documentList"
                anchors.top: title.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: root.sectionPadding
                clip: true
                spacing: 5
                snapMode: ListView.SnapToItem
                model: documentModel

                ScrollBar.vertical: ScrollBar {
                    id: bar
                    policy: bar.size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    contentItem: Rectangle {
                        implicitWidth: 6
                        radius: 3
                        color: bar.pressed ? "#44ffffff" : (bar.hovered ? "#33ffffff" : "#22ffffff")
                    }
                    background: Rectangle { implicitWidth: 6; color: "#22ffffff" }
                }

                delegate: Rectangle {
                    id: element
                    readonly property var document: model.name
                    readonly property bool over: elementArea.containsMouse || openButton.hovered || deleteButton.hovered
                    readonly property var tags: tagsFilter.getAssociatedTags(String(document.id))

                    width: list.width - (list.contentHeight > list.height ? 20 : 0)
                    height: texts.height + 20
                    color: "transparent"
                    border.width: 1
                    border.color: deleteButton.hovered ? "red" : (over ? root.screenColorOn : "#333")

                    Rectangle {
                        anchors.fill: parent
                        color: deleteButton.hovered ? Qt.rgba(1, 0, 0, 0.1)
                                                    : (element.over ? Qt.rgba(root.screenColorOn.r, root.screenColorOn.g, root.screenColorOn.b, 0.1)
                                                                    : "transparent")
                    }

                    MouseArea {
                        id: elementArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: root.openDocument(index)
                    }

                    ButtonSet02 {
                        id: openButton
                        objectName: "openButton"
                        anchors.left: parent.left
                        width: root.buttonSize
                        height: parent.height
                        visible: element.over
                        borderOn: false
                        imageSource: "qrc:/LMV_Common/images/ok.png"
                        tooltipText: qsTr("Open the document")
                        colorOn: element.over && !deleteButton.hovered ? root.screenColorOn : "#555"
                        colorHovered: root.screenColorOn
                        onClicked: root.openDocument(index)
                    }

                    Column {
                        id: texts
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: root.buttonSize + 5
                        anchors.rightMargin: root.buttonSize + 5
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            objectName: "documentType"
                            text: element.document.getDocumentType()
                            textFormat: Text.PlainText
                            font.family: gs.textNormalFontFamily
                            color: "white"
                            font.pixelSize: gs.table_TextPixelSize
                        }
                        Text {
                            text: DateUtils.isValidDate(element.document.creation_date)
                                  ? element.document.creation_date.toLocaleDateString(Qt.locale(), Locale.ShortFormat) + " "
                                    + element.document.creation_date.toLocaleTimeString(Qt.locale(), "hh:mm:ss")
                                  : "---"
                            textFormat: Text.PlainText
                            font.family: gs.textNormalFontFamily
                            color: "white"
                            font.pixelSize: gs.table_TextPixelSize
                        }
                        Text {
                            text: element.document.getIdDate()
                            textFormat: Text.PlainText
                            font.family: gs.textNormalFontFamily
                            color: "white"
                            font.pixelSize: gs.table_TextPixelSize
                        }
                        Row {
                            height: 18
                            spacing: 10
                            Repeater {
                                model: element.tags
                                Rectangle {
                                    width: tagName.width + 8
                                    height: 18
                                    color: modelData.id < 0 ? "steelblue" : "gray"
                                    Text {
                                        id: tagName
                                        x: 4
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData.name
                                        textFormat: Text.PlainText
                                        font.family: gs.textNormalFontFamily
                                        color: "white"
                                        font.pixelSize: gs.table_TextPixelSize - 2
                                    }
                                }
                            }
                        }
                    }

                    ButtonSet02 {
                        id: deleteButton
                        objectName: "deleteButton"
                        anchors.right: parent.right
                        width: root.buttonSize
                        height: parent.height
                        visible: element.over
                        borderOn: false
                        imageSource: "qrc:/LMV_Common/images/cancel.png"
                        tooltipText: qsTr("Delete the document")
                        colorOn: deleteButton.hovered && !openButton.hovered ? "red" : "#555"
                        colorHovered: "red"
                        onClicked: root.askDelete(element.document)
                    }
                }
            }
        }
    }
}
