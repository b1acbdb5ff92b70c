import QtQuick 2.15
import QtTest 1.15
import Brivane 1.0
import LMVCommon 1.0

// The editable graph with its history, and the pointer overlays of a graph, over real series.
// Both graphs show 10 s on 200 pixels (20 pixels a second, 2 a frame at 10 fps).
Item {
    id: screen
    width: 500
    height: 300

    GraphValues { id: series; fps: 10 }

    EditableGraphItem {
        id: graph
        width: 200
        height: 100
        values: series
        interval: 10
    }

    GraphValues { id: pointed; fps: 10 }

    QtObject {
        id: player
        property real realPosition: 3.2
        property real startAt: 1.23456
        property var seeks: []
        function seekTo(seconds) { seeks.push(seconds) }
    }

    GraphItem {
        id: plot
        y: 150
        width: 200
        height: 100
        values: pointed
        interval: 10
        scaling: GraphItem.FixedScaling
        min: 0
        max: 10

        GraphTooltip { id: tooltip; targetPlayer: player; decimalDigits: 1 }
        GraphEye { id: eye }
        GraphEye { id: eyeAt; time: 2 }
    }

    GraphItem {
        id: dotted
        x: 250
        y: 150
        width: 200
        height: 100
        values: pointed
        interval: 10
        scaling: GraphItem.FixedScaling
        min: 0
        max: 10

        GraphPoints { id: points; values: [2, 3, 4.5]; evenPointColor: "#00FF00"; oddPointColor: "#FF00FF" }
    }

    SignalSpy { id: editedSpy; target: graph; signalName: "edited" }
    SignalSpy { id: restoredSpy; target: graph; signalName: "restored" }

    function fill(target, count, nullFrom, nullTo) {
        target.clear()
        for (var i = 0; i < count; ++i)
            target.append(i >= nullFrom && i < nullTo ? target.nullValue() : 5 + (i % 3))
    }

    TestCase {
        name: "EditableGraphItem"
        when: windowShown

        function init() {
            fill(series, 100, 60, 70)
            graph.editingEnabled = true
            graph.history = []
            graph.insertIndex = 0
            graph.originalValues = null
            editedSpy.clear()
            restoredSpy.clear()
        }

        function isNull(t) {
            return series.valueAt(t) === series.nullValue()
        }

        function select(x0, x1) {
            mousePress(graph, x0, 50)
            mouseMove(graph, (x0 + x1) / 2, 50, 10, Qt.LeftButton)
            verify(graph.editing)
            mouseMove(graph, x1, 50, 10, Qt.LeftButton)
            mouseRelease(graph, x1, 50)
            verify(!graph.editing)
        }

        function test_releaseAtPressPoint() {
            mousePress(graph, 40, 50)
            mouseRelease(graph, 40, 50)
            compare(graph.history.length, 0)
            compare(editedSpy.count, 0)
            verify(!isNull(2))
        }

        function test_dragDeletes() {
            // dragged right to left: the stretch 1 s .. 2 s either way
            select(40, 20)
            compare(graph.history.length, 1)
            fuzzyCompare(graph.history[0][0], 1, 1e-9)
            fuzzyCompare(graph.history[0][1], 2, 1e-9)
            compare(editedSpy.count, 1)
            verify(isNull(1) && isNull(1.5) && isNull(2))
            verify(!isNull(0.9) && !isNull(2.1))
            verify(graph.originalValues !== null)
            compare(graph.originalValues.valueAt(1.5), 5 + 15 % 3)
            verify(graph.canUndo)
            verify(!graph.canRedo)
        }

        function test_nothingToDelete() {
            // only null values, then less than two frames
            graph.deleteInterval([6.1, 6.8])
            graph.deleteInterval([3, 3.01])
            compare(graph.history.length, 0)
            compare(editedSpy.count, 0)
            verify(!graph.canUndo)
        }

        function test_undoRedo() {
            graph.deleteInterval([1, 2])
            graph.deleteInterval([3, 4])
            graph.deleteInterval([5, 5.5])
            compare(editedSpy.count, 3)
            graph.undo()
            graph.undo()
            compare(editedSpy.count, 5)
            compare(graph.getAppliedHistory(), [[1, 2]])
            compare(graph.history.length, 3)
            verify(graph.canRedo)
            verify(isNull(1.5))
            verify(!isNull(3.5) && !isNull(5.2))

            graph.redo()
            compare(graph.insertIndex, 2)
            verify(isNull(3.5))
            verify(!isNull(5.2))
            graph.undo()

            // a new deletion drops the undone entries
            graph.deleteInterval([8, 9])
            compare(graph.history, [[1, 2], [8, 9]])
            compare(graph.insertIndex, 2)
            verify(!graph.canRedo)
            graph.redo()
            compare(graph.insertIndex, 2)

            graph.undo()
            graph.undo()
            verify(!graph.canUndo)
            verify(!isNull(1.5) && !isNull(8.5))
            var before = editedSpy.count
            graph.undo()
            compare(editedSpy.count, before)
        }

        function test_restore() {
            // no history: nothing, also with a copy taken
            graph.deleteInterval([6.1, 6.8])
            verify(graph.originalValues !== null)
            graph.restore()
            compare(restoredSpy.count, 0)
            compare(editedSpy.count, 0)

            graph.deleteInterval([1, 2])
            graph.deleteInterval([3, 4])
            graph.undo()
            graph.restore()
            compare(restoredSpy.count, 1)
            compare(graph.history.length, 0)
            compare(graph.insertIndex, 0)
            verify(!isNull(1.5) && !isNull(3.5))
            verify(isNull(6.5), "values null from the start stay null")
        }

        function test_otherSeriesStartsAfresh() {
            graph.deleteInterval([1, 2])
            verify(graph.canUndo)
            var other = Qt.createQmlObject("import Brivane 1.0; GraphValues { fps: 10 }", graph)
            for (var i = 0; i < 100; ++i)
                other.append(1)
            graph.values = other
            verify(!graph.canUndo)
            compare(graph.history.length, 0)
            graph.undo()
            graph.restore()
            compare(other.valueAt(1.5), 1)
            compare(other.length, 10)
            graph.deleteInterval([3, 4])
            graph.undo()
            compare(other.valueAt(3.5), 1, "undone from a copy of this series")
            graph.values = series
            other.destroy()
            verify(!graph.canUndo)
        }

        function test_editingDisabled() {
            graph.editingEnabled = false
            mousePress(graph, 40, 50)
            mouseMove(graph, 80, 50, 10, Qt.LeftButton)
            verify(!graph.editing)
            mouseRelease(graph, 80, 50)
            graph.editingEnabled = true
            compare(graph.history.length, 0)
        }

        // The red cursors follow the pointer only while editing is on: switched off with the
        // pointer still over the graph (or in the middle of a drag), none stays behind.
        function test_cursorsGoneWithEditing_data() {
            return [{ tag: "pointer resting", dragging: false }, { tag: "in a drag", dragging: true }]
        }
        function test_cursorsGoneWithEditing(data) {
            var pointer = findChild(graph, "pointerCursor")
            var start = findChild(graph, "startCursor")
            mouseMove(graph, 60, 50)
            tryVerify(function() { return pointer.visible })
            if (data.dragging) {
                mousePress(graph, 60, 50)
                mouseMove(graph, 80, 50, 10, Qt.LeftButton)
                verify(start.visible)
            }
            graph.editingEnabled = false
            verify(!pointer.visible, "pointer cursor")
            verify(!start.visible, "start cursor")
            verify(!graph.editing)
            if (data.dragging)
                mouseRelease(graph, 80, 50)
            compare(graph.history.length, 0)
            graph.editingEnabled = true
            mouseMove(screen, 490, 290)
        }

        function test_flash() {
            var notice = findChild(graph, "savedNotice")
            compare(notice.opacity, 0)
            graph.flash()
            compare(notice.opacity, 1)
            compare(notice.children[0].text, "SAVED")
            tryCompare(notice, "opacity", 0, 2000)
        }
    }

    TestCase {
        name: "GraphTooltip"
        when: windowShown

        function init() {
            fill(pointed, 100, 40, 50)
            player.seeks = []
        }

        function test_startTime() {
            compare(tooltip.timeAtStart, 1.235)
            fuzzyCompare(tooltip.timePlayer, 3.2 - 1.235, 1e-9)
        }

        function test_overNullValue() {
            mouseMove(tooltip, 90, 50, 10) // 4.5 s: null
            verify(tooltip.containsMouse)
            verify(tooltip.verticalBarValueNull)
            verify(findChild(tooltip, "verticalBar").visible)
            verify(!findChild(tooltip, "valueDot").visible)
            verify(!findChild(tooltip, "valueLabel").visible)

            mouseMove(tooltip, 41, 50, 10) // 2.05 s: snaps to frame 21 (2.1 s)
            compare(tooltip.numFrame, 21)
            fuzzyCompare(tooltip.timeAtFrame, 2.1, 1e-9)
            fuzzyCompare(tooltip.verticalBarX, 42, 1e-9)
            verify(findChild(tooltip, "valueDot").visible)
            verify(findChild(tooltip, "valueLabel").visible)
            compare(tooltip.verticalBarValue, 5)
            fuzzyCompare(tooltip.verticalBarValueY, plot.valueToPx(5), 1e-9)
            mouseMove(screen, 400, 280, 10)
            verify(!findChild(tooltip, "verticalBar").visible)
        }

        function test_clickSeeksPlayer() {
            mouseClick(tooltip, 41, 50)
            compare(player.seeks.length, 1)
            fuzzyCompare(player.seeks[0], 2.1, 1e-9)
        }

        function test_pointerLimits() {
            tooltip.xMinLimit = 20
            mouseMove(tooltip, 5, 50, 10)
            compare(tooltip.numFrame, 10)
            tooltip.xMinLimit = 0
        }

        function test_playerPosition() {
            var dot = findChild(tooltip, "playerDot")
            fuzzyCompare(dot.x + dot.width / 2, 64, 1e-9)
            fuzzyCompare(dot.y + dot.height / 2, plot.valueToPx(pointed.valueAt(3.2)), 1e-9)
            player.realPosition = 4.5 // null: an empty dot at half height
            compare(dot.y + dot.height / 2, 50)
            compare(dot.color.a, 0)
            player.realPosition = 3.2
        }
    }

    TestCase {
        name: "GraphPoints"
        when: windowShown

        function grabPoints() {
            var image = null
            points.grabToImage(function(result) { image = result.image })
            tryVerify(function() { return image !== null })
            return image
        }

        // Waits for the canvas to show the colour ("" for nothing) at x, y.
        function shows(x, y, colour) {
            var text = ""
            for (var i = 0; i < 60; ++i) {
                var c = pixelProbe.pixel(grabPoints(), x, y)
                text = c.a === 0 ? "" : String(c)
                if (text === colour)
                    return
                wait(50)
            }
            compare(text, colour, x + "," + y)
        }

        function test_points() {
            fill(pointed, 100, 40, 50)
            // 2 s: value 7 at row 36 (even); 3 s: value 5 at row 50 (odd); 4.5 s is null: not drawn
            shows(40, 36, "#00ff00")
            shows(60, 50, "#ff00ff")
            shows(90, 50, "")
            // a change of the series repaints
            pointed.deleteInterval(1.95, 2.05)
            shows(40, 36, "")
            shows(60, 50, "#ff00ff")
            // a new list of times shows at the next forced repaint
            points.values = [5]
            points.forceRedraw()
            shows(100, 36, "#00ff00")
            shows(60, 50, "")
        }
    }

    TestCase {
        name: "GraphEye"
        when: windowShown

        function test_position() {
            fill(pointed, 100, 40, 50)
            verify(eye.x < 0, "the default time lies left of the graph")
            compare(eye.x, -2000)
            compare(eyeAt.x, 40)
            fuzzyCompare(eyeAt.y, plot.valueToPx(pointed.valueAt(2)), 1e-9)
            compare(eyeAt.innerColor, "yellow")
            eyeAt.time = 4.5
            compare(eyeAt.y, 50)
            compare(eyeAt.innerColor, "darkgray")
            compare(eyeAt.outerColor, "#60000000")
            eyeAt.time = 2
        }
    }
}
