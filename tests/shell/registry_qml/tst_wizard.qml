import QtQuick 2.15
import QtTest 1.15
import "qrc:/qmltest/screenChecks.js" as Checks

// The study-creation wizard with a scripted module: pages, the DICOM patient, protocols kept for a
// study not yet created, the creation call's arguments, a refused creation then a second start,
// a device and a stored file.
TestCase {
    id: test
    name: "Wizard"
    when: windowShown

    readonly property string alpha: "{11111111-2222-4333-8444-555555555555}"
    property var ids: ({})
    property var wizard: null

    // The module as the wizard sees it; createStudy answers as `refuse` says and records its calls.
    Component {
        id: moduleComponent
        QtObject {
            property var modalities: ["CINE", "SingleImage"]
            property string type: "Orvella"
            property var currentStudy: null
            property var currentStudyFile: null
            property var calls: []
            property bool refuse: false
            property var dicomMap: ({})
            signal studyCreateComplete(bool result)
            signal studyProgress(int result, int estimation)
            function getPluginModalities(ext) { return ext === undefined ? modalities : modalities.slice(0, 1) }
            function modalitySupportsFile(modality, ext) { return true }
            function getPluginColor() { return "#FFB10000" }
            function getPluginUUID() { return test.alpha }
            function getPluginType() { return type }
            function getPluginName() { return "Alpha" }
            function preprocessFile(file) { return dicomMap }
            function createStudy(study, fileName, newStudy, isImage, transcode, crop, modality) {
                var list = calls.slice()
                list.push({ "fileName": fileName, "newStudy": newStudy, "isImage": isImage, "transcode": transcode,
                            "crop": crop, "modality": modality })
                calls = list
                if (refuse)
                    return false
                // As the framework does: the study has its row id when the work starts.
                study.study_type = "AlphaType"
                study.save()
                return true
            }
            function studyCreationErrorNumber() { return 21 }
            function studyCreationErrorString() { return "Unable to copy the file" }
            function getPluginAnalysisQMLFile(modality) { return "qrc:/shelltest/Analysis_" + modality + ".qml" }
            function getPluginLiveAnalysisQMLFile(modality) { return "qrc:/shelltest/Live_" + modality + ".qml" }
            function processAborted() { }
        }
    }

    // The main window's loader: records what would be loaded.
    QtObject {
        id: loaderStandIn
        property var loads: []
        function setSource(file, properties) {
            var list = loads.slice()
            list.push({ "file": file, "properties": properties })
            loads = list
        }
    }

    Component {
        id: wizardComponent
        Loader { source: "qrc:/qml/StudyCreationWindow.qml"; active: false }
    }

    function init() {
        archiveFixture.clear()
        verify(authenticationManager.login("doziv", "lumevia"))
        var inst = archiveFixture.addInstitute("North")
        var p1 = archiveFixture.addPatient("D1", "Anna", "Rossi", "F", "1950-03-02")
        var pr1 = archiveFixture.addProtocol("Carotid")
        var pr2 = archiveFixture.addProtocol("Brachial")
        ids = { "institute": inst, "patient": p1, "pr1": pr1, "pr2": pr2 }
        settingsManager.resetGeneralSettings()
        loaderStandIn.loads = []
    }

    function cleanup() {
        if (wizard)
            wizard.destroy()
        wizard = null
        wait(0)
        authenticationManager.logout()
    }

    function open(module, properties) {
        var component = Qt.createComponent("qrc:/qml/StudyCreationWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        var props = { "plugin": module, "screenLoader": loaderStandIn }
        for (var key in properties)
            props[key] = properties[key]
        wizard = component.createObject(test, props)
        verify(wizard)
        return wizard
    }

    function page() { return wizard.currentPageName() }

    function test_firstPage_data() {
        return [
            { tag: "two modalities", mods: ["CINE", "SingleImage"], page: "type", modality: undefined },
            { tag: "one modality", mods: ["CINE"], page: "source", modality: "CINE" }
        ]
    }
    function test_firstPage(data) {
        var warnings = qmlWarnings.count
        var module = createTemporaryObject(moduleComponent, test, { "modalities": data.mods })
        open(module, {})
        compare(page(), data.page)
        compare(wizard.study_modality, data.modality)
        compare(findChild(wizard.contentItem, "pageTitle").text,
                data.page === "type" ? "Select the study modality" : "Select the source")
        verify(!findChild(wizard.contentItem, "modalityLabel").visible)
        compare(qmlWarnings.count, warnings)
    }

    function test_refusedFileStaysOnTheSourcePage() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        open(module, {})
        verify(!wizard.chooseFile("file:///data/notes.txt"))
        compare(page(), "source")
        compare(wizard.errorCreating.text, "ERROR: Invalid DICOM file extension.")
        compare(wizard.sourceType, undefined)
    }

    // A video without a remembered institute: patient, institute, review; a refused creation keeps
    // the review page, a second start creates once and loads the analysis screen once.
    function test_videoThroughEveryPage() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        open(module, {})
        verify(wizard.chooseFile("file:///data/clip.MP4"))
        compare(wizard.sourceType, "Video file")
        verify(wizard.transcodeOption)
        compare(page(), "patient")
        wizard.selectPatient({ "id": ids.patient })
        compare(page(), "institute")
        wizard.selectInstitute({ "id": ids.institute })
        compare(page(), "review")
        var review = wizard.stack.currentItem
        tryVerify(function() { return review.revision >= 1 })
        compare(review.patient.id_lmv, "D1")
        compare(review.institute.name, "North")
        // No conversion: the crop is not passed.
        wizard.transcode = false
        wizard.cropRect = Qt.rect(10, 20, 300, 200)
        module.refuse = true
        verify(!wizard.startStudy())
        compare(module.calls.length, 1)
        compare(module.calls[0].crop.width, 0)
        compare(module.calls[0].fileName, "file:///data/clip.MP4")
        verify(module.calls[0].newStudy)
        compare(wizard.errorCreating.text, "ERROR 21: Unable to copy the file")
        compare(page(), "review")
        verify(!wizard.listening)
        // Second start, converting: the crop goes with it; completion is handled once.
        module.refuse = false
        wizard.transcode = true
        verify(wizard.startStudy())
        compare(module.calls.length, 2)
        compare(module.calls[1].crop.width, 300)
        verify(wizard.study.id !== -1)
        module.studyCreateComplete(true)
        module.studyCreateComplete(true)
        compare(loaderStandIn.loads.length, 1)
        compare(loaderStandIn.loads[0].file, "qrc:/shelltest/Analysis_CINE.qml")
        verify(loaderStandIn.loads[0].properties.fromVideo)
        compare(String(settingsManager.retrieveLastInstitute()[0]), String(ids.institute))
    }

    // Protocols of a study not yet created stay in the wizard until the study exists.
    function test_protocolsWrittenAfterCreation() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        settingsManager.saveLastInstitute(String(ids.institute))
        open(module, {})
        verify(wizard.chooseFile("file:///data/clip.mp4"))
        wizard.selectPatient({ "id": ids.patient })
        compare(page(), "review")
        wizard.pushPage("protocols")
        var table = findChild(wizard.stack.currentItem, "protocolsTable")
        tryVerify(function() { return table.rowCount === 2 })
        table.checkClicked(0)
        table.checkClicked(1)
        compare(wizard.protocolsList.length, 2)
        table.checkClicked(0)
        compare(wizard.protocolsList.length, 1)
        compare(String(wizard.protocolsList[0].id), String(table.record(1).id))
        compare(archiveFixture.count("studies_protocols"), 0)
        wizard.stack.pop()
        verify(wizard.startStudy())
        compare(archiveFixture.count("studies_protocols"), 1)
        compare(protocolsFilter.getAssociatedProtocols(String(wizard.study.id)).length, 1)
    }

    // The empty protocols box of the review page opens the choice, as its button does.
    function test_protocolsBoxOpensTheChoice() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        settingsManager.saveLastInstitute(String(ids.institute))
        open(module, {})
        wizard.show()
        verify(wizard.chooseFile("file:///data/clip.mp4"))
        wizard.selectPatient({ "id": ids.patient })
        compare(page(), "review")
        compare(wizard.protocolsList.length, 0)
        var box = findChild(wizard.stack.currentItem, "protocolsBox")
        verify(box && box.enabled)
        tryVerify(function() { return !wizard.stack.busy })
        waitForRendering(box)
        mouseClick(box, box.width / 2, box.height / 2)
        tryVerify(function() { return page() === "protocols" })
        wizard.stack.pop()
        tryVerify(function() { return !wizard.stack.busy && page() === "review" })
        wizard.hide()
    }

    // Names typed with markup show as typed on every page that shows them.
    function test_markupShownAsTyped() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        var inst = archiveFixture.addInstitute("<b>Inst</b><img src=x>")
        var patient = archiveFixture.addPatient("<b>P9</b>", "<b>Bold</b>", "<img src=x>", "M", "1960-01-01")
        archiveFixture.addProtocol("<b>Prot</b>")
        settingsManager.saveLastInstitute(String(inst))
        open(module, {})
        verify(wizard.chooseFile("file:///data/<b>clip</b>.mp4"))
        var table = findChild(wizard.stack.currentItem, "patientsTable")
        tryVerify(function() { return table.rowCount >= 2 })
        wait(50)
        compare(Checks.markupShown(wizard.contentItem, "<b>"), [])
        wizard.selectPatient({ "id": patient })
        compare(page(), "review")
        wizard.protocolsList = [{ "id": 1, "name": "<b>Prot</b>" }]
        tryVerify(function() { return findChild(wizard.stack.currentItem, "patientRow") !== null })
        wait(50)
        compare(Checks.markupShown(wizard.contentItem, "<b>"), [])
        compare(Checks.markupShown(wizard.contentItem, "<img"), [])
        wizard.pushPage("institute")
        wait(50)
        compare(Checks.markupShown(wizard.contentItem, "<b>"), [])
    }

    function dicom(first, birth, sex) {
        return { "PatientID": "D1", "PatientFirstName": first, "PatientMiddleName": "", "PatientLastName": "Rossi",
                 "PatientBirthDate": birth, "PatientSex": sex, "single_image": true }
    }

    function test_dicomPatient_data() {
        return [
            { tag: "same patient", map: dicom("Anna", "1950-03-02", "F"), popup: false },
            { tag: "other birth date", map: dicom("Anna", "1950-03-03", "F"), popup: true },
            { tag: "year 0000", map: dicom("Anna", "0000-03-02", "F"), popup: true }
        ]
    }
    function test_dicomPatient(data) {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"], "dicomMap": data.map })
        open(module, {})
        verify(wizard.chooseFile("file:///data/IM0001"))
        compare(wizard.sourceType, "DICOM file")
        if (!data.popup) {
            compare(wizard.study.patient_id, ids.patient)
            compare(page(), "institute")
            return
        }
        tryCompare(wizard.patientPopup, "opened", true)
        compare(page(), "source")
        var before = archiveFixture.count("patients")
        findChild(wizard.patientPopup.contentItem, "createNew").clicked()
        compare(archiveFixture.count("patients"), before + 1)
        verify(wizard.study.patient_id !== ids.patient && wizard.study.patient_id !== -1)
        var created = Qt.createQmlObject("import Brivane 1.0; Patient {}", test)
        created.load(wizard.study.patient_id)
        verify(created.id_lmv !== "D1")
        compare(isNaN(created.birthdate.getTime()), data.tag === "year 0000")
        compare(page(), "institute")
        wizard.selectInstitute({ "id": ids.institute })
        verify(wizard.startStudy())
        module.studyCreateComplete(true)
        // A single DICOM image opens the still-image analysis.
        verify(!loaderStandIn.loads[0].properties.fromVideo)
    }

    // A capture device: no file name for the module; the FMD module's study gets "data.mp4".
    function test_device() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"], "type": "Tesmira" })
        settingsManager.saveLastInstitute(String(ids.institute))
        open(module, {})
        wizard.devicePopup.open()
        tryCompare(wizard.devicePopup, "opened", true)
        verify(!findChild(wizard.devicePopup.contentItem, "selectDevice").enabled)
        wizard.selectDevice({ "name": "AV.io HDMI Video", "id": "/dev/video7", "source": "avdevice:video4linux2:/dev/video7" })
        compare(wizard.sourceType, "Video Grabber")
        verify(!wizard.isImageFile)
        compare(page(), "patient")
        wizard.selectPatient({ "id": ids.patient })
        compare(page(), "review")
        verify(wizard.startStudy())
        compare(module.calls[0].fileName, "")
        module.studyCreateComplete(true)
        compare(loaderStandIn.loads[0].file, "qrc:/shelltest/Live_CINE.qml")
        compare(loaderStandIn.loads[0].properties.player_type, "OLD")
        compare(module.currentStudyFile.ext, "mp4")
        verify(module.currentStudyFile.namePrefix.indexOf("data") === 0)
    }

    // A stored file of the study: no creation, the analysis screen at once.
    function test_storedFile() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        var study = Qt.createQmlObject("import Brivane 1.0; StudyEntity {}", test)
        study.plugin_uuid = alpha
        study.study_type = "AlphaType"
        study.creator_id = 1
        study.last_modifier_id = 1
        study.patient_id = ids.patient
        study.institute_id = ids.institute
        study.setFirstFile("file:///data/stored.mp4")
        verify(study.save())
        open(module, { "newStudy": false, "study": study, "forceModality": true, "modalities": ["CINE"] })
        compare(page(), "files")
        wizard.selectFile(study.files[0])
        compare(page(), "review")
        compare(wizard.sourceType, "Stored video file")
        verify(wizard.startStudy())
        compare(module.calls.length, 0)
        compare(loaderStandIn.loads.length, 1)
        verify(!wizard.progressDialog.opened)
    }

    // A DICOM patient whose save is refused (an operator who may only read) is reported; the
    // wizard stays on the source page without a patient.
    function test_dicomPatientSaveRefused() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"] })
        module.dicomMap = { "PatientID": "NEWID", "PatientFirstName": "Zed", "PatientMiddleName": "", "PatientLastName": "Q",
                            "PatientBirthDate": "1970-01-01", "PatientSex": "M" }
        open(module, {})
        authenticationManager.logout()
        verify(authenticationManager.login("reader", "readerpass"))
        var before = archiveFixture.count("patients")
        verify(wizard.chooseFile("file:///data/IM0002.dcm"))
        compare(archiveFixture.count("patients"), before)
        tryCompare(wizard.errorCreating, "opened", true)
        compare(page(), "source")
        compare(wizard.study.patient_id, -1)
    }
}
