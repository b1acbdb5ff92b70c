import QtQuick 2.15
import LMVCommon 1.0

// The status bar of the carotid analysis screens: the module icon and the navigation on the left,
// the current title (or the drawing under way with its cancel button) and the help in the centre,
// the analysis controls on the right. The screen decides what is shown and armed; the bar reports
// the clicks.
Rectangle {
    id: bar

    property var plugin: null
    property string title
    property string drawingTitle: ""
    property int tagCount: 0
    property int documentCount: 0
    property bool newSourceShown: false
    property bool newSourceDisarmed: false
    property string newSourceTooltip: qsTr("New video")
    property bool reviewShown: true
    property bool analysisControls: true
    property bool recording: false
    property bool recordingBlink: false
    // Seconds into the recording: the dot blinks with them.
    property real recordingTime: 0
    property bool startDisarmed: false
    property bool saveDisarmed: false
    property string saveTooltip: qsTr("Save the document")
    property bool clearDisarmed: false
    // While the document is saved the actions on it wait: disarmed, a click says why (savingRefused).
    property bool saving: false
    // The live player's run/freeze (single-image screen): `livePlaying` tells which one it does.
    property bool runFreezeShown: false
    property bool livePlaying: false
    readonly property bool setupHovered: setupButton.hovered

    signal appIconClicked()
    signal homeClicked()
    signal archiveClicked()
    signal newSourceClicked()
    signal tagsClicked()
    signal presetsClicked()
    signal setupClicked()
    signal cancelDrawingClicked()
    signal infoClicked()
    signal reviewClicked()
    signal saveClicked()
    signal saveRefused()
    signal clearClicked()
    signal stopClicked()
    signal startClicked()
    signal startRefused()
    signal savingRefused()
    signal runFreezeClicked()

    height: 39
    color: "black"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        AppIcon {
            width: 28; height: 28
            plugin: bar.plugin
            onClicked: bar.appIconClicked()
        }
        ButtonSet02 {
            objectName: "homeButton"
            width: 28; height: 28
            disarmed: bar.saving
            imageSource: "qrc:/LMV_Common/images/home.png"
            tooltipText: qsTr("Home")
            onClicked: bar.homeClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            objectName: "archiveButton"
            width: 28; height: 28
            disarmed: bar.saving
            imageSource: "qrc:/LMV_Common/images/archive.png"
            tooltipText: qsTr("Archive")
            onClicked: bar.archiveClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            objectName: "newSourceButton"
            width: 28; height: 28
            visible: bar.newSourceShown
            disarmed: bar.saving || bar.newSourceDisarmed
            imageSource: "qrc:/LMV_Common/images/add_source.png"
            tooltipText: bar.newSourceTooltip
            onClicked: bar.newSourceClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            objectName: "tagsButton"
            width: 28; height: 28
            disarmed: bar.saving
            imageSource: "qrc:/LMV_Common/images/tag.png"
            tooltipText: qsTr("Tags management")
            viewBadge: bar.tagCount > 0
            badgeValue: String(bar.tagCount)
            onClicked: bar.tagsClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            objectName: "presetsButton"
            width: 28; height: 28
            disarmed: bar.saving
            imageSource: "qrc:/LMV_Common/images/preset.png"
            tooltipText: qsTr("Presets management")
            onClicked: bar.presetsClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            id: setupButton
            objectName: "setupButton"
            width: 28; height: 28
            imageSource: "qrc:/LMV_Common/images/settings-64.png"
            tooltipText: qsTr("Setup panel")
            onClicked: bar.setupClicked()
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 10
        Text {
            objectName: "titleText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: bar.drawingTitle !== "" ? bar.drawingTitle : bar.title
            color: "white"
            font.family: lmvGlobalStyle.textTitle1FontFamily
            font.pixelSize: 16
        }
        ButtonSet02 {
            objectName: "cancelDrawingButton"
            width: 28; height: 28
            visible: bar.drawingTitle !== ""
            imageSource: "qrc:/LMV_Common/images/close.png"
            tooltipText: qsTr("Cancel the current operation")
            onClicked: bar.cancelDrawingClicked()
        }
        ButtonSet02 {
            objectName: "infoButton"
            width: 28; height: 28
            visible: bar.drawingTitle === ""
            imageSource: "qrc:/LMV_Common/images/info.png"
            tooltipText: qsTr("Information")
            onClicked: bar.infoClicked()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Rectangle {
            id: recDot
            objectName: "recDot"
            anchors.verticalCenter: parent.verticalCenter
            width: 10; height: 10; radius: 5
            visible: bar.analysisControls
            color: bar.recordingBlink ? Qt.rgba(1, 0, 0, PlayerUtils.lampOpacity(bar.recordingTime)) : "transparent"
        }
        ButtonSet02 {
            objectName: "reviewButton"
            width: 28; height: 28
            disarmed: bar.saving
            visible: bar.reviewShown
            imageSource: "qrc:/LMV_Common/images/document.png"
            tooltipText: qsTr("Review documents")
            viewBadge: bar.documentCount > 0
            badgeValue: String(bar.documentCount)
            onClicked: bar.reviewClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            objectName: "saveButton"
            width: 28; height: 28
            disarmed: bar.saving || bar.saveDisarmed
            imageSource: "qrc:/LMV_Common/images/save.png"
            tooltipText: bar.saveTooltip
            onClicked: bar.saveClicked()
            onDisarmedClicked: bar.saving ? bar.savingRefused() : bar.saveRefused()
        }
        ButtonSet02 {
            objectName: "runFreezeButton"
            width: 28; height: 28
            visible: bar.runFreezeShown
            imageSource: bar.livePlaying ? "qrc:/LMV_Common/images/freeze.png" : "qrc:/LMV_Common/images/go.png"
            tooltipText: bar.livePlaying ? qsTr("Freeze") : qsTr("Run")
            onClicked: bar.runFreezeClicked()
        }
        ButtonSet02 {
            objectName: "clearButton"
            width: 28; height: 28
            visible: bar.analysisControls
            disarmed: bar.saving || bar.clearDisarmed
            imageSource: "qrc:/LMV_Common/images/clear.png"
            tooltipText: qsTr("Cancel the analysis")
            onClicked: bar.clearClicked()
            onDisarmedClicked: bar.savingRefused()
        }
        ButtonSet02 {
            objectName: "stopButton"
            width: 28; height: 28
            visible: bar.analysisControls && bar.recording
            imageSource: "qrc:/LMV_Common/images/stop.png"
            tooltipText: qsTr("Stop the analysis")
            onClicked: bar.stopClicked()
        }
        ButtonSet02 {
            objectName: "startButton"
            width: 28; height: 28
            visible: bar.analysisControls && !bar.recording
            disarmed: bar.saving || bar.startDisarmed
            imageSource: "qrc:/LMV_Common/images/go.png"
            tooltipText: qsTr("Start the analysis")
            onClicked: bar.startClicked()
            onDisarmedClicked: bar.saving ? bar.savingRefused() : bar.startRefused()
        }
    }
}
