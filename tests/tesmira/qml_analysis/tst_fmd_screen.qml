import QtQuick 2.12
import QtTest 1.2
import "qrc:/LMV_Tesmira/qml"

// The FMD analysis screen without a study: titles per mode, the hints of the status bar while a
// line is traced, what Start needs, the help of each page, the questions before leaving with
// unsaved data, and the module working without the carotid module ("CAR" absent).
Item {
    id: page
    width: 1024
    height: 768

    Component { id: screenComponent; LMV_FMD_Analysis_FMD_Offline {} }
    Component { id: spyComponent; SignalSpy {} }

    TestCase {
        name: "FMDAnalysisScreen"
        when: windowShown

        function open(props) {
            var s = createTemporaryObject(screenComponent, page, props || {})
            verify(s)
            tryVerify(function() { return !!s.diameterRoi && !!s.diameterCalibrationLineSelector }, 5000)
            return s
        }

        function test_titles() {
            var s = open()
            compare(s.title, "FMD - Analysis")
            compare(s.barTitle(), "Timeline setup")
            s.analysisMode = "GTN"
            compare(s.title, "Vasodilation - Analysis")
            compare(s.getDocumentType(), "Vasodilation")
            compare(s.getCurrentModality(), "FMD")
            verify(s.isDataSaved())
        }

        // While the plug-in says the ROI's edge runs through a wall, one notice over the video
        // says so; it goes when the plug-in says that ended.
        function test_roi_cuts_wall_notice() {
            var s = open()
            var notice = findChild(s, "roiCutsWallNotice")
            verify(notice)
            verify(!notice.visible)
            FMD.roiCutsWallChanged(true)
            tryCompare(notice, "visible", true)
            verify(notice.text.indexOf("runs through a wall") > 0, notice.text)
            FMD.roiCutsWallChanged(false)
            tryCompare(notice, "visible", false)
        }

        function test_start_needs_the_setup() {
            var s = open()
            verify(!s.bmodeValid)
            verify(!s.recReady)
            verify(findChild(s.statusBar, "startButton").disarmed)
            verify(findChild(s.statusBar, "saveButton").disarmed, "no data")
            verify(findChild(s.statusBar, "cancelButton").disarmed, "no data")
        }

        // The end of a recording brings Start back while the elapsed time, shown since the first
        // measurement, still widens the bar: a click on Save before the next frame is Save's.
        function test_save_clicked_right_after_the_end() {
            var s = open()
            var save = findChild(s.statusBar, "saveButton")
            var start = findChild(s.statusBar, "startButton")
            s.dataRecHasStarted = true
            s.data_void = false
            waitForRendering(s)
            s.dataRecHasStarted = false
            // No frame between the end and the click: Save disarmed (saved) reports the click itself.
            s.data_saved = true
            var startSpy = createTemporaryObject(spyComponent, page, { target: start, signalName: "disarmedClicked" })
            var saveSpy = createTemporaryObject(spyComponent, page, { target: save, signalName: "disarmedClicked" })
            var centre = save.mapToItem(start, save.width / 2, save.height / 2)
            verify(!start.contains(centre), "Start lies over Save at " + JSON.stringify(centre))
            mouseClick(save)
            compare(saveSpy.count, 1)
            compare(startSpy.count, 0)
            s.data_void = true
        }

        // While recording the setup hides a second after the pointer leaves it, not while the
        // pointer rests on one of its buttons, however the pointer got there.
        function test_setup_stays_under_the_pointer() {
            var s = open()
            var frame = findChild(s, "setupFrame")
            var next = findChild(s, "nextButton")
            s.dataRecHasStarted = true
            s.viewSetupPanel = true
            mouseMove(page, 500, 500)
            mouseMove(frame, 72, 5)
            mouseMove(page, 500, 500)
            mouseMove(next, 20, 20)
            wait(1400)
            verify(s.viewSetupPanel, "the setup hid under the pointer")
            mouseMove(page, 500, 500)
            tryCompare(s, "viewSetupPanel", false, 3000)
            s.dataRecHasStarted = false
        }

        function test_tracing_hint_and_cancel() {
            var s = open()
            s.setupPanel.goNext(0)
            var area = findChild(s.setupPanel, "bmodeCalibrationArea")
            area.trace()
            verify(s.drawing)
            compare(s.barTitle(), "Trace the calibration line")
            verify(findChild(s.statusBar, "cancelDrawingButton").visible)
            tryCompare(findChild(s, "setupFrame"), "visible", false)
            s.cancelDrawing()
            verify(!s.drawing)
            verify(!s.diameterCalibrationLineSelector.enabled)
            tryVerify(function() { return s.barTitle() === "B-Mode image setup" })
        }

        function test_help_per_page() {
            var s = open()
            var sections = function() { return s.messages.helpModel().map(function(e) { return e.section }) }
            compare(sections(), ["ANALYSIS TYPE", "TIMELINE"])
            verify(s.messages.helpModel()[1].content.indexOf("Baseline [5..180 sec]") >= 0)
            s.setupPanel.goNext(0)
            compare(sections(), ["CALIBRATION", "ROI"])
            s.setupPanel.goNext(1)
            compare(sections(), ["ENABLE", "X CALIBRATION", "Y CALIBRATION", "ROI", "SENSITIVITY"])
            s.dataRecHasStarted = true
            compare(sections(), ["ANALYSIS IN PROGRESS", "START/PAUSE", "CANCEL", "SAVE", "REVIEW"])
            s.dataRecHasStarted = false
        }

        function test_unsaved_data_asks_first() {
            var s = open()
            s.data_saved = false
            s.data_void = false
            s.messages.askHome()
            tryCompare(findChild(s.messages, "discardHomeDialog"), "visible", true)
            findChild(s.messages, "discardHomeDialog").close()
            s.messages.askCancel()
            tryCompare(findChild(s.messages, "resetDialog"), "visible", true)
            findChild(s.messages, "resetDialog").close()
        }

        // The overwrite and deletion questions say why the preset store refused, under the preset
        // panel's name field as a refused new name does.
        function test_preset_questions_say_why_the_store_refused() {
            // Logged in: the store gets as far as the name and the file.
            verify(authenticationManager.login("doziv", "lumevia"))
            var s = open()
            s.messages.openPresets()
            tryVerify(function() { return s.messages.presetsOpen })
            var message = findChild(s.messages, "saveErrorText")
            var overwrite = findChild(s.messages, "presetOverwriteDialog")
            overwrite.newPresetName = "a/b"
            overwrite.ok()
            verify(message.visible)
            compare(message.text, "A preset name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\".")
            compare(message.textFormat, Text.PlainText)
            var deletion = findChild(s.messages, "confirmPresetDeletion")
            deletion.presetName = "no such preset"
            deletion.ok()
            compare(message.text, "The preset does not exist.")
            authenticationManager.logout()
        }

        // A refused Start or Save says why; Save needs a measured frame, not just a recorded one.
        function test_refusals_say_why() {
            var s = open()
            s.canWrite = true // an operator who may write the archive (none is logged in here)
            var notice = findChild(s.messages, "noticeMessage")
            verify(!notice.visible)
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(!s.dataRecHasStarted)
            verify(notice.visible, "Start says why")
            var lines = notice.content.split("\n")
            compare(lines[0], "You cannot start the analysis because:")
            verify(lines.indexOf("The calibration is not set") > 0, notice.content)
            verify(lines.indexOf("The ROI is not set") > 0, notice.content)
            s.messages.showNotice("")

            s.data_saved = false
            mouseClick(findChild(s.statusBar, "saveButton"))
            compare(notice.content, "There is nothing to save: start the analysis first.")
            // Recorded frames with nothing measured in them.
            s.dataRecHasStarted = true
            var N = s.recorder.nullValue
            for (var k = 0; k < 3; ++k)
                s.recorder.onDiameter({ timestamp: k * 0.04, currDiameter: N, meanDiameter: N, contour1: [], contour2: [] })
            verify(!s.data_void)
            compare(s.measuredFrames, 0)
            verify(findChild(s.statusBar, "saveButton").disarmed, "nothing measured")
            mouseClick(findChild(s.statusBar, "saveButton"))
            compare(notice.content, "There is nothing to save: no diameter or velocity was measured in the recording.")
            s.recorder.onDiameter({ timestamp: 0.12, currDiameter: 4.2, meanDiameter: 4.2, contour1: [], contour2: [] })
            compare(s.measuredFrames, 1)
            verify(!findChild(s.statusBar, "saveButton").disarmed)
            s.clearRecordedData()
            compare(s.measuredFrames, 0)
            s.dataRecHasStarted = false
        }

        // The second click of a double click on Start lands on Pause: the analysis goes on.
        function test_second_click_of_start_does_not_pause() {
            var s = open()
            s.startedAt = Date.now()
            s.dataRecHasStarted = true
            var pause = findChild(s.statusBar, "pauseButton")
            tryVerify(function() { return pause.visible })
            mouseClick(pause)
            verify(s.dataRecHasStarted, "paused by the second click of Start")
            s.startedAt = Date.now() - Qt.styleHints.mouseDoubleClickInterval - 10
            mouseClick(pause)
            verify(!s.dataRecHasStarted)
        }

        function test_alert_beeps_at_crossings() {
            var s = open()
            s.intervalHolder.updateValueFromPro(0, 60)
            compare(s.alertTime1, 58)
            compare(s.alertTime2, 358)
        }

        function test_no_carotid_module() {
            verify(typeof CAR === "undefined")
            var s = open()
            s.messages.openReview()
            wait(50)
            compare(qmlWarnings.count, 0, qmlWarnings.messages().join("\n"))
        }
    }
}
