// The single-image screen end to end: "singleFixture" writes the synthetic B-mode still with known
// walls (and the synthetic carotid clip for a video source), makes them into studies through the
// plug-in's study creation, logs the administrator in and reads the archive back.
#include "CarotidClip.h"
#include "OrvellaScreenSetup.h"
#include "SyntheticBMode.h"

#include "AuthenticationManager.h"
#include "Encoder.h"
#include "FakeArchive.h"
#include "LiveCamera.h"
#include "LMVOrvella.h"
#include "PlaqueData.h"
#include "SettingsManager.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDate>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QAbstractVideoSurface>
#include <QImage>
#include <QPolygonF>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

#include <opencv2/core.hpp>

// A camera that shows one still at 25 frames per second, as a camera presents its frames (the
// live player of the screen opens cameras through LiveCamera).
class StillCamera : public LiveCamera
{
public:
    explicit StillCamera(const QImage &image) : m_image(image.convertToFormat(QImage::Format_ARGB32))
    {
        m_timer.setInterval(40);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { present(); });
    }
    void setViewfinder(QAbstractVideoSurface *surface) override { m_surface = surface; }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    QList<QSize> supportedViewfinderResolutions() const override { return {m_image.size()}; }
    QList<QCamera::FrameRateRange> supportedViewfinderFrameRateRanges(const QSize &) const override
    {
        return {QCamera::FrameRateRange(25, 25)};
    }
    QCameraViewfinderSettings viewfinderSettings() const override { return m_settings; }
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override { m_settings = settings; }

private:
    void present()
    {
        if (!m_surface)
            return;
        const QVideoFrame frame(m_image);
        const QVideoSurfaceFormat format(frame.size(), frame.pixelFormat());
        if (m_surface->surfaceFormat() != format) {
            m_surface->stop();
            m_surface->start(format);
        }
        m_surface->present(frame);
    }

    QImage m_image;
    QAbstractVideoSurface *m_surface = nullptr;
    QCameraViewfinderSettings m_settings;
    QTimer m_timer;
};

class SingleImageFixture : public QObject
{
    Q_OBJECT
public:
    SingleImageFixture(LMVOrvella *plugin, QObject *parent) : QObject(parent), m_plugin(plugin) {}

    Q_INVOKABLE bool loginAdmin()
    {
        return authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
    }

    // The still of the plug-in's reference scene (200 x 200; walls at rows 60, 68, 130 and 138:
    // at 10 px/mm the far-wall IMT is 0.800 mm and the diameter 7.800 mm) as a PNG; its path.
    Q_INVOKABLE QString makeStill()
    {
        const QString file = m_dir.filePath(QStringLiteral("carotid_still.png"));
        BModeWalls walls;
        std::vector<uint32_t> pixels = makeBMode(walls);
        QImage image(reinterpret_cast<const uchar *>(pixels.data()), walls.width, walls.height,
                     walls.width * 4, QImage::Format_ARGB32);
        return image.copy().save(file) ? file : QString();
    }

    // The synthetic carotid clip as an MP4 written by the project's encoder; its path.
    Q_INVOKABLE QString makeClip()
    {
        const QString file = m_dir.filePath(QStringLiteral("carotid_clip.mp4"));
        if (QFile::exists(file))
            return file;
        Encoder encoder;
        encoder.setFrameRate(clip::Fps);
        encoder.setQuantizer(2);
        encoder.outputFile().setFileName(file);
        encoder.startRecording();
        for (int i = 0; i < clip::Frames; ++i) {
            QImage image = clip::frameImage(i);
            cv::Mat mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
            encoder.processCvFrame(mat.clone(), i * 1000.0 / clip::Fps);
        }
        encoder.stopRecording();
        return QFile(file).size() > 0 ? file : QString();
    }

    // Cameras opened from now on show the still; restoreCameras() goes back to the system's.
    Q_INVOKABLE void useStillCamera(const QString &still)
    {
        const QImage image(still);
        LiveCamera::setFactory([image](const QString &) { return std::make_unique<StillCamera>(image); });
    }
    Q_INVOKABLE void restoreCameras() { LiveCamera::setFactory({}); }

    // A new carotid single-image study of `file` through the plug-in's study creation; it becomes
    // the plug-in's current study, its file the current study file. Null on failure.
    Q_INVOKABLE QObject *createStudy(const QString &file, bool isImage)
    {
        if (m_studies == 0)
            FakeArchive::registerPlugin(m_plugin->getPluginUUID().toString(), m_plugin->getPluginName());
        ++m_studies;
        const int patient = FakeArchive::addPatient(QStringLiteral("P21020200000000%1").arg(m_studies), QStringLiteral("Lia"),
                                                    QStringLiteral("Verdi"), QDate(1968, 3, 2));
        const int institute = FakeArchive::addInstitute(QStringLiteral("Ward %1").arg(m_studies));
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
        if (!m_plugin->createStudy(study, file, true, isImage, false, QRect(0, 0, 0, 0), QStringLiteral("SingleImage"))) {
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

    // A build flag for this test run (an undefined value restores the built-in one).
    Q_INVOKABLE void setFlag(const QString &key, const QVariant &value)
    {
        SettingsManager::overrideConfigSettingForTesting(key, value);
    }

    // Where the screen pictures go (scripts/show_singleimage.sh).
    Q_INVOKABLE QString shotFolder() const { return qEnvironmentVariable("LMV_SHOT_DIR", QStringLiteral(".")); }

    // A document as the archive's documents table reads it: its study loaded through the plug-in,
    // the document from the study, its data from its file. Null on failure.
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
    // A polygon (a spline's knots, a document's border) as a list of points QML can read.
    Q_INVOKABLE QVariantList points(const QVariant &polygon) const
    {
        QVariantList list;
        for (const QPointF &p : polygon.value<QPolygonF>())
            list << p;
        return list;
    }
    // Whether two lists of plaque records hold the same plaques (place and shape), in order.
    Q_INVOKABLE bool samePlaques(const QVariantList &a, const QVariantList &b) const
    {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].value<PlaqueData>() != b[i].value<PlaqueData>())
                return false;
        return true;
    }
    Q_INVOKABLE bool fileExists(const QString &path) const { return QFile::exists(path); }
    Q_INVOKABLE QSize imageSize(const QString &path) const { return QImage(path).size(); }

private:
    LMVOrvella *m_plugin;
    QTemporaryDir m_dir;
    int m_studies = 0;
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    LMVOrvella *plugin = orvellaScreenSetup(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("singleFixture"), new SingleImageFixture(plugin, engine));
}

#include "SingleImageStudySetup.moc"
