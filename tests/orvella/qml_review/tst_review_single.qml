import QtQuick 2.15
import QtTest 1.15

// The IMT and plaque reviews in the shell's review window, on documents saved through their
// classes and read back from the archive: values, overlays and picture; the plaque panel; and the
// frame the three reviews share (rights, saving notes, leaving, exports, deletion, re-analysis).
Item {
    id: test
    width: 1024
    height: 768

    property var windows: []

    TestCase {
        id: testCase
        name: "CarotidSingleImageReviews"
        when: windowShown

        function cleanup() {
            for (var i = 0; i < windows.length; ++i)
                if (windows[i])
                    windows[i].destroy()
            windows = []
            reviewFixture.clearFlags()
            verify(reviewFixture.loginAdmin())
        }

        // The review window as the documents table opens it, with the plug-in's review screen.
        function openReview(ids, fromArchive) {
            var study = reviewFixture.loadStudy(ids.studyId)
            var doc = reviewFixture.loadDocument(study, ids.documentId)
            verify(doc, "document loaded")
            var component = Qt.createComponent("qrc:/qml/ReviewWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            var w = component.createObject(test, {
                "currentFile": CAR.getPluginReviewQMLFile(doc.getDocumentType()), "currentStudy": study,
                "currentPlugin": CAR, "currentDocument": doc, "bFromArchive": fromArchive !== false })
            verify(w)
            windows.push(w)
            w.show()
            tryCompare(w.reviewLoader, "status", Loader.Ready)
            var screen = w.reviewLoader.item
            tryVerify(function() { return screen.bLoadedDocument }, 5000, "the document is put on screen")
            return screen
        }

        function child(item, name) {
            var c = findChild(item, name)
            verify(c, name)
            return c
        }
        function shown(screen, name) { return child(screen, name).value }

        function test_imtShowsItsDocument() {
            var screen = openReview(reviewFixture.makeImt(false))
            compare(screen.title, "IMT - Review")
            compare(child(screen, "titleText").text, "IMT - Review")
            compare(shown(screen, "meanDiameter"), "9.70")
            compare(shown(screen, "meanImt"), "0.812")
            compare(shown(screen, "minImt"), "0.750")
            compare(shown(screen, "maxImt"), "0.875")
            compare(shown(screen, "stdImt"), "0.031")
            // The picture and what is drawn over it.
            compare(screen.player.videoResolution, Qt.size(320, 260))
            var area = screen.workArea
            compare(area.overlayLI.pointList.length, 2 * 59)
            compare(area.overlayMA.pointList.length, 2 * 59)
            compare(area.centerPoints.point0, Qt.point(160, 74))
            compare(area.centerPoints.point1, Qt.point(160, 174))
            compare(area.roi.roiPosition, Qt.point(160, 124))
            compare([area.roi.roiWidth, area.roi.roiHeight], [240, 180])
            compare(area.calibrationLine.value, 10)
            verify(area.calibrationLine.visible)
            compare(Qt.point(area.calibrationLine.x1, area.calibrationLine.y1), Qt.point(300, 30))
            compare(Qt.point(area.calibrationLine.x2, area.calibrationLine.y2), Qt.point(300, 130))
            compare(screen.modifiedDocument, false)
        }

        // A null mean IMT shows its placeholder, the other values as they are.
        function test_imtNullMean() {
            var screen = openReview(reviewFixture.makeImt(true))
            compare(shown(screen, "meanImt"), "-.---")
            compare(shown(screen, "minImt"), "0.750")
            compare(shown(screen, "maxImt"), "0.875")
            compare(shown(screen, "meanDiameter"), "9.70")
        }

        // The export menu shows its entries whole.
        function test_exportMenuEntriesWhole() {
            var screen = openReview(reviewFixture.makePlaque(38.25, false))
            mouseClick(child(screen, "exportButton"))
            var menu = child(screen, "exportMenu")
            tryCompare(menu, "opened", true)
            var texts = []
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                if (!item.visible)
                    continue
                verify(item.width >= item.implicitWidth, item.text + " is cut: " + item.width + " < " + item.implicitWidth)
                texts.push(item.text)
            }
            compare(texts, ["Export document results as CSV", "Export document results as TSV", "Export document results as PDF"])
            menu.close()
            tryCompare(menu, "opened", false)
        }

        function test_plaqueShowsItsDocument() {
            var screen = openReview(reviewFixture.makePlaque(38.25, false))
            compare(screen.title, "Plaque - Review")
            compare(screen.plaqueMinDiameter, "7.25")
            compare(screen.plaqueMaxDiameter, "9.50")
            compare(screen.plaqueLinearStenosis, "38.3")
            compare(screen.plaqueAreaStenosis, "44.8")
            compare(screen.plaqueBlackValue, "12")
            compare(screen.plaqueWhiteValue, "---")
            compare(child(screen, "plaquePanel").subtitle, "Black: 12 White: ---")
            compare(screen.player.videoResolution, Qt.size(640, 520))
            var canvas = screen.canvas
            var names = []
            var elements = canvas.elements()
            for (var i = 0; i < elements.length; ++i)
                names.push(elements[i].name)
            compare(names, ["border_0", "border_1", "centerLine", "plaque_0", "plaque_1"])
            compare(canvas.modified, false)
            compare(canvas.selectedElement, null)
            compare(screen.plaqueNumber, "")
        }

        // Selecting a plaque shows its statistics; selecting a border or the centre line resets
        // the panel to its placeholders.
        function test_plaqueSelection() {
            var screen = openReview(reviewFixture.makePlaque(38.25, false))
            var canvas = screen.canvas
            var elements = canvas.elements()
            canvas.selectedElement = elements[4]
            compare(screen.plaqueNumber, "1")
            compare(child(screen, "plaquePanel").title, "PLAQUE 1")
            compare([screen.plaqueArea, screen.plaquePerimeter, screen.plaqueMean, screen.plaqueStdDev],
                    ["9.5", "12.8", "140.3", "20.5"])
            compare([screen.plaqueSkewness, screen.plaqueKurtosis], ["-0.13", "3.25"])
            canvas.selectedElement = elements[3]
            compare(screen.plaqueNumber, "0")
            compare(screen.plaqueArea, "31.3")
            for (var i = 0; i < 3; ++i) {
                canvas.selectedElement = elements[i]
                compare(screen.plaqueNumber, "", elements[i].name)
                compare([screen.plaqueArea, screen.plaquePerimeter, screen.plaqueMean, screen.plaqueStdDev,
                         screen.plaqueSkewness, screen.plaqueKurtosis], ["-.-", "-.-", "-.-", "-.-", "-.--", "-.--"])
            }
            canvas.selectedElement = null
            compare(screen.plaqueNumber, "")
        }

        // A negative stenosis keeps both stenosis placeholders; null diameters show theirs.
        function test_plaqueMissingValues() {
            var screen = openReview(reviewFixture.makePlaque(-1, true))
            compare(screen.plaqueLinearStenosis, "-.-")
            compare(screen.plaqueAreaStenosis, "-.-")
            compare(screen.plaqueMinDiameter, "-.--")
            compare(screen.plaqueMaxDiameter, "-.--")
            screen.canvas.selectedElement = screen.canvas.elements()[4]
            compare(screen.plaqueStdDev, "20.5")
            compare([screen.plaqueSkewness, screen.plaqueKurtosis], ["-.--", "-.--"])
        }

        // Re-analysis and "set as preview" write to the archive: a read-only operator is not
        // offered them, nor Save and Delete; exports stay.
        function test_rights_data() {
            return [
                { tag: "writer", permissions: 4 | 8, writes: true },
                { tag: "reader", permissions: 4, writes: false }
            ]
        }
        function test_rights(data) {
            var ids = reviewFixture.makeImt(false)
            reviewFixture.setFlag("ENABLE_REANALYSIS", true)
            verify(reviewFixture.loginOperator("car_" + data.tag, data.permissions))
            var screen = openReview(ids)
            compare(child(screen, "reanalyseButton").visible, data.writes)
            compare(child(screen, "deleteButton").enabled, data.writes)
            compare(screen.deleteDocument(), data.writes)
            compare(screen.reAnalyse(), data.writes)
            verify(child(screen, "exportButton").visible)
            screen.notesEditor.updateNotes("changed by " + data.tag)
            verify(screen.modifiedDocument)
            compare(child(screen, "saveButton").enabled, data.writes)
        }

        // Not opened from the archive (the dashboard's review command): no re-analysis.
        function test_reanalysisOnlyFromTheArchive() {
            reviewFixture.setFlag("ENABLE_REANALYSIS", true)
            var screen = openReview(reviewFixture.makeImt(false), false)
            compare(child(screen, "reanalyseButton").visible, false)
            compare(screen.reAnalyse(), false)
        }

        function test_reanalysisAndDeletionConfirmations() {
            reviewFixture.setFlag("ENABLE_REANALYSIS", true)
            var screen = openReview(reviewFixture.makePlaque(38.25, false))
            var w = windows[windows.length - 1]
            verify(child(screen, "reanalyseButton").visible)
            verify(screen.reAnalyse())
            var d = child(w, "confirmDocumentReAnalize")
            tryCompare(d, "opened", true)
            compare(d.plugin, CAR)
            compare(d.fromVideo, false)
            compare(d.study_modality, CAR.getPluginModalities()[1])
            compare(d.document, screen.currentDocument)
            compare(d.study, screen.currentStudy)
            compare(d.time, -1)
            d.close()
            verify(screen.deleteDocument())
            var del = child(w, "confirmDocumentDeletionFromReview")
            tryCompare(del, "opened", true)
            compare(del.document, screen.currentDocument)
            compare(del.study, screen.currentStudy)
            del.close()
        }

        // Notes: Save writes them; leaving with changes asks, No keeps the screen and the changes,
        // Discard leaves without writing.
        function test_notesSavedAndLeaving() {
            var ids = reviewFixture.makeImt(false)
            var screen = openReview(ids)
            var w = windows[windows.length - 1]
            screen.notesEditor.updateNotes("plaque at the bulb")
            verify(screen.modifiedDocument)
            verify(child(screen, "saveButton").enabled)
            verify(screen.saveClicked())
            compare(screen.modifiedDocument, false)
            compare(reviewFixture.count("SELECT COUNT(*) FROM documents WHERE id = " + ids.documentId), 1)
            var again = openReview(ids)
            compare(again.currentDocument.notes, "plaque at the bulb")
            windows.pop().destroy()

            screen.notesEditor.updateNotes("second thoughts")
            screen.backClicked()
            var dialog = screen.unsavedChangesDialog
            tryCompare(dialog, "opened", true)
            compare(w.exitType, 0)
            dialog.no()
            tryCompare(dialog, "opened", false)
            verify(w.visible)
            verify(screen.modifiedDocument)

            var closed = false
            w.closing.connect(function() { closed = true })
            screen.backClicked()
            tryCompare(dialog, "opened", true)
            dialog.discard()
            tryVerify(function() { return closed })
            windows = windows.filter(function(x) { return x !== w })
            var stored = openReview(ids)
            compare(stored.currentDocument.notes, "plaque at the bulb")
        }

        // Exports: the results file, the completion dialog only when asked for, the exchange file.
        function test_exports_data() {
            return [
                { tag: "csv with dialog", kind: "csv", answer: "imt.csv", dialog: true, header: "Mean IMT [mm]" },
                { tag: "tsv without dialog", kind: "tsv", answer: "imt.tsv", dialog: false, header: "Mean IMT [mm]" },
                { tag: "cancelled", kind: "csv", answer: "", dialog: true, header: "" },
                { tag: "folder gone", kind: "dataTsv", answer: "gone/imt.tsv", dialog: false, header: "",
                  failure: "No such file or directory" }
            ]
        }
        function test_exports(data) {
            reviewFixture.setFlag("SUCCESSFUL_EXPORT_DIALOG", data.dialog)
            var screen = openReview(reviewFixture.makeImt(false))
            var url = data.answer === "" ? "" : reviewFixture.tempFile(data.answer)
            reviewFixture.answerFileDialog(url)
            screen.startExport(data.kind)
            if (data.answer === "") {
                wait(50)
                compare(screen.exportDoneDialog.opened, false)
                return
            }
            if (data.failure) {
                // A file the disk refuses says why, whatever the success dialog's setting.
                tryCompare(screen.exportDoneDialog, "opened", true)
                var said = screen.exportDoneDialog.text
                verify(said.indexOf("An error occurred during export!") === 0, said)
                verify(said.indexOf(data.failure) > 0, said)
                screen.exportDoneDialog.close()
                return
            }
            tryVerify(function() { return reviewFixture.readFile(url) !== "" })
            var text = reviewFixture.readFile(url)
            verify(text.indexOf(data.header) >= 0, text)
            verify(text.indexOf("0.812") >= 0, text)
            if (data.dialog)
                tryCompare(screen.exportDoneDialog, "opened", true)
            else
                compare(screen.exportDoneDialog.opened, false)
            screen.exportDoneDialog.close()
        }

        // A written PDF report is said, with where it went, only when the build asks for the
        // success dialog, as every export's success; without it the report ends silently.
        function test_reportSaysWhereItWent_data() {
            return [
                { tag: "IMT, success dialog", make: function() { return reviewFixture.makeImt(false) }, dialog: true },
                { tag: "plaque, success dialog", make: function() { return reviewFixture.makePlaque(38.25, false) }, dialog: true },
                { tag: "IMT, no success dialog", make: function() { return reviewFixture.makeImt(false) }, dialog: false }
            ]
        }
        function test_reportSaysWhereItWent(data) {
            reviewFixture.setFlag("SUCCESSFUL_EXPORT_DIALOG", data.dialog)
            var screen = openReview(data.make())
            var file = reviewFixture.tempFile("carotid " + data.tag + ".pdf")
            reviewFixture.answerFileDialog(file)
            screen.startExport("pdf")
            if (!data.dialog) {
                tryVerify(function() { return reviewFixture.readFile(file).length > 1000 }, 20000, "the report is written")
                tryVerify(function() { return !screen.reportPending }, 20000, "the report ends")
                tryCompare(findChild(screen, "reportProgress"), "visible", false)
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
            screen.exportDoneDialog.close()
        }

        // A report whose file the disk refuses: no longer shown as being written, and the failure
        // says why.
        function test_reportRefused() {
            var screen = openReview(reviewFixture.makeImt(false))
            reviewFixture.answerFileDialog(reviewFixture.tempFile("gone/carotid report.pdf"))
            screen.startExport("pdf")
            tryCompare(screen.exportDoneDialog, "opened", true, 20000)
            compare(screen.exportDoneDialog.icon, 3)
            compare(screen.exportDoneDialog.text,
                    "An error occurred during export!\nThe file could not be written: No such file or directory")
            tryCompare(findChild(screen, "reportProgress"), "visible", false)
            screen.exportDoneDialog.close()
        }

        function test_exportToUI() {
            reviewFixture.setFlag("KELDOR_UI_CONNECT", true)
            var screen = openReview(reviewFixture.makeImt(false))
            reviewFixture.removeExchangeFile()
            screen.exportToUI()
            verify(reviewFixture.exchangeFile().indexOf("0.812") >= 0, reviewFixture.exchangeFile())
            compare(screen.exportDoneDialog.opened, false)
        }

        // A data file of another document class: the screen says so, and its confirmation leaves.
        function test_invalidData() {
            var ids = reviewFixture.makeImt(false)
            var other = reviewFixture.addPlaqueTo(ids.studyId)
            verify(reviewFixture.swapDataFile(ids.studyId, ids.documentId, other.documentId))
            var study = reviewFixture.loadStudy(ids.studyId)
            var doc = reviewFixture.loadDocument(study, ids.documentId)
            compare(doc.hasValidData(), false)
            var component = Qt.createComponent("qrc:/qml/ReviewWindow.qml")
            var w = component.createObject(test, {
                "currentFile": CAR.getPluginReviewQMLFile("IMT"), "currentStudy": study,
                "currentPlugin": CAR, "currentDocument": doc, "bFromArchive": true })
            var closed = false
            w.closing.connect(function() { closed = true })
            w.show()
            tryCompare(w.reviewLoader, "status", Loader.Ready)
            var dialog = w.reviewLoader.item.invalidDataDialog
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Invalid Data")
            dialog.yes()
            tryVerify(function() { return closed })
        }

        // Tags chosen in the tag area are linked to the document when it is saved.
        function test_tagsSaved() {
            var ids = reviewFixture.makeImt(false)
            var screen = openReview(ids)
            var rows = screen.tagsArea.allTagRows()
            verify(rows.length > 0)
            screen.tagsArea.addTag(rows[0])
            verify(screen.modified_tags)
            compare(screen.nTagSaved, 1)
            compare(child(screen, "tagsButton").badgeValue, "1")
            verify(screen.saveClicked())
            compare(reviewFixture.count("SELECT COUNT(*) FROM documents_tags WHERE document_id = " + ids.documentId), 1)
            compare(screen.modified_tags, false)
        }

        function test_zz_pictures() {
            if (reviewFixture.shotFolder === "")
                skip("pictures only for scripts/show_carotid_reviews.sh")
            var imt = openReview(reviewFixture.makeImt(false))
            wait(500)
            grabImage(imt).save(reviewFixture.shotFolder + "/review_imt.png")
            // The build's success dialog asked for (read as the screen is made).
            reviewFixture.setFlag("SUCCESSFUL_EXPORT_DIALOG", true)
            var plaque = openReview(reviewFixture.makePlaque(38.25, false))
            plaque.canvas.selectedElement = plaque.canvas.elements()[3]
            wait(500)
            grabImage(plaque).save(reviewFixture.shotFolder + "/review_plaque.png")
            mouseClick(child(plaque, "exportButton"))
            tryCompare(child(plaque, "exportMenu"), "opened", true)
            wait(300)
            grabImage(plaque).save(reviewFixture.shotFolder + "/review_plaque_export_menu.png")
            child(plaque, "exportMenu").close()
            // A results file the disk refuses: the failure with its reason.
            reviewFixture.answerFileDialog(reviewFixture.tempFile("gone/plaque.csv"))
            plaque.startExport("csv")
            tryCompare(plaque.exportDoneDialog, "opened", true)
            wait(300)
            grabImage(plaque).save(reviewFixture.shotFolder + "/review_plaque_export_failed.png")
            plaque.exportDoneDialog.close()
            // A written report, with the build's success dialog: where it went.
            reviewFixture.answerFileDialog(reviewFixture.tempFile("plaque report.pdf"))
            plaque.startExport("pdf")
            tryCompare(plaque.exportDoneDialog, "opened", true, 20000)
            wait(300)
            grabImage(plaque).save(reviewFixture.shotFolder + "/review_plaque_report_written.png")
            plaque.exportDoneDialog.close()
            // Without it (the build's default), the written report ends silently.
            reviewFixture.setFlag("SUCCESSFUL_EXPORT_DIALOG", false)
            var silent = openReview(reviewFixture.makePlaque(38.25, false))
            var file = reviewFixture.tempFile("plaque report silent.pdf")
            reviewFixture.answerFileDialog(file)
            silent.startExport("pdf")
            tryVerify(function() { return reviewFixture.readFile(file).length > 1000 }, 20000, "the report is written")
            tryVerify(function() { return !silent.reportPending }, 20000, "the report ends")
            tryCompare(findChild(silent, "reportProgress"), "visible", false)
            wait(300)
            verify(!silent.exportDoneDialog.opened)
            grabImage(silent).save(reviewFixture.shotFolder + "/review_plaque_report_silent.png")
        }
    }
}
