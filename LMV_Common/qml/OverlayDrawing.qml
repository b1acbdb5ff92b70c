import QtQuick 2.3
import LMVCommon.Drawing 1.0

// Base of the measurement overlays drawn over the video or image: a canvas with the parent's
// on-screen pixel size, shown shrunk by the parent's scale, so that it covers the parent exactly
// and draws at full screen resolution in the parent's item coordinates. A derived overlay supplies
// draw() and calls requestPaint() when its data change; radii and widths times scaleFactor keep a
// constant on-screen size. The canvas is an OverlayCanvas: the Canvas's 2D drawing and paint cycle
// without a frame-sized image copied at every paint, so the overlays keep up with the video.
OverlayCanvas {
    id: overlay

    readonly property var container: parent
    readonly property real scaleFactor: parent ? 1 / parent.scale : 1
    readonly property real parentScale: parent ? parent.scale : 1
    property real lineWidth: 2
    property color pointColor: "aqua"
    property color lineColor: "lightgreen"

    contextType: "2d"
    width: parent ? parent.width * parentScale : 0
    height: parent ? parent.height * parentScale : 0
    scale: scaleFactor
    transformOrigin: Item.TopLeft
    visible: enabled

    function setupPaint() {
        context.strokeStyle = lineColor
        context.fillStyle = pointColor
        context.lineWidth = lineWidth * scaleFactor
        context.clearRect(0, 0, width, height)
    }

    onPaint: {
        if (!context)
            return
        setupPaint()
        context.save()
        context.translate(0.5, 0.5)
        context.scale(parentScale, parentScale)
        if (typeof overlay.draw === "function")
            overlay.draw()
        context.restore()
    }
}
