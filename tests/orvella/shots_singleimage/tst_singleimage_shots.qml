import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import "qrc:/LMV_Orvella/qml"

// Pictures of the single-image screen on the reference still (scripts/show_singleimage.sh): the
// three setup pages with the calibration line, the ROI with the wall points and the IMT results,
// the traced borders, centre line and plaques with the plaque results, a plaque finish refused with
// its reason, the unsaved-data question, and the question once the plaques are saved (the IMT
// measured and not saved).
Item {
    id: main
    width: 1024
    height: 768

    Component {
        id: offlineComponent
        LMV_CAR_Analysis_SingleImage_Offline { fromVideo: false }
    }

    TestCase {
        name: "SingleImageShots"
        when: windowShown

        property bool saved: false

        function shot(name) {
            saved = false
            wait(400)
            main.Window.window.contentItem.grabToImage(function(result) {
                result.saveToFile(singleFixture.shotFolder() + "/" + name + ".png")
                saved = true
            })
            tryVerify(function() { return saved }, 5000, name)
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            typeText(text)
        }

        function hover(item, x, y) {
            mouseMove(item, x - 1, y, 20)
            mouseMove(item, x, y, 20)
        }

        function plaque(screen, from, top, to) {
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)
            mouseClick(screen.plaquesTools.plaqueButton)
            hover(screen.canvas, from.x, from.y)
            mouseClick(screen.canvas, from.x, from.y)
            hover(screen.canvas, top.x, top.y)
            mouseClick(screen.canvas, top.x, top.y)
            hover(screen.canvas, to.x, to.y)
            mouseClick(screen.canvas, to.x, to.y, Qt.RightButton)
            tryVerify(function() { return !screen.plaque_plaqueEdit })
        }

        function border(canvas, y) {
            mouseClick(canvas, 10, y)
            mouseClick(canvas, 100, y + 2)
            mouseClick(canvas, 190, y, Qt.RightButton)
        }

        function test_shots() {
            verify(singleFixture.loginAdmin())
            verify(singleFixture.createStudy(singleFixture.makeStill(), true) !== null)
            var screen = createTemporaryObject(offlineComponent, main, { width: 1024, height: 768 })
            tryVerify(function() { return screen.mediaPlayer && screen.mediaPlayer.videoResolution.width === 200 }, 10000)
            // Next before the calibration: the box says why, a reason a line; once calibrated it goes.
            mouseClick(findChild(screen, "nextButton"))
            tryVerify(function() { return findChild(screen, "lockedMessage").visible })
            shot("singleimage_locked_reasons")
            verify(screen.setupPanel.setCalibrationLength(10))
            screen.diameterCalibrationLine.setFromPoints(Qt.point(190, 50), Qt.point(190, 150))
            tryVerify(function() { return screen.calibrationValid })
            verify(!findChild(screen, "missingReasonNotice").visible, "no region yet, no notice")
            shot("singleimage_page0")

            mouseClick(findChild(screen, "nextButton"))
            var roiArea = screen.setupPanel.roiArea
            tryCompare(findChild(screen, "page1"), "opacity", 1)
            mouseClick(findChild(roiArea, "drawButton"))
            var roi = screen.diameterRoi
            mousePress(roi, 50, 40)
            mouseMove(roi, 100, 100, 10, Qt.LeftButton)
            mouseMove(roi, 150, 160, 10, Qt.LeftButton)
            // The picture stays where it was while the ROI is drawn (the setup frame's place stays
            // empty under it).
            shot("singleimage_drawing_roi")
            mouseRelease(roi, 150, 160, Qt.LeftButton)
            tryCompare(screen, "imtDisplay", "0.800", 5000)
            mouseMove(roi, 100, 100, 10)
            shot("singleimage_page1")
            // The ROI moved up off the far wall: the IMT is missing, and the notice over the image
            // says why; back over both walls, it goes.
            var notice = findChild(screen, "missingReasonNotice")
            verify(!notice.visible)
            var centre = Qt.point(roi.roiPosition.x, roi.roiPosition.y)
            roi.setData(Qt.point(centre.x, roi.roiHeight / 2 + 1), Qt.point(roi.roiWidth, roi.roiHeight), 0)
            compare(roi.roiPosition.y, roi.roiHeight / 2 + 1)
            tryVerify(function() { return notice.visible }, 5000, "the notice shows")
            tryCompare(screen, "imtDisplay", "-.---", 3000)
            shot("singleimage_missing_reason")
            // Nothing measured: Save is disarmed, and a click says why.
            var save = findChild(screen.statusBar, "saveButton")
            tryVerify(function() { return save.disarmed }, 3000)
            mouseClick(save)
            tryVerify(function() { return screen.popups.noticeMessage.visible })
            shot("singleimage_save_refused")
            screen.popups.noticeMessage.visible = false
            roi.setData(centre, Qt.point(roi.roiWidth, roi.roiHeight), 0)
            tryVerify(function() { return !notice.visible }, 5000, "the notice goes")
            tryCompare(screen, "imtDisplay", "0.800", 5000)
            // The ROI's top edge in the near wall (rows 60 to 68): no diameter, the IMT measured,
            // the notice says why, and Save stays offered.
            roi.setData(Qt.point(centre.x, 64 + roi.roiHeight / 2), Qt.point(roi.roiWidth, roi.roiHeight), 0)
            tryVerify(function() { return notice.visible && screen.diameterDisplay === "-.--" }, 5000, "the cut is shown")
            compare(screen.imtDisplay, "0.800")
            tryVerify(function() { return !save.disarmed }, 3000)
            mouseMove(roi, 100, 100, 10)
            shot("singleimage_near_wall_cut")
            roi.setData(centre, Qt.point(roi.roiWidth, roi.roiHeight), 0)
            tryVerify(function() { return !notice.visible }, 5000, "the notice goes")

            mouseClick(findChild(screen, "homeButton"))
            shot("singleimage_unsaved_question")
            findChild(screen, "exitDialog").close()

            mouseClick(findChild(screen, "nextButton"))
            tryCompare(findChild(screen, "page2"), "opacity", 1)
            var canvas = screen.canvas
            mouseClick(screen.plaquesTools.bordersButton)
            border(canvas, 68)
            mouseClick(canvas, 10, 130)
            mouseClick(canvas, 100, 128)
            shot("singleimage_tracing_border")
            mouseClick(canvas, 190, 130, Qt.RightButton)
            plaque(screen, Qt.point(30, 128), Qt.point(48, 110), Qt.point(70, 128))
            plaque(screen, Qt.point(90, 70), Qt.point(105, 84), Qt.point(122, 70))
            // The third one finished before it has a point of its own: the reason shows.
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)
            mouseClick(screen.plaquesTools.plaqueButton)
            hover(canvas, 140, 128)
            mouseClick(canvas, 140, 128)
            hover(canvas, 150, 129)
            mouseClick(canvas, 150, 129, Qt.RightButton)
            verify(findChild(screen, "plaqueRefusal").visible)
            shot("singleimage_plaque_refused")
            hover(canvas, 155, 114)
            mouseClick(canvas, 155, 114)
            hover(canvas, 172, 130)
            mouseClick(canvas, 172, 130, Qt.RightButton)
            tryVerify(function() { return !screen.plaque_plaqueEdit })
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)
            mouseClick(canvas, 48, 122)
            verify(screen.plaqueNumber === "0")
            mouseMove(screen.plaquesTools.plaqueButton, 10, 10, 10)
            shot("singleimage_page2")

            // The plaque analysis saved: leaving names only the IMT measured and not saved.
            var saved = screen.lastdocsaved
            mouseClick(findChild(screen.statusBar, "saveButton"))
            tryVerify(function() { return screen.lastdocsaved !== saved && !screen.unsavedPlaque }, 5000, "the plaques saved")
            mouseClick(findChild(screen, "homeButton"))
            tryVerify(function() { return findChild(screen, "exitDialog").visible })
            shot("singleimage_question_after_plaque")
            findChild(screen, "exitDialog").close()
        }
    }
}
