import QtQuick 2.12
import QtTest 1.2
import QtQuick.Window 2.12
import QtQuick.Controls 2.12
import "qrc:/LMV_Tesmira/qml"

// The FMD analysis screen end to end with the real plug-in: a synthetic brachial clip whose
// diameter follows a scripted examination is made into a study through study creation, opened
// offline, set up through the screen's items, analysed to the end and saved; the saved document
// is compared with the script. A saved document re-analysed takes back its set-up and is updated in
// place.
Item {
    id: page
    width: 1024
    height: 768

    Component { id: screenComponent; LMV_FMD_Analysis_FMD_Offline {} }
    Component { id: onlineComponent; LMV_FMD_Analysis_FMD_Online {} }
    SignalSpy { id: created; target: FMD; signalName: "studyCreateComplete" }
    SignalSpy { id: savedSpy; signalName: "lastdocsavedChanged" }
    // The plug-in's results, while a test listens (it sets the target).
    SignalSpy { id: diameterResults; signalName: "diameterReady" }
    SignalSpy { id: dopplerResults; signalName: "dopplerReady" }
    // The main window's Quit, which its closing triggers too.
    Action { id: quitAction }
    // The shell's review window, as the review list opens it: a window of its own over the screen.
    property var reviewShown: null
    Component {
        id: reviewStandIn
        Window {
            property var currentPlugin
            property var currentDocument
            property var currentFile
            property var currentStudy
            property bool bShowHomeButton: true
            property bool readDocument: false
            width: 1024
            height: 768
            color: "#dcdcdc"
            Component.onCompleted: page.reviewShown = this
        }
    }

    TestCase {
        name: "FMDAnalysisEndToEnd"
        when: windowShown

        readonly property real dilation: 0.10
        property int gtnDocumentId: -1

        function cleanup() { fmdFixture.removeCamera() }

        // A picture of the window at a step, pop-ups included (only when the show script asks for
        // them).
        property bool shotSaved: false
        function shot(name) {
            if (fmdFixture.shotDir === "")
                return
            shotSaved = false
            page.Window.window.contentItem.grabToImage(function(result) {
                shotSaved = result.saveToFile(fmdFixture.shotDir + "/" + name + ".png")
            })
            tryVerify(function() { return shotSaved }, 5000, name)
        }

        function makeStudy(seconds, b, i) {
            created.clear()
            var study = fmdFixture.startStudy(seconds, b, i, dilation)
            verify(study, "study creation started")
            if (created.count === 0)
                created.wait(60000)
            compare(created.signalArguments[0][0], true, "study created")
            compare(FMD.currentStudy, study)
            verify(FMD.currentStudyFile)
            // The screens offer Save to an operator who may write the archive.
            if (!authenticationManager.isLoggedIn())
                verify(authenticationManager.login("doziv", "lumevia"))
            return study
        }

        function openScreen(props) {
            var s = createTemporaryObject(screenComponent, page, props || {})
            verify(s)
            tryVerify(function() { return !!s.player && !!s.diameterRoi && s.videoDuration > 0
                                          && s.player.videoResolution.width > 0 && s.diameterRoi.width > 0 }, 20000, "video opened")
            return s
        }

        // The clip's geometry, the calibrations placed as the editors place a typed value; `scale`
        // for a picture shown larger than the clip (the camera player), `offset` for a picture
        // placed inside a larger frame (a screen recording).
        function setUp(s, b, i, v, scale, offset) {
            var k = scale || 1
            var o = offset || Qt.point(0, 0)
            s.intervalHolder.updateValueFromPro(0, b)
            s.intervalHolder.updateValueFromPro(1, i)
            s.intervalHolder.updateValueFromPro(2, v)
            s.diameterCalibrationLine.setValue(fmdFixture.pxPerMm * k)
            s.diameterRoi.setData(Qt.point(320 * k + o.x, 200 * k + o.y), Qt.point(240 * k, 110 * k), 0)
            s.diameterRoi.visible = true
            s.diameterRoi.testValidity()
            s.dopplerEnabled = true
            s.dopplerXCalibrationLine.setValue(100)
            s.dopplerYCalibrationLine.setValue(1)
            s.dopplerRoi.setData(Qt.point(320 * k + o.x, 395 * k + o.y), Qt.point(500 * k, 120 * k), 0)
            s.dopplerRoi.visible = true
            s.dopplerRoi.testValidity()
            tryVerify(function() { return s.recReady }, 5000, "ready to record: timeline " + s.timelineValid + " b-mode "
                      + s.bmodeValid + " doppler " + s.dopplerValid + " editing " + s.setupPanel.inEditing)
            wait(200) // the 50 ms ROI hand-over to the plug-in
        }

        // Save clicked as a hand does (hovered first); waits for the saved document.
        function clickSave(s) {
            verify(!findChild(s.statusBar, "saveButton").disarmed)
            savedSpy.target = s
            savedSpy.clear()
            var saveButton = findChild(s.statusBar, "saveButton")
            mouseMove(saveButton, saveButton.width / 2, saveButton.height / 2, 10)
            wait(50)
            mouseClick(saveButton)
            verify(s.savingDocument, "Save clicked")
            // Saving writes the study, the document's data and its picture: slow on a busy machine.
            savedSpy.wait(120000)
            verify(s.data_saved)
            verify(!s.savingDocument)
            return s.lastdocsaved
        }

        function analyse(s, pictures, from) {
            // The player opens paused on the first frame (a re-analysis: at its time).
            var start = from || 0
            tryVerify(function() { return !s.player.isPlaying()
                                          && Math.abs(s.player.mediaController.realPosition - start) < 0.1 }, 10000)
            wait(300)
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(s.dataRecHasStarted)
            if (pictures) {
                wait(9000)
                shot("fmd_analysis_4_recording")
            }
            tryVerify(function() { return !s.dataRecHasStarted }, 90000, "stopped at the end of the video")
            verify(!s.data_void)
        }

        function analyseAndSave(s, pictures, from) {
            analyse(s, pictures, from)
            return clickSave(s)
        }

        function checkDocument(doc, mode, b, i, v) {
            var fps = fmdFixture.fps
            compare(doc.getDocumentType(), mode === "FMD" ? "FMD" : "Vasodilation")
            verify(doc.id > 0)
            verify(Math.abs(doc.fmd - dilation) < 0.005, "fmd " + doc.fmd)
            compare(doc.baselineDuration, b)
            compare(doc.vasodilationDuration, v)
            if (mode === "FMD")
                compare(doc.ischemiaDuration, i)
            verify(doc.maximumTimeDiameter > b + i && doc.maximumTimeDiameter <= b + i + v,
                   "maximum at " + doc.maximumTimeDiameter)
            verify(Math.abs(doc.calibrationValue - fmdFixture.pxPerMm) < 1e-6)
            // One entry per frame of the timeline (the clip runs on after it), for every series.
            var frames = Math.round((b + i + v) * fps)
            var series = [doc.instantDiameter, doc.meanDiameter, doc.shearPositive, doc.velocityPositive]
            for (var k = 0; k < series.length; ++k)
                verify(Math.abs(series[k].length * fps - frames) <= 1, "series " + k + ": " + series[k].length * fps)
            // Shear 40 v / D from the document's own series.
            var checked = 0
            for (var t = 1; t < b + i + v; t += 0.52) {
                var vel = doc.velocityPositive.valueAt(t), d = doc.meanDiameter.valueAt(t)
                var sh = doc.shearPositive.valueAt(t)
                if (!doc.velocityPositive.isValid(vel) || !doc.meanDiameter.isValid(d))
                    continue
                verify(Math.abs(sh - 40 * vel / d) < 1e-3 * Math.max(1, Math.abs(sh)), "shear at " + t)
                ++checked
            }
            verify(checked > 10, "shear checked at " + checked + " times")
        }

        function test_1_fmd_examination() {
            var b = 5, i = 2, v = 8
            var study = makeStudy(b + i + v + 0.6, b, i)
            var s = openScreen({ analysisMode: "FMD" })
            wait(500)
            // Over the player's time line, a white line on the mean diameter follows the pointer.
            var timeLine = s.player.timeLine
            var meanGraph = findChild(s, "graphs").meanPanel.graph
            var pointer = findChild(meanGraph, "timeLinePointer")
            verify(!pointer.visible)
            mouseMove(s.player, s.player.width / 2, s.player.height / 2)
            mouseMove(timeLine, timeLine.width / 2, timeLine.height / 2)
            tryVerify(function() { return pointer.visible }, 2000, "no line while the time line is hovered")
            fuzzyCompare(pointer.x, meanGraph.width * (timeLine.startAt + 0.5 * timeLine.actualDuration) / s.videoDuration, 2)
            shot("fmd_analysis_0_time_line_pointer")
            mouseMove(page, 500, 100)
            tryVerify(function() { return !pointer.visible })
            shot("fmd_analysis_1_timeline")
            if (fmdFixture.shotDir !== "") {
                // Start before the setup says what is missing.
                mouseClick(findChild(s.statusBar, "startButton"))
                shot("fmd_analysis_start_refused")
                s.messages.showNotice("")
            }
            setUp(s, b, i, v)
            s.setupPanel.goNext(0)
            wait(700)
            shot("fmd_analysis_2_bmode")
            // A ROI whose bottom edge runs through the far wall (rows 220 to 233): no measurement,
            // and the notice over the video says why until the ROI holds both walls again.
            s.diameterRoi.setData(Qt.point(320, 170), Qt.point(240, 110), 0)
            var notice = findChild(s, "missingReasonNotice")
            tryVerify(function() { return notice.visible }, 5000, "the notice shows")
            verify(notice.text.indexOf("runs through a wall") > 0, notice.text)
            shot("fmd_analysis_roi_cuts_wall")
            s.diameterRoi.setData(Qt.point(320, 200), Qt.point(240, 110), 0)
            tryVerify(function() { return !notice.visible }, 5000, "the notice goes")
            s.setupPanel.goNext(1)
            wait(1200)
            shot("fmd_analysis_3_doppler")
            if (fmdFixture.shotDir !== "") {
                // The presets pop-up after a deletion the store refused (the preset went meanwhile).
                s.messages.openPresets()
                tryVerify(function() { return s.messages.presetsOpen })
                var deletion = findChild(s.messages, "confirmPresetDeletion")
                deletion.presetName = "brachial"
                deletion.ok()
                shot("fmd_analysis_preset_refused")
                findChild(s.messages, "presetsPopup").close()
                tryVerify(function() { return !s.messages.presetsOpen })
            }
            // The Doppler sensitivity above the clip's grey background (10, where its compression
            // ringing would count at the default 10).
            s.dopplerThreshold = 30
            compare(FMD.dopplerThreshold, 30)
            // A Doppler ROI beside the spectrum (columns 570 to 629: the zero line alone) has no
            // velocity, and the notice over the video says why until the ROI holds the spectrum.
            var noticeNow = findChild(s, "missingReasonNotice")
            s.dopplerRoi.setData(Qt.point(600, 395), Qt.point(60, 120), 0)
            tryVerify(function() { return noticeNow.visible }, 5000, "the notice shows")
            verify(noticeNow.text.indexOf("no spectrum") > 0, noticeNow.text)
            compare(s.velocityPos, 0)
            shot("fmd_analysis_no_spectrum")
            s.dopplerRoi.setData(Qt.point(320, 395), Qt.point(500, 120), 0)
            tryVerify(function() { return !noticeNow.visible }, 5000, "the notice goes")
            var doc = analyseAndSave(s, true)
            // The clip's yellow "+" over the Doppler strip (columns 193 to 207, rows 337 to 351,
            // above the spectrum's top at row 360) is no envelope: the dots keep to the spectrum.
            var frames = doc.pointsDoppler
            var traced = 0, onMark = []
            for (var f = 0; f < frames.listSize(); f += 10) {
                var dots = frames.at(f)
                if (!frames.isValid(dots))
                    continue
                ++traced
                for (var k = 0; k < dots.length; ++k)
                    if (dots[k].y < 356 && dots[k].x >= 184 && dots[k].x <= 216)
                        onMark.push(f + ": " + dots[k].x + "," + dots[k].y)
            }
            verify(traced > 20, "frames with an envelope: " + traced)
            compare(onMark.length, 0, "dots above the spectrum: " + onMark.slice(0, 10))
            // The saving state as a long examination's save shows it: "Saving…" with the share
            // written over the picture, the actions disarmed, and a click on Home saying why.
            s.savingDocument = true
            findChild(s, "savingOverlay").progress = 0.42
            wait(300)
            shot("fmd_analysis_5_saving")
            mouseClick(findChild(s.statusBar, "homeButton"))
            compare(s.messages.notice, "The document is being saved: wait until it is stored.")
            wait(300)
            shot("fmd_analysis_5_saving_refused")
            s.savingDocument = false
            s.messages.notice = ""
            checkDocument(doc, "FMD", b, i, v)
            compare(study.documents.length, 1)

            // The document opened from the review list: the list closes as the review window
            // opens, so that once the review is closed the screen's first click goes where it is
            // aimed (the list left open took it, and a click on a button only showed its tooltip).
            mainItem.reviewComponent = reviewStandIn
            var drawer = findChild(s.messages, "reviewPopup")
            var reviewButton = findChild(s.statusBar, "reviewButton")
            compare(reviewButton.badgeValue, "1")
            mouseClick(reviewButton)
            tryCompare(drawer, "opened", true)
            var list = findChild(drawer, "documentList")
            tryCompare(list, "count", 1)
            mouseClick(list.itemAtIndex(0))
            verify(page.reviewShown !== null, "the review window opened")
            compare(page.reviewShown.currentDocument, doc)
            tryCompare(drawer, "visible", false)
            page.reviewShown.close()
            page.reviewShown.destroy()
            page.reviewShown = null
            wait(300)
            shot("fmd_analysis_review_closed")
            mouseClick(reviewButton)
            tryCompare(drawer, "opened", true)
            drawer.close()
            tryCompare(drawer, "visible", false)
            mainItem.reviewComponent = null
            // The document the review test loads too (LMV_FMD_REVIEW_FIXTURE, set by ctest).
            verify(fmdFixture.keepForReview(doc, { "seconds": b + i + v + 0.6, "baseline": b, "ischemia": i,
                                                   "dilation": dilation }))
        }

        // A clip that runs on well after the examination's timeline: the recording stops, and the
        // clip pauses, where the last phase ends.
        function test_2_gtn_examination() {
            var b = 5, v = 9
            var study = makeStudy(b + v + 4.6, b, 0)
            var s = openScreen({ analysisMode: "GTN" })
            setUp(s, b, 0, v)
            compare(s.intervalHolder.values, [5, 0, 9])
            compare(s.intervalHolder.total, b + v)
            analyse(s)
            verify(!s.player.isPlaying())
            var at = s.player.mediaController.realPosition
            verify(at >= b + v && at < b + v + 1, "paused at " + at)
            var fps = fmdFixture.fps
            verify(Math.abs(s.recorder.instantDiameterData.length * fps - (b + v) * fps) <= 1,
                   "recorded " + s.recorder.instantDiameterData.length + " s")
            shot("fmd_analysis_gtn_timeline_end")
            // Start there says why it cannot go on.
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(!s.dataRecHasStarted)
            verify(s.messages.notice.indexOf("The video is at the end of the timeline") >= 0, s.messages.notice)
            shot("fmd_analysis_gtn_start_at_end")
            s.messages.notice = ""

            // A save the archive refuses (as SQLite does on a full disk) stores nothing: the data
            // stay unsaved, Save stays armed and the reason is shown.
            verify(fmdFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents BEGIN "
                                   + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            var save = findChild(s.statusBar, "saveButton")
            mouseClick(save)
            tryVerify(function() { return !s.savingDocument }, 120000, "the save ends")
            verify(fmdFixture.exec("DROP TRIGGER full"))
            var notice = findChild(s.messages, "saveNotice")
            tryCompare(notice, "visible", true)
            compare(notice.text, "The document was not saved.\nThe archive could not be written: database or disk is full")
            verify(!s.data_saved)
            verify(!save.disarmed)
            compare(study.documents.length, 0)
            compare(s.lastdocsaved, null)
            notice.close()

            var doc = clickSave(s)
            checkDocument(doc, "GTN", b, 0, v)
            gtnDocumentId = doc.id
            // The review drawer lists the study's documents, the new one among them.
            s.messages.openReview()
            var drawer = findChild(s.messages, "reviewPopup")
            tryCompare(drawer, "opened", true)
            tryCompare(findChild(drawer, "documentList"), "count", 1)
            drawer.close()
        }

        // The saved GTN document read back from its file: timeline, ROIs and calibrations come
        // back, and saving again updates the same row.
        function test_3_reanalysis() {
            verify(gtnDocumentId > 0)
            var study = FMD.currentStudy
            var rows = fmdFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id])
            var s = openScreen({ reAnalizeMode: true, docToReAnalizeID: gtnDocumentId, reAnalizeTime: 1.0 })
            tryVerify(function() { return s.reAnalizeInitDone }, 20000, "the document is loaded")
            compare(s.analysisMode, "GTN")
            verify(s.dopplerEnabled)
            compare(s.intervalHolder.values, [5, 0, 9])
            compare(s.diameterRoi.roiPosition, Qt.point(320, 200))
            compare(s.diameterRoi.roiWidth, 240)
            compare(s.dopplerRoi.roiPosition, Qt.point(320, 395))
            compare(s.dopplerRoi.roiWidth, 500)
            fuzzyCompare(s.diameterCalibrationLine.value, fmdFixture.pxPerMm, 1e-9)
            fuzzyCompare(s.dopplerXCalibrationLine.value, 100, 1e-9)
            fuzzyCompare(s.dopplerYCalibrationLine.value, 1, 1e-9)
            verify(s.recorder.instantDiameterData.length > 0)
            verify(s.recorder.diameterRects.listSize() > 0)
            tryVerify(function() { return s.recReady }, 5000, "ready to record")
            wait(200) // the 50 ms ROI hand-over to the plug-in
            var doc = analyseAndSave(s, false, 1.0)
            compare(doc.id, gtnDocumentId)
            checkDocument(doc, "GTN", 5, 0, 9)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id]), rows)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents WHERE id = ?", [doc.id]), 1)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc.id]), 1)
        }

        // Online on the paced camera: the screen records, stops by itself at the end of a short
        // timeline with the alert beeps and the end beep, saves into the study's "data.mp4" and
        // records the next examination into a new "data.mp4", which holds that examination only.
        function recordOnline(s) {
            // After a save the camera's time starts again from 0 with its next frame, which a busy
            // machine delivers late.
            tryVerify(function() { return s.canStart }, 10000, "Start is armed at " + s.player.mediaController.realPosition)
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(s.dataRecHasStarted)
            verify(s.player.mediaController.recording)
            tryVerify(function() { return !s.dataRecHasStarted }, 60000, "the recording ends with the timeline")
            verify(!s.player.mediaController.recording)
            verify(!s.data_void)
            var doc = clickSave(s)
            verify(doc.id > 0)
            compare(doc.baselineDuration, 5)
            compare(doc.ischemiaDuration, 2)
            compare(doc.vasodilationDuration, 8)
            return doc
        }

        // The median of a recording's measured values, null with less than a second of them. A
        // loaded machine leaves frames unmeasured, at times for seconds on end (the test camera's
        // timer runs on the busy GUI thread), so no fixed moment is sure to hold a value.
        function measuredMedian(series) {
            var values = []
            for (var f = 0; f < Math.round(series.length * fmdFixture.fps); ++f) {
                var v = series.valueAt(f / fmdFixture.fps)
                if (series.isValid(v))
                    values.push(v)
            }
            if (values.length < fmdFixture.fps)
                return series.nullValue()
            values.sort(function(a, b) { return a - b })
            return values[Math.floor(values.length / 2)]
        }

        // A recording's file is finished on the encoder's thread after the save, behind the frames
        // still queued for it: wait until it is a complete video.
        function waitWritten(file, name) {
            tryVerify(function() { return fmdFixture.frameCount(file.fileUrl()) > 0 }, 60000, name + " is written")
        }

        function test_4_online() {
            var study = FMD.currentStudy
            verify(study)
            var first = study.addStudyFile("data.mp4")
            first.ext = "mp4"
            FMD.currentStudyFile = first
            fmdFixture.installCamera()
            var s = createTemporaryObject(onlineComponent, page, { analysisMode: "FMD", grabberDevice: fmdFixture.cameraDevice() })
            verify(s)
            tryVerify(function() { return !!s.player && !!s.diameterRoi && s.player.videoResolution.width > 0
                                          && s.diameterRoi.width > 0 }, 20000, "the camera shows")
            var scale = s.player.videoResolution.width / 640
            setUp(s, 5, 2, 8, scale)
            var doc = recordOnline(s)
            compare(s.beepCount, 3)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ? AND file_id = ?", [doc.id, first.id]), 1)
            waitWritten(first, "the first recording")
            var firstSize = fmdFixture.fileSize(first.fileUrl())
            verify(firstSize > 0, "the first recording is written")
            // A new file takes the next recording.
            var second = FMD.currentStudyFile
            verify(second !== first)
            compare(second.ext, "mp4")
            verify(String(second.fileUrl()) !== String(first.fileUrl()))
            compare(String(s.player.outputFile), String(second.fileUrl()))
            verify(s.data_void)

            // The second examination, on a wider artery.
            var wider = fmdFixture.baselinePx * 1.2
            fmdFixture.setCameraDiameter(wider)
            wait(300)
            var doc2 = recordOnline(s)
            compare(s.beepCount, 6)
            verify(doc2.id !== doc.id)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ? AND file_id = ?", [doc2.id, second.id]), 1)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc2.id]), 1)
            verify(Math.abs(measuredMedian(doc2.instantDiameter) - wider / fmdFixture.pxPerMm) < 0.1,
                   "second diameter " + measuredMedian(doc2.instantDiameter))
            verify(Math.abs(measuredMedian(doc.instantDiameter) - fmdFixture.baselinePx / fmdFixture.pxPerMm) < 0.1,
                   "first diameter " + measuredMedian(doc.instantDiameter))
            // Each file plays its own examination, the first one untouched by the second: 15 s at
            // 25 frames per second at most (the test camera's timer runs late on a busy machine
            // and the frames it skips are not in the file).
            waitWritten(second, "the second recording")
            compare(fmdFixture.fileSize(first.fileUrl()), firstSize)
            var frames = [fmdFixture.frameCount(first.fileUrl()), fmdFixture.frameCount(second.fileUrl())]
            for (var k = 0; k < 2; ++k)
                verify(frames[k] >= 0.5 * 15 * fmdFixture.fps && frames[k] <= 15 * fmdFixture.fps + 3,
                       "frames of recording " + (k + 1) + ": " + frames[k])
            verify(Math.abs(fmdFixture.recordedLumen(first.fileUrl()) - fmdFixture.baselinePx) <= 2,
                   "first lumen " + fmdFixture.recordedLumen(first.fileUrl()))
            verify(Math.abs(fmdFixture.recordedLumen(second.fileUrl()) - wider) <= 2,
                   "second lumen " + fmdFixture.recordedLumen(second.fileUrl()))
            verify(FMD.currentStudyFile !== second)
        }

        // A recording whose file could not be written (the encoder's report of a full disk) leaves
        // the study with its file: the document saved after it links no file that does not exist,
        // and the next examination records into a file of its own.
        function test_4b_failedRecordingLeavesTheStudy() {
            var study = FMD.currentStudy
            var file = study.addStudyFile("data.mp4")
            file.ext = "mp4"
            FMD.currentStudyFile = file
            var files = study.files.length
            fmdFixture.installCamera()
            var s = createTemporaryObject(onlineComponent, page, { analysisMode: "FMD", grabberDevice: fmdFixture.cameraDevice() })
            verify(s)
            tryVerify(function() { return !!s.player && !!s.diameterRoi && s.player.videoResolution.width > 0
                                          && s.diameterRoi.width > 0 }, 20000, "the camera shows")
            setUp(s, 5, 2, 8, s.player.videoResolution.width / 640)
            tryVerify(function() { return s.canStart }, 10000)
            mouseClick(findChild(s.statusBar, "startButton"))
            tryVerify(function() { return s.measuredFrames > 5 }, 30000, "frames are measured")
            s.pauseRecording()
            s.player.mediaController.processor.recordingFailed("The recording could not be finished: the video file "
                                                               + "could not be written completely (is the disk full?).")
            verify(FMD.currentStudyFile === null)
            compare(study.files.length, files - 1)
            var doc = clickSave(s)
            verify(doc.id > 0)
            compare(fmdFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc.id]), 0)
            compare(file.id, -1, "the failed recording's file was never stored")
            // The next examination gets a file of its own.
            verify(FMD.currentStudyFile !== null)
            compare(String(s.player.outputFile), String(FMD.currentStudyFile.fileUrl()))
        }

        // Quitting, or closing the main window, pauses a playing clip.
        function test_0_quitPausesTheClip() {
            makeStudy(3, 1, 1)
            var s = openScreen({ analysisMode: "FMD" })
            tryVerify(function() { return !s.player.isPlaying() }, 10000)
            s.player.mediaController.play()
            tryVerify(function() { return s.player.isPlaying() }, 5000)
            quitAction.trigger()
            verify(!s.player.isPlaying())
            compare(s.quitWarning, "")
        }

        // Quitting during a recording: the question says the recording would be lost, and under it
        // the recording pauses as Pause does (Start shown again, the setup title back).
        function test_0b_quitDuringARecording() {
            makeStudy(8, 2, 1)
            var s = openScreen({ analysisMode: "FMD" })
            setUp(s, 2, 1, 4)
            tryVerify(function() { return !s.player.isPlaying() }, 10000)
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(s.dataRecHasStarted)
            tryVerify(function() { return s.player.isPlaying() }, 5000)
            compare(s.quitWarning, "The recording under way will be lost.")
            wait(600)
            quitAction.trigger()
            verify(!s.player.isPlaying())
            verify(!s.dataRecHasStarted)
            tryVerify(function() { return findChild(s.statusBar, "startButton").visible })
            verify(!findChild(s.statusBar, "pauseButton").visible)
            compare(s.quitWarning, "The recorded data are not saved and will be lost.")
            // The quit answered "No", Start goes on: nothing recorded is cleared.
            var recorded = s.recorder.instantDiameterData.length
            var measured = s.measuredFrames
            verify(measured > 0)
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(s.dataRecHasStarted)
            tryVerify(function() { return s.player.isPlaying() }, 5000, "the clip plays on")
            wait(300)
            verify(s.recorder.instantDiameterData.length >= recorded)
            verify(s.measuredFrames >= measured)
            s.pauseRecording()
        }

        // Live, the quit pauses the recording as Pause does; answered "No", Start goes on in the
        // same file with the data recorded so far.
        function test_4c_onlineQuitThenStart() {
            var study = FMD.currentStudy
            var file = study.addStudyFile("data.mp4")
            file.ext = "mp4"
            FMD.currentStudyFile = file
            fmdFixture.installCamera()
            var s = createTemporaryObject(onlineComponent, page, { analysisMode: "FMD", grabberDevice: fmdFixture.cameraDevice() })
            verify(s)
            tryVerify(function() { return !!s.player && !!s.diameterRoi && s.player.videoResolution.width > 0
                                          && s.diameterRoi.width > 0 }, 20000, "the camera shows")
            setUp(s, 5, 2, 8, s.player.videoResolution.width / 640)
            tryVerify(function() { return s.canStart }, 10000)
            mouseClick(findChild(s.statusBar, "startButton"))
            tryVerify(function() { return s.measuredFrames > 5 }, 30000, "frames are measured")
            quitAction.trigger()
            verify(!s.dataRecHasStarted)
            verify(!s.player.mediaController.recording)
            compare(s.quitWarning, "The recorded data are not saved and will be lost.")
            var recorded = s.recorder.instantDiameterData.length
            var measured = s.measuredFrames
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(s.dataRecHasStarted)
            verify(s.player.mediaController.recording)
            verify(FMD.currentStudyFile === file, "the same recording goes on")
            compare(String(s.player.outputFile), String(file.fileUrl()))
            tryVerify(function() { return s.measuredFrames > measured + 5 }, 30000, "frames are measured again")
            verify(s.recorder.instantDiameterData.length >= recorded)
            s.pauseRecording()
        }

        // A screen busy while the video runs to its end sees the end before the results of the
        // last frames: they are recorded all the same, up to the last frame, and the clip's
        // analysis is the same as on an idle machine.
        function test_5_busyScreenAtTheEnd() {
            var b = 5, i = 2, v = 8
            makeStudy(b + i + v + 0.6, b, i)
            var s = openScreen({ analysisMode: "FMD" })
            setUp(s, b, i, v)
            tryVerify(function() { return !s.player.isPlaying() && s.player.mediaController.realPosition < 0.1 }, 10000)
            wait(300)
            mouseClick(findChild(s.statusBar, "startButton"))
            verify(s.dataRecHasStarted)
            // The timeline ends before the clip: its last frame is the recording's.
            var fps = fmdFixture.fps
            var last = Math.min(s.player.mediaController.endAt, s.intervalHolder.total - 1 / fps)
            tryVerify(function() { return s.player.mediaController.realPosition > last - 2 }, 60000)
            var until = Date.now() + 3500 // the screen blocked: the player plays on to the end meanwhile
            while (Date.now() < until) {}
            tryVerify(function() { return !s.dataRecHasStarted }, 30000, "stopped at the end of the timeline")
            wait(500)
            var series = [s.recorder.instantDiameterData, s.recorder.meanDiameterData, s.recorder.velocityPosData]
            for (var k = 0; k < series.length; ++k) {
                var missing = []
                for (var f = 1; f <= Math.round(last * fps); ++f)
                    if (!series[k].isValid(series[k].valueAt(f / fps)))
                        missing.push(f)
                compare(missing.length, 0, "series " + k + " has no result for frames " + missing.slice(0, 10))
            }
            var doc = clickSave(s)
            verify(Math.abs(doc.fmd - dilation) < 0.005, "fmd " + doc.fmd)
        }

        // A screen recording of the examination (the picture inside a larger frame with a colour
        // bar and text, 30 fps) whose sound runs on a second after the last picture, its pictures
        // as long as the timeline: the analysis stops at the last picture, one entry per picture,
        // and finds the scripted dilation.
        function test_6_screen_recording_with_sound() {
            var b = 5, i = 2, v = 8
            created.clear()
            var study = fmdFixture.startScreenRecordingStudy(b + i + v, b, i, dilation)
            verify(study, "study creation started")
            if (created.count === 0)
                created.wait(60000)
            compare(created.signalArguments[0][0], true, "study created")
            var s = openScreen({ analysisMode: "FMD" })
            compare(s.player.videoResolution, Qt.size(960, 600))
            var fps = fmdFixture.recordingFps
            var frames = Math.round((b + i + v) * fps)
            fuzzyCompare(s.videoDuration, frames / fps, 1e-3)
            setUp(s, b, i, v, 1, fmdFixture.recordingOffset)
            var doc = analyseAndSave(s)
            fuzzyCompare(s.player.mediaController.realPosition, (frames - 1) / fps, 1e-3)
            verify(!s.player.isPlaying())
            verify(Math.abs(doc.fmd - dilation) < 0.005, "fmd " + doc.fmd)
            var series = [doc.instantDiameter, doc.meanDiameter, doc.shearPositive, doc.velocityPositive]
            for (var k = 0; k < series.length; ++k)
                compare(Math.round(series[k].length * fps), frames, "series " + k)
            var missing = []
            for (var f = 1; f < frames; ++f)
                if (!doc.instantDiameter.isValid(doc.instantDiameter.valueAt(f / fps)))
                    missing.push(f)
            compare(missing.length, 0, "no diameter for frames " + missing.slice(0, 10))
        }

        // With a Doppler ROI drawn, the B-mode ROI can be drawn again at any time: the tool takes
        // the drag over the Doppler ROI; Escape or the status bar's cancel leaves it, giving back
        // the ROI drawn before; the new ROI can be moved; Next goes on.
        function test_7_bmode_roi_redrawn_over_the_doppler_roi() {
            makeStudy(15.6, 5, 2)
            var s = openScreen({ analysisMode: "FMD" })
            var roi = s.diameterRoi
            s.diameterCalibrationLine.setValue(10)
            roi.setData(Qt.point(320, 200), Qt.point(240, 110), 0)
            roi.visible = true
            roi.testValidity()
            s.dopplerEnabled = true
            s.dopplerRoi.setData(Qt.point(320, 395), Qt.point(500, 120), 0)
            s.dopplerRoi.visible = true
            s.dopplerRoi.testValidity()
            verify(roi.valid && s.dopplerRoi.valid)
            s.setupPanel.goNext(0)
            var area = findChild(s.setupPanel, "bmodeRoiArea")
            tryVerify(function() { return area.visible && area.enabled })
            wait(600)
            var draw = findChild(area, "drawButton")
            var keptBefore = function(how) {
                verify(!s.drawing, how + " left the drawing")
                compare(roi.roiPosition, Qt.point(320, 200), how)
                compare(roi.roiWidth, 240, how)
                compare(roi.roiHeight, 110, how)
                verify(roi.valid, how)
                tryVerify(function() { return s.setupPanel.valid }, 1000, how + ": " + s.setupPanel.lockedIn)
            }
            mouseClick(draw)
            verify(s.drawing)
            shot("fmd_analysis_roi_drawing")
            keyClick(Qt.Key_Escape)
            keptBefore("Escape")
            wait(300)
            shot("fmd_analysis_roi_escape_kept")
            mouseClick(draw)
            mouseClick(findChild(s.statusBar, "cancelDrawingButton"))
            keptBefore("Cancel")

            // Drawn by a drag that starts over the Doppler ROI.
            mouseClick(draw)
            verify(s.drawing)
            mousePress(roi, 100, 300)
            mouseMove(roi, 150, 330, 10)
            mouseMove(roi, 300, 380, 10)
            shot("fmd_analysis_roi_drawn_over_doppler")
            mouseRelease(roi, 300, 380)
            verify(!s.drawing)
            fuzzyCompare(roi.roiPosition.x, 200, 2)
            fuzzyCompare(roi.roiPosition.y, 340, 2)
            fuzzyCompare(roi.roiWidth, 200, 2)
            fuzzyCompare(roi.roiHeight, 80, 2)
            verify(roi.valid)

            // Moved by its middle (the Doppler ROI lies under it too).
            mouseMove(roi, 200, 340, 10)
            mouseMove(roi, 202, 342, 10)
            mousePress(roi, 202, 342)
            mouseMove(roi, 222, 342, 10)
            mouseMove(roi, 242, 342, 10)
            mouseRelease(roi, 242, 342)
            fuzzyCompare(roi.roiPosition.x, 240, 2)
            fuzzyCompare(roi.roiPosition.y, 340, 2)
            wait(300)
            shot("fmd_analysis_roi_moved")

            tryVerify(function() { return s.setupPanel.valid }, 1000, s.setupPanel.lockedIn)
            var next = findChild(s, "nextButton")
            mouseClick(next)
            compare(s.setupPanel.idxItem, 2)
        }

        // One click on Next takes one step and refuses nothing; the reasons show when a click on
        // the disarmed Next is refused, and when the pointer comes back onto it.
        function test_8_next_takes_one_step() {
            makeStudy(15.6, 5, 2)
            var s = openScreen({ analysisMode: "FMD" })
            s.intervalHolder.updateValueFromPro(0, 5)
            s.intervalHolder.updateValueFromPro(1, 2)
            s.intervalHolder.updateValueFromPro(2, 8)
            var next = findChild(s, "nextButton")
            var reasons = findChild(s.messages, "reasonsMessage")
            // A phase typed with a sign at once into its field, refused with what it takes; Cancel
            // gives the timeline back.
            var timeline = findChild(s.setupPanel, "timelineArea")
            mouseClick(findChild(timeline, "phaseButton2"))
            keyClick(Qt.Key_Minus); keyClick("5")
            compare(findChild(timeline, "phaseField2").field.text, "-5")
            tryVerify(function() { return findChild(timeline, "hintText").visible }, 2000, "a refused phase says why")
            verify(!findChild(timeline, "timelineSave").enabled)
            shot("fmd_analysis_timeline_hint")
            mouseClick(findChild(timeline, "timelineCancel"))
            compare(s.intervalHolder.values[2], 8)
            tryVerify(function() { return !next.disarmed }, 5000, s.setupPanel.lockedIn)
            mouseMove(next, next.width / 2, next.height / 2, 10)
            mouseClick(next)
            compare(s.setupPanel.idxItem, 1)
            verify(next.disarmed, "the B-mode page is not set up")
            wait(50)
            verify(!reasons.visible, "the step taken was refused too")
            wait(600) // the pages slide in 500 ms
            shot("fmd_analysis_next_one_step")
            mouseClick(next)
            compare(s.setupPanel.idxItem, 1)
            verify(reasons.visible, "a refused click says why")
            verify(reasons.content.indexOf("The calibration is not set") > 0, reasons.content)
            shot("fmd_analysis_next_refused")
            mouseMove(page, 500, 600, 10)
            verify(!reasons.visible)
            mouseMove(next, next.width / 2, next.height / 2, 10)
            verify(reasons.visible, "the pointer back on the disarmed Next says why")

            // The calibration typed at once into the editor over the clip, saved with the mouse.
            var area = findChild(s.setupPanel, "bmodeCalibrationArea")
            mouseClick(findChild(area, "valueButton"))
            // A value without decimals is refused, and the editor says what it takes.
            keyClick("5")
            tryVerify(function() { return findChild(area, "hintText").visible }, 2000, "a refused value says why")
            verify(!findChild(area, "saveButton").enabled)
            shot("fmd_analysis_calibration_hint")
            keyClick(Qt.Key_Backspace)
            keyClick("1"); keyClick("3"); keyClick("."); keyClick("5")
            verify(!findChild(area, "hintText").visible)
            shot("fmd_analysis_calibration_typed")
            var save = findChild(area, "saveButton")
            mouseMove(save, save.width / 2, save.height / 2, 10)
            mouseClick(save)
            compare(s.diameterCalibrationLine.value, 13.5)
            compare(findChild(area, "valueButton").text, "13.50")
            mouseMove(page, 500, 600, 10)
            wait(300)
            shot("fmd_analysis_calibration_saved")
        }

        // What the screen shows of the plug-in's results: the three figures, and the dots of the
        // diameter and of the Doppler envelope over the picture.
        function shownFigures(s) {
            var graphs = findChild(s, "graphs")
            graphs.refreshTexts()
            var panels = [graphs.instantPanel, graphs.shearPanel]
            var texts = panels.map(function(p) { return findChild(p, "panelValue").text })
            return { "diameter": s.instantDiameter, "shear": s.shearPos, "velocity": s.velocityPos,
                     "texts": texts, "diameterDots": s.diameterOverlay.hasPointSet(0)
                                                     || (s.diameterOverlay.pointList || []).length > 0,
                     "dopplerDots": s.dopplerOverlay.hasPointSet(0) || (s.dopplerOverlay.posPoints || []).length > 0 }
        }
        function playFor(s, ms) {
            s.player.mediaController.play()
            tryVerify(function() { return s.player.isPlaying() }, 5000)
            wait(ms)
            s.player.mediaController.pause()
            tryVerify(function() { return !s.player.isPlaying() }, 5000)
            wait(300) // the results of the frames played last
        }

        // The last result of a spy's that holds a measurement under `key`.
        function lastMeasured(spy, key) {
            for (var k = spy.count - 1; k >= 0; --k) {
                var map = spy.signalArguments[k][0]
                if (map[key] !== undefined && map[key] > 0 && map[key] < 1e30)
                    return map
            }
            return null
        }

        // A new document on a study whose previous examination was set up and measured: the new
        // screen (loaded, as the shell does, before the previous one goes) shows no figure and no
        // dot of that examination, neither from results of the previous set-up arriving late (a
        // frame measured before the plug-in was reset) nor while its own clip plays, until its own
        // set-up is complete; then it shows what it measures, and Doppler switched off takes the
        // velocity and shear rate away.
        function test_10_newDocumentStartsWithoutFigures_data() {
            return [ { tag: "FMD", mode: "FMD" }, { tag: "Vasodilation", mode: "GTN" } ]
        }
        function test_10_newDocumentStartsWithoutFigures(data) {
            var b = 5, i = 2, v = 8
            makeStudy(b + i + v + 0.6, b, i)
            var previous = screenComponent.createObject(page, { analysisMode: "FMD" })
            tryVerify(function() { return !!previous.player && !!previous.diameterRoi && previous.videoDuration > 0
                                          && previous.diameterRoi.width > 0 }, 20000, "video opened")
            setUp(previous, b, i, v)
            diameterResults.target = FMD
            dopplerResults.target = FMD
            playFor(previous, 1500)
            diameterResults.target = null
            dopplerResults.target = null
            var before = shownFigures(previous)
            verify(before.diameter > 0 && before.shear > 0 && before.diameterDots && before.dopplerDots,
                   "the previous examination measures: " + JSON.stringify(before))
            var lateDiameter = lastMeasured(diameterResults, "currDiameter")
            var lateDoppler = lastMeasured(dopplerResults, "meanVelPos")
            diameterResults.clear()
            dopplerResults.clear()
            verify(lateDiameter && lateDoppler, "results of the previous set-up")
            previous.visible = false
            var s = openScreen({ analysisMode: data.mode })
            previous.destroy()
            FMD.diameterReady(lateDiameter)
            FMD.dopplerReady(lateDoppler)
            compare(JSON.stringify(shownFigures(s)), JSON.stringify({ "diameter": 0, "shear": 0, "velocity": 0,
                        "texts": ["-.--", "-.--"], "diameterDots": false, "dopplerDots": false }), "late results")
            playFor(s, 1500)
            var none = { "diameter": 0, "shear": 0, "velocity": 0, "texts": ["-.--", "-.--"], "diameterDots": false,
                         "dopplerDots": false }
            compare(JSON.stringify(shownFigures(s)), JSON.stringify(none), "before its set-up")
            shot("fmd_analysis_new_" + data.mode + "_1_before_setup")
            s.player.mediaController.goToStart()

            setUp(s, b, data.mode === "GTN" ? 0 : i, v)
            playFor(s, 1500)
            var measured = shownFigures(s)
            verify(measured.diameter > 0 && measured.shear > 0 && measured.diameterDots && measured.dopplerDots,
                   "set up, it measures: " + JSON.stringify(measured))
            compare(measured.texts, [measured.diameter.toFixed(2), measured.shear.toFixed(2)])
            shot("fmd_analysis_new_" + data.mode + "_2_measured")
            s.dopplerEnabled = false
            var off = shownFigures(s)
            shot("fmd_analysis_new_" + data.mode + "_3_doppler_off")
            compare([off.shear, off.velocity, off.texts[1], off.dopplerDots], [0, 0, "-.--", false], "Doppler off")
            verify(off.diameter > 0 && off.diameterDots, "the diameter stays: " + JSON.stringify(off))
            // A B-mode ROI drawn anew takes the diameter with it.
            s.diameterRoi.startCreation()
            tryVerify(function() { return !s.bmodeValid }, 2000, "the ROI is gone")
            compare(JSON.stringify(shownFigures(s)), JSON.stringify(none), "no ROI")
        }

        // The B-mode phantom clip (speckle, fascia beyond both walls, lumen streaks, a pulse, a
        // probe drift and five black frames) made into a study and analysed with a ROI holding
        // both walls: a diameter on at least 99 % of the other frames, near the true lumen; none
        // on the black frames, while the notice says why.
        function test_9_phantom_clip() {
            var p = fmdFixture.phantom
            created.clear()
            var study = fmdFixture.startPhantomStudy()
            verify(study, "study creation started")
            if (created.count === 0)
                created.wait(60000)
            compare(created.signalArguments[0][0], true, "study created")
            if (!authenticationManager.isLoggedIn())
                verify(authenticationManager.login("doziv", "lumevia"))
            var s = openScreen({ analysisMode: "FMD" })
            s.intervalHolder.updateValueFromPro(0, 5)
            s.intervalHolder.updateValueFromPro(1, 2)
            s.intervalHolder.updateValueFromPro(2, 8)
            s.diameterCalibrationLine.setValue(p.calibration)
            s.diameterRoi.setData(p.centre, p.size, 0)
            s.diameterRoi.visible = true
            s.diameterRoi.testValidity()
            s.dopplerEnabled = false
            tryVerify(function() { return s.recReady }, 5000, "ready: timeline " + s.timelineValid + " b-mode " + s.bmodeValid)
            wait(200) // the 50 ms ROI hand-over to the plug-in
            var told = []
            s.missingReasonChanged.connect(function() { told.push(s.missingReason) })
            var doc = analyseAndSave(s)
            verify(doc)
            var series = doc.instantDiameter
            var frames = Math.round(series.length * fmdFixture.fps)
            // The clip runs 0.6 s past the timeline, where the recording ends.
            var recorded = Math.min(p.frames, Math.round(s.intervalHolder.total * fmdFixture.fps))
            verify(frames >= recorded - 5, "frames " + frames + " of " + recorded)
            var blackRecorded = p.blackFrames.filter(function(f) { return f < recorded })
            verify(blackRecorded.length >= 4, "black frames in the timeline: " + blackRecorded)
            var black = {}
            for (var k = 0; k < p.blackFrames.length; ++k)
                black[p.blackFrames[k]] = true
            var saved = 0, total = 0, off = [], blackMeasured = []
            for (var f = 0; f < frames; ++f) {
                var v = series.valueAt(f / fmdFixture.fps)
                if (black[f]) {
                    if (series.isValid(v))
                        blackMeasured.push(f)
                    continue
                }
                ++total
                if (!series.isValid(v))
                    continue
                ++saved
                // The core's accuracy is its own tests' matter; here: the lumen, not another edge.
                if (v < p.minimum - 0.1 || v > p.maximum + 0.1)
                    off.push(f + ": " + v.toFixed(3))
            }
            var reasons = told.filter(function(r) { return r !== "" })
            console.log("phantom FMD: a diameter saved on " + saved + " of " + total + " frames, " + off.length
                        + " outside " + p.minimum.toFixed(3) + " ... " + p.maximum.toFixed(3) + " mm; black frames measured: "
                        + blackMeasured.length + "; reasons told: " + reasons.length)
            verify(saved >= 0.99 * total, "saved on " + saved + " of " + total)
            verify(off.length <= 0.01 * total, "off the truth: " + off.slice(0, 10))
            compare(blackMeasured.length, 0, "black frames measured: " + blackMeasured)
            verify(reasons.length >= blackRecorded.length, "the notice said why: " + told)
            verify(reasons.every(function(r) { return r.indexOf("No measurement") === 0 }), reasons)
        }
    }
}
