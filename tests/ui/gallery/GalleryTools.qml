import QtQuick 2.15
import Brivane 1.0
import LMVCommon 1.0

// The second gallery page: the measurement tools of the "LMVCommon" library over graphs and
// images (graph editing and pointer overlays, guides and area, drawing overlays, calibration line
// and region), as the analysis screens place them. scripts/render_gallery_tools.sh draws it.
Rectangle {
    id: page

    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"

    width: 1024
    height: 768
    color: "#1e2a36"

    GlobalStyle { id: lmvGlobalStyle }

    // once the series are filled
    Timer {
        interval: 1
        running: true
        onTriggered: {
            editable.deleteInterval([2.2, 3.1])
            editable.deleteInterval([7.5, 8])
            editable.undo()
        }
    }

    // 10 s of a pulsating diameter at 25 fps
    GraphValues {
        id: diameter
        fps: 25
        Component.onCompleted: {
            for (var i = 0; i < 250; ++i)
                append(6.0 + 0.35 * Math.sin(i * 2 * Math.PI / 23) + 0.05 * Math.sin(i * 0.9))
        }
    }

    // a Doppler velocity with three phases of 3, 4 and 3 s
    GraphValues {
        id: velocity
        fps: 25
        Component.onCompleted: {
            for (var i = 0; i < 250; ++i) {
                var beat = (i % 23) / 23
                append(20 + 30 * Math.exp(-beat * 6) + (i > 75 && i < 175 ? 12 : 0))
            }
        }
    }

    QtObject {
        id: player
        property real realPosition: 6.4
        property real startAt: 0
        function seekTo(seconds) { realPosition = seconds }
    }

    QtObject {
        id: guides
        property real baseline: 22
        property real peak: 4.6
    }

    QtObject {
        id: phases
        property var values: [3, 4, 3]
        property var minValues: [1, 1, 1]
        property var maxValues: [5, 6, 5]
        function updateValueFromGuide(index, duration) {
            var v = values.slice()
            v[index] = Math.max(minValues[index], Math.min(duration, maxValues[index]))
            values = v
        }
    }

    Column {
        x: 8
        y: 8
        spacing: 8

        GallerySection {
            title: "Graph editing and pointer overlays"
            width: 500

            Rectangle {
                width: 480
                height: 150
                color: "#AA033877"
                radius: 4

                EditableGraphItem {
                    id: editable
                    anchors.fill: parent
                    anchors.topMargin: 26
                    values: diameter
                    interval: 10
                    color: "white"
                    thickness: 1.5
                    valueLabelsColor: "#FFB0B0"
                    valueLabelsSize: 12

                    GraphTooltip { targetPlayer: player; playerPointColor: "#C0FFD000"; playerLabelColor: "#FFD000" }
                    GraphEye { time: 1.2 }
                    GraphEye { time: 2.6 }
                    GraphPoints {
                        values: [0.4, 0.92, 1.32, 1.84, 4.98, 5.5]
                        evenPointColor: "#40A0FF"
                        oddPointColor: "#FF5050"
                    }
                }
                GraphTitle { text: "Diameter <b>[mm]</b>" }
            }
            Text {
                text: "A deleted stretch (a second one undone), the player position, two eyes and cycle points"
                color: "#A0B0C0"
                font.family: "Liberation Sans"
                font.pixelSize: 11
            }
        }

        GallerySection {
            title: "Guides and area"
            width: 500

            Rectangle {
                width: 480
                height: 170
                color: "#AA033877"
                radius: 4

                GraphItem {
                    id: shear
                    anchors.fill: parent
                    anchors.topMargin: 26
                    values: velocity
                    interval: 10
                    scaling: GraphItem.FixedScaling
                    min: 0
                    max: 70
                    color: "white"
                    thickness: 1.5
                    valueLabelsColor: "#FFB0B0"
                    valueLabelsSize: 12
                    intervals: phases.values
                    intervalEvenColor: "#30FFFFFF"
                    intervalOddColor: "#10FFFFFF"
                    timeLabelsSize: 11

                    GraphArea {
                        graphBaseline: shear.valueToPx(guides.baseline, shear.height)
                        areaInterval: [shear.timeToPx(3, shear.width), shear.timeToPx(7, shear.width)]
                        highlightInterval: [shear.timeToPx(3, shear.width), shear.timeToPx(4.5, shear.width)]
                        showHighlight: true
                        positiveColor: "#40D060"
                    }
                    GraphHorizonatalLine { holder: guides; index: "baseline"; label: "Baseline"; visualizeIntervals: [0, 10] }
                    GraphVerticalLine { holder: guides; index: "peak"; label: "Peak"; color: "#FFD000" }
                    GraphVerticalLineAd {
                        index: 0
                        holder: phases
                        enabled: true
                        areaOn: true
                        label: "Baseline end"
                    }
                    GraphVerticalLineAd {
                        index: 1
                        holder: phases
                        enabled: true
                        areaOn: true
                        dummyHovering: true
                        label: "Ischemia end"
                    }
                }
                GraphTitle { text: "Velocity <b>[cm/s]</b>" }
            }
        }

        GallerySection {
            title: "Region and its texts"
            width: 500

            Row {
                spacing: 10
                Rectangle {
                    id: roiArea
                    width: 200
                    height: 140
                    color: "#101418"
                    border.color: "#303840"

                    LMV_ROI {
                        id: roi
                        minWidth: 40
                        minHeight: 30
                        Component.onCompleted: setRect(Qt.rect(40, 30, 120, 80))
                    }
                }
                Column {
                    spacing: 4
                    Repeater {
                        model: [
                            "roiToText: " + RoiUtils.roiToText(roi.getRect()),
                            "roiToPosText: " + RoiUtils.roiToPosText(roi.getRect()),
                            "sizeToTextUnit (10 px/mm): " + RoiUtils.sizeToTextUnit(RoiUtils.roiToSize(roi.getRect()), 10) + " mm",
                            "valid: " + roi.valid
                        ]
                        Text {
                            text: modelData
                            color: "white"
                            font.family: "Liberation Sans"
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    GallerySection {
        x: 516
        y: 8
        title: "Drawing overlays and calibration"
        width: 500

        // an image shown at 1.6 times its size, as the analysis screens zoom the video
        Item {
            width: 480
            height: 320
            clip: true

            Rectangle {
                id: image
                width: 300
                height: 200
                scale: 1.6
                transformOrigin: Item.TopLeft
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#202020" }
                    GradientStop { position: 0.3; color: "#707070" }
                    GradientStop { position: 0.38; color: "#101010" }
                    GradientStop { position: 0.62; color: "#080808" }
                    GradientStop { position: 0.7; color: "#808080" }
                    GradientStop { position: 1.0; color: "#303030" }
                }

                Item { id: workArea; anchors.fill: parent }

                OverlayCenterPoints {
                    pointRadius: 2
                    pointColor: "#FF4040"
                    point0: Qt.point(150, 64)
                    point1: Qt.point(150, 136)
                }
                OverlayDiameter {
                    pointRadius: 2
                    pointList: {
                        var list = []
                        for (var x = 40; x <= 260; x += 20) {
                            list.push(Qt.point(x, 62 + 3 * Math.sin(x / 30)))
                            list.push(Qt.point(x, 138 - 3 * Math.sin(x / 30)))
                        }
                        return list
                    }
                }
                CalibrationLine {
                    scaleFactor: 1 / 1.6
                    minValue: 5
                    maxValue: 30
                    logicalLength: 10
                    unitString: "mm"
                    orientation: Qt.Vertical
                    linePosition: Qt.AlignRight
                    Component.onCompleted: setValue(12.5)
                }
            }
        }

        // a Doppler strip with its envelope
        Rectangle {
            width: 480
            height: 150
            color: "#080808"

            OverlayDoppler {
                id: doppler
                pointRadius: 1.5
                pointColor: "#FFD000"
                lineColor: "#40FF80"
                showNeg: false
                zeroLine: [Qt.point(0, 100), Qt.point(480, 100)]
                posPoints: {
                    var list = []
                    for (var x = 2; x < 480; x += 4) {
                        var beat = (x % 120) / 120
                        list.push(Qt.point(x, 100 - 80 * Math.exp(-beat * 5) - 6))
                    }
                    return list
                }
                negPoints: {
                    var list = []
                    for (var x = 2; x < 480; x += 4)
                        list.push(Qt.point(x, 100 + 25 * Math.exp(-((x + 40) % 120) / 20)))
                    return list
                }
            }
        }
        // the same with the negative envelope shown where it is
        Rectangle {
            width: 480
            height: 120
            color: "#080808"

            OverlayDoppler {
                pointRadius: 1.5
                pointColor: "#FFD000"
                lineColor: "#40FF80"
                showNeg: true
                zeroLine: [Qt.point(0, 70), Qt.point(480, 70)]
                posPoints: doppler.posPoints.map(function(p) { return Qt.point(p.x, p.y * 0.6 + 10) })
                negPoints: doppler.negPoints.map(function(p) { return Qt.point(p.x, p.y * 0.6 + 10) })
            }
        }
        Text {
            text: "Wall centres, diameter profile, a 12.5 px/mm calibration line, the Doppler envelope"
            color: "#A0B0C0"
            font.family: "Liberation Sans"
            font.pixelSize: 11
        }
    }
}
