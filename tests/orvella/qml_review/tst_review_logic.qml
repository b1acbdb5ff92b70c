import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0
import "qrc:/LMV_Orvella/qml/carReviewLogic.js" as Logic

// The decisions of the carotid review screens, by tables: value texts, the rights behind the
// actions, the heart cycles of the stiffness review and the typed blood pressures (those every
// module's review shares from the library's ReviewUtils, with the carotid plug-in's values).
TestCase {
    name: "CarotidReviewLogic"

    readonly property real nullValue: 3.4028234663852886e+38
    // Five cycles: three closed, one switched off, the last one open (peak equal to end).
    readonly property var pulses: [[1.0, 1.16, 2.0, true], [2.0, 2.16, 3.0, true], [3.0, 3.16, 4.0, false],
                                   [4.0, 4.16, 5.0, true], [5.0, 5.16, 5.16, true]]
    readonly property real endTime: 5.96

    function test_valueText_data() {
        return [
            { tag: "three decimals", value: 0.8125, decimals: 3, text: "0.813" },
            { tag: "two decimals", value: 9.7, decimals: 2, text: "9.70" },
            { tag: "null, three", value: nullValue, decimals: 3, text: "-.---" },
            { tag: "null, two", value: nullValue, decimals: 2, text: "-.--" },
            { tag: "null, one", value: nullValue, decimals: 1, text: "-.-" },
            { tag: "not a number", value: NaN, decimals: 2, text: "-.--" },
            { tag: "zero is a value", value: 0, decimals: 1, text: "0.0" },
            { tag: "negative", value: -0.125, decimals: 2, text: "-0.13" }
        ]
    }
    function test_valueText(data) {
        compare(ReviewUtils.valueText(data.value, data.decimals, nullValue), data.text)
    }

    function test_stenosis_data() {
        return [
            { tag: "measured", linear: 38.25, area: 44.75, texts: ["38.3", "44.8"] },
            { tag: "zero", linear: 0, area: 0, texts: ["0.0", "0.0"] },
            { tag: "negative keeps both placeholders", linear: -1, area: 44.75, texts: ["-.-", "-.-"] },
            { tag: "null", linear: nullValue, area: nullValue, texts: ["-.-", "-.-"] }
        ]
    }
    function test_stenosis(data) {
        var t = Logic.stenosisTexts(data.linear, data.area, nullValue)
        compare([t.linear, t.area], data.texts)
    }

    function test_smallTexts() {
        compare(Logic.greyLevelText(-1), "---")
        compare(Logic.greyLevelText(12), "12")
        compare(ReviewUtils.pressureText(0), "---")
        compare(ReviewUtils.pressureText(120), "120")
        compare(Logic.calibrationText(0, nullValue), "-.--")
        compare(Logic.calibrationText(nullValue, nullValue), "-.--")
        compare(Logic.calibrationText(10, nullValue), "10.00")
        compare(Logic.plaqueNumber("plaque_3"), "3")
        compare(Logic.plaqueNumber("border_0"), null)
        compare(Logic.plaqueNumber("centerLine"), null)
        compare(ReviewUtils.exportName("D2101", "results"), "D2101_results")
        compare(ReviewUtils.exportName("D2101", "data"), "D2101_data")
        compare(ReviewUtils.exportName("D2101", "report"), "D2101")
    }

    // Re-analysis and the preview write to the archive: both rights are needed.
    function test_rights_data() {
        return [
            { tag: "archive, writer", fromArchive: true, canWrite: true, writeBack: true },
            { tag: "archive, reader only", fromArchive: true, canWrite: false, writeBack: false },
            { tag: "not from the archive", fromArchive: false, canWrite: true, writeBack: false }
        ]
    }
    function test_rights(data) {
        compare(ReviewUtils.canWriteBack(data.fromArchive, data.canWrite), data.writeBack)
        compare(ReviewUtils.canSave(true, data.canWrite), data.canWrite)
        compare(ReviewUtils.canSave(false, data.canWrite), false)
    }

    // Which cycle a time falls in: closed cycles end before their end, the open one runs to the
    // end of the window; disabled cycles are found too (a click switches them back on).
    function test_cycleAt_data() {
        return [
            { tag: "before the first", t: 0.5, index: -1 },
            { tag: "start of the first", t: 1.0, index: 0 },
            { tag: "end belongs to the next", t: 2.0, index: 1 },
            { tag: "switched off", t: 3.5, index: 2 },
            { tag: "open cycle after its peak", t: 5.6, index: 4 },
            { tag: "end of the window", t: 5.96, index: -1 }
        ]
    }
    function test_cycleAt(data) {
        compare(Logic.cycleAt(pulses, data.t, endTime), data.index)
    }

    // The stretch a switched-off cycle removes from the diameter curve.
    function test_cycleStretch_data() {
        return [
            { tag: "closed", index: 0, stretch: [1.0, 2.0] },
            { tag: "open to the end of the window", index: 4, stretch: [5.0, 5.96] }
        ]
    }
    function test_cycleStretch(data) {
        compare(Logic.cycleStretch(pulses[data.index], endTime), data.stretch)
    }

    function test_toggle() {
        var off = Logic.toggledCycles(pulses, 1)
        compare(off[1], [2.0, 2.16, 3.0, false])
        compare(pulses[1][3], true, "the list given is left as it was")
        var on = Logic.toggledCycles(off, 1)
        compare(on, pulses)
        compare(Logic.allCyclesOn(pulses).map(function(p) { return p[3] }), [true, true, true, true, true])
        // A short entry is kept as it is and never counts.
        var mixed = [[1, 2], [2.0, 2.16, 3.0, true]]
        compare(Logic.toggledCycles(mixed, 0)[0], [1, 2])
        compare(Logic.enabledCycles(mixed), 1)
    }

    function test_visualized() {
        var v = Logic.visualizedCycles(pulses, endTime)
        compare(v.intervals, [[1.0, 2.0], [2.0, 3.0], [4.0, 5.0], [5.0, 5.96]])
        compare(v.minMax, [1.0, 1.16, 2.0, 2.16, 4.0, 4.16, 5.0, 5.16])
        compare(v.indices, [0, 1, 3, 4])
    }

    // The hovered cycle is counted among the enabled ones only.
    function test_hover_data() {
        return [
            { tag: "first", t: 1.5, position: 0 },
            { tag: "disabled cycle", t: 3.5, position: -1 },
            { tag: "after the disabled one", t: 4.5, position: 2 },
            { tag: "open cycle", t: 5.9, position: 3 },
            { tag: "outside", t: 0.2, position: -1 }
        ]
    }
    function test_hover(data) {
        compare(Logic.hoverPosition(pulses, data.t, endTime), data.position)
    }

    function test_warnings_data() {
        return [
            { tag: "no cycle, no IMT", cycles: 0, seconds: 0, w: [true, false, true, false] },
            { tag: "one cycle, 2.5 s", cycles: 1, seconds: 2.5, w: [false, true, false, true] },
            { tag: "two cycles, 3 s", cycles: 2, seconds: 3, w: [false, true, false, false] },
            { tag: "three cycles", cycles: 3, seconds: 4, w: [false, false, false, false] }
        ]
    }
    // The IMT warning says why, from the recorded, kept and diameter seconds of the interval.
    function test_imtWarningText_data() {
        return [
            { tag: "enough IMT", recorded: 5, kept: 4, diameters: 5, text: "" },
            { tag: "intima never found", recorded: 0, kept: 0, diameters: 5, text: "intima was not found" },
            { tag: "nothing measured", recorded: 0, kept: 0, diameters: 0, text: "no vessel wall was found" },
            { tag: "all cut", recorded: 5, kept: 0, diameters: 5, text: "was cut" },
            { tag: "few found", recorded: 2, kept: 2, diameters: 5, text: "found on less than 3 s" },
            { tag: "few left after cuts", recorded: 5, kept: 2, diameters: 5, text: "left after the cuts" }
        ]
    }
    function test_imtWarningText(data) {
        var text = Logic.imtWarningText(data.recorded, data.kept, data.diameters)
        if (data.text === "")
            compare(text, "")
        else
            verify(text.indexOf(data.text) >= 0, text)
        if (data.kept === 0)
            verify(text.indexOf("are not computed") >= 0, text)
    }

    function test_warnings(data) {
        var w = Logic.warnings(data.cycles, data.seconds)
        compare([w.noValidHeartCycles, w.fewValidHeartCycles, w.noValidImtValues, w.fewValidImtValues], data.w)
    }

    readonly property var limits: ({ "systolicMin": 70, "systolicMax": 200, "diastolicMin": 50, "diastolicMax": 120 })

    function test_pressures_data() {
        return [
            { tag: "normal", sys: 120, dia: 80, valid: true, alert: "" },
            { tag: "limits included", sys: 200, dia: 50, valid: true, alert: "" },
            { tag: "lowest pair", sys: 70, dia: 50, valid: true, alert: "" },
            { tag: "systolic 250", sys: 250, dia: 80, valid: false, alert: "missing" },
            { tag: "systolic 69", sys: 69, dia: 50, valid: false, alert: "missing" },
            { tag: "diastolic 121", sys: 180, dia: 121, valid: false, alert: "missing" },
            { tag: "not given", sys: 0, dia: 0, valid: false, alert: "missing" },
            { tag: "equal", sys: 100, dia: 100, valid: false, alert: "illogical" },
            { tag: "diastolic above", sys: 90, dia: 110, valid: false, alert: "illogical" }
        ]
    }
    function test_pressures(data) {
        var v = ReviewUtils.pressureValidity(data.sys, data.dia, limits)
        compare(v.bpValid, data.valid)
        compare(ReviewUtils.pressureAlert(v), data.alert)
    }

    function test_typedPressure_data() {
        return [
            { tag: "two digits", text: "95", accepted: true, value: 95 },
            { tag: "three digits", text: "250", accepted: true, value: 250 },
            { tag: "one digit", text: "9", accepted: false, value: 9 },
            { tag: "four digits", text: "1200", accepted: false, value: 1200 },
            { tag: "empty", text: "", accepted: false, value: 0 },
            { tag: "sign", text: "-90", accepted: false, value: -90 },
            { tag: "decimal", text: "12.5", accepted: false, value: 12 }
        ]
    }
    function test_typedPressure(data) {
        compare(ReviewUtils.pressurePattern.test(data.text), data.accepted)
        compare(ReviewUtils.typedPressure(data.text), data.value)
    }
}
