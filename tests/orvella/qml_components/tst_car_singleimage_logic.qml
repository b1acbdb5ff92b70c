import QtQuick 2.15
import QtTest 1.15
import "qrc:/LMV_Orvella/qml/LMV_CAR_SingleImage.js" as Logic

// The single-image screen's decisions, called with tables.
TestCase {
    name: "SingleImageLogic"

    readonly property real nullValue: 3.4028234663852886e+38

    // Pages: 0 calibration, 1 IMT, 2 plaques; configurations -1 both, 0 IMT only, 1 plaques only.
    function test_navigation_data() {
        return [
            { tag: "all: calibration", config: -1, page: 0, next: 1, previous: -1, nextShown: true },
            { tag: "all: IMT", config: -1, page: 1, next: 2, previous: 0, nextShown: true },
            { tag: "all: plaques", config: -1, page: 2, next: -1, previous: 1, nextShown: false },
            { tag: "IMT only: calibration", config: 0, page: 0, next: 1, previous: -1, nextShown: true },
            { tag: "IMT only: IMT", config: 0, page: 1, next: -1, previous: 0, nextShown: false },
            { tag: "plaques only: calibration", config: 1, page: 0, next: 2, previous: -1, nextShown: true },
            { tag: "plaques only: plaques", config: 1, page: 2, next: -1, previous: 0, nextShown: false }
        ]
    }

    function test_navigation(data) {
        compare(Logic.nextPage(data.page, data.config), data.next)
        compare(Logic.previousPage(data.page, data.config), data.previous)
        compare(Logic.nextShown(data.page, data.config), data.nextShown)
    }

    function test_tools() {
        compare(Logic.toolsOf(0), { roi: false, canvas: false })
        compare(Logic.toolsOf(1), { roi: true, canvas: false })
        compare(Logic.toolsOf(2), { roi: false, canvas: true })
    }

    function test_lockedIn() {
        var head = "You cannot proceed because: <br><br>"
        compare(Logic.page0LockedIn(true, false), "")
        compare(Logic.page0LockedIn(false, false), head + "The calibration is not set<br><br>")
        compare(Logic.page0LockedIn(false, true), head + "The calibration is not set<br><br>You must complete the calibration editing<br><br>")
        compare(Logic.page1LockedIn(false), "")
        compare(Logic.page1LockedIn(true), head + "You must complete the ROI editing<br><br>")
        compare([Logic.pageTitle(0), Logic.pageTitle(1), Logic.pageTitle(2)],
                ["Calibration setup", "IMT - Analysis", "Plaques - Analysis"])
    }

    function test_imtTexts() {
        var isValid = function(v) { return v !== nullValue }
        compare(Logic.imtTexts({ instantDiameter: 7.8, imt: 0.8, imtMax: 0.8125, imtMin: 0.79, imtStd: 0.0004 }, isValid),
                { diameterDisplay: "7.80", imtDisplay: "0.800", imtMaxDisplay: "0.813", imtMinDisplay: "0.790", imtStdDisplay: "0.000" })
        compare(Logic.imtTexts({ instantDiameter: nullValue, imt: nullValue, imtMax: nullValue, imtMin: nullValue, imtStd: nullValue }, isValid),
                { diameterDisplay: "-.--", imtDisplay: "-.---", imtMaxDisplay: "-.---", imtMinDisplay: "-.---", imtStdDisplay: "-.---" })
    }

    function test_plaqueDiameter_data() {
        return [
            { tag: "measured", value: 7.254, text: "7.25" },
            { tag: "not computed (0)", value: 0, text: "-.--" },
            { tag: "negative", value: -1, text: "-.--" },
            { tag: "null", value: null, text: "-.--" },
            { tag: "undefined", value: undefined, text: "-.--" },
            { tag: "not a number", value: NaN, text: "-.--" }
        ]
    }

    function test_plaqueDiameter(data) {
        compare(Logic.diameterText(data.value), data.text)
    }

    function test_unsaved_data() {
        return [
            { tag: "no ROI", roi: false, measured: false, modified: true, processed: false, imt: false },
            { tag: "ROI not yet saved", roi: true, measured: true, modified: false, processed: false, imt: true },
            { tag: "ROI saved", roi: true, measured: true, modified: false, processed: true, imt: false },
            { tag: "ROI moved after saving", roi: true, measured: true, modified: true, processed: true, imt: true },
            // An ROI that measured nothing (Save refuses it): no IMT data to lose, even after a
            // plaque saved from the image.
            { tag: "ROI that measured nothing", roi: true, measured: false, modified: true, processed: false, imt: false },
            { tag: "ROI that measured nothing, plaque saved", roi: true, measured: false, modified: true, processed: true, imt: false }
        ]
    }

    function test_unsaved(data) {
        compare(Logic.unsavedImt(data.roi, data.measured, data.modified, data.processed), data.imt)
    }

    function test_unsavedPlaque() {
        verify(!Logic.unsavedPlaque(false, true))
        verify(!Logic.unsavedPlaque(true, false))
        verify(Logic.unsavedPlaque(true, true))
    }

    // Save is refused with the reason on screen; "" when it saves.
    function test_saveRefusal_data() {
        var ok = { drawing: false, editing: false, playing: false, roiValid: true, measured: true, unsavedImt: true,
                   hasCenterLine: true, unsavedPlaque: true, reason: "" }
        function with_(changes) {
            var s = {}
            for (var k in ok) s[k] = ok[k]
            for (var c in changes) s[c] = changes[c]
            return s
        }
        var nothing = "There is nothing to save: no diameter or IMT was measured in the ROI."
        var cuts = "No measurement: the ROI's top or bottom edge runs through a wall."
        return [
            { tag: "calibration page", s: with_({ page: 0 }),
              refusal: "There is nothing to save on this page: go on to the IMT or the plaque page." },
            { tag: "IMT page with unsaved IMT", s: with_({ page: 1 }), refusal: "" },
            { tag: "IMT page, IMT saved", s: with_({ page: 1, unsavedImt: false }),
              refusal: "The IMT analysis of this image is already saved." },
            { tag: "IMT page without ROI", s: with_({ page: 1, roiValid: false, measured: false, unsavedImt: false }),
              refusal: "There is nothing to save: draw the ROI across the artery first." },
            { tag: "IMT page, nothing measured", s: with_({ page: 1, measured: false }), refusal: nothing },
            { tag: "IMT page, nothing measured, the plug-in says why", s: with_({ page: 1, measured: false, reason: cuts }),
              refusal: nothing + "\n" + cuts },
            { tag: "plaque page with unsaved plaques", s: with_({ page: 2 }), refusal: "" },
            { tag: "plaque page without centre line", s: with_({ page: 2, hasCenterLine: false, unsavedPlaque: false }),
              refusal: "There is nothing to save: trace both borders first." },
            { tag: "plaque page saved", s: with_({ page: 2, unsavedPlaque: false }), refusal: "The plaque analysis is already saved." },
            { tag: "drawing", s: with_({ page: 1, drawing: true }), refusal: "You must complete the drawing before saving." },
            { tag: "editing a value", s: with_({ page: 2, editing: true }), refusal: "You must complete the editing before saving." },
            { tag: "video playing", s: with_({ page: 1, playing: true }), refusal: "Pause the video to save the frame shown." }
        ]
    }

    function test_saveRefusal(data) {
        compare(Logic.saveRefusal(data.s), data.refusal)
        compare(Logic.saveDisarmed(data.s), data.refusal !== "")
    }

    function test_plaques() {
        compare(Logic.renamesAfterDelete(0, 3), [["plaque_1", "plaque_0"], ["plaque_2", "plaque_1"]])
        compare(Logic.renamesAfterDelete(1, 3), [["plaque_2", "plaque_1"]])
        compare(Logic.renamesAfterDelete(2, 3), [])
        verify(!Logic.plaqueButtonEnabled(false, 0))
        verify(Logic.plaqueButtonEnabled(true, 2))
        verify(!Logic.plaqueButtonEnabled(true, 3))
    }

    function test_frameFileName() {
        compare(Logic.frameFileName(false, "carotid_", 1), "carotid_1.jpg")
        compare(Logic.frameFileName(true, "carotid_", 2), "grab2.jpg")
    }

    function test_texts() {
        var question = "<br>Are you sure you want to exit Orvella?"
        compare(Logic.exitText(true, true), "There are unsaved IMT and Plaque analysis data." + question)
        compare(Logic.exitText(true, false), "There are unsaved IMT analysis data." + question)
        compare(Logic.exitText(false, true), "There are unsaved Plaque analysis data." + question)
        compare(Logic.exitText(false, false), "")
        compare(Logic.bordersQuestion(),
                "Redrawing the borders will result in deleting also the plaques.<br>Are you sure you want to proceed?")
        compare(Logic.newSourceTitle(), "Open a new video/image?")
        // The dialogs show plain text: the line breaks become new lines.
        compare(Logic.dialogText(Logic.exitText(false, true)),
                "There are unsaved Plaque analysis data.\nAre you sure you want to exit Orvella?")
        compare(Logic.dialogText("a.<br>b<br>c"), "a.\nb\nc")
    }

    function test_help_data() {
        return [
            { tag: "calibration", page: 0, online: false, sections: ["CALIBRATION"] },
            { tag: "IMT offline", page: 1, online: false, sections: ["ROI", "SENSITIVITY", "SAVE", "REVIEW"] },
            { tag: "IMT online", page: 1, online: true, sections: ["ROI", "SENSITIVITY", "RUN/FREEZE", "SAVE", "REVIEW"] },
            { tag: "plaques offline", page: 2, online: false, sections: ["BORDERS", "PLAQUES", "DELETE", "SAVE", "REVIEW"] },
            { tag: "plaques online", page: 2, online: true, sections: ["BORDERS", "PLAQUES", "DELETE", "RUN/FREEZE", "SAVE", "REVIEW"] }
        ]
    }

    function test_help(data) {
        var shared = { calibration: Logic.section("CALIBRATION", ["c"]), roi: Logic.section("ROI", ["r"]),
                       sensitivity: Logic.section("SENSITIVITY", ["s"]) }
        var help = Logic.helpFor(data.page, data.online, shared)
        compare(help.map(function(s) { return s.section }), data.sections)
        if (data.page === 2)
            compare(help[0].content.split("<br>").length, 5)
    }
}
