// The carotid cine-loop screen: its creation (from the component to the first frame that shows it)
// and the GUI thread's time per frame while it analyses a 25 fps 640 x 480 clip offline with the
// real plug-in: the calibration and the ROI across both walls set, Start, the clip played to its
// end. The plug-in measures on the player's thread; the GUI thread shows the video, moves the
// overlays, fills the series, draws the two graphs with the cycles and sets the labels. Its processor
// time is read at each result the screen receives; the median of the
// differences is the figure.

#include "AnalysisScreenBench.h"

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

constexpr int kCreations = 5;
constexpr int kFrames = 150; // 6 s
constexpr double kFps = 25.0;
constexpr double kCreateTargetMs = 300.0;
constexpr double kFrameTargetMs = 8.0;
const QString kFrameFigure = QStringLiteral("ui_cineloop_gui_per_frame_ms");

// A carotid B-mode frame whose near wall beats once a second.
cv::Mat carotidFrame(int i)
{
    BModeWalls w;
    w.width = 640;
    w.height = 480;
    const double beat = std::pow(std::sin(M_PI * (i % 25) / 25.0), 2.0);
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

bool writeClip(const QString &file)
{
    Encoder encoder;
    encoder.setFrameRate(kFps);
    encoder.setQuantizer(2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    for (int i = 0; i < kFrames; ++i)
        encoder.processCvFrame(carotidFrame(i), i * 1000.0 / kFps);
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

} // namespace

LMV_UI_BENCH(70, "cineloop")
{
    const UiFigure failed{kFrameFigure, -1, QStringLiteral("ms"), true, false};
    AnalysisScreenBench bench("cineloop");
    if (!bench.ok())
        return {failed};
    LMVOrvella plugin;
    plugin.registerProperties(bench.engine().rootContext());
    const QString clip = bench.filePath(QStringLiteral("carotid_640x480.mp4"));
    if (!writeClip(clip)) {
        std::fprintf(stderr, "cineloop: the clip could not be written\n");
        return {failed};
    }

    const QUrl url(QStringLiteral("qrc:/LMV_Orvella/qml/LMV_CAR_Analysis_Cineloop_Offline.qml"));
    QList<double> creations;
    QQuickItem *screen = bench.createScreenRepeatedly(url, {}, kCreations, &creations);
    if (!screen)
        return {failed};

    // The clip, 10 px/mm and the ROI across both walls, as the set-up pages leave them.
    screen->setProperty("studyFileUrl", QUrl::fromLocalFile(clip));
    QObject *player = nullptr;
    const bool opened = bench.waitFor([&] {
        player = child(screen, "mediaPlayer");
        return player && player->property("videoResolution").toSize().width() == 640
            && child(screen, "diameterRoi") && child(screen, "diameterCalibrationLine");
    }, 20000);
    if (!opened) {
        std::fprintf(stderr, "cineloop: the clip does not open\n");
        return {AnalysisScreenBench::figure(QStringLiteral("ui_cineloop_create_ms"), creations, kCreateTargetMs), failed};
    }
    QObject *line = child(screen, "diameterCalibrationLine");
    QObject *roi = child(screen, "diameterRoi");
    QMetaObject::invokeMethod(line, "setValue", Q_ARG(QVariant, 10.0));
    QMetaObject::invokeMethod(roi, "setData", Q_ARG(QPointF, QPointF(320, 240)), Q_ARG(QPointF, QPointF(400, 300)),
                              Q_ARG(double, 0.0));
    roi->setProperty("visible", true);
    QMetaObject::invokeMethod(roi, "testValidity");
    if (!bench.waitFor([&] { return screen->property("recReady").toBool(); }, 5000)) {
        std::fprintf(stderr, "cineloop: the set-up is not accepted\n");
        return {AnalysisScreenBench::figure(QStringLiteral("ui_cineloop_create_ms"), creations, kCreateTargetMs), failed};
    }
    bench.waitFor([] { return false; }, 300); // the ROI's hand-off to the plug-in

    QObject *recorder = child(screen, "recorder");
    bench.markAt(&plugin, "diameterReady(QVariantMap)");
    QMetaObject::invokeMethod(recorder, "startAnalysis");
    const bool ended = bench.waitFor([&] { return !screen->property("dataRecHasStarted").toBool(); }, 30000);
    const QList<double> perFrame = bench.stopMarks();
    QObject *series = child(screen, "instantDiameterData");
    const double recorded = series ? series->property("length").toDouble() : 0;
    delete screen;

    std::fprintf(stderr, "cineloop: %d results, %.2f s recorded, %d QML warnings\n", int(perFrame.size()) + 1, recorded,
                 bench.warnings());
    const bool complete = ended && recorded > (kFrames - 10) / kFps && bench.warnings() == 0;
    return {
        AnalysisScreenBench::figure(QStringLiteral("ui_cineloop_create_ms"), creations, kCreateTargetMs),
        complete ? AnalysisScreenBench::figure(kFrameFigure, perFrame, kFrameTargetMs) : failed,
        UiFigure{QStringLiteral("ui_cineloop_frames_analysed"), double(perFrame.size() + 1), QStringLiteral("frames")},
    };
}
