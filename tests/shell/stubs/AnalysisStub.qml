import QtQuick 2.15

// Stands for a module's analysis screen in the shell's tests: it keeps what the shell gave it.
Item {
    objectName: "analysisStub"
    property bool fromVideo: false
    property var grabberDevice: null
    property string player_type: ""
    property rect cropArea
}
