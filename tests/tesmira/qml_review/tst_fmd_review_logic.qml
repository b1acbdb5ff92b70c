import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0
import "qrc:/LMV_Tesmira/qml/LMV_FMD_Review.js" as Logic

// The decisions of the FMD review screens, by tables.
TestCase {
    name: "FMDReviewLogic"

    readonly property real nullValue: 3.4028234663852886e+38

    function test_texts_data() {
        return [
            { tag: "fmd", got: Logic.percentText(0.07503, nullValue), want: "7.50 %" },
            { tag: "fmd missing", got: Logic.percentText(nullValue, nullValue), want: "-.--" },
            { tag: "diameter", got: Logic.diameterText(4.1, 3, nullValue), want: "4.100" },
            { tag: "diameter missing", got: Logic.diameterText(nullValue, 3, nullValue), want: "-.---" },
            { tag: "time missing", got: Logic.diameterText(nullValue, 1, nullValue), want: "-.---" },
            { tag: "shear", got: Logic.dopplerText(100, 2, nullValue, true), want: "100.00" },
            { tag: "shear, Doppler off", got: Logic.dopplerText(100, 2, nullValue, false), want: "-.-" },
            { tag: "area missing", got: Logic.dopplerText(nullValue, 1, nullValue, true), want: "-.-" },
            { tag: "calibration 0", got: Logic.calibrationText(0, 2, nullValue), want: "-.---" },
            { tag: "calibration Y", got: Logic.calibrationText(2.5, 3, nullValue), want: "2.500" }
        ]
    }
    function test_texts(data) {
        compare(data.got, data.want)
    }

    function test_icons_data() {
        var none = { baselineAlert: false, baselineFault: false, maximumFault: false, recoveryAlert: false,
                     recoveryFault: false, videoDurationFault: false }
        function flags(changes) {
            var f = JSON.parse(JSON.stringify(none))
            for (var k in changes)
                f[k] = changes[k]
            return f
        }
        return [
            { tag: "clean", f: none, mode: "FMD", want: { baseline: "", maximum: "", recovery: "", video: false } },
            { tag: "baseline few", f: flags({ baselineAlert: true }), mode: "FMD", want: { baseline: "yellow", maximum: "", recovery: "", video: false } },
            { tag: "baseline fault", f: flags({ baselineAlert: true, baselineFault: true }), mode: "FMD", want: { baseline: "red", maximum: "", recovery: "", video: false } },
            { tag: "recovery few", f: flags({ recoveryAlert: true }), mode: "FMD", want: { baseline: "", maximum: "", recovery: "yellow", video: false } },
            { tag: "recovery fault", f: flags({ recoveryAlert: true, recoveryFault: true }), mode: "FMD", want: { baseline: "", maximum: "", recovery: "red", video: false } },
            { tag: "GTN: no recovery", f: flags({ recoveryFault: true, maximumFault: true }), mode: "GTN", want: { baseline: "", maximum: "red", recovery: "", video: false } },
            // A video too short: only its own icon, the phases' red ones stay off.
            { tag: "short video", f: { baselineAlert: true, baselineFault: true, maximumFault: true, recoveryAlert: true,
                                       recoveryFault: true, videoDurationFault: true }, mode: "FMD",
              want: { baseline: "", maximum: "", recovery: "", video: true } }
        ]
    }
    function test_icons(data) {
        compare(Logic.icons(data.f, data.mode), data.want)
    }

    function test_warnings() {
        var h = { baselineTimeAlert: 20, baselineTimeMin: 5, vasodilationTimeAlert: 120, minimumTotal: 10 }
        var t = { baselineFew: "few", baselineFewContent: "at least %1", baselineFault: "fault",
                  baselineFaultContentFMD: "fmd %1", baselineFaultContentGTN: "gtn %1", maximumFault: "max",
                  maximumFaultContentFMD: "max fmd %1", maximumFaultContentGTN: "max gtn %1", recoveryFew: "rec few",
                  recoveryFewContent: "rec %1", recoveryFault: "rec fault", recoveryFaultContent: "rec fault %1",
                  recoveryFaultFMDr: "no FMDr", calibration: "cal", calibrationContent: "cal content",
                  video: "shorter than %1", videoContent: "video content" }
        compare(Logic.warning("baseline", "yellow", "FMD", h, t), { message: "few", content: "at least 20" })
        compare(Logic.warning("baseline", "red", "GTN", h, t), { message: "fault", content: "gtn 5" })
        compare(Logic.warning("maximum", "red", "FMD", h, t), { message: "max", content: "max fmd 120" })
        compare(Logic.warning("recovery", "red", "FMD", h, t), { message: "rec fault", content: "rec fault 120 no FMDr" })
        compare(Logic.warning("video", "red", "FMD", h, t), { message: "shorter than 10", content: "video content" })
    }

    function test_phases() {
        compare(Logic.timings([30, 30, 180]), [30, 60, 240])
        compare(Logic.timings([30, 0, 180]), [30, 30, 210])
        compare(Logic.clampMaximumTime(200, 60, 180, nullValue), 180)
        compare(Logic.clampMaximumTime(20, 60, 180, nullValue), 60)
        compare(Logic.clampMaximumTime(nullValue, 60, 180, nullValue), nullValue)
        var old = { baselineDuration: 60, ischemiaDuration: 300, vasodilationDuration: 240,
                    originalBaselineDuration: 0, originalIschemiaDuration: 0, originalVasodilationDuration: 0 }
        compare(Logic.documentDurations(old, "FMD"), { values: [60, 300, 240], originalValues: [60, 300, 240], filled: true })
        var gtn = { baselineDuration: 60, ischemiaDuration: 7, vasodilationDuration: 240,
                    originalBaselineDuration: 50, originalIschemiaDuration: 0, originalVasodilationDuration: 250 }
        compare(Logic.documentDurations(gtn, "GTN"), { values: [60, 0, 240], originalValues: [50, 0, 250], filled: false })
    }

    // A document is drawn on its own span: its series' length (a 30 s recording of a 126 s clip
    // spans 30 s), its phases without series.
    function test_documentSpan_data() {
        return [
            { tag: "series", seconds: 30, total: 30, want: 30 },
            { tag: "series past the phases", seconds: 126, total: 30, want: 126 },
            { tag: "series a frame short", seconds: 29.96, total: 30, want: 29.96 },
            { tag: "no series", seconds: 0, total: 210, want: 210 },
            { tag: "nothing", seconds: 0, total: 0, want: 0 }
        ]
    }
    function test_documentSpan(data) {
        compare(Logic.documentSpan(data.seconds, data.total), data.want)
    }

    function test_tools() {
        var off = { editAction: false, eyeAction: false, showIntervalsGuides: false }
        var cut = Logic.tools(off, "editAction", true)
        compare(cut, { editAction: true, eyeAction: false, showIntervalsGuides: false })
        compare(Logic.tools(cut, "showIntervalsGuides", true), { editAction: false, eyeAction: false, showIntervalsGuides: true })
        compare(Logic.tools(cut, "editAction", false), off)
        compare(Logic.shiftRange(4, 4.8, true), { min: 4.1, max: 4.9 })
    }

    // The reset range starts at the first value and reaches 15 % above it, widened to every
    // value of the curve (a dip after the baseline ran under the scale's minimum).
    function test_heldRange_data() {
        var N = nullValue
        return [
            { tag: "inside", first: 4, lowest: 4, highest: 4.3, want: { min: 4, max: 4.6 } },
            { tag: "dip below the first", first: 4, lowest: 3.9, highest: 4.3, want: { min: 3.9, max: 4.6 } },
            { tag: "peak above 1.15 p", first: 4, lowest: 4, highest: 5, want: { min: 4, max: 5 } },
            { tag: "both", first: 4, lowest: 3, highest: 5, want: { min: 3, max: 5 } },
            { tag: "no valid value", first: N, lowest: N, highest: N, want: { min: 1, max: 2 } }
        ]
    }
    function test_heldRange(data) {
        var r = Logic.heldRange(data.first, data.lowest, data.highest, nullValue)
        fuzzyCompare(r.min, data.want.min, 1e-12)
        fuzzyCompare(r.max, data.want.max, 1e-12)
    }

    // Save is offered for a change to an operator who may write archives; anything but true
    // in either is no (the button's state is always a yes or a no). The same rule for both
    // modules' reviews.
    function test_canSave_data() {
        return [
            { tag: "changed, writer", modified: true, canWrite: true, save: true },
            { tag: "changed, reader", modified: true, canWrite: false, save: false },
            { tag: "unchanged, writer", modified: false, canWrite: true, save: false },
            { tag: "rights not known", modified: true, canWrite: undefined, save: false },
            { tag: "changes not known", modified: undefined, canWrite: true, save: false },
            { tag: "a number is no yes", modified: 1, canWrite: true, save: false }
        ]
    }
    function test_canSave(data) {
        compare(ReviewUtils.canSave(data.modified, data.canWrite), data.save)
    }

    // The shared review decisions: rights and pressures.
    function test_reviewUtils() {
        compare(ReviewUtils.canWriteBack(true, true), true)
        compare(ReviewUtils.canWriteBack(true, false), false)
        compare(ReviewUtils.canWriteBack(false, true), false)
        compare(ReviewUtils.canSave(true, false), false)
        compare(ReviewUtils.exportName("D2101", "results"), "D2101_results")
        compare(ReviewUtils.exportName("D2101", "pdf"), "D2101")
        var limits = { systolicMin: 50, systolicMax: 250, diastolicMin: 30, diastolicMax: 120 }
        var v = ReviewUtils.pressureValidity(120, 130, limits)
        compare(v.bpValid, false)
        compare(ReviewUtils.pressureAlert(v), "missing")
        compare(ReviewUtils.pressureAlert(ReviewUtils.pressureValidity(100, 110, limits)), "illogical")
        compare(ReviewUtils.pressureAlert(ReviewUtils.pressureValidity(120, 80, limits)), "")
        compare(ReviewUtils.typedPressure("12"), 12)
        compare(ReviewUtils.typedPressure(""), 0)
    }

    // Return in a pressure editor: Save when it may act, on to an empty diastolic value from the
    // systolic one, else the editor stays.
    function test_pressureReturn_data() {
        return [
            { tag: "savable, systolic", field: "systolic", dia: "80", savable: true, action: "save" },
            { tag: "savable, diastolic", field: "diastolic", dia: "80", savable: true, action: "save" },
            { tag: "diastolic empty", field: "systolic", dia: "", savable: false, action: "diastolic" },
            { tag: "diastolic blank", field: "systolic", dia: " ", savable: false, action: "diastolic" },
            { tag: "diastolic typed, refused", field: "systolic", dia: "130", savable: false, action: "stay" },
            { tag: "in the empty diastolic", field: "diastolic", dia: "", savable: false, action: "stay" },
            { tag: "savable not known", field: "systolic", dia: "80", savable: undefined, action: "stay" }
        ]
    }
    function test_pressureReturn(data) {
        compare(PressureKeys.returnAction(data.field, data.dia, data.savable), data.action)
    }

    // One rule for the end of every export: a failure is always said, a success only with the
    // build's success dialog.
    function test_exportOutcomeShown_data() {
        return [
            { tag: "success, dialog asked for", ok: true, dialog: true, shown: true },
            { tag: "success, no dialog", ok: true, dialog: false, shown: false },
            { tag: "success, flag unknown", ok: true, dialog: undefined, shown: false },
            { tag: "failure, dialog asked for", ok: false, dialog: true, shown: true },
            { tag: "failure, no dialog", ok: false, dialog: false, shown: true }
        ]
    }
    function test_exportOutcomeShown(data) {
        compare(ReviewUtils.exportOutcomeShown(data.ok, data.dialog), data.shown)
    }

    // A finished report says where its file went, as a path.
    function test_reportDoneText_data() {
        return [
            { tag: "plain path", url: "file:///tmp/out/D2101.pdf", path: "/tmp/out/D2101.pdf" },
            { tag: "encoded", url: "file:///home/ann/My%20reports/D%C3%A92101.pdf", path: "/home/ann/My reports/Dé2101.pdf" },
            { tag: "broken escape", url: "file:///tmp/100%.pdf", path: "/tmp/100%.pdf" },
            { tag: "not a file URL", url: "/tmp/D2101.pdf", path: "/tmp/D2101.pdf" }
        ]
    }
    function test_reportDoneText(data) {
        compare(ReviewUtils.reportDoneText(data.url), "Export successfully completed!\nThe report was saved as " + data.path)
    }
}
