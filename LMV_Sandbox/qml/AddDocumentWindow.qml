import QtQuick 2.15

// The study-creation wizard for a new media file and document of an existing study (the study
// sheet passes `study` and `plugin`).
StudyCreationWindow {
    newStudy: false
}
