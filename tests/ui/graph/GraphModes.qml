// The graph item in its four display modes over the same live-like series (scripts/render_graphs.sh).
import QtQuick 2.15
import Brivane 1.0

Rectangle {
    id: page
    width: 1024
    height: 768
    color: "#1E2A36"

    // 10.2 s of a pulsating diameter at 25 fps, with a gap at 6 s
    GraphValues {
        id: series
        fps: 25
        Component.onCompleted: {
            for (var i = 0; i < 255; ++i) {
                var gap = i >= 150 && i < 158
                append(gap ? nullValue() : 6.0 + 0.35 * Math.sin(i * 2 * Math.PI / 23) + 0.05 * Math.sin(i * 0.9))
            }
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Repeater {
            model: [
                { title: "Fixed, 12 s window, phase bands", mode: GraphItem.FixedVisualize },
                { title: "Wrapped, 4 s window, sweep marker", mode: GraphItem.WrappedVisualize },
                { title: "Wrapped-clear, 4 s window", mode: GraphItem.WrappedClearVisualize },
                { title: "Scrolling, 4 s window, cardiac cycles", mode: GraphItem.ScrollingVisualize }
            ]
            delegate: Rectangle {
                width: parent.width
                height: (768 - 32 - 36) / 4
                color: "#AA033877"
                radius: 4
                Text {
                    x: 8; y: 4
                    text: modelData.title
                    color: "white"
                    font.family: "Liberation Sans"
                    font.pixelSize: 14
                }
                GraphItem {
                    anchors.fill: parent
                    anchors.topMargin: 22
                    values: series
                    visualize: modelData.mode
                    interval: modelData.mode === GraphItem.FixedVisualize ? 12 : 4
                    scaling: GraphItem.ComputedOnVisibleScaling
                    color: "white"
                    thickness: 1.5
                    marker: true
                    markerColor: "#FFD000"
                    valueLabelsColor: "#FFB0B0"
                    valueLabelsSize: 13
                    timeLabelsSize: 12
                    intervals: modelData.mode === GraphItem.FixedVisualize ? [3, 4, 3.2] : []
                    timedIntervals: modelData.mode === GraphItem.ScrollingVisualize
                                    ? [[6.9, 7.82], [7.82, 8.74], [8.74, 9.66]] : []
                    intervalIndices: [0, 1, 0]
                    drawIntervalsBoundaries: modelData.mode === GraphItem.ScrollingVisualize
                    intervalBoundaryColor: "#60A0FF"
                }
            }
        }
    }
}
