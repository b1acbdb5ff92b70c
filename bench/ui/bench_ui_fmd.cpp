// The FMD analysis screen: its creation (from the component to the first frame that shows it) and
// the GUI thread's time per frame while it analyses a 25 fps 640 x 480 brachial clip offline with
// Doppler on and the real plug-in: timeline, calibrations and both ROIs set, Start, the clip played
// to the end of its timeline. The plug-in measures on the player's thread; the GUI thread shows the
// video, the diameter and Doppler overlays, fills the series, draws the three graphs with their
// phase bands and sets the labels. Its processor time is read at each diameter
// result the screen receives; the median of the differences is the figure. The module is loaded
// from its library, as the program does. The group "fmd_realsize" does the same on a 30 fps
// 800 x 600 screen recording whose picture does not fill the frame, as users' clips are.

#include "AnalysisScreenBench.h"
#include "ScreenRecording.h"

#include "../../tests/tesmira/FMDClipFile.h"

#include "LMVPluginInterface.h"
#include "LongFmdDocument.h"
#include "StudyEntity.h"

#include <QPluginLoader>
#include <QQmlContext>
#include <QQuickItem>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kCreations = bench::pick(5, 2);
constexpr double kBaseline = 2, kIschemia = 2, kVasodilation = 3; // seconds
constexpr double kCreateTargetMs = 300.0;

struct Setup {
    const char *group;
    QString frameFigure;
    QString prefix;      // of the other figures' names
    bool recording;      // a 30 fps screen recording around the picture
    double frameTargetMs;
    int creations;       // the creation figure is printed when above 1
    // The phases (seconds) and the playback speed.
    double phases[3] = {kBaseline, kIschemia, kVasodilation};
    double speed = 1.0;
    // The GUI thread's time per frame in the first and the last minute of the examination
    // instead of the median over all frames.
    bool perMinute = false;
    // The examination saved at its end (Save's figures).
    bool save = false;
};

constexpr double kSaveBlockTargetMs = 100.0;

// The examination saved as Save saves it, into a study of the bench's archive: the GUI thread's
// longest turn from Save to the document stored (the data file is written on a worker), and the
// save's whole time beside it.
QList<UiFigure> saveExamination(const QString &prefix, QObject *fmd, QObject *screen)
{
    const QString name = prefix + QStringLiteral("_save_gui_block_ms");
    const UiFigure failed{name, -1, QStringLiteral("ms"), true, false, QStringLiteral("< %1 ms").arg(kSaveBlockTargetMs)};
    QString error;
    std::unique_ptr<StudyEntity> study(makeLongFmdStudy(fmd, 0.05, &error));
    if (!study) {
        std::fprintf(stderr, "%s: no study to save into: %s\n", qPrintable(prefix), qPrintable(error));
        return {failed};
    }
    fmd->setProperty("currentStudy", QVariant::fromValue(study.get()));
    QElapsedTimer turn, whole;
    whole.start();
    turn.start();
    QMetaObject::invokeMethod(screen, "saveNow");
    double longest = turn.nsecsElapsed() / 1e6;
    while (screen->property("savingDocument").toBool() && whole.elapsed() < 600000) {
        turn.restart();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    const double total = whole.nsecsElapsed() / 1e6;
    auto *doc = qvariant_cast<QObject *>(screen->property("lastdocsaved"));
    const bool ok = !screen->property("savingDocument").toBool() && screen->property("data_saved").toBool() && doc;
    const QString path = ok ? StudyEntity::documentDataFilePath(study->id(), doc->property("id").toInt()) : QString();
    std::fprintf(stderr, "%s: saved %s, a data file of %.1f MB\n", qPrintable(prefix), ok ? "" : "(failed)",
                 ok ? QFileInfo(path).size() / 1e6 : 0.0);
    // The screen goes before the study that holds its document.
    screen->setProperty("lastdocsaved", QVariant());
    fmd->setProperty("currentStudy", QVariant());
    study.release()->deleteLater();
    return {UiFigure{name, ok ? longest : -1, QStringLiteral("ms"), true, ok && longest < kSaveBlockTargetMs,
                     QStringLiteral("< %1 ms").arg(kSaveBlockTargetMs)},
            UiFigure{prefix + QStringLiteral("_save_total_ms"), ok ? total : -1, QStringLiteral("ms")}};
}

// Mean of `values` from..to (exclusive), -1 when empty.
double meanOf(const QList<double> &values, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(values.size()));
    if (to <= from)
        return -1;
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += values.at(i);
    return sum / (to - from);
}

// The examination as a 30 fps screen recording around the synthetic picture. A long one repeats
// the pictures of its first seconds (drawing them is slower than encoding).
bool writeRecording(const QString &file, const ScreenRecording &shape, const double phases[3], double seconds)
{
    constexpr double fps = 30.0;
    constexpr int drawn = 300;
    Encoder encoder;
    encoder.setFrameRate(fps);
    encoder.setQuantizer(seconds > 60 ? 6 : 2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    const int frames = int(std::lround(seconds * fps));
    std::vector<cv::Mat> pictures;
    for (int k = 0; k < frames; ++k) {
        if (k < drawn) {
            const cv::Mat picture = fmdclip::frame(fmdclip::scripted(k / fps, phases[0], phases[1], 0.1), k);
            pictures.push_back(screenRecordingFrame(shape, picture));
        }
        encoder.processCvFrame(pictures[size_t(k % drawn)], k * 1000.0 / fps);
    }
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

QList<UiFigure> runFmd(const Setup &setup)
{
    const UiFigure failed{setup.frameFigure, -1, QStringLiteral("ms"), true, false};
    AnalysisScreenBench bench(setup.group);
    if (!bench.ok())
        return {failed};
    // The module as the program loads it (this program already links the carotid module's objects).
    QPluginLoader loader(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    QObject *fmd = loader.instance();
    auto *plugin = fmd ? static_cast<LMVPluginInterface *>(fmd->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "%s: the module does not load: %s\n", setup.group, qPrintable(loader.errorString()));
        return {failed};
    }
    plugin->registerProperties(bench.engine().rootContext());
    const double total = setup.phases[0] + setup.phases[1] + setup.phases[2];
    const ScreenRecording shape;
    const QSize size = setup.recording ? QSize(shape.width, shape.height) : QSize(640, 480);
    const QPointF at = setup.recording ? QPointF(shape.imageAt.x, shape.imageAt.y) : QPointF();
    const QString clip = bench.filePath(QStringLiteral("brachial.mp4"));
    const bool written = setup.recording ? writeRecording(clip, shape, setup.phases, total + 0.6)
                                         : fmdclip::writeMp4(clip, total + 0.6, kBaseline, kIschemia, 0.1);
    if (!written) {
        std::fprintf(stderr, "%s: the clip could not be written\n", setup.group);
        return {failed};
    }

    const QUrl url(QStringLiteral("qrc:/LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Offline.qml"));
    QList<double> creations;
    QQuickItem *screen = bench.createScreenRepeatedly(url, {{QStringLiteral("analysisMode"), QStringLiteral("FMD")}},
                                                      setup.creations, &creations);
    if (!screen)
        return {failed};
    const UiFigure creation = AnalysisScreenBench::figure(setup.prefix + QStringLiteral("_create_ms"), creations,
                                                          kCreateTargetMs);

    // The clip, the timeline, both calibrations and both ROIs, as the set-up pages leave them.
    QObject *player = child(screen, "player");
    if (!player)
        return {creation, failed};
    player->setProperty("source", QUrl::fromLocalFile(clip));
    const bool opened = bench.waitFor([&] {
        QObject *roi = child(screen, "diameterRoi");
        return screen->property("videoDuration").toDouble() > total && roi && roi->property("width").toDouble() > 0
            && player->property("videoResolution").toSize() == size && child(screen, "dopplerRoi")
            && child(screen, "diameterCalibrationLine");
    }, 20000);
    if (!opened) {
        std::fprintf(stderr, "%s: the clip does not open\n", setup.group);
        return {creation, failed};
    }
    QObject *intervals = child(screen, "intervalHolder");
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(intervals, "updateValueFromPro", Q_ARG(QVariant, i), Q_ARG(QVariant, setup.phases[i]));
    child(screen, "diameterCalibrationLine")->setProperty("value", fmdclip::PxPerMm);
    screen->setProperty("dopplerEnabled", true);
    child(screen, "dopplerXCalibrationLine")->setProperty("value", 100);
    child(screen, "dopplerYCalibrationLine")->setProperty("value", 1);
    const struct {
        const char *name;
        QPointF centre, size;
    } rois[] = {{"diameterRoi", {320, 200}, {240, 110}}, {"dopplerRoi", {320, 395}, {500, 120}}};
    for (const auto &r : rois) {
        QObject *roi = child(screen, r.name);
        QMetaObject::invokeMethod(roi, "setData", Q_ARG(QPointF, at + r.centre), Q_ARG(QPointF, r.size), Q_ARG(double, 0.0));
        roi->setProperty("visible", true);
        QMetaObject::invokeMethod(roi, "testValidity");
    }
    if (!bench.waitFor([&] { return screen->property("canStart").toBool(); }, 5000)) {
        std::fprintf(stderr, "%s: the set-up is not accepted (timeline %d, b-mode %d, doppler %d, editing %d)\n",
                     setup.group, screen->property("timelineValid").toBool(), screen->property("bmodeValid").toBool(),
                     screen->property("dopplerValid").toBool(), screen->property("editing").toBool());
        return {creation, failed};
    }
    bench.waitFor([] { return false; }, 300); // the ROIs' hand-off to the plug-in

    if (setup.speed != 1.0)
        child(player, "mediaController")->setProperty("playbackRate", setup.speed);
    bench.markAt(fmd, "diameterReady(QVariantMap)");
    QMetaObject::invokeMethod(screen, "startRecording");
    const bool ended = bench.waitFor([&] { return !screen->property("dataRecHasStarted").toBool(); },
                                     int(total / setup.speed * 1000 * 2) + 30000);
    const QList<double> perFrame = bench.stopMarks();
    const double renders = bench.rendersPerMark();
    const int idleRenders = bench.rendersInASecondAtRest();
    std::fprintf(stderr, "%s: %d windows rendered in a second at rest\n", setup.group, idleRenders);
    QObject *series = child(child(screen, "recorder"), "velocityPosData");
    const double recorded = series ? series->property("length").toDouble() : 0;
    const QList<UiFigure> saved = setup.save && ended ? saveExamination(setup.prefix, fmd, screen) : QList<UiFigure>();
    delete screen;

    std::fprintf(stderr, "%s: %d results, %.2f s of Doppler recorded, %d QML warnings\n", setup.group,
                 int(perFrame.size()) + 1, recorded, bench.warnings());
    const bool complete = ended && recorded > total - 0.5 && bench.warnings() == 0;
    if (setup.perMinute) {
        // Frames of a minute of the clip (30 fps; six seconds in a short run), their mean GUI time
        // and the windows rendered.
        const int minute = bench::pick(60, 6) * 30;
        const QList<int> &renders = bench.rendersAtMarks();
        const auto rendersPerFrame = [&](int from, int to) {
            to = std::min(to, int(renders.size()) - 1);
            return to > from ? double(renders.at(to) - renders.at(from)) / (to - from) : -1;
        };
        for (int m = 0; m * minute < perFrame.size(); ++m)
            std::fprintf(stderr, "%s: minute %d, %.2f ms per frame, %.2f windows per frame\n", setup.group, m + 1,
                         meanOf(perFrame, m * minute, (m + 1) * minute), rendersPerFrame(m * minute, (m + 1) * minute));
        const int n = perFrame.size();
        const double first = complete ? meanOf(perFrame, 0, minute) : -1;
        const double last = complete ? meanOf(perFrame, n - minute, n) : -1;
        const double ratio = first > 0 && last >= 0 ? last / first : -1;
        return QList<UiFigure>{
            UiFigure{setup.prefix + QStringLiteral("_gui_per_frame_ms_first_minute"), first, QStringLiteral("ms")},
            UiFigure{setup.frameFigure, last, QStringLiteral("ms"), true, last >= 0 && last < setup.frameTargetMs,
                     QStringLiteral("< %1 ms").arg(setup.frameTargetMs)},
            UiFigure{setup.prefix + QStringLiteral("_gui_growth_ratio"), ratio, QString(), true, ratio >= 0 && ratio <= 1.2,
                     QStringLiteral("<= 1.2")},
            UiFigure{setup.prefix + QStringLiteral("_renders_per_frame_last_minute"), rendersPerFrame(n - minute, n),
                     QStringLiteral("windows")},
            UiFigure{setup.prefix + QStringLiteral("_frames_analysed"), double(n + 1), QStringLiteral("frames")},
        } + saved;
    }
    QList<UiFigure> figures{
        complete ? AnalysisScreenBench::figure(setup.frameFigure, perFrame, setup.frameTargetMs) : failed,
        UiFigure{setup.prefix + QStringLiteral("_frames_analysed"), double(perFrame.size() + 1), QStringLiteral("frames")},
        UiFigure{setup.prefix + QStringLiteral("_renders_per_frame"), renders, QStringLiteral("windows")},
    };
    if (setup.creations > 1)
        figures.prepend(creation);
    return figures;
}

} // namespace

LMV_UI_BENCH(71, "fmd")
{
    return runFmd({"fmd", QStringLiteral("ui_fmd_gui_per_frame_doppler_ms"), QStringLiteral("ui_fmd"), false, 8.0, kCreations});
}

LMV_UI_BENCH(73, "fmd_realsize")
{
    return runFmd({"fmd_realsize", QStringLiteral("ui_fmd_realsize_gui_per_frame_ms"), QStringLiteral("ui_fmd_realsize"), true,
                   4.0, 1});
}

// Ten minutes of examination at 30 fps with Doppler (one of baseline, five of ischemia, four of
// vasodilation) on the screen recording, played at four times real time: the GUI thread's time per
// frame in the last minute, and against the first (the whole-examination graphs hold 18,000
// frames by then). Faster, the GUI thread would draw several frames at once and the time per
// frame would say less; the renders per frame of the last minute are printed beside. The examination
// is then saved: the GUI thread's longest turn from Save to the document stored.
LMV_UI_BENCH(75, "fmd_10min")
{
    Setup setup{"fmd_10min", QStringLiteral("fmd_10min_gui_per_frame_ms_last_minute"), QStringLiteral("fmd_10min"), true,
                5.0, 1};
    // A short run: eighteen seconds.
    setup.phases[0] = bench::pick(60, 6);
    setup.phases[1] = bench::pick(300, 6);
    setup.phases[2] = bench::pick(240, 6);
    setup.speed = 4;
    setup.perMinute = true;
    setup.save = true;
    return runFmd(setup);
}
