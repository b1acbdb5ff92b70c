// The cine-loop screen end to end: "cineloopFixture" encodes the synthetic carotid clip with the
// project's encoder, makes it into a study through the plug-in's study creation, logs the
// administrator in, records what the plug-in publishes for each frame while the screen runs, and
// reads the archive back.
#include "BModePhantom.h"
#include "CarotidClip.h"
#include "CarotidClipFile.h"
#include "../media/MediaProbe.h"
#include "../media/ScreenRecording.h"
#include "OrvellaScreenSetup.h"
#include "OrvellaStudyFixture.h"

#include "FakeArchive.h"
#include "FakeLavfiDevice.h"
#include "LMVOrvella.h"

#include <QDate>
#include <QDebug>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

#include <opencv2/core.hpp>

#include <thread>

class CineloopFixture : public OrvellaStudyFixture
{
    Q_OBJECT
    Q_PROPERTY(int frames READ frames CONSTANT)
    Q_PROPERTY(double calibration READ calibration CONSTANT)
    Q_PROPERTY(QPointF roiCentre READ roiCentre CONSTANT)
    Q_PROPERTY(QPointF roiSize READ roiSize CONSTANT)
    // Where the clip's picture lies in the frame of a screen recording, and its frame rate.
    Q_PROPERTY(QPointF recordingOffset READ recordingOffset CONSTANT)
    Q_PROPERTY(double recordingFps READ recordingFps CONSTANT)
    // The B-mode phantom clip: "frames", "calibration" (px/mm), the ROI's "centre" and "size" (px)
    // holding both walls with 1.5 mm of tissue beyond each MA line on every frame, the true
    // MA-to-MA diameter's "minimum" and "maximum" (mm), and the frames with a bright streak in the
    // lumen ("streakFrames").
    Q_PROPERTY(QVariantMap phantom READ phantom CONSTANT)
public:
    CineloopFixture(LMVOrvella *plugin, QObject *parent)
        : OrvellaStudyFixture(plugin, {QStringLiteral("P21010100000000"), QStringLiteral("Anna"), QStringLiteral("Rossi"),
                                       QDate(1970, 6, 15), QStringLiteral("Clinic")}, parent)
    {
        // What the screen records: the results of the setup and tracking in use when they arrive.
        connect(plugin, &LMVOrvella::diameterReady, this, [this, plugin](const QVariantMap &m) {
            if (m_recording && plugin->isCurrentSetup(m.value(QStringLiteral("setup")).toInt())
                && plugin->isCurrentTracking(m.value(QStringLiteral("tracking")).toInt()))
                m_results.append(m);
        });
    }

    int frames() const { return clip::Frames; }
    double calibration() const { return clip::Calibration; }
    QPointF roiCentre() const { return {clip::RoiCentreX, clip::RoiCentreY}; }
    QPointF roiSize() const { return {clip::RoiWidth, clip::RoiHeight}; }
    QPointF recordingOffset() const { return {240, 140}; }
    double recordingFps() const { return screenrec::Fps; }

    static phantom::Params phantomParams()
    {
        phantom::Params p;
        p.diameterMm = 6.0; // a carotid
        p.seed = 11;
        return p;
    }
    static constexpr int PhantomFrames = 150;
    QVariantMap phantom() const
    {
        const phantom::BModePhantom ph(phantomParams());
        const double ppm = ph.params().pxPerMm;
        const int left = 200, right = 440;
        double top = 1e9, bottom = -1e9, lo = 1e9, hi = 0;
        QVariantList streaks;
        for (int f = 0; f < PhantomFrames; ++f) {
            const phantom::FrameTruth t = ph.truth(f);
            if (t.streak)
                streaks.append(f);
            for (int x : {left, right}) {
                top = std::min(top, t.nearMA.at(x) - 1.5 * ppm);
                bottom = std::max(bottom, t.farMA.at(x) + 1.5 * ppm);
            }
            lo = std::min(lo, t.maToMaMm);
            hi = std::max(hi, t.maToMaMm);
        }
        top = std::floor(top);
        bottom = std::ceil(bottom);
        return {{"frames", PhantomFrames}, {"calibration", ppm},
                {"centre", QPointF((left + right) / 2, std::round((top + bottom) / 2))},
                {"size", QPointF(right - left, bottom - top)}, {"minimum", lo}, {"maximum", hi},
                {"streakFrames", streaks}};
    }
    // The phantom clip written by the project's encoder; its path, or "".
    Q_INVOKABLE QString makePhantomClip()
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_phantom.mp4"));
        return phantom::BModePhantom(phantomParams()).writeMp4(file, PhantomFrames) ? file : QString();
    }

    // The synthetic clip as a screen recording of the scanner: 800 x 600 at 30 fps, the clip at
    // recordingOffset with a colour bar and text beside it, and sound running on after the last
    // picture. Its path, or "".
    Q_INVOKABLE QString makeScreenRecording()
    {
        const QString clipFile = makeClip();
        const QString file = m_temp.filePath(QStringLiteral("carotid_screen.mp4"));
        if (clipFile.isEmpty())
            return QString();
        const QString error = screenrec::make(clipFile, file, clip::Frames / clip::Fps, QSize(800, 600),
                                              recordingOffset().toPoint());
        if (!error.isEmpty()) {
            qWarning() << error;
            return QString();
        }
        return file;
    }

    // The real brachial recording of the test data (640 x 480, 13.5 px/mm).
    Q_INVOKABLE QString realClip() const { return QStringLiteral(LMV_ORVELLA_TEST_DATA "/brachial_bmode.mov"); }

    // The synthetic clip with no near wall (lumen grey up to the image's top) on frames `from` to
    // `to` - 1; its path, or "".
    Q_INVOKABLE QString makeClipWithoutNearWall(int from, int to)
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_no_near_wall_%1_%2.mp4").arg(from).arg(to));
        return clip::writeMp4(file, [from, to](int frame) {
            BModeWalls w = clip::wallsAt(frame);
            w.nearWall = frame < from || frame >= to;
            return w;
        }) ? file : QString();
    }

    // The synthetic clip with its near wall raised by `rows` on frames `from` to `to` - 1, where the
    // ROI laid across both walls (RoiCentreY, RoiHeight) then has its top edge in the near wall;
    // its path, or "".
    Q_INVOKABLE QString makeClipWithNearWallRaised(int from, int to, double rows)
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_near_wall_raised_%1_%2.mp4").arg(from).arg(to));
        return clip::writeMp4(file, [from, to, rows](int frame) {
            BModeWalls w = clip::wallsAt(frame);
            if (frame >= from && frame < to) {
                w.nearMA -= rows;
                w.nearLI -= rows;
            }
            return w;
        }) ? file : QString();
    }

    // The synthetic clip whose far wall has its intima only left of column 160, and right of it
    // also on frames 40 to 84 and from 110 on (lumen straight to adventitia elsewhere): a ROI over
    // the right half finds the far intima on those frames only, one over the left half on every
    // frame. Its path, or "".
    Q_INVOKABLE QString makeClipWithFarIntimaOnTheLeft()
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_far_intima_left.mp4"));
        return clip::writeMp4Pixels(file, [](int frame) { return farIntimaOnTheLeft(frame); }) ? file : QString();
    }
    // The same clip with a media darker than the lumen is from it, and a fascia 1.8 mm beyond the
    // near adventitia: which of the near wall's edges is its LI, and so whether the fascia is taken
    // for its MA, turns on the near first-edge ratio (the sensitivity). Its path, or "".
    Q_INVOKABLE QString makeClipWithFarIntimaOnTheLeftAndNearFascia()
    {
        const QString file = m_temp.filePath(QStringLiteral("carotid_far_intima_left_near_fascia.mp4"));
        return clip::writeMp4Pixels(file, [](int frame) { return farIntimaOnTheLeft(frame, true); }) ? file : QString();
    }
    static std::vector<uint32_t> farIntimaOnTheLeft(int frame, bool nearFascia = false)
    {
        BModeWalls w = clip::wallsAt(frame);
        if (nearFascia) {
            w.media = 100;
            w.adventitiaRows = 6;
            w.tissue = 90;
            w.fasciaGap = 12;
            w.fasciaRows = 5;
            w.fascia = 200;
        }
        std::vector<uint32_t> pixels = makeBMode(w);
        if ((frame >= 40 && frame < 85) || frame >= 110)
            return pixels;
        w.farLIEdge = false;
        const std::vector<uint32_t> right = makeBMode(w);
        for (int y = 0; y < clip::Height; ++y)
            std::copy(right.begin() + y * clip::Width + clip::Width / 2, right.begin() + (y + 1) * clip::Width,
                      pixels.begin() + y * clip::Width + clip::Width / 2);
        return pixels;
    }

    // Frame `frame` of that clip handed to the plug-in on a thread of its own, as the player's
    // thread hands it a frame: measured there with the setup in use, its results queued for this
    // thread's event loop (they reach the screen once the loop runs).
    Q_INVOKABLE void measureFarIntimaFrameOnWorker(int frame)
    {
        std::vector<uint32_t> pixels = farIntimaOnTheLeft(frame);
        const cv::Mat image = cv::Mat(clip::Height, clip::Width, CV_8UC4, pixels.data()).clone();
        std::thread worker([this, image, frame]() { m_plugin->onFrameReceived(image, frame / clip::Fps, true); });
        worker.join();
    }

    // A new carotid cine-loop study of `file` (OrvellaStudyFixture::makeStudy).
    Q_INVOKABLE QObject *createStudy(const QString &file) { return makeStudy(file, false, QStringLiteral("Cineloop")); }

    Q_INVOKABLE void startRecording()
    {
        m_results.clear();
        m_recording = true;
    }
    Q_INVOKABLE void stopRecording() { m_recording = false; }
    // The maps the plug-in published while recording, in order.
    Q_INVOKABLE QVariantList results() const { return m_results; }

    // A device that plays `file` over and over, paced at the clip's rate like a camera.
    Q_INVOKABLE QObject *lavfiDevice(const QString &file)
    {
        auto *device = new FakeLavfiDevice(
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
    Q_INVOKABLE int addTag(const QString &name) { return FakeArchive::addTag(name); }

private:
    QVariantList m_results;
    bool m_recording = false;
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    LMVOrvella *plugin = orvellaScreenSetup(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("cineloopFixture"), new CineloopFixture(plugin, engine));
}

#include "CineloopStudySetup.moc"
