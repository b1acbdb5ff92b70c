import QtQuick 2.15

// Stands for a module's analysis screen in the shell's tests: it keeps what the shell gave it.
Item {
    objectName: "analysisStub"
    property bool fromVideo: false
    property var grabberDevice: null
    property string player_type: ""
    property rect cropArea
    // What a screen with a playing clip hears when the program is about to be left (it pauses).
    property int quitHeard: 0
    // What the quit question says the screen would lose.
    property string quitWarning: ""
    Connections {
        target: typeof quitAction !== "undefined" ? quitAction : null
        function onTriggered() { quitHeard++ }
    }
}
