import QtQuick 2.3

// Draws a new calibration line by dragging over the work area. Without Shift the line stays
// horizontal or vertical; pressing or releasing Shift during the drag frees or straightens it at
// once. The selector disables itself (and disappears) when the drag ends.
MouseArea {
    id: selector

    property var targetLine: null
    property int diagonalModifier: Qt.ShiftModifier
    property var calibBeforeEdit
    property var beginPos
    property var endPos

    anchors.fill: parent
    enabled: true
    visible: enabled
    cursorShape: enabled ? Qt.CrossCursor : Qt.ArrowCursor

    function getMousePos(mouseX, mouseY, allow_diagonal) {
        var p = { x: Math.max(0, Math.min(mouseX, width)), y: Math.max(0, Math.min(mouseY, height)) }
        if (!allow_diagonal) {
            if (Math.abs(p.x - beginPos.x) > Math.abs(p.y - beginPos.y))
                p.y = beginPos.y
            else
                p.x = beginPos.x
        }
        return p
    }

    function diagonal(modifiers) {
        return (modifiers & diagonalModifier) !== 0
    }

    // The key of the diagonal modifier. Its own press and release may carry the modifier state of
    // before the event (X11), so they count by the key.
    function isDiagonalKey(key) {
        switch (diagonalModifier) {
        case Qt.ShiftModifier: return key === Qt.Key_Shift
        case Qt.ControlModifier: return key === Qt.Key_Control
        case Qt.AltModifier: return key === Qt.Key_Alt
        case Qt.MetaModifier: return key === Qt.Key_Meta
        }
        return false
    }

    function drawTo(x, y, allowDiagonal) {
        endPos = getMousePos(x, y, allowDiagonal)
        if (targetLine)
            targetLine.setFromDrag(beginPos, endPos)
    }

    onPressed: function(mouse) {
        if (!targetLine)
            return
        calibBeforeEdit = targetLine.value
        forceActiveFocus()
        beginPos = getMousePos(mouse.x, mouse.y, true)
        endPos = beginPos
        targetLine.setFromDrag(beginPos, endPos)
        targetLine.drawing = true
        targetLine.manageMouseAreaHover(false)
    }

    onPositionChanged: function(mouse) {
        if (targetLine && beginPos)
            drawTo(mouse.x, mouse.y, diagonal(mouse.modifiers))
    }

    onReleased: function(mouse) {
        focus = false
        if (!targetLine || !beginPos)
            return
        drawTo(mouse.x, mouse.y, diagonal(mouse.modifiers))
        targetLine.adjust()
        enabled = false
        targetLine.drawing = false
        targetLine.manageMouseAreaHover(true)
        if (targetLine.value !== calibBeforeEdit)
            targetLine.valueUpdate("drag")
    }

    Keys.onPressed: function(event) {
        if (pressed && targetLine && (isDiagonalKey(event.key) || diagonal(event.modifiers)))
            drawTo(mouseX, mouseY, true)
    }

    Keys.onReleased: function(event) {
        if (pressed && targetLine && (isDiagonalKey(event.key) || !diagonal(event.modifiers)))
            drawTo(mouseX, mouseY, false)
    }
}
