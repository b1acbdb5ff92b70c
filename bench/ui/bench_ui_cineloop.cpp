// The carotid cine-loop screen: its creation (from the component to the first frame that shows it)
// and the GUI thread's time per frame while it analyses a 25 fps 640 x 480 clip offline with the
// real plug-in: the calibration and the ROI across both walls set, Start, the clip played to its
// end. The group "cineloop_realsize" does the same on a 30 fps 800 x 600 screen recording whose
// picture does not fill the frame, as users' clips are. The plug-in measures on the player's thread; the GUI thread shows the video, moves the
// overlays, fills the series, draws the two graphs with the cycles and sets the labels. Its processor
// time is read at each result the screen receives; the median of the
// differences is the figure.

#include "AnalysisScreenBench.h"
#include "ScreenRecording.h"

#include "../../tests/orvella/SyntheticBMode.h"

#include "Encoder.h"
#include "LMVOrvella.h"

#include <QImage>
#include <QQmlContext>
#include <QQuickItem>

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdio>

namespace {

const int kCreations = bench::pick(5, 2);
constexpr double kCreateTargetMs = 300.0;

// One run of the group: the clip and the figures' names and targets.
struct Setup {
    const char *group;
    QString prefix;      // of the figures' names
    double fps;
    int frames;          // 6 s (2 s in a short run)
    bool recording;      // the picture inside a screen recording
    double frameTargetMs;
    int creations;       // the creation figure is printed when above 1
};

// A carotid B-mode frame whose near wall beats once a second.
cv::Mat carotidFrame(int i, double fps)
{
    BModeWalls w;
    w.width = 640;
    w.height = 480;
    const int perBeat = int(fps);
    const double beat = std::pow(std::sin(M_PI * (i % perBeat) / double(perBeat)), 2.0);
    w.nearMA = 140 - 8 * beat;
    w.nearLI = w.nearMA + 12;
    w.farLI = 330;
    w.farMA = 342;
    w.slope = 0.03;
    w.referenceColumn = 320;
    w.noise = 3;
    w.seed = uint32_t(i + 1);
    const std::vector<uint32_t> pixels = makeBMode(w);
    return cv::Mat(w.height, w.width, CV_8UC4, const_cast<uint32_t *>(pixels.data())).clone();
}

bool writeClip(const QString &file, const Setup &setup, const ScreenRecording &shape)
{
    Encoder encoder;
    encoder.setFrameRate(setup.fps);
    encoder.setQuantizer(2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    for (int i = 0; i < setup.frames; ++i) {
        const cv::Mat picture = carotidFrame(i, setup.fps);
        encoder.processCvFrame(setup.recording ? screenRecordingFrame(shape, picture) : picture, i * 1000.0 / setup.fps);
    }
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

QList<UiFigure> runCineloop(const Setup &setup)
{
    const QString frameFigure = setup.prefix + QStringLiteral("_gui_per_frame_ms");
    const QString createFigure = setup.prefix + QStringLiteral("_create_ms");
    const UiFigure failed{frameFigure, -1, QStringLiteral("ms"), true, false};
    AnalysisScreenBench bench(setup.group);
    if (!bench.ok())
        return {failed};
    LMVOrvella plugin;
    plugin.registerProperties(bench.engine().rootContext());
    const ScreenRecording shape;
    const QSize size = setup.recording ? QSize(shape.width, shape.height) : QSize(640, 480);
    const QPointF at = setup.recording ? QPointF(shape.imageAt.x, shape.imageAt.y) : QPointF();
    const QString clip = bench.filePath(QStringLiteral("carotid.mp4"));
    if (!writeClip(clip, setup, shape)) {
        std::fprintf(stderr, "%s: the clip could not be written\n", setup.group);
        return {failed};
    }

    const QUrl url(QStringLiteral("qrc:/LMV_Orvella/qml/LMV_CAR_Analysis_Cineloop_Offline.qml"));
    QList<double> creations;
    QQuickItem *screen = bench.createScreenRepeatedly(url, {}, setup.creations, &creations);
    if (!screen)
        return {failed};

    // The clip, 10 px/mm and the ROI across both walls, as the set-up pages leave them.
    screen->setProperty("studyFileUrl", QUrl::fromLocalFile(clip));
    QObject *player = nullptr;
    const bool opened = bench.waitFor([&] {
        player = child(screen, "mediaPlayer");
        return player && player->property("videoResolution").toSize() == size
            && child(screen, "diameterRoi") && child(screen, "diameterCalibrationLine");
    }, 20000);
    if (!opened) {
        std::fprintf(stderr, "%s: the clip does not open\n", setup.group);
        return {AnalysisScreenBench::figure(createFigure, creations, kCreateTargetMs), failed};
    }
    QObject *line = child(screen, "diameterCalibrationLine");
    QObject *roi = child(screen, "diameterRoi");
    QMetaObject::invokeMethod(line, "setValue", Q_ARG(QVariant, 10.0));
    QMetaObject::invokeMethod(roi, "setData", Q_ARG(QPointF, at + QPointF(320, 240)), Q_ARG(QPointF, QPointF(400, 300)),
                              Q_ARG(double, 0.0));
    roi->setProperty("visible", true);
    QMetaObject::invokeMethod(roi, "testValidity");
    if (!bench.waitFor([&] { return screen->property("recReady").toBool(); }, 5000)) {
        std::fprintf(stderr, "%s: the set-up is not accepted\n", setup.group);
        return {AnalysisScreenBench::figure(createFigure, creations, kCreateTargetMs), failed};
    }
    bench.waitFor([] { return false; }, 300); // the ROI's hand-off to the plug-in

    QObject *recorder = child(screen, "recorder");
    bench.markAt(&plugin, "diameterReady(QVariantMap)");
    // As the Start button calls it (no confirmation: offline, nothing recorded to lose).
    if (!recorder || !QMetaObject::invokeMethod(recorder, "startAnalysis", Q_ARG(QVariant, QVariant()))) {
        std::fprintf(stderr, "%s: the analysis cannot be started\n", setup.group);
        bench.stopMarks();
        delete screen;
        return {AnalysisScreenBench::figure(createFigure, creations, kCreateTargetMs), failed};
    }
    const bool ended = bench.waitFor([&] { return !screen->property("dataRecHasStarted").toBool(); }, 30000);
    const QList<double> perFrame = bench.stopMarks();
    const double renders = bench.rendersPerMark();
    const int idleRenders = bench.rendersInASecondAtRest();
    std::fprintf(stderr, "%s: %d windows rendered in a second at rest\n", setup.group, idleRenders);
    QObject *series = child(screen, "instantDiameterData");
    const double recorded = series ? series->property("length").toDouble() : 0;
    delete screen;

    std::fprintf(stderr, "%s: %d results, %.2f s recorded, %d QML warnings\n", setup.group, int(perFrame.size()) + 1,
                 recorded, bench.warnings());
    const bool complete = ended && recorded > (setup.frames - 10) / setup.fps && bench.warnings() == 0;
    QList<UiFigure> figures{
        complete ? AnalysisScreenBench::figure(frameFigure, perFrame, setup.frameTargetMs) : failed,
        UiFigure{setup.prefix + QStringLiteral("_frames_analysed"), double(perFrame.size() + 1), QStringLiteral("frames")},
        UiFigure{setup.prefix + QStringLiteral("_renders_per_frame"), renders, QStringLiteral("windows")},
    };
    if (setup.creations > 1)
        figures.prepend(AnalysisScreenBench::figure(createFigure, creations, kCreateTargetMs));
    return figures;
}

} // namespace

LMV_UI_BENCH(70, "cineloop")
{
    return runCineloop({"cineloop", QStringLiteral("ui_cineloop"), 25.0, bench::pick(150, 50), false, 8.0, kCreations});
}

LMV_UI_BENCH(72, "cineloop_realsize")
{
    return runCineloop({"cineloop_realsize", QStringLiteral("ui_cineloop_realsize"), 30.0, bench::pick(180, 60), true, 5.0, 1});
}
