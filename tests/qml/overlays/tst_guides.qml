import QtQuick 2.15
import QtTest 1.15
import Brivane 1.0
import LMVCommon 1.0

// Guide lines and the area over graphs of 10 s on 200 x 100 pixels (values 0..10 in the fixed
// scaling: value 5 at row 50, 20 pixels a second).
Item {
    id: screen
    width: 500
    height: 500

    GraphValues {
        id: series
        fps: 10
        // 5 everywhere, null from 9 s on
        Component.onCompleted: {
            for (var i = 0; i < 100; ++i)
                append(i >= 90 ? nullValue() : 5)
        }
    }

    QtObject {
        id: doc
        property real level: 5
        property real peak: 3
    }

    // the phase interface of the FMD set-up: durations, maxima, and a setter that does not clamp
    QtObject {
        id: phases
        property var values: [2, 3, 4]
        property var maxValues: [3, 4, 5]
        function updateValueFromGuide(index, duration) {
            var v = values.slice()
            v[index] = duration
            values = v
        }
    }

    component Plot: GraphItem {
        width: 200
        height: 100
        values: series
        interval: 10
        scaling: GraphItem.FixedScaling
        min: 0
        max: 10
        valueLabels: false
    }

    Plot {
        id: graphA
        GraphHorizonatalLine { id: hguide; holder: doc; index: "level"; label: "Baseline" }
        GraphVerticalLine { id: vguide; holder: doc; index: "peak"; label: "Peak" }
    }

    Plot {
        id: graphB
        y: 120
        GraphVerticalLineAd {
            id: adGuide
            index: 1
            holder: phases
            enabled: true
            areaOn: true
            snapX: 110
        }
    }

    Plot {
        id: graphC
        y: 240
        GraphArea { id: area; graphBaseline: 80 }
    }

    Plot {
        id: graphD
        y: 360
        interval: 0 // FullRange
        GraphVerticalLineAd { id: fullGuide; index: 0; holder: phases; enabled: true }
    }

    // a live series in the computed scaling: its range moves as values arrive
    GraphValues { id: growing; fps: 10 }
    GraphItem {
        id: graphE
        x: 250
        width: 200
        height: 100
        values: growing
        interval: 10
        GraphHorizonatalLine { id: liveLevel; holder: doc; index: "level" }
        GraphEye { id: liveEye; time: 0.1 }
    }

    // a series that grows while the phase guides stand over it: over a window of its own and over
    // the series' whole length (full range)
    GraphValues { id: recording; fps: 10 }
    Plot {
        id: windowPlot
        x: 250
        y: 120
        values: recording
        GraphVerticalLineAd { id: windowGuide; index: 0; holder: phases; enabled: true }
    }
    Plot {
        id: fullPlot
        x: 250
        y: 240
        values: recording
        interval: 0
        GraphVerticalLineAd { id: growingGuide; index: 0; holder: phases; enabled: true }
    }

    SignalSpy { id: releasedSpy; target: adGuide; signalName: "released" }

    TestCase {
        name: "GraphGuides"
        when: windowShown

        function init() {
            doc.level = 5
            doc.peak = 3
            phases.values = [2, 3, 4]
            graphA.max = 10
        }

        function test_horizontalGuide() {
            compare(hguide.lineY, 49.5)
            compare(hguide.value, 5)
            // the default span 0..100 s
            var line = findChild(hguide, "guideLine")
            compare(line.x, 0)
            compare(line.width, 2000)
            hguide.visualizeIntervals = [2, 4]
            compare(line.x, 40)
            compare(line.width, 40)
            hguide.visualizeIntervals = [0, 100]

            mousePress(hguide, 100, 50)
            verify(hguide.pressed)
            mouseMove(hguide, 100, 30, 10, Qt.LeftButton)
            var inside = doc.level
            verify(inside > 7.5 && inside < 8.5, String(inside))
            // above the top and below the bottom: the value stays where it was inside
            mouseMove(hguide, 100, -40, 10, Qt.LeftButton)
            compare(doc.level, inside)
            mouseMove(hguide, 100, 200, 10, Qt.LeftButton)
            compare(doc.level, inside)
            mouseRelease(hguide, 100, 200)
            verify(hguide.lineY >= 0 && hguide.lineY <= 100)

            // the scale of the graph moves the line
            graphA.max = 20
            fuzzyCompare(hguide.lineY, graphA.valueToPx(inside) - 0.5, 1e-9)
        }

        function test_verticalGuide() {
            compare(vguide.lineX, 59.5)
            mousePress(vguide, 60, 50)
            mouseMove(vguide, 80, 50, 10, Qt.LeftButton)
            fuzzyCompare(doc.peak, 3.975, 1e-9)
            mouseMove(vguide, 300, 50, 10, Qt.LeftButton)
            fuzzyCompare(doc.peak, 3.975, 1e-9)
            mouseMove(vguide, -100, 50, 10, Qt.LeftButton)
            fuzzyCompare(doc.peak, 3.975, 1e-9)
            mouseRelease(vguide, -100, 50)
            fuzzyCompare(vguide.lineX, 79, 1e-9)
        }

        function test_phaseGuideSnapping() {
            compare(adGuide.lineX, 99.5)
            mousePress(adGuide, 100, 50)
            verify(adGuide.pressed)
            mouseMove(adGuide, 108, 50, 10, Qt.LeftButton)
            // 107.5 px lies within 5 px of snapX 110: phase 1 ends exactly there
            verify(adGuide.showSnappingFlag)
            fuzzyCompare(phases.values[1], 3.5, 1e-9)
            fuzzyCompare(adGuide.lineX, 109.5, 1e-9)

            // Alt turns snapping off for the rest of the drag
            keyPress(Qt.Key_Alt, Qt.AltModifier)
            verify(!adGuide.snapEnabled)
            mouseMove(adGuide, 109, 50, 10, Qt.LeftButton)
            verify(!adGuide.showSnappingFlag)
            fuzzyCompare(phases.values[1], 3.425, 1e-9)
            keyRelease(Qt.Key_Alt, Qt.NoModifier)
            verify(adGuide.snapEnabled)
            keyPress(Qt.Key_Alt, Qt.AltModifier)
            mouseRelease(adGuide, 109, 50)
            verify(adGuide.snapEnabled, "the release enables snapping again")
            verify(!adGuide.showSnappingFlag)
            compare(releasedSpy.count, 1)
            keyRelease(Qt.Key_Alt, Qt.NoModifier)
        }

        function test_phaseCap() {
            // phase 1 longer than its maximum of 4 s: the line stops where 4 s would end it
            phases.values = [2, 6, 4]
            compare(adGuide.lineX, 119.5)
            phases.values = [2, 3.5, 4]
            compare(adGuide.lineX, 109.5)
        }

        function test_phaseGuideColours() {
            compare(adGuide.lineColor, adGuide.colorOn)
            adGuide.areaOn = false
            compare(String(adGuide.lineColor), "#00000000")
            adGuide.dummyHovering = true
            compare(findChild(adGuide, "guideLine").color, adGuide.hoveredColor)
            adGuide.dummyHovering = false
            adGuide.areaOn = true
            adGuide.enabled = false
            verify(!findChild(adGuide, "guideLine").visible)
            adGuide.enabled = true
        }

        function test_followsComputedScale() {
            growing.clear()
            growing.append(4)
            growing.append(4.5)
            fuzzyCompare(liveLevel.lineY, graphE.valueToPx(5) - 0.5, 1e-9)
            fuzzyCompare(liveEye.y, graphE.valueToPx(4.5), 1e-9)
            growing.append(8)
            growing.append(6)
            fuzzyCompare(liveLevel.lineY, graphE.valueToPx(5) - 0.5, 1e-9)
            fuzzyCompare(liveEye.y, graphE.valueToPx(4.5), 1e-9)
            verify(liveLevel.lineY > 50, "5 lies in the lower half of 4..8")
        }

        function test_phaseGuidesAsTheSeriesGrows() {
            recording.clear()
            for (var i = 0; i < 100; ++i)
                recording.append(5)
            // the end of the 2 s baseline: 40 pixels on both while the series spans the window
            compare(windowGuide.lineX, 39.5)
            compare(growingGuide.lineX, 39.5)
            for (var j = 0; j < 100; ++j)
                recording.append(5)
            compare(windowGuide.lineX, 39.5)
            compare(growingGuide.lineX, 19.5)
        }

        function test_fullRange() {
            // the graph's interval is 0: the guide takes the series' 10 s, never an infinite x
            verify(isFinite(fullGuide.lineX))
            compare(fullGuide.lineX, 39.5)
        }
    }

    TestCase {
        name: "GraphArea"
        when: windowShown

        function strokes() {
            var list = []
            for (var i = 0; i < area.children.length; ++i)
                if (area.children[i].shown !== undefined)
                    list.push(area.children[i])
            return list
        }

        function shownAt() {
            var xs = []
            var all = strokes()
            for (var i = 0; i < all.length; ++i)
                if (all[i].shown && all[i].children[0].visible)
                    xs.push(all[i].px)
            return xs
        }

        function init() {
            area.graphBaseline = 80
            area.areaInterval = [0, 200]
            area.showHighlight = false
        }

        function test_strokes() {
            compare(strokes().length, 200)
            var xs = shownAt()
            // strictly inside the interval, and not over null values (from 9 s on)
            compare(xs[0], 1)
            compare(xs[xs.length - 1], 178)
            compare(xs.length, 178)
            var s = strokes()[100]
            compare(s.y1, 49.5)
            compare(s.y2, 80)
            compare(s.children[0].height, 30.5)
        }

        function test_curveBelowBaseline() {
            area.graphBaseline = 20
            compare(shownAt().length, 0)
        }

        function test_areaInterval() {
            area.areaInterval = [50, 100]
            var xs = shownAt()
            compare(xs.length, 49)
            compare(xs[0], 51)
        }

        function test_highlight() {
            area.showHighlight = true
            area.highlightInterval = [0, 100]
            var s = strokes()
            compare(s[60].children[0].color, area.hiColor)
            compare(s[150].children[0].color, area.posColor)
            area.showHighlight = false
            compare(s[60].children[0].color, area.posColor)
        }

        function test_recreatedOnResize() {
            graphC.width = 100
            compare(strokes().length, 100)
            graphC.width = 200
            compare(strokes().length, 200)
        }
    }
}
