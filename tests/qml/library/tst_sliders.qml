import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

Item {
    id: screen
    width: 400
    height: 300

    GlobalStyle { id: lmvGlobalStyle }

    CustomRangeSlider { id: range; x: 20; y: 20 }
    SignalSpy { id: changes; target: range; signalName: "valuesChanged" }

    TestCase {
        name: "Sliders"
        when: windowShown

        function init() {
            changes.clear()
            range.minimumRange = 0
            range.resetSlider()
            changes.clear()
        }

        function slider(props) {
            return Qt.createQmlObject("import LMVCommon 1.0\nSliderAd { y: 150; " + props + " }", screen)
        }

        // Zero reference column and the value a double-click restores.
        function test_zero_data() {
            return [
                { tag: "around zero", min: -50, max: 50, width: 201, column: 100, reset: 0 },
                { tag: "positive", min: 10, max: 20, width: 200, column: 0, reset: 10 },
                { tag: "negative", min: -20, max: -10, width: 200, column: 200, reset: -10 },
                { tag: "from zero", min: 0, max: 100, width: 200, column: 0, reset: 0 }
            ]
        }

        function test_zero(data) {
            var s = slider("minValue: " + data.min + "; maxValue: " + data.max + "; width: " + data.width + "; value: " + data.max)
            compare(s.zeroColumn, data.column)
            compare(s.resetValue, data.reset)
            mouseDoubleClickSequence(s, 50, 12)
            compare(s.value, data.reset)
            s.destroy()
        }

        function test_clampAtCompletion() {
            var s = slider("value: 150")
            compare(s.value, 100)
            s.destroy()
            s = slider("value: -3")
            compare(s.value, 0)
            s.destroy()
        }

        function test_dragSetsValue() {
            var s = slider("minValue: -50; maxValue: 50; value: 0")
            mousePress(s, 100, 12)
            mouseMove(s, 150, 12, 10)
            compare(s.value, -50 + 150 * 100 / 200)
            mouseMove(s, 400, 12, 10)
            compare(s.value, 50, "clamped to the slider")
            mouseRelease(s, 400, 12)
            s.destroy()
        }

        function test_valueText() {
            var s = slider("value: 12.3456; decimals: 1")
            compare(s.valueText(), "12.3")
            verify(Qt.colorEqual(s.color, "#FF333333"))
            s.sliderModel = "light"
            verify(Qt.colorEqual(s.color, "#FFcccccc"))
            s.destroy()
        }

        function test_disabledIgnoresMouse() {
            var s = slider("value: 40; enabled: false")
            mouseClick(s, 150, 12)
            compare(s.value, 40)
            s.destroy()
        }

        function test_rangeInitial() {
            compare(range.lower, 0)
            compare(range.upper, 100)
            verify(!range.slideOn)
            compare(range.children[4].children[0].text, "-")
            compare(range.children[5].children[0].text, "-")
        }

        function test_releaseWithoutMoveIsQuiet() {
            mousePress(range, 15, 15)
            mouseRelease(range, 15, 15)
            compare(changes.count, 0)
        }

        function test_dragLowerHandle() {
            mousePress(range, 15, 15)
            mouseMove(range, 40, 15, 10)
            mouseMove(range, 75, 15, 10)
            mouseRelease(range, 75, 15)
            compare(changes.count, 1)
            verify(range.lower > 0)
            compare(range.upper, 100)
            verify(range.slideOn)
            compare(range.children[4].children[0].text, String(range.lower))
        }

        // The middle piece moves both handles and keeps the range; a double-click resets.
        function test_middlePieceAndReset() {
            mousePress(range, 15, 15)
            mouseMove(range, 30, 15, 10)
            mouseMove(range, 60, 15, 10)
            mouseRelease(range, 60, 15)
            mousePress(range, 185, 15)
            mouseMove(range, 170, 15, 10)
            mouseMove(range, 140, 15, 10)
            mouseRelease(range, 140, 15)
            verify(range.lower > 0 && range.upper < 100)
            var span = range.upper - range.lower
            changes.clear()
            mousePress(range, 100, 15)
            mouseMove(range, 80, 15, 10)
            mouseMove(range, 70, 15, 10)
            mouseRelease(range, 70, 15)
            compare(changes.count, 1)
            verify(Math.abs(range.upper - range.lower - span) <= 1, span + " " + range.lower + " " + range.upper)
            mouseDoubleClickSequence(range, 100, 15)
            compare(range.lower, 0)
            compare(range.upper, 100)
            compare(changes.count, 2)
        }

        function test_minimumRange() {
            range.minimumRange = 10
            // upper handle all the way to the lower one
            mousePress(range, 185, 15)
            mouseMove(range, 100, 15, 10)
            mouseMove(range, 0, 15, 10)
            mouseRelease(range, 0, 15)
            verify(range.upper - range.lower >= 10, range.lower + " " + range.upper)
        }
    }
}
