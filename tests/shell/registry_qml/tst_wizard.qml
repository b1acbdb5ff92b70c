import QtQuick 2.15
import QtTest 1.15
import "qrc:/qmltest/screenChecks.js" as Checks

// The study-creation wizard with a scripted module: pages, the DICOM patient, protocols kept for a
// study not yet created, the creation call's arguments, a refused creation then a second start,
// a device and a stored file; DICOM files read off the window (a slow one shown and cancelled, a
// single image refused for a cine-loop before anything is written).
TestCase {
    id: test
    name: "Wizard"
    when: windowShown

    readonly property string alpha: "{11111111-2222-4333-8444-555555555555}"
    property var ids: ({})
    property var wizard: null

    // The module as the wizard sees it; createStudy answers as `refuse` says and records its calls.
    // A DICOM file's map is answered on the next turn of the event loop, or, with `holdReads`,
    // when the test says (answerRead).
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
            property bool holdReads: false
            property int lastRequest: 0
            property var cancelled: []
            signal studyCreateComplete(bool result)
            signal studyProgress(int result, int estimation)
            signal fileInfosRead(int request, var infos)
            function modalitySupportsImages(modality) { return modality === "SingleImage" }
            // With a `reader` (a module of the framework), files are read by its worker.
            property var reader: null
            function preprocessFileAsync(file) {
                if (reader)
                    return reader.preprocessFileAsync(file)
                var request = ++lastRequest
                if (!holdReads)
                    Qt.callLater(function() { answerRead(request) })
                return request
            }
            function answerRead(request) { fileInfosRead(request, dicomMap) }
            function cancelPreprocess(request) {
                if (reader)
                    reader.cancelPreprocess(request)
                cancelled = cancelled.concat([request])
            }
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
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["SingleImage"], "dicomMap": data.map })
        open(module, {})
        verify(wizard.chooseFile("file:///data/IM0001"))
        tryCompare(wizard, "readingRequest", -1)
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
        tryCompare(wizard, "readingRequest", -1)
        compare(archiveFixture.count("patients"), before)
        tryCompare(wizard.errorCreating, "opened", true)
        compare(page(), "source")
        compare(wizard.study.patient_id, -1)
    }

    // A DICOM file of one frame chosen for a cine-loop is refused at the choice, in plain words,
    // before its patient is written or the study takes the file, whatever the DICOM settings; the
    // same file goes on for a single-image study.
    function test_oneFrameDicomRefusedForACineLoop_data() {
        return [
            { tag: "DICOM data used", useData: true },
            { tag: "DICOM data not used", useData: false }
        ]
    }
    function test_oneFrameDicomRefusedForACineLoop(data) {
        var map = { "PatientID": "NEWID", "PatientFirstName": "Zed", "PatientMiddleName": "", "PatientLastName": "Q",
                    "PatientBirthDate": "1970-01-01", "PatientSex": "M", "single_image": true }
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"], "dicomMap": map })
        var general = settingsManager.getGeneralSettings()
        general.use_dicom_patient_data = data.useData
        general.use_dicom_bmode_calibration = data.useData
        general.use_dicom_doppler_calibration = data.useData
        verify(settingsManager.setGeneralSettings(general))
        open(module, {})
        var patients = archiveFixture.count("patients")
        verify(wizard.chooseFile("file:///data/IM0003.dcm"))
        tryCompare(wizard, "readingRequest", -1)
        tryCompare(wizard.errorCreating, "opened", true)
        verify(wizard.errorCreating.text.indexOf("a cine-loop needs more than one frame") >= 0, wizard.errorCreating.text)
        compare(page(), "source")
        compare(wizard.sourceType, undefined)
        compare(wizard.dicom_data, null)
        compare(wizard.study.patient_id, -1)
        compare(wizard.study.files.length, 0)
        compare(archiveFixture.count("patients"), patients)
        compare(module.calls.length, 0)
        wizard.errorCreating.close()
        // A cine-loop of the same patient goes on.
        module.dicomMap = Object.assign({}, map, { "single_image": false })
        verify(wizard.chooseFile("file:///data/IM0004.dcm"))
        tryCompare(wizard, "readingRequest", -1)
        compare(wizard.sourceType, "DICOM file")
        compare(archiveFixture.count("patients"), patients + (data.useData ? 1 : 0))
        compare(page(), data.useData ? "institute" : "patient")
    }

    // A DICOM file that takes long: the pages take no input, the reading shows with Cancel after a
    // moment; Cancel stops the module's reading and leaves the source page as it was, and the
    // answer of the cancelled reading changes nothing. The window's event loop runs throughout.
    function test_slowDicomShownAndCancelled() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"], "holdReads": true,
                                                                    "dicomMap": { "PatientID": "", "single_image": false } })
        open(module, {})
        wizard.show()
        verify(wizard.chooseFile("file:///data/slow.dcm"))
        var request = wizard.readingRequest
        verify(request > 0)
        verify(!wizard.stack.enabled)
        compare(wizard.sourceType, undefined)
        tryCompare(wizard.readingDialog, "opened", true)
        compare(wizard.readingDialog.displayedText, "Reading the DICOM file ...")
        var cancel = findChild(wizard.readingDialog.contentItem, "abortButton")
        verify(cancel && cancel.visible)
        waitForRendering(cancel)
        mouseClick(cancel)
        compare(module.cancelled, [request])
        compare(wizard.readingRequest, -1)
        tryCompare(wizard.readingDialog, "visible", false)
        verify(wizard.stack.enabled)
        module.answerRead(request)
        compare(wizard.sourceType, undefined)
        compare(page(), "source")
        // Chosen again and answered: taken.
        verify(wizard.chooseFile("file:///data/slow.dcm"))
        var again = wizard.readingRequest
        verify(again > request)
        module.answerRead(again)
        compare(wizard.readingRequest, -1)
        compare(wizard.sourceType, "DICOM file")
        compare(page(), "patient")
        wizard.hide()
    }

    // A source changed from the review page takes the new file's map: a video chosen after a
    // DICOM file keeps none of the DICOM file's calibrations or frames.
    function test_changedSourceDropsTheOldMap() {
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE"],
                                                                    "dicomMap": { "PatientID": "", "single_image": false,
                                                                                  "bmode_calib": 12.5 } })
        settingsManager.saveLastInstitute(String(ids.institute))
        open(module, {})
        verify(wizard.chooseFile("file:///data/loop.dcm"))
        tryCompare(wizard, "readingRequest", -1)
        compare(wizard.dicom_data.bmode_calib, 12.5)
        wizard.selectPatient({ "id": ids.patient })
        compare(page(), "review")
        wizard.editingSource = true
        wizard.pushPage("source")
        verify(wizard.chooseFile("file:///data/clip.mp4"))
        compare(page(), "review")
        compare(wizard.sourceType, "Video file")
        compare(wizard.dicom_data, null)
    }

    // Pictures for scripts/show_wizard_dicom_reading.sh, with the real module's reading of the
    // files that script makes: a large deflated cine-loop being read (then cancelled), the same
    // read to the end while the window's event loop is timed, and a single image refused for a
    // cine-loop.
    function test_zz_dicomReadingPictures() {
        if (archiveFixture.shotFolder === "")
            skip("pictures are taken for scripts/show_wizard_dicom_reading.sh only")
        var shots = archiveFixture.shotFolder
        var slow = "file://" + shots + "/wizard_input_loop.dcm"
        var single = "file://" + shots + "/wizard_input_single.dcm"
        settingsManager.saveLastInstitute(String(ids.institute))
        var module = createTemporaryObject(moduleComponent, test, { "modalities": ["CINE", "SingleImage"],
                                                                    "reader": archiveFixture.fakeModule })
        archiveFixture.fakeModule.fileInfosRead.connect(module.fileInfosRead)
        open(module, {})
        wizard.show()
        wizard.chooseModality("CINE")
        compare(page(), "source")
        tryVerify(function() { return !wizard.stack.busy })
        verify(wizard.chooseFile(slow))
        tryCompare(wizard.readingDialog, "opened", true)
        wait(600)
        grabImage(wizard.contentItem).save(shots + "/wizard_dicom_reading.png")
        mouseClick(findChild(wizard.readingDialog.contentItem, "abortButton"))
        tryCompare(wizard.readingDialog, "visible", false)
        wait(300)
        grabImage(wizard.contentItem).save(shots + "/wizard_dicom_reading_cancelled.png")
        compare(wizard.sourceType, undefined)

        var longest = 0
        var ticks = 0
        var last = Date.now()
        var clock = Qt.createQmlObject("import QtQuick 2.15; Timer { interval: 10; repeat: true }", test)
        // Timed from the choice to the map's arrival (what the wizard then does with it is not
        // the reading).
        var readFor = 0
        var started = Date.now()
        clock.triggered.connect(function() {
            var now = Date.now()
            if (wizard.readingRequest < 0) {
                if (readFor === 0)
                    readFor = now - started
                return
            }
            longest = Math.max(longest, now - last)
            last = now
            ++ticks
        })
        clock.start()
        verify(wizard.chooseFile(slow))
        tryCompare(wizard, "readingRequest", -1, 180000)
        tryVerify(function() { return readFor > 0 })
        clock.stop()
        console.info("DICOM file read in " + readFor + " ms; the window's longest pause meanwhile: "
                     + longest + " ms (" + ticks + " ticks of 10 ms)")
        compare(wizard.sourceType, "DICOM file")
        tryVerify(function() { return !wizard.stack.busy })
        wait(300)
        grabImage(wizard.contentItem).save(shots + "/wizard_dicom_read.png")

        wizard.editingSource = true
        wizard.pushPage("source")
        tryVerify(function() { return !wizard.stack.busy })
        verify(wizard.chooseFile(single))
        tryCompare(wizard.errorCreating, "opened", true)
        wait(500)
        grabImage(wizard.contentItem).save(shots + "/wizard_dicom_single_for_cine_loop.png")
        wizard.errorCreating.close()
        wizard.hide()
        archiveFixture.fakeModule.fileInfosRead.disconnect(module.fileInfosRead)
    }
}
