// What FMD examinations leave behind, measured on an operator's path: the real program (its
// start-up, main window and both modules, offscreen) in a child of this benchmark, logged in and
// settled at the dashboard (the reading before); then three times a new study of the patient made
// through the dashboard's FMD tile and the study-creation wizard (which converts the clip, as it
// does by default) from a 30 fps H.264 screen recording of ten minutes with Doppler (one of
// baseline, five of ischemia, four of vasodilation), analysed with Doppler at four times real time
// in the FMD analysis screen, saved, and left through the Home button; the resident memory read
// half a minute after each return to the dashboard. The figures: what the first examination left
// (against the dashboard before) and what the second and the third added each (memory that stays
// bounded adds nearly nothing once the first has been made), and the growth of the resident memory
// per minute of the first examination. Notes on stderr say where what stays lies (the heap, the
// threads' malloc arenas, other anonymous memory, each mapped file) and which classes of objects
// each examination left alive.

#include "ScreenRecording.h"
#include "UiBench.h"

#include "../../tests/tesmira/FMDClipFile.h"

#include "LMVDatabase.h"
#include "LMVInit.h"
#include "LMVProgram.h"
#include "ResidentMemory.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr const char *kChildVariable = "LMV_UI_BENCH_FMD_MEMORY_CHILD";
constexpr const char *kClipVariable = "LMV_UI_BENCH_FMD_MEMORY_CLIP";
// A folder where the child keeps its /proc/self/smaps at each reading (for a closer look).
constexpr const char *kSmapsVariable = "LMV_UI_BENCH_FMD_MEMORY_SMAPS";
constexpr double kPhases[3] = {60, 300, 240}; // seconds
// Minutes of examination in place of ten, for a closer look (heaptrack, smaps) in less time.
constexpr const char *kMinutesVariable = "LMV_UI_BENCH_FMD_MEMORY_MINUTES";
constexpr double kSpeed = 4;
constexpr int kExaminations = 3;
constexpr double kGrowthTargetMbPerMin = 10;
constexpr double kLeftBehindTargetMb = 40;
constexpr double kNextExaminationTargetMb = 5;
// How long an examination may take on a busy machine (ten minutes at four times real time take
// 2.5 minutes on a quiet one).
constexpr int kExaminationLimitMs = 60 * 60 * 1000;
// The reading after leaving: half a minute after Home, as an operator back at the dashboard.
const int kSettleMs = bench::pick(30000, 2000);

double phase(int i)
{
    // A short run: six seconds each (the screen takes no baseline under a few seconds).
    if (bench::shortRun() && !qEnvironmentVariableIsSet(kMinutesVariable))
        return 6;
    static const double scale = qEnvironmentVariableIsSet(kMinutesVariable)
        ? qEnvironmentVariable(kMinutesVariable).toDouble() / 10.0 : 1.0;
    return kPhases[i] * scale;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return uiBenchWaitFor(done, timeoutMs, 20);
}

void settle()
{
    waitFor([] { return false; }, kSettleMs);
}

QObject *child(QObject *o, const char *property)
{
    return o ? o->property(property).value<QObject *>() : nullptr;
}

// The examination as users bring it: a 30 fps screen recording of the scanner around the synthetic
// duplex picture (the B-mode artery with speckle-like noise above the pulsing Doppler spectrum),
// compressed with H.264 as scanners and their recorders write clips. The ten seconds drawn are
// encoded once and repeated to the clip's length by ffmpeg (a stream copy), as drawing them is
// slower than encoding.
bool writeRecording(const QString &file, double seconds)
{
    constexpr double fps = 30.0;
    constexpr int drawn = 300;
    const ScreenRecording shape;
    const QString part = file + QStringLiteral(".part.mp4");
    QProcess encoder;
    encoder.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                   QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgra"),
                   QStringLiteral("-s"), QStringLiteral("%1x%2").arg(shape.width).arg(shape.height),
                   QStringLiteral("-r"), QString::number(fps), QStringLiteral("-i"), QStringLiteral("-"),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                   QStringLiteral("-crf"), QStringLiteral("23"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                   part});
    if (!encoder.waitForStarted())
        return false;
    for (int k = 0; k < drawn; ++k) {
        cv::Mat picture = fmdclip::frame(fmdclip::scripted(k / fps, phase(0), phase(1), 0.1), k);
        cv::Mat bmode = picture.rowRange(0, 320);
        fmdtest::addNoise(bmode, 6.0, 11u + unsigned(k));
        const cv::Mat frame = screenRecordingFrame(shape, picture);
        encoder.write(reinterpret_cast<const char *>(frame.data), qint64(frame.total() * frame.elemSize()));
        if (!encoder.waitForBytesWritten(60000))
            return false;
    }
    encoder.closeWriteChannel();
    if (!encoder.waitForFinished(300000) || encoder.exitCode() != 0)
        return false;
    const int loops = int(std::ceil(seconds * fps / drawn));
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
         QStringLiteral("-stream_loop"), QString::number(loops - 1), QStringLiteral("-i"), part, QStringLiteral("-t"),
         QString::number(seconds), QStringLiteral("-c"), QStringLiteral("copy"), file});
    QFile::remove(part);
    return status == 0 && QFile(file).size() > 0;
}

// The resident memory by where it lies (MB): the main heap, the threads' malloc arenas (anonymous
// mappings on the 64 MB boundaries glibc reserves them at), the other anonymous mappings (large
// blocks, the script engine's heap, stacks) and each mapped file by name.
QMap<QString, double> residentByMapping()
{
    QMap<QString, double> parts;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return parts;
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.at(0) >= 'A' && line.at(0) <= 'Z' && line.contains(':')) {
            if (line.startsWith("Rss:") && !current.isEmpty())
                parts[current] += line.mid(4).simplified().split(' ').value(0).toDouble() / 1024.0;
            continue;
        }
        const QList<QByteArray> f = line.simplified().split(' ');
        const QString name = f.size() > 5 ? QString::fromUtf8(f.mid(5).join(' ')) : QString();
        const quint64 from = f.value(0).split('-').value(0).toULongLong(nullptr, 16);
        if (name.isEmpty())
            current = from % (quint64(64) << 20) == 0 ? QStringLiteral("anonymous: malloc arenas")
                                                      : QStringLiteral("anonymous: other");
        else
            current = name.startsWith(QLatin1Char('/')) ? QFileInfo(name).fileName() : name;
    }
    return parts;
}

// What grew between two readings, largest first (parts above 0.3 MB).
void printGrowth(const char *what, const QMap<QString, double> &before, const QMap<QString, double> &after)
{
    QList<QPair<double, QString>> growth;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const double d = it.value() - before.value(it.key());
        if (std::fabs(d) >= 0.3)
            growth.append({d, it.key()});
    }
    std::sort(growth.begin(), growth.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::fprintf(stderr, "fmd_memory: %s:", what);
    for (const auto &g : growth)
        std::fprintf(stderr, " %s %+.1f;", qPrintable(g.second), g.first);
    std::fprintf(stderr, "\n");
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

// The patient and institute the examinations are made for, as rows of the archive.
bool addPatientAndInstitute()
{
    QSqlQuery q(storage::db());
    const QString stamp = QStringLiteral("2024-01-01T10:00:00.000Z");
    return q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                                 "VALUES ('X240101100000009', 'Examinations', '%1', '%1')").arg(stamp))
        && q.exec(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                                 "modification_date) VALUES ('P240101100000009', 'Mara', 'Tenminute', 'F', "
                                 "'1962-05-01', '%1', '%1')").arg(stamp));
}

// The wizard's page of that name once its transition has ended; null after a minute.
QObject *wizardPage(QObject *wizard, const QString &name)
{
    QObject *stack = child(wizard, "stack");
    QObject *page = nullptr;
    waitFor([&] {
        page = child(stack, "currentItem");
        return page && page->property("pageName").toString() == name && !stack->property("busy").toBool();
    }, 60000);
    return page && page->property("pageName").toString() == name ? page : nullptr;
}

// The first row of the page's table chosen, then Next.
bool chooseFirstRow(QObject *page, const char *table)
{
    QObject *t = page ? page->findChild<QObject *>(QString::fromLatin1(table)) : nullptr;
    QObject *next = page ? page->findChild<QObject *>(QStringLiteral("nextButton")) : nullptr;
    if (!t || !next || !waitFor([&] { return t->property("rowCount").toInt() > 0; }, 10000))
        return false;
    QMetaObject::invokeMethod(t, "select", Q_ARG(QVariant, 0));
    if (!waitFor([&] { return next->property("enabled").toBool(); }, 10000))
        return false;
    return QMetaObject::invokeMethod(next, "clicked");
}

// A new FMD study of the clip made through the dashboard's tile and the study-creation wizard (its
// conversion of the clip as set by default), up to the analysis screen showing the clip; the screen
// or null.
QObject *openExamination(QQuickWindow *window, QObject *fmd, const QString &clip)
{
    QObject *dashboard = currentScreen(window);
    if (!dashboard || dashboard->objectName() != QLatin1String("dashboard"))
        return nullptr;
    QMetaObject::invokeMethod(dashboard, "openNewStudy", Q_ARG(QVariant, QVariant::fromValue(fmd)));
    // The wizard is made in pieces between frames and shown once complete.
    QObject *wizard = nullptr;
    waitFor([&] { return (wizard = child(dashboard, "newStudyWindow")) != nullptr; }, 60000);
    if (!wizard || !wizardPage(wizard, QStringLiteral("source")))
        return nullptr;
    QVariant chosen;
    QMetaObject::invokeMethod(wizard, "chooseFile", Q_RETURN_ARG(QVariant, chosen),
                              Q_ARG(QVariant, QUrl::fromLocalFile(clip).toString()));
    if (!chosen.toBool() || !chooseFirstRow(wizardPage(wizard, QStringLiteral("patient")), "patientsTable"))
        return nullptr;
    // The institute chosen for the first study is remembered for the next ones.
    QObject *page = nullptr;
    waitFor([&] {
        page = child(child(wizard, "stack"), "currentItem");
        const QString name = page ? page->property("pageName").toString() : QString();
        return name == QLatin1String("institute") || name == QLatin1String("review");
    }, 60000);
    if (page && page->property("pageName").toString() == QLatin1String("institute")
        && !chooseFirstRow(wizardPage(wizard, QStringLiteral("institute")), "institutesTable"))
        return nullptr;
    QObject *review = wizardPage(wizard, QStringLiteral("review"));
    QObject *start = review ? review->findChild<QObject *>(QStringLiteral("startButton")) : nullptr;
    if (!start)
        return nullptr;
    QMetaObject::invokeMethod(start, "clicked");

    const double total = phase(0) + phase(1) + phase(2);
    QObject *screen = nullptr;
    const bool opened = waitFor([&] {
        screen = currentScreen(window);
        QObject *player = child(screen, "player");
        QObject *roi = child(screen, "diameterRoi");
        return player && screen->property("videoDuration").toDouble() > total && roi
            && roi->property("width").toDouble() > 0 && player->property("videoResolution").toSize() == QSize(800, 600)
            && child(screen, "dopplerRoi") && child(screen, "diameterCalibrationLine");
    }, kExaminationLimitMs);
    return opened ? screen : nullptr;
}

struct Examination {
    double atStart = 0, peak = 0;
};

// The examination on the screen: the timeline, both calibrations and both ROIs as the set-up
// pages leave them, Start, the clip played to its end at four times real time, Save, Home.
Examination examine(QQuickWindow *window, QObject *screen)
{
    const ScreenRecording shape;
    const QPointF at(shape.imageAt.x, shape.imageAt.y);
    const double total = phase(0) + phase(1) + phase(2);
    QObject *intervals = child(screen, "intervalHolder");
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(intervals, "updateValueFromPro", Q_ARG(QVariant, i), Q_ARG(QVariant, phase(i)));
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

    QObject *player = child(screen, "player");
    QObject *controller = child(player, "mediaController");
    controller->setProperty("playbackRate", kSpeed);
    QMetaObject::invokeMethod(screen, "startRecording");
    Examination e;
    e.atStart = e.peak = residentMb();
    const bool ended = waitFor([&] {
        e.peak = std::max(e.peak, residentMb());
        return !screen->property("dataRecHasStarted").toBool();
    }, kExaminationLimitMs);
    if (!ended)
        fail("the examination does not end");
    QObject *series = child(child(screen, "recorder"), "velocityPosData");
    const double recorded = series ? series->property("length").toDouble() : 0;
    if (recorded < total - 1)
        fail("the examination was not recorded to its end with Doppler");

    QMetaObject::invokeMethod(screen, "saveNow");
    if (!waitFor([&] { return screen->property("data_saved").toBool() && !screen->property("savingDocument").toBool(); },
                 600000))
        fail("the document is not saved");
    e.peak = std::max(e.peak, residentMb());
    QObject *home = child(screen, "statusBar") ? child(screen, "statusBar")->findChild<QObject *>(QStringLiteral("homeButton"))
                                               : nullptr;
    if (!home)
        fail("no Home button");
    QMetaObject::invokeMethod(home, "clicked");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("Home does not lead to the dashboard");
    return e;
}

} // namespace

// Qt's hooks for tools that follow objects (indices 3 and 4: an object made, an object destroyed).
extern "C" Q_DECL_IMPORT quintptr qtHookData[];

namespace {

// The program's live objects, followed from its start: an examination that leaves objects behind
// for good shows as classes that grow with each examination.
struct LiveObjects {
    QMutex mutex;
    QSet<QObject *> objects;
};
LiveObjects &liveObjects()
{
    static LiveObjects *live = new LiveObjects;
    return *live;
}

void objectMade(QObject *o)
{
    QMutexLocker lock(&liveObjects().mutex);
    liveObjects().objects.insert(o);
}

void objectDestroyed(QObject *o)
{
    QMutexLocker lock(&liveObjects().mutex);
    liveObjects().objects.remove(o);
}

void followObjects()
{
    qtHookData[3] = reinterpret_cast<quintptr>(&objectMade);
    qtHookData[4] = reinterpret_cast<quintptr>(&objectDestroyed);
}

// The GUI thread's live objects by class (a QML type's numbered names counted as one).
QMap<QString, int> objectsByClass()
{
    static const QRegularExpression number(QStringLiteral("_QML(TYPE)?_\\d+$"));
    QMutexLocker lock(&liveObjects().mutex);
    QMap<QString, int> classes;
    for (QObject *o : qAsConst(liveObjects().objects))
        if (o->thread() == QThread::currentThread())
            classes[QString::fromLatin1(o->metaObject()->className()).remove(number)] += 1;
    return classes;
}

void printObjectGrowth(const char *what, const QMap<QString, int> &before, const QMap<QString, int> &after)
{
    std::fprintf(stderr, "fmd_memory: %s:", what);
    QMap<QString, int> all = before;
    all.insert(after);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (after.value(it.key()) != before.value(it.key()))
            std::fprintf(stderr, " %s %+d;", qPrintable(it.key()), after.value(it.key()) - before.value(it.key()));
    std::fprintf(stderr, "\n");
}

// The child: the program, the examinations and the way back to the dashboard after each; prints
// its figures as "name value" lines.
[[noreturn]] void runChild()
{
    followObjects();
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
    if (!addPatientAndInstitute())
        fail("the patient could not be stored");
    login->setProperty("userName", QStringLiteral("doziv"));
    login->setProperty("password", SettingsManager::defaultAdministratorPassword());
    QMetaObject::invokeMethod(login, "tryLogin");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("no dashboard");
    QObject *fmd = engine->rootContext()->contextProperty(QStringLiteral("FMD")).value<QObject *>();
    if (!fmd)
        fail("the FMD module is not loaded");
    const QString smapsFolder = qEnvironmentVariable(kSmapsVariable);
    const auto keepSmaps = [&](const QString &name) {
        // Read, not copied: the file's size is 0 to QFile::copy.
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        QFile kept(QDir(smapsFolder).filePath(name));
        if (!smapsFolder.isEmpty() && smaps.open(QIODevice::ReadOnly) && kept.open(QIODevice::WriteOnly))
            kept.write(smaps.readAll());
#ifdef __GLIBC__
        // The allocator's own account of its arenas: what is used, free in its bins, or kept on top.
        if (FILE *info = smapsFolder.isEmpty() ? nullptr
                                               : std::fopen(qPrintable(QDir(smapsFolder).filePath(name + QStringLiteral(".malloc"))), "w")) {
            malloc_info(0, info);
            std::fclose(info);
        }
#endif
    };

    // The dashboard as the operator first sees it after logging in, once it has settled.
    settle();
    double resident[kExaminations + 1];
    resident[0] = residentMb();
    QMap<QString, double> parts[kExaminations + 1];
    parts[0] = residentByMapping();
    keepSmaps(QStringLiteral("smaps.dashboard"));
    QMap<QString, int> objects[kExaminations + 1];
    objects[0] = objectsByClass();
    const QString clip = qEnvironmentVariable(kClipVariable);
    Examination first;
    for (int n = 1; n <= kExaminations; ++n) {
        QObject *screen = openExamination(window, fmd, clip);
        if (!screen)
            fail("the study could not be made through the wizard, or its clip does not open in the analysis screen");
        const Examination e = examine(window, screen);
        if (n == 1)
            first = e;
        settle();
        resident[n] = residentMb();
        parts[n] = residentByMapping();
        keepSmaps(QStringLiteral("smaps.after%1").arg(n));
        objects[n] = objectsByClass();
        std::fprintf(stderr, "fmd_memory: examination %d: %.0f MB at the dashboard before, %.0f MB at Start, %.0f MB at "
                             "the peak, %.0f MB at the dashboard after\n", n, resident[n - 1], e.atStart, e.peak, resident[n]);
        printGrowth(qPrintable(QStringLiteral("left behind by examination %1 (MB)").arg(n)), parts[n - 1], parts[n]);
        printObjectGrowth(qPrintable(QStringLiteral("objects left by examination %1").arg(n)), objects[n - 1], objects[n]);
        std::fflush(stderr);
    }
    const double total = phase(0) + phase(1) + phase(2);
    std::printf("fmd_memory_rss_dashboard_mb %.3f\n", resident[0]);
    std::printf("fmd_memory_rss_at_start_mb %.3f\n", first.atStart);
    std::printf("fmd_memory_rss_peak_mb %.3f\n", first.peak);
    std::printf("fmd_memory_growth_mb_per_min %.3f\n", (first.peak - first.atStart) / (total / 60.0));
    std::printf("fmd_memory_after_leaving_mb %.3f\n", resident[1] - resident[0]);
    std::printf("fmd_memory_second_exam_mb %.3f\n", resident[2] - resident[1]);
    std::printf("fmd_memory_third_exam_mb %.3f\n", resident[3] - resident[2]);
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
    // Memory left behind may be less than before (given back): differences.
    const UiFigure leftFailed = uiDifference({QStringLiteral("fmd_memory_after_leaving_mb"), qQNaN(), QStringLiteral("MB"),
                                              true, false, QStringLiteral("< %1 MB").arg(kLeftBehindTargetMb)});
    const UiFigure secondFailed = uiDifference({QStringLiteral("fmd_memory_second_exam_mb"), qQNaN(), QStringLiteral("MB"),
                                                true, false, QStringLiteral("< %1 MB").arg(kNextExaminationTargetMb)});
    const UiFigure thirdFailed = uiDifference({QStringLiteral("fmd_memory_third_exam_mb"), qQNaN(), QStringLiteral("MB"),
                                               true, false, QStringLiteral("< %1 MB").arg(kNextExaminationTargetMb)});
    const QList<UiFigure> failed{growthFailed, leftFailed, secondFailed, thirdFailed};
    QTemporaryDir data;
    const QString clip = data.filePath(QStringLiteral("brachial.mp4"));
    if (!writeRecording(clip, phase(0) + phase(1) + phase(2) + 0.6)) {
        std::fprintf(stderr, "fmd_memory: the clip could not be written (ffmpeg with libx264 is needed)\n");
        return failed;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LMV_BENCH_KEEP_DATA_HOME"), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    env.insert(QString::fromLatin1(kClipVariable), clip);
    uiBenchChildGraphics(env);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("fmd_memory")});
    if (!process.waitForFinished(4 * kExaminationLimitMs)) {
        process.kill();
        process.waitForFinished();
    }
    // The program's own log stays in the child; its notes on the examinations are passed on.
    for (const QByteArray &line : process.readAllStandardError().split('\n'))
        if (line.startsWith("fmd_memory:"))
            std::fprintf(stderr, "%s\n", line.constData());
    QVariantMap values;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values.insert(QString::fromUtf8(parts.at(0)), parts.at(1).toDouble());
    }
    if (process.exitCode() != 0 || !values.contains(QStringLiteral("fmd_memory_third_exam_mb")))
        return failed;
    const auto value = [&](const QString &name) { return values.value(name).toDouble(); };
    const auto judged = [&](const UiFigure &f, double target) {
        const double v = value(f.name);
        return UiFigure{f.name, v, f.unit, true, v < target, f.target, f.signedValue};
    };
    return {
        UiFigure{QStringLiteral("fmd_memory_rss_dashboard_mb"), value(QStringLiteral("fmd_memory_rss_dashboard_mb")),
                 QStringLiteral("MB")},
        UiFigure{QStringLiteral("fmd_memory_rss_at_start_mb"), value(QStringLiteral("fmd_memory_rss_at_start_mb")),
                 QStringLiteral("MB")},
        UiFigure{QStringLiteral("fmd_memory_rss_peak_mb"), value(QStringLiteral("fmd_memory_rss_peak_mb")),
                 QStringLiteral("MB")},
        judged(growthFailed, kGrowthTargetMbPerMin),
        judged(leftFailed, kLeftBehindTargetMb),
        judged(secondFailed, kNextExaminationTargetMb),
        judged(thirdFailed, kNextExaminationTargetMb),
    };
}
