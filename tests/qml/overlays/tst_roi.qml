import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The QML region (LMV_ROI), its drag selector and the conversions of roiUtils.js.
Item {
    id: screen
    width: 500
    height: 400

    Item {
        id: container
        width: 400
        height: 300

        LMV_ROI { id: roi }
        ROISelector { id: selector; targetRoi: roi }
    }

    SignalSpy { id: changedSpy; target: roi; signalName: "roiChanged" }
    SignalSpy { id: reinitSpy; target: roi; signalName: "reinit" }

    TestCase {
        name: "RoiUtils"

        function test_conversions_data() {
            return [
                { tag: "rect to text", f: "roiToText", args: [Qt.rect(10.4, 20.6, 100, 50)], result: "100x50-(10,21)" },
                { tag: "pos to text", f: "posToText", args: [Qt.point(3.6, 4.2)], result: "(4,4)" },
                { tag: "size to text", f: "sizeToText", args: [Qt.size(99.5, 20.2)], result: "100x20" },
                { tag: "rect to pos text", f: "roiToPosText", args: [Qt.rect(7, 8, 9, 10)], result: "(7,8)" },
                { tag: "rect to size text", f: "roiToSizeText", args: [Qt.rect(7, 8, 9, 10)], result: "9x10" },
                { tag: "size in units", f: "sizeToTextUnit", args: [{ x: 150, y: 75 }, 10], result: "15x7.5" },
                { tag: "size in units, three digits", f: "sizeToTextUnit", args: [{ x: 100, y: 1 }, 3], result: "33.3x0.333" },
                { tag: "size in units of a size", f: "sizeToTextUnit", args: [Qt.size(150, 75), 10], result: "15x7.5" },
                { tag: "no resolution", f: "sizeToTextUnit", args: [{ x: 150, y: 75 }, 0], result: "0x0" },
                { tag: "text to rect", f: "textToRoi", args: ["100x50-(10,21)"], result: Qt.rect(10, 21, 100, 50) },
                { tag: "size text is no rect", f: "textToRoi", args: ["100x50"], result: Qt.rect(0, 0, 0, 0) },
                { tag: "negative rect", f: "textToRoi", args: ["100x50-(-10,21)"], result: Qt.rect(0, 0, 0, 0) },
                { tag: "text to pos", f: "textToPos", args: ["(12,34)"], result: Qt.point(12, 34) },
                { tag: "pos without brackets", f: "textToPos", args: ["12,34"], result: Qt.point(0, 0) },
                { tag: "text to size", f: "textToSize", args: ["30x40"], result: Qt.size(30, 40) },
                { tag: "decimal size is no size", f: "textToSize", args: ["30.5x40"], result: Qt.size(0, 0) },
                { tag: "units to size", f: "textUnitToSize", args: ["2.5x1", 10], result: Qt.size(25, 10) },
                { tag: "units to size rounded", f: "textUnitToSize", args: ["0.26x.04", 10], result: Qt.size(3, 0) },
                { tag: "units, no resolution", f: "textUnitToSize", args: ["2.5x1", 0], result: Qt.size(0, 0) },
                { tag: "units, bad text", f: "textUnitToSize", args: ["2.5 x 1", 10], result: Qt.size(0, 0) },
                { tag: "drag", f: "roiFromDrag", args: [Qt.point(200, 150), Qt.point(50, 20)], result: Qt.rect(50, 20, 150, 130) },
                { tag: "create", f: "createRoi", args: [Qt.point(1, 2), Qt.size(3, 4)], result: Qt.rect(1, 2, 3, 4) }
            ]
        }

        function test_conversions(data) {
            compare(RoiUtils[data.f].apply(null, data.args), data.result)
        }

        function test_roundTrip() {
            var r = RoiUtils.textToRoi(RoiUtils.roiToText(Qt.rect(10.4, 20.6, 100, 50)))
            compare(r, Qt.rect(10, 21, 100, 50))
            compare(RoiUtils.textToPos(RoiUtils.posToText(Qt.point(5, 6))), Qt.point(5, 6))
        }

        function test_format() {
            compare("{1}-{0}-{1}".format("a", "b"), "b-a-b")
            compare("{10}".format(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, "ten"), "ten")
            compare("line {0}\nline {0}".format(3), "line 3\nline 3")
        }
    }

    TestCase {
        name: "LMV_ROI"
        when: windowShown

        function init() {
            roi.minWidth = 40
            roi.minHeight = 30
            roi.maxWidth = 400
            roi.maxHeight = 300
            roi.x = 50
            roi.y = 50
            roi.width = 100
            roi.height = 80
            roi.elaborate = true
            selector.enabled = false
            changedSpy.clear()
            reinitSpy.clear()
        }

        function test_setRect() {
            roi.setRect(Qt.rect(10, 20, 100, 50))
            compare(roi.getRect(), Qt.rect(10, 20, 100, 50))
            compare(changedSpy.count, 1)
            compare(changedSpy.signalArguments[0][0], Qt.rect(10, 20, 100, 50))
            // the same rectangle again, and one past the container: nothing
            roi.setRect(Qt.rect(10, 20, 100, 50))
            roi.setRect(Qt.rect(350, 20, 100, 50))
            roi.setRect(Qt.rect(-1, 20, 100, 50))
            compare(roi.getRect(), Qt.rect(10, 20, 100, 50))
            compare(changedSpy.count, 1)
            roi.setPosition(Qt.point(300, 250))
            compare(roi.getRect(), Qt.rect(300, 250, 100, 50))
            roi.setSize(Qt.size(101, 50)) // one pixel too wide
            compare(roi.getRect(), Qt.rect(300, 250, 100, 50))
            roi.reset()
            compare(roi.getRect(), Qt.rect(0, 0, 0, 0))
            verify(!roi.visible)
            compare(changedSpy.count, 3)
        }

        function test_validity() {
            verify(roi.valid)
            roi.width = 39
            verify(!roi.valid)
            roi.width = 400
            verify(!roi.valid, "not contained")
            roi.x = 0
            verify(roi.valid)
        }

        function test_adjust() {
            // 20 pixels too low: moved up by 20
            roi.y = 240
            roi.adjust()
            compare(roi.getRect(), Qt.rect(50, 220, 100, 80))
            // too small and past the right edge: widened to the minimum, moved in
            roi.x = 380
            roi.width = 10
            roi.adjust()
            compare(roi.getRect(), Qt.rect(360, 220, 40, 80))
        }

        function test_edgeDrags() {
            // the bottom edge (its area reaches 5 pixels below the border) stops at the container
            mousePress(roi, 50, 79)
            mouseMove(roi, 50, 150, 10, Qt.LeftButton)
            verify(roi.changing)
            compare(roi.border.color, roi.resizeColor)
            mouseMove(roi, 50, 400, 10, Qt.LeftButton)
            mouseRelease(roi, 50, 400)
            verify(!roi.changing)
            compare(roi.getRect(), Qt.rect(50, 50, 100, 250))
            verify(changedSpy.count >= 1)
            // the top edge keeps the minimum height
            mousePress(roi, 50, 1)
            mouseMove(roi, 50, 400, 10, Qt.LeftButton)
            mouseRelease(roi, 50, 400)
            compare(roi.height, 30)
            compare(roi.y + roi.height, 300)
        }

        function test_cornerDrag() {
            mousePress(roi, 99, 79)
            mouseMove(roi, 119, 99, 10, Qt.LeftButton)
            mouseRelease(roi, 119, 99)
            compare(roi.getRect(), Qt.rect(50, 50, 120, 100))
        }

        function test_bodyDragStaysInside() {
            mousePress(roi, 50, 40)
            mouseMove(roi, 45, 35, 10, Qt.LeftButton) // the drag starts with the second move
            mouseMove(roi, 20, 10, 10, Qt.LeftButton)
            compare(roi.getRect(), Qt.rect(20, 20, 100, 80))
            mouseMove(roi, -200, -200, 10, Qt.LeftButton)
            mouseRelease(roi, -200, -200)
            compare(roi.getRect(), Qt.rect(0, 0, 100, 80))
            verify(changedSpy.count >= 2)
        }

        function test_clicks() {
            mouseClick(roi, 50, 40)
            compare(reinitSpy.count, 1)
            verify(roi.elaborate)
            mouseClick(roi, 50, 40, Qt.LeftButton, Qt.AltModifier | Qt.ControlModifier | Qt.ShiftModifier)
            verify(!roi.elaborate)
            compare(reinitSpy.count, 1)
            mouseClick(roi, 50, 40, Qt.LeftButton, Qt.AltModifier)
            compare(reinitSpy.count, 2)
            verify(!roi.elaborate)
        }

        function test_noEditing() {
            roi.editingEnabled = false
            mousePress(roi, 50, 40)
            mouseMove(roi, 20, 10, 10, Qt.LeftButton)
            mouseRelease(roi, 20, 10)
            roi.editingEnabled = true
            compare(roi.getRect(), Qt.rect(50, 50, 100, 80))
        }

        function test_selector_data() {
            return [
                { tag: "upwards", from: Qt.point(200, 150), to: Qt.point(50, 20), rect: Qt.rect(50, 20, 150, 130) },
                { tag: "past the edges", from: Qt.point(330, 240), to: Qt.point(900, 900), rect: Qt.rect(330, 240, 70, 60) },
                { tag: "too small, adjusted", from: Qt.point(390, 290), to: Qt.point(395, 295), rect: Qt.rect(360, 270, 40, 30) }
            ]
        }

        function test_selector(data) {
            selector.enabled = true
            verify(selector.visible)
            mousePress(selector, data.from.x, data.from.y)
            mouseMove(selector, (data.from.x + data.to.x) / 2, (data.from.y + data.to.y) / 2, 10, Qt.LeftButton)
            mouseMove(selector, data.to.x, data.to.y, 10, Qt.LeftButton)
            mouseRelease(selector, data.to.x, data.to.y)
            compare(roi.getRect(), data.rect)
            verify(!selector.enabled)
            verify(!selector.visible)
        }
    }
}
