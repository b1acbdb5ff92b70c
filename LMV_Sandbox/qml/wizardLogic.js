.pragma library

// Decisions of the study-creation wizard: kinds of source files, the page flow, the DICOM patient,
// the arguments of the module's study creation and the analysis screen loaded at the end. Nothing
// here touches an item, so tests call it directly.

var videoExts = ["webm", "mkv", "avi", "mov", "qt", "wmv", "mp4", "m4p", "m4v", "mpg", "mp2", "mpeg", "mpe", "m2v",
                 "3gp", "3g2", "ogg", "ogv", "ogm"]
var imageExts = ["jpg", "jpeg", "tif", "gif", "bmp", "png"]
var dicomExts = ["dcm"]

function patterns(exts) {
    return exts.map(function(e) { return "*." + e }).join(" ")
}
var supportedVideoFileExts = patterns(videoExts)
var supportedImageFileExts = patterns(imageExts)
var dicomFileExts = patterns(dicomExts)

var VIDEO = "Video file"
var DICOM = "DICOM file"
var IMAGE = "Image file"
var GRABBER = "Video Grabber"
var STORED = "Stored video file"

// The extension of the file name (the last path element), lower-cased; "" without one. A folder
// with a dot in its name does not lend the file an extension.
function fileExtension(url) {
    var s = String(url)
    var q = s.search(/[?#]/)
    if (q >= 0 && s.indexOf("file:") !== 0)
        s = s.substring(0, q)
    var name = s.substring(s.lastIndexOf("/") + 1)
    var dot = name.lastIndexOf(".")
    return dot < 0 ? "" : name.substring(dot + 1).toLowerCase()
}

// The source type of a chosen file, "" when the wizard refuses it.
function sourceTypeOf(url) {
    var ext = fileExtension(url)
    if (ext === "" || dicomExts.indexOf(ext) >= 0)
        return DICOM
    if (imageExts.indexOf(ext) >= 0)
        return IMAGE
    if (videoExts.indexOf(ext) >= 0)
        return VIDEO
    return ""
}

function isImageExtension(ext) { return imageExts.indexOf(String(ext).toLowerCase()) >= 0 }
function isVideoOrDicomExtension(ext) {
    var e = String(ext).toLowerCase()
    return e === "" || videoExts.indexOf(e) >= 0 || dicomExts.indexOf(e) >= 0
}

// The still-image flag: never for a device, else by the current study file's extension.
function isImageFile(sourceType, currentFileExt) {
    if (sourceType === GRABBER)
        return false
    return isImageExtension(currentFileExt === undefined || currentFileExt === null ? "" : currentFileExt)
}

function fileDialogFilters(modality) {
    var single = modality === "SingleImage"
    var all = "All supported files " + "(" + supportedVideoFileExts + " " + dicomFileExts
              + (single ? " " + supportedImageFileExts : "") + ")"
    var out = [all]
    if (single)
        out.push("Image Files " + "(" + supportedImageFileExts + ")")
    out.push("Video Files" + " (" + supportedVideoFileExts + ")")
    out.push("Dicom Files" + " (" + dicomFileExts + " *)")
    return out
}

function sourcePicture(sourceType, deviceName) {
    var base = "qrc:/LMV_Common/images/"
    if (sourceType === DICOM)
        return base + "dicomFile.png"
    if (sourceType === IMAGE)
        return base + "image_file.png"
    if (sourceType === GRABBER) {
        var devices = { "AV.io HDMI Video": "avio.png", "DVI2USB 3.0 D2S": "dvi2usb.png", "ADVC-55": "advc55.png" }
        if (devices[deviceName])
            return base + devices[deviceName]
    }
    return base + "videoFile.png"
}

// --- page flow ------------------------------------------------------------------------------------

// The first page and the modality chosen on opening.
function firstPage(newStudy, modalities, forceModality) {
    var out = { "page": newStudy ? "type" : "files", "modality": undefined }
    if (forceModality && modalities.length > 0)
        out.modality = modalities[0]
    if (newStudy && modalities.length === 1) {
        out.modality = modalities[0]
        out.page = "source"
    }
    return out
}

// After a modality is chosen on the type page.
function afterModality(skipSourceSelection) { return skipSourceSelection ? "review" : "source" }

// After a file or a device is chosen on the source page (without a DICOM patient to settle).
function afterSource(newStudy, editingSource) {
    if (editingSource)
        return "review"
    return newStudy ? "patient" : "review"
}

// `nextScreen`: once the patient is known.
function nextScreen(newStudy, lastInstitute) {
    if (!newStudy)
        return "review"
    return lastInstitute !== undefined && lastInstitute !== null && String(lastInstitute) !== "" ? "review" : "institute"
}

// After a patient is chosen on the patient page: the study's creator and institute, and the page.
function afterPatient(creatorId, instituteId, loggedUserId, lastInstitute) {
    if (creatorId !== -1 && instituteId !== -1)
        return { "page": "review", "creatorId": creatorId, "instituteId": instituteId }
    var known = lastInstitute !== undefined && lastInstitute !== null && String(lastInstitute) !== ""
    return { "page": known ? "review" : "institute", "creatorId": loggedUserId,
             "instituteId": known ? Number(lastInstitute) : instituteId }
}

// Stored file chosen on the file-list page ({modalities} are those of the file's extension unless
// forced): the review page with one modality, else the type page skipping the source.
function afterStoredFile(modalities) {
    return modalities.length === 1 ? { "page": "review", "modality": modalities[0], "skipSourceSelection": false }
                                   : { "page": "type", "modality": undefined, "skipSourceSelection": true }
}

// "New ..." on the file-list page.
function afterNewFile(modalities) { return modalities.length === 1 ? "source" : "type" }

function modalityShown(modality, modalities) {
    return modality !== undefined && modality !== null && modality !== "" && modalities.length > 1
}

// --- DICOM patient --------------------------------------------------------------------------------

function present(v) { return v !== undefined && v !== null }
function text(v) { return present(v) ? String(v) : "" }

function dicomPatientId(map) { return text(map ? map["PatientID"] : undefined) }

// Whether a chosen DICOM file is read before it is taken: for its patient data or calibrations
// (any of the three settings on), and to know its frames when the modality takes no still image.
function readsDicom(useDicomData, modalityTakesImages) { return useDicomData === true || modalityTakesImages !== true }

// A DICOM file of one frame chosen for a modality that takes no still image (a cine-loop).
function oneFrameForCineLoop(map, modalityTakesImages) {
    return !!map && map["single_image"] === true && modalityTakesImages !== true
}

// Whether the DICOM file carries a patient the wizard settles itself.
function hasDicomPatient(map, newStudy, usePatientData) {
    return !!map && newStudy && usePatientData === true && map["PatientID"] !== null && map["PatientID"] !== undefined
           && present(map["PatientFirstName"])
}

// The DICOM birth date as {year, month, day} (month 1-12), null when it does not split into three
// parts or its year is "0000".
function dicomBirthDate(value) {
    var parts = text(value).split("-")
    if (parts.length !== 3 || parts[0] === "0000")
        return null
    var y = parseInt(parts[0], 10), m = parseInt(parts[1], 10), d = parseInt(parts[2], 10)
    if (isNaN(y) || isNaN(m) || isNaN(d))
        return null
    return { "year": y, "month": m, "day": d }
}
function dicomBirthDateText(value) { return dicomBirthDate(value) === null ? "" : text(value) }

function joinNames(first, middle, last) {
    return [text(first), text(middle), text(last)].filter(function(s) { return s.length > 0 }).join(" ")
}

// The patient made from the DICOM map: fields for a new Patient (birth as {year, month, day} or null).
function dicomPatientFields(map, keepId) {
    return { "id_lmv": keepId ? dicomPatientId(map) : "", "first_name": text(map["PatientFirstName"]),
             "middle_name": text(map["PatientMiddleName"]), "last_name": text(map["PatientLastName"]),
             "birth": dicomBirthDate(map["PatientBirthDate"]), "sex": text(map["PatientSex"]) }
}

// What to do with the DICOM patient, given the stored match (getSinglePatient's map, null when the
// ID is empty): "create" (no stored patient: a new one from DICOM with its ID), "use" (same
// patient) or "ask" (the pop-up).
function dicomPatientDecision(map, stored) {
    if (dicomPatientId(map) === "" || !stored || stored.id === undefined || Number(stored.id) === -1)
        return "create"
    var sameName = joinNames(stored.first_name, stored.middle_name, stored.last_name)
                   === joinNames(map["PatientFirstName"], map["PatientMiddleName"], map["PatientLastName"])
    var sameBirth = text(stored.birthdate) === dicomBirthDateText(map["PatientBirthDate"])
    var sameSex = text(stored.sex) === text(map["PatientSex"])
    return sameName && sameBirth && sameSex ? "use" : "ask"
}

// --- protocols ------------------------------------------------------------------------------------

// The wizard's protocol list after a table's rows are (de)selected: rows of the table follow their
// check box, chosen protocols outside the table stay. Entries are {id, name}, ids as text.
function mergeProtocols(list, rows, selectedIds) {
    var inTable = {}
    var chosen = {}
    var i
    for (i = 0; i < rows.length; ++i)
        inTable[String(rows[i].id)] = rows[i]
    for (i = 0; i < selectedIds.length; ++i)
        chosen[String(selectedIds[i])] = true
    var out = []
    var seen = {}
    for (i = 0; i < list.length; ++i) {
        var id = String(list[i].id)
        if (inTable[id] !== undefined && chosen[id] !== true)
            continue
        out.push({ "id": id, "name": list[i].name })
        seen[id] = true
    }
    for (i = 0; i < rows.length; ++i) {
        var rid = String(rows[i].id)
        if (chosen[rid] === true && seen[rid] !== true && rid !== "-1")
            out.push({ "id": rid, "name": rows[i].name })
    }
    return out
}

function protocolIds(list) {
    return list.map(function(p) { return String(p.id) })
}

// --- start and completion -------------------------------------------------------------------------

function cropSet(rect) { return !!rect && rect.width > 0 && rect.height > 0 }

// The crop handed to the module: the chosen one when the video is converted or the source is a
// still image, else none.
function creationCrop(transcode, isImage, cropRect) {
    if ((transcode || isImage) && cropRect)
        return { "x": cropRect.x, "y": cropRect.y, "width": cropRect.width, "height": cropRect.height }
    return { "x": 0, "y": 0, "width": 0, "height": 0 }
}

// The file name handed to the module: none for a device.
function creationFileName(sourceType, sourceFilename) { return sourceType === GRABBER ? "" : sourceFilename }

function creates(sourceType) { return sourceType !== STORED }

function progressCancellable(transcode, sourceType, isImage) {
    return (transcode || sourceType === DICOM) && !isImage
}

function errorText(number, message) { return "ERROR " + number + ": " + message }

function playerType(cameras, deviceId) {
    for (var i = 0; i < cameras.length; ++i)
        if (cameras[i].deviceId === deviceId)
            return "NEW"
    return "OLD"
}

// The analysis screen of a file source: whether it plays a video.
function fromVideo(isImage, dicomData) {
    if (dicomData !== null && dicomData !== undefined)
        return !(dicomData["single_image"] === true)
    return !isImage
}

// Whether the live study of this module gets its recording file.
function liveRecordingFile(pluginType) { return pluginType === "Tesmira" ? "data.mp4" : "" }

function sexLabel(code) { return code === "M" ? "Male" : (code === "F" ? "Female" : "-") }
