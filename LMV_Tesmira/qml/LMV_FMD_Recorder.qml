import QtQuick 2.12
import Brivane 1.0
import LMVCommon.Drawing 1.0
import "LMV_FMD_Analysis.js" as Logic

// The series of the FMD analysis: every published diameter and Doppler result is stored at its
// frame while recording, and on saving the series become an FMD or GTN document. Also reloads a
// saved document for a re-analysis.
Item {
    id: recorder

    // The analysis screen (its state, its measurement items, the player and the timeline).
    property var screen
    // The plug-in whose diameter and Doppler results are recorded (null: results are handed to
    // onDiameter and onDoppler directly, with their point lists).
    property var plugin: null
    property real fps: 25
    readonly property real nullValue: instantDiameterData.nullValue()
    property real lastDiameterTime: -1
    property real lastDopplerTime: -1
    // Offline, the frame the recording ended on (-1: none pending). A busy screen receives the
    // results of the frames analysed before the end after it has seen the end: they still belong
    // to the recording, up to that frame.
    property real diameterEnd: -1
    property real dopplerEnd: -1

    readonly property alias instantDiameterVizData: instantDiameterVizData
    readonly property alias instantDiameterData: instantDiameterData
    readonly property alias meanDiameterData: meanDiameterData
    readonly property alias shearPosData: shearPosData
    readonly property alias shearNegData: shearNegData
    readonly property alias velocityPosData: velocityPosData
    readonly property alias velocityNegData: velocityNegData
    readonly property alias diameterRects: diameterRects
    readonly property alias dopplerRects: dopplerRects
    readonly property alias diameterPoints: diameterPoints
    readonly property alias dopplerPoints: dopplerPoints
    readonly property alias diameterCalibrationLines: diameterCalibrationLines
    readonly property alias dopplerX_CalibrationLines: dopplerX_CalibrationLines
    readonly property alias dopplerY_CalibrationLines: dopplerY_CalibrationLines
    readonly property alias zeroLines: zeroLines

    // The results without their contour points, which stay C++ lists: shown on the overlays and
    // stored per frame from here.
    ResultMapRelay {
        id: diameterRelay
        source: recorder.plugin
        signalName: "diameterReady"
        heldKeys: ["contour1", "contour2"]
        onReceived: recorder.onDiameter(values)
    }
    ResultMapRelay {
        id: dopplerRelay
        source: recorder.plugin
        signalName: "dopplerReady"
        heldKeys: ["contourPos", "contourNeg"]
        onReceived: recorder.onDoppler(values)
    }

    GraphValues { id: instantDiameterVizData; fps: recorder.fps }
    GraphValues { id: instantDiameterData; fps: recorder.fps }
    GraphValues { id: meanDiameterData; fps: recorder.fps }
    GraphValues { id: shearPosData; fps: recorder.fps }
    GraphValues { id: shearNegData; fps: recorder.fps }
    GraphValues { id: velocityPosData; fps: recorder.fps }
    GraphValues { id: velocityNegData; fps: recorder.fps }
    TimedList { id: diameterRects; fps: recorder.fps }
    TimedList { id: dopplerRects; fps: recorder.fps }
    TimedList { id: diameterPoints; fps: recorder.fps }
    TimedList { id: dopplerPoints; fps: recorder.fps }
    TimedList { id: diameterCalibrationLines; fps: recorder.fps }
    TimedList { id: dopplerX_CalibrationLines; fps: recorder.fps }
    TimedList { id: dopplerY_CalibrationLines; fps: recorder.fps }
    TimedList { id: zeroLines; fps: recorder.fps }

    readonly property var valueSeries: [instantDiameterData, meanDiameterData, shearPosData, shearNegData,
                                        velocityPosData, velocityNegData]
    readonly property var lists: [diameterRects, dopplerRects, diameterPoints, dopplerPoints,
                                  diameterCalibrationLines, dopplerX_CalibrationLines, dopplerY_CalibrationLines]

    function lineMap(line) {
        if (!line)
            return diameterPoints.nullValue()
        return { p0: line.getBegin(), p1: line.getEnd(), logicalLength: line.logicalLength, value: line.value }
    }

    function points(a, b) {
        var all = (a || []).concat(b || [])
        return all.length > 0 ? all : diameterPoints.nullValue()
    }

    function recordingNow(t) {
        var s = screen
        return s.dataRecHasStarted && t >= 0 && (s.online ? s.player.mediaController.recording : true)
    }

    // The offline recording ended on the frame of time t: the results of frames up to it that have
    // not come yet still belong to it (-1: nothing pending).
    function endAt(t) {
        diameterEnd = t >= 0 && lastDiameterTime < t ? t : -1
        dopplerEnd = t >= 0 && screen.dopplerEnabled && lastDopplerTime < t ? t : -1
    }

    // A result of a frame played before the end, arriving after it; the end frame's closes the wait.
    function lateDiameter(t) {
        if (screen.dataRecHasStarted || diameterEnd < 0 || t < 0 || t > diameterEnd)
            return false
        if (t === diameterEnd)
            diameterEnd = -1
        return true
    }
    function lateDoppler(t) {
        if (screen.dataRecHasStarted || dopplerEnd < 0 || t < 0 || t > dopplerEnd)
            return false
        if (t === dopplerEnd)
            dopplerEnd = -1
        return true
    }

    // What the screen shows of the results: only what was measured with the set-up on it. The
    // plug-in outlives the screens; until this screen's calibration and ROI (and, for the
    // velocities, its Doppler set-up) are complete, a result is no measurement of this screen (a
    // previous examination's set-up, a frame measured before the reset) and shows nothing.
    function clearShownDiameter() {
        if (screen.diameterOverlay)
            screen.diameterOverlay.pointList = []
        instantDiameterVizData.clear()
        screen.instantDiameter = 0
        screen.meanDiameter = 0
        // The shear rates are the velocities over this diameter; the velocities stay.
        screen.shearPos = 0
        screen.shearNeg = 0
    }
    function clearShownDoppler() {
        if (screen.dopplerOverlay) {
            screen.dopplerOverlay.zeroLine = null
            screen.dopplerOverlay.posPoints = []
            screen.dopplerOverlay.negPoints = []
        }
        screen.velocityPos = 0
        screen.velocityNeg = 0
        screen.shearPos = 0
        screen.shearNeg = 0
    }

    function onDiameter(map) {
        var s = screen
        var t = Number(map["timestamp"])
        var shown = s.bmodeValid
        // A map with its contour points (handed over directly) or one whose points the relay holds.
        var direct = map["contour1"] !== undefined || map["contour2"] !== undefined
        if (s.diameterOverlay) {
            if (!shown)
                s.diameterOverlay.pointList = []
            else if (direct)
                s.diameterOverlay.pointList = (map["contour1"] || []).concat(map["contour2"] || [])
            else
                diameterRelay.showHeld(s.diameterOverlay, 0, ["contour1", "contour2"])
        }
        if (t !== lastDiameterTime) {
            var d = Number(map["currDiameter"])
            if (shown && d !== nullValue && s.player && s.player.isPlaying())
                instantDiameterVizData.append(d)
            if (recordingNow(t) || lateDiameter(t)) {
                // The examination ends with its timeline, on a clip as on a live device: what
                // comes after the last phase belongs to none.
                if (t >= s.intervalHolder.total) {
                    if (s.dataRecHasStarted)
                        s.autoEnd()
                } else {
                    if (s.enableAcusticAlert && lastDiameterTime >= 0)
                        s.alertSoundCheck(lastDiameterTime, t)
                    instantDiameterData.insert(d, t)
                    meanDiameterData.insert(Number(map["meanDiameter"]), t)
                    s.data_void = false
                    s.data_saved = false
                    if (Logic.measured(d, nullValue))
                        s.measuredFrames += 1
                    diameterRects.insert(s.diameterRoi.getRectExt(), t)
                    if (direct)
                        diameterPoints.insert(points(map["contour1"], map["contour2"]), t)
                    else
                        diameterRelay.insertHeld(diameterPoints, ["contour1", "contour2"], t)
                    diameterCalibrationLines.insert(lineMap(s.diameterCalibrationLine), t)
                }
            }
            lastDiameterTime = t
        }
        s.instantDiameter = shown ? Logic.shown(Number(map["currDiameter"]), nullValue) : 0
        s.meanDiameter = shown ? Logic.shown(Number(map["meanDiameter"]), nullValue) : 0
    }

    function onDoppler(map) {
        var s = screen
        var t = Number(map["timestamp"])
        var N = nullValue
        var direct = map["contourPos"] !== undefined || map["contourNeg"] !== undefined
        var shown = s.dopplerEnabled && s.dopplerValid
        if (s.dopplerOverlay && !shown) {
            s.dopplerOverlay.zeroLine = null
            s.dopplerOverlay.posPoints = []
            s.dopplerOverlay.negPoints = []
        } else if (s.dopplerOverlay) {
            s.dopplerOverlay.zeroLine = map["zeroLine"]
            if (direct) {
                s.dopplerOverlay.posPoints = map["contourPos"]
                s.dopplerOverlay.negPoints = map["contourNeg"]
            } else {
                dopplerRelay.showHeld(s.dopplerOverlay, 0, ["contourPos"])
                dopplerRelay.showHeld(s.dopplerOverlay, 1, ["contourNeg"])
            }
        }
        var vPos = Number(map["meanVelPos"]), vNeg = Number(map["meanVelNeg"])
        var record = s.dopplerEnabled && t >= 0 && t < s.intervalHolder.total
                && (s.dataRecHasStarted ? (s.online ? s.player.mediaController.recording : t !== lastDopplerTime)
                                        : t !== lastDopplerTime && lateDoppler(t))
        if (record) {
            if (!s.online)
                lastDopplerTime = t
            velocityPosData.insert(vPos, t)
            velocityNegData.insert(vNeg, t)
            if (Logic.measured(Math.abs(vPos), N) || Logic.measured(Math.abs(vNeg), N))
                s.measuredFrames += 1
            shearPosData.insert(Logic.shear(vPos, s.meanDiameter, N), t)
            shearNegData.insert(Logic.shear(vNeg, s.meanDiameter, N), t)
            dopplerRects.insert(s.dopplerRoi.getRectExt(), t)
            if (direct)
                dopplerPoints.insert(points(map["contourPos"], map["contourNeg"]), t)
            else
                dopplerRelay.insertHeld(dopplerPoints, ["contourPos", "contourNeg"], t)
            dopplerX_CalibrationLines.insert(lineMap(s.dopplerXCalibrationLine), t)
            dopplerY_CalibrationLines.insert(lineMap(s.dopplerYCalibrationLine), t)
        }
        zeroLines.insert(map["zeroLine"], t)
        s.velocityPos = shown ? Logic.shown(vPos, N) : 0
        s.velocityNeg = shown ? Logic.shown(vNeg, N) : 0
        s.shearPos = shown ? Logic.shown(Logic.shear(vPos, s.meanDiameter, N), N) : 0
        s.shearNeg = shown ? Logic.shown(Logic.shear(vNeg, s.meanDiameter, N), N) : 0
    }

    function clear() {
        instantDiameterVizData.clear()
        for (var i = 0; i < valueSeries.length; ++i)
            valueSeries[i].clear()
        for (var j = 0; j < lists.length; ++j)
            lists[j].clear()
        lastDiameterTime = -1
        lastDopplerTime = -1
        screen.measuredFrames = 0
        endAt(-1)
    }

    // The lines' common value, read in one call (a long examination has one line a frame, and
    // reading each entry as a script object held the save's turn for half a second); the same
    // rule as Logic.computeCalibrationValue.
    function computeCalibrationValue(doc, calibrationLines) {
        return calibrationLines.commonField("value", Logic.calibrationTolerance, nullValue)
    }

    // Fills `doc` from the series: durations, series cut or extended to `length` seconds, results.
    function fill(doc, durations, length) {
        var gtn = doc.getDocumentType() !== "FMD"
        doc.baselineDuration = durations[0]
        doc.originalBaselineDuration = durations[0]
        if (!gtn) {
            doc.ischemiaDuration = durations[1]
            doc.originalIschemiaDuration = durations[1]
        }
        doc.vasodilationDuration = durations[2]
        doc.originalVasodilationDuration = durations[2]
        for (var i = 0; i < valueSeries.length; ++i)
            valueSeries[i].resizeWithDuration(length)
        for (var j = 0; j < lists.length; ++j)
            lists[j].resizeWithDuration(length)
        doc.instantDiameter = instantDiameterData
        doc.meanDiameter = meanDiameterData
        doc.shearPositive = shearPosData
        doc.shearNegative = shearNegData
        doc.velocityPositive = velocityPosData
        doc.velocityNegative = velocityNegData
        doc.zeroLines = zeroLines
        doc.dopplerEnabled = screen.dopplerEnabled
        doc.systolicPressure = screen.systolicPressure
        doc.diastolicPressure = screen.diastolicPressure
        doc.computeAlerts()
        doc.computeImplicitValues()
        doc.computeResults()
        doc.roisDiameter = diameterRects
        doc.pointsDiameter = diameterPoints
        doc.roisDoppler = dopplerRects
        doc.pointsDoppler = dopplerPoints
        doc.calibrationLines = diameterCalibrationLines
        doc.dopplerX_CalibrationLines = dopplerX_CalibrationLines
        doc.dopplerY_CalibrationLines = dopplerY_CalibrationLines
        doc.calibrationValue = computeCalibrationValue(doc, diameterCalibrationLines)
        doc.calibrationValueDopplerX = computeCalibrationValue(doc, dopplerX_CalibrationLines)
        doc.calibrationValueDopplerY = computeCalibrationValue(doc, dopplerY_CalibrationLines)
    }

    // A document's per-frame list into the recorder's (the lists' own copy takes no QML argument).
    function copyList(target, source) {
        target.clear()
        for (var i = 0; i < source.listSize(); ++i) {
            var v = source.at(i)
            if (v !== undefined && v !== null)
                target.insert(v, i / target.fps)
        }
    }

    // Takes a saved document's series back for a re-analysis.
    function load(doc) {
        instantDiameterData.copyFrom(doc.instantDiameter)
        meanDiameterData.copyFrom(doc.meanDiameter)
        shearPosData.copyFrom(doc.shearPositive)
        shearNegData.copyFrom(doc.shearNegative)
        velocityPosData.copyFrom(doc.velocityPositive)
        velocityNegData.copyFrom(doc.velocityNegative)
        copyList(diameterRects, doc.roisDiameter)
        copyList(diameterPoints, doc.pointsDiameter)
        copyList(dopplerRects, doc.roisDoppler)
        copyList(dopplerPoints, doc.pointsDoppler)
        copyList(diameterCalibrationLines, doc.calibrationLines)
        copyList(dopplerX_CalibrationLines, doc.dopplerX_CalibrationLines)
        copyList(dopplerY_CalibrationLines, doc.dopplerY_CalibrationLines)
    }

    // The entry of a list for the frame of `time`, or the nearest one (see Logic).
    function entryAt(list, time) {
        var i = Logic.nearestEntryIndex(list.listSize(), list.frameFromTime(time), function(k) { return list.at(k) })
        return i < 0 ? undefined : list.at(i)
    }

    function applyRoi(roi, rect) {
        if (!roi || rect === undefined)
            return
        roi.setRectExt(rect)
        roi.visible = true
        roi.enabled = true
        roi.state = 1 // NORMAL
        roi.testValidity()
    }

    function applyLine(line, entry) {
        if (!line || entry === undefined)
            return
        line.logicalLength = entry.logicalLength
        line.setFromPoints(entry.p0, entry.p1)
        line.value = entry.value
    }

    function setRoisAndCalibrationLines(time) {
        var s = screen
        applyRoi(s.diameterRoi, entryAt(diameterRects, time))
        applyRoi(s.dopplerRoi, entryAt(dopplerRects, time))
        applyLine(s.diameterCalibrationLine, entryAt(diameterCalibrationLines, time))
        applyLine(s.dopplerXCalibrationLine, entryAt(dopplerX_CalibrationLines, time))
        applyLine(s.dopplerYCalibrationLine, entryAt(dopplerY_CalibrationLines, time))
    }
}
