import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The drawing overlays over the video: scale bindings, what repaints them, and what they draw.
Item {
    id: screen
    width: 400
    height: 300

    // a zoomed image: the overlays cover it at full screen resolution
    Item {
        id: zoomed
        width: 100
        height: 80
        scale: 2
        transformOrigin: Item.TopLeft

        OverlayDiameter { id: diameter; pointRadius: 3 }
        OverlayCenterPoints { id: centers; pointRadius: 3 }
    }

    Item {
        id: plain
        x: 250
        width: 100
        height: 100

        OverlayDoppler { id: doppler; pointRadius: 3; pointColor: "#0000FF"; lineColor: "#FF0000" }
    }

    SignalSpy { id: paintSpy; signalName: "paint" }

    TestCase {
        name: "OverlayDrawing"
        when: windowShown

        function grab(item) {
            var image = null
            item.grabToImage(function(result) { image = result.image })
            tryVerify(function() { return image !== null })
            return image
        }

        // Paints that one change causes once the scene has settled.
        function paintsAfter(overlay, change) {
            paintSpy.target = overlay
            wait(50)
            paintSpy.clear()
            change()
            wait(100)
            return paintSpy.count
        }

        function test_scaleBindings() {
            compare(diameter.parentScale, 2)
            compare(diameter.scaleFactor, 0.5)
            compare(diameter.width, 200)
            compare(diameter.height, 160)
            compare(diameter.scale, 0.5)
            compare(diameter.transformOrigin, Item.TopLeft)
            compare(doppler.scaleFactor, 1)
            compare(doppler.width, 100)
            zoomed.scale = 4
            compare(diameter.width, 400)
            compare(diameter.scale, 0.25)
            zoomed.scale = 2
        }

        // Centre points not yet measured (at the origin) draw no dot in the image's corner.
        function test_unmeasuredCentrePointsDrawNothing() {
            centers.pointColor = "#FF0000"
            centers.point0 = Qt.point(20, 60)
            centers.point1 = Qt.point(70, 60)
            tryVerify(function() { return color(grab(screen), 40, 120) === "#ff0000" }, 3000)
            centers.point0 = Qt.point(0, 0)
            centers.point1 = Qt.point(0, 0)
            tryVerify(function() { return pixelProbe.pixel(grab(screen), 40, 120).a === 0 }, 3000)
            var image = grab(screen)
            for (var p of [[0, 0], [3, 3], [6, 0], [0, 6]])
                compare(pixelProbe.pixel(image, p[0], p[1]).a, 0, "nothing at " + p)
        }

        // Over an image zoomed by 2 the dots keep their size on screen: a diameter dot of radius 3
        // covers 3 screen pixels around its centre, a centre point one of radius 3 covers 6.
        function test_onScreenSizes() {
            diameter.pointColor = "#0000FF"
            centers.pointColor = "#FF0000"
            centers.pointRadius = 3
            diameter.pointRadius = 3
            diameter.pointList = [Qt.point(20, 20)]
            centers.point0 = Qt.point(20, 60)
            centers.point1 = Qt.point(70, 60)
            var image = null
            tryVerify(function() {
                image = grab(screen)
                return color(image, 40, 40) === "#0000ff" && color(image, 140, 120) === "#ff0000"
            }, 3000)
            // centres on screen at (40.5, 40.5) and (40.5, 120.5)
            compare(color(image, 40, 40), "#0000ff")
            compare(color(image, 42, 40), "#0000ff")
            compare(pixelProbe.pixel(image, 45, 40).a, 0)
            compare(color(image, 40, 120), "#ff0000")
            compare(color(image, 45, 120), "#ff0000")
            compare(pixelProbe.pixel(image, 48, 120).a, 0)
            compare(color(image, 140, 120), "#ff0000")
        }

        function test_disablingHides() {
            verify(diameter.visible)
            diameter.enabled = false
            verify(!diameter.visible)
            diameter.enabled = true
            verify(diameter.visible)
        }

        function test_repaintTriggers_data() {
            return [
                { tag: "diameter points", overlay: "diameter", prop: "pointList", value: [Qt.point(5, 5)], paints: true },
                { tag: "diameter radius", overlay: "diameter", prop: "pointRadius", value: 5, paints: false },
                { tag: "centre point 0", overlay: "centers", prop: "point0", value: Qt.point(10, 10), paints: true },
                { tag: "centre point 1", overlay: "centers", prop: "point1", value: Qt.point(20, 20), paints: true },
                { tag: "centre radius", overlay: "centers", prop: "pointRadius", value: 4, paints: false },
                { tag: "doppler negative", overlay: "doppler", prop: "negPoints", value: [Qt.point(5, 90)], paints: true },
                { tag: "doppler show negative", overlay: "doppler", prop: "showNeg", value: true, paints: true },
                { tag: "doppler positive", overlay: "doppler", prop: "posPoints", value: [Qt.point(5, 5)], paints: false },
                { tag: "doppler zero line", overlay: "doppler", prop: "zeroLine", value: [Qt.point(0, 1), Qt.point(9, 1)], paints: false }
            ]
        }

        function test_repaintTriggers(data) {
            var overlay = { diameter: diameter, centers: centers, doppler: doppler }[data.overlay]
            var count = paintsAfter(overlay, function() { overlay[data.prop] = data.value })
            if (data.paints)
                tryVerify(function() { return paintSpy.count > 0 }, 3000, data.prop + " repaints")
            else
                compare(count, 0, data.prop + " does not repaint")
        }

        function color(image, x, y) {
            return String(pixelProbe.pixel(image, x, y))
        }

        function paintDoppler(change) {
            paintsAfter(doppler, change)
            doppler.requestPaint()
            tryVerify(function() { return paintSpy.count > 0 })
            wait(50)
            return grab(doppler)
        }

        function test_dopplerEnvelope() {
            // negative dots flattened onto the zero line (a short one, on the left)
            var image = paintDoppler(function() {
                doppler.showNeg = false
                doppler.posPoints = [Qt.point(30, 20)]
                doppler.zeroLine = [Qt.point(0, 50), Qt.point(10, 50)]
                doppler.negPoints = [Qt.point(60, 90)]
            })
            compare(color(image, 30, 20), "#0000ff")
            compare(color(image, 60, 50), "#0000ff")
            compare(pixelProbe.pixel(image, 60, 90).a, 0)
            compare(color(image, 5, 50), "#ff0000")

            // shown where they are
            image = paintDoppler(function() { doppler.showNeg = true })
            compare(color(image, 60, 90), "#0000ff")
            compare(pixelProbe.pixel(image, 60, 50).a, 0)

            // a zero line of three points is no zero line: flattened dots go to y = -1
            image = paintDoppler(function() {
                doppler.zeroLine = [Qt.point(0, 50), Qt.point(10, 50), Qt.point(20, 50)]
                doppler.showNeg = false
            })
            compare(pixelProbe.pixel(image, 5, 50).a, 0)
            compare(pixelProbe.pixel(image, 60, 50).a, 0)
            compare(pixelProbe.pixel(image, 60, 90).a, 0)
            compare(color(image, 30, 20), "#0000ff")

            // empty lists draw nothing and do not fail
            image = paintDoppler(function() {
                doppler.posPoints = []
                doppler.negPoints = []
            })
            compare(pixelProbe.pixel(image, 30, 20).a, 0)
        }
    }
}
