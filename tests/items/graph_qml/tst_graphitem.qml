import QtQuick 2.15
import QtTest 1.15
import Brivane 1.0

Item {
    id: root
    width: 400
    height: 200

    GraphValues { id: series; fps: 10 }

    GraphItem {
        id: graph
        width: 200
        height: 100
        values: series
        interval: 10
        valueLabels: false
        intervals: [2.5, 2.5]
        timedIntervals: [[5, 7.5]]
        intervalIndices: [0]
        intervalEvenColor: "#102030"
        intervalOddColor: "#405060"
        property real shownFps: fps
    }

    TestCase {
        name: "GraphItemFromQml"
        when: windowShown

        function test_conversions() {
            compare(graph.FullRange, 0)
            compare(graph.timeToPx(5), 100)
            compare(graph.pxToTime(100), 5)
            compare(graph.timeToPx(5, 400), 200)
            graph.scaling = GraphItem.FixedScaling
            graph.min = 0
            graph.max = 10
            compare(graph.valueToPx(10), 15)
            compare(graph.pxToValue(graph.valueToPx(2.5)), 2.5)
            graph.scaling = GraphItem.ComputedScaling
            compare(graph.shownFps, 10)
        }

        function grab(item) {
            var image = null
            item.grabToImage(function(result) { image = result.image })
            tryVerify(function() { return image !== null })
            return image
        }

        function test_bandsFromArrays() {
            // intervals [2.5, 2.5] on a 10 s window of 200 px: 0..50 even, 50..100 odd; the timed
            // interval [5, 7.5] at 100..150, even by its index
            var image = grab(graph)
            compare(String(pixelProbe.pixel(image, 25, 50)), "#102030")
            compare(String(pixelProbe.pixel(image, 75, 50)), "#405060")
            compare(String(pixelProbe.pixel(image, 125, 50)), "#102030")
            compare(pixelProbe.pixel(image, 175, 50).a, 0)

            graph.addIntervals([8, 9])
            compare(graph.timedIntervals.length, 2)
            compare(graph.timedIntervals[1][1], 9)
            image = grab(graph)
            compare(String(pixelProbe.pixel(image, 170, 50)), "#405060") // no index: odd
        }

        function test_seriesChangesReachTheItem() {
            var spy = Qt.createQmlObject("import QtTest 1.15; SignalSpy {}", root)
            spy.target = graph
            spy.signalName = "valuesChanged"
            series.append(1.5)
            series.append(2.5)
            compare(spy.count, 2)
            spy.destroy()
        }
    }
}
