import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The crop page on a 320 x 240 image inside a stand-in of the wizard: the remembered crop applies
// only to media of its own size, a crop drawn with the mouse is handed back in media pixels and
// normalised, and the page closes on both buttons.
Item {
    id: wizard
    width: 800
    height: 700

    // What the wizard gives the page through the enclosing scope.
    property rect cropRect: Qt.rect(0, 0, 0, 0)
    property rect cropRect_n: Qt.rect(0, 0, 0, 0)
    property size image_size: Qt.size(0, 0)
    property QtObject stack: QtObject {
        property int pops: 0
        function pop() { pops++ }
    }

    Component {
        id: pageComponent
        CropDialog {
            width: 640
            height: 560
            bImage: true
        }
    }

    TestCase {
        name: "CropDialog"
        when: windowShown

        property var page: null

        function openPage() {
            page = createTemporaryObject(pageComponent, wizard, { fileUrl: mediaFixtures.image(320, 240) })
            verify(page)
            tryVerify(function() { return page.player !== null && page.overlay !== null })
            tryCompare(page, "mediaSize", Qt.size(320, 240))
            return page
        }

        function init() {
            wizard.cropRect = Qt.rect(0, 0, 0, 0)
            wizard.cropRect_n = Qt.rect(0, 0, 0, 0)
            wizard.image_size = Qt.size(0, 0)
            wizard.stack.pops = 0
            settingsManager.deleteLastImageCropInfos()
        }

        function text(name) {
            return findChild(page, name).text
        }

        function test_rememberedCropForAnotherSizeIsNotApplied() {
            settingsManager.saveLastImageCropInfos(Qt.size(400, 300), Qt.rect(10, 20, 100, 50))
            openPage()
            wait(50)
            compare(page.bCropDefined, false)
            compare(text("imageSizeText"), "Image size: 320x240")
            compare(page.overlay.cropArea.width, 0)
        }

        function test_rememberedCropForTheSameSize() {
            settingsManager.saveLastImageCropInfos(Qt.size(320, 240), Qt.rect(10, 20, 100, 50))
            openPage()
            tryCompare(page, "bCropDefined", true)
            compare(page.overlay.cropArea, Qt.rect(10, 20, 100, 50))
            compare(text("cropText"), "Crop area: (10, 20, 100, 50)")
            compare(page.cropStart, Qt.point(10, 20))
            compare(page.cropEnd, Qt.point(110, 70))
            // The eight masks cover the media around the crop exactly.
            var area = 0
            var masks = 0
            for (var i = 0; i < page.overlay.children.length; ++i) {
                var m = page.overlay.children[i]
                if (m.objectName === "cropMask") {
                    masks++
                    area += m.width * m.height
                }
            }
            compare(masks, 8)
            compare(area, 320 * 240 - 100 * 50)
        }

        function test_wizardCropWins() {
            settingsManager.saveLastImageCropInfos(Qt.size(320, 240), Qt.rect(10, 20, 100, 50))
            wizard.cropRect = Qt.rect(30, 40, 60, 70)
            openPage()
            tryCompare(page, "bCropDefined", true)
            compare(page.overlay.cropArea, Qt.rect(30, 40, 60, 70))
        }

        function test_drawMoveAndSelect() {
            openPage()
            var o = page.overlay
            mousePress(o, 50, 40)
            mouseMove(o, 100, 80, 10)
            mouseMove(o, 150, 120, 10)
            mouseRelease(o, 150, 120)
            compare(page.bCropDefined, true)
            compare(o.cropArea, Qt.rect(50, 40, 100, 80))
            // Dragging past the edge keeps the end corner inside the media.
            mousePress(o, 10, 10)
            mouseMove(o, 200, 200, 10)
            mouseMove(o, 400, 300, 10)
            mouseRelease(o, 400, 300)
            compare(o.cropArea, Qt.rect(10, 10, 310, 230))
            // Redraw from outside the crop, then move it: the size stays, the start stays in the media.
            mousePress(o, 3, 120)
            mouseMove(o, 50, 150, 10)
            mouseMove(o, 103, 200, 10)
            mouseRelease(o, 103, 200)
            compare(o.cropArea, Qt.rect(3, 120, 100, 80))
            mousePress(o, 50, 150)
            mouseMove(o, 60, 60, 10)
            mouseMove(o, 0, 0, 10)
            mouseRelease(o, 0, 0)
            compare(o.cropArea, Qt.rect(0, 0, 100, 80))
            compare(text("cropText"), "Crop area: (0, 0, 100, 80)")
            mouseClick(findChild(page, "selectButton"))
            compare(wizard.cropRect, Qt.rect(0, 0, 100, 80))
            fuzzyCompare(wizard.cropRect_n.width, 100 / 320, 1e-9)
            fuzzyCompare(wizard.cropRect_n.height, 80 / 240, 1e-9)
            compare(wizard.image_size, Qt.size(320, 240))
            compare(wizard.stack.pops, 1)
        }

        // The handles resize: the end corner stays inside the media, the start corner not past the end.
        function test_handles() {
            wizard.cropRect = Qt.rect(100, 80, 60, 40)
            openPage()
            var o = page.overlay
            var endHandle = findChild(o, "cropEndHandle")
            var startHandle = findChild(o, "cropStartHandle")
            verify(endHandle.visible)
            mousePress(endHandle, endHandle.width / 2, endHandle.height / 2)
            mouseMove(o, 250, 200, 10)
            mouseMove(o, 500, 400, 10)
            mouseRelease(o, 500, 400)
            compare(o.cropArea, Qt.rect(100, 80, 220, 160))
            mousePress(startHandle, startHandle.width / 2, startHandle.height / 2)
            mouseMove(o, 200, 150, 10)
            mouseMove(o, 400, 300, 10)
            mouseRelease(o, 400, 300)
            compare(o.cropArea, Qt.rect(320, 240, 0, 0))
        }

        function test_selectWithoutCropLeavesTheWizardsCrop() {
            openPage()
            compare(page.bCropDefined, false)
            mouseClick(findChild(page, "selectButton"))
            compare(wizard.cropRect, Qt.rect(0, 0, 0, 0))
            compare(wizard.image_size, Qt.size(0, 0))
            compare(wizard.stack.pops, 1)
        }

        function test_cancel() {
            wizard.cropRect = Qt.rect(30, 40, 60, 70)
            wizard.cropRect_n = Qt.rect(0.1, 0.1, 0.2, 0.2)
            openPage()
            mouseClick(findChild(page, "cancelButton"))
            compare(wizard.cropRect, Qt.rect(0, 0, 0, 0))
            compare(wizard.cropRect_n, Qt.rect(0, 0, 0, 0))
            compare(wizard.stack.pops, 1)
        }
    }
}
