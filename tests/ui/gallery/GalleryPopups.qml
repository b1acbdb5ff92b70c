import QtQuick 2.15
import LMVCommon 1.0

// The pop-ups of the "LMVCommon" library over an analysis screen, one per picture: shotArgument
// names it (tags, review, notes, presets, info, help, question, failure). scripts/render_gallery_forms.sh draws them.
Rectangle {
    id: page

    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"
    property int nTagSaved: 0
    property string title: "Cineloop - Analysis"

    function isDataSaved() { return true }

    width: 1024
    height: 768
    color: "#1e2a36"

    GlobalStyle { id: lmvGlobalStyle }

    // Stand-ins of the archive objects the panels show.
    QtObject {
        id: person
        property string first_name: "Maria"
        property string last_name: "Rossi"
    }
    QtObject {
        id: patient
        property string id_lmv: "P240101123456789"
        property string first_name: "John"
        property string middle_name: ""
        property string last_name: "Doe"
        property var birthdate: new Date(1958, 6, 21)
    }
    QtObject {
        id: institute
        property string name: "Vascular Laboratory, City Hospital"
    }
    Component {
        id: documentComponent
        QtObject {
            property int id: 0
            property string type: "IMT"
            property var creation_date: new Date(2024, 0, 10, 9, 30 + id, 12)
            property var modification_date: new Date(2024, 0, 12, 16, 2, 45)
            property QtObject creator: person
            property QtObject lastModifier: person
            property string notes: "Plaque on the posterior wall of the right common carotid.\nRepeat in six months."
            function getIdDate() { return "D2401100930" + (10 + id) + "123" }
            function getDocumentType() { return type }
            function load(rowId) { return true }
        }
    }
    QtObject {
        id: study
        property var creation_date: new Date(2024, 0, 10, 9, 12, 5)
        property QtObject creator: person
        property QtObject patient: patient
        property QtObject institute: institute
        property var documents: [documentComponent.createObject(study, { id: 1 }),
                                 documentComponent.createObject(study, { id: 2, type: "Plaque" }),
                                 documentComponent.createObject(study, { id: 3, type: "Stiffness" })]
        function getIdDate() { return "S240110091205000" }
        function patientAgeAtStudyTime() { return 65 }
    }
    QtObject {
        id: module
        property QtObject currentStudy: study
        function getPluginReviewQMLFile(type) { return "" }
    }
    QtObject {
        id: presetHandler
        function savePresetByName(name) {}
        function loadPresetbyName(modality, name) {}
        function updatePresetsList() {}
    }

    // A still of an analysis screen behind the pop-up.
    Rectangle {
        x: 20
        y: 70
        width: 640
        height: 480
        gradient: Gradient {
            GradientStop { position: 0; color: "#303030" }
            GradientStop { position: 0.55; color: "#0a0a0a" }
            GradientStop { position: 1; color: "#454545" }
        }
    }

    TagsArea {
        id: tags
        documentType: "IMT"
        Component.onCompleted: selectedTags = [{ id: -1, name: "Anterior Left" }, { id: 7, name: "follow-up" }]
    }
    ReviewDocumentsPanel { id: review; plugin_: module; modality_: "CINE" }
    NotesEditor { id: notes; document: study.documents[1] }
    PresetInterface {
        id: presets
        study_modality: "CINE"
        presets: presetHandler
        accentColor: "#B10000"
        Component.onCompleted: presetView.model = ["carotid default", "neck short axis", "bulb", "distal CCA"]
    }
    InfoGlobal { id: info; plugin: fakePlugin; study: study; document: study.documents[0] }
    InfoMessage {
        id: help
        title: "Cine-loop analysis"
        infoModel: [
            { section: "1. Calibrate", content: "Draw the calibration line over a <b>known distance</b> on the depth scale." },
            { section: "2. Region", content: "Place the region of interest over the far wall, with the lumen in its upper half." },
            { section: "3. Measure", content: "Play the loop: IMT and diameter are measured on every frame and drawn on the graphs." }
        ]
    }

    // A question whose text names its buttons, as the archive's duplicate-import question.
    LMVDialog {
        id: question
        icon: 2
        title: "Study already present"
        text: "The study is already present in the archive. \nDo you want to overwrite the study?\n\n"
              + "Click 'OK' to overwrite the study.\nClick 'Cancel' to abort the study import.\n"
              + "Click 'Add new' to import it as new study."
        standardButtons: lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo | lmvGlobalStyle.buttonAddNew
        buttonLabels: true
    }

    // A failed study export that says why, as the archive shows it when the disk did not keep a file.
    LMVDialog {
        id: failure
        icon: 3
        title: "Error"
        text: "An error occurred while saving the study!\n\n"
              + "/home/user/Exports/S240101123456789/files/Video_240101123456789.mp4 could not be written to the disk: Input/output error"
    }

    Timer {
        interval: 10
        running: true
        onTriggered: {
            // The program enters the system tags' names at start.
            for (var name of ["Anterior Left", "Anterior Right", "Posterior Left", "Posterior Right",
                              "Lateral Left", "Lateral Right"])
                stringsManager.addConversionEntry(name, name)
            var popups = { tags: tags, review: review, notes: notes, presets: presets, info: info, help: help,
                           question: question, failure: failure }
            var which = popups[shotArgument] || tags
            if (which === review)
                review.listSavedDocuments()
            which.open()
        }
    }
}
