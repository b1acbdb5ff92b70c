import QtQuick 2.15
import QtTest 1.15

// The FMD and GTN reviews on documents saved through their classes and the archive, over a
// synthetic clip (baseline 30 s, ischemia 30 s in FMD, vasodilation 180 s; maximum 4.30 mm 40 s
// after the release): every value shown after an edit equals what the document class computes
// from the stored document with the same edits.
Item {
    id: test
    width: 1024
    height: 768

    property var windows: []

    TestCase {
        name: "FMDReview"
        when: windowShown

        property var fmdIds: null
        property var gtnIds: null
        property var noDopplerIds: null

        function initTestCase() {
            fmdIds = reviewFixture.make("FMD", true, false)
            gtnIds = reviewFixture.make("GTN", true, false)
            noDopplerIds = reviewFixture.make("FMD", false, true)
            verify(fmdIds.documentId > 0 && gtnIds.documentId > 0 && noDopplerIds.documentId > 0)
        }

        function cleanup() {
            for (var i = 0; i < windows.length; ++i)
                if (windows[i])
                    windows[i].destroy()
            windows = []
            reviewFixture.clearFlags()
            verify(reviewFixture.loginAdmin())
        }

        function openReview(ids, fromArchive) {
            var study = reviewFixture.loadStudy(ids.studyId)
            var doc = reviewFixture.loadDocument(study, ids.documentId)
            verify(doc)
            var component = Qt.createComponent("qrc:/qml/ReviewWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            var w = component.createObject(test, {
                "currentFile": FMD.getPluginReviewQMLFile(doc.getDocumentType()), "currentStudy": study,
                "currentPlugin": FMD, "currentDocument": doc, "bFromArchive": fromArchive !== false })
            windows.push(w)
            w.show()
            w.requestActivate()
            tryCompare(w.reviewLoader, "status", Loader.Ready)
            var screen = w.reviewLoader.item
            verify(screen.bLoadedDocument)
            return screen
        }

        function child(item, name) {
            var c = findChild(item, name)
            verify(c, name)
            return c
        }
        function rowValue(screen, name) { return child(child(screen.dataPanel, name), "value").text }
        function rowIcon(screen, name) { return child(child(screen.dataPanel, name), "icon") }

        // What the screen shows against the document class's own computation.
        function checkAgainstClass(screen, ids, guides, what) {
            var durations = screen.intervalHolder.values
            var want = reviewFixture.expected(ids.documentId, durations, screen.appliedEditing, guides || {})
            verify(Object.keys(want).length > 10, what)
            var N = screen.nullValue
            var names = ["baselineDiameter", "maximumDiameter", "maximumTimeDiameter", "baselineShear", "maximumShear",
                         "baselineVelocity", "maximumVelocity", "fmd", "areaVasodilationShear",
                         "areaVasodilationToMaxShear", "areaVasodilationVelocity", "areaVasodilationToMaxVelocity",
                         "baselineAlert", "baselineFault", "maximumFault", "videoDurationFault"]
            if (screen.fmdMode)
                names = names.concat(["recoveryDiameter", "fmdr", "recoveryAlert", "recoveryFault"])
            for (var i = 0; i < names.length; ++i) {
                var key = names[i]
                if (typeof want[key] === "number" && want[key] !== N)
                    fuzzyCompare(screen[key], want[key], Math.abs(want[key]) * 1e-9 + 1e-12, what + ": " + key)
                else
                    compare(screen[key], want[key], what + ": " + key)
            }
            return want
        }

        function test_1_fmdLoads() {
            var screen = openReview(fmdIds)
            compare(screen.title, "FMD - Review")
            compare(screen.analysisMode, "FMD")
            compare(screen.intervalHolder.values, [30, 30, 180])
            compare(screen.timings, [30, 60, 240])
            compare(screen.modifiedDocument, false)
            var stored = reviewFixture.stored(fmdIds.documentId)
            fuzzyCompare(screen.fmd, stored.fmd, 1e-12)
            fuzzyCompare(stored.fmd, 0.3 / 4.0, 1e-3)
            compare(screen.maximumTimeDiameter, 100)
            checkAgainstClass(screen, fmdIds, {}, "loaded")
            compare(child(screen.dataPanel, "fmdText").text, "7.50 %")
            compare(rowValue(screen, "baselineRow"), "4.000")
            compare(rowValue(screen, "maximumRow"), "4.300")
            compare(rowValue(screen, "recoveryRow"), "4.100")
            compare(rowValue(screen, "maximumTimeRow"), "100.0")
            compare(rowValue(screen, "fmdrRow"), (stored.fmdr * 100).toFixed(2) + " %")
            compare(rowValue(screen, "bModeCalibrationRow"), "10.00")
            compare(rowValue(screen, "dopplerYCalibrationRow"), "2.500")
            compare(rowValue(screen, "dopplerBaselineRow"), "100.00")
            compare(rowValue(screen, "dopplerMaximumRow"), "500.00")
            verify(child(screen.dataPanel, "dopplerAreaToMaxRow").visible)
            compare(rowIcon(screen, "recoveryRow").visible, false)
            // Guides over their windows.
            var graphs = screen.graphs
            compare(graphs.baselineGuide.visualizeIntervals, [0, 30])
            compare(screen.maximumWindow, [60, 180])
            compare(graphs.recoveryGuide.visualizeIntervals, [210, 240])
            verify(graphs.recoveryGuide.visible)
            verify(graphs.maximumTimeDiameterLine.visible)
            compare(findChild(graphs, "phaseGrip1").visible, true)
            verify(graphs.lowerPanel.visible)
            compare(child(graphs, "dopplerDisabledText").visible, false)
        }

        function test_2_gtnLoads() {
            var screen = openReview(gtnIds)
            compare(screen.title, "Vasodilation - Review")
            compare(screen.intervalHolder.values, [30, 0, 180])
            compare(screen.timings, [30, 30, 210])
            checkAgainstClass(screen, gtnIds, {}, "loaded")
            compare(screen.recoveryFault, true)
            compare(screen.fmdr, 0)
            // No ischemia grip, no recovery row or guide, no FMDr, no "Area To Max".
            var graphs = screen.graphs
            compare(findChild(graphs, "phaseGrip1").visible, false)
            compare(graphs.recoveryGuide.visible, false)
            compare(child(screen.dataPanel, "recoveryRow").visible, false)
            compare(child(screen.dataPanel, "fmdrRow").visible, false)
            compare(child(screen.dataPanel, "dopplerAreaToMaxRow").visible, false)
            // The maximum guide spans the whole vasodilation.
            compare(graphs.maximumGuide.visualizeIntervals, [30, 210])
            compare(child(screen.dataPanel, "fmdText").text, "7.50 %")
        }
    }
}
