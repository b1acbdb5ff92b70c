import QtQuick 2.12
import LMVCommon 1.0

// The analysis screen's top bar: module icon, navigation, tags, presets and setup panel on the
// left; the current hint or title with its help in the middle; the recording lamp and time,
// review, save, cancel and start/pause on the right. Every button that cannot act is disarmed;
// while the document is saved, those that act on it say why they wait.
Rectangle {
    id: bar

    property var screen
    readonly property bool rec: !!screen && screen.dataRecHasStarted
    readonly property bool busy: !!screen && (screen.drawing || screen.editing)
    readonly property bool online: !!screen && screen.online
    // While the document is saved every action on it waits, and says so when clicked.
    readonly property bool saving: !!screen && screen.savingDocument
    // The study's stored documents: one being saved counts once it is stored.
    readonly property int documentCount: screen && screen.plugin && screen.plugin.currentStudy
                                         ? ReviewUtils.storedDocuments(screen.plugin.currentStudy.documents).length : 0

    color: "black"
    height: 39

    component BarButton: ButtonSet02 {
        width: 33
        height: 33
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        margin: 4
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        AppIcon {
            objectName: "appIcon"
            width: 33
            height: 33
            plugin: bar.screen ? bar.screen.plugin : null
            onClicked: bar.screen.openInfo()
        }
        BarButton {
            objectName: "homeButton"
            imageSource: "qrc:/LMV_Common/images/home.png"
            tooltipText: qsTr("Home")
            disarmed: bar.saving || bar.rec
            onClicked: bar.screen.askHome()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        BarButton {
            objectName: "archiveButton"
            imageSource: "qrc:/LMV_Common/images/archive.png"
            tooltipText: qsTr("Archive")
            disarmed: bar.saving || bar.rec
            onClicked: bar.screen.askArchive()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        BarButton {
            objectName: "newVideoButton"
            visible: bar.screen && bar.screen.flag("ENABLE_ADD_SOURCE") && !bar.screen.reAnalizeMode
            imageSource: "qrc:/LMV_Common/images/add_source.png"
            tooltipText: qsTr("New video")
            disarmed: bar.saving || bar.rec
            onClicked: bar.screen.askNewVideo()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        BarButton {
            objectName: "tagsButton"
            imageSource: "qrc:/LMV_Common/images/tag.png"
            tooltipText: qsTr("Tags management")
            disarmed: bar.saving || bar.busy
            onClicked: bar.screen.openTags()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        BarButton {
            objectName: "presetsButton"
            imageSource: "qrc:/LMV_Common/images/preset.png"
            tooltipText: qsTr("Presets management")
            disarmed: bar.saving || bar.busy || bar.rec
            onClicked: bar.screen.openPresets()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        BarButton {
            objectName: "setupPanelButton"
            imageSource: "qrc:/LMV_Common/images/settings-64.png"
            tooltipText: qsTr("Setup panel")
            enabled: bar.rec
            onClicked: bar.screen.viewSetupPanel = !bar.screen.viewSetupPanel
            onEntered: bar.screen.holdSetupPanel(true)
            onExited: bar.screen.holdSetupPanel(false)
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 8
        Text {
            objectName: "barTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.screen ? bar.screen.barTitle() : ""
            textFormat: Text.PlainText
            color: "white"
            font.family: lmvGlobalStyle.textHeaderFontFamily
            font.pixelSize: 16
        }
        BarButton {
            objectName: "cancelDrawingButton"
            visible: !!bar.screen && bar.screen.drawing
            imageSource: "qrc:/LMV_Common/images/close.png"
            tooltipText: qsTr("Cancel the current operation")
            onClicked: bar.screen.cancelDrawing()
        }
        BarButton {
            objectName: "helpButton"
            visible: !!bar.screen && !bar.screen.drawing
            imageSource: "qrc:/LMV_Common/images/info.png"
            tooltipText: qsTr("Help")
            onClicked: bar.screen.openHelp()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Rectangle {
            id: lamp
            objectName: "recLamp"
            readonly property bool blinking: !!bar.screen && bar.screen.lampOn
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            radius: 5
            color: blinking ? "red" : "#555555"
            opacity: blinking && bar.screen.player ? PlayerUtils.lampOpacity(bar.screen.player.mediaController.realPosition) : 1
        }
        Text {
            objectName: "elapsedTime"
            anchors.verticalCenter: parent.verticalCenter
            visible: !!bar.screen && !bar.screen.data_void
            text: bar.screen && bar.screen.player ? TimeUtils.secondsToTimeString(bar.screen.player.mediaController.realPosition) : ""
            color: bar.rec ? "white" : "gray"
            font.pixelSize: 24
        }
        BarButton {
            objectName: "reviewButton"
            visible: !!bar.screen && !bar.screen.reAnalizeMode
            imageSource: "qrc:/LMV_Common/images/document.png"
            tooltipText: qsTr("Review documents")
            viewBadge: true
            badgeValue: String(bar.documentCount)
            disarmed: bar.saving || bar.busy || bar.documentCount === 0
            onClicked: bar.screen.openReview()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        BarButton {
            objectName: "saveButton"
            imageSource: "qrc:/LMV_Common/images/save.png"
            tooltipText: bar.screen && !bar.screen.canWrite ? SaveUtils.readOnlyText()
                         : bar.online ? qsTr("Stop recording and Save") : qsTr("Save the document")
            disarmed: bar.saving || bar.busy || !bar.screen || !bar.screen.canWrite || bar.screen.data_saved || bar.screen.data_void
                      || !bar.screen.anyMeasured
            onClicked: bar.screen.askSave()
            onDisarmedClicked: {
                if (bar.saving)
                    bar.screen.refuseWhileSaving()
                else if (bar.screen && !bar.screen.canWrite)
                    bar.screen.messages.showReadOnly()
                else if (bar.screen)
                    bar.screen.refuseSave(bar.busy)
            }
        }
        BarButton {
            objectName: "cancelButton"
            imageSource: "qrc:/LMV_Common/images/clear.png"
            tooltipText: qsTr("Cancel the analysis")
            disarmed: bar.saving || bar.busy || !bar.screen || bar.screen.data_void
            onClicked: bar.screen.askCancel()
            onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving()
        }
        // Pause and start share one slot: a button the row hid keeps its old place until the row
        // is laid out again, so start coming back at the end of a recording (after the elapsed
        // time appeared) would lie over Save for a frame and take its click.
        Item {
            width: 33
            height: 33
            anchors.verticalCenter: parent.verticalCenter
            BarButton {
                objectName: "pauseButton"
                visible: bar.rec
                imageSource: "qrc:/LMV_Common/images/player-pause.png"
                tooltipText: bar.online ? qsTr("Pause recording") : qsTr("Pause the analysis")
                onClicked: bar.screen.pauseClicked()
            }
            BarButton {
                objectName: "startButton"
                visible: !bar.rec
                imageSource: "qrc:/LMV_Common/images/go.png"
                tooltipText: bar.online ? qsTr("Start recording") : qsTr("Start the analysis")
                disarmed: bar.saving || !bar.screen || !bar.screen.canStart
                onClicked: bar.screen.startRecording()
                onDisarmedClicked: if (bar.saving) bar.screen.refuseWhileSaving(); else if (bar.screen) bar.screen.refuseStart()
            }
        }
    }
}
