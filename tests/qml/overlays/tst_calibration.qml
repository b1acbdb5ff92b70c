import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The calibration line and its selector over a 400 x 300 work area.
Item {
    id: screen
    width: 500
    height: 400

    Item {
        id: workArea
        width: 400
        height: 300

        CalibrationLine {
            id: line
            scaleFactor: 1
            minValue: 10
            maxValue: 200
            unitString: "mm"
        }

        CalibrationLineSelector {
            id: selector
            targetLine: line
        }
    }

    SignalSpy { id: modifiedSpy; target: line; signalName: "modified" }

    TestCase {
        name: "CalibrationLine"
        when: windowShown

        function init() {
            line.logicalLength = 1
            line.minValue = 10
            line.maxValue = 200
            line.orientation = Qt.Vertical
            line.linePosition = Qt.AlignRight
            line.reset()
            line.x1 = 0
            line.y1 = 0
            line.x2 = 0
            line.y2 = 0
            selector.enabled = false
            modifiedSpy.clear()
        }

        function drag(from, to, releaseModifiers) {
            selector.enabled = true
            mousePress(selector, from.x, from.y)
            mouseMove(selector, (from.x + to.x) / 2, (from.y + to.y) / 2, 10, Qt.LeftButton)
            mouseMove(selector, to.x, to.y, 10, Qt.LeftButton)
            mouseRelease(selector, to.x, to.y, Qt.LeftButton, releaseModifiers || Qt.NoModifier)
        }

        function checkLine(x1, y1, x2, y2) {
            fuzzyCompare(line.x1, x1, 0.001)
            fuzzyCompare(line.y1, y1, 0.001)
            fuzzyCompare(line.x2, x2, 0.001)
            fuzzyCompare(line.y2, y2, 0.001)
        }

        function test_drawStraightOrFree() {
            drag(Qt.point(100, 100), Qt.point(180, 130))
            checkLine(100, 100, 180, 100)
            compare(line.value, 80)
            verify(line.visible)
            verify(!selector.enabled, "the selector disables itself after the drag")
            verify(!selector.visible)
            verify(!line.drawing)
            compare(modifiedSpy.count, 1)

            init()
            drag(Qt.point(100, 100), Qt.point(180, 130), Qt.ShiftModifier)
            checkLine(100, 100, 180, 130)
            compare(line.value, 85.44)

            init()
            // a mostly vertical drag stays vertical
            drag(Qt.point(100, 100), Qt.point(110, 40))
            checkLine(100, 100, 100, 40)
            compare(line.value, 60)
            compare(line.rotation, 270)
        }

        function test_shiftDuringDrag() {
            selector.enabled = true
            mousePress(selector, 50, 50)
            mouseMove(selector, 150, 90, 10, Qt.LeftButton)
            checkLine(50, 50, 150, 50)
            keyPress(Qt.Key_Shift, Qt.ShiftModifier)
            checkLine(50, 50, 150, 90)
            keyRelease(Qt.Key_Shift, Qt.NoModifier)
            checkLine(50, 50, 150, 50)
            mouseRelease(selector, 150, 90)
        }

        function test_maxCut_data() {
            // maxValue 50 at logicalLength 1: the end lies 50 pixels from the begin, in the drag's direction
            return [
                { tag: "down right", to: Qt.point(160, 180), end: Qt.point(130, 140) },
                { tag: "up left", to: Qt.point(40, 20), end: Qt.point(70, 60) },
                { tag: "right", to: Qt.point(300, 100), end: Qt.point(150, 100) },
                { tag: "left", to: Qt.point(0, 100), end: Qt.point(50, 100) },
                { tag: "up", to: Qt.point(100, 0), end: Qt.point(100, 50) }
            ]
        }

        function test_maxCut(data) {
            line.maxValue = 50
            drag(Qt.point(100, 100), data.to, Qt.ShiftModifier)
            checkLine(100, 100, data.end.x, data.end.y)
            compare(line.value, 50)
        }

        function test_maxCutWithLogicalLength() {
            line.logicalLength = 2
            line.maxValue = 25
            drag(Qt.point(100, 100), Qt.point(100, 290))
            checkLine(100, 100, 100, 150)
            compare(line.value, 25)
        }

        function test_shortLineLengthened() {
            drag(Qt.point(100, 100), Qt.point(104, 101))
            checkLine(100, 100, 110, 100)
            compare(line.value, 10)
        }

        function test_clickWithoutDrag() {
            // a click has no direction: value 0 and an invisible line, never NaN
            selector.enabled = true
            mouseClick(selector, 120, 80)
            compare(line.value, 0)
            verify(!isNaN(line.x2) && !isNaN(line.y2))
            verify(!line.visible)
            compare(modifiedSpy.count, 0)
            line.adjust()
            compare(line.value, 0)
            verify(!isNaN(line.x2) && !isNaN(line.y2))
        }

        function test_setValue_data() {
            // 400 x 300 container, margin 30, value 100 at logicalLength 1
            return [
                { tag: "vertical top left", o: Qt.Vertical, pos: Qt.AlignTop | Qt.AlignLeft, l: [30, 130, 30, 30] },
                { tag: "vertical bottom right", o: Qt.Vertical, pos: Qt.AlignBottom | Qt.AlignRight, l: [370, 170, 370, 270] },
                { tag: "vertical right", o: Qt.Vertical, pos: Qt.AlignRight, l: [370, 100, 370, 200] },
                { tag: "vertical centre", o: Qt.Vertical, pos: Qt.AlignCenter, l: [200, 100, 200, 200] },
                { tag: "horizontal top left", o: Qt.Horizontal, pos: Qt.AlignTop | Qt.AlignLeft, l: [30, 30, 130, 30] },
                { tag: "horizontal bottom right", o: Qt.Horizontal, pos: Qt.AlignBottom | Qt.AlignRight, l: [370, 270, 270, 270] },
                { tag: "horizontal centre", o: Qt.Horizontal, pos: Qt.AlignCenter, l: [150, 150, 250, 150] }
            ]
        }

        function test_setValue(data) {
            line.orientation = data.o
            line.linePosition = data.pos
            line.setValue(100)
            checkLine(data.l[0], data.l[1], data.l[2], data.l[3])
            compare(line.value, 100)
            verify(line.valid)
        }

        function test_setValueOutsideRange() {
            line.setValue(100)
            line.setValue(500)
            compare(line.value, 500)
            verify(!line.valid)
            checkLine(370, 100, 370, 200) // not moved
            line.setValue(0)
            compare(line.value, 500)
            line.setValue(-3)
            compare(line.value, 500)
            line.orientation = 7
            line.setValue(50)
            compare(line.value, 500)
            // both limits are valid
            line.orientation = Qt.Vertical
            line.setValue(10)
            verify(line.valid)
            line.setValue(200)
            verify(line.valid)
        }

        function test_logicalLength() {
            line.setValue(100)
            line.logicalLength = 4
            compare(line.value, 25)
            compare(modifiedSpy.count, 1)
            line.logicalLength = 3
            compare(line.value, 33.33)
        }

        function test_setFromPoints() {
            line.setFromPoints(Qt.point(10, 10), Qt.point(10, 60))
            checkLine(10, 10, 10, 60)
            compare(line.value, 50)
            // both points outside: a line of that length at the fixed place
            line.setFromPoints(Qt.point(-500, -500), Qt.point(-500, -420))
            checkLine(370, 110, 370, 190)
            compare(line.value, 80)
        }

        // An end-handle drag slides the end along the line and stops short of both limits.
        function test_handleLimits() {
            line.minValue = 50
            line.maxValue = 150
            line.setFromDrag(Qt.point(100, 100), Qt.point(200, 100))
            compare(line.value, 100)
            var end = findChild(line, "resizerBottom")
            verify(end)
            var cx = end.width / 2
            var cy = end.height / 2

            mousePress(end, cx, cy)
            mouseMove(end, cx + 50, cy + 20, 10, Qt.LeftButton) // value would be 150: refused
            checkLine(100, 100, 200, 100)
            mouseMove(end, cx + 49, cy + 20, 10, Qt.LeftButton) // off the line: only the part along it counts
            checkLine(100, 100, 249, 100)
            compare(line.value, 149)
            mouseRelease(end, cx, cy)
            compare(modifiedSpy.count, 1)

            var begin = findChild(line, "resizerTop")
            mousePress(begin, cx, cy)
            mouseMove(begin, cx + 99, cy, 10, Qt.LeftButton) // value would be 50: refused
            checkLine(100, 100, 249, 100)
            mouseMove(begin, cx + 98, cy, 10, Qt.LeftButton)
            checkLine(198, 100, 249, 100)
            compare(line.value, 51)
            mouseRelease(begin, cx, cy)
            compare(modifiedSpy.count, 2)
        }

        function test_bodyDragMovesBothEnds() {
            line.setFromDrag(Qt.point(100, 100), Qt.point(200, 100))
            var body = findChild(line, "body")
            mousePress(body, body.width / 2, body.height / 2)
            mouseMove(body, body.width / 2 + 10, body.height / 2 + 5, 10, Qt.LeftButton)
            mouseMove(body, body.width / 2 + 30, body.height / 2 + 20, 10, Qt.LeftButton)
            mouseRelease(body, body.width / 2 + 30, body.height / 2 + 20)
            checkLine(130, 120, 230, 120)
            compare(line.value, 100)
        }

        function test_labelFlips() {
            line.setFromDrag(Qt.point(200, 100), Qt.point(100, 100))
            compare(line.rotation, 180)
            compare(line.state, "FLIPORIENTATION")
            line.setFromDrag(Qt.point(100, 100), Qt.point(200, 150))
            compare(line.state, "")
        }
    }
}
