import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import Qt.labs.platform 1.1 as Platform
import LMVCommon 1.0
import "wizardLogic.js" as Logic

// The study-creation wizard: modality, source (file or capture device), patient, institute and
// protocols, an optional crop, then the module's study creation and the analysis screen. Its
// pages reach the properties below through the window's scope. The decisions (page flow, DICOM
// patient, creation arguments) live in wizardLogic.js.
Window {
    id: wizard
    objectName: "studyCreationWindow"

    property bool newStudy: true
    property bool forceModality: false
    property var plugin: null
    property var modalities: plugin ? plugin.getPluginModalities() : []
    property var study_modality: undefined
    property var study: null
    property var sourceType: undefined
    property string sourceFilename: ""
    property bool isImageFile: false
    property var dicom_data: null
    property bool transcodeOption: false
    property bool transcode: settingsManager.getGeneralSettingValue("video_transcode_checked") === true
    property bool live: false
    property var grabDevice: null
    property rect cropRect: Qt.rect(0, 0, 0, 0)
    property rect cropRect_n: Qt.rect(0, 0, 0, 0)
    property size image_size: Qt.size(0, 0)
    property int loggedUserId: authenticationManager.getLoggedUser() ? authenticationManager.getLoggedUser().id : -1
    property var lastInstitute: undefined
    property var protocolsList: []
    property bool editingSource: false
    property bool skipSourceSelection: false
    property bool infoShown: false
    // The analysis screen's loader (the main window's, or a test's).
    property var screenLoader: typeof mainLoader !== "undefined" ? mainLoader : null
    property var cameraList: QtMultimedia.availableCameras
    // The current creation attempt listens to the module; one completion per attempt.
    property bool listening: false
    property alias stack: stack
    property alias errorCreating: errorCreating
    property alias progressDialog: progressDialog
    property alias devicePopup: devicePopup
    property alias patientPopup: patientPopup
    property alias readingDialog: readingDialog
    // The DICOM file being read off the window (its request to the module, -1 when none) and
    // its URL; the pages take no input meanwhile.
    property int readingRequest: -1
    property string readingFile: ""
    readonly property string pluginColor: plugin ? plugin.getPluginColor() : "#2fa0f7"

    signal pageShown(string name)

    // Made for one use: once hidden after being shown, the window goes with its file dialog and
    // pop-ups (callers keep it in a QtObject property, which then reads null).
    property bool wasShown: false
    onVisibleChanged: {
        if (visible)
            wasShown = true
        else if (wasShown)
            destroy()
    }

    width: 700
    height: 650
    minimumWidth: 700
    maximumWidth: 700
    minimumHeight: 650
    maximumHeight: 650
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: "#dcdcdc"
    title: qsTr("New study")

    onSourceTypeChanged: {
        isImageFile = Logic.isImageFile(sourceType, currentFileExt())
        console.log("Source Type changed; sourceType: " + sourceType + " isImageFile: " + isImageFile)
    }
    onSourceFilenameChanged: {
        isImageFile = Logic.isImageFile(sourceType, currentFileExt())
        console.log("Source Filename changed; isImageFile: " + isImageFile)
    }

    function currentFileExt() {
        return plugin && plugin.currentStudyFile ? plugin.currentStudyFile.ext : ""
    }

    // --- pages -----------------------------------------------------------------------------------
    readonly property var pages: ({ "type": typePage, "source": sourcePage, "files": filesPage, "patient": patientPage,
                                    "institute": institutePage, "protocols": protocolsPage, "crop": cropPage,
                                    "review": reviewPage })
    function pushPage(name) {
        stack.push(pages[name], { "pageName": name })
        pageShown(name)
    }
    function currentPageName() { return stack.currentItem ? stack.currentItem.pageName : "" }

    function start() {
        patientFilter.conditions = []
        tagsFilter.conditions = []
        protocolsFilter.conditions = []
        if (!study)
            study = Qt.createQmlObject("import QtQuick 2.0; import Brivane 1.0; StudyEntity {}", wizard)
        var last = settingsManager.retrieveLastInstitute()
        lastInstitute = last && last.length > 0 ? last[0] : undefined
        if (newStudy)
            protocolsList = settingsManager.getGeneralSettingValue("remember_last_used_protocols") === true
                            ? (settingsManager.retrieveLastProtocols() || []) : []
        else
            protocolsList = protocolsFilter.getAssociatedProtocols(String(study.id))
        var first = Logic.firstPage(newStudy, modalities, forceModality)
        if (first.modality !== undefined)
            study_modality = first.modality
        pushPage(first.page)
    }
    Component.onCompleted: start()

    function chooseModality(modality) {
        study_modality = modality
        pushPage(Logic.afterModality(skipSourceSelection))
    }

    // A file chosen in the source page's dialog. A DICOM file the wizard needs to know more of is
    // read on the module's worker first (readDicom); the file is taken once it is read.
    function chooseFile(url) {
        url = String(url)
        var type = Logic.sourceTypeOf(url)
        if (type === "") {
            showError(qsTr("ERROR") + ": " + qsTr("Invalid DICOM file extension."))
            return false
        }
        if (type === Logic.DICOM && plugin && Logic.readsDicom(useDicomData(), modalityTakesImages())) {
            readDicom(url)
            return true
        }
        takeFile(url, type, null)
        return true
    }

    function useDicomData() {
        return setting("use_dicom_patient_data") || setting("use_dicom_bmode_calibration")
               || setting("use_dicom_doppler_calibration")
    }
    function modalityTakesImages() {
        return plugin && typeof plugin.modalitySupportsImages === "function"
               ? plugin.modalitySupportsImages(String(study_modality)) === true : true
    }

    function readDicom(url) {
        cancelReading()
        readingFile = url
        if (typeof plugin.preprocessFileAsync !== "function") {
            dicomRead(url, plugin.preprocessFile(url))
            return
        }
        readingRequest = plugin.preprocessFileAsync(url)
        readingShowTimer.restart()
    }

    // Leaves a reading under way: the module stops it, the wizard stays where it was.
    function cancelReading() {
        if (readingRequest < 0)
            return
        if (plugin)
            plugin.cancelPreprocess(readingRequest)
        console.log("DICOM reading cancelled: " + readingFile)
        endReading()
    }
    function endReading() {
        readingRequest = -1
        readingShowTimer.stop()
        if (readingDialog.visible)
            readingDialog.closeProgressDialog()
    }

    // The map of a DICOM file read off the window.
    function dicomRead(url, map) {
        if (Logic.oneFrameForCineLoop(map, modalityTakesImages())) {
            showError(qsTr("This DICOM file holds a single image: a cine-loop needs more than one frame. "
                           + "Choose a DICOM cine-loop, or a single-image study for this file."))
            return
        }
        takeFile(url, Logic.DICOM, useDicomData() ? map : null)
    }

    // Takes a chosen file as the study's source (its DICOM map, or null) and moves on.
    function takeFile(url, type, map) {
        live = false
        transcodeOption = type === Logic.VIDEO
        var file = newStudy ? study.setFirstFile(url) : study.createStudyFile(url)
        if (plugin)
            plugin.currentStudyFile = file
        sourceType = type
        sourceFilename = url
        // The map of this file: a source changed from the review page keeps no map of the one before.
        dicom_data = map
        if (editingSource) {
            editingSource = false
            pushPage("review")
            return
        }
        if (Logic.hasDicomPatient(dicom_data, newStudy, setting("use_dicom_patient_data"))) {
            settleDicomPatient()
            return
        }
        pushPage(Logic.afterSource(newStudy, false))
    }

    function setting(key) { return settingsManager.getGeneralSettingValue(key) === true }

    function settleDicomPatient() {
        console.log("patient data was present inside DICOM file")
        var id = Logic.dicomPatientId(dicom_data)
        var stored = id !== "" ? patientFilter.getSinglePatient(id) : null
        var decision = Logic.dicomPatientDecision(dicom_data, stored)
        if (decision === "use") {
            study.patient_id = stored.id
            nextScreen()
        } else if (decision === "create") {
            if (createDicomPatient(true))
                nextScreen()
        } else {
            patientPopup.stored = stored
            patientPopup.open()
        }
    }

    // A new patient from the DICOM data; a failed save is reported and the wizard stays. It is
    // stored at the file's choice, as one added on the patient page is: the next pages read the
    // study's patient by its row id, and a wizard left later keeps the patient in the registry.
    function createDicomPatient(keepId) {
        var fields = Logic.dicomPatientFields(dicom_data, keepId)
        var patient = Qt.createQmlObject("import QtQuick 2.0; import Brivane 1.0; Patient {}", wizard)
        patient.id_lmv = fields.id_lmv
        patient.first_name = fields.first_name
        patient.middle_name = fields.middle_name
        patient.last_name = fields.last_name
        patient.sex = fields.sex
        patient.birthdate = fields.birth ? new Date(fields.birth.year, fields.birth.month - 1, fields.birth.day)
                                         : patient.getInvalidDate()
        if (!patient.save()) {
            showError(qsTr("An error occurred while creating the patient!"))
            return false
        }
        console.log("new patient id = " + patient.id)
        study.patient_id = patient.id
        return true
    }

    function nextScreen() {
        if (newStudy) {
            study.creator_id = loggedUserId
            if (lastInstitute !== undefined)
                study.institute_id = Number(lastInstitute)
        }
        pushPage(Logic.nextScreen(newStudy, lastInstitute))
    }

    function selectPatient(record) {
        if (!record)
            return
        study.patient_id = record.id
        study.last_modifier_id = loggedUserId
        var next = Logic.afterPatient(study.creator_id, study.institute_id, loggedUserId, lastInstitute)
        study.creator_id = next.creatorId
        study.institute_id = next.instituteId
        pushPage(next.page)
    }

    function selectInstitute(record) {
        if (!record)
            return
        study.institute_id = record.id
        pushPage("review")
    }

    function selectDevice(device) {
        grabDevice = device
        devicePopup.close()
        transcodeOption = false
        sourceType = Logic.GRABBER
        sourceFilename = device.name
        if (editingSource) {
            editingSource = false
            pushPage("review")
        } else {
            pushPage(newStudy ? "patient" : "review")
        }
    }

    // A stored file of the study chosen on the file-list page.
    function selectFile(file) {
        if (!file)
            return
        var module = pluginManager.getPlugin(study.plugin_uuid)
        if (module)
            plugin = module
        plugin.currentStudy = study
        plugin.currentStudyFile = file
        if (!forceModality)
            modalities = plugin.getPluginModalities(file.ext)
        sourceFilename = String(study.fileUrl(file.computePath()))
        sourceType = Logic.STORED
        var next = Logic.afterStoredFile(modalities)
        skipSourceSelection = next.skipSourceSelection
        if (next.modality !== undefined)
            study_modality = next.modality
        pushPage(next.page)
    }

    // A stored file in the media window of its kind (the study sheet's windows).
    function viewFile(file) {
        var video = Logic.isVideoOrDicomExtension(file.ext)
        var component = video ? videoWindowComponent : imageWindowComponent
        if (component.status !== Component.Ready) {
            console.info("Media window not available: " + component.errorString())
            return null
        }
        var window = component.createObject(wizard, { "studyFile": file, "source": study.fileUrl(file.computePath()) })
        if (!window)
            return null
        // One window per look at a file: it goes when it is closed.
        window.visibleChanged.connect(function() { if (!window.visible) window.destroy() })
        window.show()
        return window
    }
    readonly property var videoWindowComponent: Qt.createComponent("VideoPlayerWindow.qml", Component.Asynchronous)
    readonly property var imageWindowComponent: Qt.createComponent("ImagePlayerWindow.qml", Component.Asynchronous)

    function showError(text) {
        errorCreating.text = text
        errorCreating.open()
    }

    // --- start and completion --------------------------------------------------------------------
    function startStudy() {
        if (newStudy) {
            settingsManager.saveLastInstitute(String(study.institute_id))
            study.plugin_uuid = String(plugin.getPluginUUID())
        } else {
            settingsManager.saveLastInstitute(String(study.institute_id))
        }
        settingsManager.deleteLastImageCropInfos()
        if (Logic.cropSet(cropRect))
            settingsManager.saveLastImageCropInfos(image_size, cropRect)
        progressDialog.init()
        progressDialog.canBeAborted = Logic.progressCancellable(transcode, sourceType, isImageFile)
        progressDialog.open()
        if (sourceType === Logic.GRABBER)
            sourceFilename = ""
        plugin.currentStudy = study
        if (!Logic.creates(sourceType)) {
            creationComplete(true)
            return true
        }
        listening = true
        var crop = Logic.creationCrop(transcode, isImageFile, cropRect)
        console.log("crop rect = " + crop.x + ", " + crop.y + ", " + crop.width + ", " + crop.height)
        var started = plugin.createStudy(study, sourceFilename, newStudy, isImageFile, transcode,
                                         Qt.rect(crop.x, crop.y, crop.width, crop.height), study_modality)
        if (!started) {
            listening = false
            progressDialog.close()
            showError(Logic.errorText(plugin.studyCreationErrorNumber(), plugin.studyCreationErrorString()))
            return false
        }
        if (newStudy) {
            settingsManager.clearLastProtocols()
            for (var i = 0; i < protocolsList.length; ++i) {
                protocolsFilter.associateProtocolToStudy(String(protocolsList[i].id), String(study.id))
                settingsManager.insertLastProtocol(String(protocolsList[i].id))
            }
        }
        return true
    }

    function creationComplete(result) {
        listening = false
        progressDialog.close()
        if (!result) {
            showError(Logic.errorText(plugin.studyCreationErrorNumber(), plugin.studyCreationErrorString()))
            return
        }
        plugin.currentStudy = study
        var file
        var properties
        if (sourceType === Logic.GRABBER) {
            file = plugin.getPluginLiveAnalysisQMLFile(study_modality)
            var recording = Logic.liveRecordingFile(plugin.getPluginType())
            if (recording !== "") {
                var studyFile = newStudy ? study.setFirstFile(recording) : study.addStudyFile(recording)
                if (studyFile) {
                    studyFile.ext = "mp4"
                    plugin.currentStudyFile = studyFile
                    console.log("file path = " + studyFile.computePath())
                }
            }
            properties = { "grabberDevice": grabDevice, "player_type": Logic.playerType(cameraList, grabDevice ? grabDevice.id : ""),
                           "cropArea": cropRect_n }
        } else {
            file = plugin.getPluginAnalysisQMLFile(study_modality)
            properties = { "fromVideo": Logic.fromVideo(isImageFile, dicom_data), "dicom_data": dicom_data }
        }
        // The wizard closes first: loading the screen ends the screen that opened it (and the
        // wizard's context with it). Through the main window when it loads the screen: a screen
        // missing from the build is reported there.
        var loader = screenLoader
        var main = typeof mainItem !== "undefined" && mainItem && typeof mainLoader !== "undefined" && loader === mainLoader
                   && typeof mainItem.loadScreen === "function" ? mainItem : null
        var moduleName = plugin.getPluginName ? plugin.getPluginName() : ""
        close()
        if (main)
            main.loadScreen(file, properties, moduleName)
        else if (loader)
            loader.setSource(file, properties)
    }

    Connections {
        target: wizard.readingRequest >= 0 ? wizard.plugin : null
        ignoreUnknownSignals: true
        function onFileInfosRead(request, infos) {
            if (request !== wizard.readingRequest)
                return
            var url = wizard.readingFile
            wizard.endReading()
            wizard.dicomRead(url, infos)
        }
    }
    // A file read quickly shows nothing; one that takes long says so, with Cancel.
    Timer {
        id: readingShowTimer
        interval: 300
        onTriggered: {
            if (wizard.readingRequest < 0)
                return
            readingDialog.init()
            readingDialog.open()
        }
    }
    Component.onDestruction: cancelReading()

    Connections {
        target: wizard.listening ? wizard.plugin : null
        ignoreUnknownSignals: true
        function onStudyCreateComplete(result) {
            if (wizard.listening)
                wizard.creationComplete(result)
        }
        function onStudyProgress(result, estimation) { progressDialog.setProgress(result, estimation) }
    }

    // --- window ------------------------------------------------------------------------------------
    Rectangle {
        id: statusBar
        width: parent.width
        height: 39
        color: "#222222"
        z: 2
        ButtonSet02 {
            id: homeButton
            objectName: "homeButton"
            width: 39
            height: 39
            borderOn: false
            imageSource: "qrc:/LMV_Common/images/home.png"
            tooltipText: qsTr("Home")
            onClicked: wizard.close()
        }
        ButtonSet02 {
            id: infoButton
            objectName: "infoButton"
            anchors.left: homeButton.right
            width: 39
            height: 39
            borderOn: false
            imageSource: "qrc:/LMV_Common/images/info.png"
            tooltipText: qsTr("Information")
            onClicked: wizard.infoShown = true
            onHoveredChanged: if (!hovered) wizard.infoShown = false
        }
        Text {
            textFormat: Text.PlainText
            objectName: "pageTitle"
            anchors.centerIn: parent
            text: stack.currentItem && stack.currentItem.title !== undefined ? stack.currentItem.title : ""
            color: lmvGlobalStyle.menuItemColorOn
            font.family: lmvGlobalStyle.textHeaderFontFamily
            font.pixelSize: 16
            font.bold: true
        }
    }
    Row {
        anchors.right: parent.right
        anchors.top: statusBar.bottom
        anchors.margins: 5
        spacing: 8
        z: 2
        Text {
            textFormat: Text.PlainText
            objectName: "modalityLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: Logic.modalityShown(wizard.study_modality, wizard.modalities)
            text: visible ? stringsManager.getFriendlyName(wizard.study_modality) : ""
            color: wizard.pluginColor
            font.pixelSize: 16
            font.bold: true
        }
        AppIcon {
            width: 50
            height: 50
            plugin: wizard.plugin
        }
    }

    StackView {
        id: stack
        objectName: "wizardStack"
        enabled: wizard.readingRequest < 0
        anchors.fill: parent
        anchors.topMargin: 39
        readonly property string supportedVideoFileExts: Logic.supportedVideoFileExts
        readonly property string supportedImageFileExts: Logic.supportedImageFileExts
        readonly property string dicomFileExts: Logic.dicomFileExts
        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }
    }

    Item {
        id: overlayLMVDialog
        anchors.fill: parent
        z: 100
    }

    // --- pages -----------------------------------------------------------------------------------
    Component {
        id: typePage
        WizardPage {
            title: qsTr("Select the study modality")
            info: qsTr("Select among the study modalities of the application.")
            showBack: stack.depth > 1
            Flow {
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, Math.max(1, wizard.modalities.length) * 220 - 20)
                spacing: 20
                Repeater {
                    model: wizard.modalities
                    WizardButton {
                        objectName: "modality_" + modelData
                        text: stringsManager.getFriendlyName(modelData)
                        hoverColor: wizard.pluginColor
                        onClicked: wizard.chooseModality(modelData)
                    }
                }
            }
        }
    }

    Component {
        id: sourcePage
        WizardPage {
            title: qsTr("Select the source")
            info: qsTr("Select among the sources supported by the application.")
            showBack: wizard.modalities.length > 1 || wizard.editingSource || stack.depth > 1
            onBack: wizard.editingSource = false
            Row {
                anchors.centerIn: parent
                spacing: 40
                WizardButton {
                    objectName: "fileButton"
                    text: qsTr("File")
                    hoverColor: wizard.pluginColor
                    onClicked: fileDialog.open()
                }
                WizardButton {
                    objectName: "grabberButton"
                    text: qsTr("Video Grabber")
                    hoverColor: wizard.pluginColor
                    onClicked: {
                        wizard.live = true
                        devicePopup.open()
                    }
                }
            }
        }
    }

    Component {
        id: filesPage
        WizardPage {
            id: page
            title: qsTr("Select the file for the new document")
            showBack: false
            property int currentIndex: -1
            readonly property var files: wizard.study ? wizard.study.files : []
            function enabledFile(file) {
                for (var i = 0; i < wizard.modalities.length; ++i)
                    if (wizard.plugin && wizard.plugin.modalitySupportsFile(wizard.modalities[i], file.ext))
                        return true
                return false
            }
            ListView {
                id: fileList
                objectName: "fileList"
                anchors.fill: parent
                anchors.margins: 20
                anchors.bottomMargin: 70
                clip: true
                model: page.files
                delegate: Rectangle {
                    readonly property bool usable: page.enabledFile(modelData)
                    width: fileList.width
                    height: 40
                    color: index === page.currentIndex ? wizard.pluginColor : "white"
                    border.color: "#cccccc"
                    enabled: usable
                    Image {
                        x: 5
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        source: Logic.isImageExtension(modelData.ext) ? "qrc:/images/icon_image.png"
                                : (Logic.isVideoOrDicomExtension(modelData.ext) ? "qrc:/images/icon_video.png" : "")
                    }
                    Text {
                        textFormat: Text.PlainText
                        x: 45
                        width: parent.width - 100
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideMiddle
                        text: modelData.computePath()
                        color: parent.usable ? "black" : "#aaa"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: page.currentIndex = index
                        onDoubleClicked: {
                            page.currentIndex = index
                            wizard.selectFile(modelData)
                        }
                    }
                    ButtonSet02 {
                        objectName: "viewFile"
                        anchors.right: parent.right
                        anchors.rightMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        imageSource: "qrc:/LMV_Common/images/eye.png"
                        tooltipText: qsTr("view")
                        onClicked: wizard.viewFile(modelData)
                    }
                }
            }
            Text {
                objectName: "filesHint"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 20
                anchors.bottomMargin: 25
                width: parent.width - 300
                wrapMode: Text.WordWrap
                color: "#555555"
                font.pixelSize: 13
                text: page.files.length === 0 ? qsTr("The study has no media files: choose New ... to add one.")
                                              : (page.currentIndex < 0 ? qsTr("Select a file in the list, or choose New ...") : "")
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 15
                spacing: 10
                Button {
                    objectName: "newFileButton"
                    text: qsTr("New ...")
                    onClicked: wizard.pushPage(Logic.afterNewFile(wizard.modalities))
                }
                Button {
                    objectName: "chooseSelected"
                    text: qsTr("Choose Selected")
                    enabled: page.currentIndex >= 0 && page.currentIndex < page.files.length
                    onClicked: wizard.selectFile(page.files[page.currentIndex])
                }
            }
        }
    }

    Component {
        id: patientPage
        WizardPage {
            id: page
            title: qsTr("Select the patient")
            info: qsTr("Select a patient in the table and click on the Next button to proceed.") + "<br>"
                  + qsTr("NOTE: you can simply double-click on the patient to proceed.") + "<br><br>"
                  + qsTr("If you want to create a new patient, click on the Add New Patient button.")
            property alias table: table
            PatientsTable {
                id: table
                objectName: "patientsTable"
                anchors.fill: parent
                anchors.margins: 10
                anchors.bottomMargin: 60
                onRowDoubleClicked: wizard.selectPatient(record(row))
                Component.onCompleted: patientFilter.refresh()
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                spacing: 10
                Button {
                    objectName: "addNewButton"
                    text: qsTr("Add New Patient")
                    onClicked: {
                        var form = stack.push(patientNewComponent, { "pageName": "patientNew" })
                        form.reset()
                        form.createEvent.connect(function() {
                            patientFilter.sortColumn = "id"
                            patientFilter.sortOrder = Qt.DescendingOrder
                            patientFilter.refresh()
                            table.select(0)
                            stack.pop()
                        })
                        form.closeEvent.connect(function() { stack.pop() })
                    }
                }
                Button {
                    objectName: "nextButton"
                    text: qsTr("Next")
                    enabled: table.isValidSelection
                    onClicked: wizard.selectPatient(table.getSelected())
                }
            }
        }
    }

    Component {
        id: institutePage
        WizardPage {
            title: qsTr("Select the institute")
            info: qsTr("Select an institute in the table and click on the Next button to proceed.") + "<br>"
                  + qsTr("NOTE: you can simply double-click on the institute to proceed.") + "<br><br>"
                  + qsTr("If you want to create a new institute, click on the Add New Institute button.")
            InstitutesTable {
                id: table
                objectName: "institutesTable"
                anchors.fill: parent
                anchors.margins: 10
                anchors.bottomMargin: 60
                onRowDoubleClicked: wizard.selectInstitute(record(row))
                Component.onCompleted: instituteModel.refresh()
            }
            Row {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                spacing: 10
                Button {
                    objectName: "addNewButton"
                    text: qsTr("Add New Institute")
                    onClicked: {
                        var form = stack.push(instituteNewComponent, { "pageName": "instituteNew" })
                        form.reset()
                        form.createEvent.connect(function() {
                            instituteModel.sortColumn = "institutes.id"
                            instituteModel.sortOrder = Qt.DescendingOrder
                            instituteModel.refresh()
                            table.select(0)
                            stack.pop()
                        })
                        form.closeEvent.connect(function() { stack.pop() })
                    }
                }
                Button {
                    objectName: "nextButton"
                    text: qsTr("Next")
                    enabled: table.isValidSelection
                    onClicked: wizard.selectInstitute(table.getSelected())
                }
            }
        }
    }

    Component {
        id: protocolsPage
        WizardPage {
            title: qsTr("Change protocols")
            info: qsTr("Select one or more protocols in the table to be associated with the study.") + "<br><br>"
                  + qsTr("Click on the Next button to proceed.") + "<br><br>"
                  + qsTr("If you want to create a new protocol, click on the Add New Protocol button.")
            ProtocolsTableWithCheckbox {
                id: table
                objectName: "protocolsTable"
                anchors.fill: parent
                anchors.margins: 10
                anchors.bottomMargin: 60
            }
            Button {
                objectName: "addNewButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                text: qsTr("Add New Protocol")
                onClicked: {
                    var form = stack.push(protocolNewComponent, { "pageName": "protocolNew" })
                    form.reset()
                    form.createEvent.connect(function() {
                        protocolsFilter.refresh()
                        stack.pop()
                    })
                    form.closeEvent.connect(function() { stack.pop() })
                }
            }
        }
    }

    Component {
        id: cropPage
        WizardPage {
            title: qsTr("Crop Video")
            showBack: false
            CropDialog {
                objectName: "cropDialog"
                anchors.fill: parent
                bImage: wizard.isImageFile
                bOnline: wizard.sourceType === Logic.GRABBER
                Component.onCompleted: if (!bOnline) fileUrl = wizard.sourceFilename
            }
        }
    }

    Component {
        id: reviewPage
        WizardReviewPage { }
    }

    Component { id: patientNewComponent; PatientNew2 { property string pageName: "patientNew"; showInfo: wizard.infoShown } }
    Component { id: instituteNewComponent; InstituteNew2 { property string pageName: "instituteNew"; showInfo: wizard.infoShown } }
    Component { id: protocolNewComponent; ProtocolNew2 { property string pageName: "protocolNew"; showInfo: wizard.infoShown } }

    // --- pop-ups ---------------------------------------------------------------------------------
    Platform.FileDialog {
        id: fileDialog
        title: qsTr("Please choose an input file")
        nameFilters: Logic.fileDialogFilters(wizard.study_modality)
        onAccepted: wizard.chooseFile(file)
    }

    Popup {
        id: devicePopup
        objectName: "devicePopup"
        parent: overlayLMVDialog
        width: 500
        height: 150
        x: (wizard.width - width) / 2
        y: (wizard.height - height) / 2
        modal: true
        closePolicy: Popup.NoAutoClose
        property var devices: []
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        onAboutToShow: {
            deviceCombo.currentIndex = 0
            var list = typeof GrabberManager !== "undefined" && GrabberManager ? GrabberManager.getAvailableDevices() : []
            for (var i = 0; i < list.length; ++i)
                console.log("Found " + list[i].name + " source: " + list[i].source)
            devices = list
            deviceCombo.currentIndex = 0
        }
        onOpened: mainHold(true)
        onClosed: mainHold(false)
        Column {
            anchors.fill: parent
            spacing: 15
            Row {
                spacing: 10
                Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Device:"); font.pixelSize: 14 }
                ComboBox {
                    id: deviceCombo
                    objectName: "deviceCombo"
                    width: 380
                    model: devicePopup.devices.map(function(d) { return d.name })
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Button {
                    objectName: "cancelDevice"
                    text: qsTr("Cancel")
                    onClicked: devicePopup.close()
                }
                Button {
                    objectName: "selectDevice"
                    text: qsTr("Select device")
                    enabled: devicePopup.devices.length > 0
                    onClicked: wizard.selectDevice(devicePopup.devices[deviceCombo.currentIndex])
                }
            }
        }
    }

    function mainHold(hold) {
        if (typeof mainItem !== "undefined" && mainItem && mainItem.enableClose !== undefined)
            mainItem.enableClose = !hold
    }

    Popup {
        id: patientPopup
        objectName: "patientPopup"
        parent: overlayLMVDialog
        width: 420
        x: (wizard.width - width) / 2
        y: 60
        modal: true
        closePolicy: Popup.NoAutoClose
        property var stored: null
        readonly property var dicom: wizard.dicom_data || ({})
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        onOpened: mainHold(true)
        onClosed: mainHold(false)
        contentItem: Column {
            spacing: 10
            Row {
                spacing: 10
                Image { width: 32; height: 32; source: "qrc:/LMV_Common/images/settings-64.png"; sourceSize: Qt.size(64, 64) }
                Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Patient Selection"); font.pixelSize: 16; font.bold: true }
            }
            Text {
                width: 390
                wrapMode: Text.WordWrap
                text: qsTr("Patient ID already exists in DB, please choose if you want to use the patient stored in DB or use the one retrieved from the DICOM file.")
            }
            Row {
                spacing: 20
                Repeater {
                    model: 2
                    Column {
                        width: 185
                        readonly property bool db: index === 0
                        readonly property var p: db ? (patientPopup.stored || {}) : patientPopup.dicom
                        Text { text: db ? qsTr("From DB") : qsTr("From DICOM file"); font.bold: true }
                        Text {
                            textFormat: Text.PlainText
                            width: 185
                            elide: Text.ElideRight
                            text: qsTr("Name:") + " " + (db ? Logic.joinNames(p.first_name, p.middle_name, p.last_name)
                                                            : Logic.joinNames(p.PatientFirstName, p.PatientMiddleName, p.PatientLastName))
                        }
                        Text { textFormat: Text.PlainText; text: qsTr("Birth date:") + " " + (db ? Logic.text(p.birthdate) : Logic.dicomBirthDateText(p.PatientBirthDate)) }
                        Text { textFormat: Text.PlainText; text: qsTr("Sex:") + " " + (db ? Logic.text(p.sex) : Logic.text(p.PatientSex)) }
                    }
                }
            }
            Row {
                spacing: 8
                Button {
                    objectName: "useExisting"
                    text: qsTr("Use existing from DB")
                    onClicked: {
                        patientPopup.close()
                        wizard.study.patient_id = patientPopup.stored.id
                        wizard.nextScreen()
                    }
                }
                Button {
                    objectName: "createNew"
                    text: qsTr("Create new from DICOM")
                    onClicked: {
                        patientPopup.close()
                        if (wizard.createDicomPatient(false))
                            wizard.nextScreen()
                    }
                }
                Button {
                    objectName: "cancelPatient"
                    text: qsTr("Cancel")
                    onClicked: patientPopup.close()
                }
            }
        }
    }

    LMVDialogWithProgressBar {
        id: progressDialog
        objectName: "progressDialog"
        parent: overlayLMVDialog
        displayedText: qsTr("Creating study ...")
        onOnAbort: if (wizard.plugin) wizard.plugin.processAborted()
    }

    LMVDialogWithProgressBar {
        id: readingDialog
        objectName: "readingDialog"
        parent: overlayLMVDialog
        displayedText: qsTr("Reading the DICOM file ...")
        canBeAborted: true
        onOnAbort: wizard.cancelReading()
    }

    LMVDialog {
        id: errorCreating
        objectName: "errorCreating"
        parent: overlayLMVDialog
        title: qsTr("Error")
        icon: 3
        text: qsTr("An error occurred while creating the study!")
    }
}
