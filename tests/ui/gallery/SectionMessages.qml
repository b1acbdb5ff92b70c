import QtQuick 2.15
import QtQuick.Dialogs 1.1
import LMVCommon 1.0

GallerySection {
    id: section
    title: "Messages and progress"
    width: 662

    Item {
        width: parent.width
        height: 90
        WarningMessage {
            width: parent.width
            height: parent.height
            message: "The calibration is missing: calibrate before measuring."
            content: "Draw the calibration line on the image."
        }
    }
    Row {
    spacing: 10
    Item {
        id: dialogArea
        width: 420
        height: 120
        LMVDialog {
            parent: dialogArea
            modal: false
            visible: true
            icon: StandardIcon.Question
            text: "Are you sure you want to delete the preset \"Carotid 2\"?"
            detailedText: "The preset is removed for every operator."
            padding: 10
            leftPadding: 15
            rightPadding: 15
            standardButtons: StandardButton.Yes | StandardButton.No | StandardButton.Discard
        }
    }
    Column {
        spacing: 6
        TextInfo { text: "LMVDialog (left, details hidden)\nLMVDialogWithProgressBar (below)"; color: "#aaaaaa" }
    }
    }
    Item {
        id: progressArea
        width: 420
        height: 180
        LMVDialogWithProgressBar {
            parent: progressArea
            modal: false
            visible: true
            canBeAborted: true
            displayedText: "Creating the study"
            indeterminateProgressBar: false
            timestring: "01:05"
            Component.onCompleted: {
                progressBar.value = 40
                updateRemainingString()
            }
        }
    }
}
