import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import ROIs 1.0
import "qrc:/LMV_Orvella/qml"
import "qrc:/LMV_Orvella/qml/LMV_CAR_SingleImage.js" as Logic
import "../shared/carDrawing.js" as Draw

// The single-image screen end to end with the real plug-in on the synthetic still with known walls
// (200 x 200; at 10 px/mm the far-wall IMT is 0.800 mm and the diameter 7.800 mm) made into a study:
// the IMT page measured and saved, the plaque page traced with the mouse and saved, both documents
// re-analysed in place. Then the synthetic clip as a video source: two saves from one paused frame.
Item {
    id: main
    width: 1024
    height: 768

    Component {
        id: offlineComponent
        LMV_CAR_Analysis_SingleImage_Offline {}
    }

    Component {
        id: onlineComponent
        LMV_CAR_Analysis_SingleImage_Online {}
    }

    Component {
        id: plaqueReviewComponent
        LMV_CAR_Review_Plaque { anchors.fill: parent }
    }

    DataProcessor { id: reference }

    // The last map the plug-in published for the current setup (as the screen, which drops a late
    // result of a region still being drawn).
    property var published: null
    Connections {
        target: CAR
        function onDiameterReady(results) { if (CAR.isCurrentSetup(results.setup)) main.published = results }
    }

    TestCase {
        id: testCase
        name: "SingleImageEndToEnd"
        when: windowShown

        function resizeWindow(w, h) {
            var window = main.Window.window
            window.width = w
            window.height = h
            main.width = w
            main.height = h
        }

        function cleanup() { resizeWindow(1024, 768) }

        property var study: null
        property int imtDocId: -1
        property int plaqueDocId: -1
        property var savedBorder0: null
        property var savedCenterLine: null
        property var savedPlaques: null
        property string still: ""

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            typeText(text)
        }

        function initTestCase() {
            verify(singleFixture.loginAdmin())
            still = singleFixture.makeStill()
            verify(still !== "")
            study = singleFixture.createStudy(still, true)
            verify(study !== null, "study creation")
            compare(CAR.currentStudy, study)
        }

        function child(screen, name) { return findChild(screen, name) }

        function openScreen(properties) {
            var p = properties || {}
            if (p.fromVideo === undefined)
                p.fromVideo = false
            var screen = createTemporaryObject(offlineComponent, main, p)
            verify(screen)
            tryVerify(function() { return screen.mediaPlayer !== null && screen.mediaPlayer.videoResolution.width > 0 },
                      10000, "the image shows")
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null && screen.canvas !== null })
            return screen
        }

        // 10 px/mm typed into the calibration editor; a line drawn so that the calibration is valid.
        function calibrate(screen, value) {
            var pxPerMm = value || 10
            var area = screen.setupPanel.calibrationArea
            mouseClick(findChild(area, "valueButton"))
            typeInto(area.valueField, pxPerMm.toFixed(2))
            mouseClick(area.editor.saveButton)
            tryVerify(function() { return screen.calibrationValid }, 2000, "calibrated")
            compare(screen.diameterCalibrationLine.value, Number(pxPerMm.toFixed(2)))
        }

        // The ROI drawn with the mouse (from (40, 40) to (150, 160), or from `drawn` [from, to]) and
        // placed across both walls by the editors.
        function drawRoi(screen, centre, size, drawn) {
            var roiArea = screen.setupPanel.roiArea
            tryCompare(child(screen, "page1"), "opacity", 1)
            mouseClick(findChild(roiArea, "drawButton"))
            verify(screen.bMode_RoiCreation)
            var roi = screen.diameterRoi
            var from = drawn ? drawn[0] : Qt.point(40, 40), to = drawn ? drawn[1] : Qt.point(150, 160)
            var via = drawn ? Qt.point((from.x + to.x) / 2, (from.y + to.y) / 2) : Qt.point(80, 90)
            mousePress(roi, from.x, from.y)
            mouseMove(roi, via.x, via.y, 10, Qt.LeftButton)
            mouseMove(roi, to.x, to.y, 10, Qt.LeftButton)
            mouseRelease(roi, to.x, to.y, Qt.LeftButton)
            tryVerify(function() { return !screen.bMode_RoiCreation && roi.roiWidth > 0 }, 2000, "the ROI is drawn")
            // The setup frame fades back in once the drawing ends; a click before lands on the image.
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(findChild(roiArea, "positionButton"))
            verify(roiArea.editingPosition, "the position editor is open")
            typeInto(roiArea.xField, String(centre.x))
            typeInto(roiArea.yField, String(centre.y))
            verify(!roiArea.positionEditor.saveButton.disarmed)
            mouseClick(roiArea.positionEditor.saveButton)
            mouseClick(findChild(roiArea, "sizeButton"))
            verify(roiArea.editingSize, "the size editor is open")
            var pxPerMm = screen.diameterCalibrationLine.value
            typeInto(roiArea.widthField, (size.x / pxPerMm).toFixed(2))
            typeInto(roiArea.heightField, (size.y / pxPerMm).toFixed(2))
            verify(!roiArea.sizeEditor.saveButton.disarmed)
            mouseClick(roiArea.sizeEditor.saveButton)
            compare(roi.roiPosition, centre)
            fuzzyCompare(roi.roiWidth, size.x, 1)
            // The plug-in measures the final ROI, handed over 50 ms after the last change; a still's
            // numbers are shown as soon as they are measured.
            tryVerify(function() { return !child(screen, "roiHandOff").pending }, 3000, "the ROI handed over")
        }

        function save(screen) {
            var before = screen.lastdocsaved
            tryVerify(function() { return !child(screen, "saveButton").disarmed }, 3000, "Save armed")
            mouseClick(child(screen, "saveButton"))
            tryVerify(function() { return screen.lastdocsaved !== before && screen.lastdocsaved !== null }, 5000, "saved")
            return screen.lastdocsaved
        }

        function documentCount() {
            return Number(singleFixture.value("SELECT COUNT(*) FROM documents WHERE study_id = ?", [study.id]))
        }

        function test_1_imt() {
            var screen = openScreen()
            compare(screen.mediaPlayer.videoResolution, Qt.size(200, 200))
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            compare(screen.setupPanel.currentPage, 1)
            drawRoi(screen, Qt.point(100, 100), Qt.point(100, 120))
            tryCompare(screen, "imtDisplay", "0.800", 3000)
            compare(screen.diameterDisplay, "7.80")
            var map = main.published
            verify(map.isValidFrame)
            var count = documentCount()
            var doc = save(screen)
            compare(doc.getDocumentType(), CAR.documentTypeCarotidImage())
            compare(doc.meanIMT, map.imt)
            compare(doc.meanDiameter, map.diameter)
            fuzzyCompare(doc.meanIMT, 0.8, 1e-6)
            fuzzyCompare(doc.meanDiameter, 7.8, 1e-6)
            compare(doc.maxIMT, map.imtMax)
            compare(doc.minIMT, map.imtMin)
            compare(doc.stdDevIMT, map.imtStd)
            compare(doc.calibrationValue, 10)
            compare(doc.calibrationLogicalLength, 25)
            compare(doc.centerPoint0, map.fwCentral)
            compare(doc.pointsDiameterMA.length, map.contourMA.length)
            compare(documentCount(), count + 1)
            // The still itself is the document's image; the picture is the grabbed view.
            compare(Number(singleFixture.value("SELECT COUNT(*) FROM documents_files WHERE document_id = ?", [doc.id])), 1)
            compare(doc.getFile().id, CAR.currentStudyFile.id)
            verify(doc.picture !== undefined)
            verify(screen.processedImage)
            verify(child(screen, "saveButton").disarmed)
            imtDocId = doc.id

            // What the archive reads back.
            var reloaded = singleFixture.reloadDocument(study.id, doc.id)
            verify(reloaded !== null)
            fuzzyCompare(reloaded.meanIMT, 0.8, 1e-6)
            compare(reloaded.roiDiameter, doc.roiDiameter)
            compare(reloaded.pointsDiameterLI.length, map.contourLI.length)
        }

        // The same still with the same final ROI and calibration gives the same numbers and the same
        // document, whatever ROIs were measured on it before: a far IMT found by an earlier ROI,
        // where the final one finds none, does not steer the final ROI's near wall.
        function test_1e_sameSetupSameDocument() {
            var file = singleFixture.makeStillWithFarIntimaOnTheLeft()
            verify(file !== "")
            var splitStudy = singleFixture.createStudy(file, true)
            verify(splitStudy !== null, "study creation")
            var right = { centre: Qt.point(240, 124), size: Qt.point(140, 180),
                          drawn: [Qt.point(175, 40), Qt.point(305, 210)] }
            function measure(priorCalibrations) {
                CAR.currentStudy = splitStudy
                CAR.currentStudyFile = splitStudy.files[0]
                var screen = openScreen()
                function calibrateThenRoi(pxPerMm, centre, size, drawn) {
                    if (screen.setupPanel.currentPage === 1) {
                        mouseClick(child(screen, "previousButton"))
                        // Once the page has slid in: a click before lands on the page leaving.
                        tryCompare(child(screen, "page0"), "opacity", 1)
                    }
                    calibrate(screen, pxPerMm)
                    mouseClick(child(screen, "nextButton"))
                    tryCompare(screen.setupPanel, "currentPage", 1)
                    drawRoi(screen, centre, size, drawn)
                }
                for (var i = 0; i < priorCalibrations.length; ++i) {
                    calibrateThenRoi(priorCalibrations[i], Qt.point(80, 124), Qt.point(140, 180),
                                     [Qt.point(15, 40), Qt.point(145, 210)])
                    tryVerify(function() { return screen.imtDisplay !== "-.---" }, 3000, "the left half's far IMT")
                }
                calibrateThenRoi(10, right.centre, right.size, right.drawn)
                compare(screen.imtDisplay, "-.---", "no far intima in the right half")
                var shown = [screen.diameterDisplay, screen.imtDisplay]
                var map = main.published
                var doc = save(screen)
                var got = { shown: shown, map: map, meanDiameter: doc.meanDiameter, meanIMT: doc.meanIMT,
                            ma: doc.pointsDiameterMA, li: doc.pointsDiameterLI, centre: doc.centerPoint1 }
                screen.destroy()
                wait(200)
                return got
            }
            var fresh = measure([])
            var got = measure([12.5, 10])
            compare(got.shown, fresh.shown)
            verify(fresh.shown[0] !== "-.--", "a diameter: " + fresh.shown[0])
            for (var key in fresh.map)
                if (key !== "fwCentral" && key !== "nwCentral" && key !== "timestamp" && key !== "setup"
                        && key !== "tracking")
                    compare(got.map[key], fresh.map[key], key)
            compare(got.map.fwCentral, fresh.map.fwCentral)
            compare(got.map.nwCentral, fresh.map.nwCentral)
            compare(got.meanDiameter, fresh.meanDiameter)
            compare(got.meanIMT, fresh.meanIMT)
            compare(got.ma, fresh.ma)
            compare(got.li, fresh.li)
            compare(got.centre, fresh.centre)
            CAR.currentStudy = study
            CAR.currentStudyFile = study.files[0]
        }

        // A save the archive refuses stores nothing: the IMT stays unsaved with Save armed, the
        // reason is shown, and the next save works.
        function test_1b_failedSaveStaysUnsaved() {
            var screen = openScreen()
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            drawRoi(screen, Qt.point(100, 100), Qt.point(100, 120))
            tryCompare(screen, "imtDisplay", "0.800", 3000)
            var count = documentCount()
            var documents = study.documents.length
            verify(singleFixture.exec("CREATE TRIGGER full BEFORE INSERT ON documents BEGIN "
                                      + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
            tryVerify(function() { return !child(screen, "saveButton").disarmed }, 3000, "Save armed")
            mouseClick(child(screen, "saveButton"))
            var failed = child(screen, "saveFailedDialog")
            tryCompare(failed, "visible", true, 5000)
            verify(singleFixture.exec("DROP TRIGGER full"))
            compare(failed.text, "The document was not saved.\nThe archive could not be written: database or disk is full")
            verify(screen.unsavedIMT)
            verify(!screen.processedImage)
            verify(!child(screen, "saveButton").disarmed)
            compare(screen.lastdocsaved, null)
            compare(documentCount(), count)
            compare(study.documents.length, documents)
            failed.close()
            var doc = save(screen)
            verify(doc.id > 0)
            compare(documentCount(), count + 1)
            compare(child(screen, "reviewButton").badgeValue, String(documents + 1))
        }

        // Save stores an IMT document only when the ROI measured something (a diameter or an IMT):
        // with nothing measured it is disarmed, and a click says why, with the plug-in's reason.
        function test_1c_saveNeedsAMeasurement_data() {
            var nothing = "There is nothing to save: no diameter or IMT was measured in the ROI."
            return [
                { tag: "both walls", centre: Qt.point(100, 100), size: Qt.point(100, 120), diameter: "7.80", imt: "0.800" },
                { tag: "no near wall: the IMT", centre: Qt.point(100, 120), size: Qt.point(100, 60), diameter: "-.--", imt: "0.800" },
                { tag: "the ROI cuts both walls", centre: Qt.point(100, 100), size: Qt.point(100, 70),
                  refusal: nothing + "\nNo measurement: the ROI's top or bottom edge runs through a wall. Move the ROI so that it holds both walls." },
                { tag: "off the far wall", centre: Qt.point(100, 61), size: Qt.point(100, 120),
                  refusal: nothing + "\nNo measurement: no vessel wall found in the ROI. Place the ROI across the artery so that it holds both walls." },
                { tag: "the lumen only: too small for both walls", centre: Qt.point(100, 99), size: Qt.point(100, 50),
                  refusal: nothing + "\nNo measurement: the part of the ROI that can be searched is too small to hold both walls. "
                           + "Enlarge the ROI or move it away from the image's edges." }
            ]
        }
        function test_1c_saveNeedsAMeasurement(data) {
            var screen = openScreen()
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            drawRoi(screen, data.centre, data.size)
            var button = child(screen, "saveButton")
            var count = documentCount()
            if (data.refusal === undefined) {
                tryCompare(screen, "imtDisplay", data.imt, 3000)
                compare(screen.diameterDisplay, data.diameter)
                var doc = save(screen)
                verify(doc.id > 0)
                compare(documentCount(), count + 1)
                return
            }
            tryCompare(screen, "imtDisplay", "-.---", 3000)
            compare(screen.diameterDisplay, "-.--")
            // Nothing measured, nothing to lose: leaving does not ask about IMT data.
            verify(!screen.unsavedIMT)
            compare(screen.quitWarning, "")
            tryVerify(function() { return button.disarmed }, 3000, "Save disarmed")
            mouseClick(button)
            var notice = screen.popups.noticeMessage
            tryCompare(notice, "visible", true)
            compare(notice.content, data.refusal)
            compare(documentCount(), count)
            compare(screen.lastdocsaved, null)
        }

        // A drawing tool armed leaves the picture where it was: the calibration line and the ROI
        // drawn with the mouse between points of the image found before arming land on them, and
        // the borders' tool keeps the picture too.
        function test_1d_stillPictureWhileDrawing_data() {
            return [{ tag: "1024x768", w: 1024, h: 768 }, { tag: "1280x1005", w: 1280, h: 1005 },
                    { tag: "1600x962", w: 1600, h: 962 }]
        }
        function test_1d_stillPictureWhileDrawing(data) {
            resizeWindow(data.w, data.h)
            var screen = openScreen()
            var frame = child(screen, "setupFrame")
            tryCompare(frame, "opacity", 1)
            var before = Draw.pictureRect(screen, main)
            verify(before.width > 200, "the picture fills the window: " + before)
            function still(what) {
                compare(Draw.rectDifference(before, Draw.pictureRect(screen, main), 0.01), "", "the picture " + what)
            }

            mouseClick(findChild(screen.setupPanel.calibrationArea, "traceButton"))
            verify(screen.bMode_LineCreation)
            tryCompare(frame, "visible", false)
            still("with the line armed")
            // 150 image pixels along the line's length in millimetres.
            Draw.drag(testCase, main, Draw.videoPoint(screen, before, Qt.point(20, 25)),
                      Draw.videoPoint(screen, before, Qt.point(20, 175)))
            tryVerify(function() { return !screen.bMode_LineCreation }, 2000, "the line is drawn")
            var expected = 150 / screen.diameterCalibrationLine.logicalLength
            var value = screen.diameterCalibrationLine.value
            verify(Math.abs(value - expected) <= 0.01 * expected, "px/mm " + value + ", drawn over " + expected)
            tryCompare(frame, "opacity", 1)
            still("after the line")

            mouseClick(child(screen, "nextButton"))
            tryCompare(child(screen, "page1"), "opacity", 1)
            mouseClick(findChild(screen.setupPanel.roiArea, "drawButton"))
            verify(screen.bMode_RoiCreation)
            tryCompare(frame, "visible", false)
            still("with the ROI armed")
            Draw.drag(testCase, main, Draw.videoPoint(screen, before, Qt.point(40, 40)),
                      Draw.videoPoint(screen, before, Qt.point(160, 170)))
            var roi = screen.diameterRoi
            tryVerify(function() { return !screen.bMode_RoiCreation && roi.roiWidth > 0 }, 2000, "the ROI is drawn")
            var drawn = Qt.rect(roi.topLeft.x, roi.topLeft.y, roi.roiWidth, roi.roiHeight)
            compare(Draw.rectDifference(Qt.rect(40, 40, 120, 130), drawn, 1), "", "the ROI")
            tryCompare(frame, "opacity", 1)
            still("after the ROI")

            mouseClick(child(screen, "nextButton"))
            tryCompare(screen.setupPanel, "currentPage", 2)
            tryVerify(function() { return screen.plaquesTools !== null })
            tryCompare(child(screen, "page2"), "opacity", 1)
            mouseClick(findChild(screen.plaquesTools, "bordersButton"))
            verify(screen.plaque_border1Edit)
            tryCompare(frame, "visible", false)
            still("with the borders armed")
            screen.cancelDrawing()
            tryCompare(frame, "opacity", 1)
            still("after the borders")
        }

        function test_2_imtReanalysis() {
            verify(imtDocId > 0)
            var count = documentCount()
            var screen = openScreen({ reAnalizeMode: true, docToReAnalizeID: imtDocId })
            tryCompare(screen.setupPanel, "currentPage", 1)
            compare(screen.setupPanel.panelConfig, 0)
            verify(!child(screen, "nextButton").visible)
            verify(!child(screen, "reviewButton").visible)
            compare(screen.diameterRoi.roiPosition, Qt.point(100, 100))
            compare(screen.diameterCalibrationLine.value, 10)
            tryCompare(screen, "imtDisplay", "0.800")
            verify(child(screen, "saveButton").disarmed)
            // Moved by the editor: saved again under the same id.
            var roiArea = screen.setupPanel.roiArea
            tryCompare(child(screen, "page1"), "opacity", 1)
            mouseClick(findChild(roiArea, "positionButton"))
            verify(roiArea.editing)
            typeInto(roiArea.xField, "104")
            mouseClick(roiArea.positionEditor.saveButton)
            verify(!roiArea.editing)
            compare(screen.diameterRoi.roiPosition, Qt.point(104, 100))
            verify(screen.diameterRoi.modified, "initialized " + screen.diameterRoi.initialized)
            var doc = save(screen)
            compare(doc.id, imtDocId)
            compare(documentCount(), count)
            // The moved ROI is what the archive keeps.
            var stored = singleFixture.roi(singleFixture.reloadDocument(study.id, doc.id).roiDiameter)
            compare(stored.position, Qt.point(104, 100))
            compare(stored, singleFixture.roi(screen.diameterRoi.getRectExt()))
        }

        function hover(item, p) {
            mouseMove(item, p.x - 1, p.y, 20)
            mouseMove(item, p.x, p.y, 20)
        }

        // Hover, click, click, right click: a plaque from the border near `from` over `top` to `to`.
        function drawPlaque(screen, from, top, to) {
            var canvas = screen.canvas
            // The setup frame comes back (fading in) once the previous drawing is done.
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(screen.plaquesTools.plaqueButton)
            verify(screen.plaque_plaqueEdit)
            var plaque = canvas.selectedElement
            verify(plaque !== null)
            hover(canvas, from)
            mouseClick(canvas, from.x, from.y)
            hover(canvas, top)
            mouseClick(canvas, top.x, top.y)
            hover(canvas, to)
            mouseClick(canvas, to.x, to.y, Qt.RightButton)
            tryVerify(function() { return !screen.plaque_plaqueEdit }, 2000, "plaque closed")
            // Anchored on the border at both ends, with the knot between.
            compare(singleFixture.points(plaque.polygon()).length, 3)
            return plaque
        }

        function drawBorder(canvas, y) {
            mouseClick(canvas, 10, y)
            mouseClick(canvas, 100, y)
            mouseClick(canvas, 190, y, Qt.RightButton)
        }

        function compareWithReference(screen, pxPerMm) {
            var r = reference.startComputation(screen.canvas.elements(), screen.playerContainer.getImage(), pxPerMm || 10,
                                               screen.currentSettings.grayLevelNormalization === true)
            verify(r)
            compare(screen.plaqueMinDiameter, Logic.diameterText(r.getDiameterMin()))
            compare(screen.plaqueMaxDiameter, Logic.diameterText(r.getDiameterMax()))
            compare(screen.plaqueLinearStenosis, r.getStenosi() >= 0 ? r.getStenosi().toFixed(1) : "-.-")
            compare(screen.plaqueAreaStenosis, r.getStenosi() >= 0 ? r.getStenosiCirc().toFixed(1) : "-.-")
            return r
        }

        function test_3_plaques() {
            var screen = openScreen()
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            mouseClick(child(screen, "nextButton"))
            compare(screen.setupPanel.currentPage, 2)
            verify(screen.canvas.visible)
            var tools = screen.plaquesTools
            tryCompare(child(screen, "page2"), "opacity", 1)
            verify(!tools.plaqueButton.enabled)

            mouseClick(tools.bordersButton)
            var canvas = screen.canvas
            verify(screen.plaque_border1Edit)
            drawBorder(canvas, 68)
            verify(!screen.plaque_border1Edit)
            verify(screen.plaque_border2Edit)
            compare(child(screen, "titleText").text, "Trace the second border")
            drawBorder(canvas, 130)
            verify(!screen.plaque_border2Edit)
            verify(canvas.centerLine !== null)
            compare(singleFixture.points(canvas.bordo0.polygon()).length, 3)
            // Between the two straight borders: the centre line runs midway.
            var line = singleFixture.points(canvas.centerLine.polygon())
            for (var i = 0; i < line.length; ++i)
                verify(Math.abs(line[i].y - 99) <= 1.5, "centre line at " + line[i].y)
            verify(screen.unsavedPlaque)
            compare(screen.plaqueLinearStenosis, "-.-")
            compareWithReference(screen)

            var p0 = drawPlaque(screen, Qt.point(30, 128), Qt.point(45, 112), Qt.point(62, 128))
            var p1 = drawPlaque(screen, Qt.point(80, 70), Qt.point(95, 86), Qt.point(112, 70))
            var p2 = drawPlaque(screen, Qt.point(140, 128), Qt.point(155, 110), Qt.point(172, 128))
            compare([p0.name, p1.name, p2.name], ["plaque_0", "plaque_1", "plaque_2"])
            compare(canvas.numPlacche, 3)
            verify(!tools.plaqueButton.enabled)
            var r = compareWithReference(screen)
            verify(r.getStenosi() > 0, "stenosis " + r.getStenosi())

            // Selecting a plaque shows its numbers.
            mouseClick(canvas, 45, 122)
            compare(canvas.selectedElement, p0, JSON.stringify(singleFixture.points(p0.polygon())))
            compare(screen.plaqueNumber, "0")
            verify(screen.plaqueArea !== "-.-")
            compare(screen.plaqueArea, p0.area.toFixed(1))
            compare(screen.plaqueMean, p0.mean.toFixed(1))
            // A statistic the computation could not make (the null value) shows its placeholder.
            for (var t of [screen.plaqueSkewness, screen.plaqueKurtosis])
                verify(/^(-?\d+\.\d\d|-\.--)$/.test(t), t)
            verify(!tools.deleteButton.disarmed)

            // Deleting the first renames the others 0 and 1.
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(tools.deleteButton)
            compare(canvas.numPlacche, 2)
            compare([p1.name, p2.name], ["plaque_0", "plaque_1"])
            verify(tools.plaqueButton.enabled)
            compare(screen.plaqueNumber, "")
            compareWithReference(screen)

            var count = documentCount()
            var doc = save(screen)
            compare(doc.getDocumentType(), CAR.documentTypeCarotidPlaques())
            compare(documentCount(), count + 1)
            compare(singleFixture.points(doc.border0), singleFixture.points(canvas.bordo0.polygon()))
            compare(singleFixture.points(doc.border1), singleFixture.points(canvas.bordo1.polygon()))
            compare(singleFixture.points(doc.centerLine), singleFixture.points(canvas.centerLine.polygon()))
            verify(singleFixture.samePlaques(doc.plaques, canvas.plaquesData()))
            compare(doc.plaques.length, 2)
            compare(doc.calibrationValue, 10)
            verify(doc.stenosi >= 0)
            verify(!canvas.modified)
            verify(child(screen, "saveButton").disarmed)
            plaqueDocId = doc.id
            var reloaded = singleFixture.reloadDocument(study.id, doc.id)
            verify(reloaded !== null)
            compare(singleFixture.points(reloaded.border1), singleFixture.points(doc.border1))
            verify(singleFixture.samePlaques(reloaded.plaques, doc.plaques))
            compare(reloaded.stenosi, doc.stenosi)
            savedBorder0 = singleFixture.points(doc.border0)
            savedCenterLine = singleFixture.points(doc.centerLine)
            savedPlaques = canvas.plaquesData()
        }

        // The question before leaving, once a plaque analysis is saved from the image: IMT data are
        // named only when the ROI measured something that was not saved.
        function test_3c_quitQuestionAfterAPlaque_data() {
            return [
                { tag: "an ROI that measured nothing", centre: Qt.point(100, 61), size: Qt.point(100, 120), imt: "-.---",
                  warning: "" },
                { tag: "an IMT measured, not saved", centre: Qt.point(100, 100), size: Qt.point(100, 120), imt: "0.800",
                  warning: "There are unsaved IMT analysis data." }
            ]
        }
        function test_3c_quitQuestionAfterAPlaque(data) {
            var screen = openScreen()
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            drawRoi(screen, data.centre, data.size)
            tryCompare(screen, "imtDisplay", data.imt, 3000)
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(child(screen, "nextButton"))
            compare(screen.setupPanel.currentPage, 2)
            tryCompare(child(screen, "page2"), "opacity", 1)
            mouseClick(screen.plaquesTools.bordersButton)
            drawBorder(screen.canvas, 68)
            drawBorder(screen.canvas, 130)
            verify(screen.canvas.centerLine !== null)
            compare(screen.quitWarning, data.warning === "" ? "There are unsaved Plaque analysis data."
                                                            : "There are unsaved IMT and Plaque analysis data.")
            var doc = save(screen)
            compare(doc.getDocumentType(), CAR.documentTypeCarotidPlaques())
            verify(!screen.unsavedPlaque)
            compare(screen.quitWarning, data.warning)
            compare(screen.isDataSaved(), data.warning === "")
            if (data.warning === "")
                return
            mouseClick(child(screen, "homeButton"))
            var exit = child(screen, "exitDialog")
            tryCompare(exit, "visible", true)
            compare(screen.popups.unsavedText, data.warning + "\nAre you sure you want to exit Orvella?")
            exit.close()
            tryCompare(exit, "visible", false)
        }

        // Plaques whose ends lie on a border line, placed by clicks alone (no hover first) and with
        // hovering: a right click on the border finishes each; a click the plaque cannot take says
        // why. The saved outline is the one drawn, and the review draws it again point for point.
        function test_3b_plaqueEndsOnBorder() {
            var screen = openScreen()
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            mouseClick(child(screen, "nextButton"))
            tryCompare(child(screen, "page2"), "opacity", 1)
            var tools = screen.plaquesTools
            var canvas = screen.canvas
            // Escape leaves the tracing of the borders.
            mouseClick(tools.bordersButton)
            verify(screen.plaque_border1Edit)
            mouseClick(canvas, 10, 68)
            keyClick(Qt.Key_Escape)
            verify(!screen.plaque_border1Edit)
            compare(canvas.numElements, 0)
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(tools.bordersButton)
            drawBorder(canvas, 68)
            drawBorder(canvas, 130)
            verify(canvas.centerLine !== null)
            var refusal = child(screen, "plaqueRefusal")

            // Escape leaves the tracing of a plaque, as Cancel does.
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(tools.plaqueButton)
            verify(screen.plaque_plaqueEdit)
            mouseClick(canvas, 40, 130)
            keyClick(Qt.Key_Escape)
            verify(!screen.plaque_plaqueEdit)
            compare(canvas.numPlacche, 0)
            compare(canvas.plaquesData().length, 0)

            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(tools.plaqueButton)
            var p0 = canvas.selectedElement
            // Ended before it has a point of its own: refused, and the reason shows.
            mouseClick(canvas, 40, 130)
            mouseClick(canvas, 70, 130, Qt.RightButton)
            verify(screen.plaque_plaqueEdit)
            verify(refusal.visible)
            verify(refusal.message !== "")
            // Outside the vessel: refused.
            mouseClick(canvas, 55, 160)
            verify(refusal.visible)
            compare(singleFixture.points(p0.polygon()).length, 1)
            mouseClick(canvas, 55, 110)
            verify(!refusal.visible, "an accepted point clears the reason")
            mouseClick(canvas, 70, 130, Qt.RightButton)
            tryVerify(function() { return !screen.plaque_plaqueEdit }, 2000, "a right click on the border finishes the plaque")
            compare(singleFixture.points(p0.polygon()), [Qt.point(40, 130), Qt.point(55, 110), Qt.point(70, 130)])
            verify(!refusal.visible)

            // Hovered, the far end right on the near border's line.
            tryCompare(child(screen, "setupFrame"), "opacity", 1)
            mouseClick(tools.plaqueButton)
            var p1 = canvas.selectedElement
            hover(canvas, Qt.point(100, 68))
            mouseClick(canvas, 100, 68)
            hover(canvas, Qt.point(115, 90))
            mouseClick(canvas, 115, 90)
            hover(canvas, Qt.point(130, 68))
            mouseClick(canvas, 130, 68, Qt.RightButton)
            tryVerify(function() { return !screen.plaque_plaqueEdit }, 2000, "the hovered plaque is finished")
            compare(singleFixture.points(p1.polygon()).length, 3)
            // Further clicks add nothing to a finished plaque.
            mouseClick(canvas, 120, 95)
            compare(singleFixture.points(p1.polygon()).length, 3)

            var drawn = singleFixture.plaqueOutlines(canvas)
            compare(drawn.length, 2)
            // Each outline is the bump drawn over its border, not a stretch from the border's start.
            for (var i = 0; i < drawn.length; ++i)
                for (var j = 0; j < drawn[i].length; ++j)
                    verify(drawn[i][j].x >= 39.5 && drawn[i][j].x <= 130.5, "outline point " + JSON.stringify(drawn[i][j]))

            // A new calibration recomputes the results at once.
            compareWithReference(screen)
            screen.diameterCalibrationLine.setValue(20)
            tryVerify(function() { return screen.plaquesTools.calibration === 20 })
            compareWithReference(screen, 20)

            var doc = save(screen)
            var reloaded = singleFixture.reloadDocument(study.id, doc.id)
            verify(reloaded !== null)
            verify(singleFixture.samePlaques(reloaded.plaques, canvas.plaquesData()))
            var review = createTemporaryObject(plaqueReviewComponent, main, { currentDocument: reloaded, currentStudy: study })
            verify(review)
            tryVerify(function() { return review.bLoadedDocument }, 5000, "the review puts the document on screen")
            compare(singleFixture.plaqueOutlines(review.canvas), drawn)
        }

        function test_4_plaqueReanalysis() {
            verify(plaqueDocId > 0)
            var count = documentCount()
            var screen = openScreen({ reAnalizeMode: true, docToReAnalizeID: plaqueDocId })
            tryCompare(screen.setupPanel, "currentPage", 2)
            compare(screen.setupPanel.panelConfig, 1)
            var canvas = screen.canvas
            tryVerify(function() { return canvas.centerLine !== null })
            compare(singleFixture.points(canvas.bordo0.polygon()), savedBorder0)
            compare(singleFixture.points(canvas.centerLine.polygon()), savedCenterLine)
            compare(canvas.numPlacche, 2)
            verify(singleFixture.samePlaques(canvas.plaquesData(), savedPlaques))
            verify(!canvas.modified)
            verify(child(screen, "saveButton").disarmed)
            compareWithReference(screen)
            // A third plaque, saved in place.
            tryCompare(child(screen, "page2"), "opacity", 1)
            drawPlaque(screen, Qt.point(140, 72), Qt.point(155, 84), Qt.point(172, 72))
            var doc = save(screen)
            compare(doc.id, plaqueDocId)
            compare(doc.plaques.length, 3)
            compare(documentCount(), count)
        }
    
        // A frame of a video: each save keeps the frame as a new image of the study, numbered on.
        function test_5_videoFrames() {
            var file = singleFixture.makeClip()
            verify(file !== "")
            var clipStudy = singleFixture.createStudy(file, false)
            verify(clipStudy !== null, "clip study")
            var prefix = CAR.currentStudyFile.namePrefix
            var screen = openScreen({ fromVideo: true })
            tryCompare(screen.mediaPlayer.videoResolution, "width", 320, 10000)
            mouseClick(findChild(screen.mediaPlayer, "stopButton"))
            tryVerify(function() { return !screen.playing }, 5000, "paused")
            calibrate(screen)
            mouseClick(child(screen, "nextButton"))
            drawRoi(screen, Qt.point(160, 124), Qt.point(240, 180))
            tryVerify(function() { return screen.imtDisplay !== "-.---" }, 5000, "measured")
            var files = clipStudy.files.length
            var first = save(screen)
            verify(child(screen, "saveButton").disarmed)
            var roiArea = screen.setupPanel.roiArea
            mouseClick(findChild(roiArea, "positionButton"))
            typeInto(roiArea.xField, "162")
            mouseClick(roiArea.positionEditor.saveButton)
            var second = save(screen)
            verify(second.id !== first.id)
            compare(screen.frameNumber, 2)
            compare(clipStudy.files.length, files + 2)
            var images = [first.getFile(), second.getFile()]
            compare(images[0].namePrefix, prefix + "1")
            compare(images[1].namePrefix, prefix + "2")
            for (var i = 0; i < 2; ++i) {
                compare(images[i].ext, "jpg")
                var path = clipStudy.filePath(images[i].computePath())
                verify(singleFixture.fileExists(path), path)
                compare(singleFixture.imageSize(path), Qt.size(320, 260))
            }
        }

        // A camera showing the still: measured while it runs, saved only frozen, as "grab" + number.
        function test_6_onlineFreeze() {
            verify(singleFixture.createStudy(still, true) !== null)
            singleFixture.useStillCamera(still)
            var screen = createTemporaryObject(onlineComponent, main)
            verify(screen)
            compare(screen.sourceMode, "ONLINE")
            tryVerify(function() { return screen.mediaPlayer !== null && screen.mediaPlayer.videoResolution.width > 0 },
                      10000, "live frames")
            tryVerify(function() { return screen.playing }, 5000, "the live player runs")
            var runFreeze = child(screen, "runFreezeButton")
            verify(runFreeze.visible)
            compare(runFreeze.tooltipText, "Freeze")
            compare(String(runFreeze.imageSource), "qrc:/LMV_Common/images/freeze.png")
            // The camera's frames come scaled to the view: calibration and ROI scale with them.
            var size = screen.mediaPlayer.videoResolution
            compare(size.width, size.height)
            var k = Math.round(size.width / 200 * 100) / 100
            calibrate(screen, 10 * k)
            mouseClick(child(screen, "nextButton"))
            drawRoi(screen, Qt.point(Math.round(100 * k), Math.round(100 * k)), Qt.point(100 * k, 120 * k))
            tryVerify(function() { return Math.abs(screen.imt - 0.8) < 0.05 && Math.abs(screen.instantDiameter - 7.8) < 0.05 },
                      5000, "measured live: " + screen.imt + " / " + screen.instantDiameter)
            // Running: nothing to save yet.
            verify(child(screen, "saveButton").disarmed)
            mouseClick(runFreeze)
            tryVerify(function() { return !screen.playing }, 3000, "frozen")
            compare(runFreeze.tooltipText, "Run")
            var map = main.published
            var doc = save(screen)
            compare(doc.meanIMT, map.imt)
            compare(doc.meanDiameter, map.diameter)
            var image = doc.getFile()
            compare(image.namePrefix, "grab1")
            compare(image.ext, "jpg")
            var path = CAR.currentStudy.filePath(image.computePath())
            compare(singleFixture.imageSize(path), size)
            mouseClick(runFreeze)
            tryVerify(function() { return screen.playing }, 3000, "running again")
            screen.player.stopCamera()
            singleFixture.restoreCameras()
        }

        // A developer build's flag opens the fixed starting video instead of the study's; an image
        // study keeps its image.
        function test_7_startingFile() {
            singleFixture.setFlag("START_CAR_SI_OFFLINE", true)
            var video = createTemporaryObject(offlineComponent, main, { fromVideo: true })
            var image = createTemporaryObject(offlineComponent, main, { fromVideo: false })
            singleFixture.setFlag("START_CAR_SI_OFFLINE", undefined)
            verify(video && image)
            compare(String(video.studyFileUrl), "file://" + settingsManager.getStartingFile())
            tryVerify(function() { return video.mediaPlayer !== null })
            compare(String(video.mediaPlayer.source), String(video.studyFileUrl))
            compare(image.studyFileUrl, CAR.currentStudyFile.fileUrl())
        }

        // A preset keeps the calibration line, the ROI and the sensitivity, and no recording time.
        function test_8_presets() {
            verify(singleFixture.createStudy(still, true) !== null)
            var screen = openScreen()
            verify(screen.setupPanel.setCalibrationLength(10))
            screen.diameterCalibrationLine.setFromPoints(Qt.point(190, 50), Qt.point(190, 150))
            tryVerify(function() { return screen.calibrationValid })
            screen.diameterRoi.state = 1
            screen.diameterRoi.setData(Qt.point(100, 100), Qt.point(100, 120), 0)
            verify(screen.diameterRoi.testValidity())
            screen.imtThreshold = 35
            screen.popups.presets.savePresetByName("single neck")
            screen.popups.presets.updatePresetsList()
            var saved = presetManager.getModalityPreset(CAR.modalityCarotidSingleImage(), "single neck")
            compare(saved.modalityType, CAR.modalityCarotidSingleImage())
            compare(saved.examDuration, undefined)
            compare(saved.diameterCalibrationLength, 10)
            compare(saved.sensivity, 35)

            var other = openScreen()
            other.popups.presets.loadPresetbyName(CAR.modalityCarotidSingleImage(), "single neck")
            compare(other.setupPanel.calibrationLengths[other.setupPanel.calibrationIndex], 10)
            compare(other.diameterCalibrationLine.getEnd(), Qt.point(190, 150))
            compare(other.diameterCalibrationLine.value, 10)
            compare(other.diameterRoi.roiPosition, Qt.point(100, 100))
            compare(other.imtThreshold, 35)
            verify(presetManager.deletePreset("CAR", CAR.modalityCarotidSingleImage(), "single neck"))
            other.imtThreshold = 50
        }
}
}
