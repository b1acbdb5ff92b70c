import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import LMVShell 1.0
import Brivane 1.0
import "shellLogic.js" as ShellLogic

// The dashboard: one tile per analysis plug-in, the menu buttons, the logged operator, and the
// external input command of the exchange folder.
Item {
    id: dashboard
    objectName: "dashboard"

    readonly property bool partnerEdition: settingsManager.getConfigSettingValue("KELDOR_LOGO") === true
    readonly property bool uiConnect: settingsManager.getConfigSettingValue("KELDOR_UI_CONNECT") === true
    readonly property real scaleY: height / 686
    property var grabberDevices: []
    // Null again once the wizard has closed (it destroys itself).
    property QtObject newStudyWindow: null
    readonly property var shellPlugins: typeof pluginManager !== "undefined" ? pluginManager : null

    GlobalStyle { id: lmvGlobalStyle }

    InputCommandProcessor { id: inputCommandProcessor }
    InputCommandRunner {
        id: runner
        pluginManager: dashboard.shellPlugins
    }

    function openNewStudy(plugin) {
        if (!ShellLogic.canCreateStudy(authenticationManager)) {
            cannotCreateDialog.open()
            return
        }
        if (!mainItem.screenAvailable(mainItem.newStudyWindowFile)) {
            console.info("Screen not available in this build: " + mainItem.newStudyWindowFile)
            mainItem.screenMissing(mainItem.newStudyWindowFile, plugin ? plugin.getPluginName() : "")
            return
        }
        if (wizardIncubator)
            return
        var component = Qt.createComponent(mainItem.newStudyWindowFile)
        if (component.status !== Component.Ready) {
            console.info(component.errorString())
            return
        }
        // The wizard is a large window: it is made in pieces between the dashboard's frames and
        // shown once complete (a second click meanwhile opens no second one).
        var incubator = component.incubateObject(dashboard, { "newStudy": true, "plugin": plugin })
        if (!incubator) {
            console.info("The study wizard could not be made")
            return
        }
        wizardIncubator = incubator
        var made = function(status) {
            if (status === Component.Loading || status === Component.Null)
                return
            wizardIncubator = null
            if (status !== Component.Ready || !incubator.object) {
                console.info("The study wizard could not be made")
                return
            }
            newStudyWindow = incubator.object
            newStudyWindow.show()
        }
        if (incubator.status === Component.Loading)
            incubator.onStatusChanged = made
        else
            made(incubator.status)
    }
    property var wizardIncubator: null

    function openArchive() {
        if (ShellLogic.canOpenArchive(authenticationManager))
            mainItem.loadScreen(mainItem.archiveScreen, { "highlightLast": false })
        else
            operationNotAllowed.open()
    }

    function openSettings() {
        if (ShellLogic.canOpenSettings(authenticationManager))
            mainItem.loadScreen(mainItem.settingsScreen)
        else
            operationNotAllowed.open()
    }

    // The external command of the exchange folder.
    function loadCommand() {
        runCommand(inputCommandProcessor.processInputCommand())
    }

    function runCommand(command) {
        var kind = command["Command"]
        if (kind === "ERROR") {
            errorInputCommand.detailedText = command["ErrorString"]
            errorInputCommand.open()
        } else if (kind === "REVIEW") {
            runReview(command)
        } else if (kind === "ANALYSIS") {
            runAnalysis(command)
        }
    }

    function runReview(command) {
        var found = runner.prepareReview(command)
        if (!found.study) {
            if (runner.denied)
                operationNotAllowed.open()
            return
        }
        if (!mainItem.reviewComponent || mainItem.reviewComponent.status !== Component.Ready) {
            console.info("reviewComponent not ready! " + (mainItem.reviewComponent ? mainItem.reviewComponent.errorString() : ""))
            return
        }
        var window = mainItem.reviewComponent.createObject(mainItem, {
            "currentFile": found.reviewFile, "currentStudy": found.study,
            "currentPlugin": found.plugin, "currentDocument": found.document })
        if (window)
            window.show()
    }

    function showCreationError(detail) {
        errorCreating2.detailedText = detail
        errorCreating2.open()
    }

    function runAnalysis(command) {
        if (!runner.prepareAnalysis(command)) {
            if (runner.denied)
                cannotCreateDialog.open()
            else
                showCreationError(runner.errorText)
            return
        }
        var plugin = runner.plugin
        studyCreationDialog2.canBeAborted = runner.canAbort
        studyCreationDialog2.init()
        studyCreationDialog2.open()
        plugin.studyCreateComplete.connect(creationComplete)
        plugin.studyProgress.connect(studyCreationDialog2.setProgress)
        studyCreationDialog2.onAbort.connect(plugin.processAborted)
        if (!runner.startAnalysis()) {
            console.info("study creation failed")
            plugin.studyCreateComplete.disconnect(creationComplete)
            disconnectProgress(plugin)
            showCreationError("ERROR " + plugin.studyCreationErrorNumber() + ": " + plugin.studyCreationErrorString())
            return
        }
        console.info("study creation succeded")
        settingsManager.clearLastProtocols()
    }

    function disconnectProgress(plugin) {
        plugin.studyProgress.disconnect(studyCreationDialog2.setProgress)
        studyCreationDialog2.onAbort.disconnect(plugin.processAborted)
        studyCreationDialog2.closeProgressDialog()
    }

    function creationComplete(ok) {
        var plugin = runner.plugin
        plugin.studyCreateComplete.disconnect(creationComplete)
        disconnectProgress(plugin)
        if (!ok) {
            showCreationError("ERROR " + plugin.studyCreationErrorNumber() + ": " + plugin.studyCreationErrorString())
            return
        }
        if (!runner.isGrabber) {
            mainItem.loadScreen(plugin.getPluginAnalysisQMLFile(runner.modality), { "fromVideo": !runner.isImage },
                                plugin.getPluginName())
            return
        }
        var devices = typeof GrabberManager !== "undefined" ? GrabberManager.getAvailableDevices() : []
        var list = []
        for (var i = 0; i < devices.length; ++i) {
            console.info("Found " + devices[i].name + " source: " + devices[i].source)
            list.push({ "name": devices[i].name, "device": devices[i] })
        }
        grabberDevices = list
        if (list.length === 0) {
            showCreationError("ERROR" + ": " + qsTr("the video acquisition device is not connected"))
            return
        }
        var device = list[runner.deviceIndex(runner.grabberIndex, list.length)].device
        runner.prepareLiveFile()
        mainItem.loadScreen(plugin.getPluginLiveAnalysisQMLFile(runner.modality), {
            "grabberDevice": device, "player_type": runner.playerTypeFor(device.id),
            "cropArea": Qt.rect(0, 0, 0, 0) }, plugin.getPluginName())
    }

    Rectangle {
        anchors.fill: parent
        color: "#f8f8f8"
    }

    Rectangle {
        id: band
        width: parent.width
        height: 440 * dashboard.scaleY
        anchors.top: parent.top
        anchors.topMargin: 30 * dashboard.scaleY
        color: "#bbbbbb"

        Rectangle {
            visible: !dashboard.partnerEdition
            width: 140; height: 140; radius: 70
            color: "#f8f8f8"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: -20 * dashboard.scaleY
            Image {
                anchors.centerIn: parent
                width: 80; height: 80
                source: "qrc:/LMV_Common/images/Logo_BRIVANE_Q.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
        Rectangle {
            visible: dashboard.partnerEdition
            width: 300; height: 80
            color: "#f8f8f8"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            Image {
                anchors.centerIn: parent
                width: 260
                source: "qrc:/LMV_Common/images/Logo_KELDOR.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
        Image {
            id: productLogo
            width: 340
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 130 * dashboard.scaleY
            source: dashboard.partnerEdition ? "qrc:/images/harvo_logo.png" : "qrc:/images/lmv_logo.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        Row {
            id: tiles
            objectName: "tiles"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: productLogo.bottom
            anchors.topMargin: 40 * dashboard.scaleY
            spacing: 40
            Repeater {
                id: tileRepeater
                objectName: "tileRepeater"
                model: typeof pluginManager !== "undefined" && pluginManager.plugins !== undefined ? pluginManager.plugins : []
                Item {
                    width: 125
                    height: 125
                    Rectangle {
                        x: 10; y: 10
                        width: 125; height: 125
                        radius: 6
                        color: "#30000000"
                    }
                    DashAppIcon {
                        objectName: "tile" + index
                        app_name: modelData.getPluginName()
                        img_source: "image://plugins/" + index
                        plugin: modelData
                        onClicked: dashboard.openNewStudy(modelData)
                    }
                }
            }
        }
    }

    Row {
        id: menuButtons
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: band.bottom
        anchors.topMargin: 20
        spacing: 15

        DashButton {
            objectName: "loadCommandButton"
            visible: dashboard.uiConnect
            bt_label: qsTr("load command")
            img_source: "qrc:/LMV_Common/images/default_button.png"
            onClicked: dashboard.loadCommand()
        }
        DashButton {
            objectName: "archiveButton"
            bt_label: qsTr("archive")
            img_source: "qrc:/images/archive.png"
            onClicked: dashboard.openArchive()
        }
        // Watches the pointer for the settings button, which gets none while disabled.
        MouseArea {
            id: settingsHover
            width: settingsButton.width
            height: settingsButton.height
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            DashButton {
                id: settingsButton
                objectName: "settingsButton"
                bt_label: qsTr("settings")
                img_source: "qrc:/images/settings.png"
                enabled: authenticationManager.canEditSettings()
                refusal: qsTr("You are not allowed to change the settings")
                pointed: settingsHover.containsMouse
                onClicked: dashboard.openSettings()
            }
        }
        DashButton {
            objectName: "manualButton"
            bt_label: qsTr("manual")
            img_source: "qrc:/images/manual.png"
            onClicked: mainItem.openExternally(htmlManual, "manual")
        }
        DashButton {
            objectName: "exitButton"
            bt_label: qsTr("exit")
            img_source: "qrc:/images/exit.png"
            // The window's quit question, its text made now (a save may be under way).
            onClicked: mainItem.askLeave("quit")
        }
    }

    // The logged operator and the way out.
    Rectangle {
        id: userButton
        objectName: "userButton"
        width: 40; height: 40
        radius: 20
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        color: "#dddddd"
        enabled: logoutAction.enabled
        opacity: enabled ? 1 : 0.5
        clip: true
        Image {
            anchors.fill: parent
            source: authenticationManager.isLoggedIn() ? "image://provider/operators/" + authenticationManager.getLoggedUser().id
                                                      : "image://provider/operators/-1"
            sourceSize: Qt.size(40, 40)
            fillMode: Image.PreserveAspectCrop
        }
        MouseArea {
            id: userArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: userPopup.open()
        }
        ToolTip.visible: userArea.containsMouse
        ToolTip.text: qsTr("Logout")
    }

    Popup {
        id: userPopup
        objectName: "userPopup"
        x: userButton.x + userButton.width - width
        y: userButton.y + userButton.height + 5
        width: 200
        height: 100
        background: Rectangle { color: "#222222"; radius: 6 }
        Column {
            anchors.centerIn: parent
            spacing: 10
            Text {
                objectName: "userName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: authenticationManager.username()
                textFormat: Text.PlainText
                // Light enough on the pop-up's dark grey (at least 4.5:1).
                color: "#aaaaaa"
                font.pixelSize: 16
            }
            Button {
                id: logoutButton
                objectName: "logoutButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Logout")
                flat: true
                hoverEnabled: true
                contentItem: Text {
                    text: logoutButton.text
                    font.pixelSize: 16
                    font.bold: true
                    color: logoutButton.hovered ? lmvGlobalStyle.menuItemColorOn : "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitWidth: 100
                    implicitHeight: 32
                    radius: 4
                    color: logoutButton.down ? "#444444" : "transparent"
                    border.color: "#666666"
                }
                onClicked: {
                    userPopup.close()
                    logoutAction.trigger()
                }
            }
        }
    }

    LMVDialog {
        id: cannotCreateDialog
        objectName: "cannotCreateDialog"
        icon: 2
        title: qsTr("Permission denied")
        text: qsTr("You are not allowed to create new study")
    }
    LMVDialog {
        id: errorInputCommand
        objectName: "errorInputCommand"
        icon: 3
        title: qsTr("Error")
        text: qsTr("An error occurred while executing the input command")
    }
    LMVDialog {
        id: errorCreating2
        objectName: "errorCreating2"
        icon: 3
        title: qsTr("Error")
        text: qsTr("An error occurred while creating the study!")
    }
    LMVDialogWithProgressBar {
        id: studyCreationDialog2
        objectName: "studyCreationDialog2"
        displayedText: qsTr("Creating study ...")
        indeterminateProgressBar: true
    }
}
