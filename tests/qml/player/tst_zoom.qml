import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The zoom of the players: the step table, the clamp to 1..maxZoomFactor, the snap back below 1.05,
// the view transform held by the enclosing media panel, and the work area over it.
Item {
    id: screen
    width: 800
    height: 600

    MediaPanel {
        id: mediaPanel
        width: 640
        height: 520
        ImagePlayer {
            id: player
            anchors.fill: parent
            buttonDim: 20
            imageAreaLoader.sourceComponent: WorkArea {
                id: area
                objectName: "workArea"
                targetPlayer: player
            }
        }
    }

    TestCase {
        name: "Zoom"
        when: windowShown

        function initTestCase() {
            // 320 x 240 image in a 640 x 480 media area (the bar takes 40 pixels): s = 2.
            player.setFrameFromPath(mediaFixtures.image(320, 240))
            compare(player.videoResolution, Qt.size(320, 240))
        }

        function init() {
            player.resetZoom()
            player.updateZoom()
        }

        function test_panelHoldsTransforms() {
            compare(player.panel, mediaPanel)
            compare(player.areaZoom, mediaPanel.areaZoom)
            compare(mediaPanel.areaScale.xScale, 2)
            compare(player.zoomCenter, Qt.point(160, 120))
        }

        function test_steps_data() {
            return [
                { tag: "in from 1", from: 1, zoomIn: true, to: 1.5 },
                { tag: "in from 2.5", from: 2.5, zoomIn: true, to: 3.0 },
                { tag: "in from 3", from: 3, zoomIn: true, to: 4 },
                { tag: "in from 9.5", from: 9.5, zoomIn: true, to: 10 },
                { tag: "in at 10", from: 10, zoomIn: true, to: 10 },
                { tag: "out from 3", from: 3, zoomIn: false, to: 2.5 },
                { tag: "out from 4", from: 4, zoomIn: false, to: 3 },
                { tag: "out from 1.5", from: 1.5, zoomIn: false, to: 1 }
            ]
        }

        function test_steps(data) {
            player.setZoomValue(data.from)
            if (data.zoomIn)
                player.zoomIn()
            else
                player.zoomOut()
            compare(player.zoomValue, data.to)
            compare(player.output.zoomFactor, data.to)
        }

        function test_clamp() {
            player.zoom(100)
            compare(player.zoomValue, 10)
            player.zoom(-100)
            compare(player.zoomValue, 1)
        }

        function test_snapBelow105() {
            player.zoom2(1, 100, 50)
            verify(player.zoomCenter.x !== 160)
            player.setZoomValue(1.04)
            player.updateZoom()
            compare(player.zoomValue, 1)
            compare(player.zoomCenter, Qt.point(160, 120))
            compare(mediaPanel.areaTranslate.x, 0)
            compare(mediaPanel.areaTranslate.y, 0)
        }

        function test_notZoomable() {
            player.zoomable = false
            player.zoomIn()
            player.zoom(2)
            player.zoomable = true
            compare(player.zoomValue, 1)
        }

        // The point under the cursor stays put, and the work area maps media pixels onto the
        // picture with the same transforms.
        function test_zoomAboutCursor() {
            var area = findChild(player, "workArea")
            verify(area)
            compare(area.width, 320)
            // Cursor 100 px right of and 40 px above the centre: media point (210, 100).
            player.zoom2(1, 100, -40)
            compare(player.zoomValue, 2)
            var p = area.mapToItem(player.mediaContainerArea, 210, 100)
            fuzzyCompare(p.x, 320 + 100, 1e-6)
            fuzzyCompare(p.y, 240 - 40, 1e-6)
            fuzzyCompare(area.scaleFactor, 0.25, 1e-9)
            // The picture shows the same centre.
            compare(player.output.zoomCenter, player.zoomCenter)
        }

        function test_dragAndPan() {
            player.zoom(1)
            var c = Qt.point(player.zoomCenter.x, player.zoomCenter.y)
            player.startDrag(Qt.point(100, 100))
            player.drag(Qt.point(60, 80))
            player.endDrag()
            fuzzyCompare(player.zoomCenter.x, c.x + 40 / 4, 1e-9)
            fuzzyCompare(player.zoomCenter.y, c.y + 20 / 4, 1e-9)
            player.drag(Qt.point(0, 0)) // no drag active
            fuzzyCompare(player.zoomCenter.x, c.x + 10, 1e-9)
            player.pan(-50, 0)
            fuzzyCompare(player.zoomCenter.x, c.x + 10 - 12.5, 1e-9)
        }

        // A narrower panel fits the media again: s = 400 / 320.
        function test_resizeFitsAgain() {
            mediaPanel.width = 400
            fuzzyCompare(mediaPanel.areaScale.xScale, 1.25, 1e-9)
            fuzzyCompare(player.output.scaleFactor, 1.25, 1e-9)
            mediaPanel.width = 640
            compare(mediaPanel.areaScale.xScale, 2)
        }

        function test_settingsPanelButtons() {
            var panel = player.settingsPanel
            compare(panel.visible, false)
            verify(panel.showZoom)
            player.zoomIn()
            compare(Math.round(100 * panel.zoomValue), 150)
            panel.brightness = 0.5
            compare(player.effect.brightness, 0.5)
            verify(player.effect.visible)
            panel.brightness = 0
            verify(!player.effect.visible)
        }
    }
}
