import QtQuick 2.15
import LMVCommon 1.0

import "LMV_CAR_Cineloop.js" as Logic

// The diameter graph of the carotid cine-loop screen, with the heart cycles found so far as
// alternating bands and the pulse minima and maxima as points.
LMV_Carotid_GraphPanel {
    id: panel

    property var pulses: []
    property var windowedPulses: []
    property var cycles: []

    // A new pair adds the cycle that it closes; a short list clears the bands.
    function pulseAdded() {
        var band = Logic.newCycleInterval(pulses)
        setCycles(band === null ? [] : cycles.concat([band]))
    }

    // The bands of a saved document's valid cycles.
    function fixIntervals(validPulses, endTime) {
        setCycles(Logic.fixedIntervals(validPulses, endTime))
    }

    function restore() { points.forceRedraw() }

    function setCycles(list) {
        cycles = list
        var indices = []
        for (var i = 0; i < list.length; ++i)
            indices.push(i % 2)
        graph.intervalIndices = indices
        graph.timedIntervals = list
        graph.update()
    }

    title: qsTr("Diameter [mm]")
    onWindowedPulsesChanged: points.forceRedraw()
    Component.onCompleted: {
        graph.intervalEvenColor = "gray"
        graph.intervalOddColor = "darkgray"
        graph.drawIntervalsBoundaries = true
        // The bands are the cycles themselves: no duration label (the graph's own would read
        // whole seconds, "0s" for a cycle of 0.9 s).
        graph.intervalsLabels = false
        graph.intervalBoundaryColor = "#CCCCCC"
    }

    GraphPoints {
        id: points
        values: panel.windowedPulses
        evenPointColor: "#00FFFF"
        oddPointColor: "#FF4040"
    }
}
