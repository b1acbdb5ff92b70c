import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0
import "qrc:/LMV_Orvella/qml"
import "qrc:/LMV_Orvella/qml/LMV_CAR_Areas.js" as Areas

// The carotid screens' shared components in a screen that holds the names they reach: the media
// overlay over a 640 x 480 video, the calibration and the B-mode ROI areas with their editors.
Item {
    id: carotidAnalysis
    width: 1024
    height: 768

    property bool dataRecHasStarted: false
    property var diameterRoi: null
    property var diameterCalibrationLine: null
    property var diameterCalibrationLineSelector: null
    property var diameterOverlayLI: null
    property var diameterOverlayMA: null
    property var guiCenterPoints: null
    property var roi_text: null
    property int imtThreshold: 50
    property bool global_cannot_save: false
    property var calibrationLengths: [5, 10, 15, 20, 25, 30, 35, 40]
    property int calibrationIndex: 4

    LMV_CAR_GlobalStyle { id: carGlobalStyle }

    // The player as the overlay reads it.
    Item {
        id: mediaPlayer
        property size videoResolution: Qt.size(640, 480)
    }

    MediaPanel {
        id: mediaPanel
        width: 640
        height: 480
        LMV_Carotid_MediaPanel { id: overlay }
    }

    Rectangle {
        y: 600
        width: parent.width
        height: 168
        color: "#DD000000"
        Row {
            y: 80
            LMV_CAR_CalibrationSettingsArea { id: calibrationArea }
            LMV_CAR_BModeRoiSettingsArea { id: roiArea }
        }
    }

    SignalSpy { id: traceSpy; target: calibrationArea; signalName: "drawingEnabled" }
    SignalSpy { id: drawSpy; target: roiArea; signalName: "drawingEnabled" }

    TestCase {
        name: "Areas"

        function test_patterns_data() {
            return [
                { tag: "calibration", re: "calibrationPattern", text: "12.5", ok: true },
                { tag: "calibration, three digits", re: "calibrationPattern", text: "100.00", ok: true },
                { tag: "calibration without decimals", re: "calibrationPattern", text: "12", ok: false },
                { tag: "position", re: "positionPattern", text: "639", ok: true },
                { tag: "position, four digits", re: "positionPattern", text: "1000", ok: false },
                { tag: "size", re: "sizePattern", text: "24.00", ok: true },
                { tag: "size without decimals", re: "sizePattern", text: "24", ok: false },
                { tag: "rotation with sign", re: "rotationPattern", text: "+5.0", ok: true },
                { tag: "negative rotation", re: "rotationPattern", text: "-12.5", ok: true },
                { tag: "rotation without sign", re: "rotationPattern", text: "5.0", ok: false },
                { tag: "rotation, two decimals", re: "rotationPattern", text: "+5.25", ok: false }
            ]
        }

        function test_patterns(data) {
            compare(Areas[data.re].test(data.text), data.ok)
        }

        function test_texts_data() {
            return [
                { tag: "no calibration value", f: "calibrationText", args: [0], result: "---" },
                { tag: "calibration value", f: "calibrationText", args: [9.876], result: "9.88" },
                { tag: "calibration beyond the limit", f: "calibrationAcceptable", args: ["150.00", 1, 100], result: false },
                { tag: "calibration within", f: "calibrationAcceptable", args: ["12.50", 1, 100], result: true },
                { tag: "position", f: "positionText", args: [120.7, 80.2, 100, 60], result: "120 ; 80" },
                { tag: "position without size", f: "positionText", args: [120, 80, 0, 60], result: "---" },
                { tag: "size", f: "sizeText", args: [100, 50, 10], result: "10.00 x 5.00" },
                { tag: "size without calibration", f: "sizeText", args: [100, 50, 0], result: "---" },
                { tag: "size without size", f: "sizeText", args: [0, 0, 10], result: "---" },
                { tag: "rotation", f: "rotationText", args: [-3.25, 100, 50], result: "-3.3" },
                { tag: "rotation without size", f: "rotationText", args: [0, 0, 0], result: "--.-" },
                { tag: "size editor without calibration", f: "sizeEditorText", args: [100, 0], result: "0" },
                { tag: "size editor", f: "sizeEditorText", args: [125, 10], result: "12.50" },
                { tag: "typed size", f: "sizeFromText", args: ["12.50", 10], result: 125 },
                { tag: "label", f: "roiLabel", args: [100, 50, 10, false, 0], result: "(10.00x5.00)" },
                { tag: "label without calibration", f: "roiLabel", args: [100, 50, 0, false, 0], result: "(--- x ---)" },
                { tag: "label with rotation", f: "roiLabel", args: [100, 50, 10, true, 4], result: "(10.00x5.00)\nrot 4.0°" }
            ]
        }

        function test_texts(data) {
            compare(Areas[data.f].apply(null, data.args), data.result)
        }

        function test_typedValuesNotNumbers() {
            verify(isNaN(Areas.rotationFromText("5.0")))
            verify(isNaN(Areas.positionFromText("")))
            verify(isNaN(Areas.sizeFromText("12.50", 0)))
        }
    }

    TestCase {
        name: "MediaPanel"
        when: windowShown

        function test_handsItsItemsToTheScreen() {
            verify(diameterOverlayLI !== null)
            verify(diameterOverlayMA !== null)
            verify(guiCenterPoints !== null)
            verify(roi_text !== null)
            verify(diameterCalibrationLine !== null)
            verify(diameterCalibrationLineSelector !== null)
            compare(diameterRoi, mediaPanel.aROI_rectangleVP)
            verify(mediaPanel.aROI_ellipseVP !== null)
            verify(mediaPanel.aROI_polygonVP !== null)
            verify(mediaPanel.canvas !== null)
            compare(mediaPanel.aWorkAreaVP, overlay)
            verify(Qt.colorEqual(diameterOverlayLI.pointColor, "cyan"))
            verify(Qt.colorEqual(diameterOverlayMA.pointColor, "red"))
        }

        function test_limitsFromThePlugin() {
            compare(overlay.width, 640)
            compare(overlay.height, 480)
            compare(diameterRoi.minWidth, 40)
            compare(diameterRoi.minHeight, 30)
            compare(diameterRoi.maxWidth, 400)
            compare(diameterRoi.maxHeight, 400)
            compare(diameterCalibrationLine.minValue, 1)
            compare(diameterCalibrationLine.maxValue, 100)
            compare(diameterCalibrationLine.unitString, "mm")
            verify(!diameterCalibrationLineSelector.enabled)
        }

        function test_scaleFactorFollowsTheZoom() {
            mediaPanel.areaScale.xScale = 0.5
            mediaPanel.areaZoom.xScale = 2
            compare(overlay.scaleFactor, 1)
            mediaPanel.areaZoom.xScale = 4
            compare(overlay.scaleFactor, 0.5)
            compare(diameterCalibrationLine.scaleFactor, 0.5)
            mediaPanel.areaScale.xScale = 1
            mediaPanel.areaZoom.xScale = 1
        }

        function test_calibrationMarksTheRoiModified() {
            diameterRoi.state = 1
            diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            verify(diameterRoi.testValidity())
            diameterRoi.modified = false
            diameterCalibrationLine.modified()
            verify(diameterRoi.modified)
            diameterRoi.reset()
        }

        function test_canvasReset() {
            var c = mediaPanel.canvas
            c.numPlacche = 2
            c.drawingPlaque = true
            c.reset()
            compare(c.numPlacche, 0)
            verify(!c.drawingPlaque)
            compare(c.centerLine, null)
        }
    }

    TestCase {
        name: "CalibrationArea"
        when: windowShown

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function init() {
            diameterCalibrationLine.reset()
            calibrationArea.closeEditor()
            traceSpy.clear()
        }

        function valueButton() { return findChild(calibrationArea, "valueButton") }

        function test_traceAndValue() {
            compare(valueButton().textButton, "---")
            mouseClick(findChild(calibrationArea, "traceButton"))
            compare(traceSpy.count, 1)
            diameterCalibrationLine.setValue(12.345)
            compare(valueButton().textButton, "12.35")
        }

        function test_lengthSelector() {
            var selector = findChild(calibrationArea, "lengthSelector")
            compare(selector.currentText, "25")
            compare(selector.tooltipText, "Set the length [mm]")
            calibrationIndex = 1
            compare(selector.currentText, "10")
            calibrationIndex = 4
        }

        function test_editor_data() {
            return [
                { tag: "within the limits", text: "12.50", disarmed: false, value: 12.5 },
                { tag: "beyond the maximum", text: "150.00", disarmed: true },
                { tag: "below the minimum", text: "0.50", disarmed: true },
                { tag: "not finished", text: "12.", disarmed: true }
            ]
        }

        function test_editor(data) {
            diameterCalibrationLine.setValue(10)
            mouseClick(valueButton())
            verify(calibrationArea.editingValue)
            verify(calibrationArea.editor.visible)
            compare(calibrationArea.valueField.text, "10.00")
            calibrationArea.valueField.forceActiveFocus()
            calibrationArea.valueField.selectAll()
            typeText(data.text)
            compare(calibrationArea.editor.saveButton.disarmed, data.disarmed)
            compare(global_cannot_save, data.disarmed)
            if (!data.disarmed) {
                compare(diameterCalibrationLine.value, data.value)
                mouseClick(calibrationArea.editor.saveButton)
                compare(diameterCalibrationLine.value, data.value)
            } else {
                mouseClick(findChild(calibrationArea.editor, "cancelEditButton"))
                compare(diameterCalibrationLine.value, 10)
            }
            verify(!calibrationArea.editingValue)
            verify(!global_cannot_save)
        }

        // What a person types that the field refuses says, beside the editor's title, which form
        // and range it takes; Return confirms as Save does, and only what is shown.
        function test_refusedTextSaysWhatItTakes_data() {
            return [
                { tag: "whole number", text: "5", hint: "e.g. 12.50; %1 to %2 px/mm" },
                { tag: "two digits", text: "12", hint: "e.g. 12.50; %1 to %2 px/mm" },
                { tag: "beyond the maximum", text: "150.00", hint: "e.g. 12.50; %1 to %2 px/mm" },
                { tag: "accepted", text: "12.5", hint: "" }
            ]
        }
        function test_refusedTextSaysWhatItTakes(data) {
            diameterCalibrationLine.setValue(10)
            mouseClick(valueButton())
            verify(calibrationArea.valueField.activeFocus, "the field takes the keys at once")
            calibrationArea.valueField.selectAll()
            typeText(data.text)
            var hint = findChild(calibrationArea.editor, "editorHint")
            var line = diameterCalibrationLine
            compare(hint.text, data.hint.arg(line.minValue.toFixed(2)).arg(line.maxValue.toFixed(2)))
            compare(hint.visible, data.hint !== "")
            keyClick(Qt.Key_Return)
            if (data.hint === "") {
                verify(!calibrationArea.editingValue, "Return confirmed")
                compare(diameterCalibrationLine.value, 12.5)
                compare(valueButton().textButton, "12.50")
            } else {
                verify(calibrationArea.editingValue, "a refused value is not confirmed")
                mouseClick(findChild(calibrationArea.editor, "cancelEditButton"))
                compare(diameterCalibrationLine.value, 10)
            }
        }
    }

    TestCase {
        name: "BModeRoiArea"
        when: windowShown

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function init() {
            roiArea.closeEditors()
            diameterRoi.reset()
            diameterRoi.state = 1
            diameterCalibrationLine.reset()
            roiArea.refresh()
            drawSpy.clear()
        }

        function button(name) { return findChild(roiArea, name).textButton }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            typeText(text)
        }

        function test_emptyRoi() {
            compare(button("positionButton"), "---")
            compare(button("sizeButton"), "---")
            compare(button("rotationButton"), "--.-")
            mouseClick(findChild(roiArea, "drawButton"))
            compare(drawSpy.count, 1)
            compare(findChild(roiArea, "drawButton").imageSource, "qrc:/LMV_Common/images/edit2-roi.png")
        }

        function test_buttonsWithoutAndWithCalibration() {
            diameterRoi.setData(Qt.point(320.6, 240.2), Qt.point(200, 100), 0)
            compare(button("positionButton"), "320 ; 240")
            compare(button("sizeButton"), "---")
            mouseClick(findChild(roiArea, "sizeButton"))
            verify(roiArea.editingSize)
            compare(roiArea.widthField.text, "0")
            compare(roiArea.heightField.text, "0")
            roiArea.closeEditors()
            diameterCalibrationLine.setValue(10)
            compare(button("sizeButton"), "20.00 x 10.00")
            compare(button("rotationButton"), "0.0")
        }

        function test_sizeThatLeavesTheImage() {
            diameterCalibrationLine.setValue(10)
            diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            mouseClick(findChild(roiArea, "sizeButton"))
            compare(roiArea.widthField.text, "20.00")
            typeInto(roiArea.widthField, "30.00")
            verify(!roiArea.sizeEditor.saveButton.disarmed)
            compare(diameterRoi.roiWidth, 300)
            // 70 mm = 700 px: wider than the 640-pixel image.
            typeInto(roiArea.widthField, "70.00")
            verify(roiArea.sizeEditor.saveButton.disarmed)
            verify(global_cannot_save)
            compare(diameterRoi.roiWidth, 300)
            typeInto(roiArea.widthField, "25.00")
            verify(!roiArea.sizeEditor.saveButton.disarmed)
            verify(!global_cannot_save)
            mouseClick(roiArea.sizeEditor.saveButton)
            verify(!roiArea.editingSize)
            compare(diameterRoi.roiWidth, 250)
        }

        function test_positionEditAndCancel() {
            diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            mouseClick(findChild(roiArea, "positionButton"))
            compare(roiArea.xField.text, "320")
            typeInto(roiArea.xField, "300")
            compare(diameterRoi.roiPosition, Qt.point(300, 240))
            // The ROI would leave the image on the left.
            typeInto(roiArea.xField, "50")
            verify(roiArea.positionEditor.saveButton.disarmed)
            verify(global_cannot_save)
            mouseClick(findChild(roiArea.positionEditor, "cancelEditButton"))
            compare(diameterRoi.roiPosition, Qt.point(320, 240))
            verify(!global_cannot_save)
        }

        function test_rotationNeedsASign() {
            diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            mouseClick(findChild(roiArea, "rotationButton"))
            compare(roiArea.rotationField.text, "+0.0")
            roiArea.rotationField.text = "5.0"
            verify(!roiArea.rotationField.valid)
            verify(roiArea.rotationEditor.saveButton.disarmed)
            typeInto(roiArea.rotationField, "+5.0")
            verify(!roiArea.rotationEditor.saveButton.disarmed)
            compare(diameterRoi.roiRotation, 5)
            mouseClick(roiArea.rotationEditor.saveButton)
            compare(button("rotationButton"), "5.0")
        }

        // Each editor takes the keys when it opens, its text selected, lets in every key typed (none
        // is dropped without a word) and says what it takes while the text is refused.
        function test_editorsTakeKeysAndSayWhatTheyTake_data() {
            return [
                { tag: "rotation 5", button: "rotationButton", field: "rotationField", editor: "rotationEditor", text: "5", hint: "Sign and one decimal, e.g. +8.5" },
                { tag: "rotation -5", button: "rotationButton", field: "rotationField", editor: "rotationEditor", text: "-5", hint: "Sign and one decimal, e.g. +8.5" },
                { tag: "rotation +5.0", button: "rotationButton", field: "rotationField", editor: "rotationEditor", text: "+5.0", hint: "" },
                { tag: "size 5", button: "sizeButton", field: "widthField", editor: "sizeEditor", text: "5", hint: "Millimetres, e.g. 10.00" },
                { tag: "size 25.00", button: "sizeButton", field: "widthField", editor: "sizeEditor", text: "25.00", hint: "" },
                { tag: "position 3a", button: "positionButton", field: "xField", editor: "positionEditor", text: "3a", hint: "Whole pixels, e.g. 320" },
                { tag: "position 300", button: "positionButton", field: "xField", editor: "positionEditor", text: "300", hint: "" }
            ]
        }
        function test_editorsTakeKeysAndSayWhatTheyTake(data) {
            diameterCalibrationLine.setValue(10)
            diameterRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            mouseClick(findChild(roiArea, data.button))
            var field = roiArea[data.field]
            verify(field.activeFocus, "the field takes the keys when its editor opens")
            typeText(data.text)
            compare(field.text, data.text)
            var editor = roiArea[data.editor]
            compare(findChild(editor, "editorHint").text, data.hint)
            compare(editor.saveButton.disarmed, data.hint !== "")
            compare(field.valid, data.hint !== "" ? false : true)
            mouseClick(findChild(editor, "cancelEditButton"))
            compare(diameterRoi.roiPosition, Qt.point(320, 240))
            compare(diameterRoi.roiRotation, 0)
            compare(diameterRoi.roiWidth, 200)
        }

        // The rotation editor says what it takes, refuses an angle the ROI cannot take (it would
        // show one value and keep another) and confirms with Return what the button then shows.
        function test_rotationHintsAndReturn_data() {
            return [
                { tag: "no sign", text: "8.5", hint: "Sign and one decimal, e.g. +8.5", applied: false },
                { tag: "beyond 45 degrees", text: "+50.0", hint: "From -45.0 to +45.0 degrees", applied: false },
                { tag: "leaves the image", text: "+40.0", roiWidth: 600, hint: "The ROI would leave the image", applied: false },
                { tag: "accepted", text: "+8.5", hint: "", applied: true }
            ]
        }
        function test_rotationHintsAndReturn(data) {
            diameterRoi.setData(Qt.point(320, 240), Qt.point(data.roiWidth || 200, 100), 0)
            mouseClick(findChild(roiArea, "rotationButton"))
            roiArea.rotationField.forceActiveFocus()
            roiArea.rotationField.selectAll()
            keyClick(Qt.Key_Delete)
            typeText(data.text)
            compare(findChild(roiArea.rotationEditor, "editorHint").text, data.hint)
            keyClick(Qt.Key_Return)
            compare(roiArea.editingRotation, !data.applied)
            if (data.applied) {
                compare(diameterRoi.roiRotation, 8.5)
                compare(button("rotationButton"), "8.5")
            } else {
                verify(roiArea.rotationEditor.saveButton.disarmed)
                mouseClick(findChild(roiArea.rotationEditor, "cancelEditButton"))
                compare(diameterRoi.roiRotation, 0)
            }
        }

        // The sensitivity strip stays while the pointer goes onto it and onto the area's buttons,
        // and the slider can be dragged; the corners light over the buttons too.
        function test_sensitivityUnderThePointer() {
            mouseMove(carotidAnalysis, 1000, 10, 10)
            tryVerify(function() { return !roiArea.sensitivityShown })
            var draw = findChild(roiArea, "drawButton")
            mouseMove(draw, 20, 20, 10)
            tryVerify(function() { return roiArea.sensitivityShown })
            var slider = roiArea.sensitivitySlider
            mouseMove(slider, slider.width / 2, slider.height / 2, 10)
            wait(100)
            verify(roiArea.sensitivityShown)
            mouseClick(slider, slider.width * 0.75, slider.height / 2)
            verify(Math.abs(imtThreshold - 75) <= 2, "threshold " + imtThreshold)
            mouseMove(findChild(calibrationArea, "traceButton"), 20, 20, 10)
            tryVerify(function() { return !roiArea.sensitivityShown })
            verify(calibrationArea.hovered)
            imtThreshold = 50
            mouseMove(carotidAnalysis, 1000, 10, 10)
            tryVerify(function() { return !calibrationArea.hovered })
        }

        function test_sensitivity() {
            mouseMove(carotidAnalysis, 1000, 10, 10)
            tryVerify(function() { return !roiArea.sensitivityShown })
            mouseMove(roiArea, 100, 40, 10)
            tryVerify(function() { return roiArea.sensitivityShown })
            imtThreshold = 70
            compare(roiArea.sensitivitySlider.value, 70)
            roiArea.sensitivitySlider.value = 30
            compare(imtThreshold, 30)
            dataRecHasStarted = true
            verify(!roiArea.sensitivitySlider.enabled)
            dataRecHasStarted = false
            imtThreshold = 50
            mouseMove(carotidAnalysis, 10, 10, 10)
        }
    }
}
