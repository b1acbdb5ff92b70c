// The FMD analysis screen: its creation (from the component to the first frame that shows it) and
// the GUI thread's time per frame while it analyses a 25 fps 640 x 480 brachial clip offline with
// Doppler on and the real plug-in: timeline, calibrations and both ROIs set, Start, the clip played
// to the end of its timeline. The plug-in measures on the player's thread; the GUI thread shows the
// video, the diameter and Doppler overlays, fills the series, draws the three graphs with their
// phase bands and sets the labels. Its processor time is read at each diameter
// result the screen receives; the median of the differences is the figure. The module is loaded
// from its library, as the program does.

#include "AnalysisScreenBench.h"

#include "../../tests/tesmira/FMDClipFile.h"

#include "LMVPluginInterface.h"

#include <QPluginLoader>
#include <QQmlContext>
#include <QQuickItem>

#include <cstdio>

namespace {

constexpr int kCreations = 5;
constexpr double kBaseline = 2, kIschemia = 2, kVasodilation = 3; // seconds
constexpr double kCreateTargetMs = 300.0;
constexpr double kFrameTargetMs = 8.0;
const QString kFrameFigure = QStringLiteral("ui_fmd_gui_per_frame_doppler_ms");

} // namespace

LMV_UI_BENCH(71, "fmd")
{
    const UiFigure failed{kFrameFigure, -1, QStringLiteral("ms"), true, false};
    AnalysisScreenBench bench("fmd");
    if (!bench.ok())
        return {failed};
    // The module as the program loads it (this program already links the carotid module's objects).
    QPluginLoader loader(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    QObject *fmd = loader.instance();
    auto *plugin = fmd ? static_cast<LMVPluginInterface *>(fmd->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "fmd: the module does not load: %s\n", qPrintable(loader.errorString()));
        return {failed};
    }
    plugin->registerProperties(bench.engine().rootContext());
    const double total = kBaseline + kIschemia + kVasodilation;
    const QString clip = bench.filePath(QStringLiteral("brachial_640x480.mp4"));
    if (!fmdclip::writeMp4(clip, total + 0.6, kBaseline, kIschemia, 0.1)) {
        std::fprintf(stderr, "fmd: the clip could not be written\n");
        return {failed};
    }

    const QUrl url(QStringLiteral("qrc:/LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Offline.qml"));
    QList<double> creations;
    QQuickItem *screen = bench.createScreenRepeatedly(url, {{QStringLiteral("analysisMode"), QStringLiteral("FMD")}}, kCreations, &creations);
    if (!screen)
        return {failed};
    const UiFigure creation = AnalysisScreenBench::figure(QStringLiteral("ui_fmd_create_ms"), creations, kCreateTargetMs);

    // The clip, the timeline, both calibrations and both ROIs, as the set-up pages leave them.
    QObject *player = child(screen, "player");
    if (!player)
        return {creation, failed};
    player->setProperty("source", QUrl::fromLocalFile(clip));
    const bool opened = bench.waitFor([&] {
        QObject *roi = child(screen, "diameterRoi");
        return screen->property("videoDuration").toDouble() > total && roi && roi->property("width").toDouble() > 0
            && player->property("videoResolution").toSize().width() == 640 && child(screen, "dopplerRoi")
            && child(screen, "diameterCalibrationLine");
    }, 20000);
    if (!opened) {
        std::fprintf(stderr, "fmd: the clip does not open\n");
        return {creation, failed};
    }
    QObject *intervals = child(screen, "intervalHolder");
    const double phases[] = {kBaseline, kIschemia, kVasodilation};
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(intervals, "updateValueFromPro", Q_ARG(QVariant, i), Q_ARG(QVariant, phases[i]));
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
        QMetaObject::invokeMethod(roi, "setData", Q_ARG(QPointF, r.centre), Q_ARG(QPointF, r.size), Q_ARG(double, 0.0));
        roi->setProperty("visible", true);
        QMetaObject::invokeMethod(roi, "testValidity");
    }
    if (!bench.waitFor([&] { return screen->property("canStart").toBool(); }, 5000)) {
        std::fprintf(stderr, "fmd: the set-up is not accepted (timeline %d, b-mode %d, doppler %d, editing %d)\n",
                     screen->property("timelineValid").toBool(), screen->property("bmodeValid").toBool(),
                     screen->property("dopplerValid").toBool(), screen->property("editing").toBool());
        return {creation, failed};
    }
    bench.waitFor([] { return false; }, 300); // the ROIs' hand-off to the plug-in

    bench.markAt(fmd, "diameterReady(QVariantMap)");
    QMetaObject::invokeMethod(screen, "startRecording");
    const bool ended = bench.waitFor([&] { return !screen->property("dataRecHasStarted").toBool(); }, 30000);
    const QList<double> perFrame = bench.stopMarks();
    QObject *series = child(child(screen, "recorder"), "velocityPosData");
    const double recorded = series ? series->property("length").toDouble() : 0;
    delete screen;

    std::fprintf(stderr, "fmd: %d results, %.2f s of Doppler recorded, %d QML warnings\n", int(perFrame.size()) + 1, recorded,
                 bench.warnings());
    const bool complete = ended && recorded > total - 0.5 && bench.warnings() == 0;
    return {
        creation,
        complete ? AnalysisScreenBench::figure(kFrameFigure, perFrame, kFrameTargetMs) : failed,
        UiFigure{QStringLiteral("ui_fmd_frames_analysed"), double(perFrame.size() + 1), QStringLiteral("frames")},
    };
}
