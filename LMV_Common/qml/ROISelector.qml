import QtQuick 2.3
import LMVCommon 1.0
import ROIs 1.0

// Draws a new region by dragging over the parent; it disables itself (and disappears) when done,
// until a screen enables it again. RoiUtils comes with the LMVCommon import.
MouseArea {
    id: selector

    property LMV_ROI targetRoi: null
    property var beginPos
    property var endPos

    anchors.fill: parent
    enabled: true
    visible: enabled

    function getMousePos(mouseX, mouseY) {
        return { x: Math.max(0, Math.min(mouseX, width)), y: Math.max(0, Math.min(mouseY, height)) }
    }

    function finish() {
        if (targetRoi)
            targetRoi.adjust()
        enabled = false
    }

    function drawTo(mouse) {
        endPos = getMousePos(mouse.x, mouse.y)
        if (targetRoi)
            targetRoi.setRect(RoiUtils.roiFromDrag(beginPos, endPos))
    }

    onPressed: function(mouse) {
        beginPos = getMousePos(mouse.x, mouse.y)
        drawTo(mouse)
    }
    onPositionChanged: function(mouse) { drawTo(mouse) }
    onReleased: function(mouse) {
        drawTo(mouse)
        finish()
    }
    onCanceled: finish()
}
