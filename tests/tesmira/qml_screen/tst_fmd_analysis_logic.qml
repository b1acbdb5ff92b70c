import QtQuick 2.12
import QtTest 1.2
import Brivane 1.0
import "qrc:/LMV_Tesmira/qml/LMV_FMD_Analysis.js" as Logic

// The analysis screen's computations: shear rate, acoustic alerts, durations of an early stop,
// calibration kept through a recording, the entry a re-analysis starts from, graph ranges.
TestCase {
    name: "FMDAnalysisLogic"

    readonly property real nullValue: 3.4028234663852886e+38

    GraphValues { id: series }

    function test_shear_data() {
        return [
            { tag: "40 v / D", v: 20, d: 4, expect: 200 },
            { tag: "negative velocity", v: -10, d: 5, expect: -80 },
            { tag: "mean diameter 0", v: 20, d: 0, expect: nullValue },
            { tag: "null velocity", v: nullValue, d: 4, expect: nullValue },
            { tag: "NaN velocity", v: NaN, d: 4, expect: nullValue }
        ]
    }

    function test_shear(data) {
        compare(Logic.shear(data.v, data.d, nullValue), data.expect)
    }

    function test_beep_crossings_data() {
        return [
            { tag: "crossing 58 s", t0: 57.98, t1: 58.02, mode: "FMD", beep: true },
            { tag: "landing on 58 s", t0: 57.96, t1: 58, mode: "FMD", beep: true },
            { tag: "leaving 58 s", t0: 58, t1: 58.04, mode: "FMD", beep: false },
            { tag: "crossing 358 s", t0: 357.99, t1: 358.03, mode: "FMD", beep: true },
            { tag: "358 s in GTN", t0: 357.99, t1: 358.03, mode: "GTN", beep: false },
            { tag: "58 s in GTN", t0: 57.99, t1: 58.03, mode: "GTN", beep: true },
            { tag: "elsewhere", t0: 100, t1: 100.04, mode: "FMD", beep: false }
        ]
    }

    function test_beep_crossings(data) {
        compare(Logic.alertCrossed(data.t0, data.t1, 60, 300, data.mode), data.beep)
    }

    function test_early_stop_data() {
        return [
            { tag: "in the ischemia", p: 75, mode: "FMD", expect: [60, 15, 0] },
            { tag: "in the baseline", p: 40, mode: "FMD", expect: [40, 0, 0] },
            { tag: "in the vasodilation", p: 400, mode: "FMD", expect: [60, 300, 40] },
            { tag: "GTN in the vasodilation", p: 100, mode: "GTN", expect: [60, 0, 40] },
            { tag: "GTN in the baseline", p: 30, mode: "GTN", expect: [30, 0, 0] }
        ]
    }

    function test_early_stop(data) {
        var timeline = data.mode === "GTN" ? [60, 0, 240] : [60, 300, 240]
        compare(Logic.documentDurations(true, data.p + 0.7, timeline, data.mode), data.expect)
    }

    function test_full_recording_keeps_the_timeline() {
        compare(Logic.documentDurations(true, 600, [60, 300, 240], "FMD"), [60, 300, 240])
        compare(Logic.documentDurations(false, 75, [60, 300, 240], "FMD"), [60, 300, 240])
    }

    function test_calibration_constancy_data() {
        return [
            { tag: "moved by 0.004 is kept", second: 10.004, expect: 10 },
            { tag: "moved by 0.006 is null", second: 10.006, expect: nullValue },
            { tag: "no entry", second: undefined, first: undefined, expect: nullValue }
        ]
    }

    function test_calibration_constancy(data) {
        var entries = [undefined, null]
        if (data.tag !== "no entry")
            entries.push({ value: 10 }, undefined, { value: data.second }, { value: 10 })
        compare(Logic.computeCalibrationValue(entries, nullValue), data.expect)
    }

    function test_nearest_entry_data() {
        return [
            { tag: "that frame", frame: 3, expect: 3 },
            { tag: "nearest earlier", frame: 5, expect: 3 },
            { tag: "nearest later", frame: 0, expect: 1 },
            { tag: "past the end", frame: 50, expect: 6 }
        ]
    }

    function test_nearest_entry(data) {
        var list = [undefined, "a", undefined, "b", undefined, undefined, "c"]
        compare(Logic.nearestEntryIndex(list.length, data.frame, function(i) { return list[i] }), data.expect)
        compare(Logic.nearestEntryIndex(3, 1, function() { return undefined }), -1)
    }

    function test_ranges() {
        compare(Logic.diameterRange(4, nullValue).min, 4)
        fuzzyCompare(Logic.diameterRange(4, nullValue).max, 4.6, 1e-9)
        compare(Logic.diameterRange(nullValue, nullValue), { min: 1, max: 2 })
        var z = Logic.zoomRange(1, 2, true)
        fuzzyCompare(z.min, 1.1, 1e-9)
        fuzzyCompare(z.max, 1.9, 1e-9)
        var back = Logic.zoomRange(z.min, z.max, false)
        fuzzyCompare(back.min, 1, 1e-9)
        fuzzyCompare(back.max, 2, 1e-9)
        compare(Logic.shiftRange(1, 2, true), { min: 1.25, max: 2.25 })
    }

    // The live graph's range makes room for a value below or above it (2.27 under a range from
    // 2.69), and is left as it is while the values lie within.
    function test_rangeHolding_data() {
        return [
            { tag: "within", lo: 2.8, hi: 3.0, min: 2.69, max: 3.09 },
            { tag: "below", lo: 2.27, hi: 3.0, min: 2.27 - (3.09 - 2.27) / 20, max: 3.09 },
            { tag: "above", lo: 2.8, hi: 3.5, min: 2.69, max: 3.5 + (3.5 - 2.69) / 20 },
            { tag: "both", lo: 2.0, hi: 4.0, min: 2.0 - 0.1, max: 4.0 + 0.1 },
            { tag: "no values", lo: Infinity, hi: -Infinity, min: 2.69, max: 3.09 }
        ]
    }
    function test_rangeHolding(data) {
        var r = Logic.rangeHolding(2.69, 3.09, data.lo, data.hi)
        fuzzyCompare(r.min, data.min, 1e-9)
        fuzzyCompare(r.max, data.max, 1e-9)
        if (data.lo <= data.hi) {
            verify(r.min < data.lo || r.min === 2.69)
            verify(r.max > data.hi || r.max === 3.09)
        }
    }

    function test_roi_text() {
        compare(Logic.roiSizeText(100, 80, 0, false, 0), "(--- x ---)")
        compare(Logic.roiSizeText(100, 80, 10, false, 0), "(10.00x8.00)")
        compare(Logic.roiSizeText(100, 80, 10, true, 12.34), "(10.00x8.00)\nrot 12.3°")
    }

    function test_the_null_value_is_the_series_null() {
        compare(series.nullValue(), nullValue)
    }
}
