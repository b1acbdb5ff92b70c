import QtQuick 2.15
import LMVCommon 1.0

// The editor of a carotid settings area: a title, the inputs (children) and the "Cancel" and
// "Save" buttons. "Save" is disarmed while saveDisarmed; its clicks then only say why. Return in an
// input is Save.
Rectangle {
    id: box

    property string title
    property bool saveDisarmed: false
    // What the inputs expect, shown above the editor while what was typed is refused.
    property string hint: ""
    default property alias content: inputs.data
    readonly property alias saveButton: saveButton

    signal cancelled()
    signal saved()

    // Return (or Enter) in an input confirms as Save does, when Save may act.
    function confirm() {
        if (!saveDisarmed)
            saved()
    }
    Keys.onReturnPressed: confirm()
    Keys.onEnterPressed: confirm()

    color: "#EE101010"
    border.width: 1
    border.color: lmvGlobalStyle.colorOn
    radius: 4

    Text {
        id: titleText
        x: 8
        y: 4
        textFormat: Text.PlainText
        text: box.title
        color: "white"
        font.family: lmvGlobalStyle.textTitle1FontFamily
        font.pixelSize: 13
    }
    // Above the editor, as the sensitivity strip stands above its area.
    Rectangle {
        anchors.bottom: parent.top
        anchors.bottomMargin: 2
        width: parent.width
        height: 24
        radius: 4
        color: "#EE101010"
        border.width: 1
        border.color: "#FFCC66"
        visible: box.visible && box.hint !== ""
        Text {
            objectName: "editorHint"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            text: box.hint
            elide: Text.ElideRight
            color: "#FFCC66"
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: 12
        }
    }

    Row {
        id: inputs
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.top: titleText.bottom
        anchors.topMargin: 8
        spacing: 6
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: inputs.verticalCenter
        spacing: 6
        ButtonSet02 {
            objectName: "cancelEditButton"
            width: 28; height: 28
            imageSource: "qrc:/LMV_Common/images/close.png"
            tooltipText: qsTr("Cancel")
            onClicked: box.cancelled()
        }
        ButtonSet02 {
            id: saveButton
            objectName: "saveEditButton"
            width: 28; height: 28
            imageSource: "qrc:/LMV_Common/images/ok.png"
            tooltipText: qsTr("Save")
            disarmed: box.saveDisarmed
            onClicked: box.saved()
        }
    }
}
