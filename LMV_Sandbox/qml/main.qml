import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import LMVCommon 1.0
import Brivane 1.0 as Brivane
import "shellLogic.js" as ShellLogic

// The program's only top-level window: menus, window-wide dialogs and one screen at a time in
// mainLoader. Screens reach this window as mainItem and change the screen through the navigation
// functions below.
ApplicationWindow {
    id: mainItem

    property bool enableClose: true
    property var reviewComponent: null
    property var addDocumentWindowComponent: null
    readonly property bool testingVersion: settingsManager.getConfigSettingValue("TESTING_BUILD") === true
    readonly property url makerWebSite: "https://www.brivane.example/"
    readonly property alias logoutActionItem: logoutAction

    // The screens by file. A screen joins the program with its file here and in qml.qrc; until
    // then asking for it logs and keeps the current screen.
    readonly property string loginScreen: "Login.qml"
    readonly property string dashboardScreen: "Dashboard.qml"
    readonly property string archiveScreen: "Archive.qml"
    readonly property string settingsScreen: "Settings.qml"
    readonly property string reviewWindowFile: "ReviewWindow.qml"
    readonly property string addDocumentWindowFile: "AddDocumentWindow.qml"
    readonly property string newStudyWindowFile: "NewStudyWindow.qml"

    title: "Lumevia"
    width: 1024
    height: settingsManager.lowResMonitor ? 686 : 768
    minimumWidth: 1024
    minimumHeight: 686
    visible: true
    font.family: "Arial"

    function screenAvailable(file) {
        return shellSupport.resourceExists(Qt.resolvedUrl(file))
    }

    // Loads a screen into the content area, with initial properties when given. A screen missing
    // from the build is said on screen (with the module that asked for it) and the dashboard shows.
    function loadScreen(file, properties, moduleName) {
        if (!screenAvailable(file)) {
            console.info("Screen not available in this build: " + file)
            screenMissing(file, moduleName)
            return false
        }
        if (properties === undefined)
            mainLoader.source = file
        else
            mainLoader.setSource(file, properties)
        return true
    }

    function screenMissing(file, moduleName) {
        screenMissingDialog.text = ShellLogic.missingScreenText(file, moduleName)
        screenMissingDialog.open()
        // The dashboard stays when it is already shown (its own handler may be running).
        var current = mainLoader.item ? mainLoader.item.objectName : ""
        if (file !== dashboardScreen && current !== "dashboard" && authenticationManager.isLoggedIn())
            showDashboardScreen()
    }

    function showLoginScreen() {
        if (authenticationManager.autoLogin()) {
            logoutAction.enabled = false
            showDashboardScreen()
            return
        }
        loadScreen(ShellLogic.startScreen(settingsManager.getConfigSettingValue))
    }

    function showDashboardScreen() {
        patientFilter.conditions = []
        tagsFilter.conditions = []
        protocolsFilter.conditions = []
        // Through the empty source, so that the dashboard always starts anew.
        mainLoader.source = ""
        loadScreen(dashboardScreen)
    }

    function showArchiveScreen() {
        loadScreen(archiveScreen, { "highlightLast": true })
    }

    function showArchiveScreenAndOpenStudy(studyId) {
        loadScreen(archiveScreen, { "highlightLast": true, "openStudy": true, "studyToOpen": studyId })
    }

    function logout() {
        authenticationManager.logout()
        logoutAction.enabled = false
        showLoginScreen()
    }

    // --- Logout and Quit --------------------------------------------------------------------------
    // Both ask first what the screen shown would lose (its `quitWarning`: a recording under way,
    // recorded data or a form's changes not saved) and wait for a document being saved or copied
    // anywhere: the window says it waits, and a save or copy that fails stops the leaving with what
    // was not stored. Logout with nothing to lose or wait for leaves without a question.
    // "logout" or "quit" while it waits for a save or copy; "" otherwise.
    property string pendingLeave: ""
    // Why the last leaving stopped (a save or copy failed meanwhile); shown until dismissed.
    property string leaveNotice: ""
    // Ends the program (a test gives one that only counts).
    property var quitter: function() { Qt.quit() }
    // The question open ("logout" or "quit"), and the first save or copy that failed while it was
    // open: the answer counts for the state when it is given, not the one the question described.
    property string askedLeave: ""
    property var failedWhileAsked: null

    function askLeave(kind) {
        var screen = mainLoader.item
        // The field being edited gives up the keys first, so that what was typed counts as changed.
        if (screen && screen.quitWarning !== undefined)
            screen.forceActiveFocus()
        var warning = screen && screen.quitWarning !== undefined ? screen.quitWarning : ""
        var question = ShellLogic.leaveQuestion(kind, warning, Brivane.DocumentSaves.busy,
                                                Brivane.DocumentSaves.copying)
        if (!question.ask) {
            leave(kind)
            return
        }
        var dialog = kind === "quit" ? quitDialog : logoutDialog
        dialog.text = question.text
        askedLeave = kind
        failedWhileAsked = null
        dialog.open()
    }

    // Yes to the question. A save that failed since it was asked keeps its data on the screen, and
    // the question no longer says what leaving would lose: nothing is left, and the window says why.
    function answerLeave(kind) {
        var failure = askedLeave === kind ? failedWhileAsked : null
        askedLeave = ""
        failedWhileAsked = null
        if (failure) {
            leaveNotice = ShellLogic.leaveStoppedText(kind, failure.description, failure.reason, failure.copy)
            return
        }
        leave(kind)
    }

    // Leaves now, or once the saves and copies under way are stored.
    function leave(kind) {
        leaveNotice = ""
        if (Brivane.DocumentSaves.busy) {
            pendingLeave = kind
            return
        }
        pendingLeave = ""
        // A screen that saves what it edits when it is left (the settings) saves it first; one
        // whose save fails asks whether to leave without it.
        var screen = mainLoader.item
        if (screen && typeof screen.saveBeforeLeaving === "function") {
            screen.saveBeforeLeaving(function() { leaveNow(kind) })
            return
        }
        leaveNow(kind)
    }

    function leaveNow(kind) {
        if (kind === "quit")
            quitter()
        else
            logout()
    }

    function leaveWhenStored() {
        if (pendingLeave !== "" && !Brivane.DocumentSaves.busy)
            leave(pendingLeave)
    }

    function cancelLeave() {
        pendingLeave = ""
        leaveNotice = ""
    }

    function leaveQuestionOpen() {
        return askedLeave === "quit" ? quitDialog.visible : askedLeave === "logout" ? logoutDialog.visible : false
    }

    Connections {
        target: Brivane.DocumentSaves
        function onEnded(description, ok, reason, unattended, copy) {
            if (unattended) {
                saveOutcomeDialog.icon = ok ? 1 : 3
                saveOutcomeDialog.title = ok ? qsTr("Document stored") : qsTr("Document not stored")
                saveOutcomeDialog.text = ShellLogic.saveOutcomeText(description, ok, reason)
                saveOutcomeDialog.open()
            } else if (!ok && mainItem.pendingLeave !== "") {
                // The screen keeps the data unsaved and says why: leaving stops here.
                mainItem.leaveNotice = ShellLogic.leaveStoppedText(mainItem.pendingLeave, description, reason, copy)
                mainItem.pendingLeave = ""
            } else if (!ok && mainItem.leaveQuestionOpen() && !mainItem.failedWhileAsked) {
                // The question said this work would be stored first: its answer no longer holds.
                mainItem.failedWhileAsked = { "description": description, "reason": reason, "copy": copy }
            }
            // Once the screen has taken the outcome in.
            if (mainItem.pendingLeave !== "")
                Qt.callLater(mainItem.leaveWhenStored)
        }
        // Work that ends unheard (a copy whose study was closed) is no longer waited for either.
        function onBusyChanged() {
            if (mainItem.pendingLeave !== "" && !Brivane.DocumentSaves.busy)
                Qt.callLater(mainItem.leaveWhenStored)
        }
    }

    function createWindowComponent(file) {
        if (!screenAvailable(file))
            return null
        return Qt.createComponent(file)
    }

    // Closing the window is the Quit action: screens pause a playing clip on it, and the quit
    // question opens unless a dialog holds the window.
    onClosing: function(close) {
        close.accepted = false
        quitAction.trigger()
    }

    // The review and add-document windows are compiled once the first screen has drawn: the
    // start does not wait for them, and no one can ask for them before that.
    function prepareWindowComponents() {
        if (!reviewComponent)
            reviewComponent = createWindowComponent(reviewWindowFile)
        if (!addDocumentWindowComponent)
            addDocumentWindowComponent = createWindowComponent(addDocumentWindowFile)
    }

    Component.onCompleted: {
        if (testingVersion)
            preliminaryMessage.open()
        else
            showLoginScreen()
    }

    GlobalStyle { id: lmvGlobalStyle }

    RegExpValidator { id: passwordValidator; regExp: /.{8,}/ }
    RegExpValidator { id: notEmptyValidator; regExp: /^[^\s\x00-\x08\x0b\x0c\x0e-\x1f]+[^\n\r\x00-\x08\x0b\x0c\x0e-\x1f]*$/ }
    RegExpValidator { id: noSpacesValidator; regExp: /[^\s\x00-\x08\x0b\x0c\x0e-\x1f]+/ }
    RegExpValidator { id: phoneNumberValidator; regExp: /^[\d()\+]+[\d\(\)\+\s]*$/ }
    RegExpValidator { id: emailValidator; regExp: /^\S+@\S+\.\S+$/ }

    Action {
        id: quitAction
        text: qsTr("&Quit")
        shortcut: "Ctrl+Q"
        onTriggered: if (mainItem.enableClose) mainItem.askLeave("quit")
    }
    Action {
        id: logoutAction
        text: qsTr("&Logout")
        enabled: false
        onTriggered: mainItem.askLeave("logout")
    }
    Action {
        id: manualAction
        text: qsTr("&User Manual...")
        onTriggered: mainItem.openExternally(htmlManual, "manual")
    }

    // The system's opener of local pages and folders (a test gives one that fails).
    property var urlOpener: function(url) { return Qt.openUrlExternally(url) }

    // Opens the manual ("manual") or a study's folder ("folder") with the system's program for
    // it; where the system has none, says so with the path, to be opened by hand.
    function openExternally(url, kind) {
        if (urlOpener(url))
            return true
        var failure = ShellLogic.externalOpenFailure(kind, url)
        console.warn("Cannot open " + url + ": the system has no program for it")
        externalOpenFailed.title = failure.title
        externalOpenFailed.text = failure.text
        externalOpenFailed.open()
        return false
    }

    menuBar: MenuBar {
        background: Rectangle { color: "white" }
        Menu {
            title: qsTr("&File")
            MenuItem {
                action: quitAction
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Quit Lumevia")
            }
        }
        Menu {
            title: qsTr("&Session")
            MenuItem {
                action: logoutAction
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Log out current user")
            }
        }
        Menu {
            title: qsTr("&Help")
            MenuItem { action: manualAction }
            MenuItem {
                text: qsTr("&Brivane web site...")
                onTriggered: Qt.openUrlExternally(mainItem.makerWebSite)
            }
            MenuItem {
                text: qsTr("&About")
                onTriggered: aboutDialog.open()
            }
        }
    }

    Rectangle {
        id: testingBanner
        visible: mainItem.testingVersion
        width: parent.width
        height: visible ? 20 : 0
        color: "#222"
        Text {
            anchors.centerIn: parent
            text: qsTr("THIS IS A PRELIMINARY VERSION. IT IS INTENDED FOR TESTING ONLY")
            color: "#FF0000"
            font.bold: true
            font.pixelSize: 16
        }
    }

    Loader {
        id: mainLoader
        objectName: "mainLoader"
        // Once the window has drawn, a screen is made in pieces between frames: the large ones took
        // the window for most of a second on their first visit. The first screen comes with the
        // window's first frame, as nothing is shown before it.
        asynchronous: windowComponentsAsked
        anchors.top: testingBanner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        focus: true
        onStatusChanged: if (status === Loader.Error) console.info("Screen could not be loaded: " + source)
        onLoaded: {
            mainItem.screenPending = true
            // A module's screen left for one of the shell's: the documents it saved or read in its
            // study go back to their files (the study itself stays the module's current one), and
            // the modules let go of the last frame they measured.
            if (ShellLogic.isShellScreen(source)) {
                pluginManager.releaseStudyDocuments()
                pluginManager.releaseScreenData()
            }
            releaseTimer.restart()
        }
    }

    // What a closed window (a review) held goes back a moment after it is gone.
    function releaseSoon() { releaseTimer.restart() }

    // The screen left is gone a moment after the new one shows: what it held goes back then.
    Timer {
        id: releaseTimer
        interval: 1000
        onTriggered: {
            shellSupport.releaseMemory()
            lateReleaseTimer.restart()
        }
    }
    // Once more a few seconds later: a player's threads end and give their buffers back after
    // the screen is gone, and what they free then would stay with the allocator.
    Timer {
        id: lateReleaseTimer
        interval: 4000
        onTriggered: shellSupport.releaseMemory()
    }

    // The first frame of each new screen is logged: how long screens take to appear shows in the log.
    property bool screenPending: false
    property bool windowComponentsAsked: false
    onFrameSwapped: {
        if (screenPending) {
            screenPending = false
            console.info("Screen shown: " + mainLoader.source)
        }
        if (!windowComponentsAsked) {
            windowComponentsAsked = true
            Qt.callLater(prepareWindowComponents)
        }
    }

    Item {
        id: overlayLMVDialog
        anchors.fill: parent
        z: 100
    }

    LMVDialog {
        id: preliminaryMessage
        objectName: "preliminaryMessage"
        icon: 3
        title: qsTr("Preliminary")
        text: qsTr("This is a preliminary version of Lumevia.\nIt can be unstable and could cause crashes or data loss.\nIt is intended for testing only.")
        onYes: mainItem.showLoginScreen()
    }

    LMVDialog {
        id: quitDialog
        objectName: "quitDialog"
        icon: 2
        title: qsTr("Are you sure?")
        // Set when asked: what the screen shown would lose, or the save waited for.
        text: ShellLogic.quitQuestion("")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: mainItem.answerLeave("quit")
    }

    LMVDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        icon: 2
        title: qsTr("Log out?")
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYes: mainItem.answerLeave("logout")
    }

    // The outcome of a save whose screen was gone before it ended.
    LMVDialog {
        id: saveOutcomeDialog
        objectName: "saveOutcomeDialog"
        icon: 1
    }

    // While Logout or Quit waits for a save: what is being stored and what follows; after a save
    // that failed meanwhile, why nothing followed. Above the screen (whose own saving display
    // stays), below the dialogs.
    Rectangle {
        id: leaveBox
        objectName: "leaveBox"
        visible: mainItem.pendingLeave !== "" || mainItem.leaveNotice !== ""
        z: 99
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: 480
        height: leaveColumn.implicitHeight + 24
        radius: 4
        color: "#E0000000"
        border.color: mainItem.leaveNotice !== "" ? "#C40808" : "#57A6DD"
        border.width: 1

        Column {
            id: leaveColumn
            anchors.centerIn: parent
            width: parent.width - 30
            spacing: 10
            Text {
                objectName: "leaveText"
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.bold: true
                text: mainItem.pendingLeave !== ""
                      ? ShellLogic.waitingText(mainItem.pendingLeave, Brivane.DocumentSaves.description)
                      : mainItem.leaveNotice
            }
            Button {
                objectName: "leaveButton"
                anchors.right: parent.right
                // Waiting: stay (the save goes on); after a failure: understood.
                text: mainItem.pendingLeave !== "" ? (mainItem.pendingLeave === "quit" ? qsTr("Do not quit")
                                                                                         : qsTr("Stay logged in"))
                                                   : qsTr("OK")
                onClicked: mainItem.cancelLeave()
            }
        }
    }

    LMVDialog {
        id: screenMissingDialog
        objectName: "screenMissingDialog"
        icon: 3
        title: qsTr("Screen not available")
    }

    // The generic error of every screen and window that has none of its own (a failed duplicate,
    // deletion or new tag), with the reason of the failure.
    LMVDialog {
        id: errorGeneric
        objectName: "errorGeneric"
        property string reason: ""
        icon: 3
        text: qsTr("An error occurred!") + (reason !== "" ? "\n" + reason : "")
        onClosed: reason = ""
    }

    LMVDialog {
        id: externalOpenFailed
        objectName: "externalOpenFailed"
        icon: 3
    }

    LMVDialog {
        id: operationNotAllowed
        objectName: "operationNotAllowed"
        icon: 3
        title: qsTr("Cannot perform this operation")
        text: qsTr("You are not allowed to perform this operation!")
    }

    LMVDialog {
        id: aboutDialog
        icon: 1
        title: qsTr("About Lumevia")
        text: "Lumevia " + settingsManager.softwareVersion + "\n" + qsTr("Released on ")
              + Qt.formatDate(settingsManager.softwareReleaseDate, "yyyy-MM-dd") + "\n\n" + settingsManager.copyrightStatement
    }
}
