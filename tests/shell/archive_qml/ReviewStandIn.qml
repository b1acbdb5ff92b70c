import QtQuick 2.15

// A plug-in's review screen as the review window loads it.
Item {
    property var currentDocument: null
    property var currentStudy: null
}
