import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0

// The settings screen: the general settings and one tab per plug-in with the plug-in's own
// settings screen. Leaving a tab saves it first; nothing is saved otherwise.
Item {
    id: settingsScreen
    objectName: "settingsScreen"

    readonly property var plugins: typeof pluginManager !== "undefined" && pluginManager.plugins !== undefined ? pluginManager.plugins : []
    property alias contentLoader: contentLoader

    // Saves the tab, then runs `action`. A save that fails keeps the tab and what was typed, says
    // why and leaves without saving only when the operator answers Yes.
    function leave(action) {
        var item = contentLoader.item
        if (!item || typeof item.saveCurrentSettings !== "function" || item.saveCurrentSettings() !== false) {
            action()
            return
        }
        var reason = typeof item.saveError === "string" && item.saveError !== "" ? item.saveError + "\n" : ""
        saveFailedDialog.ask(qsTr("Settings not saved"), qsTr("The settings were not saved.") + "\n" + reason
                             + qsTr("Leave without saving them?"), 3, action)
    }

    // Logout and Quit leave the screen as the Home button does.
    function saveBeforeLeaving(action) {
        leave(action)
    }

    function goHome() {
        leave(function() { mainItem.showDashboardScreen() })
    }

    function showGeneral() {
        leave(function() {
            contentLoader.sourceComponent = undefined
            contentLoader.source = "GeneralSettings.qml"
        })
    }

    function showPlugin(index) {
        leave(function() { contentLoader.source = plugins[index].getPluginSettingsQMLFile() })
    }

    Component.onCompleted: contentLoader.source = "GeneralSettings.qml"

    GlobalStyle { id: lmvGlobalStyle }

    Rectangle {
        anchors.fill: parent
        color: "#eaeaea"
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: 40
        color: "black"
        ButtonSet02 {
            id: homeButton
            objectName: "homeButton"
            width: 40
            height: 40
            borderOn: false
            imageSource: "qrc:/LMV_Common/images/home.png"
            tooltipText: qsTr("Home")
            onClicked: settingsScreen.goHome()
        }
        Text {
            anchors.left: homeButton.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Settings Manager")
            color: "#dddddd"
            font.bold: true
            font.pixelSize: 14
        }
    }

    Column {
        id: tabColumn
        anchors.top: topBar.bottom
        anchors.topMargin: 10
        x: 10
        spacing: 10
        ButtonSet02 {
            objectName: "generalTab"
            width: 64
            height: 64
            imageSource: "qrc:/LMV_Common/images/settings-64.png"
            tooltipText: qsTr("General settings")
            onClicked: settingsScreen.showGeneral()
        }
        Repeater {
            model: settingsScreen.plugins
            Rectangle {
                objectName: "pluginTab" + index
                width: 64
                height: 64
                radius: 6
                color: modelData.getPluginName() === "Orvella" ? lmvGlobalStyle.carIconColor
                     : modelData.getPluginName() === "Tesmira" ? lmvGlobalStyle.fmdIconColor : lmvGlobalStyle.colorOff
                border.color: pluginArea.containsMouse ? "white" : "transparent"
                Image {
                    anchors.fill: parent
                    anchors.margins: 6
                    source: "image://plugins/" + index
                    sourceSize: Qt.size(104, 104)
                    fillMode: Image.PreserveAspectFit
                }
                MouseArea {
                    id: pluginArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: settingsScreen.showPlugin(index)
                }
                ToolTip.visible: pluginArea.containsMouse
                ToolTip.text: modelData.getPluginName()
            }
        }
    }

    Rectangle {
        anchors.top: topBar.bottom
        anchors.left: tabColumn.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: "#FFDCDCDC"
        Loader {
            id: contentLoader
            objectName: "settingsContent"
            anchors.fill: parent
        }
    }

    RegistryDialog {
        id: saveFailedDialog
        objectName: "saveFailedDialog"
    }

    LMVDialog {
        id: confirmDeleteDialog
        objectName: "confirmDeleteDialog"
        icon: 2
        title: qsTr("Restore default setting?")
        text: qsTr("Are you sure you want to restore the default settings?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: {
            if (contentLoader.item && typeof contentLoader.item.loadDefaultSettings === "function")
                contentLoader.item.loadDefaultSettings()
        }
    }
}
