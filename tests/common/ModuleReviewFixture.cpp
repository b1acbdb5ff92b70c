/*
 * Builds saved studies and documents in the test archive and gives them to QML review tests. A
 * derived fixture calls newStudy(), writes the media at mediaPath(), then passes its document to
 * store(), whose ids the QML side uses with loadStudy() and loadDocument(). The file methods
 * damage, swap or move what lies at the paths StudyEntity computes, so a test can review a study
 * whose files are wrong. install() puts the plug-in, a small plug-in manager and the fixture
 * itself into the engine's root context.
 */
#include "ModuleReviewFixture.h"
#include "PluginIcons.h"

#include "FakeArchive.h"

#include "LMVPluginInterface.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUuid>

namespace {

// The plug-in manager of the program as the review screens ask it: the plug-in of a study.
class ReviewPluginManager : public QObject
{
    Q_OBJECT
public:
    ReviewPluginManager(LMVPluginInterface *plugin, QObject *parent) : QObject(parent), m_plugin(plugin) {}
    Q_INVOKABLE QObject *getPlugin(const QString &uuid) const
    {
        // Comparing parsed identifiers rather than text makes letter case and missing braces
        // irrelevant; any other plug-in's identifier gives null.
        return QUuid(uuid) == m_plugin->getPluginUUID() ? m_plugin : nullptr;
    }

private:
    LMVPluginInterface *m_plugin;
};

} // namespace

ModuleReviewFixture::ModuleReviewFixture(LMVPluginInterface *plugin, const Patient &patient, QObject *parent)
    : QmlFixture(parent), m_plugin(plugin), m_patient(patient)
{
}

QString ModuleReviewFixture::shotFolder() const
{
    return qEnvironmentVariable("LMV_REVIEW_SHOTS");
}

QObject *ModuleReviewFixture::loadStudy(int studyId)
{
    auto *study = new StudyEntity(this);
    // QML may take over an object that an invokable method returns; this leaves the study with the
    // fixture, its parent.
    QQmlEngine::setObjectOwnership(study, QQmlEngine::CppOwnership);
    // A failed load is just logged and the study is returned all the same, so a non-null result
    // does not prove that it was loaded.
    if (!study->loadWithFactory(m_plugin, studyId))
        qWarning() << "fixture study not loaded" << studyId;
    return study;
}

QObject *ModuleReviewFixture::loadDocument(QObject *studyObject, int documentId)
{
    auto *study = qobject_cast<StudyEntity *>(studyObject);
    // A null object or one of another type ends up as a null document. A document that is found
    // but whose data fails to load is still returned, which lets tests open one with a removed or
    // cut file.
    StudyDocument *doc = study ? study->getDocumentFromId(documentId) : nullptr;
    if (!doc || !doc->load(documentId))
        qWarning() << "fixture document not loaded" << documentId;
    return doc;
}

bool ModuleReviewFixture::swapDataFile(int studyId, int targetId, int sourceId) const
{
    const QString target = StudyEntity::documentDataFilePath(studyId, targetId);
    // QFile::copy() refuses to overwrite, so the target has to go first. If the copy then fails,
    // the target stays missing; the same happens when both ids are equal.
    QFile::remove(target);
    return QFile::copy(StudyEntity::documentDataFilePath(studyId, sourceId), target);
}

bool ModuleReviewFixture::removeDataFile(int studyId, int documentId) const
{
    return QFile::remove(StudyEntity::documentDataFilePath(studyId, documentId));
}

bool ModuleReviewFixture::cutDataFile(int studyId, int documentId) const
{
    QFile file(StudyEntity::documentDataFilePath(studyId, documentId));
    // Integer division: a file of 1001 bytes keeps its first 500. A missing file gives false.
    return file.exists() && file.resize(file.size() / 2);
}

bool ModuleReviewFixture::moveClip(int studyId, bool away)
{
    StudyEntity study;
    // mediaPath() dereferences the first file, so a study without files has to be turned away
    // here.
    if (!study.loadWithFactory(m_plugin, studyId) || study.fileList().isEmpty())
        return false;
    const QString path = mediaPath(&study);
    const QString aside = path + QStringLiteral(".aside");
    // "clip.avi" becomes "clip.avi.aside" and back. Moving it the same way twice returns false, as
    // the source name is gone by then.
    return away ? QFile::rename(path, aside) : QFile::rename(aside, path);
}

void ModuleReviewFixture::install(QQmlEngine *engine, LMVPluginInterface *plugin, ModuleReviewFixture *fixture)
{
    QQmlContext *context = engine->rootContext();
    plugin->registerProperties(context);
    // The engine is the parent of this manager and also owns the image provider added below, so
    // both go with it.
    context->setContextProperty(QStringLiteral("pluginManager"), new ReviewPluginManager(plugin, engine));
    context->setContextProperty(QStringLiteral("reviewFixture"), fixture);
    engine->addImageProvider(QStringLiteral("plugins"), new PluginIcons(plugin));
}

// Returns null when the study cannot be saved; check for that before calling mediaPath() or
// store(), which both dereference the study.
StudyEntity *ModuleReviewFixture::newStudy(const QString &fileName)
{
    if (!loginAdmin())
        qWarning() << "fixture: administrator not logged in";
    // OR IGNORE lets each new study repeat this statement without failing on a plug-in row that is
    // already there.
    FakeArchive::exec(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES (?, ?, '4.0')"),
                      {m_plugin->getPluginUUID().toString(), m_plugin->getPluginName()});
    // The row id is looked up once per fixture. Searching by id_lmv first reuses a patient that is
    // already in the archive instead of adding a second one.
    if (m_patientId < 0) {
        const QString find = QStringLiteral("SELECT id FROM patients WHERE id_lmv = ?");
        if (!FakeArchive::value(find, {m_patient.idLmv}).isValid())
            FakeArchive::addPatient(m_patient.idLmv, m_patient.first, m_patient.last, m_patient.birthdate);
        m_patientId = FakeArchive::value(find, {m_patient.idLmv}).toInt();
    }
    auto *study = new StudyEntity(this);
    QQmlEngine::setObjectOwnership(study, QQmlEngine::CppOwnership);
    study->setPluginUUID(m_plugin->getPluginUUID().toString());
    study->setStudyType(m_plugin->getPluginType());
    study->setPatientId(m_patientId);
    study->setCreatorId(1);
    study->addStudyFile(fileName);
    if (!study->save()) {
        qWarning() << "fixture study not saved";
        return nullptr;
    }
    return study;
}

QString ModuleReviewFixture::mediaPath(StudyEntity *study)
{
    // The study needs at least one file: value(0) on an empty list gives null, which the next line
    // would dereference.
    StudyFile *file = study->fileList().value(0);
    const QString path = study->filePath(file->computePath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QVariantMap ModuleReviewFixture::store(StudyEntity *study, StudyDocument *doc)
{
    // The file link and the study are set before save(), and the ids are read after it. A failed
    // save is logged but the map is still returned.
    doc->addFile(study->fileList().value(0));
    study->addDocument(doc);
    if (!doc->save())
        qWarning() << "fixture document not saved";
    return {{"studyId", study->id()}, {"documentId", doc->id()}};
}

#include "ModuleReviewFixture.moc"
