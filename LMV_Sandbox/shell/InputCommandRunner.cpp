/*
 * Turns a command, given as a map of text fields, into an analysis or a review for the matching
 * module. For an analysis, prepareAnalysis resolves the module, the patient and the institute,
 * makes a study, hands it to the module and keeps both; startAnalysis and prepareLiveFile do
 * nothing until that has happened. prepareReview instead finds a stored document, loads its study
 * and returns the objects in a map, leaving the kept module and study alone. Both check the user's
 * rights first and report a failure through refuse, which sets the error text and the denied flag.
 */
#include "InputCommandRunner.h"

#include "Institute.h"
#include "LMVDatabase.h"
#include "LMVPluginInterface.h"
#include "Patient.h"
#include "PermissionHook.h"
#include "PluginManager.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QCameraInfo>
#include <QDate>
#include <QDebug>
#include <QFileInfo>
#include <QRect>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace {

// A missing key gives an empty string, so callers can't tell an absent field from an empty one.
QString text(const QVariantMap &command, const char *key)
{
    return command.value(QString::fromLatin1(key)).toString();
}

// "yyyy/M/d"; anything else is no date.
QDate birthDate(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return QDate();
    // A part that is no number becomes 0, which makes the date invalid: "1970/3/5" is 5 March
    // 1970, "1970/x/5" is no date.
    return QDate(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
}

} // namespace

InputCommandRunner::InputCommandRunner(QObject *parent)
    : QObject(parent)
{
}

InputCommandRunner::~InputCommandRunner()
{
    // A study that a module still holds has a parent and outlives the runner.
    deleteReleasedStudy();
}

// A module holds the study it was given as its child and lets go of it when given the next one
// (or none): a study made here that no one holds any more is this runner's to delete.
void InputCommandRunner::deleteReleasedStudy()
{
    if (m_study && !m_study->parent())
        delete m_study.data();
}

const QStringList &InputCommandRunner::dicomExtensions()
{
    static const QStringList list{QStringLiteral("dcm")};
    return list;
}

const QStringList &InputCommandRunner::imageExtensions()
{
    // Entries are lower case and without the dot, because classifySource compares them with a
    // lower-cased suffix.
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                  QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("png")};
    return list;
}

InputCommandRunner::SourceKind InputCommandRunner::classifySource(const QString &filePath)
{
    // The extension of the file's own name: a dot in a folder name is none.
    const QString extension = QFileInfo(filePath).suffix().toLower();
    // A name without an extension counts as DICOM, as such files often have none:
    // "/data.v2/IM0001" and "scan.DCM" both end here, while an extension in neither list falls
    // through to video.
    if (extension.isEmpty() || dicomExtensions().contains(extension))
        return DicomSource;
    if (imageExtensions().contains(extension))
        return ImageSource;
    return VideoSource;
}

int InputCommandRunner::deviceIndex(int requested, int deviceCount)
{
    // Falls back to the first device: with 2 devices, a request for 1 stays 1, and 2 or -1 gives
    // 0. With no devices the result is still 0, so the caller has to check the count.
    return requested >= 0 && requested < deviceCount ? requested : 0;
}

QObject *InputCommandRunner::pluginManager() const
{
    return m_pluginManager;
}

void InputCommandRunner::setPluginManager(QObject *manager)
{
    m_pluginManager = manager;
    emit changed();
}

QObject *InputCommandRunner::plugin() const
{
    return m_plugin;
}

QObject *InputCommandRunner::study() const
{
    return m_study;
}

bool InputCommandRunner::canAbort() const
{
    // A DICOM source can be aborted whatever the conversion flag says, a video just when it is
    // being converted, a live grab or a still image not at all.
    return !m_isGrabber && !m_isImage && (m_convertVideo || m_kind == DicomSource);
}

// The result is false in every case, so that a bool method can refuse and return in one statement.
// Both fields are set before the signal, so listeners read a matching pair.
bool InputCommandRunner::refuse(const QString &reason, bool denied)
{
    m_errorText = reason;
    m_denied = denied;
    qDebug().noquote() << "Input command refused:" << reason;
    emit changed();
    return false;
}

LMVPluginInterface *InputCommandRunner::findByType(const QString &type) const
{
    if (auto *manager = qobject_cast<PluginManager *>(m_pluginManager.data()))
        return manager->getPluginByType(type);
    // A manager of another class is asked by method name through the meta-object system. Without a
    // manager, or when the call fails, found stays null and so does the result.
    QObject *found = nullptr;
    if (m_pluginManager)
        QMetaObject::invokeMethod(m_pluginManager, "getPluginByType", Q_RETURN_ARG(QObject *, found), Q_ARG(QString, type));
    return qobject_cast<LMVPluginInterface *>(found);
}

LMVPluginInterface *InputCommandRunner::findByUuid(const QString &uuid) const
{
    if (auto *manager = qobject_cast<PluginManager *>(m_pluginManager.data()))
        return manager->getPlugin(uuid);
    QObject *found = nullptr;
    if (m_pluginManager)
        QMetaObject::invokeMethod(m_pluginManager, "getPlugin", Q_RETURN_ARG(QObject *, found), Q_ARG(QString, uuid));
    return qobject_cast<LMVPluginInterface *>(found);
}

bool InputCommandRunner::prepareAnalysis(const QVariantMap &command)
{
    m_errorText.clear();
    m_denied = false;
    // The same right as a dashboard tile: creating a study writes the archive.
    if (!guards::canWriteArchives())
        return refuse(tr("You are not allowed to create new study"), true);

    const QString type = text(command, "Type");
    // Any type other than the two tested below keeps these defaults, the Orvella module with a
    // single image.
    QString pluginType = QStringLiteral("Orvella");
    m_modality = QStringLiteral("SingleImage");
    if (type == QLatin1String("FMD")) {
        pluginType = QStringLiteral("Tesmira");
        m_modality = QStringLiteral("FMD");
    } else if (type == QLatin1String("CAR_CINELOOP")) {
        m_modality = QStringLiteral("Cineloop");
    }
    LMVPluginInterface *plugin = findByType(pluginType);
    if (!plugin)
        return refuse(tr("the analysis module for \"%1\" is not installed").arg(type));

    // Everything the previous command set about its source is reset, since the grabber branch
    // below fills in just the index and would otherwise pass an old file on to startAnalysis.
    m_isGrabber = text(command, "SourceType") == QLatin1String("GRABBER");
    m_grabberIndex = 0;
    m_sourceFile.clear();
    m_convertVideo = false;
    m_isImage = false;
    m_sourceType.clear();
    m_kind = VideoSource;

    // Patient and institute first: nothing is left behind in the plug-in when they fail.
    Patient patient;
    patient.setIdLmv(text(command, "PatientID"));
    patient.set_first_name(text(command, "PatientFirstName"));
    patient.set_middle_name(text(command, "PatientMiddleName"));
    patient.set_last_name(text(command, "PatientLastName"));
    patient.set_sex(text(command, "PatientSex"));
    patient.set_birthdate(birthDate(text(command, "PatientBirthDate")));
    if (!patient.import() || patient.id() == -1)
        return refuse(tr("the patient \"%1\" could not be saved").arg(text(command, "PatientID")));
    // Matched by ID: another name or birth date under that ID is another person, never joined.
    const QString difference = patient.differenceFromStored();
    if (!difference.isEmpty())
        return refuse(tr("the patient does not match the archive: %1").arg(difference));

    const QString instituteName = text(command, "InstituteName");
    // -1 means that no institute has this name; one is then created, so a new name in a command
    // adds an institute to the archive.
    int instituteId = Institute::searchByName(instituteName);
    if (instituteId == -1) {
        Institute institute;
        institute.set_name(instituteName);
        if (!institute.save() || institute.id() == -1)
            return refuse(tr("the institute \"%1\" could not be saved").arg(instituteName));
        instituteId = institute.id();
    }

    auto *study = new StudyEntity;
    study->setPluginUUID(plugin->getPluginUUID().toString(QUuid::WithBraces));
    // The module gets the new study before deleteReleasedStudy runs below: taking it is what makes
    // the module let go of the previous one.
    plugin->setCurrentStudy(study);
    if (m_isGrabber) {
        m_grabberIndex = text(command, "GrabberNumber").toInt();
    } else {
        const QString path = text(command, "FilePath");
        // A local path as a URL: "#", "?" and "%" stay part of the name.
        m_sourceFile = QUrl::fromLocalFile(path).toString();
        // The comparison is exact, so "true" in lower case leaves the conversion off.
        m_convertVideo = text(command, "ConvertVideo") == QLatin1String("TRUE");
        m_kind = classifySource(path);
        m_isImage = m_kind == ImageSource;
        m_sourceType = m_kind == DicomSource ? QStringLiteral("DICOM file")
                     : m_kind == ImageSource ? QStringLiteral("Image file")
                                             : QStringLiteral("Video file");
        plugin->setCurrentStudyFile(study->setFirstFile(m_sourceFile));
    }
    study->setPatientId(patient.id());
    study->setInstituteId(instituteId);
    study->setCreatorId(guards::loggedUserId());
    // Has to run while m_study still points to the previous study; after the assignment below it
    // would examine the new one.
    deleteReleasedStudy();
    m_plugin = plugin;
    m_study = study;
    emit changed();
    return true;
}

bool InputCommandRunner::startAnalysis()
{
    if (!m_plugin || !m_study)
        return false;
    // For a grabber the source file is empty and both the image and conversion flags are false, as
    // prepareAnalysis left them.
    return m_plugin->createStudy(m_study, m_sourceFile, true, m_isImage, m_convertVideo, QRect(0, 0, 0, 0), m_modality);
}

void InputCommandRunner::prepareLiveFile()
{
    // Does nothing for other modules, or before a successful prepareAnalysis.
    if (!m_plugin || !m_study || m_plugin->getPluginType() != QLatin1String("Tesmira"))
        return;
    StudyFile *file = m_study->setFirstFile(QStringLiteral("data.mp4"));
    file->setExt(QStringLiteral("mp4"));
    qDebug() << "file path = " << file->computePath();
    m_plugin->setCurrentStudyFile(file);
}

QString InputCommandRunner::playerTypeFor(const QString &deviceId)
{
    // deviceName is the system's identifier of the camera, not the readable description, so
    // deviceId has to be that identifier.
    for (const QCameraInfo &camera : QCameraInfo::availableCameras())
        if (camera.deviceName() == deviceId)
            return QStringLiteral("NEW");
    return QStringLiteral("OLD");
}

QVariantMap InputCommandRunner::prepareReview(const QVariantMap &command)
{
    m_errorText.clear();
    m_denied = false;
    if (!guards::canReadArchives()) {
        refuse(tr("You are not allowed to perform this operation!"), true);
        return {};
    }
    bool numeric = false;
    const int documentId = text(command, "DocumentID").toInt(&numeric);
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT s.id, s.plugin_uuid FROM documents d JOIN studies s ON s.id = d.study_id "
                                 "WHERE d.id = :id"));
    // Text that is no number is bound as -1, the value used here for a missing id, so it is meant
    // to end as "document not found" like an unknown id.
    query.bindValue(QStringLiteral(":id"), numeric ? documentId : -1);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("InputCommandRunner::prepareReview()"), query);
        refuse(tr("document not found"));
        return {};
    }
    if (!query.next()) {
        qDebug("document not found");
        refuse(tr("document not found"));
        return {};
    }
    const int studyId = query.value(0).toInt();
    LMVPluginInterface *plugin = findByUuid(query.value(1).toString());
    if (!plugin) {
        refuse(tr("the analysis module of this study is not installed"));
        return {};
    }
    // The review window outlives the dashboard that asked: the study stays with its module, which
    // is never unloaded.
    auto *study = new StudyEntity(plugin);
    // The study already has the module as its parent, so each failure from here on deletes it
    // explicitly; otherwise it would stay with the module for as long as that lives.
    if (!study->loadWithFactory(plugin, studyId)) {
        delete study;
        qDebug("study not found");
        refuse(tr("study not found"));
        return {};
    }
    StudyDocument *document = study->getDocumentFromId(documentId);
    if (!document || !document->load(-1)) {
        delete study;
        refuse(tr("document not found"));
        return {};
    }
    // The pointers are stored as plain QObject pointers, so a reader of the map needs no knowledge
    // of their classes. An empty map means failure, with the reason in the error text.
    return {{QStringLiteral("study"), QVariant::fromValue<QObject *>(study)},
            {QStringLiteral("plugin"), QVariant::fromValue<QObject *>(plugin)},
            {QStringLiteral("document"), QVariant::fromValue<QObject *>(document)},
            {QStringLiteral("reviewFile"), plugin->getPluginReviewQMLFile(document->getDocumentType())}};
}
