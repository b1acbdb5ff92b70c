import QtQuick 2.12
import QtTest 1.2
import "qrc:/LMV_Tesmira/qml"
import "qrc:/LMV_Tesmira/qml/LMV_FMD_Intervals.js" as Intervals

// The phase durations of the FMD analysis: limits per mode, rescaling to a video, the grips and
// the reasons a timeline cannot be left.
TestCase {
    name: "FMDIntervals"

    Component {
        id: managerComponent
        LMV_FMD_IntervalsManager { videoLengthRescale: true }
    }

    function makeManager(props) {
        var m = createTemporaryObject(managerComponent, null, props || {})
        verify(m)
        return m
    }

    function test_defaults_and_limits_per_mode() {
        var m = makeManager()
        compare(m.values, [60, 300, 240])
        compare(m.minValues, [5, 0, 5])
        compare(m.maxValues, [180, 420, 1200])
        compare(m.minAlerts, [20, 0, 120])
        m.analysisMode = "GTN"
        compare(m.minValues, [5, 0, 5])
        compare(m.maxValues, [300, 0, 1500])
        compare(m.minAlerts, [20, 0, 1])
        compare(m.ischemiaTimeDefault, 300)
    }

    Component {
        id: timelineComponent
        Item {
            property alias area: area
            property alias holder: holder
            property alias screen: screen
            QtObject {
                id: screen
                property string analysisMode: "FMD"
                property string sourceMode: "ONLINE"
                property bool enableAcusticAlert: false
                property bool global_cannot_save: false
            }
            LMV_FMD_IntervalsManager { id: holder; analysisMode: screen.analysisMode; videoLength: 0 }
            LMV_FMD_TimelineSettingsArea { id: area; width: 900; height: 75; screen: screen; holder: holder }
        }
    }

    // The setup page's type list: choosing Vasodilation remembers the ischemia (not the default
    // one) and sets it to 0, choosing FMD again restores it.
    function test_mode_switch_keeps_ischemia() {
        var f = createTemporaryObject(timelineComponent, null)
        verify(f)
        var combo = f.area.analysisModeSelectionCombo
        f.holder.updateValueFromPro(1, 200)
        combo.activated(1)
        compare(f.screen.analysisMode, "GTN")
        compare(f.holder.values, [60, 0, 240])
        combo.activated(0)
        compare(f.screen.analysisMode, "FMD")
        compare(f.holder.values, [60, 200, 240])
        verify(f.holder.intervalsValid)
    }

    function test_video_length_rescales_data() {
        return [
            { tag: "400 s", length: 400, sumAtMost: 400, valid: true },
            { tag: "600 s fits", length: 600, exact: [60, 300, 240], valid: true },
            { tag: "9 s too short", length: 9, exact: [9, 0, 0], valid: false },
            { tag: "10 s minimum total", length: 10, sumAtMost: 10, valid: true }
        ]
    }

    function test_video_length_rescales(data) {
        var m = makeManager()
        var updates = []
        m.update.connect(function(v) { updates.push(v) })
        m.videoLength = data.length
        // Rescaled right after the change, outside the bindings that read the length.
        tryVerify(function() { return updates.length > 0 }, 1000, "the new durations are emitted")
        compare(m.valid, data.valid)
        compare(updates[updates.length - 1], m.values)
        if (data.exact) {
            compare(m.values, data.exact)
            return
        }
        verify(m.total <= data.sumAtMost, "sum " + m.total)
        for (var i = 0; i < 3; ++i) {
            compare(m.values[i], Math.floor(m.values[i]))
            verify(m.values[i] >= m.minValues[i] && m.values[i] <= m.maxValues[i], "phase " + i)
        }
        if (data.length === 400)
            verify(m.values[0] < 60 && m.values[1] < 300 && m.values[2] < 240, "proportional: " + m.values)
    }

    function test_typed_value_out_of_range() {
        var m = makeManager({ videoLength: 0 })
        m.saveValuesBeforeEdit()
        m.updateValueFromPro(2, "2000")
        compare(m.values[2], 2000)
        verify(!m.vasodilationValid)
        verify(!m.intervalsValid)
        var reasons = Intervals.timelineReasons({
            baselineValid: m.baselineValid, ischemiaValid: m.ischemiaValid,
            vasodilationValid: m.vasodilationValid, minValues: m.minValues, maxValues: m.maxValues,
            offline: false, totalValid: true, editing: false })
        verify(reasons.indexOf("The vasodilation value is out of range [5..1200 sec]") >= 0, reasons)
        verify(reasons.indexOf("baseline") < 0)
        m.restoreValuesBeforeEdit()
        compare(m.values, [60, 300, 240])
    }

    function test_guides_data() {
        return [
            { tag: "baseline end later", mode: "FMD", index: 0, val: 70, length: 600, expect: [70, 290, 240] },
            { tag: "baseline end earlier than the minimum", mode: "FMD", index: 0, val: 2, length: 600, expect: [5, 355, 240] },
            { tag: "ischemia end past the vasodilation", mode: "FMD", index: 1, val: 600, length: 600, expect: [60, 420, 120] },
            { tag: "vasodilation end past the video", mode: "FMD", index: 2, val: 500, length: 600, expect: [60, 300, 240] },
            { tag: "vasodilation end earlier", mode: "FMD", index: 2, val: 100, length: 600, expect: [60, 300, 100] },
            { tag: "GTN baseline trades with the vasodilation", mode: "GTN", index: 0, val: 80, length: 600, start: [60, 0, 240], expect: [80, 0, 220] }
        ]
    }

    function test_guides(data) {
        var m = makeManager({ analysisMode: data.mode })
        m.videoLength = data.length
        if (data.start)
            m.values = data.start
        m.updateValueFromGuide(data.index, data.val)
        compare(m.values, data.expect)
    }

    function test_length_alerts_data() {
        return [
            { tag: "GTN baseline 15 warns", mode: "GTN", index: 0, val: 15, alert: true, valid: true },
            { tag: "GTN baseline 4 out of range", mode: "GTN", index: 0, val: 4, alert: false, valid: false },
            { tag: "GTN baseline 20 fine", mode: "GTN", index: 0, val: 20, alert: false, valid: true },
            { tag: "FMD vasodilation 119 warns", mode: "FMD", index: 2, val: 119, alert: true, valid: true }
        ]
    }

    function test_length_alerts(data) {
        var m = makeManager({ analysisMode: data.mode, videoLength: 0 })
        m.updateValueFromPro(data.index, data.val)
        compare(data.index === 0 ? m.baselineLengthAlert : m.vasodilationLengthAlert, data.alert)
        compare(data.index === 0 ? m.baselineValid : m.vasodilationValid, data.valid)
    }

    function test_total_beyond_video_is_reported() {
        var m = makeManager({ videoLengthRescale: false })
        m.videoLength = 500
        compare(m.values, [60, 300, 240])
        verify(!m.totalValid)
        var r = Intervals.timelineReasons({ baselineValid: true, ischemiaValid: true, vasodilationValid: true,
                                            minValues: m.minValues, maxValues: m.maxValues, offline: true,
                                            totalValid: m.totalValid, editing: true })
        compare(r, "You cannot proceed because: <br><br>The total time is bigger than video length<br><br>"
                + "You must complete the timeline editing<br><br>")
    }
}
