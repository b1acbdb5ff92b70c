/*
 * Turns the plug-in's signal-driven study creation into a plain blocking call for the screen
 * tests. A study is built on a newly added patient and institute, handed to the plug-in, and
 * returned once the completion signal has reported success. Reading back starts from a new
 * StudyEntity, so a test compares against loaded data and not the object it edited.
 */
#include "OrvellaStudyFixture.h"

#include "CarotidClipFile.h"
#include "FakeArchive.h"

#include "LMVOrvella.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

OrvellaStudyFixture::OrvellaStudyFixture(LMVOrvella *plugin, Names names, QObject *parent)
    : QmlFixture(parent)
    , m_plugin(plugin)
    , m_names(std::move(names))
{
}

QString OrvellaStudyFixture::makeClip()
{
    const QString file = m_temp.filePath(QStringLiteral("carotid_clip.mp4"));
    // The file name is fixed, so a second call writes to the same path.
    return clip::writeMp4(file) ? file : QString();
}

QObject *OrvellaStudyFixture::makeStudy(const QString &file, bool isImage, const QString &modality)
{
    // Must run before the counter rises, since zero is what marks the first study.
    if (m_studies == 0)
        FakeArchive::registerPlugin(m_plugin->getPluginUUID().toString(), m_plugin->getPluginName());
    // Counted before anything can fail, so a failed attempt uses up its number: the next study
    // after a failed first one gets the prefix plus 2.
    ++m_studies;
    const int patient = FakeArchive::addPatient(m_names.patientIdPrefix + QString::number(m_studies), m_names.first,
                                                m_names.last, m_names.birthdate);
    const int institute = FakeArchive::addInstitute(QStringLiteral("%1 %2").arg(m_names.institute).arg(m_studies));
    auto *study = new StudyEntity(this);
    study->setPluginUUID(m_plugin->getPluginUUID().toString());
    study->setPatientId(patient);
    study->setInstituteId(institute);
    study->setCreatorId(1);
    QEventLoop loop;
    bool result = false;
    auto c = connect(m_plugin, &LMVPluginInterface::studyCreateComplete, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    if (!m_plugin->createStudy(study, file, true, isImage, false, QRect(0, 0, 0, 0), modality)) {
        disconnect(c);
        return nullptr;
    }
    // Ends the wait after 120 s without a signal; result is then still false and the caller gets
    // null.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(c);
    if (!result || study->fileList().isEmpty())
        return nullptr;
    m_plugin->setCurrentStudyFile(study->fileList().first());
    return study;
}

QObject *OrvellaStudyFixture::reloadDocument(int studyId, int documentId)
{
    // Owned by the fixture, so the study outlives this call along with the document taken from it.
    auto *study = new StudyEntity(this);
    if (!study->loadWithFactory(m_plugin, studyId)) {
        qWarning() << "reloadDocument: the study does not load" << studyId;
        return nullptr;
    }
    StudyDocument *document = study->getDocumentFromId(documentId);
    if (!document || !document->load(documentId)) {
        qWarning() << "reloadDocument: the document does not load" << documentId << document;
        return nullptr;
    }
    return document;
}

QVariant OrvellaStudyFixture::value(const QString &sql, const QVariantList &values) const
{
    return FakeArchive::value(sql, values);
}

bool OrvellaStudyFixture::fileExists(const QString &path) const
{
    return QFile::exists(path);
}

QString OrvellaStudyFixture::shotFolder() const
{
    // The current directory stands in only when the variable is unset; one set to nothing gives an
    // empty path.
    return qEnvironmentVariable("LMV_SHOT_DIR", QStringLiteral("."));
}
