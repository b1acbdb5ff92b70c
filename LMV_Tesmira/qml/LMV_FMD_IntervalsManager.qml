import QtQuick 2.12
import "LMV_FMD_Intervals.js" as Intervals

// The phase durations of the analysis, [baseline, ischemia, vasodilation] in seconds, with the
// limits of the current mode. Offline they are kept inside the video's length: a shorter video
// rescales them, one shorter than the minimum total makes the manager invalid.
QtObject {
    id: manager

    // The plug-in's constants (the FMD plug-in object).
    property var constants: typeof FMD !== "undefined" ? FMD : null
    property string analysisMode: "FMD"

    readonly property var modeLimits: constants ? Intervals.limits(constants, analysisMode)
                                                : { min: [0, 0, 0], max: [0, 0, 0], alert: [0, 0, 0], def: [0, 0, 0] }
    readonly property var fmdLimits: constants ? Intervals.limits(constants, "FMD") : modeLimits

    readonly property int baselineTimeMin: modeLimits.min[0]
    readonly property int baselineTimeDefault: modeLimits.def[0]
    readonly property int baselineTimeMax: modeLimits.max[0]
    readonly property int baselineTimeAlert: modeLimits.alert[0]
    readonly property int ischemiaTimeMin: fmdLimits.min[1]
    readonly property int ischemiaTimeDefault: fmdLimits.def[1]
    readonly property int ischemiaTimeMax: fmdLimits.max[1]
    readonly property int ischemiaTimeAlert: fmdLimits.alert[1]
    readonly property int vasodilationTimeMin: modeLimits.min[2]
    readonly property int vasodilationTimeDefault: modeLimits.def[2]
    readonly property int vasodilationTimeMax: modeLimits.max[2]
    readonly property int vasodilationTimeAlert: modeLimits.alert[2]

    property var values: [baselineTimeDefault, ischemiaTimeDefault, vasodilationTimeDefault]
    property var originalValues: [0, 0, 0]
    readonly property var minValues: modeLimits.min
    readonly property var maxValues: modeLimits.max
    readonly property var minAlerts: modeLimits.alert

    // Offline the floor of the player's duration (the default total while it is 0); online 0.
    property int videoLength: 0
    property bool videoLengthRescale: false
    property bool valid: true
    property var valuesBeforeEdit: []

    readonly property real total: Intervals.sumArray(values)
    readonly property bool baselineValid: values[0] >= minValues[0] && values[0] <= maxValues[0]
    readonly property bool ischemiaValid: values[1] >= minValues[1] && values[1] <= maxValues[1]
    readonly property bool vasodilationValid: values[2] >= minValues[2] && values[2] <= maxValues[2]
    readonly property bool intervalsValid: baselineValid && ischemiaValid && vasodilationValid
    readonly property bool totalValid: total <= videoLength
    readonly property bool baselineLengthAlert: values[0] >= minValues[0] && values[0] < minAlerts[0]
    readonly property bool vasodilationLengthAlert: values[2] >= minValues[2] && values[2] < minAlerts[2]
    readonly property int minimumTotal: Intervals.sumArray(minValues)

    signal update(var new_values)

    function take(v) {
        values = v
        update(v)
    }

    function updateValue(index, val) {
        var r = Intervals.updateValue(values, index, Number(val), minValues, maxValues, videoLength)
        if (r.rescaled)
            rescaleIntervals(r.values)
        else
            take(r.values)
    }

    function updateValueFromPro(index, val) {
        take(Intervals.updateValueFromPro(values, index, val))
    }

    function updateValueFromGuide(index, val) {
        take(Intervals.updateValueFromGuide(values, index, Number(val), minValues, maxValues,
                                            videoLength, analysisMode))
    }

    function rescaleIntervals(v) {
        var r = Intervals.rescale(v, minValues, maxValues, videoLength)
        for (var i = 0; i < r.log.length; ++i)
            console.log(r.log[i])
        valid = r.valid
        take(r.values)
    }

    function restoreOriginalTimeIntervals() {
        take(originalValues.slice())
    }

    function saveValuesBeforeEdit() {
        valuesBeforeEdit = values.slice()
    }

    function restoreValuesBeforeEdit() {
        if (valuesBeforeEdit.length === 3)
            take(valuesBeforeEdit.slice())
    }

    function clampArray(v, mins, maxs) { return Intervals.clampArray(v, mins, maxs) }
    function floorArray(v) { return Intervals.floorArray(v) }
    function roundArray(v) { return Intervals.roundArray(v) }
    function sumArray(v) { return Intervals.sumArray(v) }
    function clamp(val, min, max) { return Intervals.clamp(val, min, max) }

    // Later, not inside the evaluation of a binding that read the new length.
    onVideoLengthChanged: {
        console.debug("video length changed to", videoLength)
        if (videoLengthRescale && videoLength !== 0)
            Qt.callLater(manager.rescaleToVideo)
    }

    function rescaleToVideo() {
        if (videoLength !== 0)
            rescaleIntervals(values)
    }
}
