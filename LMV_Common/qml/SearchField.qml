import QtQuick 2.12
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

// The search box of the archive and registry panels: `changed` one second after the first key of
// a burst of typing (later keys do not push it back), so a list is not rebuilt on every key.
Rectangle {
    id: root

    property string placeHolderText: qsTr("search...")
    property color accentColor: "#327fdf"
    property alias text: field.text

    signal changed()

    width: 250
    height: 40
    color: "#eeeeee"
    border.width: 1
    border.color: field.activeFocus ? accentColor : "#bbbbbb"

    ButtonSet02_archive {
        id: searchIcon
        width: 30
        height: 30
        anchors.left: parent.left
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        enabled: false
        borderOn: false
        borderDisabledColor: "transparent"
        tooltipText: qsTr("Search")
        imageSource: "qrc:/LMV_Common/images/zoom.png"
    }

    TextField {
        id: field
        objectName: "searchText"
        anchors.left: searchIcon.right
        anchors.right: clearButton.left
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        placeholderText: root.placeHolderText
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: lmvGlobalStyle.textNormalSize
        style: TextFieldStyle {
            textColor: root.enabled ? "#333333" : lmvGlobalStyle.disabledTextColor
            background: Rectangle {
                implicitWidth: 100
                implicitHeight: lmvGlobalStyle.textNormalSize + 8
                color: "#FFEEEEEE"
            }
        }
        onTextChanged: {
            if (!timer.running)
                timer.start()
        }
    }

    ButtonSet02_archive {
        id: clearButton
        objectName: "clearButton"
        width: 16
        height: 16
        radius: 8
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        visible: field.text !== ""
        borderOn: false
        borderEnabledColor: "transparent"
        tooltipText: qsTr("Clear")
        imageSource: "qrc:/LMV_Common/images/close.png"
        onClicked: field.text = ""
    }

    Timer {
        id: timer
        interval: 1000
        repeat: false
        onTriggered: root.changed()
    }
}
