import QtQuick 2.15

// The study-creation wizard for a new study (the dashboard passes `plugin`).
StudyCreationWindow {
    newStudy: true
}
