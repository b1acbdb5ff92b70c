// What a ten-minute FMD examination leaves behind, measured as an operator meets it: the real
// program (its start-up, main window and both modules, offscreen) in a child of this benchmark,
// logged in at the dashboard; a study of a 30 fps screen recording of ten minutes (one of
// baseline, five of ischemia, four of vasodilation) opened in the FMD analysis screen through the
// main window, set up, analysed with Doppler at four times real time, saved, and left through the
// Home button. The resident memory is read the same way before and after: at the dashboard, six
// seconds after the screen change (the shell gives back what a screen left a second after the
// change, and once more four seconds later). Also the growth of the resident memory per minute
// of examination; a note on stderr splits what stays into anonymous memory and mapped files.

#include "ScreenRecording.h"
#include "UiBench.h"

#include "../../tests/tesmira/FMDClipFile.h"

#include "LMVDatabase.h"
#include "LMVInit.h"
#include "LMVPluginInterface.h"
#include "LMVProgram.h"
#include "SettingsManager.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr const char *kChildVariable = "LMV_UI_BENCH_FMD_MEMORY_CHILD";
constexpr const char *kClipVariable = "LMV_UI_BENCH_FMD_MEMORY_CLIP";
constexpr double kPhases[3] = {60, 300, 240}; // seconds
constexpr double kSpeed = 4;
constexpr double kGrowthTargetMbPerMin = 10;
constexpr double kLeftBehindTargetMb = 40;
constexpr int kSettleMs = 6000;

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// The resident memory's parts (MB): anonymous (the heap and the threads' arenas) and mapped
// files (libraries, fonts, the script engine's heap).
struct ResidentParts
{
    double anonymous = 0, files = 0;
};

ResidentParts residentParts()
{
    ResidentParts parts;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return parts;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2)
            continue;
        const double mb = f.at(1).toDouble() / 1024.0;
        if (f.at(0) == "RssAnon:")
            parts.anonymous = mb;
        else if (f.at(0) == "RssFile:" || f.at(0) == "RssShmem:")
            parts.files += mb;
    }
    return parts;
}

// Runs an event loop, as the program's own, until `done` holds (false after `timeoutMs`): what a
// screen left is deleted there as in the program (not from a bare processEvents()).
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ok = done();
        if (ok || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return ok;
}

void settle()
{
    waitFor([] { return false; }, kSettleMs);
}

QObject *child(QObject *o, const char *property)
{
    return o ? o->property(property).value<QObject *>() : nullptr;
}

// The examination as a 30 fps screen recording around the synthetic picture; the pictures of the
// first ten seconds repeat (drawing them is slower than encoding).
bool writeRecording(const QString &file, double seconds)
{
    constexpr double fps = 30.0;
    constexpr int drawn = 300;
    const ScreenRecording shape;
    Encoder encoder;
    encoder.setFrameRate(fps);
    encoder.setQuantizer(6);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    const int frames = int(std::lround(seconds * fps));
    std::vector<cv::Mat> pictures;
    for (int k = 0; k < frames; ++k) {
        if (k < drawn)
            pictures.push_back(screenRecordingFrame(
                shape, fmdclip::frame(fmdclip::scripted(k / fps, kPhases[0], kPhases[1], 0.1), k)));
        encoder.processCvFrame(pictures[size_t(k % drawn)], k * 1000.0 / fps);
    }
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "fmd_memory: %s\n", why);
    std::fflush(stderr);
    std::_Exit(1);
}

QObject *currentScreen(QQuickWindow *window)
{
    QObject *loader = window->findChild<QObject *>(QStringLiteral("mainLoader"));
    return child(loader, "item");
}

// The shell's screen of that object name, once drawn.
QObject *waitForScreen(QQuickWindow *window, const QString &name)
{
    bool shown = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        QObject *s = currentScreen(window);
        shown = shown || (s && s->objectName() == name);
    });
    waitFor([&] { return shown; }, 60000);
    QObject::disconnect(c);
    return shown ? currentScreen(window) : nullptr;
}

// A stored FMD study of the administrator on new patient and institute rows, with the clip as
// its media file; null on failure.
StudyEntity *makeStudy(LMVPluginInterface *module, const QString &clip)
{
    QSqlQuery q(storage::db());
    const QString stamp = QStringLiteral("2024-01-01T10:00:00.000Z");
    bool ok = q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                                    "VALUES ('X240101100000009', 'Examinations', '%1', '%1')").arg(stamp));
    const int institute = ok ? q.lastInsertId().toInt() : -1;
    ok = ok && q.exec(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                                     "modification_date) VALUES ('P240101100000009', 'Mara', 'Tenminute', 'F', "
                                     "'1962-05-01', '%1', '%1')").arg(stamp));
    const int patient = ok ? q.lastInsertId().toInt() : -1;
    if (!ok)
        return nullptr;
    auto *study = new StudyEntity(qApp);
    study->setPluginUUID(module->getPluginUUID().toString());
    study->setStudyType(module->getPluginType());
    study->setPatientId(patient);
    study->setInstituteId(institute);
    study->setCreatorId(1);
    StudyFile *file = study->addStudyFile(QStringLiteral("clip.mp4"));
    if (!file || !study->save())
        return nullptr;
    const QString path = study->filePath(file->computePath());
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::copy(clip, path))
        return nullptr;
    module->setCurrentStudyFile(file);
    module->setCurrentStudy(study);
    return study;
}

// The child: the program, the examination and the way back to the dashboard; prints its figures
// as "name value" lines.
[[noreturn]] void runChild()
{
    auto *init = new LMVInit(qApp);
    auto *translator = new QTranslator(qApp);
    program::ScreenFacts screenFacts;
    screenFacts.size = QSize(1920, 1080);
    if (program::start(*static_cast<QApplication *>(QCoreApplication::instance()), *init, *translator, screenFacts) != 0)
        fail("the program does not start");
    QQmlApplicationEngine *engine = init->engine();
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().value(0));
    QObject *login = window ? waitForScreen(window, QStringLiteral("loginScreen")) : nullptr;
    if (!login)
        fail("no login screen");
    login->setProperty("userName", QStringLiteral("doziv"));
    login->setProperty("password", SettingsManager::defaultAdministratorPassword());
    QMetaObject::invokeMethod(login, "tryLogin");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("no dashboard");
    QObject *fmd = engine->rootContext()->contextProperty(QStringLiteral("FMD")).value<QObject *>();
    auto *module = fmd ? static_cast<LMVPluginInterface *>(fmd->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    if (!module)
        fail("the FMD module is not loaded");
    if (!makeStudy(module, qEnvironmentVariable(kClipVariable)))
        fail("the study could not be made");
    // Read as after leaving: six seconds after the shell changed to the dashboard.
    QMetaObject::invokeMethod(window, "showDashboardScreen");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("no dashboard");
    settle();
    const double before = residentMb();
    const ResidentParts partsBefore = residentParts();

    // The analysis screen as the study-creation wizard opens it.
    QString modality;
    QMetaObject::invokeMethod(fmd, "modalityTypeFMD", Q_RETURN_ARG(QString, modality));
    const QVariantMap properties{{QStringLiteral("fromVideo"), true}, {QStringLiteral("dicom_data"), QVariant()}};
    QMetaObject::invokeMethod(window, "loadScreen", Q_ARG(QVariant, module->getPluginAnalysisQMLFile(modality)),
                              Q_ARG(QVariant, properties), Q_ARG(QVariant, module->getPluginName()));
    QObject *screen = nullptr;
    QObject *player = nullptr;
    const ScreenRecording shape;
    const QPointF at(shape.imageAt.x, shape.imageAt.y);
    const double total = kPhases[0] + kPhases[1] + kPhases[2];
    const bool opened = waitFor([&] {
        screen = currentScreen(window);
        player = child(screen, "player");
        QObject *roi = child(screen, "diameterRoi");
        return player && screen->property("videoDuration").toDouble() > total && roi
            && roi->property("width").toDouble() > 0 && player->property("videoResolution").toSize() == QSize(800, 600)
            && child(screen, "dopplerRoi") && child(screen, "diameterCalibrationLine");
    }, 60000);
    if (!opened)
        fail("the clip does not open in the analysis screen");

    // The timeline, both calibrations and both ROIs, as the set-up pages leave them.
    QObject *intervals = child(screen, "intervalHolder");
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(intervals, "updateValueFromPro", Q_ARG(QVariant, i), Q_ARG(QVariant, kPhases[i]));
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
        QMetaObject::invokeMethod(roi, "setData", Q_ARG(QPointF, at + r.centre), Q_ARG(QPointF, r.size),
                                  Q_ARG(double, 0.0));
        roi->setProperty("visible", true);
        QMetaObject::invokeMethod(roi, "testValidity");
    }
    if (!waitFor([&] { return screen->property("canStart").toBool(); }, 10000))
        fail("the set-up is not accepted");
    waitFor([] { return false; }, 300); // the ROIs' hand-off to the plug-in

    QObject *controller = child(player, "mediaController");
    controller->setProperty("playbackRate", kSpeed);
    QMetaObject::invokeMethod(screen, "startRecording");
    const double atStart = residentMb();
    double peak = atStart;
    const bool ended = waitFor([&] {
        peak = std::max(peak, residentMb());
        return !screen->property("dataRecHasStarted").toBool();
    }, int(total / kSpeed * 1000 * 4) + 60000);
    if (!ended)
        fail("the examination does not end");
    QObject *series = child(child(screen, "recorder"), "velocityPosData");
    const double recorded = series ? series->property("length").toDouble() : 0;
    if (recorded < total - 1)
        fail("the examination was not recorded to its end");

    QMetaObject::invokeMethod(screen, "saveNow");
    if (!waitFor([&] { return screen->property("data_saved").toBool() && !screen->property("savingDocument").toBool(); },
                 60000))
        fail("the document is not saved");
    peak = std::max(peak, residentMb());
    QObject *home = child(screen, "statusBar") ? child(screen, "statusBar")->findChild<QObject *>(QStringLiteral("homeButton"))
                                               : nullptr;
    if (!home)
        fail("no Home button");
    QMetaObject::invokeMethod(home, "clicked");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("Home does not lead to the dashboard");
    settle();
    const double after = residentMb();
    std::fprintf(stderr, "fmd_memory: %.0f MB at the dashboard before, %.0f MB at Start, %.0f MB at the peak, "
                         "%.0f MB at the dashboard after\n", before, atStart, peak, after);
    const ResidentParts partsAfter = residentParts();
    std::fprintf(stderr, "fmd_memory: left behind %.1f MB anonymous, %.1f MB of mapped files\n",
                 partsAfter.anonymous - partsBefore.anonymous, partsAfter.files - partsBefore.files);
    std::printf("fmd_memory_rss_at_start_mb %.3f\n", atStart);
    std::printf("fmd_memory_rss_peak_mb %.3f\n", peak);
    std::printf("fmd_memory_growth_mb_per_min %.3f\n", (peak - atStart) / (total / 60.0));
    std::printf("fmd_memory_after_leaving_mb %.3f\n", after - before);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

LMV_UI_BENCH(74, "fmd_memory")
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runChild();
    const UiFigure growthFailed{QStringLiteral("fmd_memory_growth_mb_per_min"), -1, QStringLiteral("MB/min"), true, false,
                                QStringLiteral("< %1 MB/min").arg(kGrowthTargetMbPerMin)};
    const UiFigure leftFailed{QStringLiteral("fmd_memory_after_leaving_mb"), -1, QStringLiteral("MB"), true, false,
                              QStringLiteral("< %1 MB").arg(kLeftBehindTargetMb)};
    QTemporaryDir data;
    const QString clip = data.filePath(QStringLiteral("brachial.mp4"));
    if (!writeRecording(clip, kPhases[0] + kPhases[1] + kPhases[2] + 0.6)) {
        std::fprintf(stderr, "fmd_memory: the clip could not be written\n");
        return {growthFailed, leftFailed};
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LMV_BENCH_KEEP_DATA_HOME"), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kClipVariable), clip);
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fmd_memory")});
    if (!process.waitForFinished(900000)) {
        process.kill();
        process.waitForFinished();
    }
    // The program's own log stays in the child; its notes on the examination are passed on.
    for (const QByteArray &line : process.readAllStandardError().split('\n'))
        if (line.startsWith("fmd_memory:"))
            std::fprintf(stderr, "%s\n", line.constData());
    QVariantMap values;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values.insert(QString::fromUtf8(parts.at(0)), parts.at(1).toDouble());
    }
    if (process.exitCode() != 0 || !values.contains(QStringLiteral("fmd_memory_after_leaving_mb")))
        return {growthFailed, leftFailed};
    const double growth = values.value(QStringLiteral("fmd_memory_growth_mb_per_min")).toDouble();
    const double left = values.value(QStringLiteral("fmd_memory_after_leaving_mb")).toDouble();
    return {
        UiFigure{QStringLiteral("fmd_memory_rss_at_start_mb"), values.value(QStringLiteral("fmd_memory_rss_at_start_mb")).toDouble(),
                 QStringLiteral("MB")},
        UiFigure{QStringLiteral("fmd_memory_rss_peak_mb"), values.value(QStringLiteral("fmd_memory_rss_peak_mb")).toDouble(),
                 QStringLiteral("MB")},
        UiFigure{growthFailed.name, growth, growthFailed.unit, true, growth < kGrowthTargetMbPerMin, growthFailed.target},
        UiFigure{leftFailed.name, left, leftFailed.unit, true, left < kLeftBehindTargetMb, leftFailed.target},
    };
}
