import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// A page of the study-creation wizard: its title (shown in the wizard's status bar), an optional
// Back button, its content, and its information box while the wizard's information button is
// toggled (`infoShown` of the wizard, reached through its scope).
Item {
    id: page

    property string pageName: ""
    property string title: ""
    property string info: ""
    property bool showBack: true
    default property alias content: area.data

    signal back()

    Item {
        id: area
        anchors.fill: parent
        anchors.topMargin: 60
    }

    ButtonSet02 {
        objectName: "backButton"
        x: 10
        y: 10
        width: 40
        height: 40
        visible: page.showBack
        imageSource: "qrc:/LMV_Common/images/previous.png"
        tooltipText: qsTr("Back")
        onClicked: {
            page.back()
            stack.pop()
        }
    }

    WarningMessage {
        objectName: "pageInfo"
        anchors.fill: parent
        visible: page.info !== "" && typeof infoShown !== "undefined" && infoShown
        z: 10
        info: true
        accentColor: "white"
        message: "INFO"
        // The box shows plain text: line breaks of the texts become new lines.
        content: page.info.replace(/<br>/g, "\n")
    }
}
