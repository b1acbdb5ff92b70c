import QtQuick 2.15

// A plug-in's analysis screen as a re-analysis loads it.
Item {
    property bool fromVideo: false
    property bool reAnalizeMode: false
    property int docToReAnalizeID: -1
    property real reAnalizeTime: 0
    property string sourceMode: ""
}
