import QtQuick 2.3
import Brivane 1.0

// A graph whose stretches the operator deletes by dragging over them, with undo, redo and restore.
// The first deletion keeps a copy of the series (originalValues); undo replays the deletions still
// applied onto that copy, so the history is a list of [fromSecs, toSecs].
GraphItem {
    id: root

    property bool editingEnabled: true
    property bool editing: false
    property GraphValues originalValues: null
    property var history: []
    property int insertIndex: 0
    readonly property bool canUndo: insertIndex > 0
    readonly property bool canRedo: insertIndex < history.length
    property alias selectionColor: selection.color

    signal edited()
    signal restored()

    // The series the history belongs to. Another series (a screen showing another document)
    // starts a history of its own: undo must never copy one series' values into another.
    property GraphValues editedSeries: null

    clip: true

    // A drag in progress ends with editing (the tool switched off under the pointer).
    onEditingEnabledChanged: if (!editingEnabled) editing = false

    onValuesChanged: {
        if (values === editedSeries)
            return
        editedSeries = values
        originalValues = null
        history = []
        insertIndex = 0
    }

    function getAppliedHistory() {
        return history.slice(0, insertIndex)
    }

    function deleteInterval(interval) {
        if (!values)
            return
        if (!originalValues) {
            originalValues = Qt.createQmlObject("import Brivane 1.0; GraphValues {}", root)
            originalValues.copyFrom(values)
        }
        if (!values.deleteInterval(interval[0], interval[1]))
            return
        var kept = history.slice(0, insertIndex)
        kept.push([interval[0], interval[1]])
        history = kept
        insertIndex = insertIndex + 1
        edited()
    }

    function undo() {
        if (!canUndo)
            return
        values.copyFrom(originalValues)
        insertIndex = insertIndex - 1
        for (var i = 0; i < insertIndex; ++i)
            values.deleteInterval(history[i][0], history[i][1])
        edited()
    }

    function redo() {
        if (!canRedo)
            return
        values.deleteInterval(history[insertIndex][0], history[insertIndex][1])
        insertIndex = insertIndex + 1
        edited()
    }

    function restore() {
        if (history.length === 0)
            return
        values.copyFrom(originalValues)
        insertIndex = 0
        history = []
        edited()
        restored()
    }

    // The saved notice over the graph.
    function flash() {
        flashAnimation.restart()
    }

    MouseArea {
        id: editArea

        property real selectionStart: 0
        property real selectionEnd: 0

        anchors.fill: parent
        hoverEnabled: true
        enabled: root.editingEnabled
        onPressed: function(mouse) {
            selectionStart = mouse.x
            selectionEnd = mouse.x
            root.editing = true
            startCursor.x = mouse.x
        }
        onPositionChanged: function(mouse) {
            if (pressed)
                selectionEnd = mouse.x
        }
        onReleased: {
            // A drag that editing's end cut short deletes nothing.
            var dragged = root.editing
            root.editing = false
            if (!dragged || selectionStart === selectionEnd)
                return
            root.deleteInterval([root.pxToTime(Math.min(selectionStart, selectionEnd)),
                                 root.pxToTime(Math.max(selectionStart, selectionEnd))])
        }
        onCanceled: root.editing = false
    }

    Rectangle {
        id: selection
        x: Math.min(editArea.selectionStart, editArea.selectionEnd)
        width: Math.abs(editArea.selectionEnd - editArea.selectionStart)
        height: root.height
        color: "#80ffff00"
        visible: root.editing
    }

    Rectangle {
        id: pointerCursor
        objectName: "pointerCursor"
        x: editArea.mouseX
        width: 1
        height: root.height
        color: Qt.rgba(1, 0, 0, 0.7)
        // A disabled area gets no more hover events, so its containsMouse stays as it was.
        visible: root.editingEnabled && editArea.containsMouse
    }

    Rectangle {
        id: startCursor
        objectName: "startCursor"
        x: -100
        width: 1
        height: root.height
        color: Qt.rgba(1, 0, 0, 0.7)
        visible: root.editing
    }

    Rectangle {
        id: savedNotice
        objectName: "savedNotice"
        anchors.centerIn: editArea
        width: editArea.width
        height: editArea.height
        color: "#F0FFFFFF"
        opacity: 0

        Text {
            anchors.centerIn: parent
            text: qsTr("SAVED")
            color: lmvGlobalStyle.savedColor
            font.pixelSize: lmvGlobalStyle.savedSize
        }

        NumberAnimation {
            id: flashAnimation
            target: savedNotice
            property: "opacity"
            from: 1
            to: 0
            duration: 1000
            easing.type: Easing.OutCubic
        }
    }
}
