// The cine-loop screen end to end: "cineloopFixture" encodes the synthetic carotid clip with the
// project's encoder, makes it into a study through the plug-in's study creation, logs the
// administrator in, records what the plug-in publishes for each frame while the screen runs, and
// reads the archive back.
#include "CarotidClipFile.h"
#include "../media/MediaProbe.h"
#include "OrvellaScreenSetup.h"

#include "AuthenticationManager.h"
#include "FakeArchive.h"
#include "GrabberDevice.h"
#include "LMVOrvella.h"
#include "SettingsManager.h"
#include "StudyEntity.h"
#include "StudyDocument.h"
#include "StudyFile.h"

#include <QDate>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// A capture device of libavdevice's lavfi input: the stand-in for a camera that CI has.
class LavfiDevice : public GrabberDevice
{
    Q_OBJECT
    Q_INTERFACES(GrabberDevice)
public:
    LavfiDevice(QString source, QObject *parent) : GrabberDevice(parent), m_source(std::move(source)) {}
    QString name() const override { return QStringLiteral("lavfi"); }
    QString source() const override { return m_source; }
    void setOptionsForDevice(QVariantHash &options) override
    {
        if (frameRate() > 0)
            options[QStringLiteral("framerate")] = QString::number(frameRate(), 'g', 6);
    }

private:
    QString m_source;
};

} // namespace

class CineloopFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int frames READ frames CONSTANT)
    Q_PROPERTY(double calibration READ calibration CONSTANT)
    Q_PROPERTY(QPointF roiCentre READ roiCentre CONSTANT)
    Q_PROPERTY(QPointF roiSize READ roiSize CONSTANT)
public:
    CineloopFixture(LMVOrvella *plugin, QObject *parent) : QObject(parent), m_plugin(plugin)
    {
        connect(plugin, &LMVOrvella::diameterReady, this, [this](const QVariantMap &m) {
            if (m_recording)
                m_results.append(m);
        });
    }

    int frames() const { return clip::Frames; }
    double calibration() const { return clip::Calibration; }
    QPointF roiCentre() const { return {clip::RoiCentreX, clip::RoiCentreY}; }
    QPointF roiSize() const { return {clip::RoiWidth, clip::RoiHeight}; }

    Q_INVOKABLE bool loginAdmin()
    {
        return authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
    }

    // The clip as an MP4 written by the project's encoder; its path, or "" on failure.
    Q_INVOKABLE QString makeClip()
    {
        static QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("carotid_clip.mp4"));
        return clip::writeMp4(file) ? file : QString();
    }

    // A new carotid study of `file` through the plug-in's study creation; it becomes the plug-in's
    // current study, its file the current study file. Null on failure.
    Q_INVOKABLE QObject *createStudy(const QString &file)
    {
        FakeArchive::registerPlugin(m_plugin->getPluginUUID().toString(), m_plugin->getPluginName());
        ++m_studies;
        const int patient = FakeArchive::addPatient(QStringLiteral("P21010100000000%1").arg(m_studies), QStringLiteral("Anna"),
                                                    QStringLiteral("Rossi"), QDate(1970, 6, 15));
        const int institute = FakeArchive::addInstitute(QStringLiteral("Clinic %1").arg(m_studies));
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
        if (!m_plugin->createStudy(study, file, true, false, false, QRect(0, 0, 0, 0), QStringLiteral("Cineloop"))) {
            disconnect(c);
            return nullptr;
        }
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(c);
        if (!result || study->fileList().isEmpty())
            return nullptr;
        m_plugin->setCurrentStudyFile(study->fileList().first());
        return study;
    }

    // Where the screen pictures go (scripts/show_cineloop.sh).
    Q_INVOKABLE QString shotFolder() const { return qEnvironmentVariable("LMV_SHOT_DIR", QStringLiteral(".")); }

    Q_INVOKABLE void startRecording()
    {
        m_results.clear();
        m_recording = true;
    }
    Q_INVOKABLE void stopRecording() { m_recording = false; }
    // The maps the plug-in published while recording, in order.
    Q_INVOKABLE QVariantList results() const { return m_results; }

    // A document as the archive's documents table reads it: its study loaded from the archive
    // through the plug-in, the document from the study, its data from its file. Null on failure.
    Q_INVOKABLE QObject *reloadDocument(int studyId, int documentId)
    {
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

    Q_INVOKABLE QVariant value(const QString &sql, const QVariantList &values = QVariantList()) const
    {
        return FakeArchive::value(sql, values);
    }
    // A build flag for this test run (an undefined value restores the built-in one).
    Q_INVOKABLE void setFlag(const QString &key, const QVariant &value)
    {
        SettingsManager::overrideConfigSettingForTesting(key, value);
    }
    // A device that plays `file` over and over, paced at the clip's rate like a camera.
    Q_INVOKABLE QObject *lavfiDevice(const QString &file)
    {
        auto *device = new LavfiDevice(
            QStringLiteral("avdevice:lavfi:movie=%1:loop=0,setpts=N/%2/TB,realtime").arg(file).arg(clip::Fps), this);
        device->setFrameRate(clip::Fps);
        return device;
    }
    // Bytes of the file of a URL, -1 when there is none.
    Q_INVOKABLE qint64 fileSize(const QUrl &url) const
    {
        const QFileInfo info(url.toLocalFile());
        return info.exists() ? info.size() : -1;
    }
    // Decoded frames of a recorded video, -1 when it cannot be read.
    Q_INVOKABLE int frameCount(const QUrl &url) const
    {
        const VideoProbe probe = probeVideo(url.toLocalFile());
        return probe.ok ? probe.frames : -1;
    }
    Q_INVOKABLE bool fileExists(const QString &path) const { return QFile::exists(path); }
    Q_INVOKABLE int addTag(const QString &name) { return FakeArchive::addTag(name); }

private:
    LMVOrvella *m_plugin;
    QVariantList m_results;
    bool m_recording = false;
    int m_studies = 0;
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    LMVOrvella *plugin = orvellaScreenSetup(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("cineloopFixture"), new CineloopFixture(plugin, engine));
}

#include "CineloopStudySetup.moc"
