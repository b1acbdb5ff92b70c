import QtQuick 2.15
import QtTest 1.15
import ROIs 1.0

// The carotid plaque screens' round trip: trace the borders on the canvas, let the processor make
// the centre line, load a plaque, hand canvas.elements() to startComputation and read the results.
Item {
    width: 640
    height: 480

    CanvasManager {
        id: canvas
        anchors.fill: parent
    }

    DataProcessor {
        id: processor
    }

    TestCase {
        name: "PlaqueComputation"

        function traceVessel() {
            var border0 = canvas.createSpline()
            border0.name = "border_0"
            plaqueFixture.trace(border0, [40, 140, 600, 140])
            var border1 = canvas.createSpline()
            border1.name = "border_1"
            plaqueFixture.trace(border1, [40, 340, 600, 340])
            canvas.deselectAll()
            var line = processor.computeCenterLine(border0, border1)
            verify(line !== null)
            line.name = "centerLine"
            canvas.addElement(line)
            // Half the lumen at x = 320, where a sampling line falls.
            var plaque = canvas.loadConstrainedSpline(border0, border1,
                                                      plaqueFixture.plaqueRecord(border1, [220, 340, 320, 240, 420, 340]))
            plaque.name = "plaque_1"
            canvas.deselectAll()
            return plaque
        }

        function cleanup() {
            while (canvas.numElements > 0) {
                var all = canvas.elements()
                canvas.removeElement(all[0])
            }
        }

        function test_computation() {
            var plaque = traceVessel()
            compare(canvas.numElements, 4)
            var names = []
            var elements = canvas.elements()
            for (var i = 0; i < elements.length; ++i)
                names.push(elements[i].name)
            compare(names, ["border_0", "border_1", "centerLine", "plaque_1"])

            var results = processor.startComputation(canvas.elements(), plaqueFixture.image(), 10, false)
            verify(results !== null)
            compare(results.name, "results")
            canvas.addElement(results)
            compare(canvas.numElements, 5)
            fuzzyCompare(results.getStenosi(), 50, 0.01)
            fuzzyCompare(results.getStenosiCirc(), 75, 0.01)
            fuzzyCompare(results.getDiameterMin(), 10, 0.001)
            fuzzyCompare(results.getDiameterMax(), 20, 0.001)
            compare(results.getBlackValue(), -1)
            compare(results.getWhiteValue(), -1)
            fuzzyCompare(plaque.stenosi, 50, 0.01)
            fuzzyCompare(plaque.stenosi_circ, 75, 0.01)
            verify(plaque.area > 100 && plaque.area < 160)
            compare(canvas.plaquesData().length, 1)

            // The collector leaves alone what the canvas paints.
            results = null
            gc()
            wait(0)
            compare(canvas.numElements, 5)
            compare(canvas.elements()[4].name, "results")
            compare(canvas.elements()[4].getStenosi(), canvas.elements()[3].stenosi)
        }

        // A list made in QML works as well as the canvas's own.
        function test_listFromQml() {
            traceVessel()
            var all = canvas.elements()
            var list = []
            for (var i = 0; i < all.length; ++i)
                list.push(all[i])
            var results = processor.startComputation(list, plaqueFixture.image(), 10, false)
            fuzzyCompare(results.getStenosi(), 50, 0.01)
        }
    }
}
