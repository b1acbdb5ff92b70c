import QtQuick 2.15
import QtTest 1.15
import "qrc:/LMV_Orvella/qml"

// The cine-loop screen without a study: its setup pages, the blood-pressure editor, the drawing
// hand-offs, the status bar's arming and what clearing the recorded data empties.
Item {
    id: main
    width: 1024
    height: 768

    Component {
        id: screenComponent
        LMV_CAR_Analysis_Cineloop_Offline {}
    }

    TestCase {
        name: "CineloopScreen"
        when: windowShown

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        property var screen: null

        function init() {
            screen = createTemporaryObject(screenComponent, main)
            verify(screen)
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
        }

        function child(name) { return findChild(screen, name) }

        // A calibration of 10 px/mm and a ROI in the middle of a 640 x 480 video (no file plays:
        // the measurement layer takes the size here).
        function prepare() {
            screen.mediaPanel.aWorkAreaVP.width = 640
            screen.mediaPanel.aWorkAreaVP.height = 480
            screen.diameterCalibrationLine.setValue(10)
            screen.diameterRoi.state = 1
            screen.diameterRoi.visible = true
            screen.diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            return screen.diameterRoi.testValidity()
        }

        function test_startsOnPage0() {
            compare(screen.sourceMode, "OFFLINE")
            compare(screen.setupPanel.currentPage, 0)
            compare(child("titleText").text, "B-Mode image setup")
            verify(child("nextButton").disarmed)
            verify(!child("previousButton").visible)
            verify(child("startButton").disarmed)
            verify(child("saveButton").disarmed)
            compare(screen.setupPanel.lockedIn,
                    "You cannot proceed because: <br><br>The calibration is not set<br><br>The ROI is not set<br><br>")
            mouseClick(child("nextButton"))
            verify(child("lockedMessage").visible)
            compare(screen.studyDuration, 10)
            compare(screen.setupPanel.calibrationLengths[screen.setupPanel.calibrationIndex], 25)
            compare(screen.diameterCalibrationLine.logicalLength, 25)
        }

        function test_drawingHandOffs() {
            screen.startCalibrationDrawing()
            verify(screen.bMode_LineCreation)
            compare(child("titleText").text, "Trace the calibration line")
            tryVerify(function() { return !child("setupFrame").visible })
            mouseClick(child("cancelDrawingButton"))
            verify(!screen.bMode_LineCreation)
            screen.startRoiDrawing()
            verify(screen.bMode_RoiCreation)
            compare(child("titleText").text, "Trace the B-Mode ROI")
            compare(screen.activeSelector, screen.diameterRoi)
            mouseClick(child("cancelDrawingButton"))
            verify(!screen.bMode_RoiCreation)
            compare(screen.activeSelector, null)
        }

        function test_pagesAndPressures() {
            verify(prepare())
            tryVerify(function() { return !child("nextButton").disarmed })
            verify(screen.recReady, "calibration " + screen.calibrationValid + ", ROI " + screen.roiValid + ", editing " + screen.inEditing)
            verify(!child("startButton").disarmed)
            mouseClick(child("nextButton"))
            compare(screen.setupPanel.currentPage, 1)
            compare(child("titleText").text, "Recording time and Blood pressure setup")
            compare(child("durationSelector").tooltipText, "Set the recording time [sec]")

            var area = screen.setupPanel.pressureArea
            tryVerify(function() { return child("page1").x === 0 && child("page1").opacity === 1 })
            compare(findChild(area, "systolicButton").textButton, "---")
            mouseClick(findChild(area, "systolicButton"))
            verify(area.editing)
            verify(child("previousButton").disarmed)
            verify(child("startButton").disarmed)
            compare(screen.setupPanel.lockedIn, "You cannot proceed because: <br><br>You must complete the editing<br>")
            verify(area.systolicField.activeFocus, "the editor takes the keys when it opens")
            // A refused pressure is let in and the editor says what it takes.
            typeText("9x")
            compare(area.systolicField.text, "9x")
            compare(findChild(area.editor, "editorHint").text,
                    "Whole mmHg: systolic %1 to %2, diastolic %3 to %4"
                    .arg(area.limits.sysMin).arg(area.limits.sysMax).arg(area.limits.diaMin).arg(area.limits.diaMax))
            verify(area.editor.saveButton.disarmed)
            area.systolicField.selectAll()
            typeText("90")
            area.diastolicField.forceActiveFocus()
            typeText("110")
            compare(screen.systolicPressure, 90)
            compare(screen.diastolicPressure, 110)
            compare(findChild(area.editor, "editorHint").text, "")
            verify(findChild(area, "pressureAlert").visible)
            verify(area.editor.saveButton.disarmed)
            verify(screen.global_cannot_save)
            keyClick(Qt.Key_Return)
            verify(area.editing, "Return does not confirm refused pressures")
            area.systolicField.forceActiveFocus()
            area.systolicField.selectAll()
            typeText("130")
            verify(!findChild(area, "pressureAlert").visible)
            verify(!area.editor.saveButton.disarmed)
            mouseClick(area.editor.saveButton)
            verify(!area.editing)
            verify(!screen.global_cannot_save)
            compare(findChild(area, "systolicButton").textButton, "130")
            compare(findChild(area, "diastolicButton").textButton, "110")

            // Cancel restores both.
            mouseClick(findChild(area, "diastolicButton"))
            area.diastolicField.forceActiveFocus()
            area.diastolicField.selectAll()
            typeText("60")
            compare(screen.diastolicPressure, 60)
            mouseClick(findChild(area.editor, "cancelEditButton"))
            compare(screen.diastolicPressure, 110)

            // Return in a field confirms as Save does.
            mouseClick(findChild(area, "systolicButton"))
            verify(area.systolicField.activeFocus)
            area.systolicField.selectAll()
            typeText("135")
            keyClick(Qt.Key_Return)
            verify(!area.editing)
            compare(findChild(area, "systolicButton").textButton, "135")

            verify(screen.setupPanel.setDuration(15))
            compare(screen.studyDuration, 15)
            verify(!screen.setupPanel.setDuration(12))
            compare(screen.studyDuration, 15)
            verify(screen.setupPanel.setCalibrationLength(20))
            compare(screen.diameterCalibrationLine.logicalLength, 20)
            verify(!screen.setupPanel.setCalibrationLength(12))

            mouseClick(child("previousButton"))
            tryCompare(screen.setupPanel, "currentPage", 0)
        }

        // The pressure editor's keys, as every pressure editor's: Tab goes from the systolic value
        // to the diastolic one and back; Return on a systolic value with the diastolic box empty
        // goes on to it, and Return on a pair Save takes saves it.
        function test_pressureKeys() {
            verify(prepare())
            tryVerify(function() { return !child("nextButton").disarmed })
            mouseClick(child("nextButton"))
            tryVerify(function() { return child("page1").x === 0 && child("page1").opacity === 1 })
            var area = screen.setupPanel.pressureArea
            mouseClick(findChild(area, "systolicButton"))
            verify(area.systolicField.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(area.diastolicField.activeFocus, "Tab goes to the diastolic value")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(area.systolicField.activeFocus, "Shift+Tab goes back")
            typeText("125")
            keyClick(Qt.Key_Return)
            verify(area.editing)
            verify(area.diastolicField.activeFocus, "Return goes on to the empty diastolic value")
            typeText("80")
            keyClick(Qt.Key_Enter)
            verify(!area.editing)
            compare(screen.systolicPressure, 125)
            compare(screen.diastolicPressure, 80)
        }

        function test_clearRecordedData() {
            screen.instantDiameterData.insert(6.5, 0)
            screen.imtData.insert(0.6, 0)
            screen.diameterRects.insert(screen.diameterRoi.getRectExt(), 0)
            screen.pulses = [0.1, 0.3]
            screen.windowedPulses = [0.1, 0.3]
            screen.processingStartFrame = 5
            screen.data_void = false
            screen.recorder.clearRecordedData()
            compare(screen.instantDiameterData.length, 0)
            compare(screen.imtData.length, 0)
            compare(screen.diameterRects.listSize(), 0)
            compare(screen.pulses, [])
            compare(screen.windowedPulses, [])
            compare(screen.processingStartFrame, -1)
            verify(screen.data_void)
        }

        function test_resultsBeforeStartMoveTheOverlaysOnly() {
            var contour = [Qt.point(10, 20), Qt.point(11, 21)]
            screen.recorder.onResults({ isValidFrame: true, contourLI: contour, contourMA: contour, fwCentral: Qt.point(5, 6),
                                        nwCentral: Qt.point(7, 8), diameter: 6.2, imt: 0.7, distensibilityAvailable: false,
                                        timeLocalMin: -1, timeLocalMax: -1, timestamp: 0.4 })
            compare(screen.diameterOverlayLI.pointList.length, 2)
            compare(screen.guiCenterPoints.point0, Qt.point(5, 6))
            compare(screen.instantDiameterData.length, 0)
            verify(screen.data_void)
            compare(screen.instantDiameter, 6.2)
        }

        // A frame that measured no diameter (the plug-in holds the last one for the display; its
        // centres are not numbers) goes into the recorded series as missing, next to a measured
        // one; a value never measured shows as missing, never as 0.00.
        function test_missingValuesAreNoNumbers() {
            verify(prepare())
            compare(screen.diameterDisplay, "-.--")
            compare(screen.imtDisplay, "-.--")
            var contour = [Qt.point(10, 20), Qt.point(11, 21)]
            var measured = { isValidFrame: true, contourLI: contour, contourMA: contour, fwCentral: Qt.point(5, 6),
                             nwCentral: Qt.point(7, 8), diameter: 6.2, imt: 0.7, distensibilityAvailable: false,
                             timeLocalMin: -1, timeLocalMax: -1, timestamp: 0.4 }
            var held = { isValidFrame: true, contourLI: [], contourMA: [], fwCentral: Qt.point(NaN, NaN),
                         nwCentral: Qt.point(NaN, NaN), diameter: 6.2, imt: screen.recorder.nullValue,
                         distensibilityAvailable: false, timeLocalMin: -1, timeLocalMax: -1, timestamp: 0.44 }
            screen.recorder.record(measured)
            screen.recorder.record(held)
            var series = screen.instantDiameterData
            compare(series.valueAt(0.4), 6.2)
            compare(series.valueAt(0.44), screen.recorder.nullValue)
            compare(screen.imtData.valueAt(0.44), screen.recorder.nullValue)
            wait(1100) // the displays' timer
            compare(screen.diameterDisplay, "-.--")
            compare(screen.imtDisplay, "-.--")
            screen.recorder.onResults(measured)
            tryCompare(screen, "diameterDisplay", "6.20", 2000)
            compare(screen.imtDisplay, "0.70")
        }

        // While the plug-in says why a number is missing, one notice over the video says it, and
        // goes when the plug-in says that ended; with no region on the screen there is nothing to
        // blame and no notice (the single-image screen showed one before any region existed).
        function test_missingReasonNotice_data() {
            return [
                { tag: "cuts a wall", reason: "No measurement: the ROI's top or bottom edge runs through a wall." },
                { tag: "no walls", reason: "No measurement: no vessel wall found in the ROI." },
            ]
        }
        function test_missingReasonNotice(data) {
            var notice = child("missingReasonNotice")
            verify(notice)
            verify(!notice.visible)
            CAR.missingReasonChanged(data.reason, CAR.currentSetup())
            wait(50)
            verify(!notice.visible, "no region, no notice")
            verify(prepare())
            tryCompare(notice, "visible", true)
            compare(notice.text, data.reason)
            CAR.missingReasonChanged("", CAR.currentSetup())
            tryCompare(notice, "visible", false)
        }

        // The setup page's buttons and selectors answer the pointer (and show their tool tips)
        // although the frame watches the pointer for its auto-hide.
        function test_setupPageAnswersThePointer() {
            var area = screen.setupPanel.calibrationArea
            var trace = findChild(area, "traceButton")
            mouseMove(main, 500, 300)
            mouseMove(trace, 20, 20)
            tryCompare(trace, "hovered", true)
            // ... while the frame still knows the pointer is on it.
            verify(child("setupHover").containsMouse)
            var selector = findChild(area, "lengthSelector")
            var tip = null
            for (var i = 0; i < selector.data.length; ++i)
                if (selector.data[i].hasOwnProperty("timeout"))
                    tip = selector.data[i]
            verify(tip)
            mouseMove(selector, 20, 10)
            tryCompare(tip, "visible", true)
            compare(tip.contentItem.text, "Set the length [mm]")
            verify(!trace.hovered)
            mouseMove(main, 500, 300)
            tryCompare(tip, "visible", false)
        }

        // The graphs rise over the video while the pointer is on them; the video keeps its place.
        function test_graphsGrowWhileHovered() {
            var row = child("graphsRow")
            var video = child("mediaPanel")
            var videoHeight = video.height
            mouseMove(main, 500, 300)
            tryCompare(row, "height", 75)
            compare(child("diameterPanel").height, 75)
            mouseMove(child("imtPanel"), 100, 40)
            tryCompare(row, "height", 170)
            compare(child("imtPanel").height, 170)
            compare(row.mapToItem(main, 0, row.height).y, main.height)
            compare(video.height, videoHeight)
            mouseMove(row, 100, 10)
            wait(200)
            compare(row.height, 170)
            mouseMove(main, 500, 200)
            tryCompare(row, "height", 75)
        }

        // Hovering the ROI area shows the sensitivity strip above it, uncut by the page around it.
        function test_sensitivityStripShows() {
            var area = screen.setupPanel.roiArea
            var strip = findChild(area, "sensitivityStrip")
            mouseMove(main, 500, 300)
            mouseMove(area, 100, 40, 10)
            tryVerify(function() { return strip.visible })
            for (var p = strip.parent; p && p !== main; p = p.parent) {
                if (!p.clip)
                    continue
                var at = strip.mapToItem(p, 0, 0)
                verify(at.x >= 0 && at.y >= 0 && at.x + strip.width <= p.width && at.y + strip.height <= p.height,
                       "the strip is cut off by " + p + " at " + JSON.stringify(at))
            }
            compare(strip.mapToItem(main, 0, strip.height).y, area.mapToItem(main, 0, 0).y)
        }

        // The warning about the last saved document's cycles leaves the player's control bar free.
        function test_cyclesWarningBesideTheControlBar() {
            var video = child("mediaPanel")
            var bottom = video.mapToItem(main, 0, video.height).y
            screen.setupPanel.errorText = "ATTENTION: the last saved document contains less than three heart cycles."
            var text = child("errorText")
            verify(text.visible)
            tryVerify(function() { return video.mapToItem(main, 0, video.height).y < bottom }, 2000, "the video makes room")
            verify(text.mapToItem(main, 0, 0).y >= video.mapToItem(main, 0, video.height).y,
                   "the warning lies under the video")
            screen.setupPanel.errorText = ""
            compare(video.mapToItem(main, 0, video.height).y, bottom)
        }

        // The information pop-up names the screen.
        function test_infoNamesTheScreen() {
            compare(screen.title, "Cineloop - Analysis")
            var info = child("infoGlobal")
            screen.popups.showInfo()
            tryCompare(info, "opened", true)
            compare(findChild(findChild(info, "infoApp"), "modality").text, "Cineloop - Analysis")
            info.close()
            tryCompare(info, "opened", false)
        }

        function test_helpFollowsThePage() {
            mouseClick(child("infoButton"))
            var help = child("helpPopup")
            tryCompare(help, "opened", true)
            compare(help.infoModel.length, 3)
            compare(help.infoModel[0].section, "CALIBRATION")
            help.close()
        }

        // A refused Start or Save says why; Save needs a measured frame, not just a recorded one.
        function test_refusalsSayWhy_data() {
            return [
                { tag: "nothing set", calibration: false, roi: false,
                  reasons: ["The calibration is not set", "The ROI is not set"] },
                { tag: "calibration only", calibration: true, roi: false, reasons: ["The ROI is not set"] },
            ]
        }
        function test_refusalsSayWhy(data) {
            screen.canWrite = true // an operator who may write the archive (none is logged in here)
            screen.mediaPanel.aWorkAreaVP.width = 640
            screen.mediaPanel.aWorkAreaVP.height = 480
            if (data.calibration)
                screen.diameterCalibrationLine.setValue(10)
            var notice = screen.popups.noticeMessage
            verify(!notice.visible)
            mouseClick(child("startButton"))
            verify(!screen.dataRecHasStarted)
            verify(notice.visible, "Start says why")
            verify(notice.content.indexOf("You cannot start the analysis because:") === 0, notice.content)
            compare(notice.content.split("\n").slice(2), data.reasons)
            notice.visible = false

            verify(child("saveButton").disarmed)
            mouseClick(child("saveButton"))
            verify(notice.visible)
            compare(notice.content, "There is nothing to save: start the analysis first.")
            notice.visible = false
            // Frames recorded with nothing measured in them.
            screen.dataRecHasStarted = true
            var nothing = { isValidFrame: true, contourLI: [], contourMA: [], fwCentral: Qt.point(0, 0),
                            nwCentral: Qt.point(0, 0), diameter: screen.recorder.nullValue, imt: screen.recorder.nullValue,
                            distensibilityAvailable: false, timeLocalMin: -1, timeLocalMax: -1, timestamp: 0 }
            if (!screen.diameterRoi.valid)
                verify(prepare())
            screen.recorder.onResults(nothing)
            nothing.timestamp = 0.04
            screen.recorder.onResults(nothing)
            verify(!screen.data_void)
            compare(screen.measuredFrames, 0)
            verify(child("saveButton").disarmed, "nothing measured")
            mouseClick(child("saveButton"))
            compare(notice.content, "There is nothing to save: no diameter or IMT was measured in the recording.")
            nothing.timestamp = 0.08
            nothing.diameter = 7.5
            screen.recorder.onResults(nothing)
            compare(screen.measuredFrames, 1)
            verify(!child("saveButton").disarmed)
            screen.recorder.clearRecordedData()
            compare(screen.measuredFrames, 0)
            screen.dataRecHasStarted = false
        }

        // While the document is saved (its data file written on a worker) the screen shows
        // "Saving…" with the share written; the actions on the document are disarmed and say why
        // when clicked, a click on the picture too; the quit question says the save ends first.
        function test_savingStateRefusesActions() {
            screen.canWrite = true
            verify(prepare())
            screen.data_void = false
            screen.measuredFrames = 3
            var overlay = child("savingOverlay")
            verify(!overlay.visible)
            screen.savingDocument = true
            verify(overlay.visible)
            overlay.progress = 0.5
            compare(findChild(overlay, "savingText").text, "Saving\u2026 50 %")
            compare(screen.quitWarning, "The document being saved is stored before the program ends.")
            var notice = screen.popups.noticeMessage
            var names = ["homeButton", "archiveButton", "tagsButton", "presetsButton", "reviewButton", "saveButton",
                         "clearButton", "startButton"]
            for (var i = 0; i < names.length; ++i) {
                verify(child(names[i]).disarmed, names[i] + " armed while saving")
                notice.visible = false
                mouseClick(child(names[i]))
                verify(notice.visible, names[i])
                compare(notice.content, "The document is being saved: wait until it is stored.", names[i])
            }
            notice.visible = false
            mouseClick(screen, screen.width / 2, screen.height / 2)
            verify(notice.visible, "the picture")
            compare(notice.content, "The document is being saved: wait until it is stored.")
            screen.recorder.startAnalysis()
            verify(!screen.dataRecHasStarted)
            compare(screen.recorder.createAndSaveDocument(), null)
            notice.visible = false
            screen.savingDocument = false
            verify(!overlay.visible)
            verify(!child("saveButton").disarmed)
            verify(!child("startButton").disarmed)
            compare(screen.quitWarning, "The recorded data are not saved and will be lost.")
            screen.recorder.clearRecordedData()
        }

        // The second click of a double click on Start lands on Stop: the analysis goes on. A later
        // click stops it.
        function test_doubleClickOnStartStartsOnce() {
            verify(prepare())
            tryVerify(function() { return screen.recReady })
            var bar = child("statusBar")
            var start = child("startButton")
            var at = start.mapToItem(bar, start.width / 2, start.height / 2)
            mouseClick(bar, at.x, at.y)
            verify(screen.dataRecHasStarted)
            wait(50) // a hand's double click: Stop has taken Start's place when the second click comes
            var stop = child("stopButton")
            verify(stop.visible && stop.contains(stop.mapFromItem(bar, at.x, at.y)), "Stop under the pointer")
            // A machine too busy to click twice within the interval cannot show a double click.
            if (Date.now() - screen.recorder.startedAt >= Qt.styleHints.mouseDoubleClickInterval - 20) {
                mouseClick(child("stopButton"))
                skip("the second click came later than a double click's interval")
            }
            mouseClick(bar, at.x, at.y)
            verify(screen.dataRecHasStarted, "the second click stopped the analysis")
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(child("stopButton"))
            verify(!screen.dataRecHasStarted)
        }
    

        // Pictures for scripts/show_pressure_editors.sh: Return after the systolic value with the
        // diastolic box empty, and Tab from the systolic value.
        function test_zz_pressurePictures() {
            if (shotFolder === "")
                skip("pictures only for scripts/show_pressure_editors.sh")
            verify(prepare())
            tryVerify(function() { return !child("nextButton").disarmed })
            mouseClick(child("nextButton"))
            tryVerify(function() { return child("page1").x === 0 && child("page1").opacity === 1 })
            var area = screen.setupPanel.pressureArea
            mouseClick(findChild(area, "systolicButton"))
            typeText("125")
            keyClick(Qt.Key_Return)
            wait(300)
            grabImage(main).save(shotFolder + "/cineloop_pressure_return.png")
            typeText("80")
            wait(300)
            grabImage(main).save(shotFolder + "/cineloop_pressure_typed.png")
        }
    }
}
