import QtQuick 2.3

// An axis-aligned region drawn in QML: border handles resize it, the body moves it, always inside
// its parent. Coordinates are the parent's pixels.
Rectangle {
    id: resizeRect

    readonly property var container: parent
    readonly property real scaleFactor: parent && parent.scale ? 1 / parent.scale : 1
    readonly property real areaExpansion: 5
    readonly property int toggleElaborationModifier: Qt.AltModifier | Qt.ControlModifier
    property real minWidth: 40
    property real minHeight: 30
    property real maxWidth: 400
    property real maxHeight: 300
    property color stillColor: "red"
    property color resizeColor: "blue"
    property bool editingEnabled: true
    property bool elaborate: true
    property bool changing: false
    readonly property bool valid: isValidRect(getRect())

    signal roiChanged(rect roi)
    signal reinit()

    x: 0
    y: 0
    width: 0
    height: 0
    color: "transparent"
    radius: 3 * scaleFactor
    border.width: 3 * scaleFactor
    border.color: stillColor
    visible: enabled && width > 0 && height > 0

    states: [
        State {
            name: "CHANGING"
            when: resizeRect.changing
            PropertyChanges { target: resizeRect; border.color: resizeRect.resizeColor }
        },
        State {
            name: "STILL"
            when: !resizeRect.changing
            PropertyChanges { target: resizeRect; border.color: resizeRect.stillColor }
        }
    ]

    function sameRect(a, b) {
        return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height
    }

    function reset() {
        x = 0
        y = 0
        width = 0
        height = 0
        roiChanged(getRect())
    }

    function getRect() {
        return Qt.rect(Math.floor(x), Math.floor(y), Math.floor(width), Math.floor(height))
    }

    function setRect(r) {
        if (!r)
            r = Qt.rect(0, 0, 0, 0)
        if (!isContained(r) || sameRect(r, getRect()))
            return
        x = r.x
        y = r.y
        width = r.width
        height = r.height
        roiChanged(r)
    }

    function setPosition(pos) {
        var r = getRect()
        setRect(Qt.rect(pos.x, pos.y, r.width, r.height))
    }

    function setSize(size) {
        var r = getRect()
        setRect(Qt.rect(r.x, r.y, size.width, size.height))
    }

    function isContained(r) {
        if (!container)
            return false
        return r.x >= 0 && r.x <= container.width - r.width
                && r.y >= 0 && r.y <= container.height - r.height
    }

    function isValidRect(r) {
        return !!r && r.width >= minWidth && r.width <= maxWidth
                && r.height >= minHeight && r.height <= maxHeight && isContained(r)
    }

    // The handle areas move with their edge, so mouse - oldMouse is the step since the last event.
    function resizeTop(oldMouse, mouse) {
        var d = mouse.y - oldMouse.y
        d = Math.max(-y, Math.min(d, height - minHeight))
        d = Math.max(-y, Math.max(d, height - maxHeight))
        height -= d
        y += d * scale
    }

    function resizeBottom(oldMouse, mouse) {
        var d = mouse.y - oldMouse.y
        var room = container.height - y - height
        d = Math.min(room, Math.max(d, minHeight - height))
        d = Math.min(room, Math.min(d, maxHeight - height))
        height += d
    }

    function resizeLeft(oldMouse, mouse) {
        var d = mouse.x - oldMouse.x
        d = Math.max(-x, Math.min(d, width - minWidth))
        d = Math.max(-x, Math.max(d, width - maxWidth))
        width -= d
        x += d * scale
    }

    function resizeRight(oldMouse, mouse) {
        var d = mouse.x - oldMouse.x
        var room = container.width - x - width
        d = Math.min(room, Math.max(d, minWidth - width))
        d = Math.min(room, Math.min(d, maxWidth - width))
        width += d
    }

    function modifyROI(cond, f) {
        if (!cond)
            return
        var before = getRect()
        if (f)
            f.apply(resizeRect, Array.prototype.slice.call(arguments, 2))
        var after = getRect()
        if (!sameRect(before, after))
            roiChanged(after)
    }

    function adjust() {
        var r = getRect()
        r.width = Math.max(minWidth, Math.min(r.width, maxWidth))
        r.height = Math.max(minHeight, Math.min(r.height, maxHeight))
        var dx = r.x + r.width - container.width
        var dy = r.y + r.height - container.height
        if (dx > 0)
            r.x -= dx
        if (dy > 0)
            r.y -= dy
        setRect(r)
    }

    // One border or corner handle (its parent is the region): it keeps the press point and calls
    // `resize` on every move.
    component Handle: MouseArea {
        property point oldMouse
        property var resize
        property int enabledCursor: Qt.ArrowCursor
        readonly property var roi: parent

        anchors.fill: parent
        anchors.margins: roi ? roi.border.width : 0
        enabled: roi ? roi.editingEnabled : false
        cursorShape: enabled ? enabledCursor : Qt.ArrowCursor
        onPressed: function(mouse) {
            oldMouse = Qt.point(mouse.x, mouse.y)
            roi.changing = true
        }
        onReleased: roi.changing = false
        onCanceled: roi.changing = false
        onPositionChanged: function(mouse) {
            roi.modifyROI(pressed, resize, oldMouse, Qt.point(mouse.x, mouse.y))
        }
    }

    Handle {
        id: topArea
        anchors.topMargin: -resizeRect.areaExpansion
        anchors.bottomMargin: resizeRect.height - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeVerCursor
        resize: resizeRect.resizeTop
    }
    Handle {
        id: bottomArea
        anchors.bottomMargin: -resizeRect.areaExpansion
        anchors.topMargin: resizeRect.height - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeVerCursor
        resize: resizeRect.resizeBottom
    }
    Handle {
        id: leftArea
        anchors.leftMargin: -resizeRect.areaExpansion
        anchors.rightMargin: resizeRect.width - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeHorCursor
        resize: resizeRect.resizeLeft
    }
    Handle {
        id: rightArea
        anchors.rightMargin: -resizeRect.areaExpansion
        anchors.leftMargin: resizeRect.width - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeHorCursor
        resize: resizeRect.resizeRight
    }
    Handle {
        id: topLeftArea
        anchors.topMargin: -resizeRect.areaExpansion
        anchors.leftMargin: -resizeRect.areaExpansion
        anchors.bottomMargin: resizeRect.height - resizeRect.border.width - resizeRect.areaExpansion
        anchors.rightMargin: resizeRect.width - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeFDiagCursor
        resize: function(o, m) { resizeRect.resizeTop(o, m); resizeRect.resizeLeft(o, m) }
    }
    Handle {
        id: bottomRightArea
        anchors.bottomMargin: -resizeRect.areaExpansion
        anchors.rightMargin: -resizeRect.areaExpansion
        anchors.topMargin: resizeRect.height - resizeRect.border.width - resizeRect.areaExpansion
        anchors.leftMargin: resizeRect.width - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeFDiagCursor
        resize: function(o, m) { resizeRect.resizeBottom(o, m); resizeRect.resizeRight(o, m) }
    }
    Handle {
        id: topRightArea
        anchors.topMargin: -resizeRect.areaExpansion
        anchors.rightMargin: -resizeRect.areaExpansion
        anchors.bottomMargin: resizeRect.height - resizeRect.border.width - resizeRect.areaExpansion
        anchors.leftMargin: resizeRect.width - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeBDiagCursor
        resize: function(o, m) { resizeRect.resizeTop(o, m); resizeRect.resizeRight(o, m) }
    }
    Handle {
        id: bottomLeftArea
        anchors.bottomMargin: -resizeRect.areaExpansion
        anchors.leftMargin: -resizeRect.areaExpansion
        anchors.topMargin: resizeRect.height - resizeRect.border.width - resizeRect.areaExpansion
        anchors.rightMargin: resizeRect.width - resizeRect.border.width - resizeRect.areaExpansion
        enabledCursor: Qt.SizeBDiagCursor
        resize: function(o, m) { resizeRect.resizeBottom(o, m); resizeRect.resizeLeft(o, m) }
    }

    MouseArea {
        id: bodyArea
        property rect lastRect

        anchors.fill: parent
        anchors.margins: resizeRect.border.width
        enabled: resizeRect.editingEnabled
        cursorShape: !enabled ? Qt.ArrowCursor : (pressed ? Qt.SizeAllCursor : Qt.PointingHandCursor)
        drag.target: resizeRect
        drag.axis: Drag.XAndYAxis
        drag.threshold: 0
        drag.smoothed: false
        drag.minimumX: 0
        drag.maximumX: resizeRect.container ? resizeRect.container.width - resizeRect.width : 0
        drag.minimumY: 0
        drag.maximumY: resizeRect.container ? resizeRect.container.height - resizeRect.height : 0
        onPressed: function(mouse) {
            lastRect = resizeRect.getRect()
            resizeRect.changing = true
        }
        onPositionChanged: function(mouse) {
            var r = resizeRect.getRect()
            if (!resizeRect.sameRect(r, lastRect)) {
                lastRect = r
                resizeRect.roiChanged(r)
            }
        }
        onReleased: resizeRect.changing = false
        onCanceled: resizeRect.changing = false
        onClicked: function(mouse) {
            var m = resizeRect.toggleElaborationModifier
            if ((mouse.modifiers & m) === m)
                resizeRect.elaborate = !resizeRect.elaborate
            else
                resizeRect.reinit()
        }
    }
}
