import QtQuick 2.15
import QtQuick.Window 2.15
import LMVCommon 1.0
import "archiveLogic.js" as Logic

// One study of the archive's studies table in a window of its own; the arrows (and Left/Right)
// step through the table's rows.
Window {
    id: singleStudyWindow
    objectName: "singleStudyWindow"

    property var currentPlugin: null
    property var currentStudyId: -1
    property var currentStudy: null
    property var studies_model: null
    property int study_idx: 0
    // The archive's studies panel it was opened from (null when none).
    property var archivePanel: null
    readonly property int rowCount: studies_model ? studies_model.count : 0
    property alias studyView: studyView

    signal backPressed()
    signal previousPressed()
    signal nextPressed()

    title: "Lumevia"
    width: 1024
    height: settingsManager.lowResMonitor ? 686 : 768
    minimumWidth: 1024
    minimumHeight: 686
    modality: Qt.ApplicationModal
    color: "#eaeaea"

    function reloadStudy() {
        if (!studies_model || study_idx < 0 || study_idx >= rowCount)
            return
        currentStudy = studies_model.get(study_idx)
        currentPlugin = pluginManager.getPlugin(String(currentStudy.plugin_uuid))
        currentStudyId = currentStudy.study_id
        studyView.fillEntity(currentStudy)
    }

    function restoreStudyIdx() {
        for (var i = 0; i < rowCount; ++i) {
            if (studies_model.get(i).study_id === currentStudy.study_id) {
                study_idx = i
                return
            }
        }
    }

    function refreshStudy() { studyView.refreshStudy() }

    // A note typed and not saved is given up only when the operator says so.
    function step(delta) {
        var next = Logic.stepIndex(study_idx, delta, rowCount)
        if (next === study_idx)
            return
        studyView.whenNoteSettled(function() {
            study_idx = next
            reloadStudy()
            studyView.refreshStudy()
        })
    }

    onPreviousPressed: step(-1)
    onNextPressed: step(1)
    onBackPressed: close()

    // Closes without asking about the note: the window gives way to what replaces it (a new
    // document, a re-analysis, Home) or its study is deleted.
    property bool dismissed: false
    function dismiss() {
        dismissed = true
        close()
    }

    onClosing: {
        // Closed by the operator (the window's close button, Back) with a note typed and not
        // saved: it stays open unless the note is discarded.
        if (!dismissed && studyView.noteUnsaved) {
            close.accepted = false
            studyView.whenNoteSettled(function() { singleStudyWindow.dismiss() })
            return
        }
        var studyId = currentStudyId
        if (studies_model)
            studies_model.refresh()
        studyView.unload()
        if (archivePanel)
            archivePanel.selectStudy(studyId)
        // Made for each opened study: it goes with its media windows and dialogs.
        singleStudyWindow.destroy()
    }

    Component.onCompleted: studyView.fillEntity(currentStudy)

    Item {
        anchors.fill: parent
        focus: true
        Keys.onLeftPressed: singleStudyWindow.previousPressed()
        Keys.onRightPressed: singleStudyWindow.nextPressed()

        ButtonSet02_archive {
            id: previousButton
            objectName: "previousStudyButton"
            width: 40
            height: 60
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: singleStudyWindow.study_idx > 0
            enabled: visible
            borderOn: false
            imageSource: "qrc:/LMV_Common/images/previous.png"
            tooltipText: qsTr("Go to previous study")
            onClicked: singleStudyWindow.previousPressed()
        }

        StudyView {
            id: studyView
            anchors.left: previousButton.right
            anchors.right: nextButton.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            singleStudyWindow: singleStudyWindow
            currentPlugin: singleStudyWindow.currentPlugin
            archivePanel: singleStudyWindow.archivePanel
        }

        ButtonSet02_archive {
            id: nextButton
            objectName: "nextStudyButton"
            width: 40
            height: 60
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: singleStudyWindow.study_idx < singleStudyWindow.rowCount - 1
            enabled: visible
            borderOn: false
            imageSource: "qrc:/LMV_Common/images/next.png"
            tooltipText: qsTr("Go to next study")
            onClicked: singleStudyWindow.nextPressed()
        }
    }

    Item {
        id: overlayLMVDialog
        anchors.fill: parent
        z: 100
    }
}
