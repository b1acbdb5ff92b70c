import QtQuick 2.12
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// The document under review: its identifier, creation and last change.
Rectangle {
    id: root

    property var document
    property int messageMargin: 15
    property color infoTextColor: "#333"

    readonly property bool hasCreationDate: document ? DateUtils.isValidDate(document.creation_date) : false

    function dateTimeText(d) {
        if (!DateUtils.isValidDate(d))
            return "---"
        return d.toLocaleDateString(Qt.locale(), Locale.ShortFormat) + " " + d.toLocaleTimeString(Qt.locale(), "hh:mm:ss")
    }
    function personText(person) {
        return person ? person.first_name + " " + person.last_name : ""
    }

    width: 700
    height: column.height + 2 * messageMargin
    radius: 4
    color: "#bbb"

    ButtonSet02 {
        x: 20
        y: 20
        width: 40
        height: 40
        radius: 20
        imageSource: "qrc:/LMV_Common/images/info.png"
        colorOn: "white"
        invertMask: true
        borderOn: false
        tooltipEnabled: false
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 100
        anchors.rightMargin: 20
        anchors.topMargin: 20
        spacing: 4

        Item {
            Layout.fillWidth: true
            height: 40
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Document")
                textFormat: Text.PlainText
                color: "white"
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 30
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "white" }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 4

            TextNormal { text: qsTr("Document ID:"); font.bold: true; color: root.infoTextColor }
            TextEditCopy {
                objectName: "documentId"
                text: root.hasCreationDate ? root.document.getIdDate() : "---"
                textToCopy: text
                color: root.infoTextColor
            }
            TextNormal { text: qsTr("Created on:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "createdOn"
                text: root.document ? root.dateTimeText(root.document.creation_date) : "---"
                color: root.infoTextColor
            }
            TextNormal { text: qsTr(" by:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "createdBy"
                Layout.preferredWidth: 350
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: root.personText(root.document ? root.document.creator : null)
                color: root.infoTextColor
            }
            TextNormal { text: qsTr("Modified last on :"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "modifiedOn"
                text: root.document ? root.dateTimeText(root.document.modification_date) : "---"
                color: root.infoTextColor
            }
            TextNormal { text: qsTr(" by:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "modifiedBy"
                Layout.preferredWidth: 350
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: root.personText(root.document ? root.document.lastModifier : null)
                color: root.infoTextColor
            }
        }
    }
}
