import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import "qrc:/LMV_Orvella/qml"

// Pictures of the cine-loop screen on the synthetic clip (scripts/show_cineloop.sh): the window's
// content, pop-ups included, saved into the folder named by shotFolder.
Item {
    id: main
    width: 1024
    height: 768

    // The shell's quit action.
    Action { id: quitAction }

    Component {
        id: offlineComponent
        LMV_CAR_Analysis_Cineloop_Offline {}
    }
    // The screen made as the main window makes it: by an asynchronous loader.
    Loader {
        id: asyncScreen
        width: 1024
        height: 768
        asynchronous: true
        active: false
        sourceComponent: offlineComponent
    }

    TestCase {
        name: "CineloopShots"
        when: windowShown

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        property bool saved: false

        function shot(name) {
            wait(300)
            shotNow(name)
        }

        function shotNow(name) {
            saved = false
            main.Window.window.contentItem.grabToImage(function(result) {
                result.saveToFile(cineloopFixture.shotFolder() + "/" + name + ".png")
                saved = true
            })
            tryVerify(function() { return saved }, 5000, name)
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            typeText(text)
        }

        function viewSetupPanelShown(screen) {
            screen.viewSetupPanel = true
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)
        }

        // Records the clip `file` with the ROI across both walls until the gap from 1 s to 3 s is
        // shown (no diameter, the notice); the screen.
        function recordGap(file) {
            var screen = startRecording(file, { from: Qt.point(40, 34), to: Qt.point(280, 214), width: "24.00",
                                                height: "18.00", x: "160", y: "124" })
            var notice = findChild(screen, "missingReasonNotice")
            tryVerify(function() { return screen.player.realPosition > 2.4 && notice.visible && screen.diameterDisplay === "-.--" },
                      10000, "the gap is shown")
            return screen
        }

        // The clip `file` made into a study, calibrated at 10 px/mm, the ROI drawn between `r.from`
        // and `r.to` and set to `r` (size in mm, centre in pixels), recorded from its start; the screen.
        function startRecording(file, r) {
            verify(cineloopFixture.createStudy(file) !== null)
            var screen = createTemporaryObject(offlineComponent, main, { width: 1024, height: 768 })
            tryVerify(function() { return screen.mediaPlayer && screen.mediaPlayer.videoResolution.width === (r.videoWidth || 320) }, 10000)
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
            var area = screen.setupPanel.calibrationArea
            mouseClick(findChild(area, "valueButton"))
            typeInto(area.valueField, r.calibration || "10.00")
            mouseClick(area.editor.saveButton)
            var roiArea = screen.setupPanel.roiArea
            mouseClick(findChild(roiArea, "drawButton"))
            var roi = screen.diameterRoi
            mousePress(roi, r.from.x, r.from.y)
            mouseMove(roi, 150, 120, 10, Qt.LeftButton)
            mouseMove(roi, r.to.x, r.to.y, 10, Qt.LeftButton)
            mouseRelease(roi, r.to.x, r.to.y, Qt.LeftButton)
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)
            mouseClick(findChild(roiArea, "sizeButton"))
            typeInto(roiArea.widthField, r.width)
            typeInto(roiArea.heightField, r.height)
            mouseClick(roiArea.sizeEditor.saveButton)
            mouseClick(findChild(roiArea, "positionButton"))
            typeInto(roiArea.xField, r.x)
            typeInto(roiArea.yField, r.y)
            mouseClick(roiArea.positionEditor.saveButton)
            tryVerify(function() { return screen.recReady }, 3000)
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            tryVerify(function() { return !screen.player.isPlaying() }, 5000)
            mouseClick(findChild(screen.statusBar, "startButton"))
            mouseMove(screen, 500, 300, 10)
            return screen
        }

        // The Line length list of a screen made by an asynchronous loader: a length chosen from
        // the list by its row is the length the calibration line measures (cineloop_length_40.png);
        // then the list is left open for scripts/show_cineloop.sh to take from the display (a
        // drop-down is a window of its own), its entries in order.
        function test_zz_lengthList() {
            verify(cineloopFixture.loginAdmin())
            verify(cineloopFixture.createStudy(cineloopFixture.makeClip()) !== null)
            asyncScreen.active = true
            tryCompare(asyncScreen, "status", Loader.Ready, 10000)
            var screen = asyncScreen.item
            tryVerify(function() { return screen.mediaPlayer && screen.mediaPlayer.videoResolution.width === 320 }, 10000)
            tryVerify(function() { return screen.diameterCalibrationLine !== null })
            screen.diameterCalibrationLine.setFromPoints(Qt.point(290, 30), Qt.point(290, 230))
            var selector = findChild(screen.setupPanel.calibrationArea, "lengthSelector")
            var rows = selector.__popup.items
            tryVerify(function() { return rows.length === 8 && rows[1].text === "10" && rows[7].text === "40" }, 3000)
            rows[7].trigger()
            compare(screen.setupPanel.calibrationLengths[screen.setupPanel.calibrationIndex], 40)
            compare(screen.diameterCalibrationLine.logicalLength, 40)
            shot("cineloop_length_40")
            selector.__popup.toggleShow()
            console.log("LMV_SHOT_LIST_OPEN")
            wait(3000)
            selector.__popup.toggleShow()
            asyncScreen.active = false
        }

        function test_shots() {
            verify(cineloopFixture.loginAdmin())
            verify(cineloopFixture.createStudy(cineloopFixture.makeClip()) !== null)
            var screen = createTemporaryObject(offlineComponent, main, { width: 1024, height: 768 })
            tryVerify(function() { return screen.mediaPlayer && screen.mediaPlayer.videoResolution.width === 320 }, 10000)
            wait(1500)
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            shot("cineloop_start")
            // Start before the setup says what is missing.
            mouseClick(findChild(screen, "startButton"))
            shot("cineloop_start_refused")
            screen.popups.noticeMessage.visible = false

            // The calibration line traced with the mouse: the picture stays where it was while the
            // tool is armed (the setup frame's place stays empty under it).
            mouseClick(findChild(screen.setupPanel.calibrationArea, "traceButton"))
            var line = screen.diameterCalibrationLineSelector
            tryVerify(function() { return !findChild(screen, "setupFrame").visible })
            mousePress(line, 290, 30)
            mouseMove(line, 290, 130, 10, Qt.LeftButton)
            mouseMove(line, 290, 230, 10, Qt.LeftButton)
            shot("cineloop_drawing_line")
            mouseRelease(line, 290, 230, Qt.LeftButton)
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)

            var area = screen.setupPanel.calibrationArea
            mouseClick(findChild(area, "valueButton"))
            // A whole number is refused: the editor says the form and range it takes.
            typeInto(area.valueField, "10")
            shot("cineloop_calibration_refused_form")
            typeInto(area.valueField, "10.00")
            shot("cineloop_calibration_editor")
            mouseClick(area.editor.saveButton)
            var roiArea = screen.setupPanel.roiArea
            mouseClick(findChild(roiArea, "drawButton"))
            var roi = screen.diameterRoi
            mousePress(roi, 40, 34)
            mouseMove(roi, 150, 120, 10, Qt.LeftButton)
            mouseMove(roi, 280, 214, 10, Qt.LeftButton)
            shot("cineloop_drawing_roi")
            mouseRelease(roi, 280, 214, Qt.LeftButton)
            // The setup frame fades back in once the drawing ends; a click before lands on the video.
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)
            mouseClick(findChild(roiArea, "sizeButton"))
            verify(roiArea.editingSize, "the size editor is open")
            typeInto(roiArea.widthField, "24.00")
            typeInto(roiArea.heightField, "18.00")
            shot("cineloop_size_editor")
            mouseClick(roiArea.sizeEditor.saveButton)
            mouseClick(findChild(roiArea, "positionButton"))
            typeInto(roiArea.xField, "160")
            typeInto(roiArea.yField, "124")
            mouseClick(roiArea.positionEditor.saveButton)
            // A rotation typed without its sign: let in, and the editor says what it takes.
            mouseClick(findChild(roiArea, "rotationButton"))
            typeText("5")
            shot("cineloop_rotation_hint")
            mouseClick(findChild(roiArea.rotationEditor, "cancelEditButton"))
            mouseMove(roiArea, 100, 40, 10)
            shot("cineloop_page0")
            // A ROI 10 mm high whose bottom edge runs through the far wall: no measurement, and the
            // notice over the video says why.
            mouseClick(findChild(roiArea, "sizeButton"))
            typeInto(roiArea.heightField, "10.00")
            mouseClick(roiArea.sizeEditor.saveButton)
            mouseClick(findChild(roiArea, "positionButton"))
            typeInto(roiArea.yField, "126")
            mouseClick(roiArea.positionEditor.saveButton)
            mouseMove(roiArea, 100, 40, 10)
            tryVerify(function() { return findChild(screen, "missingReasonNotice").visible }, 5000)
            tryCompare(screen, "diameterDisplay", "-.--", 3000) // the displays' timer
            shot("cineloop_roi_cuts_wall")
            mouseClick(findChild(roiArea, "sizeButton"))
            typeInto(roiArea.heightField, "18.00")
            mouseClick(roiArea.sizeEditor.saveButton)
            mouseClick(findChild(roiArea, "positionButton"))
            typeInto(roiArea.yField, "124")
            mouseClick(roiArea.positionEditor.saveButton)
            mouseMove(roiArea, 100, 40, 10)
            tryVerify(function() { return !findChild(screen, "missingReasonNotice").visible }, 5000)
            mouseMove(findChild(area, "lengthSelector"), 20, 10, 10)
            mouseMove(findChild(area, "lengthSelector"), 14, 8, 10)
            wait(1200)
            shot("cineloop_length_tooltip")

            // A preset whose file went meanwhile: the deletion question, then the panel saying why.
            var presetPanel = findChild(screen, "presetInterface")
            presetPanel.open()
            tryCompare(presetPanel, "opened", true)
            typeInto(findChild(presetPanel, "newPresetField"), "neck")
            keyClick(Qt.Key_Return)
            tryCompare(presetPanel.presetView, "count", 1)
            presetPanel.presetView.itemAtIndex(0).b2Clicked()
            var deletion = findChild(screen, "confirmPresetDeletion")
            tryCompare(deletion, "opened", true)
            shot("cineloop_preset_deletion_question")
            verify(presetManager.deletePreset("CAR", screen.popups.modality, "neck"))
            deletion.pressed()
            deletion.yes()
            shot("cineloop_preset_deletion_refused")
            presetPanel.close()
            tryCompare(presetPanel, "opened", false)
            // The setup frame comes back once the pop-up has gone; a click before it does is lost.
            tryCompare(findChild(screen, "setupFrame"), "opacity", 1)

            mouseClick(findChild(screen, "nextButton"))
            tryCompare(screen.setupPanel, "currentPage", 1)
            wait(700)
            var pressure = screen.setupPanel.pressureArea
            mouseClick(findChild(pressure, "systolicButton"))
            typeInto(pressure.systolicField, "95")
            typeInto(pressure.diastolicField, "110")
            shot("cineloop_page1_pressure_alert")
            typeInto(pressure.systolicField, "125")
            typeInto(pressure.diastolicField, "80")
            mouseClick(pressure.editor.saveButton)
            shot("cineloop_page1")
            mouseMove(findChild(screen, "durationSelector"), 20, 10, 10)
            mouseMove(findChild(screen, "durationSelector"), 14, 8, 10)
            wait(1200)
            shot("cineloop_duration_tooltip")

            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            tryVerify(function() { return !screen.player.isPlaying() }, 5000)
            mouseClick(findChild(screen, "startButton"))
            mouseMove(screen, 500, 300, 10)
            // The recording dot at its brightest (it blinks once a second).
            var dot = findChild(screen.statusBar, "recDot")
            wait(1200)
            tryVerify(function() { return dot.color.a > 0.97 }, 3000, "the dot lights")
            shotNow("cineloop_recording_dot")
            // The shell's quit under way: the recording stops as Stop stops it, and Start goes on.
            quitAction.trigger()
            tryVerify(function() { return !screen.dataRecHasStarted })
            shot("cineloop_quit_paused")
            mouseClick(findChild(screen.statusBar, "startButton"))
            mouseMove(screen, 500, 300, 10)
            wait(3800)
            shot("cineloop_recording")
            tryVerify(function() { return !screen.dataRecHasStarted }, 30000)
            mouseMove(screen, 500, 300, 10)
            shot("cineloop_recorded")
            mouseMove(findChild(screen, "diameterPanel"), 200, 40, 10)
            wait(400)
            shot("cineloop_graphs_hovered")
            mouseMove(screen, 500, 300, 10)
            // The saving state as a long recording's save shows it, and an action refused meanwhile.
            screen.savingDocument = true
            findChild(screen, "savingOverlay").progress = 0.6
            mouseClick(findChild(screen, "homeButton"))
            wait(300)
            shot("cineloop_saving")
            screen.popups.noticeMessage.visible = false
            screen.savingDocument = false
            // A save the archive refuses (as on a full disk): the reason, Save still armed.
            verify(cineloopFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents BEGIN "
                                        + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            mouseClick(findChild(screen, "saveButton"))
            // The rows are written once the data file is (off the window): the archive refuses
            // until then.
            tryVerify(function() { return !screen.savingDocument }, 30000, "the save ends")
            verify(cineloopFixture.exec("DROP TRIGGER full"))
            tryVerify(function() { return findChild(screen, "saveFailedDialog").visible })
            shot("cineloop_save_failed")
            findChild(screen, "saveFailedDialog").close()
            mouseClick(findChild(screen, "saveButton"))
            tryVerify(function() { return !screen.savingDocument }, 30000, "the save ends")
            wait(100)
            shot("cineloop_saved_flash")
            // The warning about the saved document's cycles, above the setup frame and under the
            // player's control bar.
            if (screen.setupPanel.errorText === "")
                screen.setupPanel.errorText = "ATTENTION: the last saved document contains less than three heart cycles. The quality of the stiffness analysis may be poor."
            viewSetupPanelShown(screen)
            shot("cineloop_cycles_warning")
            screen.recorder.clearRecordedData()
            screen.data_void = false
            screen.data_saved = false
            mouseClick(findChild(screen, "homeButton"))
            shot("cineloop_unsaved_question")
            screen.popups.exitDialog.close()
            screen.destroy()
            wait(500)

            // A clip whose near wall is missing from 1 s to 3 s, recorded: no diameter shown, and
            // the notice over the video says why.
            screen = recordGap(cineloopFixture.makeClipWithoutNearWall(25, 75))
            shotNow("cineloop_no_near_wall")
            screen.destroy()
            wait(500)

            // The same with the near wall raised into the ROI's top edge from 1 s to 3 s: no
            // diameter, the IMT measured, and the notice says the ROI cuts the near wall.
            screen = recordGap(cineloopFixture.makeClipWithNearWallRaised(25, 75, 40))
            shotNow("cineloop_near_wall_cut")
            screen.destroy()
            wait(500)

            // A clip whose far intima the ROI (over the picture's right half) finds on some frames
            // only: on a frame without it the IMT field shows no number and the notice says why;
            // the clip's last frame has it, and a new calibration shows its own value at once.
            screen = startRecording(cineloopFixture.makeClipWithFarIntimaOnTheLeft(),
                                    { from: Qt.point(175, 40), to: Qt.point(305, 210), width: "14.00", height: "18.00",
                                      x: "240", y: "124" })
            var notice = findChild(screen, "missingReasonNotice")
            tryVerify(function() { return screen.player.realPosition > 1.2 && notice.visible && screen.imtDisplay === "-.--" },
                      10000, "no IMT shown")
            shotNow("cineloop_no_imt")
            tryVerify(function() { return !screen.dataRecHasStarted }, 10000, "the clip ends")
            viewSetupPanelShown(screen)
            shot("cineloop_imt_at_end")
            var area = screen.setupPanel.calibrationArea
            mouseClick(findChild(area, "valueButton"))
            typeInto(area.valueField, "12.50")
            mouseClick(area.editor.saveButton)
            tryCompare(screen, "imtDisplay", "0.64")
            shot("cineloop_imt_new_calibration")
        }

        // The real brachial clip with the ROI laid under the artery (7.4 mm square centred at 400,
        // 335): its top edge crosses the far wall, tissue and a streak below. No diameter and no
        // IMT, and the notice says no lumen lies in the ROI.
        function test_shots_no_lumen() {
            verify(cineloopFixture.loginAdmin())
            var screen = startRecording(cineloopFixture.realClip(),
                                    { from: Qt.point(40, 34), to: Qt.point(280, 214), width: "7.40", height: "7.40",
                                      x: "400", y: "335", videoWidth: 640, calibration: "13.50" })
            var notice = findChild(screen, "missingReasonNotice")
            tryVerify(function() { return screen.player.realPosition > 1.5 && notice.visible }, 15000, "no lumen")
            compare(screen.diameterDisplay, "-.--")
            compare(screen.imtDisplay, "-.--")
            shotNow("cineloop_no_lumen")
        }
    }
}
