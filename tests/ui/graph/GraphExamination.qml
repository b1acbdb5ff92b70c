// Whole-examination graphs of a ten-minute FMD recording at 30 fps (18,000 frames on a graph about
// a thousand pixels wide), as the analysis screen shows them (scripts/render_graphs.sh).
import QtQuick 2.15
import Brivane 1.0

Rectangle {
    id: page
    width: 1024
    height: 768
    color: "#1E2A36"

    readonly property int frames: 18000
    readonly property var phases: [60, 300, 240]

    // The mean diameter: baseline, a dip under the cuff, the dilation and its recovery; a gap
    // where the walls were lost.
    GraphValues {
        id: diameter
        fps: 30
        Component.onCompleted: {
            for (var i = 0; i < page.frames; ++i) {
                var t = i / 30
                var v = 4.0 + 0.02 * Math.sin(t * 7.5)
                if (t > 60 && t < 360)
                    v -= 0.05 * Math.min(1, (t - 60) / 60)
                if (t >= 360)
                    v += 0.35 * (t - 360) / 60 * Math.exp(1 - (t - 360) / 60)
                append(t > 200 && t < 203 ? nullValue() : v)
            }
        }
    }

    // The shear rate: a noisy value per frame, its peak after the cuff's release.
    GraphValues {
        id: shear
        fps: 30
        Component.onCompleted: {
            var seed = 7
            function noise() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 - 0.5 }
            for (var i = 0; i < page.frames; ++i) {
                var t = i / 30
                var v = 120 + 40 * Math.abs(Math.sin(t * Math.PI)) + 25 * noise()
                if (t > 60 && t < 360)
                    v = 15 + 10 * noise()
                if (t >= 360)
                    v += 400 * Math.exp(-(t - 360) / 25)
                append(v)
            }
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Repeater {
            model: [
                { title: "Mean diameter [mm], fixed range", series: diameter, fixedRange: true, colour: "cyan" },
                { title: "Shear rate [1/s], range of the series", series: shear, fixedRange: false, colour: "#00FF00" }
            ]
            delegate: Rectangle {
                width: parent.width
                height: (768 - 32 - 12) / 2
                color: "#FF101010"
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
                    values: modelData.series
                    visualize: GraphItem.FixedVisualize
                    interval: page.frames / 30
                    scaling: modelData.fixedRange ? GraphItem.FixedScaling : GraphItem.ComputedScaling
                    min: 3.8
                    max: 4.6
                    color: modelData.colour
                    thickness: 1.5
                    valueLabelsColor: "#CCCCCC"
                    valueLabelsSize: 13
                    timeLabelsColor: "#CCCCCC"
                    timeLabelsSize: 11
                    intervals: page.phases
                    intervalEvenColor: "#FF202020"
                    intervalOddColor: "#FF252525"
                }
            }
        }
    }
}
