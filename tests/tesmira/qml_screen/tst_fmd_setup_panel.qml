import QtQuick 2.12
import QtTest 1.2
import LMVCommon 1.0
import ROIs 1.0
import "qrc:/LMV_Tesmira/qml"

// The setup panel over stand-ins of the analysis screen's items: the page flow, why a page
// cannot be left, the calibration lengths, the analysis type switch, the pressures.
Item {
    id: page
    width: 1024
    height: 400

    LMV_FMD_GlobalStyle { id: fmdGlobalStyle }

    Component {
        id: fixtureComponent
        Item {
            id: fixture
            width: 1024
            height: 400
            property alias panel: panel
            property alias holder: holder
            property alias screen: screen
            property alias bLine: bLine
            property alias xLine: xLine
            property alias yLine: yLine
            property alias bRoi: bRoi
            property alias dRoi: dRoi

            QtObject {
                id: screen
                property string analysisMode: "FMD"
                property string sourceMode: "OFFLINE"
                property bool enableAcusticAlert: false
                property bool global_cannot_save: false
                property bool dopplerEnabled: false
                property int dopplerThreshold: 10
                property bool dataRecHasStarted: false
                property bool timelineValid: holder.intervalsValid && holder.totalValid
                property int systolicPressure: 0
                property int diastolicPressure: 0
            }
            LMV_FMD_IntervalsManager { id: holder; analysisMode: screen.analysisMode; videoLength: 600 }
            Item {
                id: video
                width: 640
                height: 480
                CalibrationLine { id: bLine; minValue: FMD.diameterCalibrationMin; maxValue: FMD.diameterCalibrationMax }
                CalibrationLine { id: xLine; orientation: Qt.Horizontal; minValue: FMD.dopplerCalibrationXMin; maxValue: FMD.dopplerCalibrationXMax }
                CalibrationLine { id: yLine; minValue: FMD.dopplerCalibrationYMin; maxValue: FMD.dopplerCalibrationYMax }
                CalibrationLineSelector { id: bSel; enabled: false }
                ROI_Rectangle { id: bRoi; anchors.fill: parent; rotationEnabled: false
                    minWidth: FMD.diameterRoiMinWidth; minHeight: FMD.diameterRoiMinHeight
                    maxWidth: FMD.diameterRoiMaxWidth; maxHeight: FMD.diameterRoiMaxHeight }
                ROI_Rectangle { id: dRoi; anchors.fill: parent; rotationEnabled: false
                    minWidth: FMD.dopplerRoiMinWidth; minHeight: FMD.dopplerRoiMinHeight
                    maxWidth: FMD.dopplerRoiMaxWidth; maxHeight: FMD.dopplerRoiMaxHeight }
            }
            LMV_FMD_SetupPanel {
                id: panel
                y: 0
                width: 1000
                height: 75
                screen: screen
                holder: holder
                diameterCalibrationLine: bLine
                diameterCalibrationLineSelector: bSel
                diameterRoi: bRoi
                dopplerXCalibrationLine: xLine
                dopplerYCalibrationLine: yLine
                dopplerRoi: dRoi
            }
        }
    }

    TestCase {
        name: "FMDSetupPanel"
        when: windowShown

        function make(props) {
            var f = createTemporaryObject(fixtureComponent, page, props || {})
            verify(f)
            return f
        }

        function test_page_flow() {
            var f = make()
            compare(f.panel.idxItem, 0)
            compare(f.panel.title, "Timeline setup")
            f.panel.goNext(0)
            compare(f.panel.idxItem, 1)
            compare(f.panel.title, "B-Mode image setup")
            f.panel.goNext(1)
            compare(f.panel.idxItem, 2)
            verify(!f.panel.hasNext)
            f.panel.goNext(2)
            compare(f.panel.idxItem, 2, "no pressure page without the pressure block")
            f.panel.pressureBlock = true
            verify(f.panel.hasNext)
            f.panel.goNext(2)
            compare(f.panel.title, "Blood pressure setup")
            f.panel.goBack(3)
            f.panel.goBack(2)
            f.panel.goBack(1)
            f.panel.goBack(0)
            compare(f.panel.idxItem, 0)
        }

        function test_bmode_page_reasons() {
            var f = make()
            f.panel.goNext(0)
            verify(!f.panel.valid)
            compare(f.panel.lockedIn, "You cannot proceed because: <br><br>The calibration is not set<br><br>"
                    + "The ROI is not set<br><br>")
            f.bLine.value = 10
            f.bRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
            f.bRoi.testValidity()
            verify(f.bRoi.valid)
            verify(f.panel.valid)
            compare(f.panel.lockedIn, "")
            var area = findChild(f.panel, "bmodeCalibrationArea")
            area.startEditing()
            verify(f.panel.inEditing)
            verify(!f.panel.valid)
            verify(f.panel.lockedIn.indexOf("You must complete the calibration editing") > 0)
            // A typed value sets the line at once and places it to show the value (length = value
            // x logical length); Cancel brings the old line back.
            var begin = f.bLine.getBegin(), end = f.bLine.getEnd()
            findChild(area, "valueField").field.text = "12.50"
            compare(f.bLine.value, 12.5)
            verify(f.bLine.logicalLength > 0)
            fuzzyCompare(Math.abs(f.bLine.getEnd().y - f.bLine.getBegin().y), 12.5 * f.bLine.logicalLength, 1e-6)
            findChild(area, "valueField").field.text = "120.00"
            verify(!area.fieldValid, "above the plug-in's 100 px/mm")
            area.cancelEditing()
            compare(f.bLine.value, 10)
            compare(f.bLine.getBegin(), begin)
            compare(f.bLine.getEnd(), end)
        }

        function test_doppler_page_reasons() {
            var f = make()
            f.panel.idxItem = 2
            verify(f.panel.valid, "Doppler off")
            f.screen.dopplerEnabled = true
            verify(!f.panel.valid)
            compare(f.panel.lockedIn, "You cannot proceed because: <br><br>The Doppler X calibration is not set<br><br>"
                    + "The Doppler Y calibration is not set<br><br>The Doppler ROI is not set<br><br>")
            f.xLine.value = 100
            f.yLine.value = 1
            f.dRoi.setData(Qt.point(320, 380), Qt.point(400, 150), 0)
            f.dRoi.testValidity()
            verify(f.panel.valid, f.panel.lockedIn)
        }

        function test_calibration_lengths() {
            var f = make()
            compare(f.panel.diameterCalibrationIndex, 5)
            compare(f.bLine.logicalLength, 30)
            verify(f.panel.setDiameterCalibrationLength(20))
            compare(f.bLine.logicalLength, 20)
            verify(f.panel.setDopplerCalibrationX(2))
            compare(f.xLine.logicalLength, 2)
            verify(f.panel.setDopplerCalibrationY(250))
            compare(f.yLine.logicalLength, 250)
            verify(!f.panel.setDopplerCalibrationY(115))
            compare(f.yLine.logicalLength, 250)
        }

        function test_type_switch_keeps_ischemia() {
            var f = make()
            var timeline = findChild(f.panel, "timelineArea")
            f.holder.updateValueFromPro(1, 200)
            timeline.selectMode("GTN")
            compare(f.screen.analysisMode, "GTN")
            compare(f.holder.values[1], 0)
            compare(f.panel.analysisModeSelectionCombo.currentIndex, 1)
            timeline.selectMode("FMD")
            compare(f.holder.values, [60, 200, 240])
            f.screen.analysisMode = "GTN"
            compare(f.panel.analysisModeSelectionCombo.currentIndex, 1, "a mode set from outside is shown")
        }

        function test_timeline_reasons_and_saving() {
            var f = make()
            var timeline = findChild(f.panel, "timelineArea")
            timeline.startEditing()
            f.holder.updateValueFromPro(2, 2000)
            verify(!f.panel.valid)
            verify(f.screen.global_cannot_save)
            verify(f.panel.lockedIn.indexOf("The vasodilation value is out of range [5..1200 sec]") > 0)
            verify(f.panel.lockedIn.indexOf("The total time is bigger than video length") > 0)
            verify(f.panel.lockedIn.indexOf("You must complete the timeline editing") > 0)
            timeline.cancelEditing()
            compare(f.holder.values, [60, 300, 240])
            verify(!f.screen.global_cannot_save)
            verify(f.panel.valid)
        }

        function test_pressures() {
            var f = make({})
            f.panel.pressureBlock = true
            f.panel.idxItem = 3
            var area = findChild(f.panel, "pressureArea")
            area.startEditing()
            findChild(area, "systolicField").field.text = "120"
            findChild(area, "diastolicField").field.text = "130"
            compare(f.screen.systolicPressure, 120)
            compare(f.screen.diastolicPressure, 130)
            tryVerify(function() { return findChild(area, "attentionText").visible })
            verify(!findChild(area, "saveButton").enabled)
            compare(f.panel.lockedIn, "You cannot proceed because: <br><br>You must complete the editing<br>")
            findChild(area, "diastolicField").field.text = "80"
            tryVerify(function() { return !findChild(area, "attentionText").visible })
            verify(findChild(area, "saveButton").enabled)
            area.save()
            compare(f.screen.systolicPressure, 120)
            verify(f.panel.valid)
            area.startEditing()
            findChild(area, "systolicField").field.text = "60"
            area.save()
            compare(f.screen.systolicPressure, 0, "invalid pressures are cleared")
            compare(f.screen.diastolicPressure, 0)
            // Return in a field confirms as Save does, and only pressures Save would take.
            area.startEditing()
            var sys = findChild(area, "systolicField").field
            sys.forceActiveFocus()
            keyClick("1")
            keyClick("2")
            keyClick("5")
            keyClick(Qt.Key_Return)
            verify(area.editing, "no diastolic pressure yet")
            verify(findChild(area, "diastolicField").field.activeFocus, "Return goes on to the empty diastolic value")
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(sys.activeFocus, "Shift+Tab goes back")
            keyClick(Qt.Key_Tab)
            verify(findChild(area, "diastolicField").field.activeFocus, "Tab goes to the diastolic value")
            keyClick("8")
            keyClick("0")
            keyClick(Qt.Key_Return)
            verify(!area.editing)
            compare(f.screen.systolicPressure, 125)
            compare(f.screen.diastolicPressure, 80)
        }
    
        // Return in the calibration's field confirms as Save does, and only a value Save would take.
        function test_calibrationConfirmedByReturn() {
            var f = make()
            var e = openEditor(f, "calibration")
            tryVerify(function() { return e.field.activeFocus })
            keyClick("5")
            keyClick(Qt.Key_Return)
            verify(e.area.editing, "a refused value is not confirmed")
            e.field.selectAll()
            keyClick("1"); keyClick("2"); keyClick("."); keyClick("5"); keyClick("0")
            keyClick(Qt.Key_Return)
            verify(!e.area.editing)
            compare(e.area.line.value, 12.5)
        }

        // Opens an editor of the panel as its button does (the pages may still be sliding in);
        // gives the area and the field that must take the keys.
        function openEditor(f, editor) {
            if (editor === "calibration") {
                f.panel.goNext(0)
                var cal = findChild(f.panel, "bmodeCalibrationArea")
                cal.startEditing()
                return { area: cal, field: findChild(cal, "valueField").field }
            }
            if (editor === "timeline") {
                var timeline = findChild(f.panel, "timelineArea")
                timeline.startEditing(2)
                return { area: timeline, field: findChild(timeline, "phaseField2").field }
            }
            if (editor === "roi position" || editor === "roi size") {
                f.bLine.value = 10
                f.bRoi.setData(Qt.point(320, 240), Qt.point(200, 100), 0)
                f.bRoi.visible = true
                f.bRoi.testValidity()
                f.panel.goNext(0)
                var roi = findChild(f.panel, "bmodeRoiArea")
                roi.startEditing(editor === "roi position" ? "position" : "size")
                return { area: roi, field: findChild(roi, "fieldA").field }
            }
            f.panel.pressureBlock = true
            f.panel.idxItem = 3
            var pressures = findChild(f.panel, "pressureArea")
            pressures.startEditing()
            findChild(pressures, "diastolicField").field.text = "80"
            return { area: pressures, field: findChild(pressures, "systolicField").field }
        }

        function test_editor_takes_keys_and_says_what_it_takes_data() {
            var rows = []
            var cases = [
                // [editor, typed, taken]
                ["calibration", "5", false], ["calibration", "-5", false], ["calibration", "+5.0", false],
                ["calibration", "5.00", true],
                ["timeline", "5", true], ["timeline", "-5", false], ["timeline", "+5.0", false],
                ["timeline", "2", false],
                ["roi position", "300", true], ["roi position", "-5", false], ["roi position", "+300.0", true],
                ["roi size", "5", true], ["roi size", "-5", false], ["roi size", "+5.0", true], ["roi size", "x", false],
                ["pressure", "5", false], ["pressure", "-5", false], ["pressure", "+5.0", false], ["pressure", "120", true]
            ]
            for (var i = 0; i < cases.length; ++i)
                rows.push({ tag: cases[i][0] + " " + cases[i][1], editor: cases[i][0], typed: cases[i][1],
                            taken: cases[i][2] })
            return rows
        }

        function test_editor_takes_keys_and_says_what_it_takes(data) {
            var f = make()
            var e = openEditor(f, data.editor)
            verify(e.area.editing)
            tryVerify(function() { return e.field.activeFocus }, 1000, "the editor takes the keys when it opens")
            // Typed over the selected value, key by key, as a user does.
            for (var k = 0; k < data.typed.length; ++k)
                keyClick(data.typed.charAt(k))
            compare(e.field.text, data.typed, "no key is dropped without a word")
            var hint = findChild(e.area, "hintText")
            verify(hint)
            if (data.taken) {
                compare(e.area.hint, "")
                verify(!hint.visible)
            } else {
                verify(e.area.hint !== "")
                tryVerify(function() { return hint.visible }, 1000, "a refused text says on screen what the field takes")
                compare(hint.text, e.area.hint)
                verify(!findChild(e.area, data.editor === "timeline" ? "timelineSave" : "saveButton").enabled,
                       "a refused text is not saved")
            }
        }
    }
}
