import QtQuick 2.15
import LMVCommon 1.0

// The main window as the components reach it (mainItem) with the style objects of the screens and
// the overlay of the progress dialogs. It fills the test's window once that shows.
Item {
    id: mainItem

    property bool enableClose: true
    property var reviewComponent: null
    property var addDocumentWindowComponent: null

    property Item lmvGlobalStyle: GlobalStyle {}
    property QtObject carGlobalStyle: QtObject {
        property color graphLabelsColorOn: "#CCCCCC"
        property color graphLabelsColorOff: "gray"
    }
    property Item overlayLMVDialog: overlay
    // The shell's generic error dialog: counts its openings and keeps the last reason given.
    property QtObject errorGeneric: QtObject {
        property int openCount: 0
        property string reason: ""
        function open() { openCount++ }
    }

    // The shell's opener of the manual and of folders: keeps what it was asked to open.
    property var openedExternally: []
    function openExternally(url, kind) {
        openedExternally.push({ "url": String(url), "kind": kind })
        return true
    }

    width: parent ? parent.width : 1024
    height: parent ? parent.height : 768
    z: 1000

    Item {
        id: overlay
        anchors.fill: parent
    }
}
