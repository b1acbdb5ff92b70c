// First visits of the screens, as a new user meets them: a fresh process (this program run again
// as a child, with fresh data, configuration and cache folders) starts as the program does, logs
// in, then goes the user's way: the archive, its Operators tab, home; the carotid wizard and a
// cine-loop study created into its analysis screen, home; the FMD wizard and a study created into
// the FMD screen, home; the archive again, the study's sheet and its new-document window. Each step
// is timed by the GUI thread's longest turn from the action until the screen has drawn and its
// late parts have come (a timer that should fire every few milliseconds: the longest wait between
// two of its turns). Target < 100 ms each.

#include "UiBench.h"

#include "../../tests/orvella/CarotidClipFile.h"
#include "../../tests/tesmira/FMDClipFile.h"

#include "LMVDatabase.h"
#include "LMVInit.h"
#include "LMVProgram.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr const char *kChildVariable = "LMV_UI_BENCH_FIRSTVISIT_CHILD";
constexpr double kTargetMs = 100;
constexpr int kTimeoutMs = 120000;
// After a step's screen is there, its late parts (asynchronous loads, lists filled in pieces)
// still come within this time.
constexpr int kSettleMs = 800;

// The figures in the order of the user's way: name, what the child prints.
const char *const kSteps[] = {"archive", "operators", "carotid_wizard", "cineloop", "fmd_wizard", "fmd",
                              "study_sheet", "new_document"};

// Turns the event loop (as the program's own loop turns) until `done` or the time-out.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = kTimeoutMs)
{
    return uiBenchWaitFor(done, timeoutMs, 5);
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= ms; });
}

QObject *screenItem(QQuickWindow *window)
{
    QObject *loader = window->findChild<QObject *>(QStringLiteral("mainLoader"));
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

QString screenSource(QQuickWindow *window)
{
    QObject *loader = window->findChild<QObject *>(QStringLiteral("mainLoader"));
    return loader ? loader->property("source").toUrl().toString() : QString();
}

// A frame of `window` drawn after `shown` holds.
bool waitForFrame(QQuickWindow *window, const std::function<bool()> &shown)
{
    if (!waitUntil(shown))
        return false;
    bool swapped = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window->update();
    const bool ok = waitUntil([&] { return swapped; }, 10000);
    QObject::disconnect(c);
    return ok;
}

bool waitForScreen(QQuickWindow *window, const QString &nameOrFile)
{
    return waitForFrame(window, [&] {
        QObject *item = screenItem(window);
        return item && (item->objectName() == nameOrFile || screenSource(window).endsWith(nameOrFile));
    });
}

// An object by name among the children and, for items, the child items (a repeater's items).
QObject *findIn(QObject *root, const char *name)
{
    if (!root)
        return nullptr;
    if (QObject *found = root->findChild<QObject *>(QString::fromLatin1(name)))
        return found;
    QObjectList below = root->children();
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *child : item->childItems())
            below << child;
    for (QObject *child : below) {
        if (child->objectName() == QLatin1String(name))
            return child;
        if (QObject *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

QVariant call(QObject *object, const char *method, const QVariant &a = QVariant(), const QVariant &b = QVariant())
{
    QVariant result;
    if (!object)
        return result;
    if (!b.isValid() && !a.isValid())
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result));
    else if (!b.isValid())
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a));
    else
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a), Q_ARG(QVariant, b));
    return result;
}

// The wizard's page once its transition has ended.
bool waitForPage(QObject *wizard, const QString &page)
{
    return waitUntil([&] {
        QObject *stack = wizard->property("stack").value<QObject *>();
        return call(wizard, "currentPageName").toString() == page && stack && !stack->property("busy").toBool();
    }, 20000);
}

void report(const char *step, double ms, double cpuMs)
{
    std::printf("firstvisit %s %.3f %.3f\n", step, ms, cpuMs);
    std::fflush(stdout);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "firstvisit: %s\n", what);
    std::_Exit(1);
}

// A new study through the wizard: the wizard opened from the dashboard's tile (timed as
// `wizardStep`), the clip chosen, the patient and institute, then Start into the module's screen
// (timed as `screenStep`, from Start to the screen with its late parts).
void newStudy(QQuickWindow *window, TurnWatch &watch, const char *tile, const QString &modality, const QString &clip,
              int patientId, int instituteId, const QString &screenFile, const char *wizardStep, const char *screenStep)
{
    QObject *dashboard = screenItem(window);
    QObject *plugin = findIn(dashboard, tile) ? findIn(dashboard, tile)->property("plugin").value<QObject *>() : nullptr;
    if (!plugin)
        fail("no module tile on the dashboard");
    watch.start();
    QMetaObject::invokeMethod(dashboard, "openNewStudy", Q_ARG(QVariant, QVariant::fromValue(plugin)));
    QObject *wizard = nullptr;
    waitUntil([&] { return (wizard = dashboard->property("newStudyWindow").value<QObject *>()) != nullptr; }, 20000);
    auto *wizardWindow = qobject_cast<QQuickWindow *>(wizard);
    if (!wizardWindow || !waitForFrame(wizardWindow, [] { return true; }))
        fail("the wizard did not open");
    const QString first = modality.isEmpty() ? QStringLiteral("source") : QStringLiteral("type");
    if (!waitForPage(wizard, first))
        fail("the wizard's first page did not come");
    settle(kSettleMs);
    report(wizardStep, watch.stop(), watch.longestCpu());

    if (!modality.isEmpty()) {
        call(wizard, "chooseModality", modality);
        if (!waitForPage(wizard, QStringLiteral("source")))
            fail("no source page");
    }
    if (!call(wizard, "chooseFile", clip).toBool() || !waitForPage(wizard, QStringLiteral("patient")))
        fail("the clip was refused");
    call(wizard, "selectPatient", QVariantMap{{QStringLiteral("id"), patientId}});
    waitUntil([&] {
        const QString page = call(wizard, "currentPageName").toString();
        return page == QLatin1String("institute") || page == QLatin1String("review");
    });
    if (call(wizard, "currentPageName").toString() == QLatin1String("institute"))
        call(wizard, "selectInstitute", QVariantMap{{QStringLiteral("id"), instituteId}});
    if (!waitForPage(wizard, QStringLiteral("review")))
        fail("no review page");
    settle(300);

    watch.start();
    if (!call(wizard, "startStudy").toBool())
        fail("the study was not started");
    if (!waitForScreen(window, screenFile))
        fail("the module's screen did not come");
    settle(kSettleMs);
    report(screenStep, watch.stop(), watch.longestCpu());
}

void home(QQuickWindow *window)
{
    QMetaObject::invokeMethod(window, "showDashboardScreen");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("no dashboard");
    settle(kSettleMs);
}

// The child's way; it ends through the program's event loop as the benchmark's other groups do.
void runChild()
{
    auto *init = new LMVInit(qApp);
    auto *translator = new QTranslator(qApp);
    program::ScreenFacts screen;
    screen.size = QSize(1920, 1080);
    if (program::start(*qApp, *init, *translator, screen) != 0)
        fail("the program did not start");
    auto *window = qobject_cast<QQuickWindow *>(init->engine()->rootObjects().value(0));
    if (!window || !waitForScreen(window, QStringLiteral("loginScreen")))
        fail("no login screen");
    QObject *login = screenItem(window);
    login->setProperty("userName", QStringLiteral("doziv"));
    login->setProperty("password", SettingsManager::defaultAdministratorPassword());
    QMetaObject::invokeMethod(login, "tryLogin");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        fail("no dashboard after the login");

    // What a new user has entered by then: a patient and an institute; the clips they bring.
    QSqlQuery q(storage::db());
    const QString stamp = QStringLiteral("2024-01-01T10:00:00.000Z");
    if (!q.exec(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                               "modification_date) VALUES ('P-0001', 'Anna', 'First', 'F', '1960-06-15', '%1', '%1')")
                    .arg(stamp)))
        fail("no patient");
    const int patientId = q.lastInsertId().toInt();
    if (!q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                               "VALUES ('I1', 'Vascular Lab', '%1', '%1')").arg(stamp)))
        fail("no institute");
    const int instituteId = q.lastInsertId().toInt();
    QTemporaryDir clips;
    const QString carotid = clips.filePath(QStringLiteral("carotid.mp4"));
    const QString fmd = clips.filePath(QStringLiteral("fmd.mp4"));
    if (!clip::writeMp4(carotid) || !fmdclip::writeMp4(fmd, 20, 5, 10, 0.1))
        fail("the clips could not be written");
    settle(1500);

    TurnWatch watch;
    // The archive, its Operators tab, home.
    watch.start();
    QMetaObject::invokeMethod(screenItem(window), "openArchive");
    if (!waitForScreen(window, QStringLiteral("archive")))
        fail("no archive");
    QObject *archive = screenItem(window);
    if (!waitUntil([&] {
            QObject *panel = archive->property("studiesPanel").value<QObject *>();
            return panel && panel->property("fullyLoaded").toBool();
        }))
        fail("the studies did not come");
    settle(kSettleMs);
    report("archive", watch.stop(), watch.longestCpu());

    watch.start();
    archive->setProperty("currentTab", 2);
    QObject *operatorsLoader = findIn(archive, "panelLoader_operators");
    if (!operatorsLoader || !waitForFrame(window, [&] { return operatorsLoader->property("item").value<QObject *>(); }))
        fail("no operators tab");
    settle(kSettleMs);
    report("operators", watch.stop(), watch.longestCpu());
    home(window);

    newStudy(window, watch, "tile0", QStringLiteral("Cineloop"), QUrl::fromLocalFile(carotid).toString(), patientId,
             instituteId, QStringLiteral("LMV_CAR_Analysis_Cineloop_Offline.qml"), "carotid_wizard", "cineloop");
    home(window);
    newStudy(window, watch, "tile1", QString(), QUrl::fromLocalFile(fmd).toString(), patientId, instituteId,
             QStringLiteral("LMV_FMD_Analysis_FMD_Offline.qml"), "fmd_wizard", "fmd");
    home(window);

    // The archive again (not a first visit), the newest study's sheet and its new-document window.
    QMetaObject::invokeMethod(screenItem(window), "openArchive");
    if (!waitForScreen(window, QStringLiteral("archive")))
        fail("no archive");
    archive = screenItem(window);
    QObject *panel = nullptr;
    if (!waitUntil([&] {
            panel = archive->property("studiesPanel").value<QObject *>();
            return panel && panel->property("fullyLoaded").toBool();
        }))
        fail("the studies did not come");
    settle(kSettleMs);
    watch.start();
    auto *sheet = qobject_cast<QQuickWindow *>(call(panel, "openStudy", 0).value<QObject *>());
    if (!sheet || !waitForFrame(sheet, [] { return true; }))
        fail("no study sheet");
    settle(kSettleMs);
    report("study_sheet", watch.stop(), watch.longestCpu());

    QObject *studyView = findIn(sheet, "studyView");
    watch.start();
    auto *addDocument = qobject_cast<QQuickWindow *>(call(studyView, "newDocument").value<QObject *>());
    if (!addDocument || !waitForFrame(addDocument, [] { return true; }))
        fail("no new-document window");
    settle(kSettleMs);
    report("new_document", watch.stop(), watch.longestCpu());
    addDocument->close();
    sheet->close();
}

} // namespace

LMV_UI_BENCH(-90, "firstvisit")
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        runChild();
        return {};
    }
    QTemporaryDir folders;
    // A new user: nothing stored yet, not even the QML engine's cache of compiled files.
    const QProcessEnvironment env = uiBenchNewUserEnvironment(folders, kChildVariable);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("firstvisit")});
    if (!process.waitForFinished(10 * kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    QMap<QString, double> measured, measuredCpu;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4 && parts.at(0) == "firstvisit") {
            measured.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
            measuredCpu.insert(QString::fromLatin1(parts.at(1)), parts.at(3).toDouble());
        }
    }
    // A step the child did not reach is printed as not measured (negative) and misses its target.
    QList<UiFigure> figures;
    for (const char *step : kSteps) {
        const QString name = QStringLiteral("ui_firstvisit_%1_longest_turn_ms").arg(QLatin1String(step));
        const double ms = measured.value(QLatin1String(step), -1);
        figures << UiFigure{name, ms, QStringLiteral("ms"), true, ms >= 0 && ms < kTargetMs,
                            QStringLiteral("< %1 ms").arg(kTargetMs)};
    }
    for (const char *step : kSteps)
        figures << UiFigure{QStringLiteral("ui_firstvisit_%1_longest_turn_gui_cpu_ms").arg(QLatin1String(step)),
                            measuredCpu.value(QLatin1String(step), -1), QStringLiteral("ms")};
    return figures;
}
