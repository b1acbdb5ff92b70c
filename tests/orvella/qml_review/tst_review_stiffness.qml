import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15

// The stiffness-and-IMT review on a document saved through its class and the archive, over the
// synthetic carotid clip: every edit (a cycle off and on, IMT cuts with undo and redo, Restore, a
// typed pressure) leaves the document's results equal to what the document class computes from the
// stored document with the same edits; Save stores them; exports of unsaved edits write them.
Item {
    id: test
    width: 1024
    height: 768

    property var windows: []

    TestCase {
        name: "CarotidStiffnessReview"
        when: windowShown

        property var ids: null
        // The stored pulses: diastoles at 1, 2, 3 and 4 s, the last cycle open.
        readonly property real endTime: 4.96

        function initTestCase() {
            ids = reviewFixture.makeStiffness()
            verify(ids.documentId > 0)
        }

        function cleanup() {
            for (var i = 0; i < windows.length; ++i)
                if (windows[i])
                    windows[i].destroy()
            windows = []
            reviewFixture.clearFlags()
            reviewFixture.exec("DROP TRIGGER IF EXISTS full")
            verify(reviewFixture.loginAdmin())
        }

        function openReview(documentIds) {
            var study = reviewFixture.loadStudy(documentIds.studyId)
            var doc = reviewFixture.loadDocument(study, documentIds.documentId)
            verify(doc)
            var component = Qt.createComponent("qrc:/qml/ReviewWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            var w = component.createObject(test, {
                "currentFile": CAR.getPluginReviewQMLFile(doc.getDocumentType()), "currentStudy": study,
                "currentPlugin": CAR, "currentDocument": doc, "bFromArchive": true })
            windows.push(w)
            w.show()
            w.requestActivate()
            tryCompare(w.reviewLoader, "status", Loader.Ready)
            var screen = w.reviewLoader.item
            tryVerify(function() { return screen.bLoadedDocument }, 5000)
            // The pressures placed, one under the other: rows made with the document are placed when
            // the window next draws, and a click before that lands on whichever row lies on top.
            var panel = screen.dataPanel.pressurePanel
            tryVerify(function() {
                var sys = findChild(panel, "systolicValue"), dia = findChild(panel, "diastolicValue")
                return sys && dia && dia.mapToItem(null, 0, 0).y >= sys.mapToItem(null, 0, sys.height).y
            }, 5000, "the pressures laid out")
            return screen
        }

        function child(item, name) {
            var c = findChild(item, name)
            verify(c, name)
            return c
        }

        // The document on screen against the class's own computation from the stored document.
        function checkResults(screen, pulses, imtEditing, systolic, diastolic, what) {
            var want = reviewFixture.expected(ids.documentId, pulses, imtEditing, systolic, diastolic)
            var have = reviewFixture.state(screen.currentDocument)
            verify(Object.keys(want).length > 10, what)
            for (var key in want) {
                if (typeof want[key] === "number")
                    fuzzyCompare(have[key], want[key], Math.abs(want[key]) * 1e-12, what + ": " + key)
                else
                    compare(JSON.stringify(have[key]), JSON.stringify(want[key]), what + ": " + key)
            }
            return have
        }

        function clickCycle(screen, t) {
            var graph = screen.diameterGraph
            mouseClick(child(screen, "cycleArea"), graph.timeToPx(t), graph.height / 2)
        }

        function cutImt(screen, from, to) {
            var graph = screen.imtGraph
            var y = graph.height / 2
            mousePress(graph, graph.timeToPx(from), y)
            mouseMove(graph, graph.timeToPx((from + to) / 2), y, 10, Qt.LeftButton)
            mouseMove(graph, graph.timeToPx(to), y, 10, Qt.LeftButton)
            mouseRelease(graph, graph.timeToPx(to), y, Qt.LeftButton)
        }

        function test_1_loadsTheDocument() {
            var screen = openReview(ids)
            compare(screen.title, "Stiffness and IMT - Review")
            compare(screen.pulses.length, 4)
            compare(screen.endTime, endTime)
            // The open cycle is drawn to the end of the window.
            compare(screen.visualizedPulseIntervals[3], [4.0, endTime])
            compare(screen.visualizedIntervalsIndices, [0, 1, 2, 3])
            compare(screen.instantDiameterData.length, screen.currentDocument.instantDiameter.length)
            compare(screen.noValidHeartCycles || screen.fewValidHeartCycles, false)
            compare(screen.noValidImtValues || screen.fewValidImtValues, false)
            compare(screen.modifiedDocument, false)
            var stored = reviewFixture.stored(ids.documentId)
            compare(child(child(screen, "dataPanel"), "meanImtText").text, stored.meanImt.toFixed(3))
            compare(child(child(screen, "stdImt"), "value").text, stored.stdImt.toFixed(3))
            compare(child(child(screen, "stiffness"), "value").text, stored.stiffness.toFixed(3))
            // The clip and its overlays.
            tryCompare(screen.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            tryVerify(function() { return screen.guiDiameterRoi !== null && screen.guiDiameterRoi.visible }, 10000)
            verify(screen.workArea.overlayLI.pointList.length > 0)
            verify(screen.workArea.calibrationLine.visible)
            compare(screen.workArea.calibrationLine.value, 10)
        }

        // A cycle switched off and on again in Cut mode, and the open last cycle.
        function test_2_cycles() {
            var screen = openReview(ids)
            var pulses = screen.pulses
            clickCycle(screen, 2.5)
            compare(screen.pulses[1][3], true, "nothing happens outside Cut mode")
            screen.setCut(true)
            clickCycle(screen, 2.5)
            compare(screen.pulses[1][3], false)
            compare(screen.instantDiameterData.valueAt(2.5), screen.instantDiameterData.nullValue())
            verify(screen.instantDiameterData.valueAt(3.0) !== screen.instantDiameterData.nullValue(), "end frame kept")
            compare(screen.visualizedIntervalsIndices, [0, 2, 3])
            verify(screen.modifiedDocument)
            checkResults(screen, screen.pulses, [], 120, 80, "cycle 1 off")

            clickCycle(screen, 2.5)
            compare(screen.pulses, pulses)
            compare(screen.instantDiameterData.valueAt(2.5), screen.currentDocument.instantDiameter.valueAt(2.5))
            checkResults(screen, pulses, [], 120, 80, "cycle 1 on again")

            // After the open cycle's peak, up to the end of the window.
            clickCycle(screen, 4.7)
            compare(screen.pulses[3][3], false)
            compare(screen.instantDiameterData.valueAt(4.7), screen.instantDiameterData.nullValue())
            checkResults(screen, screen.pulses, [], 120, 80, "open cycle off")
            clickCycle(screen, 1.2)
            clickCycle(screen, 3.4)
            compare(screen.pulses.filter(function(p) { return p[3] }).length, 1)
            verify(screen.fewValidHeartCycles)
            verify(child(screen, "cyclesAlert").visible)
            verify(Qt.colorEqual(child(screen, "cyclesAlert").tint, "yellow"))
            clickCycle(screen, 2.2)
            verify(screen.noValidHeartCycles)
            verify(Qt.colorEqual(child(screen, "cyclesAlert").tint, "red"))
            compare(child(child(screen, "distension"), "value").text, "-.---")
            checkResults(screen, screen.pulses, [], 120, 80, "no cycle left")
        }

        // The heart-cycle warning beside the elastic parameters counts the cycles the results rest
        // on (a diameter at start and peak), not the cycles switched on: four cycles on, of which
        // 0 to 3 were measured at their peak. Switching a measured one off counts one fewer.
        function test_2b_cycleWarningCountsTheCyclesUsed_data() {
            var none = ["ATTENTION: no valid heart cycles.", "The report does not contain stiffness values."]
            var few = ["ATTENTION: less than three heart cycles.", "The quality of the stiffness analysis may be poor."]
            return [
                { tag: "no valid cycle", valid: 0, alert: none, tint: "red", stiffness: false },
                { tag: "one valid cycle", valid: 1, alert: few, tint: "yellow", stiffness: true },
                { tag: "two valid cycles", valid: 2, alert: few, tint: "yellow", stiffness: true },
                { tag: "three valid cycles", valid: 3, alert: null, stiffness: true }
            ]
        }
        function test_2b_cycleWarningCountsTheCyclesUsed(data) {
            var screen = openReview(reviewFixture.makeStiffnessWithCycles(data.valid))
            compare(screen.pulses.filter(function(p) { return p[3] }).length, 4)
            compare(screen.validHeartCycles, data.valid)
            var alert = child(screen, "cyclesAlert")
            compare(alert.visible, data.alert !== null)
            if (data.alert !== null) {
                compare([alert.message, alert.content], data.alert)
                verify(Qt.colorEqual(alert.tint, data.tint))
            }
            compare(child(child(screen, "stiffness"), "value").text !== "-.---", data.stiffness)
            if (data.valid === 0)
                return
            // The last cycle, the open one, is always measured.
            screen.setCut(true)
            clickCycle(screen, 4.7)
            compare(screen.validHeartCycles, data.valid - 1)
            compare(screen.noValidHeartCycles, data.valid === 1)
            compare(screen.fewValidHeartCycles, data.valid === 2 || data.valid === 3)
        }

        // IMT cuts with undo and redo, then Restore brings back every cycle and the whole curve.
        function test_3_cutsUndoRedoRestore() {
            var screen = openReview(ids)
            var pulses = screen.pulses
            screen.setCut(true)
            cutImt(screen, 1.5, 2.0)
            compare(screen.imtGraph.getAppliedHistory().length, 1)
            var first = screen.imtGraph.getAppliedHistory()
            checkResults(screen, pulses, first, 120, 80, "one cut")
            cutImt(screen, 3.0, 3.6)
            var both = screen.imtGraph.getAppliedHistory()
            compare(both.length, 2)
            checkResults(screen, pulses, both, 120, 80, "two cuts")
            mouseClick(child(screen, "undoButton"))
            compare(screen.imtGraph.getAppliedHistory(), first)
            checkResults(screen, pulses, first, 120, 80, "undo")
            verify(child(screen, "redoButton").enabled)
            mouseClick(child(screen, "redoButton"))
            compare(screen.imtGraph.getAppliedHistory(), both)
            checkResults(screen, pulses, both, 120, 80, "redo")
            clickCycle(screen, 3.5)
            compare(screen.pulses[2][3], false)
            mouseClick(child(screen, "restoreButton"))
            compare(screen.imtGraph.getAppliedHistory(), [])
            compare(screen.pulses, pulses)
            compare(screen.instantDiameterData.valueAt(3.5), screen.currentDocument.instantDiameter.valueAt(3.5))
            compare(screen.imtData.valueAt(1.8), screen.currentDocument.imt.valueAt(1.8))
            checkResults(screen, pulses, [], 120, 80, "restore")
        }

        // With IMT left for less than 3 s of the window, the yellow "few valid IMT values" icon.
        function test_3b_fewImtValues() {
            var screen = openReview(ids)
            screen.setCut(true)
            cutImt(screen, 1.0, 2.6)
            verify(screen.fewValidImtValues)
            compare(screen.noValidImtValues, false)
            var icon = child(screen, "imtAlert")
            verify(icon.visible)
            verify(Qt.colorEqual(icon.tint, "yellow"))
            compare(icon.message, "ATTENTION: few valid IMT values.")
            // With the reason: the recording had more, the cuts left less than 3 s.
            verify(icon.content.indexOf("left after the cuts") >= 0, icon.content)
            checkResults(screen, screen.pulses, screen.imtGraph.getAppliedHistory(), 120, 80, "few IMT")
        }

        // A systolic pressure of 250 is refused (Save disabled) and Cancel restores 120/80; the
        // results follow every key.
        function test_4_typedPressure() {
            var screen = openReview(ids)
            var panel = screen.dataPanel.pressurePanel
            mouseClick(child(panel, "systolicValue"))
            verify(panel.editing)
            var field = child(panel, "systolicField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick("2")
            keyClick("5")
            keyClick("0")
            compare(field.text, "250")
            compare(screen.currentDocument.systolicPressure, 250)
            compare(panel.sysValid, false)
            compare(child(panel, "savePressureButton").enabled, false)
            verify(child(panel, "bpAlert").visible)
            checkResults(screen, screen.pulses, [], 250, 80, "systolic 250")
            mouseClick(child(panel, "cancelButton"))
            compare(panel.editing, false)
            compare(screen.currentDocument.systolicPressure, 120)
            compare(screen.currentDocument.diastolicPressure, 80)
            checkResults(screen, screen.pulses, [], 120, 80, "cancel")
            compare(screen.modifiedDocument, false)

            mouseClick(child(panel, "diastolicValue"))
            var dia = child(panel, "diastolicField")
            dia.forceActiveFocus()
            dia.selectAll()
            keyClick("9")
            keyClick("0")
            compare(screen.currentDocument.diastolicPressure, 90)
            verify(child(panel, "savePressureButton").enabled)
            mouseClick(child(panel, "savePressureButton"))
            compare(panel.editing, false)
            verify(panel.modified_pressure)
            verify(screen.modifiedDocument)
            checkResults(screen, screen.pulses, [], 120, 90, "diastolic 90")

            // Return in a field confirms as Save does, and only pressures Save would take.
            mouseClick(child(panel, "systolicValue"))
            var sys = child(panel, "systolicField")
            sys.forceActiveFocus()
            sys.selectAll()
            keyClick("2")
            keyClick("5")
            keyClick("0")
            keyClick(Qt.Key_Return)
            verify(panel.editing, "a refused pressure is not confirmed")
            sys.selectAll()
            keyClick("1")
            keyClick("2")
            keyClick("5")
            keyClick(Qt.Key_Return)
            verify(!panel.editing)
            compare(screen.currentDocument.systolicPressure, 125)
        }

        // The editor's keys, as every pressure editor's: Tab goes from the systolic value to the
        // diastolic one and back; Return on a systolic value with the diastolic one empty goes on
        // to it, and Return on a pair Save takes saves it.
        function test_4a_pressureKeys() {
            var screen = openReview(ids)
            var panel = screen.dataPanel.pressurePanel
            mouseClick(child(panel, "systolicValue"))
            var sys = child(panel, "systolicField")
            var dia = child(panel, "diastolicField")
            sys.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(dia.activeFocus, "Tab goes to the diastolic value")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(sys.activeFocus, "Shift+Tab goes back")
            keyClick(Qt.Key_Tab)
            dia.selectAll()
            keyClick(Qt.Key_Backspace)
            compare(screen.currentDocument.diastolicPressure, 0)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            sys.selectAll()
            keyClick("1")
            keyClick("2")
            keyClick("5")
            keyClick(Qt.Key_Return)
            verify(panel.editing)
            verify(dia.activeFocus, "Return goes on to the empty diastolic value")
            keyClick("8")
            keyClick("5")
            keyClick(Qt.Key_Return)
            verify(!panel.editing)
            compare(screen.currentDocument.systolicPressure, 125)
            compare(screen.currentDocument.diastolicPressure, 85)
        }

        // A click on a value opens the editor with that value's box taking the keys, its text
        // selected: what is typed at once replaces it. Tab and Shift+Tab select the other box's
        // text, so "75" typed there makes 75, not "8075".
        function test_4b_clickGivesTheKeys_data() {
            return [
                { tag: "systolic clicked", clicked: "systolicValue", first: "systolicField", typed: "125",
                  then: "diastolicField", thenTyped: "75", want: [125, 75] },
                { tag: "diastolic clicked", clicked: "diastolicValue", first: "diastolicField", typed: "75",
                  then: "systolicField", thenTyped: "125", want: [125, 75] }
            ]
        }
        function test_4b_clickGivesTheKeys(data) {
            var screen = openReview(ids)
            var panel = screen.dataPanel.pressurePanel
            // As when the operator clicks: in the review window, active.
            tryVerify(function() { return panel.Window.window.active }, 5000, "the review window is active")
            mouseClick(child(panel, data.clicked))
            verify(panel.editing)
            var first = child(panel, data.first), then = child(panel, data.then)
            verify(first.activeFocus, "the clicked value's box takes the keys")
            compare(first.selectedText, first.text)
            for (var c of data.typed)
                keyClick(c)
            compare(first.text, data.typed)
            for (var tab of [{ key: Qt.Key_Tab, modifiers: Qt.NoModifier }, { key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier }]) {
                keyClick(tab.key, tab.modifiers)
                verify(then.activeFocus, "Tab goes to the other box")
                compare(then.selectedText, then.text)
                verify(then.text !== "")
                keyClick(tab.key, tab.modifiers)
                verify(first.activeFocus, "and back")
                compare(first.selectedText, data.typed)
            }
            keyClick(Qt.Key_Tab)
            for (var d of data.thenTyped)
                keyClick(d)
            compare(then.text, data.thenTyped)
            compare([screen.currentDocument.systolicPressure, screen.currentDocument.diastolicPressure], data.want)
            keyClick(Qt.Key_Return)
            verify(!panel.editing)
            compare([screen.currentDocument.systolicPressure, screen.currentDocument.diastolicPressure], data.want)
        }

        // Pictures for scripts/show_pressure_editors.sh: the editor opened by a click on the
        // systolic value, its text selected for the keys; then Tab, the diastolic text selected.
        function test_zz_pressureClickPicture() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_pressure_editors.sh")
            var screen = openReview(ids)
            var panel = screen.dataPanel.pressurePanel
            tryVerify(function() { return panel.Window.window.active }, 5000, "the review window is active")
            mouseClick(child(panel, "systolicValue"))
            verify(child(panel, "systolicField").activeFocus)
            wait(300)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_pressure_opened.png")
            keyClick(Qt.Key_Tab)
            verify(child(panel, "diastolicField").activeFocus)
            wait(300)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_pressure_tab.png")
            panel.cancelEditing()
        }

        // Picture for scripts/show_pressure_editors.sh: Return on the systolic value with the
        // diastolic one empty has gone on to it.
        function test_zz_pressureKeysPicture() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_pressure_editors.sh")
            var screen = openReview(ids)
            var panel = screen.dataPanel.pressurePanel
            mouseClick(child(panel, "diastolicValue"))
            var dia = child(panel, "diastolicField")
            dia.forceActiveFocus()
            dia.selectAll()
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            keyClick(Qt.Key_Return)
            verify(dia.activeFocus)
            wait(300)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_pressure_return.png")
            panel.cancelEditing()
        }

        // Diastolic above systolic: the icon is red in view mode and yellow while editing, its
        // message framed yellow either way (a warning, not a missing value).
        function test_4b_illogicalPressureMessage() {
            var screen = openReview(ids)
            var panel = screen.dataPanel.pressurePanel
            screen.currentDocument.systolicPressure = 90
            screen.currentDocument.diastolicPressure = 110
            compare(panel.alert, "illogical")
            var icon = child(panel, "bpAlert")
            var message = child(icon, "warningMessage")
            verify(icon.visible)
            verify(Qt.colorEqual(icon.tint, "red"))
            mouseMove(screen, 5, 300, 10)
            mouseMove(icon, 8, 8, 10)
            tryVerify(function() { return message.visible })
            compare(message.message, "ATTENTION: Diastolic pressure is greater than systolic pressure")
            verify(Qt.colorEqual(message.accentColor, "yellow"), String(message.accentColor))
            mouseClick(child(panel, "systolicValue"))
            verify(panel.editing)
            verify(Qt.colorEqual(icon.tint, "yellow"))
            verify(Qt.colorEqual(message.accentColor, "yellow"))
            mouseClick(child(panel, "cancelButton"))
            // Missing values stay red.
            screen.currentDocument.systolicPressure = 0
            compare(panel.alert, "missing")
            verify(Qt.colorEqual(message.accentColor, "red"))
        }

        // Exports of unsaved edits write them; Save stores them and a reload shows them.
        function test_5_exportsAndSave() {
            var screen = openReview(ids)
            screen.setCut(true)
            clickCycle(screen, 1.5)
            cutImt(screen, 2.0, 2.5)
            var want = checkResults(screen, screen.pulses, screen.imtGraph.getAppliedHistory(), 120, 80, "edits")
            var before = reviewFixture.stored(ids.documentId)
            verify(Math.abs(want.meanImt - before.meanImt) > 1e-4, "the cut changes the mean IMT")

            var results = reviewFixture.tempFile("stiffness_results.csv")
            reviewFixture.answerFileDialog(results)
            screen.startExport("csv")
            tryVerify(function() { return reviewFixture.readFile(results) !== "" })
            var text = reviewFixture.readFile(results)
            verify(text.indexOf(want.meanDiameter.toFixed(2)) >= 0, text)
            verify(text.indexOf(want.meanImt.toFixed(3)) >= 0, text)
            var data = reviewFixture.tempFile("stiffness_data.csv")
            reviewFixture.answerFileDialog(data)
            screen.startExport("dataCsv")
            tryVerify(function() { return reviewFixture.readFile(data) !== "" })
            // Only the cycles left on are listed.
            var lines = reviewFixture.readFile(data).split("\n")
            var header = lines.indexOf("Diastolic Diameter [mm],Systolic Diameter [mm]")
            verify(header >= 0, lines.slice(0, 12).join("|"))
            verify(lines[header + 3] !== "")
            compare(lines[header + 4], "")
            compare(reviewFixture.stored(ids.documentId).pulses, before.pulses, "exports save nothing")

            verify(screen.saveClicked())
            compare(screen.modifiedDocument, false)
            var stored = reviewFixture.stored(ids.documentId)
            compare(JSON.stringify(stored.pulses), JSON.stringify(screen.pulses))
            compare(JSON.stringify(stored.imtEditing), JSON.stringify(screen.imtGraph.getAppliedHistory()))
            fuzzyCompare(stored.meanDiameter, want.meanDiameter, 1e-12)
            fuzzyCompare(stored.distension, want.distension, 1e-12)
            fuzzyCompare(stored.meanImt, want.meanImt, 1e-12)

            // Reloaded, the edits are back on screen.
            var again = openReview(ids)
            compare(again.pulses[0][3], false)
            compare(again.imtGraph.getAppliedHistory().length, 1)
            compare(again.instantDiameterData.valueAt(1.5), again.instantDiameterData.nullValue())
            compare(again.modifiedDocument, false)
        }

        // With another change pending, Save refuses while the pressure editor holds a value it
        // refuses (250 mmHg never reaches the archive) and says why; a save the archive refuses
        // keeps every change unsaved with the reason, flashes nothing and, from the leaving
        // question, stays on the screen.
        function test_5b_refusedAndFailedSaves() {
            var screen = openReview(ids)
            var before = reviewFixture.stored(ids.documentId)
            screen.setCut(true)
            clickCycle(screen, 2.5)
            verify(screen.modifiedDocument)
            var panel = screen.dataPanel.pressurePanel
            mouseClick(child(panel, "systolicValue"))
            var field = child(panel, "systolicField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick("2")
            keyClick("5")
            keyClick("0")
            compare(screen.currentDocument.systolicPressure, 250)
            verify(child(screen, "saveButton").enabled)
            mouseClick(child(screen, "saveButton"))
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true)
            compare(failed.text, "The blood pressures being typed are not valid. Correct them or cancel their editing before saving.")
            compare(reviewFixture.stored(ids.documentId).systolicPressure, before.systolicPressure)
            compare(JSON.stringify(reviewFixture.stored(ids.documentId).pulses), JSON.stringify(before.pulses))
            verify(screen.modifiedDocument)
            failed.close()
            tryCompare(failed, "visible", false)
            mouseClick(child(panel, "cancelButton"))
            compare(screen.currentDocument.systolicPressure, 120)

            verify(reviewFixture.exec("CREATE TRIGGER full BEFORE UPDATE ON documents BEGIN "
                                      + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            verify(!screen.saveClicked())
            tryCompare(failed, "visible", true)
            compare(failed.text, "The document was not saved.\nThe archive could not be written: database or disk is full")
            compare(child(screen, "diameterSaved").opacity, 0)
            verify(screen.modifiedDocument)
            verify(child(screen, "saveButton").enabled)
            failed.close()
            tryCompare(failed, "visible", false)
            screen.backClicked()
            var question = child(screen, "unsavedChangesDialog")
            tryCompare(question, "visible", true)
            question.save()
            tryCompare(failed, "visible", true)
            verify(!screen.windowClosingEnabled)
            verify(screen.modifiedDocument)
            failed.close()
            verify(reviewFixture.exec("DROP TRIGGER full"))
            compare(JSON.stringify(reviewFixture.stored(ids.documentId).pulses), JSON.stringify(before.pulses))

            verify(screen.saveClicked())
            verify(!screen.modifiedDocument)
            compare(JSON.stringify(reviewFixture.stored(ids.documentId).pulses), JSON.stringify(screen.pulses))
        }

        // "Set this image as preview" writes the picture: only for an operator who may write.
        function test_6_preview() {
            var screen = openReview(ids)
            tryCompare(screen.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            compare(reviewFixture.storedPictureSize(ids.documentId), Qt.size(80, 65))
            verify(screen.setPreview())
            compare(reviewFixture.storedPictureSize(ids.documentId), Qt.size(320, 260))
            windows.pop().destroy()
            verify(reviewFixture.loginOperator("car_stiffness_reader", 4))
            var reader = openReview(ids)
            compare(reader.setPreview(), false)
        }

        // "Set this image as preview" saves the document: while the pressure editor holds 250 mmHg
        // it refuses as Save does, with the reason, and a preview the archive refuses says why;
        // neither stores anything.
        function test_6b_previewRefusedLikeSave() {
            var screen = openReview(ids)
            tryCompare(screen.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            var before = reviewFixture.stored(ids.documentId)
            var picture = reviewFixture.storedPictureSize(ids.documentId)
            var panel = screen.dataPanel.pressurePanel
            mouseClick(child(panel, "systolicValue"))
            var field = child(panel, "systolicField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick("2")
            keyClick("5")
            keyClick("0")
            compare(screen.currentDocument.systolicPressure, 250)
            compare(screen.setPreview(), false)
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true)
            compare(failed.text, "The blood pressures being typed are not valid. Correct them or cancel their editing before saving.")
            compare(reviewFixture.stored(ids.documentId).systolicPressure, before.systolicPressure)
            fuzzyCompare(reviewFixture.stored(ids.documentId).stiffness, before.stiffness, 1e-12)
            failed.close()
            tryCompare(failed, "visible", false)
            mouseClick(child(panel, "cancelButton"))

            verify(reviewFixture.exec("CREATE TRIGGER full BEFORE UPDATE ON documents BEGIN "
                                      + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            compare(screen.setPreview(), false)
            tryCompare(failed, "visible", true)
            compare(failed.text, "The document was not saved.\nThe archive could not be written: database or disk is full")
            compare(reviewFixture.storedPictureSize(ids.documentId), picture)
        }

        // Tags the archive refuses at Save: nothing is stored, the screen stays unsaved and says
        // why; the next Save stores the document with its tags.
        function test_6c_tagsRefusedAtSave() {
            var screen = openReview(ids)
            var links = reviewFixture.count("SELECT COUNT(*) FROM documents_tags WHERE document_id = " + ids.documentId)
            screen.tagsArea.addTag({ id: -2, name: "Anterior Right" })
            verify(screen.modified_tags)
            verify(reviewFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents_tags BEGIN "
                                      + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            verify(!screen.saveClicked())
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true)
            compare(failed.text, "The document was not saved.\nThe tags could not be stored. "
                                 + "The archive could not be written: database or disk is full")
            verify(screen.modified_tags)
            verify(screen.modifiedDocument)
            verify(child(screen, "saveButton").enabled)
            compare(reviewFixture.count("SELECT COUNT(*) FROM documents_tags WHERE document_id = " + ids.documentId), links)
            failed.close()
            verify(reviewFixture.exec("DROP TRIGGER full"))
            verify(screen.saveClicked())
            verify(!screen.modifiedDocument)
            compare(reviewFixture.count("SELECT COUNT(*) FROM documents_tags WHERE tag_id = -2 AND document_id = "
                                        + ids.documentId), 1)
        }

        // A reader who changed a value and goes back is offered no Save: the question says why
        // and offers Discard and No; Save from elsewhere says why too. Discard leaves.
        function test_6d_readerLeavesAChangedReview() {
            verify(reviewFixture.loginOperator("car_stiffness_reader", 4))
            var screen = openReview(ids)
            screen.setCut(true)
            clickCycle(screen, 2.5)
            verify(screen.modifiedDocument)
            verify(!screen.saveClicked())
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true)
            compare(failed.text, "Your account may only read the archive: documents cannot be saved.")
            failed.close()
            tryCompare(failed, "visible", false)
            screen.backClicked()
            var question = child(screen, "unsavedChangesDialog")
            tryCompare(question, "visible", true)
            verify(!question.hasSave)
            verify(question.hasDiscard && question.hasNo)
            compare(question.text, "Your account may only read the archive: documents cannot be saved.\n"
                                   + "Do you want to discard the changes made to the document?")
            question.discard()
            verify(screen.windowClosingEnabled)
            verify(!screen.modifiedDocument)
        }

        // A corrupted document: pressures INT_MAX and INT_MIN, calibration lines and centres that
        // are no lines or points on every frame, NaN, infinite and absurdly large results. Each
        // shows as missing, and no frame raises an error.
        // The tags chosen for the document show over the video, clear of both graphs and their
        // titles, and still open the tag area.
        function test_6e_tagsOverTheVideo() {
            var screen = openReview(ids)
            screen.tagsArea.selectedTags = [{ id: -2, name: "Anterior Right" }, { id: -3, name: "Posterior Left" }]
            var chips = screen.tagsDisplay
            tryVerify(function() { return chips.visible && chips.height > 0 })
            var c = chips.mapToItem(screen, 0, 0)
            var graphs = child(screen, "graphsColumn")
            var g = graphs.mapToItem(screen, 0, 0)
            verify(c.x >= g.x + graphs.width || c.y >= g.y + graphs.height,
                   "the chips at " + c.x + "," + c.y + " lie over the graphs")
            var video = screen.videoPlayer
            var v = video.mapToItem(screen, 0, 0)
            verify(c.x >= v.x && c.y >= v.y && c.x + chips.width <= v.x + video.width
                   && c.y + chips.height <= v.y + video.height, "the chips lie outside the video")
            chips.clicked()
            tryVerify(function() { return screen.tagsArea.opened })
            screen.tagsArea.close()
        }

        function test_8_storedValuesAtTheEdges() {
            var edges = reviewFixture.makeStiffnessAtTheEdges()
            verify(edges.documentId > 0)
            var screen = openReview(edges)
            var warningsBefore = qmlWarnings.count
            var want = { "minImt": "-.---", "maxImt": "-.---", "stdImt": "-.---", "meanDiameter": "-.--",
                         "distension": "-.---", "distensibility": "-.--", "stiffness": "-.---",
                         "youngsModulus": "-.-", "calibration": "-.--" }
            for (var name in want)
                compare(child(child(screen, name), "value").text, want[name], name)
            compare(child(child(screen, "dataPanel"), "meanImtText").text, "-.---")
            var pressures = child(screen, "pressurePanel")
            compare(pressures.systolic, 2147483647)
            verify(!JSON.stringify(findTexts(pressures)).match(/214748|Infinity|NaN|e\+/), JSON.stringify(findTexts(pressures)))
            for (var f = 0; f < 12; ++f) {
                screen.showFrame(f / 25 + 0.001)
                compare(screen.workArea.calibrationLine.visible, false, "frame " + f)
                compare(screen.workArea.centers.visible, false, "frame " + f)
            }
            compare(qmlWarnings.count, warningsBefore, "no QML warning")
        }

        // The texts of an item's descendants.
        function findTexts(item) {
            var texts = []
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (c.text !== undefined && typeof c.text === "string" && c.text.length > 0)
                    texts.push(c.text)
                texts = texts.concat(findTexts(c))
            }
            return texts
        }

        // Opened at its start, with no seek: the region and calibration line of the first frame
        // sit where the document stored them, also when that frame comes after the window is
        // laid out (the clip is opened late) and only the work area's own size tells when.
        function test_7_overlaysAtStart() {
            verify(reviewFixture.moveClip(ids.studyId, true))
            var screen = openReview(ids)
            var player = screen.videoPlayer
            tryVerify(function() { return player.width > 0 && screen.workArea !== null }, 5000)
            wait(300)
            verify(!(player.videoResolution.width > 0))
            verify(reviewFixture.moveClip(ids.studyId, false))
            // From the clip's first frame, as for a window that starts at 0 s: no seek moves the
            // position there.
            player.startAt = 0
            player.source = ""
            player.source = screen.currentDocument.fileUrl()
            tryCompare(player, "videoResolution", Qt.size(320, 260), 10000)
            tryVerify(function() { return screen.workArea.width === 320 && screen.workArea.height === 260 }, 10000)
            wait(200)
            var t = player.mediaController.realPosition
            compare(t, 0)
            var rect = screen.diameterRects.at(screen.diameterRects.frameFromTime(t))
            verify(screen.guiDiameterRoi && screen.guiDiameterRoi.visible)
            compare(screen.guiDiameterRoi.roiPosition, rect.position)
            compare(screen.guiDiameterRoi.roiSize, rect.size)
            var line = screen.diameterCalibrationLines.at(screen.diameterCalibrationLines.frameFromTime(t))
            var shown = screen.workArea.calibrationLine
            verify(shown.visible)
            compare(Qt.point(shown.x1, shown.y1), line.p0)
            compare(Qt.point(shown.x2, shown.y2), line.p1)
        }

        function test_zz_pictures() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_carotid_reviews.sh")
            var screen = openReview(ids)
            tryCompare(screen.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            wait(1500)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness.png")
            // The document's tags over the video, clear of the graphs' titles.
            screen.tagsArea.selectedTags = [{ id: -2, name: "Anterior Right" }]
            wait(300)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_tags.png")
            screen.tagsArea.selectedTags = []
            screen.setCut(true)
            clickCycle(screen, 2.5)
            cutImt(screen, 3.0, 3.5)
            mouseMove(child(screen, "cycleArea"), screen.diameterGraph.timeToPx(1.5), 20, 10)
            wait(500)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_cut.png")
            var panel = screen.dataPanel.pressurePanel
            panel.startEditing()
            var field = child(panel, "systolicField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick("2")
            keyClick("5")
            keyClick("0")
            wait(500)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_pressure.png")
            // Diastolic above systolic, in view mode: the red icon's message is framed yellow.
            mouseClick(child(panel, "cancelButton"))
            screen.currentDocument.systolicPressure = 90
            screen.currentDocument.diastolicPressure = 110
            mouseMove(screen, 5, 300, 10)
            mouseMove(child(panel, "bpAlert"), 8, 8, 10)
            tryVerify(function() { return child(child(panel, "bpAlert"), "warningMessage").visible })
            wait(300)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_illogical_pressure.png")
            mouseMove(screen, 5, 300, 10)
            // Less than 3 s of IMT left after the cuts: the yellow icon's message says why.
            cutImt(screen, 1.0, 2.6)
            var imtAlert = child(screen, "imtAlert")
            tryVerify(function() { return imtAlert.visible })
            mouseMove(imtAlert, 8, 8, 10)
            tryVerify(function() { return child(imtAlert, "warningMessage").visible })
            wait(300)
            grabImage(screen).save(reviewFixture.shotFolder + "/review_stiffness_few_imt.png")
            mouseMove(screen, 5, 300, 10)
            // A save the archive refuses (as on a full disk): the reason over the screen.
            verify(reviewFixture.exec("CREATE TRIGGER full BEFORE UPDATE ON documents BEGIN "
                                      + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            verify(!screen.saveClicked())
            verify(reviewFixture.exec("DROP TRIGGER full"))
            wait(500)
            grabImage(screen.Window.window.contentItem).save(reviewFixture.shotFolder + "/review_stiffness_save_failed.png")
            child(screen, "saveFailedDialog").close()
            // Tags the archive refuses at Save: the reason, the screen still unsaved.
            screen.tagsArea.addTag({ id: -2, name: "Anterior Right" })
            verify(reviewFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents_tags BEGIN "
                                      + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            verify(!screen.saveClicked())
            verify(reviewFixture.exec("DROP TRIGGER full"))
            wait(500)
            grabImage(screen.Window.window.contentItem).save(reviewFixture.shotFolder + "/review_stiffness_tags_refused.png")
            child(screen, "saveFailedDialog").close()
            // A reader going back from a changed review: Discard or stay, no Save.
            verify(reviewFixture.loginOperator("car_stiffness_reader", 4))
            var reader = openReview(ids)
            tryCompare(reader.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            reader.setCut(true)
            clickCycle(reader, 2.5)
            reader.backClicked()
            wait(500)
            grabImage(reader.Window.window.contentItem).save(reviewFixture.shotFolder + "/review_stiffness_reader_leaving.png")
            reader.unsavedChangesDialog.close()
            verify(reviewFixture.loginAdmin())
            // The study's video gone from its folder: the review says so where the video would play.
            verify(reviewFixture.exec("UPDATE files SET name_prefix = 'gone_' || name_prefix"))
            var gone = openReview(ids)
            tryVerify(function() { return child(gone.videoPlayer, "videoErrorText").visible }, 10000)
            wait(1000)
            grabImage(gone).save(reviewFixture.shotFolder + "/review_stiffness_missing_video.png")
            verify(reviewFixture.exec("UPDATE files SET name_prefix = substr(name_prefix, 6)"))
            // A corrupted document: INT_MAX and INT_MIN pressures, NaN, infinite and huge results,
            // calibration lines that are none; every value shows as missing.
            var edges = openReview(reviewFixture.makeStiffnessAtTheEdges())
            tryCompare(edges.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            wait(1500)
            grabImage(edges).save(reviewFixture.shotFolder + "/review_stiffness_stored_edges.png")
            // Four cycles on, one of them measured at its peak: the yellow icon beside the elastic
            // parameters, its message shown.
            var one = openReview(reviewFixture.makeStiffnessWithCycles(1))
            tryCompare(one.videoPlayer, "videoResolution", Qt.size(320, 260), 10000)
            var cyclesAlert = child(one, "cyclesAlert")
            mouseMove(one, 5, 300, 10)
            mouseMove(cyclesAlert, 8, 8, 10)
            tryVerify(function() { return child(cyclesAlert, "warningMessage").visible })
            wait(1000)
            grabImage(one).save(reviewFixture.shotFolder + "/review_stiffness_one_cycle.png")
        }
    }
}
