import QtQuick 2.3

// The calibration line: drawn over a known distance, its `value` is its length in pixels per unit
// of `logicalLength`. The end handles slide the ends along the line, the body moves the whole line.
// The screen provides `workArea` (the item over the image) in the line's scope.
Rectangle {
    id: l

    property real logicalLength: 1
    property bool showLogicalValue: false
    property string unitString: ""
    property bool drawing: false
    property int orientation: Qt.Vertical
    property int linePosition: Qt.AlignRight
    property real value: 0
    property real minValue: 0
    property real maxValue: 0
    property bool valid: value >= minValue && value <= maxValue
    property bool resizable: true
    readonly property bool inEditing: resizerTop.pressed || resizerBottom.pressed || body.pressed
    readonly property real areaExpansion: 5
    readonly property var container: parent
    property real scaleFactor: 0
    property alias x1: l.x
    property alias y1: l.y
    property real x2: x
    property real y2: y

    readonly property bool showPixels: drawing || body.pressed || body.containsMouse
                                       || resizerTop.pressed || resizerTop.containsMouse
                                       || resizerBottom.pressed || resizerBottom.containsMouse

    signal modified()

    color: "pink"
    smooth: true
    height: 3 * scaleFactor
    width: getWidth(x1, y1, x2, y2)
    rotation: getSlope(x1, y1, x2, y2)
    transformOrigin: Item.Left
    visible: enabled && value > 0

    onLogicalLengthChanged: {
        setExplicitValue()
        modified()
    }

    function getBegin() { return Qt.point(x1, y1) }
    function getEnd() { return Qt.point(x2, y2) }

    function valueUpdate(caller) {
        modified()
    }

    function reset() {
        value = 0
    }

    function setExplicitValue() {
        value = Number((width / logicalLength).toPrecision(4))
    }

    function validValue(v) {
        return v >= minValue && v <= maxValue
    }

    function distance(p1, p2) {
        return getWidth(p1.x, p1.y, p2.x, p2.y)
    }

    function getWidth(sx1, sy1, sx2, sy2) {
        return Math.sqrt((sx2 - sx1) * (sx2 - sx1) + (sy2 - sy1) * (sy2 - sy1))
    }

    function getSlope(sx1, sy1, sx2, sy2) {
        var dx = sx2 - sx1
        var dy = sy2 - sy1
        if (dx === 0)
            return dy < 0 ? 270 : 90
        var a = Math.atan(dy / dx) * 180 / Math.PI
        if (dy < 0 && dx < 0)
            return a + 180
        if (dy >= 0 && dx >= 0)
            return a
        if (dy < 0 && dx >= 0)
            return a
        if (dy >= 0 && dx < 0)
            return a + 180
        return 0
    }

    function dirX() { return Qt.point(1, 0) }
    function dirY() { return Qt.point(0, 1) }
    function abs(x) { return Math.abs(x) }
    function getDir() { return Qt.point(x2 - x1, y2 - y1) }
    function dot(u, v) { return u.x * v.x + u.y * v.y }
    function length(v) { return Math.sqrt(dot(v, v)) }
    function normalize(v) {
        var n = length(v)
        return n > 0 ? Qt.point(v.x / n, v.y / n) : Qt.point(0, 0)
    }

    function round2(v) {
        return Number(v.toFixed(2))
    }

    // Puts the end at the distance len from the begin point, in the direction of angle a
    // (atan of dx / dy), upwards when `upwards`.
    function placeEnd(len, a, upwards) {
        var ox = round2(len * Math.sin(a))
        var oy = round2(len * Math.cos(a))
        if (upwards) {
            x2 = x1 - ox
            y2 = y1 - oy
        } else {
            x2 = x1 + ox
            y2 = y1 + oy
        }
    }

    // A line shorter than the minimum is lengthened to it. A line of no length has no direction
    // (a click without a drag): it stays at value 0.
    function adjust() {
        var v = distance(getBegin(), getEnd()) / logicalLength
        if (!(v > 0) || v >= minValue)
            return
        var a = Math.atan((x2 - x1) / (y2 - y1))
        placeEnd(minValue * logicalLength, a, y1 > y2)
        setExplicitValue()
    }

    function isContained(p) {
        return !!container && p.x >= 0 && p.x <= container.width && p.y >= 0 && p.y <= container.height
    }

    function setFromPoints(begin, end) {
        if (isContained(begin) || isContained(end))
            setFromDrag(begin, end)
        else
            setValue(distance(begin, end) / logicalLength)
    }

    function setFromDrag(begin, end) {
        var a = Math.atan((end.x - begin.x) / (end.y - begin.y))
        var v = distance(begin, end) / logicalLength
        if (v > 0 && v <= maxValue) {
            x1 = begin.x
            y1 = begin.y
            x2 = end.x
            y2 = end.y
            setExplicitValue()
        } else if (v > maxValue) {
            x1 = begin.x
            y1 = begin.y
            placeEnd(maxValue * logicalLength, a, begin.y > end.y)
            setExplicitValue()
        } else if (v === 0) {
            reset()
        }
    }

    function manageMouseAreaHover(enable) {
        body.hoverEnabled = enable
        resizerTop.hoverEnabled = enable
        resizerBottom.hoverEnabled = enable
    }

    // Places a line of calibration v at a fixed place of the container, 30 pixels from its edges.
    function setValue(v) {
        if (!container || !(v > 0))
            return
        if (!validValue(v)) {
            value = v
            return
        }
        var m = 30
        var len = v * logicalLength
        var w = container.width
        var h = container.height
        var a, b, t
        if (orientation === Qt.Vertical) {
            if (linePosition & Qt.AlignTop) {
                a = m; b = m + len
            } else if (linePosition & Qt.AlignBottom) {
                a = h - m - len; b = h - m
            } else {
                a = (h - len) / 2; b = (h + len) / 2
            }
            if (linePosition & Qt.AlignLeft) {
                t = m; t = a; a = b; b = t
                x1 = m; x2 = m
            } else if (linePosition & Qt.AlignRight) {
                x1 = w - m; x2 = w - m
            } else {
                x1 = w / 2; x2 = w / 2
            }
            y1 = a
            y2 = b
        } else if (orientation === Qt.Horizontal) {
            if (linePosition & Qt.AlignLeft) {
                a = m; b = m + len
            } else if (linePosition & Qt.AlignRight) {
                a = w - m - len; b = w - m
            } else {
                a = (w - len) / 2; b = (w + len) / 2
            }
            if (linePosition & Qt.AlignTop) {
                y1 = m; y2 = m
            } else if (linePosition & Qt.AlignBottom) {
                t = a; a = b; b = t
                y1 = h - m; y2 = h - m
            } else {
                y1 = h / 2; y2 = h / 2
            }
            x1 = a
            x2 = b
        } else {
            return
        }
        setExplicitValue()
    }

    states: State {
        name: "FLIPORIENTATION"
        when: l.rotation > 90 && l.rotation <= 270
        PropertyChanges { target: label; rotation: 180 }
        PropertyChanges { target: limits; rotation: 180 }
    }

    Text {
        id: label
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: 5 * l.scaleFactor
        scale: l.scaleFactor
        transformOrigin: Item.Center
        color: "white"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        text: Number((l.showLogicalValue ? l.logicalLength : l.value).toPrecision(4))
              + (l.unitString !== "" ? " " + l.unitString : "")
              + (l.showPixels ? "  (" + l.value.toPrecision(4) + " px/" + l.unitString + ")" : "")
    }

    // Limits and validity, for checking a screen by eye; never shown.
    Column {
        id: limits
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.bottom
        visible: false
        Text {
            font.pixelSize: 12
            color: "white"
            text: "MIN: " + l.minValue + " MAX: " + l.maxValue
        }
        Text {
            font.pixelSize: 12
            color: l.valid ? "green" : "red"
            text: "VALID"
        }
    }

    Rectangle {
        id: bodyRect
        readonly property real inset: l.resizable
                                       ? topHandle.border.width + topHandle.width / 2 + bottomHandle.width / 2
                                       : 0
        anchors.centerIn: parent
        width: Math.max(0, l.width - inset)
        height: l.height + 11 * l.scaleFactor
        color: "transparent"

        MouseArea {
            id: body
            objectName: "body"
            property real originX: 0
            property real originY: 0

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: containsMouse ? Qt.SizeAllCursor : Qt.OpenHandCursor
            drag.target: l
            drag.axis: Drag.XAndYAxis
            drag.threshold: 0
            drag.smoothed: false
            onPressed: {
                originX = l.x
                originY = l.y
            }
            onPositionChanged: {
                if (!pressed || (l.x === originX && l.y === originY))
                    return
                l.x2 += l.x - originX
                l.y2 += l.y - originY
                originX = l.x
                originY = l.y
                l.setExplicitValue()
            }
        }
    }

    // The item pointer positions are taken in while an end is dragged: the screen's work area,
    // else the parent (neither moves with the line).
    function dragSpace() {
        return typeof workArea !== "undefined" && workArea ? workArea : container
    }

    function handlePressed(atBegin, area, mouse) {
        area.startPoint = atBegin ? getBegin() : getEnd()
        area.startPointer = area.mapToItem(dragSpace(), mouse.x, mouse.y)
    }

    // Slides one end along the line, within the exclusive limits of the value.
    function handleMoved(atBegin, area, mouse) {
        if (!area.pressed)
            return
        var pointer = area.mapToItem(dragSpace(), mouse.x, mouse.y)
        var d = Qt.point(pointer.x - area.startPointer.x, pointer.y - area.startPointer.y)
        var start = area.startPoint
        var other = atBegin ? getEnd() : getBegin()
        var u = normalize(Qt.point(other.x - start.x, other.y - start.y))
        var k = dot(u, d)
        var p = Qt.point(start.x + k * u.x, start.y + k * u.y)
        var v = distance(p, other) / logicalLength
        if (!(v > minValue && v < maxValue))
            return
        if (atBegin) {
            x1 = p.x
            y1 = p.y
        } else {
            x2 = p.x
            y2 = p.y
        }
        setExplicitValue()
        adjust()
    }

    function handleBorder(area) {
        if (!resizable || inEditing)
            return "transparent"
        return area.containsMouse || body.containsMouse ? "#f400a1" : "transparent"
    }

    function handleCursor() {
        var d = getDir()
        return Math.abs(d.x) > Math.abs(d.y) ? Qt.SizeHorCursor : Qt.SizeVerCursor
    }

    Rectangle {
        id: topHandle
        width: 25 * l.scaleFactor
        height: width
        x: -width / 2
        y: l.height / 2 - height / 2
        color: "transparent"
        border.width: 3 * l.scaleFactor
        border.color: l.handleBorder(resizerTop)
        enabled: l.resizable

        Rectangle {
            anchors.centerIn: parent
            width: 3 * l.scaleFactor
            height: parent.height
            color: resizerTop.pressed || body.pressed ? l.color : "transparent"
        }

        MouseArea {
            id: resizerTop
            objectName: "resizerTop"
            property point startPoint
            property point startPointer
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: l.handleCursor()
            onPressed: function(mouse) { l.handlePressed(true, resizerTop, mouse) }
            onPositionChanged: function(mouse) { l.handleMoved(true, resizerTop, mouse) }
            onReleased: l.valueUpdate("top resizing")
        }
    }

    Rectangle {
        id: bottomHandle
        width: 25 * l.scaleFactor
        height: width
        x: l.width - width / 2
        y: l.height / 2 - height / 2
        color: "transparent"
        border.width: 3 * l.scaleFactor
        border.color: l.handleBorder(resizerBottom)
        enabled: l.resizable

        Rectangle {
            anchors.centerIn: parent
            width: 3 * l.scaleFactor
            height: parent.height
            color: resizerBottom.pressed || body.pressed ? l.color : "transparent"
        }

        MouseArea {
            id: resizerBottom
            objectName: "resizerBottom"
            property point startPoint
            property point startPointer
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: l.handleCursor()
            onPressed: function(mouse) { l.handlePressed(false, resizerBottom, mouse) }
            onPositionChanged: function(mouse) { l.handleMoved(false, resizerBottom, mouse) }
            onReleased: l.valueUpdate("bottom resizing")
        }
    }
}
