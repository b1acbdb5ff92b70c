import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15

// The FMD and GTN reviews on documents saved through their classes and the archive, over a
// synthetic clip (baseline 30 s, ischemia 30 s in FMD, vasodilation 180 s; maximum 4.30 mm 40 s
// after the release): every value shown after an edit equals what the document class computes
// from the stored document with the same edits.
Item {
    id: test
    width: 1024
    height: 768

    property var windows: []

    SignalSpy { id: writingSpy; signalName: "aboutToShow" }

    TestCase {
        name: "FMDReview"
        when: windowShown

        property var fmdIds: null
        property var gtnIds: null
        property var noDopplerIds: null

        function initTestCase() {
            fmdIds = reviewFixture.make("FMD", true, false)
            gtnIds = reviewFixture.make("GTN", true, false)
            noDopplerIds = reviewFixture.make("FMD", false, true)
            verify(fmdIds.documentId > 0 && gtnIds.documentId > 0 && noDopplerIds.documentId > 0)
        }

        function cleanup() {
            for (var i = 0; i < windows.length; ++i)
                if (windows[i])
                    windows[i].destroy()
            windows = []
            reviewFixture.clearFlags()
            verify(reviewFixture.loginAdmin())
        }

        function openReview(ids, fromArchive) {
            var study = reviewFixture.loadStudy(ids.studyId)
            var doc = reviewFixture.loadDocument(study, ids.documentId)
            verify(doc)
            var component = Qt.createComponent("qrc:/qml/ReviewWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            var w = component.createObject(test, {
                "currentFile": FMD.getPluginReviewQMLFile(doc.getDocumentType()), "currentStudy": study,
                "currentPlugin": FMD, "currentDocument": doc, "bFromArchive": fromArchive !== false })
            windows.push(w)
            w.show()
            w.requestActivate()
            tryCompare(w.reviewLoader, "status", Loader.Ready)
            var screen = w.reviewLoader.item
            verify(screen.bLoadedDocument)
            return screen
        }

        // The review as the documents table opens it: the document given unread, read by the
        // window on a worker while it says so.
        function openUnread(ids) {
            var study = reviewFixture.loadStudy(ids.studyId)
            var doc = study.getDocumentFromId(ids.documentId)
            verify(doc)
            var component = Qt.createComponent("qrc:/qml/ReviewWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            var w = component.createObject(test, {
                "currentFile": FMD.getPluginReviewQMLFile(doc.getDocumentType()), "currentStudy": study,
                "currentPlugin": FMD, "currentDocument": doc, "bFromArchive": true, "readDocument": true })
            windows.push(w)
            w.show()
            return w
        }

        function child(item, name) {
            var c = findChild(item, name)
            verify(c, name)
            return c
        }
        function rowValue(screen, name) { return child(child(screen.dataPanel, name), "value").text }
        function rowIcon(screen, name) { return child(child(screen.dataPanel, name), "icon") }

        // What the screen shows against the document class's own computation.
        function checkAgainstClass(screen, ids, guides, what) {
            var durations = screen.intervalHolder.values
            var want = reviewFixture.expected(ids.documentId, durations, screen.appliedEditing, guides || {})
            verify(Object.keys(want).length > 10, what)
            var N = screen.nullValue
            var names = ["baselineDiameter", "maximumDiameter", "maximumTimeDiameter", "baselineShear", "maximumShear",
                         "baselineVelocity", "maximumVelocity", "fmd", "areaVasodilationShear",
                         "areaVasodilationToMaxShear", "areaVasodilationVelocity", "areaVasodilationToMaxVelocity",
                         "baselineAlert", "baselineFault", "maximumFault", "videoDurationFault"]
            if (screen.fmdMode)
                names = names.concat(["recoveryDiameter", "fmdr", "recoveryAlert", "recoveryFault"])
            for (var i = 0; i < names.length; ++i) {
                var key = names[i]
                if (typeof want[key] === "number" && want[key] !== N)
                    fuzzyCompare(screen[key], want[key], Math.abs(want[key]) * 1e-9 + 1e-12, what + ": " + key)
                else
                    compare(screen[key], want[key], what + ": " + key)
            }
            return want
        }

        function test_1_fmdLoads() {
            var screen = openReview(fmdIds)
            compare(screen.title, "FMD - Review")
            compare(child(screen, "backButton").tooltipText, "Go back")
            compare(screen.analysisMode, "FMD")
            compare(screen.intervalHolder.values, [30, 30, 180])
            compare(screen.timings, [30, 60, 240])
            compare(screen.modifiedDocument, false)
            var stored = reviewFixture.stored(fmdIds.documentId)
            fuzzyCompare(screen.fmd, stored.fmd, 1e-12)
            fuzzyCompare(stored.fmd, 0.3 / 4.0, 1e-3)
            compare(screen.maximumTimeDiameter, 100)
            checkAgainstClass(screen, fmdIds, {}, "loaded")
            // The range runs from the first valid value to 15 % above it, widened to hold every
            // value of the curve (it dips under the baseline's 4 mm).
            var data = screen.meanDiameterData
            var lowest = data.computeMin(0, data.length)
            verify(lowest < 4, "the fixture's curve dips under its first value: " + lowest)
            compare(screen.graphs.meanGraph.min, lowest)
            fuzzyCompare(screen.graphs.meanGraph.max, 4.6, 1e-12)
            verify(data.computeMax(0, data.length) <= screen.graphs.meanGraph.max)
            compare(child(screen.dataPanel, "fmdText").text, "7.50 %")
            compare(rowValue(screen, "baselineRow"), "4.000")
            compare(rowValue(screen, "maximumRow"), "4.300")
            compare(rowValue(screen, "recoveryRow"), "4.100")
            compare(rowValue(screen, "maximumTimeRow"), "100.0")
            compare(rowValue(screen, "fmdrRow"), (stored.fmdr * 100).toFixed(2) + " %")
            compare(rowValue(screen, "bModeCalibrationRow"), "10.00")
            compare(rowValue(screen, "dopplerYCalibrationRow"), "2.500")
            compare(rowValue(screen, "dopplerBaselineRow"), "100.00")
            compare(rowValue(screen, "dopplerMaximumRow"), "500.00")
            verify(child(screen.dataPanel, "dopplerAreaToMaxRow").visible)
            compare(rowIcon(screen, "recoveryRow").visible, false)
            // Guides over their windows.
            var graphs = screen.graphs
            compare(graphs.baselineGuide.visualizeIntervals, [0, 30])
            compare(screen.maximumWindow, [60, 180])
            compare(graphs.recoveryGuide.visualizeIntervals, [210, 240])
            verify(graphs.recoveryGuide.visible)
            verify(graphs.maximumTimeDiameterLine.visible)
            compare(findChild(graphs, "phaseGrip1").visible, true)
            verify(graphs.lowerPanel.visible)
            compare(child(graphs, "dopplerDisabledText").visible, false)
        }

        function test_2_gtnLoads() {
            var screen = openReview(gtnIds)
            compare(screen.title, "Vasodilation - Review")
            compare(screen.intervalHolder.values, [30, 0, 180])
            compare(screen.timings, [30, 30, 210])
            // The 210 s document of a 240 s clip is drawn on its own 210 s: its curve and phases
            // fill the graphs, the end of vasodilation at their right edge.
            tryVerify(function() { return screen.video.duration >= 239 }, 10000)
            compare(screen.documentSpan, 210)
            compare(screen.graphs.meanGraph.interval, 210)
            compare(screen.graphs.shearGraph.interval, 210)
            compare(screen.graphs.velocityGraph.interval, 210)
            var endGrip = findChild(screen.graphs.meanGraph, "phaseGrip2")
            verify(screen.graphs.meanGraph.width > 100)
            fuzzyCompare(endGrip.x + endGrip.lineX, screen.graphs.meanGraph.width, 1)
            checkAgainstClass(screen, gtnIds, {}, "loaded")
            compare(screen.recoveryFault, true)
            compare(screen.fmdr, 0)
            // No ischemia grip, no recovery row or guide, no FMDr, no "Area To Max".
            var graphs = screen.graphs
            compare(findChild(graphs, "phaseGrip1").visible, false)
            compare(graphs.recoveryGuide.visible, false)
            compare(child(screen.dataPanel, "recoveryRow").visible, false)
            compare(child(screen.dataPanel, "fmdrRow").visible, false)
            compare(child(screen.dataPanel, "dopplerAreaToMaxRow").visible, false)
            // The maximum guide spans the whole vasodilation.
            compare(graphs.maximumGuide.visualizeIntervals, [30, 210])
            compare(child(screen.dataPanel, "fmdText").text, "7.50 %")
            // Every tool button's label keeps clear of its border (same 8-pixel margin both sides).
            var bar = child(graphs, "toolBar")
            for (var i = 0; i < bar.children.length; ++i) {
                var button = bar.children[i]
                var label = button.children[0]
                verify(label.x + label.contentWidth + 8 <= button.width,
                       button.textButton + ": " + (label.x + label.contentWidth) + " in " + button.width)
            }
        }

        // END VASODILATION dragged back to about 90 s: on release the recovery turns red (less
        // than 120 s of vasodilation) and FMDr shows "-.--".
        function test_3_shortVasodilation() {
            var screen = openReview(fmdIds)
            compare(rowIcon(screen, "recoveryRow").visible, false)
            child(screen, "timelineButton").clicked()
            verify(screen.showIntervalsGuides)
            var graph = screen.graphs.meanGraph
            var grip = findChild(graph, "phaseGrip2")
            verify(grip.enabled)
            var line = findChild(grip, "guideLine")
            var perSecond = graph.width / graph.interval
            var x0 = line.width / 2
            mousePress(line, x0, 10)
            mouseMove(line, x0 - 90 * perSecond, 10, 10)
            mouseRelease(line, x0 - 90 * perSecond, 10)
            var V = screen.intervalHolder.values[2]
            verify(Math.abs(V - 90) < 3, "vasodilation " + V)
            compare(screen.intervalHolder.values[0], 30)
            verify(screen.recoveryFault)
            compare(screen.fmdr, screen.nullValue)
            compare(rowValue(screen, "fmdrRow"), "-.--")
            compare(rowValue(screen, "recoveryRow"), "-.---")
            var icon = rowIcon(screen, "recoveryRow")
            verify(icon.visible)
            verify(Qt.colorEqual(icon.tint, "red"))
            compare(icon.message, "WARNING: Recovery doesn't have enough data")
            compare(icon.content, "A recovery measurement of at least 120 sec is required to compute a recovery diameter value. The FMDr value will not be computed.")
            verify(screen.modifiedDocument)
            checkAgainstClass(screen, fmdIds, {}, "V = " + V)
            // Restore brings the first-saved split back.
            child(screen.graphs, "restoreButton").clicked()
            compare(screen.intervalHolder.values, [30, 30, 180])
            compare(screen.recoveryFault, false)
            checkAgainstClass(screen, fmdIds, {}, "restored")
        }

        function cut(screen, from, to) {
            var graph = screen.graphs.meanGraph
            var y = graph.height / 2
            mousePress(graph, graph.timeToPx(from), y)
            mouseMove(graph, graph.timeToPx((from + to) / 2), y, 10, Qt.LeftButton)
            mouseMove(graph, graph.timeToPx(to), y, 10, Qt.LeftButton)
            mouseRelease(graph, graph.timeToPx(to), y, Qt.LeftButton)
        }

        // Cutting the stretch that holds the maximum changes maximum, time and FMD at once; Undo
        // brings them back, Redo again; the saved document lists the deletion.
        function test_4_cutTheMaximum() {
            var ids = reviewFixture.make("FMD", true, false)
            var screen = openReview(ids)
            var fmd0 = screen.fmd
            cut(screen, 95, 105)
            compare(screen.appliedEditing.length, 0, "nothing is cut without the Cut tool")
            child(screen.graphs, "cutButton").clicked()
            verify(screen.editAction)
            cut(screen, 95, 105)
            compare(screen.appliedEditing.length, 1)
            var cutFrom = screen.appliedEditing[0][0], cutTo = screen.appliedEditing[0][1]
            verify(Math.abs(cutFrom - 95) < 0.5 && Math.abs(cutTo - 105) < 0.5, cutFrom + " " + cutTo)
            verify(screen.maximumDiameter < 4.3)
            verify(screen.maximumTimeDiameter < cutFrom || screen.maximumTimeDiameter > cutTo)
            verify(screen.fmd < fmd0)
            compare(child(screen.dataPanel, "fmdText").text, (screen.fmd * 100).toFixed(2) + " %")
            checkAgainstClass(screen, ids, {}, "cut")
            child(screen.graphs, "undoButton").clicked()
            compare(screen.appliedEditing.length, 0)
            compare(screen.maximumDiameter, 4.3)
            compare(screen.maximumTimeDiameter, 100)
            fuzzyCompare(screen.fmd, fmd0, 1e-12)
            child(screen.graphs, "redoButton").clicked()
            compare(screen.appliedEditing.length, 1)
            checkAgainstClass(screen, ids, {}, "redo")
            var shown = screen.fmd
            verify(child(screen, "saveButton").enabled)
            verify(screen.saveClicked())
            compare(screen.modifiedDocument, false)
            var stored = reviewFixture.stored(ids.documentId)
            compare(stored.meanDiameterEditing.length, 1)
            fuzzyCompare(stored.meanDiameterEditing[0][0], cutFrom, 1e-9)
            fuzzyCompare(stored.meanDiameterEditing[0][1], cutTo, 1e-9)
            fuzzyCompare(stored.fmd, shown, 1e-12)
            fuzzyCompare(stored.maximumDiameter, screen.maximumDiameter, 1e-12)
            // Opened again, the cut is applied to the curve and can be undone.
            var again = openReview(ids)
            compare(again.appliedEditing.length, 1)
            compare(again.meanDiameterData.valueAt(100), again.nullValue)
            verify(child(again.graphs, "undoButton").enabled)
            fuzzyCompare(again.fmd, shown, 1e-12)
            compare(again.modifiedDocument, false)
        }

        // MAXIMUM DIAMETER TIME dragged to 200 s with the vasodilation from 60 s: the time stops
        // at 180 s (120 s of vasodilation) and the maximum diameter follows the curve there.
        function test_5_maximumTimeClamped() {
            var screen = openReview(fmdIds)
            var guide = screen.graphs.maximumTimeDiameterLine
            verify(guide.visible && guide.enabled)
            var graph = screen.graphs.meanGraph
            var line = findChild(guide, "guideLine")
            var x0 = line.width / 2
            var dx = graph.timeToPx(200) - graph.timeToPx(100)
            mousePress(line, x0, 20)
            mouseMove(line, x0 + dx, 20, 10)
            mouseRelease(line, x0 + dx, 20)
            compare(screen.maximumTimeDiameter, 180)
            fuzzyCompare(screen.maximumDiameter, screen.meanDiameterData.valueAt(180), 1e-12)
            fuzzyCompare(screen.maximumDiameter, 4.14, 1e-9)
            verify(screen.modified_shearRateGraph)
            compare(rowValue(screen, "maximumTimeRow"), "180.0")
            checkAgainstClass(screen, fmdIds, { "maximumTimeDiameter": 180, "maximumDiameter": screen.maximumDiameter },
                              "maximum time dragged")
        }

        // Without Doppler: "Doppler disabled" instead of the lower graph and "-.-" in every
        // shear row; a document saved before the first split was kept takes its current one.
        function test_6_dopplerDisabled() {
            var screen = openReview(noDopplerIds)
            verify(child(screen.graphs, "dopplerDisabledText").visible)
            compare(screen.graphs.lowerPanel.visible, false)
            compare(screen.graphs.maximumTimeDiameterLine.visible, false)
            var rows = ["dopplerBaselineRow", "dopplerMaximumRow", "dopplerAreaRow", "dopplerAreaToMaxRow"]
            for (var i = 0; i < rows.length; ++i)
                compare(rowValue(screen, rows[i]), "-.-", rows[i])
            compare(rowIcon(screen, "dopplerXCalibrationRow").visible, false)
            compare(screen.intervalHolder.originalValues, [30, 30, 180])
            compare(screen.currentDocument.originalIschemiaDuration, 30)
            checkAgainstClass(screen, noDopplerIds, {}, "no Doppler")
        }

        // Pressures 120 / 130: the diastolic is above the systolic (and its range); Save is
        // disabled; Cancel puts back 120 / 80.
        function test_7_pressures() {
            reviewFixture.setFlag("TESMIRA_PRESSURE_IN_FMD", true)
            var screen = openReview(fmdIds)
            var panel = screen.dataPanel.pressurePanel
            verify(panel.visible)
            mouseClick(child(panel, "systolicValue"))
            verify(panel.editing)
            var sys = child(panel, "systolicField"), dia = child(panel, "diastolicField")
            // The first key the new window gets only activates it: Backspace clears the field.
            mouseClick(sys)
            sys.selectAll()
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            keyClick("1"); keyClick("2"); keyClick("0")
            mouseClick(dia)
            dia.selectAll()
            keyClick("1"); keyClick("3"); keyClick("0")
            compare(screen.currentDocument.systolicPressure, 120)
            compare(screen.currentDocument.diastolicPressure, 130)
            compare(child(panel, "savePressureButton").enabled, false)
            verify(child(panel, "bpAlert").visible)
            // With another change pending, the frame's Save refuses the refused pressure and says why.
            screen.modified_meanDiameterGraph = true
            verify(!screen.saveClicked())
            tryCompare(child(screen, "saveFailedDialog"), "visible", true)
            compare(child(screen, "saveFailedDialog").text,
                    "The blood pressures being typed are not valid. Correct them or cancel their editing before saving.")
            compare(reviewFixture.stored(fmdIds.documentId).diastolicPressure, 80)
            child(screen, "saveFailedDialog").close()
            tryCompare(child(screen, "saveFailedDialog"), "visible", false)
            // "Set this image as preview" saves the document too: it refuses the same way.
            var picture = reviewFixture.storedPictureSize(fmdIds.documentId)
            tryVerify(function() { return screen.video.videoPlayer.videoResolution.width > 0 }, 10000)
            compare(screen.setPreview(), false)
            tryCompare(child(screen, "saveFailedDialog"), "visible", true)
            compare(child(screen, "saveFailedDialog").text,
                    "The blood pressures being typed are not valid. Correct them or cancel their editing before saving.")
            compare(reviewFixture.stored(fmdIds.documentId).diastolicPressure, 80)
            compare(reviewFixture.storedPictureSize(fmdIds.documentId), picture)
            child(screen, "saveFailedDialog").close()
            tryCompare(child(screen, "saveFailedDialog"), "visible", false)
            mouseClick(child(panel, "cancelButton"))
            compare(panel.editing, false)
            compare(screen.currentDocument.systolicPressure, 120)
            compare(screen.currentDocument.diastolicPressure, 80)
            compare(screen.modified_pressure, false)
        }

        // A results export after a dragged guide writes the dragged value and what the class
        // computes from it; the archive keeps the stored document.
        function test_8_exportAfterDraggedGuide() {
            var screen = openReview(fmdIds)
            var stored = reviewFixture.stored(fmdIds.documentId)
            var guide = screen.graphs.baselineGuide
            var line = findChild(guide, "guideLine")
            // The baseline lies on the lower edge of the graph: taken just above it.
            mousePress(line, line.width / 2, -2)
            mouseMove(line, line.width / 2, -40, 10)
            mouseRelease(line, line.width / 2, -40)
            var dragged = screen.baselineDiameter
            verify(dragged > stored.baselineDiameter + 0.01, "dragged to " + dragged)
            verify(screen.modified_meanDiameterGraph)
            var want = checkAgainstClass(screen, fmdIds, { "baselineDiameter": dragged }, "baseline dragged")
            compare(rowValue(screen, "baselineRow"), dragged.toFixed(3))
            var file = reviewFixture.tempFile("dragged_results.csv")
            reviewFixture.answerFileDialog(file)
            screen.startExport("csv")
            tryVerify(function() { return reviewFixture.readFile(file) !== "" })
            var text = reviewFixture.readFile(file)
            var line1 = reviewFixture.resultsLine(fmdIds.documentId, want)
            verify(line1.length > 20)
            verify(text.indexOf(line1) > 0, text + "\n--- wants ---\n" + line1)
            fuzzyCompare(reviewFixture.stored(fmdIds.documentId).baselineDiameter, stored.baselineDiameter, 1e-12)
            verify(screen.modifiedDocument)
        }

        // A PDF report is shown as being written until its end; once written it says where it
        // went when the build asks for the success dialog, as every export's success, and ends
        // silently otherwise.
        function test_8_reportSaysWhereItWent_data() {
            return [{ tag: "success dialog", dialog: true }, { tag: "no success dialog", dialog: false }]
        }
        function test_8_reportSaysWhereItWent(data) {
            reviewFixture.setFlag("SUCCESSFUL_EXPORT_DIALOG", data.dialog)
            var screen = openReview(fmdIds)
            var file = reviewFixture.tempFile("fmd report " + data.tag + ".pdf")
            reviewFixture.answerFileDialog(file)
            // Shown as being written until its end (the session's first report starts the report
            // writer meanwhile).
            var writing = findChild(screen, "reportProgress")
            writingSpy.target = writing
            writingSpy.clear()
            screen.startExport("pdf")
            if (!data.dialog) {
                tryCompare(writingSpy, "count", 1, 5000)
                tryVerify(function() { return !screen.reportPending }, 20000, "the report ends")
                tryCompare(writing, "visible", false)
                wait(100)
                compare(screen.exportDoneDialog.opened, false)
                verify(reviewFixture.readFile(file).length > 1000)
                return
            }
            tryCompare(screen.exportDoneDialog, "opened", true, 20000)
            compare(screen.exportDoneDialog.icon, 1)
            compare(screen.exportDoneDialog.text, "Export successfully completed!\nThe report was saved as "
                    + decodeURIComponent(String(file).replace("file://", "")))
            verify(reviewFixture.readFile(file).length > 1000)
            compare(writingSpy.count, 1)
            compare(writing.displayedText, "Writing the PDF report...")
            tryCompare(writing, "visible", false)
            screen.exportDoneDialog.close()
        }

        // Writes to the archive ("Set this image as preview", Re-analyse, Save, Delete) are for
        // operators who may write archives; exports stay.
        function test_9_rights_data() {
            return [
                { tag: "writer", permissions: 4 | 8, writes: true },
                { tag: "reader", permissions: 4, writes: false }
            ]
        }
        function test_9_rights(data) {
            var ids = reviewFixture.make("GTN", true, false)
            reviewFixture.setFlag("ENABLE_REANALYSIS", true)
            verify(reviewFixture.loginOperator("fmd_" + data.tag, data.permissions))
            var screen = openReview(ids)
            compare(child(screen, "reanalyseButton").visible, data.writes)
            compare(child(screen, "deleteButton").visible, data.writes)
            compare(child(screen, "saveButton").visible, data.writes)
            verify(child(screen, "exportButton").visible)
            compare(screen.reAnalyse(), data.writes)
            compare(screen.deleteDocument(), data.writes)
            var w = windows[windows.length - 1]
            if (data.writes) {
                var d = child(w, "confirmDocumentReAnalize")
                compare(d.plugin, FMD)
                compare(d.fromVideo, true)
                compare(d.study_modality, FMD.modalityTypeFMD())
                compare(d.document, screen.currentDocument)
                d.close()
                child(w, "confirmDocumentDeletionFromReview").close()
            }
            var before = reviewFixture.storedPictureSize(ids.documentId)
            tryVerify(function() { return screen.video.videoPlayer.videoResolution.width > 0 }, 10000)
            compare(screen.setPreview(), data.writes)
            var after = reviewFixture.storedPictureSize(ids.documentId)
            if (data.writes)
                verify(after.width > 0 && (after.width !== before.width || after.height !== before.height), after)
            else
                compare(after, before)
        }

        // The clip's frame shows what the analysis stored for it.
        function test_10_overlays() {
            var screen = openReview(fmdIds)
            var video = screen.video
            tryCompare(video.videoPlayer, "videoResolution", Qt.size(400, 300), 10000)
            tryVerify(function() { return video.workArea !== null && video.guiDiameterRoi !== null && video.guiDiameterRoi.visible }, 10000)
            compare(video.guiDiameterRoi.objectName, "roiRectangle")
            verify(video.workArea.diameterOverlay.pointList.length > 0)
            verify(video.workArea.diameterCalibrationLine.visible)
            compare(video.workArea.diameterCalibrationLine.value, 10)
            verify(video.workArea.dopplerRoi.visible)
            verify(video.workArea.dopplerOverlay.posPoints.length > 0)
            compare(video.workArea.dopplerOverlay.zeroLine.length, 2)
            verify(video.workArea.dopplerXCalibrationLine.visible)
            compare(video.workArea.dopplerYCalibrationLine.value, 2.5)
            compare(screen.modifiedDocument, false)
        }

        // Opened at 0 s, with no seek: the regions and calibration lines of the first frame sit
        // where the document stored them. The work area has no size until the first frame; here
        // that frame comes after the window is laid out (the clip is opened late), the order in
        // which nothing but the area's own size tells when it can be placed.
        function test_11_overlaysAtStart() {
            var ids = reviewFixture.make("FMD", true, false)
            verify(reviewFixture.moveClip(ids.studyId, true))
            var screen = openReview(ids)
            var video = screen.video
            tryVerify(function() { return video.width > 0 && video.workArea !== null }, 5000)
            wait(300)
            verify(!(video.videoPlayer.videoResolution.width > 0))
            verify(reviewFixture.moveClip(ids.studyId, false))
            video.open("")
            video.open(screen.currentDocument.fileUrl())
            tryCompare(video.videoPlayer, "videoResolution", Qt.size(400, 300), 10000)
            tryVerify(function() { return video.workArea.width === 400 && video.workArea.height === 300 }, 10000)
            wait(200)
            compare(video.player.realPosition, 0)
            var area = video.workArea
            var rois = [[video.guiDiameterRoi, screen.diameterRects.at(0)], [area.dopplerRoi, screen.dopplerRects.at(0)]]
            for (var i = 0; i < rois.length; ++i) {
                var item = rois[i][0], stored = rois[i][1]
                verify(item && item.visible, "region " + i)
                compare(item.roiPosition, stored.position, "region " + i)
                compare(item.roiSize, stored.size, "region " + i)
            }
            var lines = [[area.diameterCalibrationLine, screen.diameterCalibrationLines.at(0)],
                         [area.dopplerXCalibrationLine, screen.dopplerX_CalibrationLines.at(0)],
                         [area.dopplerYCalibrationLine, screen.dopplerY_CalibrationLines.at(0)]]
            for (var j = 0; j < lines.length; ++j) {
                var line = lines[j][0], want = lines[j][1]
                verify(line.visible, line.objectName)
                compare(Qt.point(line.x1, line.y1), want.p0, line.objectName)
                compare(Qt.point(line.x2, line.y2), want.p1, line.objectName)
            }
        }

        // A phase grip handled on one of the three graphs lights its copies on the other two; the
        // maximum-time guide and the shear baseline show their red copies while handled.
        function test_12_copiesHighlightTogether() {
            var screen = openReview(fmdIds)
            var graphs = screen.graphs
            var owners = [graphs.meanGraph, graphs.shearGraph, graphs.velocityGraph]
            function gripLine(graph, i) { return findChild(findChild(graph, "phaseGrip" + i), "guideLine") }
            function checkLit(lit, what) {
                for (var g = 0; g < owners.length; ++g)
                    for (var i = 0; i < 3; ++i) {
                        var red = Qt.colorEqual(gripLine(owners[g], i).color, "red")
                        compare(red, i === lit, what + ": graph " + owners[g].objectName + " grip " + i)
                    }
            }
            function handle(guide) { return findChild(guide, "guideLine") }

            // Guides first (enabled while no tool is on).
            var timeCopy = findChild(graphs.shearGraph, "maximumTimeCopy")
            compare(timeCopy.visible, false)
            var timeLine = handle(graphs.maximumTimeDiameterLine)
            mouseMove(timeLine, timeLine.width / 2, 20)
            tryVerify(function() { return graphs.maximumTimeDiameterLine.hovered })
            verify(timeCopy.visible)
            mouseMove(graphs.meanGraph, 2, 2)
            tryVerify(function() { return !timeCopy.visible })
            var shearGuides = findChild(graphs.shearGraph, "shearGuides")
            var baseline = shearGuides.baselineGuide
            var copy = findChild(graphs.shearGraph, "baseline2Guide")
            compare(copy.visible, false)
            mouseMove(handle(baseline), handle(baseline).width / 2, -2)
            tryVerify(function() { return baseline.hovered })
            verify(copy.visible)
            compare(copy.visualizeIntervals, [screen.timings[1], screen.timings[2]])
            mouseMove(graphs.meanGraph, 2, 2)

            child(screen, "timelineButton").clicked()
            checkLit(-1, "none handled")
            var line = gripLine(graphs.meanGraph, 1)
            mouseMove(line, line.width / 2, 20)
            tryVerify(function() { return graphs.activeGrip === 1 })
            checkLit(1, "END ISCHEMIA hovered on the diameter graph")
            mouseMove(graphs.meanGraph, 2, 2)
            tryVerify(function() { return graphs.activeGrip === -1 })
            checkLit(-1, "left")
            // Held on the shear graph: the diameter and velocity copies light.
            line = gripLine(graphs.shearGraph, 2)
            mousePress(line, line.width / 2, 20)
            verify(findChild(graphs.shearGraph, "phaseGrip2").pressed)
            checkLit(2, "END VASODILATION held on the shear graph")
            mouseRelease(line, line.width / 2, 20)
            // (A move over the line after the release puts it back in the window's hover list.)
            mouseMove(line, line.width / 2, 25)
            mouseMove(graphs.meanGraph, 2, 2)
            tryVerify(function() { return graphs.activeGrip === -1 })
            checkLit(-1, "released")
            compare(screen.intervalHolder.values, [30, 30, 180])
        }

        // The FMD document the analysis screen's end-to-end test saved (ctest runs that test
        // first and hands its data file over): the review shows its phases, curve, guides and
        // what the document class computes from it.
        function test_13_documentOfTheAnalysis() {
            var ids = reviewFixture.makeFromAnalysis()
            // Without it there is nothing to check: a failure, not a pass.
            verify(ids.documentId, "no document of the analysis test (ctest runs tst_fmd_analysis_qml first and "
                                   + "names its folder in LMV_FMD_REVIEW_FIXTURE)")
            var screen = openReview(ids)
            compare(screen.analysisMode, "FMD")
            var stored = reviewFixture.stored(ids.documentId)
            var b = ids.baseline, i = ids.ischemia, v = stored.vasodilationDuration
            compare(screen.intervalHolder.values, [b, i, v])
            compare(screen.timings, [b, b + i, b + i + v])
            compare(screen.modifiedDocument, false)
            checkAgainstClass(screen, ids, {}, "document of the analysis")
            fuzzyCompare(screen.fmd, stored.fmd, 1e-12)
            verify(Math.abs(screen.fmd - ids.dilation) < 0.005, "fmd " + screen.fmd)
            compare(child(screen.dataPanel, "fmdText").text, (screen.fmd * 100).toFixed(2) + " %")
            compare(rowValue(screen, "baselineRow"), screen.baselineDiameter.toFixed(3))
            compare(rowValue(screen, "maximumRow"), screen.maximumDiameter.toFixed(3))
            // The curve is the document's, over the clip; the guides over their phases.
            var graphs = screen.graphs
            compare(screen.meanDiameterData.length, screen.currentDocument.meanDiameter.length)
            compare(graphs.meanGraph.values, screen.meanDiameterData)
            tryCompare(graphs.meanGraph, "interval", Math.floor(ids.seconds), 10000)
            compare(graphs.baselineGuide.visualizeIntervals, [0, b])
            compare(screen.maximumWindow, [b + i, b + i + Math.min(120, v)])
            verify(screen.maximumTimeDiameter >= b + i && screen.maximumTimeDiameter <= b + i + v, screen.maximumTimeDiameter)
            compare(graphs.baselineGuide.visible, !screen.baselineFault)
            compare(graphs.maximumGuide.visible, !screen.maximumFault)
            compare(graphs.recoveryGuide.visible, !screen.recoveryFault)
            compare(graphs.lowerPanel.visible, screen.currentDocument.dopplerEnabled)
            verify(graphs.lowerPanel.visible)
            compare(screen.graphs.shearGraph.values, screen.shearPosData)
        }

        // With Timeline on the phase names show without the pointer over the graphs; with Cursor
        // on the lower graphs have their time tooltip too (the flow velocity's only once fully
        // shown, under its dark layer); the tag strip sits above the data panel and opens the
        // tag area.
        function test_14_toolsLayersAndTags() {
            var screen = openReview(fmdIds)
            var graphs = screen.graphs
            mouseMove(test, 2, 2)
            screen.setTool("showIntervalsGuides", true)
            var lit = fmdGlobalStyleColor()
            verify(Qt.colorEqual(graphs.meanGraph.timeLabelsColor, lit), "mean: " + graphs.meanGraph.timeLabelsColor)
            verify(Qt.colorEqual(graphs.shearGraph.timeLabelsColor, lit), "shear: " + graphs.shearGraph.timeLabelsColor)
            screen.setTool("showIntervalsGuides", false)
            verify(!Qt.colorEqual(graphs.meanGraph.timeLabelsColor, lit))

            screen.setTool("eyeAction", true)
            verify(child(graphs.shearGraph, "shearTooltip").enabled)
            screen.chooseLowerGraph(true)
            tryCompare(graphs.velocityGraph, "opacity", 1)
            verify(child(graphs.velocityGraph, "velocityTooltip").enabled)
            var layer = child(graphs.velocityGraph, "velocityLayer")
            verify(layer.visible)
            verify(Qt.colorEqual(layer.color, "black"))
            compare(layer.opacity, 0.6)
            screen.setTool("eyeAction", false)
            verify(!child(graphs.velocityGraph, "velocityTooltip").enabled)

            screen.tagsArea.selectedTags = [{ "id": 1, "name": "Left arm" }]
            var strip = screen.tagsDisplay
            tryVerify(function() { return strip.visible && strip.height > 0 })
            var top = strip.mapToItem(screen, 0, 0)
            var panel = screen.dataPanel.mapToItem(screen, 0, 0)
            verify(top.x >= graphs.mapToItem(screen, graphs.width, 0).x, "the strip lies over the graphs at x " + top.x)
            verify(top.y + strip.height <= panel.y + 1, "the strip is not above the data panel: " + top.y + " / " + panel.y)
            strip.clicked()
            tryVerify(function() { return screen.tagsArea.opened })
            screen.tagsArea.close()
        }
        function fmdGlobalStyleColor() { return "#CCCCCC" }

        // The pictures of scripts/show_fmd_reviews.sh.
        // Read on a worker: the window says it is opening the document, then the screen shows
        // what the document class computes, as when it is given loaded.
        function test_readAway() {
            var ids = reviewFixture.make("FMD", true, false)
            var w = openUnread(ids)
            var read = []
            w.documentRead.connect(function(d) { read.push(d.id) })
            verify(w.documentLoading)
            compare(w.reviewLoader.status, Loader.Null)
            var text = child(w.contentItem, "documentReadText")
            verify(text.visible)
            compare(text.text, "Opening the document...")
            tryCompare(w.reviewLoader, "status", Loader.Ready, 10000)
            var screen = w.reviewLoader.item
            verify(screen.bLoadedDocument)
            verify(!text.visible)
            compare(read, [ids.documentId])
            checkAgainstClass(screen, ids, {}, "read away")
            // The contours of every frame, each a list of points.
            verify(screen.diameterPoints.listSize() > 1000)
            verify(screen.diameterPoints.at(100).length > 10)
        }

        // A data file that cannot be read: the window says why and goes back; a damaged one: the
        // screen says the document holds no valid data.
        function test_readAwayFails() {
            var ids = reviewFixture.make("FMD", true, false)
            verify(reviewFixture.removeDataFile(ids.studyId, ids.documentId))
            var w = openUnread(ids)
            tryCompare(w, "documentFailure", "The document's data file could not be opened: No such file or directory", 10000)
            compare(w.reviewLoader.status, Loader.Null)
            var text = child(w.contentItem, "documentReadText")
            verify(text.visible)
            compare(text.text, "The document could not be opened.\n" + w.documentFailure)
            var closed = false
            w.closing.connect(function() { closed = true })
            child(w.contentItem, "documentReadBack").clicked()
            tryVerify(function() { return closed })
            windows.splice(windows.indexOf(w), 1) // a closed review window destroys itself

            var fmd = reviewFixture.make("FMD", true, false)
            verify(reviewFixture.cutDataFile(fmd.studyId, fmd.documentId))
            var other = openUnread(fmd)
            tryCompare(other.reviewLoader, "status", Loader.Ready, 10000)
            tryCompare(other.reviewLoader.item.invalidDataDialog, "opened", true)
            compare(other.documentFailure, "")
        }

        // The review's PDF report being written, the session's first, as the report writer starts
        // (review_report_writing.png).
        function test_zz_reportWritingPicture() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_first_report.sh")
            reviewFixture.setFlag("SUCCESSFUL_EXPORT_DIALOG", true)
            var screen = openReview(fmdIds)
            reviewFixture.answerFileDialog(reviewFixture.tempFile("review report.pdf"))
            screen.startExport("pdf")
            // Once the dialog has faded in.
            wait(450)
            verify(findChild(screen, "reportProgress").visible)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_report_writing.png")
            tryCompare(screen.exportDoneDialog, "opened", true, 20000)
            screen.exportDoneDialog.close()
        }

        function test_zz_pictures() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_fmd_reviews.sh")
            var folder = reviewFixture.shotFolder
            reviewFixture.setFlag("TESMIRA_PRESSURE_IN_FMD", true)
            var screen = openReview(reviewFixture.make("FMD", true, false))
            tryCompare(screen.video.videoPlayer, "videoResolution", Qt.size(400, 300), 10000)
            screen.player.seekTo(100)
            screen.tagsArea.selectedTags = [{ "id": 1, "name": "Left arm" }, { "id": 2, "name": "Fasting" }]
            wait(1500)
            grabImage(screen).save(folder + "/fmd_review.png")
            // The flow velocity under its layer, with the Cursor tool's tooltip.
            screen.chooseLowerGraph(true)
            screen.setTool("eyeAction", true)
            tryCompare(screen.graphs.velocityGraph, "opacity", 1)
            var velocity = screen.graphs.velocityGraph
            mouseMove(velocity, velocity.width * 0.45, velocity.height / 2)
            wait(300)
            grabImage(screen).save(folder + "/fmd_review_velocity.png")
            screen.setTool("eyeAction", false)
            screen.chooseLowerGraph(false)
            // A cut through the maximum with the Cut tool on.
            child(screen.graphs, "cutButton").clicked()
            cut(screen, 95, 105)
            wait(300)
            grabImage(screen).save(folder + "/fmd_review_cut.png")
            child(screen.graphs, "cutButton").clicked()
            // The maximum time dragged later, still held: its label, the red copy and the area up to it.
            var guide = screen.graphs.maximumTimeDiameterLine
            var line = findChild(guide, "guideLine")
            var graph = screen.graphs.meanGraph
            mousePress(line, line.width / 2, 20)
            mouseMove(line, line.width / 2 + graph.timeToPx(140) - graph.timeToPx(screen.maximumTimeDiameter), 20, 10)
            wait(300)
            grabImage(screen).save(folder + "/fmd_review_guide.png")
            mouseRelease(line, line.width / 2, 20)
            // END ISCHEMIA held on the shear graph: its copy lit on the diameter graph.
            child(screen.graphs, "timelineButton").clicked()
            var grip = findChild(findChild(screen.graphs.shearGraph, "phaseGrip1"), "guideLine")
            mousePress(grip, grip.width / 2, 20)
            wait(300)
            grabImage(screen).save(folder + "/fmd_review_grips.png")
            mouseRelease(grip, grip.width / 2, 20)
            child(screen.graphs, "timelineButton").clicked()
            // The pressure editor refusing 120 / 130.
            var panel = screen.dataPanel.pressurePanel
            mouseClick(child(panel, "diastolicValue"))
            var dia = child(panel, "diastolicField")
            mouseClick(dia)
            dia.selectAll()
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            keyClick("1"); keyClick("3"); keyClick("0")
            wait(300)
            grabImage(screen).save(folder + "/fmd_review_pressure.png")
            // "Set this image as preview" while the editor holds them: refused with the reason.
            compare(screen.setPreview(), false)
            wait(500)
            grabImage(screen.Window.window.contentItem).save(folder + "/fmd_review_preview_refused.png")
            child(screen, "saveFailedDialog").close()
            var gtn = openReview(reviewFixture.make("GTN", true, false))
            tryCompare(gtn.video.videoPlayer, "videoResolution", Qt.size(400, 300), 10000)
            child(gtn.graphs, "timelineButton").clicked()
            wait(1500)
            grabImage(gtn).save(folder + "/gtn_review.png")
            var off = openReview(noDopplerIds)
            tryCompare(off.video.videoPlayer, "videoResolution", Qt.size(400, 300), 10000)
            wait(1000)
            grabImage(off).save(folder + "/fmd_review_nodoppler.png")
            // Opened from the archive: the window says so while the document is read and its screen
            // made, then shows the screen.
            var opening = openUnread(reviewFixture.make("FMD", true, false))
            wait(100)
            grabImage(opening.contentItem).save(folder + "/fmd_review_opening.png")
            tryCompare(opening.reviewLoader, "status", Loader.Ready, 10000)
            tryCompare(opening.reviewLoader.item.video.videoPlayer, "videoResolution", Qt.size(400, 300), 10000)
            wait(1000)
            grabImage(opening.contentItem).save(folder + "/fmd_review_opened.png")
            // Opened from the archive on a document whose data file is gone: the window says why.
            var lost = reviewFixture.make("FMD", true, false)
            verify(reviewFixture.removeDataFile(lost.studyId, lost.documentId))
            var unread = openUnread(lost)
            tryVerify(function() { return unread.documentFailure !== "" }, 10000)
            wait(300)
            grabImage(unread.contentItem).save(folder + "/fmd_review_unreadable.png")
        }
    }
}
