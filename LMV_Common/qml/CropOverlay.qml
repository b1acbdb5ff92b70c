import QtQuick 2.15

// The crop rectangle over the media of the crop page, in media pixels: the operator draws it with
// the left button, moves it by pressing inside it and resizes it with its two corner handles; the
// rest of the media is darkened.
Rectangle {
    id: root

    // The crop page (CropDialog) this overlay reports to.
    property Item dialog: null
    property Item targetPlayer: null
    property rect cropArea: Qt.rect(0, 0, 0, 0)
    readonly property bool bCropDefined: dialog ? dialog.bCropDefined : false
    // The media size; read as width and height inside the handlers, which may run before a
    // binding on them has followed a new size.
    readonly property real mediaWidth: width
    readonly property real mediaHeight: height
    readonly property real scaleFactor: targetPlayer ? 1 / Math.max(1e-9, targetPlayer.areaScale.xScale * targetPlayer.areaZoom.xScale) : 1

    // mouse mode: "" (idle), "draw" or "move"; the offset of a move from the crop's start corner
    property string mode: ""
    property point moveOffset: Qt.point(0, 0)

    function setCropPos_(x, y, w, h) {
        cropArea = Qt.rect(x, y, w, h)
        updateCropOverlay()
    }

    function setCropExtremes(x0, y0, x1, y1) {
        cropArea = Qt.rect(x0, y0, x1 - x0, y1 - y0)
        updateCropOverlay()
    }

    function setCropPos(r) {
        setCropPos_(r.x, r.y, r.width, r.height)
    }

    function updateCropOverlay() {
        if (dialog) {
            dialog.cropStart = Qt.point(cropArea.x, cropArea.y)
            dialog.cropEnd = Qt.point(cropArea.x + cropArea.width, cropArea.y + cropArea.height)
        }
        var cols = [0, cropArea.x, cropArea.x + cropArea.width, width]
        var rows = [0, cropArea.y, cropArea.y + cropArea.height, height]
        var k = 0
        for (var r = 0; r < 3; ++r) {
            for (var c = 0; c < 3; ++c) {
                if (r === 1 && c === 1)
                    continue
                var m = masks.itemAt(k++)
                if (!m)
                    continue
                m.x = cols[c]
                m.y = rows[r]
                m.width = Math.max(0, cols[c + 1] - cols[c])
                m.height = Math.max(0, rows[r + 1] - rows[r])
            }
        }
        if (dialog)
            dialog.updateCropText(cropArea.x, cropArea.y, cropArea.width, cropArea.height)
    }

    // The crop is kept in whole media pixels.
    function clampX(x) { return Math.max(0, Math.min(width, Math.round(x))) }
    function clampY(y) { return Math.max(0, Math.min(height, Math.round(y))) }

    function setDefined(value) {
        if (dialog)
            dialog.bCropDefined = value
    }

    color: "#22FFFFFF"
    width: targetPlayer ? targetPlayer.videoResolution.width : 0
    height: targetPlayer ? targetPlayer.videoResolution.height : 0
    transform: targetPlayer ? [targetPlayer.areaZoom, targetPlayer.areaScale, targetPlayer.areaTranslate] : []

    onWidthChanged: sizeChanged()
    onHeightChanged: sizeChanged()
    function sizeChanged() {
        if (!dialog || width <= 0 || height <= 0)
            return
        var r = dialog.wizardCropRect()
        setDefined(r.width > 0 && r.height > 0)
        if (bCropDefined)
            setCropPos(r)
        else
            updateCropOverlay()
        dialog.applyRememberedCrop(root)
    }

    Component.onCompleted: if (dialog) dialog.overlay = root

    Repeater {
        id: masks
        model: 8
        Rectangle { objectName: "cropMask"; color: "#AA000000" }
    }

    Rectangle {
        id: cropRectangle
        x: root.cropArea.x
        y: root.cropArea.y
        width: root.cropArea.width
        height: root.cropArea.height
        color: "transparent"
        border.color: "white"
        border.width: 2 * root.scaleFactor
    }

    MouseArea {
        id: drawArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: {
            var c = root.cropArea
            if (root.bCropDefined && mouse.x >= c.x && mouse.x <= c.x + c.width && mouse.y >= c.y && mouse.y <= c.y + c.height) {
                root.mode = "move"
                root.moveOffset = Qt.point(mouse.x - c.x, mouse.y - c.y)
            } else {
                root.mode = "draw"
                root.setDefined(false)
                root.setCropPos_(root.clampX(mouse.x), root.clampY(mouse.y), 0, 0)
            }
        }
        onPositionChanged: {
            var c = root.cropArea
            if (root.mode === "draw") {
                // The end corner stays right of and below the start and inside the media.
                var x1 = Math.min(root.width, Math.max(c.x + 1, Math.round(mouse.x)))
                var y1 = Math.min(root.height, Math.max(c.y + 1, Math.round(mouse.y)))
                root.setCropExtremes(c.x, c.y, x1, y1)
            } else if (root.mode === "move") {
                var x = Math.max(0, Math.min(root.width - c.width, Math.round(mouse.x - root.moveOffset.x)))
                var y = Math.max(0, Math.min(root.height - c.height, Math.round(mouse.y - root.moveOffset.y)))
                root.setCropPos_(x, y, c.width, c.height)
            }
        }
        onReleased: {
            if (root.mode === "draw" && root.cropArea.width > 0 && root.cropArea.height > 0)
                root.setDefined(true)
            root.mode = ""
        }
    }

    // Corner handles: the start corner stays at 0 or more and not past the end corner; the end
    // corner stays inside the media and not before the start corner.
    Rectangle {
        id: startHandle
        objectName: "cropStartHandle"
        visible: root.bCropDefined
        width: 20 * root.scaleFactor
        height: width
        x: root.cropArea.x - width / 2
        y: root.cropArea.y - height / 2
        color: "transparent"
        border.color: "magenta"
        border.width: 2 * root.scaleFactor
        MouseArea {
            anchors.fill: parent
            onPositionChanged: {
                var p = mapToItem(root, mouse.x, mouse.y)
                var c = root.cropArea
                var x1 = c.x + c.width
                var y1 = c.y + c.height
                root.setCropExtremes(root.clampX(Math.min(x1, p.x)), root.clampY(Math.min(y1, p.y)), x1, y1)
            }
        }
    }
    Rectangle {
        id: endHandle
        objectName: "cropEndHandle"
        visible: root.bCropDefined
        width: 20 * root.scaleFactor
        height: width
        x: root.cropArea.x + root.cropArea.width - width / 2
        y: root.cropArea.y + root.cropArea.height - height / 2
        color: "transparent"
        border.color: "magenta"
        border.width: 2 * root.scaleFactor
        MouseArea {
            anchors.fill: parent
            onPositionChanged: {
                var p = mapToItem(root, mouse.x, mouse.y)
                var c = root.cropArea
                root.setCropExtremes(c.x, c.y, root.clampX(Math.max(c.x, p.x)), root.clampY(Math.max(c.y, p.y)))
            }
        }
    }
}
