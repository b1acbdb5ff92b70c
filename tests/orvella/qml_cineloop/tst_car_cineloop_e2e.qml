import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import "qrc:/LMV_Orvella/qml"
import "qrc:/LMV_Orvella/qml/LMV_CAR_Cineloop.js" as Logic
import "../shared/carDrawing.js" as Draw

// The cine-loop screen end to end with the real plug-in: the synthetic carotid clip (walls of a
// known geometry, a pulse every second) encoded with the project's encoder and made into a study,
// measured on the offline screen and saved; the document is compared with what the plug-in
// published for the same frames and read back from the archive. Then the document is re-analysed
// and saved again in place. Also: the picture stays still while a tool draws on it (at three window
// sizes), the recording dot blinks (offline and live), the shell's quit pauses a recording, a
// frame without the near wall shows no diameter and says why, the same frames and final setup give
// the same document whatever ROIs were measured before, and the IMT field shows a number only on
// frames that have one, measured at the calibration in use.
Item {
    id: main
    width: 1024
    height: 768

    // The shell's quit action.
    Action { id: quitAction }

    // The "Review documents" badge's changes during a save.
    SignalSpy { id: badgeSpy; signalName: "badgeValueChanged" }

    Component {
        id: offlineComponent
        LMV_CAR_Analysis_Cineloop_Offline {}
    }
    Component {
        id: onlineComponent
        LMV_CAR_Analysis_Cineloop_Online {}
    }

    TestCase {
        id: testCase
        name: "CineloopEndToEnd"
        when: windowShown

        function resizeWindow(w, h) {
            var window = main.Window.window
            window.width = w
            window.height = h
            main.width = w
            main.height = h
        }

        function cleanup() { resizeWindow(1024, 768) }

        // The recording dot's lowest and highest opacity over `ms` milliseconds.
        function dotRange(screen, ms) {
            var dot = findChild(screen.statusBar, "recDot")
            var lo = 1, hi = 0
            var end = Date.now() + ms
            while (Date.now() < end) {
                wait(15)
                var a = dot.visible ? dot.color.a : 0
                lo = Math.min(lo, a)
                hi = Math.max(hi, a)
            }
            return { lo: lo, hi: hi, text: "opacity " + lo.toFixed(2) + " to " + hi.toFixed(2) }
        }

        function pauseAtStart(screen) {
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            tryVerify(function() { return !screen.player.isPlaying() }, 5000, "paused at the start")
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        property var study: null
        property int savedId: -1

        function initTestCase() {
            verify(cineloopFixture.loginAdmin())
            var file = cineloopFixture.makeClip()
            verify(file !== "")
            study = cineloopFixture.createStudy(file)
            verify(study !== null, "study creation")
            compare(CAR.currentStudy, study)
        }

        function child(screen, name) { return findChild(screen, name) }
        // A save's data file is written on a worker: its outcome follows the click. (The waits below
        // for a whole clip to play allow two minutes: a sanitizer's build on a loaded machine measures
        // the larger frames several times slower than they play.)
        function savedWait(screen) { tryVerify(function() { return !screen.savingDocument }, 30000, "the save ends") }

        function openScreen(properties, videoWidth) {
            var width = videoWidth || 320
            var screen = createTemporaryObject(offlineComponent, main, properties || {})
            verify(screen)
            tryVerify(function() { return screen.mediaPlayer !== null && screen.mediaPlayer.videoResolution.width === width },
                      10000, "the clip plays")
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
            return screen
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            typeText(text)
        }

        // 10 px/mm typed into the calibration editor; the ROI drawn on the video and then placed
        // across both walls with the position and size editors (`offset`: where the clip's
        // picture lies in the video's frame).
        // `geometry` (calibration, size, centre, and optionally the corners `drawFrom`, `drawTo` the
        // ROI is first drawn between) in place of the synthetic clip's.
        function typeCalibration(screen, value) {
            var area = screen.setupPanel.calibrationArea
            mouseClick(findChild(area, "valueButton"))
            typeInto(area.valueField, value.toFixed(2))
            mouseClick(area.editor.saveButton)
            verify(screen.calibrationValid)
        }

        function setUp(screen, offset, geometry) {
            var o = offset || Qt.point(0, 0)
            var g = geometry || { calibration: 10, size: cineloopFixture.roiSize, centre: cineloopFixture.roiCentre }
            typeCalibration(screen, g.calibration)

            var roiArea = screen.setupPanel.roiArea
            mouseClick(findChild(roiArea, "drawButton"))
            verify(screen.bMode_RoiCreation)
            var roi = screen.diameterRoi
            var from = g.drawFrom || Qt.point(60, 50), to = g.drawTo || Qt.point(250, 200)
            var via = g.drawFrom ? Qt.point((from.x + to.x) / 2, (from.y + to.y) / 2) : Qt.point(150, 120)
            mousePress(roi, from.x, from.y)
            mouseMove(roi, via.x, via.y, 10, Qt.LeftButton)
            mouseMove(roi, to.x, to.y, 10, Qt.LeftButton)
            mouseRelease(roi, to.x, to.y, Qt.LeftButton)
            tryVerify(function() { return !screen.bMode_RoiCreation && roi.roiWidth > 0 }, 2000, "the ROI is drawn")
            // The setup frame fades back in once the drawing ends; a click before lands on the video.
            tryCompare(child(screen, "setupFrame"), "opacity", 1)

            mouseClick(findChild(roiArea, "sizeButton"))
            verify(roiArea.editingSize, "the size editor is open")
            typeInto(roiArea.widthField, (g.size.x / g.calibration).toFixed(2))
            typeInto(roiArea.heightField, (g.size.y / g.calibration).toFixed(2))
            verify(!roiArea.sizeEditor.saveButton.disarmed)
            mouseClick(roiArea.sizeEditor.saveButton)
            mouseClick(findChild(roiArea, "positionButton"))
            verify(roiArea.editingPosition, "the position editor is open")
            typeInto(roiArea.xField, String(g.centre.x + o.x))
            typeInto(roiArea.yField, String(g.centre.y + o.y))
            verify(!roiArea.positionEditor.saveButton.disarmed)
            mouseClick(roiArea.positionEditor.saveButton)
            compare(roi.roiPosition, Qt.point(g.centre.x + o.x, g.centre.y + o.y))
            fuzzyCompare(roi.roiWidth, g.size.x, 0.5)
            tryVerify(function() { return screen.recReady }, 2000, "ready to record")
        }

        // From the clip's first frame, paused there, to its end. `held`: the paused frame measured
        // once more on a thread of its own, as the player's thread does, with its result taken in
        // "before" Start is clicked or held until "after" it (the click runs before the event loop).
        function playToTheEnd(screen, held) {
            pauseAtStart(screen)
            cineloopFixture.startRecording()
            if (held)
                cineloopFixture.measureFarIntimaFrameOnWorker(0)
            if (held === "before")
                wait(100)
            mouseClick(child(screen, "startButton"))
            verify(screen.dataRecHasStarted)
            tryVerify(function() { return !screen.dataRecHasStarted }, 120000, "the clip ends")
            cineloopFixture.stopRecording()
            verify(!screen.data_void)
        }

        // The maps the plug-in published for valid frames while the screen recorded, by frame (the
        // first of each: the player shows the last frame again when it stops at the end).
        function publishedByFrame(screen) {
            var byFrame = {}
            var maps = cineloopFixture.results()
            for (var i = 0; i < maps.length; ++i) {
                var f = screen.instantDiameterData.frameFromTime(maps[i].timestamp)
                if (maps[i].isValidFrame && byFrame[f] === undefined)
                    byFrame[f] = maps[i]
            }
            return byFrame
        }

        function test_1_measureAndSave() {
            var screen = openScreen()
            setUp(screen)
            // A frame before Start moves the overlays and records nothing.
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            tryVerify(function() { return !screen.player.isPlaying() }, 5000, "paused")
            screen.diameterOverlayLI.pointList = []
            mouseClick(findChild(screen.mediaPlayer, "stepForwardButton"))
            tryVerify(function() { return screen.diameterOverlayLI.pointList && screen.diameterOverlayLI.pointList.length > 0 },
                      10000, "the overlays follow the clip")
            tryVerify(function() { return screen.guiCenterPoints.point0.y > 0 }, 5000)
            compare(screen.instantDiameterData.length, 0)
            verify(screen.data_void)

            screen.systolicPressure = 120
            screen.diastolicPressure = 80
            var tag = cineloopFixture.addTag("cineloop-e2e")
            screen.popups.tagsArea.addTag({ id: tag, name: "cineloop-e2e" })
            playToTheEnd(screen)
            verify(!child(screen, "saveButton").disarmed)
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            var doc = screen.lastdocsaved
            verify(doc !== null)
            verify(doc.id > 0)
            savedId = doc.id

            // One entry per frame, equal to what the plug-in published for that frame.
            var published = publishedByFrame(screen)
            var series = doc.instantDiameter
            var imt = doc.imt
            var first = screen.processingStartFrame
            verify(first >= 0)
            var compared = 0
            var frames = Math.round(series.length * series.fps)
            verify(frames >= cineloopFixture.frames - 5, "frames " + frames)
            // The document ends at its last frame.
            fuzzyCompare(doc.endTime, (frames - 1) / series.fps, 1e-9)
            for (var f = first; f < frames; ++f) {
                var t = series.timeFromFrame(f)
                var m = published[f]
                if (m === undefined)
                    continue
                fuzzyCompare(series.valueAt(t), m.diameter, 1e-5)
                if (m.imt > 0 && m.imt < series.nullValue())
                    fuzzyCompare(imt.valueAt(t), m.imt, 1e-5)
                ++compared
            }
            verify(compared >= frames - first - 3, "compared " + compared + " of " + (frames - first))
            // The walls are 108 px apart at rest: a diameter near 10.8 mm, a wall near 0.8 mm.
            var d = series.valueAt(series.timeFromFrame(first + 10))
            verify(d > 10 && d < 11.5, "diameter " + d)

            // The pulses are the distension pairs the plug-in found, as valid cycles.
            var pairs = []
            var maps = cineloopFixture.results()
            for (var i = 0; i < maps.length; ++i)
                if (maps[i].distensibilityAvailable && maps[i].timeLocalMin >= 0
                        && series.frameFromTime(maps[i].timestamp) >= first)
                    pairs.push(maps[i].timeLocalMin, maps[i].timeLocalMax)
            verify(pairs.length >= 6, "pairs " + pairs)
            var expected = Logic.computeValidPulses(pairs, series.length, screen.studyDuration)
            compare(doc.pulses.length, expected.length)
            for (i = 0; i < expected.length; ++i)
                for (var k = 0; k < 3; ++k)
                    fuzzyCompare(doc.pulses[i][k], expected[i][k], 1e-6)
            // The warning counts the cycles the results use: those with a diameter at start and peak.
            var usable = 0
            for (i = 0; i < expected.length; ++i) {
                if (expected[i][0] >= doc.startTime && expected[i][2] <= doc.endTime && series.isValid(series.valueAt(expected[i][0]))
                        && series.isValid(series.valueAt(expected[i][1])))
                    ++usable
            }
            compare(doc.validHeartCycles, usable)
            compare(screen.setupPanel.errorText, Logic.cyclesWarning(usable))

            // Its results are what the document computes from them.
            var check = CAR.createPluginStudyDocument(CAR.modalityCarotidCineloop())
            check.instantDiameter = series
            check.imt = imt
            check.maxDuration = doc.maxDuration
            check.endTime = doc.endTime
            check.pulses = doc.pulses
            check.systolicPressure = doc.systolicPressure
            check.diastolicPressure = doc.diastolicPressure
            check.computeImplicitValues()
            check.computeResults()
            compare(doc.meanDiameter, check.meanDiameter)
            compare(doc.meanImt, check.meanImt)
            compare(doc.distension, check.distension)
            compare(doc.meanDiastolicDiameter, check.meanDiastolicDiameter)
            verify(doc.meanDiameter > 10 && doc.meanDiameter < 11.5, "mean diameter " + doc.meanDiameter)
            compare(doc.systolicPressure, 120)
            compare(doc.calibrationValue, 10)
            check.destroy()

            // In the archive, with its picture, its file and its tag.
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE id = ? AND study_id = ?", [doc.id, study.id]), 1)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_tags WHERE document_id = ? AND tag_id = ?", [doc.id, tag]), 1)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc.id]), 1)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_previews WHERE document_id = ?", [doc.id]), 1)
            verify(doc.picture !== null && doc.picture !== undefined)
            verify(screen.data_saved)

            // Read back from the archive and its data file as a restarted program would.
            var back = cineloopFixture.reloadDocument(study.id, doc.id)
            verify(back !== null, "the saved document loads")
            compare(back.instantDiameter.length, series.length)
            compare(back.imt.length, imt.length)
            for (f = first; f < frames; f += 7) {
                t = series.timeFromFrame(f)
                compare(back.instantDiameter.valueAt(t), series.valueAt(t))
                compare(back.imt.valueAt(t), imt.valueAt(t))
            }
            compare(back.pulses, doc.pulses)
            compare(back.meanDiameter, doc.meanDiameter)
            compare(back.meanImt, doc.meanImt)
            compare(back.distension, doc.distension)
            compare(back.calibrationValue, 10)
            compare(back.systolicPressure, 120)
            compare(back.diastolicPressure, 80)
            compare(back.pointsDiameterLI.listSize(), doc.pointsDiameterLI.listSize())
            var contour = doc.pointsDiameterLI.at(first + 10)
            verify(contour !== undefined && contour.length > 0, "a contour is stored")
            compare(back.pointsDiameterLI.at(first + 10), contour)
            compare(back.roisDiameter.at(first + 10), doc.roisDiameter.at(first + 10))
            verify(child(screen, "saveButton").disarmed)

            // A stopped and restarted clip clears the series.
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            tryCompare(screen.instantDiameterData, "length", 0)
            verify(screen.data_void)
            compare(screen.pulses, [])
        }

        // A save the archive refuses (what SQLite says on a full disk, or of the tag links) stores
        // nothing: the data stay unsaved, Save stays armed, the reason is shown and leaving asks
        // first; the "Review documents" badge never counted the document. The next save works and
        // the badge counts the new document once it is stored.
        function test_6_failedSaveStaysUnsaved() {
            CAR.currentStudyFile = study.files[0]
            var screen = openScreen()
            setUp(screen)
            playToTheEnd(screen)
            var rows = cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id])
            var documents = study.documents.length
            var badge = child(screen, "reviewButton")
            compare(badge.badgeValue, String(documents))
            badgeSpy.target = badge
            badgeSpy.clear()
            verify(cineloopFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents BEGIN "
                                        + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            compare(badgeSpy.count, 0, "the badge does not count a document while it is saved")
            verify(cineloopFixture.exec("DROP TRIGGER full"))
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true)
            compare(failed.text, "The document was not saved.\nThe archive could not be written: database or disk is full")
            verify(!screen.data_saved)
            verify(screen.unsavedData)
            verify(!child(screen, "saveButton").disarmed)
            compare(study.documents.length, documents)
            compare(badge.badgeValue, String(documents))
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id]), rows)
            failed.close()
            mouseClick(child(screen, "homeButton"))
            tryCompare(screen.popups.exitDialog, "visible", true)
            screen.popups.exitDialog.close()

            // Tags the archive refuses: the document is not stored either.
            screen.popups.tagsArea.addTag({ id: -1, name: "Anterior Left" })
            verify(cineloopFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents_tags BEGIN "
                                        + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            verify(cineloopFixture.exec("DROP TRIGGER full"))
            tryCompare(failed, "visible", true)
            compare(failed.text, "The document was not saved.\nThe tags could not be stored. "
                                 + "The archive could not be written: database or disk is full")
            verify(!screen.data_saved)
            compare(study.documents.length, documents)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id]), rows)
            failed.close()
            tryCompare(failed, "visible", false)

            badgeSpy.clear()
            mouseClick(child(screen, "saveButton"))
            // The document joins the study as its save begins; the badge waits for it to be stored.
            if (screen.savingDocument)
                compare(badge.badgeValue, String(documents))
            savedWait(screen)
            verify(screen.data_saved)
            verify(screen.lastdocsaved.id > 0)
            compare(badgeSpy.count, 1)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_tags WHERE document_id = ? AND tag_id = -1",
                                          [screen.lastdocsaved.id]), 1)
            compare(study.documents.length, documents + 1)
            compare(badge.badgeValue, String(documents + 1))
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id]), rows + 1)
        }

        // The warning over the set-up counts the heart cycles the saved document's results rest on
        // (a diameter at start and peak), and shows as the save starts: a Logout or Home waiting
        // for the save leaves before its end. Three cycles recorded, 0 to 3 of them measured at
        // their peak.
        function test_6b_cyclesWarningCountsTheCyclesUsed_data() {
            return [ { tag: "no valid cycle", valid: 0 }, { tag: "one valid cycle", valid: 1 },
                     { tag: "two valid cycles", valid: 2 }, { tag: "three valid cycles", valid: 3 } ]
        }
        function test_6b_cyclesWarningCountsTheCyclesUsed(data) {
            CAR.currentStudyFile = study.files[0]
            var screen = openScreen()
            pauseAtStart(screen)
            verify(screen.setupPanel.setDuration(5) !== false)
            compare(screen.studyDuration, 5)
            var series = screen.instantDiameterData
            var fps = series.fps
            // Diastoles at 0.5, 1.5 and 2.5 s, systoles at 1, 2 and 3 s; the first peaks not measured.
            var unmeasured = [1.0, 2.0, 3.0].slice(0, 3 - data.valid).map(function(t) { return series.frameFromTime(t) })
            for (var f = 0; f < 4 * fps; ++f) {
                var t = f / fps
                series.append(unmeasured.indexOf(f) >= 0 ? series.nullValue() : 6.5 - 0.25 * Math.cos(2 * Math.PI * (t - 0.5)))
                screen.imtData.append(0.7)
            }
            screen.pulses = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0]
            screen.systolicPressure = 120
            screen.diastolicPressure = 80
            screen.measuredFrames = series.countValidData(0, 4)
            screen.data_void = false
            var expected = data.valid < 3 ? Logic.cyclesWarning(data.valid) : ""
            var doc = screen.recorder.createAndSaveDocument()
            verify(doc)
            verify(screen.savingDocument)
            compare(screen.setupPanel.errorText, expected, "as the save starts")
            savedWait(screen)
            verify(screen.data_saved, "saved")
            compare(doc.pulses.length, 3)
            compare(doc.validHeartCycles, data.valid)
            compare(series.isValid(doc.stiffness), data.valid > 0)
            compare(screen.setupPanel.errorText, expected, "once stored")
            tryCompare(child(screen, "errorStrip"), "visible", expected !== "")
            if (expected !== "")
                compare(child(screen, "errorText").text, expected)
        }

        // An operator who may only read sees Save disarmed with the reason.
        function test_7_readerCannotSave() {
            verify(cineloopFixture.loginOperator("car_cineloop_reader", 4))
            var screen = openScreen()
            var save = child(screen, "saveButton")
            verify(save.disarmed)
            compare(save.tooltipText, "Your account may only read the archive: documents cannot be saved.")
            mouseClick(save)
            var message = child(screen, "cannotSaveMessage")
            tryCompare(message, "visible", true)
            compare(message.content, "Your account may only read the archive: documents cannot be saved.")
            verify(cineloopFixture.loginAdmin())
        }

        // A developer build's flag opens the fixed starting file instead of the study's.
        function test_3_startingFile() {
            cineloopFixture.setFlag("START_CAR_CIN_OFFLINE", true)
            var screen = createTemporaryObject(offlineComponent, main)
            cineloopFixture.setFlag("START_CAR_CIN_OFFLINE", undefined)
            verify(screen)
            compare(settingsManager.getStartingFile(), "/Path/file.mp4")
            compare(String(screen.studyFileUrl), "file:///Path/file.mp4")
            tryVerify(function() { return screen.mediaPlayer !== null })
            compare(String(screen.mediaPlayer.source), "file:///Path/file.mp4")
        }

        function test_2_reanalysisKeepsTheDocument() {
            verify(savedId > 0)
            var rows = cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id])
            var screen = openScreen({ reAnalizeMode: true, docToReAnalizeID: savedId, reAnalizeTime: 1.0 })
            tryVerify(function() { return screen.recorder.reAnalysedDocument !== null }, 10000, "the document is loaded")
            verify(!child(screen, "reviewButton").visible)
            verify(screen.roiValid)
            verify(screen.calibrationValid)
            verify(screen.instantDiameterData.length > 0)
            mouseClick(child(screen, "clearButton"))
            compare(screen.instantDiameterData.length, 0)
            tryVerify(function() { return screen.recReady }, 2000)
            playToTheEnd(screen)
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            compare(screen.lastdocsaved.id, savedId)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id]), rows)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents WHERE id = ?", [savedId]), 1)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [savedId]), 1)
        }

        // A screen busy while the clip runs to its end sees the end before the results of the
        // last frames: they are recorded all the same, every frame from the first to the last.
        function test_5_busyScreenAtTheEnd() {
            CAR.currentStudyFile = study.files[0] // the clip (the online test made its recordings current)
            var screen = openScreen()
            setUp(screen)
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            tryVerify(function() { return !screen.player.isPlaying() }, 5000, "paused at the start")
            cineloopFixture.startRecording()
            mouseClick(child(screen, "startButton"))
            verify(screen.dataRecHasStarted)
            var last = screen.player.endAt
            tryVerify(function() { return screen.player.realPosition > last - 2 }, 120000)
            var until = Date.now() + 3500 // the screen blocked: the player plays on to the end meanwhile
            while (Date.now() < until) {}
            tryVerify(function() { return !screen.dataRecHasStarted }, 120000, "stopped at the end of the clip")
            wait(500)
            cineloopFixture.stopRecording()
            // Each frame holds what the plug-in published for it.
            var published = publishedByFrame(screen)
            var series = screen.instantDiameterData
            var first = screen.processingStartFrame
            verify(first >= 0 && first < 5, "first frame " + first)
            var missing = []
            for (var f = first; f < cineloopFixture.frames; ++f) {
                var t = series.timeFromFrame(f)
                var m = published[f]
                if (m === undefined || !series.isValid(series.valueAt(t)))
                    missing.push(f)
                else
                    compare(series.valueAt(t), m.diameter, "diameter of frame " + f)
            }
            compare(missing.length, 0, "no result for frames " + missing.slice(0, 10))
            compare(Math.round(series.length * series.fps), cineloopFixture.frames)
            verify(!child(screen, "saveButton").disarmed)
        }

        // Online on a paced lavfi device that plays the clip: Start records "data_0.mp4" into the
        // study, Stop closes it, Save stores a document linked to it; the next Start records
        // "data_1.mp4", which holds only the second recording.
        function recordOnline(screen, seconds, name) {
            var files = study.files.length
            mouseClick(child(screen.statusBar, "startButton"))
            verify(screen.dataRecHasStarted)
            compare(study.files.length, files + 1)
            var file = CAR.currentStudyFile
            compare(file.namePrefix, name)
            compare(file.ext, "mp4")
            compare(screen.instantDiameterData.length, 0, "a new recording starts empty")
            var dot = dotRange(screen, 1500)
            verify(dot.hi > 0.9 && dot.lo < 0.3, "the dot blinks while recording: " + dot.text)
            tryVerify(function() { return screen.instantDiameterData.length > seconds }, 30000, "frames are recorded")
            mouseClick(child(screen.statusBar, "stopButton"))
            compare(dotRange(screen, 300).hi, 0, "no dot once stopped")
            verify(!screen.dataRecHasStarted)
            verify(!screen.data_void)
            mouseClick(child(screen.statusBar, "saveButton"))
            savedWait(screen)
            var doc = screen.lastdocsaved
            verify(doc !== null && doc.id > 0)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ? AND file_id = ?",
                                          [doc.id, file.id]), 1)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc.id]), 1)
            tryVerify(function() { return cineloopFixture.frameCount(file.fileUrl()) > 0 }, 10000, "the recording is written")
            return { doc: doc, file: file, seconds: doc.instantDiameter.length }
        }

        function test_4_online() {
            var device = cineloopFixture.lavfiDevice(cineloopFixture.makeClip())
            var screen = createTemporaryObject(onlineComponent, main, { player_type: "OLD", grabberDevice: device })
            verify(screen)
            tryVerify(function() { return screen.mediaPlayer !== null && screen.player !== null
                                          && screen.player.videoResolution.width === 320 }, 20000, "the device plays")
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
            setUp(screen)
            var first = recordOnline(screen, 2, "data_0")
            var firstSize = cineloopFixture.fileSize(first.file.fileUrl())
            wait(500)
            var second = recordOnline(screen, 4, "data_1")
            verify(second.doc.id !== first.doc.id)
            // Each file plays its own recording, as long as its document's series; the first one is
            // untouched by the second.
            compare(cineloopFixture.fileSize(first.file.fileUrl()), firstSize)
            var recordings = [first, second]
            for (var k = 0; k < 2; ++k) {
                var frames = cineloopFixture.frameCount(recordings[k].file.fileUrl())
                verify(Math.abs(frames / 25 - recordings[k].seconds) < 0.5,
                       "recording " + (k + 1) + ": " + frames + " frames, " + recordings[k].seconds + " s of series")
            }
            verify(second.seconds > first.seconds + 1)
        }

        // Live, a screen too busy to take the results as they come: a Stop and a Save at once still
        // put every frame the file holds into the document, the save waiting for the results queued.
        function test_4d_onlineStopWithResultsQueued() {
            var device = cineloopFixture.lavfiDevice(cineloopFixture.makeClip())
            var screen = createTemporaryObject(onlineComponent, main, { player_type: "OLD", grabberDevice: device })
            verify(screen)
            tryVerify(function() { return screen.mediaPlayer !== null && screen.player !== null
                                          && screen.player.videoResolution.width === 320 }, 20000, "the device plays")
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
            setUp(screen)
            mouseClick(child(screen.statusBar, "startButton"))
            verify(screen.dataRecHasStarted)
            var file = CAR.currentStudyFile
            tryVerify(function() { return screen.instantDiameterData.length > 1 }, 30000, "frames are recorded")
            var until = Date.now() + 1500 // the screen blocked: the device records and measures on
            while (Date.now() < until) {}
            screen.recorder.stopAnalysis()
            var doc = screen.recorder.createAndSaveDocument()
            verify(doc !== null)
            savedWait(screen)
            compare(screen.lastdocsaved, doc)
            tryVerify(function() { return cineloopFixture.frameCount(file.fileUrl()) > 0 }, 10000, "the recording is written")
            var frames = cineloopFixture.frameCount(file.fileUrl())
            var seconds = doc.instantDiameter.length
            verify(seconds > 1.5, seconds + " s of series")
            verify(Math.abs(frames / 25 - seconds) <= 0.08,
                   frames + " frames recorded, " + seconds + " s of series")
            verify(screen.data_saved, "every result is in the document")
        }

        // Live, the shell's quit during a recording stops it as Stop does: the file is closed and
        // stored in the study, the bar shows Start and no dot, and the data wait to be saved. The
        // quit answered "No", Start asks before a new recording clears them.
        function test_4c_onlineQuit() {
            var device = cineloopFixture.lavfiDevice(cineloopFixture.makeClip())
            var screen = createTemporaryObject(onlineComponent, main, { player_type: "OLD", grabberDevice: device })
            verify(screen)
            tryVerify(function() { return screen.mediaPlayer !== null && screen.player !== null
                                          && screen.player.videoResolution.width === 320 }, 20000, "the device plays")
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
            setUp(screen)
            var bar = screen.statusBar
            mouseClick(child(bar, "startButton"))
            verify(screen.dataRecHasStarted)
            var file = CAR.currentStudyFile
            tryVerify(function() { return screen.instantDiameterData.length > 1 }, 30000, "frames are recorded")
            quitAction.trigger()
            verify(!screen.dataRecHasStarted)
            verify(!screen.player.recording)
            verify(child(bar, "startButton").visible)
            verify(!child(bar, "stopButton").visible)
            compare(bar.title, screen.setupPanel.pageTitle)
            compare(dotRange(screen, 300).hi, 0, "no dot once stopped")
            verify(file.id > 0, "the recording's file is stored")
            verify(screen.unsavedData)
            verify(!child(bar, "saveButton").disarmed)

            // The quit answered "No", Start would make a new recording and clear the series: it
            // asks first. No keeps the data and the file; Yes starts anew.
            var recorded = screen.instantDiameterData.length
            var measured = screen.measuredFrames
            verify(measured > 0)
            var question = screen.popups.newRecordingDialog
            mouseClick(child(bar, "startButton"))
            tryCompare(question, "visible", true)
            verify(!screen.dataRecHasStarted)
            question.close()
            tryCompare(question, "visible", false)
            verify(!screen.dataRecHasStarted)
            compare(screen.instantDiameterData.length, recorded)
            compare(screen.measuredFrames, measured)
            verify(CAR.currentStudyFile === file)
            verify(screen.unsavedData)
            mouseClick(child(bar, "startButton"))
            tryCompare(question, "visible", true)
            mouseClick(findChild(question, "dialogYes"))
            verify(screen.dataRecHasStarted)
            verify(CAR.currentStudyFile !== file, "a new recording, in a file of its own")
            compare(screen.instantDiameterData.length, 0, "the new recording starts empty")
            screen.recorder.stopAnalysis()
            verify(!screen.dataRecHasStarted)
        }

        // A recording whose file could not be written (the encoder's report of a full disk) leaves
        // the study with its file: the row stored at Stop goes, and the document saved after it
        // (here after a first save the archive refused) links no file that does not exist.
        function test_4b_failedRecordingLeavesTheStudy() {
            var device = cineloopFixture.lavfiDevice(cineloopFixture.makeClip())
            var screen = createTemporaryObject(onlineComponent, main, { player_type: "OLD", grabberDevice: device })
            verify(screen)
            tryVerify(function() { return screen.mediaPlayer !== null && screen.player !== null
                                          && screen.player.videoResolution.width === 320 }, 20000, "the device plays")
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null })
            setUp(screen)
            var files = study.files.length
            mouseClick(child(screen.statusBar, "startButton"))
            var file = CAR.currentStudyFile
            compare(study.files.length, files + 1)
            tryVerify(function() { return screen.instantDiameterData.length > 1 }, 30000, "frames are recorded")
            mouseClick(child(screen.statusBar, "stopButton"))
            var fileId = file.id
            verify(fileId > 0, "the recording's file is stored at Stop")
            screen.player.processor.recordingFailed("The recording could not be finished: the video file could not be "
                                                    + "written completely (is the disk full?).")
            verify(findChild(screen.playerContainer, "recordingFailedMessage").visible)
            compare(study.files.length, files)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM files WHERE id = ?", [fileId]), 0)
            verify(CAR.currentStudyFile === null)

            verify(cineloopFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents BEGIN "
                                        + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            mouseClick(child(screen.statusBar, "saveButton"))
            savedWait(screen)
            verify(cineloopFixture.exec("DROP TRIGGER full"))
            verify(!screen.data_saved)
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true)
            failed.close()
            tryCompare(failed, "visible", false)
            mouseClick(child(screen.statusBar, "saveButton"))
            savedWait(screen)
            var doc = screen.lastdocsaved
            verify(doc !== null && doc.id > 0)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc.id]), 0)
            compare(cineloopFixture.value("SELECT COUNT(*) FROM files WHERE id = ?", [fileId]), 0)
            compare(study.files.length, files)
        }

        // A screen recording of the scanner (the clip inside a larger frame with a colour bar and
        // text, 30 fps) whose sound runs on a second after the last picture: the recording ends on
        // the last picture, with one entry per picture, each what the plug-in published for it.
        function test_8_screenRecordingWithSound() {
            var file = cineloopFixture.makeScreenRecording()
            verify(file !== "", "the screen recording is made")
            var recording = cineloopFixture.createStudy(file)
            verify(recording !== null, "study creation")
            var screen = openScreen({}, 800)
            compare(screen.videoFps, cineloopFixture.recordingFps)
            var frames = cineloopFixture.frameCount(CAR.currentStudyFile.fileUrl())
            compare(frames, Math.round(cineloopFixture.frames / 25 * cineloopFixture.recordingFps))
            setUp(screen, cineloopFixture.recordingOffset)
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            wait(200)
            if (screen.player.isPlaying())
                mouseClick(findChild(screen.mediaPlayer, "playButton"))
            tryVerify(function() { return !screen.player.isPlaying() }, 5000, "paused at the start")
            cineloopFixture.startRecording()
            mouseClick(child(screen, "startButton"))
            verify(screen.dataRecHasStarted)
            tryVerify(function() { return !screen.dataRecHasStarted }, 120000, "the recording ends")
            var series = screen.instantDiameterData
            var lastTime = (frames - 1) / screen.videoFps
            fuzzyCompare(screen.player.realPosition, lastTime, 1e-6)
            // The plug-in measures these larger frames behind the player on a busy machine: the
            // results of the last frames still come (and are recorded) after the end.
            tryVerify(function() { return series.isValid(series.valueAt(lastTime)) }, 120000, "the last frame's result")
            cineloopFixture.stopRecording()
            wait(500)
            verify(!screen.player.isPlaying())
            fuzzyCompare(screen.player.realPosition, lastTime, 1e-6)
            compare(Math.round(series.length * series.fps), frames)
            var first = screen.processingStartFrame
            verify(first >= 0 && first < 5, "first frame " + first)
            var published = publishedByFrame(screen)
            var missing = []
            for (var f = first; f < frames; ++f) {
                var m = published[f]
                var value = series.valueAt(series.timeFromFrame(f))
                if (m === undefined || !series.isValid(value))
                    missing.push(f)
                else
                    compare(value, m.diameter, "diameter of frame " + f)
            }
            compare(missing.length, 0, "no result for frames " + missing.slice(0, 10))
            var d = series.valueAt(series.timeFromFrame(first + 10))
            verify(d > 10 && d < 11.5, "diameter " + d)
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            fuzzyCompare(screen.lastdocsaved.endTime, lastTime, 1e-9)
            CAR.currentStudy = study // the synthetic clip's study for the tests after this one
            CAR.currentStudyFile = study.files[0]
        }

        // The B-mode phantom clip (speckle, fascia beyond both walls, lumen streaks, a pulse and a
        // probe drift) made into a study, measured with a ROI holding both walls: both walls are
        // found on at least 99 % of its frames, and the saved diameter follows the true MA-to-MA one.
        function nearStreak(streakFrames, f) {
            for (var i = 0; i < streakFrames.length; ++i)
                if (f >= streakFrames[i] && f <= streakFrames[i] + 3)
                    return true
            return false
        }

        function test_9_phantomClip() {
            var p = cineloopFixture.phantom
            var file = cineloopFixture.makePhantomClip()
            verify(file !== "", "the phantom clip")
            var phantomStudy = cineloopFixture.createStudy(file)
            verify(phantomStudy !== null, "study creation")
            var screen = openScreen({}, 640)
            setUp(screen, Qt.point(0, 0), p)
            playToTheEnd(screen)
            var notice = child(screen, "missingReasonNotice")
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            var doc = screen.lastdocsaved
            verify(doc !== null && doc.id > 0, "saved")
            var series = doc.instantDiameter
            var first = screen.processingStartFrame
            var frames = Math.round(series.length * series.fps)
            verify(frames >= p.frames - 5, "frames " + frames)
            var published = publishedByFrame(screen)
            var walls = 0, saved = 0, off = []
            for (var f = first; f < frames; ++f) {
                var m = published[f]
                if (m !== undefined && m.nwCentral.x > 0 && m.fwCentral.x > 0)
                    ++walls
                var v = series.valueAt(series.timeFromFrame(f))
                if (series.isValid(v)) {
                    ++saved
                    // Smoothed over seven frames: within the pulse's range and a little. A streak
                    // brighter than a share of the wall's edge is the first strong edge from the
                    // lumen, taken for the intima where it nears a wall: its frames and the three
                    // after them (the smoothing) are not held to the truth.
                    if (nearStreak(p.streakFrames, f))
                        continue
                    if (v < p.minimum - 0.1 || v > p.maximum + 0.1)
                        off.push(f + ": " + v.toFixed(3))
                }
            }
            var total = frames - first
            console.log("phantom cine-loop: both walls on " + walls + " of " + total + " frames, a diameter saved on "
                        + saved + ", " + off.length + " outside " + p.minimum.toFixed(3) + " ... " + p.maximum.toFixed(3) + " mm")
            verify(walls >= 0.99 * total, "both walls on " + walls + " of " + total)
            verify(saved >= 0.99 * total, "saved on " + saved + " of " + total)
            verify(off.length <= 0.01 * total, "off the truth: " + off.slice(0, 10))
            verify(p.streakFrames.length < 0.5 * total, "streaks on " + p.streakFrames.length + " frames")
            verify(!notice.visible, notice.text)
            CAR.currentStudy = study // the synthetic clip's study for any test after this one
            CAR.currentStudyFile = study.files[0]
        }

        // A drawing tool armed leaves the picture where it was: the calibration line and the ROI
        // drawn with the mouse between video points found before arming land on those points.
        function test_9b_stillPictureWhileDrawing_data() {
            return [{ tag: "1024x768", w: 1024, h: 768 }, { tag: "1280x1005", w: 1280, h: 1005 },
                    { tag: "1600x962", w: 1600, h: 962 }]
        }
        // The synthetic clip's study, whatever the tests before left current.
        function useClipStudy() {
            CAR.currentStudy = study
            CAR.currentStudyFile = study.files[0]
        }

        function test_9b_stillPictureWhileDrawing(data) {
            useClipStudy()
            resizeWindow(data.w, data.h)
            var screen = openScreen()
            var frame = child(screen, "setupFrame")
            tryCompare(frame, "opacity", 1)
            var before = Draw.pictureRect(screen, main)
            verify(before.width > 320, "the picture fills the window: " + before)

            mouseClick(findChild(screen.setupPanel.calibrationArea, "traceButton"))
            verify(screen.bMode_LineCreation)
            tryCompare(frame, "visible", false)
            compare(Draw.rectDifference(before, Draw.pictureRect(screen, main), 0.01), "", "the picture with the line armed")
            // 200 video pixels along the line's length in millimetres.
            Draw.drag(testCase, main, Draw.videoPoint(screen, before, Qt.point(30, 30)),
                      Draw.videoPoint(screen, before, Qt.point(30, 230)))
            tryVerify(function() { return !screen.bMode_LineCreation }, 2000, "the line is drawn")
            var expected = 200 / screen.diameterCalibrationLine.logicalLength
            var value = screen.diameterCalibrationLine.value
            verify(Math.abs(value - expected) <= 0.01 * expected, "px/mm " + value + ", drawn over " + expected)
            tryCompare(frame, "opacity", 1)
            compare(Draw.rectDifference(before, Draw.pictureRect(screen, main), 0.01), "", "the picture after the line")

            mouseClick(findChild(screen.setupPanel.roiArea, "drawButton"))
            verify(screen.bMode_RoiCreation)
            tryCompare(frame, "visible", false)
            compare(Draw.rectDifference(before, Draw.pictureRect(screen, main), 0.01), "", "the picture with the ROI armed")
            Draw.drag(testCase, main, Draw.videoPoint(screen, before, Qt.point(60, 50)),
                      Draw.videoPoint(screen, before, Qt.point(250, 200)))
            var roi = screen.diameterRoi
            tryVerify(function() { return !screen.bMode_RoiCreation && roi.roiWidth > 0 }, 2000, "the ROI is drawn")
            var drawn = Qt.rect(roi.topLeft.x, roi.topLeft.y, roi.roiWidth, roi.roiHeight)
            compare(Draw.rectDifference(Qt.rect(60, 50, 190, 150), drawn, 1), "", "the ROI")
            tryCompare(frame, "opacity", 1)
            compare(Draw.rectDifference(before, Draw.pictureRect(screen, main), 0.01), "", "the picture after the ROI")
        }

        // The recording dot blinks while a clip is recorded and goes with Stop; the shell's quit
        // during a recording stops it as Stop does (the bar shows it paused: Start, the setup's
        // title, no dot), and Start goes on.
        function test_9c_recordingDotAndQuit() {
            useClipStudy()
            var screen = openScreen()
            setUp(screen)
            pauseAtStart(screen)
            var bar = screen.statusBar
            mouseClick(child(bar, "startButton"))
            verify(screen.dataRecHasStarted)
            compare(bar.title, "Cineloop - Analysis")
            var dot = dotRange(screen, 1500)
            verify(dot.hi > 0.9 && dot.lo < 0.3, "the dot blinks while recording: " + dot.text)

            quitAction.trigger()
            verify(!screen.player.isPlaying())
            verify(!screen.dataRecHasStarted)
            verify(child(bar, "startButton").visible)
            verify(!child(bar, "stopButton").visible)
            compare(bar.title, screen.setupPanel.pageTitle)
            compare(dotRange(screen, 300).hi, 0, "no dot while paused")
            verify(screen.unsavedData)
            var recorded = screen.instantDiameterData.length
            var measured = screen.measuredFrames
            verify(measured > 0)

            // Start goes on: nothing recorded is cleared, and no question is asked.
            mouseClick(child(bar, "startButton"))
            verify(screen.dataRecHasStarted)
            verify(!screen.popups.newRecordingDialog.visible)
            tryVerify(function() { return screen.player.isPlaying() }, 5000, "the clip plays on")
            verify(screen.instantDiameterData.length >= recorded)
            verify(screen.measuredFrames >= measured)
            dot = dotRange(screen, 1200)
            verify(dot.hi > 0.9, "the dot blinks again: " + dot.text)
            mouseClick(child(bar, "stopButton"))
            verify(!screen.dataRecHasStarted)
        }

        function test_9d_missingNearWall_data() {
            return [
                { tag: "no near wall", raised: 0,
                  reason: "No diameter: the near wall was not found in the ROI's upper half." },
                // The ROI's top edge (row 34) between the raised near wall's MA and LI lines.
                { tag: "top edge through the near wall", raised: 40,
                  reason: "No diameter: the ROI's top edge runs through the near wall. Move the ROI so that it holds the whole near wall." }
            ]
        }
        // A clip whose near wall is missing, or cut by the ROI's top edge, for two seconds: the
        // diameter shown is "-.--" and the notice over the video says why while it lasts; the
        // recorded series holds no diameter there (the plug-in holds the last one for its
        // smoothing, which is not this frame's); the IMT is measured all along.
        function test_9d_missingNearWall(data) {
            var from = 25, to = 75 // frames: 1.0 s to 3.0 s
            var file = data.raised > 0 ? cineloopFixture.makeClipWithNearWallRaised(from, to, data.raised)
                                       : cineloopFixture.makeClipWithoutNearWall(from, to)
            verify(file !== "", "the clip")
            verify(cineloopFixture.createStudy(file) !== null, "study creation")
            var screen = openScreen()
            setUp(screen)
            pauseAtStart(screen)
            var notice = child(screen, "missingReasonNotice")
            mouseClick(child(screen.statusBar, "startButton"))
            verify(screen.dataRecHasStarted)
            var samples = []
            var until = Date.now() + 30000
            while (screen.dataRecHasStarted && Date.now() < until) {
                wait(40)
                samples.push({ t: screen.player.realPosition, shown: screen.diameterDisplay,
                               told: notice.visible ? notice.text : "" })
            }
            verify(!screen.dataRecHasStarted, "the clip ends")
            var reason = data.reason
            var gap = 0, after = 0, told = 0
            for (var i = 0; i < samples.length; ++i) {
                var s = samples[i]
                // The display's timer takes up to a second to follow.
                if (s.t >= from / 25 + 1.5 && s.t <= to / 25 - 0.05) {
                    ++gap
                    compare(s.shown, "-.--", "the diameter shown at " + s.t.toFixed(2) + " s")
                }
                if (s.t >= to / 25 + 1.5 && s.t <= 4.9) {
                    ++after
                    verify(s.shown !== "-.--" && Number(s.shown) > 10, "a diameter again at " + s.t.toFixed(2) + " s: " + s.shown)
                }
                if (s.t > from / 25 + 0.2 && s.t < to / 25 && s.told === reason)
                    ++told
                if (s.t < from / 25 - 0.2 && s.t > 0.2)
                    compare(s.told, "", "nothing to say at " + s.t.toFixed(2) + " s")
            }
            verify(gap >= 5 && after >= 3, "samples in the gap " + gap + ", after it " + after)
            verify(told >= gap, "the reason is told over the video in the gap (" + told + " samples)")

            var series = screen.instantDiameterData
            var imts = screen.imtData
            var first = screen.processingStartFrame
            for (var f = Math.max(first, 0); f < cineloopFixture.frames; ++f) {
                var v = series.valueAt(series.timeFromFrame(f))
                if (f >= from && f < to)
                    verify(!series.isValid(v), "no diameter recorded on frame " + f + ": " + v)
                else if (f >= first + 2 && (f < from - 1 || f > to + 1))
                    verify(series.isValid(v), "a diameter recorded on frame " + f)
                if (f >= first + 2) {
                    var imt = imts.valueAt(imts.timeFromFrame(f))
                    verify(imts.isValid(imt) && Math.abs(imt - 0.8) < 0.05, "the IMT recorded on frame " + f + ": " + imt)
                }
            }
            verify(!child(screen, "saveButton").disarmed, "the IMT was measured all along")
            useClipStudy()
        }

        // The clip whose far intima the right half of the picture lacks on frames 0 to 39 and 85 to
        // 109 (the left half has it on every frame), and the ROIs over either half.
        // With `nearFascia`, the same clip with a fascia beyond the near wall that the near wall's
        // detection takes for its MA or not by the sensitivity.
        property var farIntimaStudies: ({})
        function useFarIntimaStudy(nearFascia) {
            var key = nearFascia ? "fascia" : "plain"
            if (!farIntimaStudies[key]) {
                var file = nearFascia ? cineloopFixture.makeClipWithFarIntimaOnTheLeftAndNearFascia()
                                      : cineloopFixture.makeClipWithFarIntimaOnTheLeft()
                verify(file !== "", "the clip")
                farIntimaStudies[key] = cineloopFixture.createStudy(file)
                verify(farIntimaStudies[key] !== null, "study creation")
            }
            CAR.currentStudy = farIntimaStudies[key]
            CAR.currentStudyFile = farIntimaStudies[key].files[0]
        }
        readonly property var rightRegion: ({ calibration: 10, size: Qt.point(140, 180), centre: Qt.point(240, 124),
                                              drawFrom: Qt.point(175, 40), drawTo: Qt.point(305, 210) })
        function leftRegion(calibration) {
            return { calibration: calibration, size: Qt.point(140, 180), centre: Qt.point(80, 124),
                     drawFrom: Qt.point(15, 40), drawTo: Qt.point(145, 210) }
        }

        // The IMT texts the screen shows while it lives.
        Component {
            id: imtWatch
            Connections {
                property var shown: []
                function onImtDisplayChanged() { shown.push(target.imtDisplay) }
            }
        }

        // The right half's ROI set up (after `prior` ROIs measured on the paused first frame), the
        // clip recorded from its start and saved: the document. `how`: the sensitivity moved
        // through `sensitivity` before the final setup; `lateRegion`: the last prior ROI's result of
        // a frame measured on the player's thread reaches the screen after the right half's own;
        // `held`: as playToTheEnd; `nearFascia`: the clip with a fascia beyond the near wall.
        function recordRightHalf(prior, how) {
            var h = how || {}
            useFarIntimaStudy(h.nearFascia)
            var screen = openScreen()
            pauseAtStart(screen)
            for (var i = 0; i < prior.length; ++i) {
                setUp(screen, Qt.point(0, 0), prior[i])
                tryVerify(function() { return screen.imt > 0 }, 3000, "ROI " + i + " finds a far IMT on the paused frame")
            }
            if (h.lateRegion) {
                // The left ROI's IMT (0.80) was shown; the right half has none on the paused frame.
                var watch = createTemporaryObject(imtWatch, testCase, { target: screen })
                cineloopFixture.measureFarIntimaFrameOnWorker(0)
                screen.diameterRoi.setData(rightRegion.centre, rightRegion.size, 0)
                CAR.setDiameterRoi(screen.diameterRoi)
                compare(screen.imtDisplay, "-.--", "the right half's own result")
                wait(300)
                compare(watch.shown.filter(function(v) { return v !== "-.--" }), [], "the left ROI's IMT shown again")
            }
            var sensitivity = h.sensitivity || []
            for (var s = 0; s < sensitivity.length; ++s) {
                screen.setupPanel.roiArea.sensitivitySlider.value = sensitivity[s]
                compare(CAR.imtThreshold, sensitivity[s])
            }
            setUp(screen, Qt.point(0, 0), rightRegion)
            wait(300) // the last change handed over
            if (!h.nearFascia)
                compare(screen.imtDisplay, "-.--", "the right half has no far intima on the paused frame")
            playToTheEnd(screen, h.held)
            mouseClick(child(screen, "saveButton"))
            savedWait(screen)
            var doc = screen.lastdocsaved
            verify(doc !== null && doc.id > 0, "saved")
            var series = doc.instantDiameter
            var got = { first: screen.processingStartFrame, frames: Math.round(series.length * series.fps),
                        diameters: [], imts: [], pulses: doc.pulses, meanDiameter: doc.meanDiameter,
                        meanImt: doc.meanImt, distension: doc.distension,
                        meanDiastolicDiameter: doc.meanDiastolicDiameter, calibrationValue: doc.calibrationValue }
            for (var f = 0; f < got.frames; ++f) {
                var t = series.timeFromFrame(f)
                got.diameters.push(series.isValid(series.valueAt(t)) ? series.valueAt(t) : null)
                got.imts.push(doc.imt.isValid(doc.imt.valueAt(t)) ? doc.imt.valueAt(t) : null)
            }
            // Its player would hand the plug-in frames of its own.
            screen.destroy()
            wait(200)
            return got
        }

        property var freshRecordings: ({})
        function test_9e_sameSetupSameDocument_data() {
            return [
                { tag: "a ROI finding a far IMT on the paused frame", prior: [leftRegion(10)] },
                { tag: "that ROI at another calibration, then the final ROI at another",
                  prior: [leftRegion(12.5), leftRegion(10)] },
                { tag: "the sensitivity moved away and back", prior: [],
                  how: { sensitivity: [60, 50], nearFascia: true } },
                { tag: "that ROI's result arriving after the final ROI's", prior: [leftRegion(10)],
                  how: { lateRegion: true } },
                { tag: "the paused frame's result in before Start", prior: [], how: { held: "before" } },
                { tag: "the paused frame's result in after Start", prior: [], how: { held: "after" } }
            ]
        }
        // The same frames with the same final ROI, calibration and sensitivity give the same document
        // to the bit, whatever ROIs were measured before and whenever their results come: a far IMT
        // found by an earlier ROI on the paused frame, where the final one finds none, does not steer
        // the recording nor show; the sensitivity reads the same and detects the same; the recording
        // starts from the same state whenever the paused frame's result comes.
        function test_9e_sameSetupSameDocument(data) {
            var how = data.how || {}
            var clip = how.nearFascia ? "fascia" : "plain"
            if (!freshRecordings[clip])
                freshRecordings[clip] = recordRightHalf([], { nearFascia: how.nearFascia })
            var b = freshRecordings[clip]
            var a = recordRightHalf(data.prior, how)
            compare(a.first, b.first, "the recording's first frame")
            compare(a.frames, b.frames)
            var diameters = 0, imts = 0, differ = []
            for (var f = b.first; f < b.frames; ++f) {
                if (a.diameters[f] !== b.diameters[f] || a.imts[f] !== b.imts[f])
                    differ.push(f + ": " + a.diameters[f] + " " + a.imts[f] + " against " + b.diameters[f] + " " + b.imts[f])
                diameters += b.diameters[f] !== null
                imts += b.imts[f] !== null
            }
            compare(differ, [], "frames whose diameter or IMT differ")
            verify(diameters >= b.frames - b.first - 3, "diameters on " + diameters + " frames")
            if (!how.nearFascia)
                verify(imts > 40 && imts < b.frames - 40, "an IMT on " + imts + " frames")
            compare(a.pulses, b.pulses)
            compare(a.meanDiameter, b.meanDiameter)
            compare(a.meanImt, b.meanImt)
            compare(a.distension, b.distension)
            compare(a.meanDiastolicDiameter, b.meanDiastolicDiameter)
            compare(a.calibrationValue, b.calibrationValue)
        }

        // Each frame the plug-in publishes while the screen shows it: the IMT and diameter fields
        // against what that frame measured, and the notice against the fields.
        Component {
            id: fieldWatch
            Connections {
                target: CAR
                property var screen: null
                property var notice: null
                // The texts of the values measured since the last change of calibration.
                property var imtTexts: ({})
                property var diameterTexts: ({})
                property var faults: []
                property int withImt: 0
                property int withoutImt: 0
                // Results that arrived after a recording ended (the frame shown again when the
                // player stops at the end is measured once more).
                property bool recorded: false
                property int afterRecording: 0
                function fault(text) { if (faults.length < 10) faults.push(text) }
                function calibrationChanged() { imtTexts = {}; diameterTexts = {} }
                // Only what the screen takes: results and reasons of the setup in use.
                function onDiameterReady(r) {
                    if (!CAR.isCurrentSetup(r.setup))
                        return
                    if (screen.dataRecHasStarted)
                        recorded = true
                    else if (recorded)
                        ++afterRecording
                    if (!r.isValidFrame)
                        return
                    var nullValue = screen.instantDiameterData.nullValue()
                    var imt = Logic.orZero(r.imt, nullValue)
                    var d = Logic.orZero(Logic.frameDiameter(r, nullValue), nullValue)
                    var at = " at " + r.timestamp.toFixed(2) + " s"
                    if (imt > 0) {
                        ++withImt
                        imtTexts[imt.toFixed(2)] = true
                        if (!imtTexts[screen.imtDisplay])
                            fault("IMT " + screen.imtDisplay + " shown, not measured at this calibration" + at)
                    } else {
                        ++withoutImt
                        if (screen.imtDisplay !== "-.--")
                            fault("IMT " + screen.imtDisplay + " shown on a frame without one" + at)
                    }
                    if (d > 0) {
                        diameterTexts[d.toFixed(2)] = true
                        if (!diameterTexts[screen.diameterDisplay])
                            fault("diameter " + screen.diameterDisplay + " shown, not measured at this calibration" + at)
                    } else if (screen.diameterDisplay !== "-.--") {
                        fault("diameter " + screen.diameterDisplay + " shown on a frame without one" + at)
                    }
                }
                function onMissingReasonChanged(reason, setup) {
                    if (!CAR.isCurrentSetup(setup))
                        return
                    var noImt = /no IMT|No IMT|No measurement/.test(reason)
                    if (noImt !== (screen.imtDisplay === "-.--"))
                        fault("notice \"" + reason + "\" with IMT " + screen.imtDisplay)
                    if (notice.visible && notice.text !== reason)
                        fault("the notice shows \"" + notice.text + "\", not \"" + reason + "\"")
                }
            }
        }

        // A clip whose far intima is found on some frames and not on others, recorded, then measured
        // at another calibration and recorded again: no IMT number on a frame without an IMT, none
        // left from the other calibration, and the number and its notice change on the same frame.
        function test_9f_imtShownWithItsFrame() {
            useFarIntimaStudy()
            var screen = openScreen()
            pauseAtStart(screen)
            setUp(screen, Qt.point(0, 0), rightRegion)
            var watch = createTemporaryObject(fieldWatch, testCase, { screen: screen,
                                                                      notice: child(screen, "missingReasonNotice") })
            verify(watch)
            playToTheEnd(screen)
            verify(watch.withImt > 40 && watch.withoutImt > 40,
                   "frames with an IMT " + watch.withImt + ", without " + watch.withoutImt)
            // The clip ends on a frame with an IMT of 8 pixels: 0.80 mm at 10 px/mm.
            var before = screen.imtDisplay
            verify(Math.abs(Number(before) - 0.8) <= 0.015, "the last frame's IMT: " + before)
            // That frame, measured again at the old calibration, can still be on its way: the
            // values measured at the new one are told apart only once it is in.
            tryVerify(function() { return watch.afterRecording > 0 }, 5000, "the last frame measured again")
            watch.calibrationChanged()
            typeCalibration(screen, 12.5)
            // 8 pixels: 0.64 mm at 12.5 px/mm.
            tryVerify(function() { return Math.abs(Number(screen.imtDisplay) - 0.64) <= 0.015 }, 3000,
                      "the IMT at the new calibration: " + screen.imtDisplay)
            verify(Number(screen.diameterDisplay) > 7 && Number(screen.diameterDisplay) < 9, screen.diameterDisplay)
            watch.withImt = 0
            watch.withoutImt = 0
            mouseClick(child(screen.statusBar, "startButton"))
            verify(screen.dataRecHasStarted)
            tryVerify(function() { return !screen.dataRecHasStarted }, 120000, "the clip ends")
            verify(watch.withImt > 40 && watch.withoutImt > 40,
                   "at 12.5 px/mm, frames with an IMT " + watch.withImt + ", without " + watch.withoutImt)
            compare(watch.faults, [])
            useClipStudy()
        }
    }
}
