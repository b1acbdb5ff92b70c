import QtQuick 2.15
import QtTest 1.15
import "qrc:/LMV_Orvella/qml"

// The single-image screen without a study: its status bar, the setup pages and their tools over the
// image in the three configurations, the drawing titles and cancelling, the plug-in's numbers into
// the IMT results, Save's arming and the help of each page.
Item {
    id: main
    width: 1024
    height: 768

    Component {
        id: offlineImage
        LMV_CAR_Analysis_SingleImage_Offline { fromVideo: false }
    }

    // The screen hands the calibration to the plug-in after a short delay; the plug-in then
    // publishes a (here empty) measurement, which must not land on top of a test's own results.
    SignalSpy {
        id: measurements
        target: CAR
        signalName: "diameterReady"
    }

    TestCase {
        name: "SingleImageScreen"
        when: windowShown

        property var screen: null

        function init() {
            screen = createTemporaryObject(offlineImage, main)
            verify(screen)
            tryVerify(function() { return screen.diameterRoi !== null && screen.diameterCalibrationLine !== null && screen.canvas !== null })
            // No file is shown: the measurement layer takes the size here.
            screen.mediaPanel.aWorkAreaVP.width = 640
            screen.mediaPanel.aWorkAreaVP.height = 480
        }

        function child(name) { return findChild(screen, name) }

        function calibrate() {
            measurements.clear()
            screen.diameterCalibrationLine.setFromPoints(Qt.point(600, 100), Qt.point(600, 350))
            screen.diameterCalibrationLine.setValue(10)
            tryVerify(function() { return screen.calibrationValid })
            // The plug-in re-measures (nothing here) when it gets the calibration.
            tryVerify(function() { return measurements.count > 0 }, 10000)
        }

        function test_startsOnTheCalibrationPage() {
            compare(screen.setupPanel.currentPage, 0)
            compare(screen.setupPanel.panelConfig, -1)
            compare(child("titleText").text, "Calibration setup")
            compare(screen.setupPanel.calibrationLengths[screen.setupPanel.calibrationIndex], 25)
            verify(child("nextButton").visible)
            verify(child("nextButton").disarmed)
            verify(!child("previousButton").visible)
            verify(child("saveButton").disarmed)
            for (var name of ["startButton", "stopButton", "clearButton", "recDot", "runFreezeButton"])
                verify(!child(name).visible, name)
            compare(child("newSourceButton").tooltipText, "New video/image")
            compare(screen.setupPanel.lockedIn, "You cannot proceed because: <br><br>The calibration is not set<br><br>")
            mouseClick(child("nextButton"))
            verify(child("lockedMessage").visible)
            verify(!screen.canvas.visible)
            verify(!screen.diameterRoi.visible)
            verify(!child("imtResults").visible)
            verify(!child("plaqueResults").visible)
            // Once nothing keeps the page, the box has nothing to say and goes.
            calibrate()
            compare(screen.setupPanel.lockedIn, "")
            verify(!child("lockedMessage").visible)
        }

        // Return in the calibration editor confirms the typed value; it never means Next.
        function test_returnConfirmsTheCalibrationEditor() {
            calibrate()
            var button = child("valueButton")
            mouseClick(button)
            var area = screen.setupPanel.calibrationArea
            verify(area.editingValue)
            var field = area.valueField
            tryVerify(function() { return field.activeFocus })
            field.selectAll()
            for (var key of "13.5")
                keyClick(key)
            keyClick(Qt.Key_Return)
            verify(!area.editingValue, "Return confirmed the editor")
            compare(screen.diameterCalibrationLine.value, 13.5)
            compare(button.textButton, "13.50")
            compare(screen.setupPanel.currentPage, 0)
            verify(!child("lockedMessage").visible)
        }

        function test_pages_data() {
            return [
                { tag: "both analyses", config: -1, pages: [0, 1, 2], nextShownLast: false },
                { tag: "IMT only", config: 0, pages: [0, 1], nextShownLast: false },
                { tag: "plaques only", config: 1, pages: [0, 2], nextShownLast: false }
            ]
        }

        function test_pages(data) {
            screen.setupPanel.panelConfig = data.config
            calibrate()
            tryVerify(function() { return !child("nextButton").disarmed })
            for (var i = 1; i < data.pages.length; ++i) {
                verify(child("nextButton").visible)
                mouseClick(child("nextButton"))
                compare(screen.setupPanel.currentPage, data.pages[i])
                var imt = data.pages[i] === 1
                compare(screen.diameterRoi.visible, imt)
                compare(screen.diameterOverlayLI.visible, imt)
                compare(screen.canvas.visible, !imt)
                compare(child("imtResults").visible, imt)
                compare(child("plaqueResults").visible, !imt)
                compare(child("titleText").text, imt ? "IMT - Analysis" : "Plaques - Analysis")
            }
            compare(child("nextButton").visible, data.nextShownLast)
            for (var j = data.pages.length - 2; j >= 0; --j) {
                mouseClick(child("previousButton"))
                compare(screen.setupPanel.currentPage, data.pages[j])
            }
            verify(!screen.canvas.visible)
            verify(!screen.diameterRoi.visible)
            compare(screen.setupPanel.plaques !== null, data.pages.indexOf(2) >= 0)
        }

        function test_imtResultsAndSave() {
            // Save is offered to an operator who may write the archive (read when the screen is made).
            verify(authenticationManager.login("doziv", "lumevia"))
            init()
            calibrate()
            screen.setupPanel.goTo(1)
            var contour = [Qt.point(10, 20), Qt.point(11, 21)]
            screen.onResults({ isValidFrame: true, contourLI: contour, contourMA: contour, fwCentral: Qt.point(5, 6),
                               nwCentral: Qt.point(7, 8), diameter: 7.8, imt: 0.8, imtMax: 0.85, imtMin: 0.75,
                               imtStd: 0.0312, timestamp: 0 })
            compare(screen.diameterOverlayLI.pointList.length, 2)
            compare(screen.guiCenterPoints.point1, Qt.point(7, 8))
            tryCompare(screen, "imtDisplay", "0.800")
            compare(findChild(child("diameterPanel"), "meanDiameter").value, "7.80")
            compare(findChild(child("imtPanel"), "maxImt").value, "0.850")
            compare(findChild(child("imtPanel"), "minImt").value, "0.750")
            compare(findChild(child("imtPanel"), "stdImt").value, "0.031")

            // No ROI: nothing to save; a valid ROI not yet saved arms Save.
            verify(child("saveButton").disarmed)
            screen.diameterRoi.state = 1
            screen.diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            verify(screen.diameterRoi.testValidity())
            tryVerify(function() { return !child("saveButton").disarmed })
            verify(screen.unsavedIMT)
            compare(screen.popups.unsavedText, "There are unsaved IMT analysis data.\nAre you sure you want to exit Orvella?")
            mouseClick(child("homeButton"))
            tryCompare(child("exitDialog"), "visible", true)
            child("exitDialog").close()
            tryCompare(child("exitDialog"), "visible", false)

            // A value being edited disarms it.
            tryCompare(child("page1"), "opacity", 1)
            mouseClick(findChild(screen.setupPanel.roiArea, "positionButton"))
            tryVerify(function() { return screen.inEditing })
            verify(child("saveButton").disarmed)
            authenticationManager.logout()
        }

        function test_nullResultsShowPlaceholders() {
            var n = screen.nullValue
            screen.onResults({ isValidFrame: false, contourLI: [], contourMA: [], fwCentral: Qt.point(-10, -10),
                               nwCentral: Qt.point(-10, -10), diameter: n, imt: n, imtMax: n, imtMin: n, imtStd: n, timestamp: 0 })
            screen.refreshDisplays()
            compare([screen.diameterDisplay, screen.imtDisplay, screen.imtMaxDisplay, screen.imtMinDisplay, screen.imtStdDisplay],
                    ["-.--", "-.---", "-.---", "-.---", "-.---"])

            // The plaque results: numbers first, so that the placeholders come from the missing ones.
            screen.setupPanel.goTo(2)
            var tools = screen.plaquesTools
            function result(minD, maxD, stenosis, area, black, white) {
                return { getDiameterMin: function() { return minD }, getDiameterMax: function() { return maxD },
                         getStenosi: function() { return stenosis }, getStenosiCirc: function() { return area },
                         getBlackValue: function() { return black }, getWhiteValue: function() { return white } }
            }
            function plaqueTexts() {
                return [screen.plaqueMinDiameter, screen.plaqueMaxDiameter, screen.plaqueLinearStenosis,
                        screen.plaqueAreaStenosis, screen.plaqueBlackValue, screen.plaqueWhiteValue]
            }
            tools.showResults(result(6.2, 7.81, 40.04, 63.96, 12.4, 230))
            compare(plaqueTexts(), ["6.20", "7.81", "40.0", "64.0", "12", "230"])
            tools.showResults(result(0, 0, -1, -1, -1, -1))
            compare(plaqueTexts(), ["-.--", "-.--", "-.-", "-.-", "---", "---"])
            // The selected plaque's numbers go with the selection.
            screen.plaqueNumber = "1"
            screen.plaqueArea = "3.1"
            screen.plaqueKurtosis = "0.25"
            tools.updatePlaqueInfos()
            compare([screen.plaqueNumber, screen.plaqueArea, screen.plaqueKurtosis], ["", "-.-", "-.--"])
        }

        // The information pop-up names the screen.
        function test_infoNamesTheScreen() {
            compare(screen.title, "Single Image - Analysis")
            var info = child("infoGlobal")
            screen.popups.showInfo()
            tryCompare(info, "opened", true)
            compare(findChild(findChild(info, "infoApp"), "modality").text, "Single Image - Analysis")
            info.close()
            tryCompare(info, "opened", false)
        }

        function test_drawingTitlesAndCancel() {
            screen.startCalibrationDrawing()
            compare(child("titleText").text, "Trace the calibration line")
            tryVerify(function() { return !child("setupFrame").visible })
            mouseClick(child("cancelDrawingButton"))
            verify(!screen.bMode_LineCreation)

            calibrate()
            screen.setupPanel.goTo(2)
            var tools = screen.plaquesTools
            verify(tools)
            verify(!tools.plaqueButton.enabled)
            verify(tools.deleteButton.disarmed)
            tryCompare(child("page2"), "opacity", 1)
            mouseClick(tools.bordersButton)
            verify(screen.plaque_border1Edit)
            compare(child("titleText").text, "Trace the first border")
            verify(child("saveButton").disarmed)
            mouseClick(child("cancelDrawingButton"))
            verify(!screen.plaque_border1Edit)
            compare(screen.canvas.numElements, 0)
            tryVerify(function() { return child("setupFrame").visible })
            // No centre line: nothing to save on the plaque page.
            verify(child("saveButton").disarmed)
        }

        // The overwrite and deletion questions say why the preset store refused, under the preset
        // panel's name field as a refused new name does.
        function test_presetQuestionsSayWhyTheStoreRefused() {
            // Logged in: the store gets as far as the name and the file.
            verify(authenticationManager.login("doziv", "lumevia"))
            var ui = child("presetInterface")
            var message = findChild(ui, "saveErrorText")
            ui.open()
            tryCompare(ui, "opened", true)
            var overwrite = child("presetOverwriteDialog")
            overwrite.newPresetName = "a/b"
            overwrite.yes()
            verify(message.visible)
            compare(message.text, "A preset name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\".")
            compare(message.textFormat, Text.PlainText)
            var deletion = child("confirmPresetDeletion")
            deletion.presetName = "no such preset"
            deletion.yes()
            compare(message.text, "The preset does not exist.")
            authenticationManager.logout()
            ui.close()
            tryCompare(ui, "opened", false)
        }

        function test_helpFollowsThePage() {
            var help = child("helpPopup")
            compare(help.infoModel.map(function(s) { return s.section }), ["CALIBRATION"])
            calibrate()
            screen.setupPanel.goTo(2)
            compare(help.infoModel.map(function(s) { return s.section }), ["BORDERS", "PLAQUES", "DELETE", "SAVE", "REVIEW"])
            mouseClick(child("infoButton"))
            tryCompare(help, "opened", true)
            compare(help.title, "Plaques - Analysis")
            help.close()
        }
    }
}
