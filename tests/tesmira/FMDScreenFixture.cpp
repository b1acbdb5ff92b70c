// Stand-ins of the FMD analysis screen's end-to-end tests: the real plug-in as "FMD", an archive
// with the rows a study needs, the permission of a logged operator, and "fmdFixture", which encodes
// a synthetic brachial clip whose diameter follows a scripted baseline / ischemia / vasodilation
// curve and starts the study creation of the plug-in on it.
// The library's preset store is "presetManager", as the program publishes it.
#include "BModePhantom.h"
#include "FMDClipFile.h"
#include "FakeArchive.h"
#include "FakeCamera.h"
#include "GrabberDevice.h"
#include "LMVTesmira.h"
#include "PluginIcons.h"
#include "LiveCamera.h"
#include "PresetManager.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "../media/MediaProbe.h"
#include "../media/ScreenRecording.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The device the shell hands to the online screen; the camera player opens it by its id.
class TestCameraDevice : public GrabberDevice
{
    Q_OBJECT
    Q_INTERFACES(GrabberDevice)
public:
    using GrabberDevice::GrabberDevice;
    QString name() const override { return QStringLiteral("Test camera"); }
    QString source() const override { return QString(); }
};

class FMDScreenFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double fps READ fps CONSTANT)
    Q_PROPERTY(double pxPerMm READ pxPerMm CONSTANT)
    Q_PROPERTY(double baselinePx READ baselinePx CONSTANT)
    // Where the clip's picture lies in the frame of a screen recording, and its frame rate.
    Q_PROPERTY(QPointF recordingOffset READ recordingOffset CONSTANT)
    Q_PROPERTY(double recordingFps READ recordingFps CONSTANT)
    // The B-mode phantom clip of startPhantomStudy: "frames", "blackFrames" (their indices),
    // "calibration" (px/mm), the ROI's "centre" and "size" (px) holding both walls with 1.5 mm of
    // tissue beyond each MA line on every frame, and the true lumen's "minimum" and "maximum" (mm).
    Q_PROPERTY(QVariantMap phantom READ phantom CONSTANT)
    // Where the screen's pictures go (scripts/show_fmd_analysis.sh); empty: no pictures.
    Q_PROPERTY(QString shotDir READ shotDir CONSTANT)

public:
    explicit FMDScreenFixture(LMVTesmira* plugin, QObject* parent) : QObject(parent), m_plugin(plugin) {}

    double fps() const { return fmdclip::Fps; }
    double pxPerMm() const { return fmdclip::PxPerMm; }
    double baselinePx() const { return fmdclip::BaselinePx; }
    QPointF recordingOffset() const { return kRecordingOffset; }
    double recordingFps() const { return screenrec::Fps; }
    QString shotDir() const { return qEnvironmentVariable("LMV_SHOT_DIR"); }

    static constexpr int PhantomFrames = 390; // 15.6 s: 5 s, 2 s and 8 s of examination
    static phantom::Params phantomParams()
    {
        phantom::Params p;
        p.seed = 21;
        p.degradation.blackFrames = phantom::spreadFrames(5, PhantomFrames);
        return p;
    }
    QVariantMap phantom() const
    {
        const phantom::BModePhantom ph(phantomParams());
        const double ppm = ph.params().pxPerMm;
        const int left = 200, right = 440;
        double top = 1e9, bottom = -1e9, lo = 1e9, hi = 0;
        for (int f = 0; f < PhantomFrames; ++f) {
            const phantom::FrameTruth t = ph.truth(f);
            for (int x : {left, right}) {
                top = std::min(top, t.nearMA.at(x) - 1.5 * ppm);
                bottom = std::max(bottom, t.farMA.at(x) + 1.5 * ppm);
            }
            lo = std::min(lo, t.lumenMm);
            hi = std::max(hi, t.lumenMm);
        }
        top = std::floor(top);
        bottom = std::ceil(bottom);
        QVariantList black;
        for (int f : ph.params().degradation.blackFrames)
            black << f;
        return {{"frames", PhantomFrames}, {"blackFrames", black}, {"calibration", ppm},
                {"centre", QPointF((left + right) / 2, std::round((top + bottom) / 2))},
                {"size", QPointF(right - left, bottom - top)}, {"minimum", lo}, {"maximum", hi}};
    }
    // The phantom clip written by the project's encoder, made into a study as startStudy does.
    Q_INVOKABLE QObject* startPhantomStudy()
    {
        const QString file = m_dir.filePath(QStringLiteral("phantom_%1.mp4").arg(++m_count));
        if (!phantom::BModePhantom(phantomParams()).writeMp4(file, PhantomFrames))
            return nullptr;
        return createStudy(file);
    }

    // Encodes `seconds` of clip and starts the plug-in's study creation on it; the test waits for
    // its studyCreateComplete. Returns the new study (owned by the plug-in once current), or null.
    Q_INVOKABLE QObject* startStudy(double seconds, double b, double i, double dilation)
    {
        const QString file = m_dir.filePath(QStringLiteral("brachial_%1.mp4").arg(++m_count));
        if (!fmdclip::writeMp4(file, seconds, b, i, dilation))
            return nullptr;
        return createStudy(file);
    }

    // The same examination as a screen recording of the scanner (960 x 600 at 30 fps, the clip at
    // recordingOffset, a colour bar and text beside it, sound running on after the last picture),
    // made into a study as startStudy does.
    Q_INVOKABLE QObject* startScreenRecordingStudy(double seconds, double b, double i, double dilation)
    {
        const QString clip = m_dir.filePath(QStringLiteral("brachial_%1.mp4").arg(++m_count));
        const QString file = m_dir.filePath(QStringLiteral("screen_%1.mp4").arg(m_count));
        if (!fmdclip::writeMp4(clip, seconds, b, i, dilation))
            return nullptr;
        const QString error = screenrec::make(clip, file, seconds, QSize(960, 600), kRecordingOffset.toPoint());
        if (!error.isEmpty()) {
            qWarning() << error;
            return nullptr;
        }
        return createStudy(file);
    }

    QObject* createStudy(const QString& file)
    {
        if (!m_archive) {
            m_archive = new FakeArchive;
            if (!m_archive->ok())
                return nullptr;
            m_patient = FakeArchive::addPatient("P210101000000009", "Anna", "Rossi", QDate(1970, 6, 15));
            m_institute = FakeArchive::addInstitute("Clinic");
            m_creator = FakeArchive::addOperator("fmdop", "Fabio", "Neri");
            FakeArchive::registerPlugin(m_plugin->getPluginUUID().toString(), m_plugin->getPluginName());
        }
        auto* study = new StudyEntity;
        study->setPluginUUID(m_plugin->getPluginUUID().toString());
        study->setPatientId(m_patient);
        study->setInstituteId(m_institute);
        study->setCreatorId(m_creator);
        if (!m_plugin->createStudy(study, file, true, false)) {
            delete study;
            return nullptr;
        }
        return study;
    }

    // A value of the archive (row counts of the saved documents).
    Q_INVOKABLE QVariant value(const QString& sql, const QVariantList& values = QVariantList()) const
    {
        return FakeArchive::value(sql, values);
    }
    // Runs a statement on the archive (a trigger that makes the store refuse, and its removal).
    Q_INVOKABLE bool exec(const QString& sql) { return FakeArchive::exec(sql); }

    // Cameras open as the synthetic brachial artery at rest, 25 frames per second, until
    // removeCamera(); the device to hand to the online screen. setCameraDiameter() widens the
    // artery of the running camera, so two recordings can be told apart.
    Q_INVOKABLE void installCamera()
    {
        const std::shared_ptr<std::atomic<double>> diameter = m_cameraDiameter;
        diameter->store(fmdclip::BaselinePx);
        LiveCamera::setFactory([diameter](const QString&) {
            // The synthetic brachial clip, looping.
            return std::make_unique<FakeCamera>(QSize(fmdclip::Width, fmdclip::Height), [diameter](int k) {
                const cv::Mat bgra = fmdclip::frame(diameter->load(), k);
                return QImage(bgra.data, bgra.cols, bgra.rows, int(bgra.step), QImage::Format_ARGB32).copy();
            });
        });
    }
    Q_INVOKABLE void setCameraDiameter(double px)
    {
        m_cameraDiameter->store(px);
    }
    // Decoded frames of a recorded video, -1 when it cannot be read.
    Q_INVOKABLE int frameCount(const QUrl& url) const
    {
        const VideoProbe probe = probeVideo(url.toLocalFile());
        return probe.ok ? probe.frames : -1;
    }
    // The lumen of the artery in the first frame of a recorded video, in the camera's pixels: the
    // dark rows of the middle column between the walls (the recording may be scaled).
    Q_INVOKABLE double recordedLumen(const QUrl& url) const
    {
        const VideoProbe probe = probeVideo(url.toLocalFile(), 1);
        if (!probe.ok || probe.lumaOfFrame.isEmpty() || probe.height < 1)
            return -1;
        const QByteArray& luma = probe.lumaOfFrame.first();
        // Halfway between the lumen (grey 15) and the walls (grey 200).
        const int threshold = 108;
        const int rows = probe.height * 320 / fmdclip::Height;
        const int centre = probe.height * 200 / fmdclip::Height;
        int dark = 0;
        for (int r = centre; r >= 0 && uchar(luma[r * probe.width + probe.width / 2]) < threshold; --r)
            ++dark;
        for (int r = centre + 1; r < rows && uchar(luma[r * probe.width + probe.width / 2]) < threshold; ++r)
            ++dark;
        return dark * double(fmdclip::Height) / probe.height;
    }
    Q_INVOKABLE void removeCamera() { LiveCamera::setFactory({}); }
    Q_INVOKABLE QObject* cameraDevice()
    {
        auto* d = new TestCameraDevice(this);
        d->setId(QStringLiteral("test-camera"));
        d->setFrameRate(25);
        return d;
    }
    // Keeps a saved document for the review test when LMV_FMD_REVIEW_FIXTURE names a folder (as
    // ctest does): its data file as "document.dat" and the clip it was measured on as
    // "examination.json" (the arguments of startStudy), so that the review test makes the same
    // clip again. True when nothing was asked or both were written.
    Q_INVOKABLE bool keepForReview(QObject* document, const QVariantMap& examination) const
    {
        const QString folder = qEnvironmentVariable("LMV_FMD_REVIEW_FIXTURE");
        auto* doc = qobject_cast<StudyDocument*>(document);
        if (folder.isEmpty())
            return true;
        if (!doc || !QDir().mkpath(folder))
            return false;
        const QString target = QDir(folder).filePath(QStringLiteral("document.dat"));
        QFile::remove(target);
        QFile json(QDir(folder).filePath(QStringLiteral("examination.json")));
        return QFile::copy(doc->dataFilePath(), target) && json.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && json.write(QJsonDocument(QJsonObject::fromVariantMap(examination)).toJson()) > 0;
    }

    // Bytes of the file of a URL, -1 when there is none.
    Q_INVOKABLE qint64 fileSize(const QUrl& url) const
    {
        const QFileInfo info(url.toLocalFile());
        return info.exists() ? info.size() : -1;
    }

private:
    static constexpr QPointF kRecordingOffset{80, 60};
    LMVTesmira* m_plugin;
    FakeArchive* m_archive = nullptr;
    QTemporaryDir m_dir;
    int m_count = 0;
    int m_patient = -1;
    int m_institute = -1;
    int m_creator = -1;
    std::shared_ptr<std::atomic<double>> m_cameraDiameter = std::make_shared<std::atomic<double>>(fmdclip::BaselinePx);
};

} // namespace

void lmvQmlTestExtraSetup(QQmlEngine* engine)
{
    auto* plugin = new LMVTesmira(engine);
    plugin->registerProperties(engine->rootContext());
    engine->rootContext()->setContextProperty(QStringLiteral("fmdFixture"), new FMDScreenFixture(plugin, engine));
    // The library's preset store, as the program publishes it.
    auto* presets = new PresetManager(engine);
    presets->loadPresets();
    engine->rootContext()->setContextProperty(QStringLiteral("presetManager"), presets);
    // The module's icon in the status bar, as the program's plug-in manager gives it.
    engine->addImageProvider(QStringLiteral("plugins"), new PluginIcons(plugin));
}

#include "FMDScreenFixture.moc"
