import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/wizardLogic.js" as Logic

// The study-creation wizard's decisions, called directly.
TestCase {
    name: "WizardLogic"

    function test_sourceType_data() {
        return [
            { tag: "mp4", url: "file:///data/a.mp4", type: "Video file" },
            { tag: "AVI capitals", url: "file:///data/A.AVI", type: "Video file" },
            { tag: "dcm", url: "file:///data/b.dcm", type: "DICOM file" },
            { tag: "no extension is DICOM", url: "file:///data/IM0001", type: "DICOM file" },
            { tag: "dot in a folder only", url: "file:///data.v2/IM0001", type: "DICOM file" },
            { tag: "PNG capitals", url: "file:///data/c.PNG", type: "Image file" },
            { tag: "jpeg", url: "file:///data/c.jpeg", type: "Image file" },
            { tag: "unknown", url: "file:///data/c.txt", type: "" }
        ]
    }
    function test_sourceType(data) {
        compare(Logic.sourceTypeOf(data.url), data.type)
    }

    function test_imageFlag() {
        verify(Logic.isImageFile("Image file", "PNG"))
        verify(!Logic.isImageFile("Video Grabber", "png"))
        verify(!Logic.isImageFile("Video file", "mp4"))
        verify(!Logic.isImageFile("DICOM file", ""))
    }

    // Walks the wizard's pages from opening to the review page for one way of choosing the source.
    function walk(newStudy, modalities, force, source, lastInstitute) {
        var pages = []
        var first = Logic.firstPage(newStudy, force ? modalities.slice(0, 1) : modalities, force)
        var mods = force ? modalities.slice(0, 1) : modalities
        var page = first.page
        pages.push(page)
        var skip = false
        if (page === "files") {
            if (source === "stored") {
                var next = Logic.afterStoredFile(mods)
                skip = next.skipSourceSelection
                page = next.page
            } else {
                page = Logic.afterNewFile(mods)
            }
            pages.push(page)
        }
        if (page === "type") {
            page = Logic.afterModality(skip)
            pages.push(page)
        }
        if (page === "source") {
            page = Logic.afterSource(newStudy, false)
            pages.push(page)
        }
        if (page === "patient") {
            page = Logic.afterPatient(-1, -1, 1, lastInstitute).page
            pages.push(page)
        }
        if (page === "institute") {
            page = "review"
            pages.push(page)
        }
        return pages.join(">")
    }

    function test_pageFlow_data() {
        var one = ["CINE"]
        var two = ["CINE", "SingleImage"]
        return [
            { tag: "new, one modality, file", n: true, m: one, f: false, s: "file", li: "4", pages: "source>patient>review" },
            { tag: "new, one modality, device", n: true, m: one, f: false, s: "device", li: "4", pages: "source>patient>review" },
            { tag: "new, two modalities, file", n: true, m: two, f: false, s: "file", li: "4", pages: "type>source>patient>review" },
            { tag: "new, no last institute", n: true, m: two, f: false, s: "file", li: undefined,
              pages: "type>source>patient>institute>review" },
            { tag: "new, forced modality", n: true, m: two, f: true, s: "device", li: "4", pages: "source>patient>review" },
            { tag: "add, two modalities, stored", n: false, m: two, f: false, s: "stored", li: "4", pages: "files>type>review" },
            { tag: "add, one modality, stored", n: false, m: one, f: false, s: "stored", li: "4", pages: "files>review" },
            { tag: "add, forced, stored", n: false, m: two, f: true, s: "stored", li: "4", pages: "files>review" },
            { tag: "add, two modalities, new file", n: false, m: two, f: false, s: "file", li: "4", pages: "files>type>source>review" },
            { tag: "add, forced, new file", n: false, m: two, f: true, s: "file", li: "4", pages: "files>source>review" },
            { tag: "add, forced, device", n: false, m: two, f: true, s: "device", li: undefined, pages: "files>source>review" }
        ]
    }
    function test_pageFlow(data) {
        compare(walk(data.n, data.m, data.f, data.s, data.li), data.pages)
    }

    function test_forcedModalityIsTheFirst() {
        compare(Logic.firstPage(false, ["FAKE_IMAGE"], true).modality, "FAKE_IMAGE")
        compare(Logic.firstPage(true, ["A", "B"], false).modality, undefined)
        verify(!Logic.modalityShown("A", ["A"]))
        verify(Logic.modalityShown("A", ["A", "B"]))
        compare(Logic.afterSource(false, true), "review")
        compare(Logic.afterSource(true, true), "review")
    }

    function test_patientPageKeepsAChosenInstitute() {
        var r = Logic.afterPatient(3, 7, 1, "9")
        compare(r.page, "review")
        compare(r.instituteId, 7)
        compare(r.creatorId, 3)
        r = Logic.afterPatient(-1, -1, 1, "9")
        compare(r.instituteId, 9)
        compare(r.creatorId, 1)
    }

    function dicom(id, first, birth, sex) {
        return { "PatientID": id, "PatientFirstName": first, "PatientMiddleName": "", "PatientLastName": "Rossi",
                 "PatientBirthDate": birth, "PatientSex": sex }
    }

    function test_dicomPatient_data() {
        var stored = { "id": 5, "id_lmv": "D1", "first_name": "Anna", "middle_name": "", "last_name": "Rossi",
                       "birthdate": "1950-03-02", "sex": "F" }
        var none = { "id": -1 }
        return [
            { tag: "same patient", map: dicom("D1", "Anna", "1950-03-02", "F"), stored: stored, decision: "use" },
            { tag: "other name", map: dicom("D1", "Anne", "1950-03-02", "F"), stored: stored, decision: "ask" },
            { tag: "other birth date", map: dicom("D1", "Anna", "1950-03-03", "F"), stored: stored, decision: "ask" },
            { tag: "other sex", map: dicom("D1", "Anna", "1950-03-02", "M"), stored: stored, decision: "ask" },
            { tag: "year 0000 against a stored date", map: dicom("D1", "Anna", "0000-03-02", "F"), stored: stored, decision: "ask" },
            { tag: "unknown ID", map: dicom("D9", "Anna", "1950-03-02", "F"), stored: none, decision: "create" },
            { tag: "empty ID", map: dicom("", "Anna", "1950-03-02", "F"), stored: null, decision: "create" }
        ]
    }
    function test_dicomPatient(data) {
        compare(Logic.dicomPatientDecision(data.map, data.stored), data.decision)
    }

    // A DICOM file is read when its data are used or the modality takes no still image; one of a
    // single frame is refused only for such a modality (a map without the flag is not one frame).
    function test_dicomReadAndOneFrame_data() {
        return [
            { tag: "cine-loop, data not used", useData: false, images: false, map: { "single_image": true }, reads: true, refused: true },
            { tag: "cine-loop, data used", useData: true, images: false, map: { "single_image": true }, reads: true, refused: true },
            { tag: "cine-loop, several frames", useData: false, images: false, map: { "single_image": false }, reads: true, refused: false },
            { tag: "cine-loop, file not read as DICOM", useData: false, images: false, map: { "PatientID": "" }, reads: true, refused: false },
            { tag: "single image, data used", useData: true, images: true, map: { "single_image": true }, reads: true, refused: false },
            { tag: "single image, data not used", useData: false, images: true, map: null, reads: false, refused: false }
        ]
    }
    function test_dicomReadAndOneFrame(data) {
        compare(Logic.readsDicom(data.useData, data.images), data.reads)
        compare(Logic.oneFrameForCineLoop(data.map, data.images), data.refused)
    }

    function test_dicomPatientFields() {
        var f = Logic.dicomPatientFields(dicom("D1", "Anna", "0000-01-01", "F"), true)
        compare(f.id_lmv, "D1")
        compare(f.birth, null)
        f = Logic.dicomPatientFields(dicom("D1", "Anna", "1950-03-02", "F"), false)
        compare(f.id_lmv, "")
        compare(f.birth.year, 1950)
        compare(f.birth.month, 3)
        compare(f.birth.day, 2)
        compare(Logic.dicomBirthDate("19500302"), null)
        // Only a new study with the setting on and a first name present settles a DICOM patient.
        verify(Logic.hasDicomPatient(dicom("", "Anna", "", ""), true, true))
        verify(!Logic.hasDicomPatient(dicom("D1", "Anna", "", ""), false, true))
        verify(!Logic.hasDicomPatient(dicom("D1", "Anna", "", ""), true, false))
        verify(!Logic.hasDicomPatient({ "PatientID": "D1", "PatientFirstName": null }, true, true))
        verify(!Logic.hasDicomPatient({ "PatientID": null, "PatientFirstName": "A" }, true, true))
    }

    function test_creationArguments_data() {
        var r = { "x": 10, "y": 20, "width": 300, "height": 200 }
        return [
            { tag: "converted video keeps the crop", transcode: true, image: false, crop: r, w: 300 },
            { tag: "plain video drops the crop", transcode: false, image: false, crop: r, w: 0 },
            { tag: "still image keeps the crop", transcode: false, image: true, crop: r, w: 300 }
        ]
    }
    function test_creationArguments(data) {
        compare(Logic.creationCrop(data.transcode, data.image, data.crop).width, data.w)
    }

    function test_sourcesAndCompletion() {
        compare(Logic.creationFileName("Video Grabber", "AV.io HDMI Video"), "")
        compare(Logic.creationFileName("Video file", "file:///a.mp4"), "file:///a.mp4")
        verify(!Logic.creates("Stored video file"))
        verify(Logic.creates("DICOM file"))
        compare(Logic.playerType([{ "deviceId": "/dev/video0" }], "/dev/video0"), "NEW")
        compare(Logic.playerType([], "/dev/video0"), "OLD")
        verify(Logic.fromVideo(false, null))
        verify(!Logic.fromVideo(true, null))
        verify(!Logic.fromVideo(false, { "single_image": true }))
        verify(Logic.fromVideo(true, { "single_image": false }))
        compare(Logic.liveRecordingFile("Tesmira"), "data.mp4")
        compare(Logic.liveRecordingFile("Orvella"), "")
        verify(Logic.progressCancellable(false, "DICOM file", false))
        verify(!Logic.progressCancellable(true, "Image file", true))
        compare(Logic.errorText(21, "Copy failed"), "ERROR 21: Copy failed")
        compare(Logic.sourcePicture("Video Grabber", "ADVC-55"), "qrc:/LMV_Common/images/advc55.png")
        compare(Logic.sourcePicture("Video Grabber", "Other"), "qrc:/LMV_Common/images/videoFile.png")
    }

    function test_fileDialogFilters() {
        var f = Logic.fileDialogFilters("SingleImage")
        compare(f.length, 4)
        verify(f[0].indexOf("*.png") > 0)
        verify(f[1].indexOf("Image Files ") === 0)
        compare(Logic.fileDialogFilters("CINE").length, 3)
        compare(Logic.fileDialogFilters("CINE")[2], "Dicom Files (*.dcm *)")
    }

    // Ticking two protocols and unticking one leaves the other; chosen protocols outside the
    // table stay.
    function test_protocolChoice() {
        var rows = [{ "id": 1, "name": "A" }, { "id": 2, "name": "B" }, { "id": 3, "name": "C" }]
        var list = Logic.mergeProtocols([], rows, ["1", "2"])
        compare(Logic.protocolIds(list), ["1", "2"])
        list = Logic.mergeProtocols(list, rows, ["2"])
        compare(Logic.protocolIds(list), ["2"])
        compare(list[0].name, "B")
        list = Logic.mergeProtocols([{ "id": "9", "name": "Z" }], rows, ["3"])
        compare(Logic.protocolIds(list), ["9", "3"])
    }
}
