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

        // While the plug-in says why the diameter is missing, one notice over the video says it;
        // it goes when the plug-in says that ended.
        function test_missing_reason_notice_data() {
            return [
                { tag: "cuts a wall", reason: "No measurement: the ROI's top or bottom edge runs through a wall." },
                { tag: "no walls", reason: "No measurement: no vessel wall found in the ROI." },
                { tag: "outside", reason: "No measurement: the ROI reaches beyond the image." },
            ]
        }
        function test_missing_reason_notice(data) {
            var s = open()
            var notice = findChild(s, "missingReasonNotice")
            verify(notice)
            verify(!notice.visible)
            FMD.missingReasonChanged(data.reason)
            tryCompare(notice, "visible", true)
            compare(notice.text, data.reason)
            verify(notice.width <= s.width)
            FMD.missingReasonChanged("")
            tryCompare(notice, "visible", false)
        }

        // The plug-in's reason for missing velocities joins the notice while Doppler is on.
        function test_doppler_reason_notice() {
            var s = open()
            var notice = findChild(s, "missingReasonNotice")
            var why = "No velocity: the Doppler ROI holds no spectrum."
            FMD.dopplerMissingReasonChanged(why)
            wait(50)
            verify(!notice.visible, "Doppler off: nothing to say")
            s.dopplerEnabled = true
            tryCompare(notice, "visible", true)
            compare(notice.text, why)
            FMD.missingReasonChanged("No measurement: no vessel wall found in the ROI.")
            tryCompare(notice, "text", "No measurement: no vessel wall found in the ROI.\n" + why)
            FMD.dopplerMissingReasonChanged("")
            tryCompare(notice, "text", "No measurement: no vessel wall found in the ROI.")
            FMD.missingReasonChanged("")
            tryCompare(notice, "visible", false)
            s.dopplerEnabled = false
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

        // While the document is saved (its data file written on a worker) the screen shows
        // "Saving…" with the share written; every action on the document is disarmed and says
        // why when clicked, a click on the picture too; the quit question says the save ends
        // first. Afterwards everything is armed again.
        function test_saving_state_refuses_actions() {
            var s = open()
            s.canWrite = true // an operator who may write the archive (none is logged in here)
            s.data_void = false
            s.data_saved = false
            s.measuredFrames = 10
            var overlay = findChild(s, "savingOverlay")
            verify(overlay)
            verify(!overlay.visible)
            s.savingDocument = true
            verify(overlay.visible)
            overlay.progress = 0.42
            compare(findChild(overlay, "savingText").text, "Saving\u2026 42 %")
            compare(s.quitWarning, "The document being saved is stored before the program ends.")
            var names = ["homeButton", "archiveButton", "tagsButton", "presetsButton", "reviewButton",
                         "saveButton", "cancelButton", "startButton"]
            for (var i = 0; i < names.length; ++i) {
                var button = findChild(s.statusBar, names[i])
                verify(button.disarmed, names[i] + " armed while saving")
                s.messages.notice = ""
                mouseClick(button)
                compare(s.messages.notice, "The document is being saved: wait until it is stored.", names[i])
            }
            s.messages.notice = ""
            mouseClick(s, s.width / 2, s.height / 2)
            compare(s.messages.notice, "The document is being saved: wait until it is stored.", "the picture")
            s.startRecording()
            verify(!s.dataRecHasStarted)
            s.savingDocument = false
            verify(!overlay.visible)
            verify(!findChild(s.statusBar, "homeButton").disarmed)
            verify(!findChild(s.statusBar, "saveButton").disarmed)
            compare(s.quitWarning, "The recorded data are not saved and will be lost.")
            s.data_void = true
            s.data_saved = true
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

        // Two seconds before the cuff goes on and two before it comes off (FMD only), once per
        // crossing of the frame step.
        function test_alert_beeps_at_crossings_data() {
            return [
                { tag: "baseline crossed", mode: "FMD", t0: 57.96, t1: 58.0, beeps: 1 },
                { tag: "before the baseline alert", mode: "FMD", t0: 57.9, t1: 57.96, beeps: 0 },
                { tag: "already past", mode: "FMD", t0: 58.0, t1: 58.04, beeps: 0 },
                { tag: "cuff release crossed", mode: "FMD", t0: 357.98, t1: 358.02, beeps: 1 },
                { tag: "GTN has no cuff", mode: "GTN", t0: 357.98, t1: 358.02, beeps: 0 },
                { tag: "GTN baseline crossed", mode: "GTN", t0: 57.98, t1: 58.02, beeps: 1 }
            ]
        }

        function test_alert_beeps_at_crossings(data) {
            var s = open()
            findChild(s.setupPanel, "timelineArea").selectMode(data.mode)
            s.intervalHolder.updateValueFromPro(0, 60)
            var before = s.beepCount
            s.alertSoundCheck(data.t0, data.t1)
            compare(s.beepCount - before, data.beeps)
        }

        // The calibration fields take the limits of their line (those the plug-in measures with);
        // a typed value places its line even when none was drawn, the B-mode line from the top of
        // the right edge and the Doppler velocity line at the left, never on one column.
        function test_typed_calibrations() {
            var s = open()
            var type = function(area, text) {
                var field = findChild(area, "valueField").field
                field.forceActiveFocus()
                field.selectAll()
                for (var i = 0; i < text.length; ++i)
                    keyClick(text[i])
                compare(field.text, text)
            }
            s.setupPanel.goNext(0)
            var bArea = findChild(s.setupPanel, "bmodeCalibrationArea")
            tryVerify(function() { return bArea.visible && bArea.enabled })
            mouseClick(findChild(bArea, "valueButton"))
            verify(bArea.editing)
            type(bArea, "12.50")
            mouseClick(findChild(bArea, "saveButton"))
            verify(!bArea.editing)
            compare(s.diameterCalibrationLine.value, 12.5)
            compare(findChild(bArea, "valueButton").text, "12.50")

            s.setupPanel.goNext(1)
            s.dopplerEnabled = true
            var cases = [{ area: "dopplerXArea", line: s.dopplerXCalibrationLine, refused: "20.00", taken: "100.00", value: 100 },
                         { area: "dopplerYArea", line: s.dopplerYCalibrationLine, refused: "0.05", taken: "1.50", value: 1.5 }]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                var area = findChild(s.setupPanel, c.area)
                tryVerify(function() { return area.visible && area.enabled })
                mouseClick(findChild(area, "valueButton"))
                type(area, c.refused)
                verify(!area.fieldValid, c.area + " takes " + c.refused)
                verify(!findChild(area, "saveButton").enabled)
                compare(c.line.value, 0)
                type(area, c.taken)
                mouseClick(findChild(area, "saveButton"))
                compare(c.line.value, c.value)
                fuzzyCompare(Math.abs(c.line.x2 - c.line.x1) + Math.abs(c.line.y2 - c.line.y1),
                             c.value * c.line.logicalLength, 0.02)
            }
            var bLine = s.diameterCalibrationLine, yLine = s.dopplerYCalibrationLine
            verify(Math.abs(bLine.x1 - yLine.x1) > 10, "B-mode at " + bLine.x1 + ", Doppler Y at " + yLine.x1)
            compare(Math.min(bLine.y1, bLine.y2), 30)
        }

        // Typed with the keyboard into the editor as it opens and saved with the mouse, as a hand
        // does: the keys reach the field at once, and a text that turns acceptable only with its
        // last key ("5.2" after "5.") sets the line all the same.
        function test_typed_calibration_saved_by_mouse_data() {
            return [
                { tag: "B-mode 5.2", page: 1, area: "bmodeCalibrationArea", text: "5.2", value: 5.2 },
                { tag: "B-mode 13.5", page: 1, area: "bmodeCalibrationArea", text: "13.5", value: 13.5 },
                { tag: "Doppler X 71.7", page: 2, area: "dopplerXArea", text: "71.7", value: 71.7 },
                { tag: "Doppler Y 2.5", page: 2, area: "dopplerYArea", text: "2.5", value: 2.5 }
            ]
        }

        function test_typed_calibration_saved_by_mouse(data) {
            var s = open()
            for (var p = 0; p < data.page; ++p)
                s.setupPanel.goNext(p)
            s.dopplerEnabled = data.page === 2
            var area = findChild(s.setupPanel, data.area)
            tryVerify(function() { return area.visible && area.enabled })
            wait(600) // the pages slide in 500 ms
            mouseClick(findChild(area, "valueButton"))
            verify(area.editing)
            var field = findChild(area, "valueField").field
            verify(field.activeFocus, "the editor opened without the keys in its field")
            for (var i = 0; i < data.text.length; ++i)
                keyClick(data.text[i])
            compare(field.text, data.text)
            var save = findChild(area, "saveButton")
            mouseMove(save, save.width / 2, save.height / 2, 10)
            mouseClick(save)
            verify(!area.editing)
            compare(area.line.value, data.value)
            compare(findChild(area, "valueButton").text, data.value.toFixed(2))
            // Opened again, the keys replace the value shown.
            mouseClick(findChild(area, "valueButton"))
            keyClick("9")
            compare(field.text, "9")
            mouseClick(findChild(area, "cancelButton"))
            compare(area.line.value, data.value)
        }

        // A calibration the plug-in refuses (from a preset or a source) keeps the page closed and
        // says why; Start stays disarmed.
        function test_refused_doppler_calibration_says_why() {
            var s = open()
            s.setupPanel.goNext(0)
            s.setupPanel.goNext(1)
            s.dopplerEnabled = true
            s.dopplerXCalibrationLine.value = 20
            s.dopplerYCalibrationLine.value = 6
            verify(!s.setupPanel.valid)
            verify(s.setupPanel.lockedIn.indexOf("The Doppler X calibration value is out of range [30..500 px/sec]") > 0,
                   s.setupPanel.lockedIn)
            verify(s.setupPanel.lockedIn.indexOf("The Doppler Y calibration value is out of range [0.1..5 px/cm/sec]") > 0,
                   s.setupPanel.lockedIn)
            verify(!s.dopplerValid)
            s.dopplerXCalibrationLine.value = 100
            s.dopplerYCalibrationLine.value = 1
            compare(s.setupPanel.lockedIn.indexOf("out of range"), -1)
        }

        // The drop-downs draw their labels with the unit; the mean-diameter graph leaves its header
        // buttons uncovered and has its striped background; the Doppler ROI is the media panel's too.
        function test_labels_and_graph_frames() {
            var s = open()
            var labelOf = function(combo) {
                var label = findChild(combo, "comboLabel")
                verify(label && combo.labelShown, "no label on " + combo.objectName)
                verify(label.x + label.width <= combo.width, label.text + " wider than its box")
                return label.text
            }
            compare(labelOf(findChild(s.setupPanel, "typeCombo")), "Type")
            compare(labelOf(findChild(findChild(s.setupPanel, "bmodeCalibrationArea"), "lengthCombo")), "Line length [mm]")
            compare(labelOf(findChild(findChild(s.setupPanel, "dopplerXArea"), "lengthCombo")), "X Line Length [sec]")
            compare(labelOf(findChild(findChild(s.setupPanel, "dopplerYArea"), "lengthCombo")), "Y Line Length [cm/sec]")
            // The widest page, the Doppler one, still fits the frame up to its last button.
            s.setupPanel.goNext(0)
            s.setupPanel.goNext(1)
            var last = findChild(s.setupPanel, "zeroLineDown")
            wait(700) // the pages slide in 500 ms
            verify(last.mapToItem(s.setupPanel, last.width, 0).x <= s.setupPanel.width,
                   "the Doppler page ends at " + last.mapToItem(s.setupPanel, last.width, 0).x + " of " + s.setupPanel.width)

            var mean = findChild(s, "graphs").meanPanel
            var header = findChild(mean, "panelHeader"), zone = findChild(mean, "graphZone")
            var button = findChild(mean, "moveDown")
            var bottom = button.mapToItem(mean, 0, button.height).y
            verify(zone.y >= bottom || header.z > zone.z, "the graph covers the header's buttons")
            var stripes = findChild(mean, "stripeBackground")
            verify(stripes && stripes.visible && stripes.width > 0)
            compare(s.mediaPanelItem.aROI_rectangleVP_doppler, s.dopplerRoi)
            compare(s.mediaPanelItem.aROI_rectangleVP, s.diameterRoi)

            // Collapsed (no pointer over the strip) each graph's value scale stands beside it (the
            // graph draws no labels over its curve), its top label whole inside the panel and under
            // the header's title and value.
            var graphs = findChild(s, "graphs")
            mouseMove(page, 500, 100)
            tryCompare(graphs.instantPanel, "height", 75)
            var panels = [graphs.instantPanel, graphs.meanPanel, graphs.shearPanel]
            for (var i = 0; i < panels.length; ++i) {
                var p = panels[i]
                compare(p.scaleGraph.valueLabels, false, p.title)
                var top = findChild(p.valueScale, "topValue")
                var at = top.mapToItem(p, 0, 0)
                verify(at.y >= 0 && at.y + top.height <= p.height, p.title + ": top label at " + at.y)
                var texts = [findChild(p, "panelTitle"), findChild(p, "panelValue")]
                for (var t = 0; t < texts.length; ++t) {
                    if (texts[t].visible && texts[t].text !== "")
                        verify(at.y >= texts[t].mapToItem(p, 0, 0).y + texts[t].contentHeight,
                               p.title + ": top label at " + at.y + " under " + texts[t].text)
                }
            }
        }

        // The last instant diameter, shear rate and velocity, refreshed every second, beside the
        // titles of their graphs.
        function test_instant_values_shown() {
            var s = open()
            var graphs = findChild(s, "graphs")
            s.instantDiameter = 3.456
            s.shearPos = 120.5
            s.velocityPos = 45.25
            var instant = findChild(graphs.instantPanel, "panelValue")
            var shear = findChild(graphs.shearPanel, "panelValue")
            tryCompare(instant, "text", "3.46", 2000)
            verify(instant.visible)
            compare(shear.text, "120.50")
            graphs.shearPanel.toggle()
            compare(shear.text, "45.25")
            graphs.shearPanel.toggle()
            // A frame not measured (no walls, a region cutting a wall) shows no diameter.
            s.instantDiameter = 0
            tryCompare(instant, "text", "-.--", 2000)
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
