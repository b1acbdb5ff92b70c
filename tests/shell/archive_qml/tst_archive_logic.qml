import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/archiveLogic.js" as Logic
import "qrc:/qml/mediaWindowLogic.js" as MediaLogic

// The archive screens' decisions, called directly.
TestCase {
    name: "ArchiveLogic"

    function test_ageChip_data() {
        return [
            { tag: "0-100 whole range", lower: 0, upper: 100, text: "" },
            { tag: "30-100 lower bound", lower: 30, upper: 100, text: "Age \u2265 30" },
            { tag: "40-40 one age", lower: 40, upper: 40, text: "Age = 40" },
            { tag: "0-60 upper bound", lower: 0, upper: 60, text: "Age \u2264 60" },
            { tag: "20-60 both", lower: 20, upper: 60, text: "Age from 20 to 60" }
        ]
    }

    function test_ageChip(data) {
        var b = Logic.ageBounds(data.lower, data.upper, 0, 100)
        compare(Logic.ageChipText(b.min, b.max), data.text)
    }

    function test_ageBoundsAreOpenAtTheLimits() {
        compare(Logic.ageBounds(0, 100, 0, 100).min, -1)
        compare(Logic.ageBounds(0, 100, 0, 100).max, -1)
        compare(Logic.ageBounds(30, 100, 0, 100).min, 30)
        verify(!Logic.ageRangeValid(50, 40))
        verify(Logic.ageRangeValid(-1, 40))
    }

    function test_dateChip_data() {
        return [
            { tag: "whole range", from: "1900-01-01", to: "2026-12-14", chip: null },
            { tag: "same day", from: "2024-02-28", to: "2024-02-28",
              chip: { text: "on 2024-02-28 (2024-02-29)", from: "2024-02-28", to: "2024-02-29" } },
            { tag: "same day at a year's end", from: "2023-12-31", to: "2023-12-31",
              chip: { text: "on 2023-12-31 (2024-01-01)", from: "2023-12-31", to: "2024-01-01" } },
            { tag: "from-to", from: "2020-01-05", to: "2021-03-01",
              chip: { text: "FROM 2020-01-05 TO 2021-03-01", from: "2020-01-05", to: "2021-03-01" } },
            { tag: "earliest to another day", from: "1900-01-01", to: "2020-01-01",
              chip: { text: "FROM 1900-01-01 TO 2020-01-01", from: "1900-01-01", to: "2020-01-01" } }
        ]
    }

    function test_dateChip(data) {
        var chip = Logic.dateChip(data.from, data.to, "1900-01-01", "2026-12-14")
        if (data.chip === null) {
            compare(chip, null)
            return
        }
        compare(chip.text, data.chip.text)
        compare(chip.from, data.chip.from)
        compare(chip.to, data.chip.to)
    }

    function test_searchConditionReplacesTheFirstOne() {
        var sex = Logic.equalCondition("patients", "sex", "M")
        var list = Logic.withSearch([sex], "abc")
        compare(list.length, 2)
        compare(list[1].pattern, "abc")
        list = Logic.withSearch(list, "def")
        compare(list.length, 2)
        verify(list[0] === sex)
        compare(list[1].pattern, "def")
        compare(Logic.withSearch(list, "").length, 1)
    }

    function test_innerClause() {
        compare(Logic.innerClauseFor([], "SELECT 1"), "")
        compare(Logic.innerClauseFor([Logic.textCondition("a")], "SELECT 1"), "SELECT 1")
    }

    function test_exportNames_data() {
        return [
            { tag: "study", got: Logic.studyExportTarget("file:///out", "S20200101120000", "car"), want: "file:///out/S20200101120000.car" },
            { tag: "study folder with slash", got: Logic.studyExportTarget("file:///out/", "S1", "car"), want: "file:///out/S1.car" },
            { tag: "documents of a study", got: Logic.studyDocsTarget("file:///out", "S1"), want: "file:///out/S1" },
            { tag: "CSV", got: Logic.documentExportTarget("file:///o", "D7", "CSV"), want: "file:///o/D7_results.csv" },
            { tag: "TSV", got: Logic.documentExportTarget("file:///o", "D7", "TSV"), want: "file:///o/D7_results.tsv" },
            { tag: "CSVinstant", got: Logic.documentExportTarget("file:///o", "D7", "CSVinstant"), want: "file:///o/D7_data.csv" },
            { tag: "TSVinstant", got: Logic.documentExportTarget("file:///o", "D7", "TSVinstant"), want: "file:///o/D7_data.tsv" },
            { tag: "PDF of a study's document", got: Logic.studyPdfTarget("file:///o", "S1", "D2"), want: "file:///o/S1_D2.pdf" },
            { tag: "PDF of a document", got: Logic.documentPdfTarget("file:///o", "D2"), want: "file:///o/D2.pdf" },
            { tag: "single document data", got: Logic.singleDocumentName("D2", "TSVinstant"), want: "D2_data" },
            { tag: "single document results", got: Logic.singleDocumentName("D2", "CSV"), want: "D2_results" },
            { tag: "study report", got: Logic.studyReportName("S20200101120000"), want: "R20200101120000" },
            { tag: "aggregated", got: Logic.aggregatedName(new Date(2024, 0, 2, 3, 4, 5)), want: "AggregatedResults_20240102030405" },
            { tag: "name filter", got: Logic.nameFilter("car"), want: "(*.car)" }
        ]
    }

    function test_exportNames(data) {
        compare(data.got, data.want)
    }

    function test_aggregatedTypes() {
        verify(Logic.sameDocumentTypes(["IMT", "IMT", "IMT"]))
        verify(!Logic.sameDocumentTypes(["IMT", "Plaque"]))
        verify(Logic.sameDocumentTypes(["IMT"]))
    }

    function test_finalMessages() {
        var ok = Logic.finalMessage("import", "")
        compare(ok.icon, 1)
        compare(ok.text, "Multiple import successfully completed!")
        var failed = Logic.finalMessage("export", Logic.studyFailure("S1") + Logic.studyFailure("S2"))
        compare(failed.icon, 3)
        compare(failed.text, "Multiple export completed with error!\n\nErrors occurred when exporting following studies:\nstudy ID: S1\nstudy ID: S2\n")
        compare(Logic.finalMessage("documents", Logic.documentFailure("D1")).text,
                "Multiple export completed with error!\n\nErrors occurred when exporting following documents:\ndoc ID: D1\n")
    }

    function test_collisionAnswers_data() {
        return [
            { tag: "Yes", answer: "yes", doImport: true, overwrite: true },
            { tag: "No", answer: "no", doImport: false, overwrite: false },
            { tag: "Add new", answer: "addnew", doImport: true, overwrite: false }
        ]
    }

    function test_collisionAnswers(data) {
        var action = Logic.collisionAction(data.answer)
        compare(action.run, data.doImport)
        compare(action.overwrite, data.overwrite)
    }

    // The question before a study already present is replaced: what it would remove, and the
    // answer that removes nothing as the default, also when no document would be lost.
    function test_collisionQuestion_data() {
        var missing = function(n) {
            return { "document": "D26121610120000" + n, "type": "FMD", "modified": new Date(2026, 11, 16, 10, n), "reason": "missing" }
        }
        return [
            { tag: "nothing lost", name: "", losses: [], defaultAnswer: "addnew",
              text: "The study is already present in the archive. \nDo you want to overwrite the study?\n\n"
                    + "Click 'OK' to overwrite the study.\nClick 'Cancel' to abort the study import.\n"
                    + "Click 'Add new' to import it as new study." },
            { tag: "one of several, changed", name: "B.fks", defaultAnswer: "addnew",
              losses: [{ "document": "D261216080000001", "type": "IMT", "modified": new Date(2026, 11, 16, 9, 5), "reason": "changed" }],
              text: "The study B.fks is already present in the archive. \nDo you want to overwrite the study?\n\n"
                    + "Overwriting removes from the archive what the folder does not hold:\n"
                    + "Documents changed since the folder was exported:\n  IMT D261216080000001, last changed 2026-12-16 09:05\n\n"
                    + "Click 'OK' to overwrite the study.\nClick 'Cancel' to skip this study.\n"
                    + "Click 'Add new' to import it as new study, keeping the archived one as it is." },
            { tag: "many missing", name: "", defaultAnswer: "addnew",
              losses: [missing(1), missing(2), missing(3), missing(4), missing(5), missing(6), missing(7), missing(8)],
              text: "The study is already present in the archive. \nDo you want to overwrite the study?\n\n"
                    + "Overwriting removes from the archive what the folder does not hold:\n"
                    + "Documents that are not in the folder:\n"
                    + "  FMD D261216101200001, last changed 2026-12-16 10:01\n  FMD D261216101200002, last changed 2026-12-16 10:02\n"
                    + "  FMD D261216101200003, last changed 2026-12-16 10:03\n  FMD D261216101200004, last changed 2026-12-16 10:04\n"
                    + "  FMD D261216101200005, last changed 2026-12-16 10:05\n  FMD D261216101200006, last changed 2026-12-16 10:06\n"
                    + "  and 2 more\n\n"
                    + "Click 'OK' to overwrite the study.\nClick 'Cancel' to abort the study import.\n"
                    + "Click 'Add new' to import it as new study, keeping the archived one as it is." }
        ]
    }

    function test_collisionQuestion(data) {
        var question = Logic.collisionQuestion(data.name, data.losses)
        compare(question.text, data.text)
        compare(question.defaultAnswer, data.defaultAnswer)
    }

    function test_reportCheck_data() {
        return [
            { tag: "no tagged document", tagged: 0, total: 3, birth: true, action: "none", text: "" },
            { tag: "all fine", tagged: 3, total: 3, birth: true, action: "save", text: "" },
            { tag: "two of five, no birth date", tagged: 2, total: 5, birth: false, action: "ask",
              text: "The report will include only the 2 documents of the study that are associated with a system TAG\n\nThe patient birth date is not present. Some data in the report will be missing." },
            { tag: "one of two", tagged: 1, total: 2, birth: true, action: "ask",
              text: "The report will include only the document of the study that is associated with a system TAG" },
            { tag: "all tagged, no birth date", tagged: 2, total: 2, birth: false, action: "ask",
              text: "The patient birth date is not present. Some data in the report will be missing." }
        ]
    }

    function test_reportCheck(data) {
        var r = Logic.reportCheck(data.tagged, data.total, data.birth)
        compare(r.action, data.action)
        compare(r.text, data.text)
    }

    function test_notesAreCutAt250() {
        var typed = new Array(261).join("x")
        compare(typed.length, 260)
        compare(Logic.truncateNote(typed).length, 250)
        compare(Logic.noteLeft(Logic.truncateNote(typed)), 0)
        compare(Logic.noteLeft("abc"), 247)
    }

    function test_stepBounds() {
        compare(Logic.stepIndex(0, -1, 5), 0)
        compare(Logic.stepIndex(4, 1, 5), 4)
        compare(Logic.stepIndex(2, 1, 5), 3)
        compare(Logic.afterStudyDeleted(4, 5).close, true)
        compare(Logic.afterStudyDeleted(2, 5).close, false)
        compare(Logic.afterStudyDeleted(2, 5).index, 2)
    }

    // A window opened 50 pixels right of and below its parent stays whole on the screen.
    function test_windowPlace_data() {
        var screen = { "x": 0, "y": 0, "width": 1024, "height": 768 }
        var large = { "x": 0, "y": 0, "width": 1920, "height": 1080 }
        var right = { "x": 1920, "y": 0, "width": 1280, "height": 1024 }
        return [
            { tag: "1024 screen", px: 0, py: 0, w: 1024, h: 768, area: screen, x: 0, y: 0 },
            { tag: "low-res height", px: 0, py: 0, w: 1024, h: 686, area: screen, x: 0, y: 50 },
            { tag: "room to spare", px: 100, py: 80, w: 1024, h: 768, area: large, x: 150, y: 130 },
            { tag: "near the edge", px: 850, py: 300, w: 1024, h: 768, area: large, x: 896, y: 312 },
            { tag: "second screen", px: 1920, py: 0, w: 1024, h: 768, area: right, x: 1970, y: 50 },
            { tag: "larger than the screen", px: 0, py: 0, w: 1100, h: 800, area: screen, x: 0, y: 0 }
        ]
    }

    function test_windowPlace(data) {
        var place = Logic.windowPlace(data.px, data.py, data.w, data.h, 50, data.area)
        compare(place.x, data.x)
        compare(place.y, data.y)
    }

    function test_mediaKind_data() {
        return [
            { tag: "avi", name: "F1.avi", kind: "video" },
            { tag: "MP4", name: "F1.MP4", kind: "video" },
            { tag: "dcm", name: "F1.dcm", kind: "image" },
            { tag: "png", name: "a.b.png", kind: "image" },
            { tag: "none", name: "F1", kind: "image" }
        ]
    }

    function test_mediaKind(data) {
        compare(Logic.mediaKind(data.name), data.kind)
    }

    function test_passwordOrder_data() {
        return [
            { tag: "operator without old password", admin: false, old: "", pw: "", rep: "", error: "Please enter the old password" },
            { tag: "administrator needs no old password", admin: true, old: "", pw: "", rep: "", error: "Please enter the new password" },
            { tag: "operator, empty new", admin: false, old: "old", pw: "", rep: "", error: "Please enter the new password" },
            { tag: "seven characters even when matching", admin: true, old: "", pw: "1234567", rep: "1234567",
              error: "The password should contain at least 8 characters" },
            { tag: "short before mismatch", admin: false, old: "x", pw: "short", rep: "other", error: "The password should contain at least 8 characters" },
            { tag: "mismatch", admin: false, old: "x", pw: "12345678", rep: "12345679", error: "The passwords do not match" },
            { tag: "fine", admin: false, old: "x", pw: "12345678", rep: "12345678", error: "" }
        ]
    }

    function test_passwordOrder(data) {
        compare(Logic.passwordError(data.admin, data.old, data.pw, data.rep), data.error)
    }

    function test_checkBoxes() {
        var r = Logic.toggleChecked([], 3)
        compare(r.rows, [3])
        verify(r.multi)
        r = Logic.toggleChecked([1, 3], 3)
        compare(r.rows, [1])
        verify(!r.multi)
        r = Logic.toggleChecked([1], 2)
        compare(r.rows, [1, 2])
    }

    function test_chipTexts() {
        compare(Logic.sexChipText("U"), "Sex Unknown")
        compare(Logic.sexChipText("M"), "Male")
        compare(Logic.sexChipText("F"), "Female")
        compare(Logic.patientChipText({ "id_lmv": "P7", "first_name": "", "last_name": "" }), "P7")
        compare(Logic.patientChipText({ "id_lmv": "P7", "first_name": "Ann", "last_name": "Lee" }), "Ann Lee")
        compare(Logic.patientItemText({ "id_lmv": "P7", "first_name": "Ann", "last_name": "Lee" }), "(P7) Ann Lee")
        verify(Logic.patientMatches({ "id_lmv": "P7", "first_name": "Ann", "last_name": "Lee" }, "lE"))
        verify(!Logic.patientMatches({ "id_lmv": "P7", "first_name": "Ann", "last_name": "Lee" }, "zz"))
        compare(Logic.chipIcon("sex"), "qrc:/LMV_Common/images/cursor.png")
        compare(Logic.chipList("operator"), "document")
        compare(Logic.chipList("age"), "study")
    }

    function test_settingToggle() {
        var map = { "use_dicom_patient_data": false, "video_transcode_checked": true }
        var next = Logic.toggledSetting(map, "use_dicom_patient_data")
        compare(next.use_dicom_patient_data, true)
        compare(map.use_dicom_patient_data, false)
        compare(next.video_transcode_checked, true)
    }

    // The media windows' "Save as..": a failure always shows, a success only under its build flag.
    function test_mediaSaveResult() {
        compare(MediaLogic.saveResult(false, false).text, "An error occurred during export!")
        compare(MediaLogic.saveResult(false, true).icon, 3)
        verify(!MediaLogic.saveResult(true, false).show)
        compare(MediaLogic.saveResult(true, true).text, "Export successfully completed!")
    }
}
