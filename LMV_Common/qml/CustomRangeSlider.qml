import QtQuick 2.3

// Picks a range [lower, upper] inside [from, to] with two handles and a middle piece that moves
// both. valuesChanged() tells of a change once a handle is released.
Item {
    id: root

    property real handleSize: 30
    property real handleRadius: 4
    property real minimumRangeHandleSize: 8
    property real trackThickness: 16
    property real trackRadius: 4
    property real trackBorderWidth: 1
    property color trackColor: "transparent"
    property color trackBorderColor: "darkgrey"
    property color lowerHandleColorOn: "#FFEEEEEE"
    property color lowerHandleColorOff: "#c2c2c2"
    property color upperHandleColorOn: "#FFEEEEEE"
    property color upperHandleColorOff: "#c2c2c2"
    property color rangeHandleColorOn: "lightblue"
    property color rangeHandleColorOff: "#c2c2c2"
    property color lowerHandleColor: lower > from ? lowerHandleColorOn : lowerHandleColorOff
    property color upperHandleColor: upper < to ? upperHandleColorOn : upperHandleColorOff
    property color rangeHandleColor: slideOn ? rangeHandleColorOn : rangeHandleColorOff
    property color lowerLabelColor: "black"
    property color upperLabelColor: "black"
    property color rangeLabelColor: "black"
    property real labelValueY: height / 2 - lowerLabel.height / 2
    property real from: 0
    property real to: 100
    property real minimumRange: 0
    property bool roundValues: true

    // Usable pixel span and value span.
    readonly property real pixelSpan: width - (2 * handleSize + minimumRangeHandleSize)
    readonly property real valueSpan: to - (from + minimumRange)

    property real lower: {
        var v = pixelSpan > 0 ? from + (lowerHandle.x / pixelSpan) * valueSpan : from
        return roundValues ? Math.round(v) | 0 : v
    }
    property real upper: {
        var v = pixelSpan > 0 ? (from + minimumRange) + ((upperHandle.x - (handleSize + minimumRangeHandleSize)) / pixelSpan) * valueSpan : to
        return roundValues ? Math.round(v) : v
    }
    property real range: upper - lower
    property real maximumRange: to - from
    property bool slideOn: range < maximumRange
    property real oldLower
    property real oldUpper
    property var activeHandle: upperHandle

    signal valuesChanged()

    function resetSlider() {
        lowerHandle.x = 0
        upperHandle.x = width - handleSize
        checkForChanges()
    }

    // A change is reported once: the release that ends a double-click does not report the reset
    // again.
    function checkForChanges() {
        if (lower !== oldLower || upper !== oldUpper) {
            oldLower = lower
            oldUpper = upper
            valuesChanged()
        }
    }

    function pressed(handle) {
        activeHandle = handle
        oldLower = lower
        oldUpper = upper
    }

    width: 200
    height: handleSize

    Rectangle {
        id: track
        anchors.centerIn: parent
        width: root.width - root.handleSize
        height: root.trackThickness
        radius: root.trackRadius
        color: root.trackColor
        border.width: root.trackBorderWidth
        border.color: root.trackBorderColor
    }

    // The middle piece spans the handles; dragging it moves both.
    Item {
        id: rangeHandle
        x: lowerHandle.x + root.handleSize
        width: upperHandle.x - x
        height: root.handleSize
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + root.handleSize
            height: root.trackThickness - 2
            color: root.rangeHandleColor
        }
        MouseArea {
            id: rangeArea
            property real pressX: 0
            property real pieceX: 0
            anchors.fill: parent
            onPressed: {
                root.pressed(rangeHandle)
                pressX = mapToItem(root, mouse.x, 0).x
                pieceX = rangeHandle.x
            }
            onPositionChanged: {
                if (!pressed)
                    return
                var w = rangeHandle.width
                var nx = pieceX + mapToItem(root, mouse.x, 0).x - pressX
                nx = Math.max(root.handleSize, Math.min(root.width - (w + root.handleSize), nx))
                lowerHandle.x = nx - root.handleSize
                upperHandle.x = nx + w
            }
            onReleased: root.checkForChanges()
            onDoubleClicked: root.resetSlider()
        }
    }

    Rectangle {
        id: lowerHandle
        x: 0
        width: root.handleSize
        height: root.handleSize
        radius: root.handleRadius
        color: root.lowerHandleColor
        border.width: 1
        border.color: "darkgray"
        MouseArea {
            id: lowerArea
            anchors.fill: parent
            drag.target: lowerHandle
            drag.axis: Drag.XAxis
            drag.minimumX: 0
            drag.maximumX: upperHandle.x - (root.handleSize + root.minimumRangeHandleSize)
            onPressed: root.pressed(lowerHandle)
            onReleased: root.checkForChanges()
            onDoubleClicked: root.resetSlider()
        }
    }

    Rectangle {
        id: upperHandle
        x: root.width - root.handleSize
        width: root.handleSize
        height: root.handleSize
        radius: root.handleRadius
        color: root.upperHandleColor
        border.width: 1
        border.color: "darkgrey"
        MouseArea {
            id: upperArea
            anchors.fill: parent
            drag.target: upperHandle
            drag.axis: Drag.XAxis
            drag.minimumX: lowerHandle.x + root.handleSize + root.minimumRangeHandleSize
            drag.maximumX: root.width - root.handleSize
            onPressed: root.pressed(upperHandle)
            onReleased: root.checkForChanges()
            onDoubleClicked: root.resetSlider()
        }
    }

    Item {
        id: lowerLabel
        width: 30
        height: lowerText.height + 4
        x: lowerHandle.x + root.handleSize / 2 - width / 2
        y: root.labelValueY
        TextLabel {
            id: lowerText
            anchors.centerIn: parent
            text: root.lower === root.from ? "-" : root.lower
            color: root.lowerLabelColor
        }
    }
    Item {
        id: upperLabel
        width: 30
        height: upperText.height + 4
        x: upperHandle.x + root.handleSize / 2 - width / 2
        y: root.labelValueY
        TextLabel {
            id: upperText
            anchors.centerIn: parent
            text: root.upper === root.to ? "-" : root.upper
            color: root.upperLabelColor
        }
    }
}
