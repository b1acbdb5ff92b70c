import QtQuick 2.15
import LMVCommon 1.0

// Base of the zoomable players. The media (mediaSize pixels) is shown in containerItem scaled to fit
// (s) and zoomed (z, 1 to maxZoomFactor) about zoomCenter, the media point at the centre. The
// transforms live in the enclosing MediaPanel, where overlays in media pixels read them; a player
// without a panel keeps its own. Derived players bind mediaSize and containerItem and pass the
// zoom on to their picture in onZoomUpdated.
Rectangle {
    id: root

    property bool zoomable: false
    property real maxZoomFactor: 10
    property bool initialized: false
    property point zoomCenter: Qt.point(0, 0)
    property point dragPos: Qt.point(-1, -1)

    property size mediaSize: Qt.size(0, 0)
    property Item containerItem: null

    // The panel holding the transforms: the nearest ancestor MediaPanel.
    property Item panel: null
    readonly property Scale areaZoom: panel ? panel.areaZoom : ownZoom
    readonly property Scale areaScale: panel ? panel.areaScale : ownScale
    readonly property Translate areaTranslate: panel ? panel.areaTranslate : ownTranslate
    readonly property real zoomValue: areaZoom.xScale

    signal zoomUpdated()
    signal rightClicked()
    signal leftClicked()

    function findPanel() {
        for (var p = root.parent; p; p = p.parent)
            if (p.isMediaPanel === true)
                return p
        return null
    }

    function getOriginalZoomCenter() {
        return Qt.point(mediaSize.width / 2, mediaSize.height / 2)
    }

    function fitScale() {
        return PlayerUtils.fitScale(containerItem.width, containerItem.height, mediaSize.width, mediaSize.height)
    }

    function setZoomValue(z) {
        areaZoom.xScale = z
        areaZoom.yScale = z
    }

    function _initZoom() {
        if (!containerItem || containerItem.width < 0 || containerItem.height < 0
                || mediaSize.width < 1 || mediaSize.height < 1)
            return false
        zoomCenter = getOriginalZoomCenter()
        var s = fitScale()
        areaScale.xScale = s
        areaScale.yScale = s
        initialized = true
        return true
    }

    function updateZoom() {
        if (!initialized && !_initZoom())
            return
        if (!containerItem || mediaSize.width < 1 || mediaSize.height < 1)
            return
        if (zoomValue < PlayerUtils.snapZoom) {
            setZoomValue(1)
            zoomCenter = getOriginalZoomCenter()
        }
        var s = fitScale()
        areaScale.xScale = s
        areaScale.yScale = s
        var t = PlayerUtils.translation(containerItem.width, containerItem.height, mediaSize.width,
                                        mediaSize.height, zoomCenter.x, zoomCenter.y, s * zoomValue)
        areaTranslate.x = t.x
        areaTranslate.y = t.y
        zoomUpdated()
    }

    function resetZoom() {
        initialized = false
        setZoomValue(1)
    }

    function zoom(delta) {
        if (!zoomable)
            return
        setZoomValue(PlayerUtils.clampZoom(zoomValue + delta, maxZoomFactor))
        updateZoom()
    }

    // Keeps the media point under the cursor (xpos, ypos: from the centre, screen pixels) in place.
    function zoom2(delta, xpos, ypos) {
        if (!zoomable)
            return
        var s = areaScale.xScale
        var oldZ = zoomValue
        var newZ = PlayerUtils.clampZoom(oldZ + delta, maxZoomFactor)
        var f = 1 / (s * oldZ) - 1 / (s * newZ)
        zoomCenter = Qt.point(zoomCenter.x + xpos * f, zoomCenter.y + ypos * f)
        setZoomValue(newZ)
        updateZoom()
    }

    function zoomIn() { if (zoomable) zoom(PlayerUtils.zoomInStep(zoomValue)) }
    function zoomOut() { if (zoomable) zoom(PlayerUtils.zoomOutStep(zoomValue)) }
    function zoomIn2(x, y) { if (zoomable) zoom2(PlayerUtils.zoomInStep(zoomValue), x, y) }
    function zoomOut2(x, y) { if (zoomable) zoom2(PlayerUtils.zoomOutStep(zoomValue), x, y) }

    function startDrag(point) {
        if (zoomable)
            dragPos = point
    }

    function drag(point) {
        if (dragPos.x === -1 && dragPos.y === -1)
            return
        var k = areaScale.xScale * zoomValue
        zoomCenter = Qt.point(zoomCenter.x + (dragPos.x - point.x) / k, zoomCenter.y + (dragPos.y - point.y) / k)
        dragPos = point
        updateZoom()
    }

    function endDrag() {
        dragPos = Qt.point(-1, -1)
    }

    function pan(x, y) {
        var k = areaScale.xScale * zoomValue
        zoomCenter = Qt.point(zoomCenter.x + x / k, zoomCenter.y + y / k)
        updateZoom()
    }

    // The mouse of the players' picture (area: the mouse area over the media).
    function mouseClicked(mouse, area) {
        var x = mouse.x - area.width / 2
        var y = mouse.y - area.height / 2
        if (mouse.button === Qt.LeftButton && (mouse.modifiers & Qt.AltModifier) && (mouse.modifiers & Qt.ControlModifier))
            zoomOut2(x, y)
        else if (mouse.button === Qt.LeftButton && (mouse.modifiers & Qt.ControlModifier))
            zoomIn2(x, y)
        else if (mouse.button === Qt.RightButton)
            rightClicked()
        else if (mouse.button === Qt.LeftButton)
            leftClicked()
    }

    function mouseWheel(wheel, area) {
        zoom2(wheel.angleDelta.y / 800, wheel.x - area.width / 2, wheel.y - area.height / 2)
    }

    function mousePressed(mouse) {
        if (mouse.button === Qt.RightButton)
            startDrag(Qt.point(mouse.x, mouse.y))
    }

    function mouseMoved(mouse) {
        drag(Qt.point(mouse.x, mouse.y))
    }

    function mouseReleased(mouse) {
        if (mouse.button === Qt.RightButton)
            endDrag()
    }

    width: 640
    height: 480
    color: "#111111"

    // A new media size (the first frame, another file) lays the view out again.
    onMediaSizeChanged: updateZoom()
    onWidthChanged: { updateZoom(); if (panel) panel.update() }
    onHeightChanged: { updateZoom(); if (panel) panel.update() }
    onParentChanged: panel = findPanel()
    Component.onCompleted: panel = findPanel()

    Scale { id: ownZoom }
    Scale { id: ownScale }
    Translate { id: ownTranslate }
}
