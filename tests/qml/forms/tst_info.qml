import QtQuick 2.15
import QtTest 1.15
import Brivane 1.0
import LMVCommon 1.0

// The information pop-ups: which panels show, missing values as "---", names as plain text, and
// the program's version lines.
Item {
    id: screen
    width: 1024
    height: 768

    property string title: "Cineloop - Analysis"

    InfoGlobal { id: info; plugin: fakePlugin }
    StudyEntity { id: unsaved }
    InfoMessage {
        id: help
        title: "Help"
        infoModel: [{ section: "One", content: "first" }, { section: "Two", content: "<b>bold</b> text" },
                    { section: "Three", content: "third" }]
    }

    TestCase {
        name: "InfoPanels"
        when: windowShown

        function initTestCase() { verify(formsFixture.loginAdmin()) }

        function text(item, name) { return findChild(item, name).text }

        function test_panels() {
            var patient = formsFixture.addPatient("P-INFO-1", "Ann", "", "Lee", new Date(NaN))
            var study = formsFixture.makeStudy(fakePlugin.getPluginUUID(), patient, 1)
            info.study = study
            info.document = null
            info.open()
            tryCompare(info, "opened", true)
            compare(info.panelCount, 2)
            info.document = study.documents[0]
            compare(info.panelCount, 3)
            var doc = findChild(info, "documentId")
            verify(doc)
            compare(doc.text, study.documents[0].getIdDate())
            info.document = null
            compare(info.panelCount, 2)

            var app = findChild(info, "infoApp")
            compare(text(app, "modality"), "Cineloop - Analysis")
            compare(text(app, "pluginName"), fakePlugin.getPluginName())
            verify(text(app, "version").indexOf(settingsManager.softwareVersion) >= 0)
            compare(text(app, "copyright"), settingsManager.copyrightStatement)

            var s = findChild(info, "infoStudy")
            compare(text(s, "studyId"), study.getIdDate())
            verify(text(s, "createdOn") !== "---")
            compare(text(s, "patientId"), "P-INFO-1")
            compare(text(s, "patientName"), "Ann  Lee")
            compare(text(s, "birthdate"), "---")
            compare(text(s, "age"), "---")
            compare(text(s, "institute"), "---")
            compare(text(s, "createdBy"), "Admin Admin")
            info.close()
        }

        function test_unsavedStudyAndNames() {
            var s = findChild(info, "infoStudy")
            info.study = unsaved
            compare(text(s, "studyId"), "---")
            compare(text(s, "createdOn"), "---")
            compare(text(s, "patientName"), "  ---")

            var patient = formsFixture.addPatient("P-INFO-2", "<b>Bo</b>", "M", "O'Neil", new Date(1950, 5, 15))
            info.study = formsFixture.makeStudy(fakePlugin.getPluginUUID(), patient, 0)
            var name = findChild(s, "patientName")
            compare(name.text, "<b>Bo</b> M O'Neil")
            compare(name.textFormat, Text.PlainText)
            verify(text(s, "birthdate") !== "---")
            verify(/^\d+ years$/.test(text(s, "age")), text(s, "age"))
        }

        function test_help() {
            help.open()
            tryCompare(help, "opened", true)
            compare(findChild(help, "sections").count, 3)
            var bodies = []
            for (var i = 0; i < 3; ++i)
                bodies.push(findChild(help, "sections").itemAt(i))
            compare(bodies[1].children[2].textFormat, Text.RichText)
            help.close()
        }
    }
}
