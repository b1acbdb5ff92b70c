// Start-up of the program: from process start to the login screen's first frame (the real
// lumevia4, offscreen, fresh data folder each time), and from the login to the dashboard's first
// frame (a child of this program running the same start-up, logging in as the administrator).
// Then the start to the login screen with an archive of 50,000 studies and 500,000 documents,
// against the same start with an empty archive (both left by a previous run, as at a clinic),
// in alternating rounds. Medians of five starts. The group runs first, so that its child does
// nothing else.

#include "UiBench.h"

#include "LMVDatabase.h"
#include "LMVInit.h"
#include "LargeArchive.h"
#include "PasswordHash.h"
#include "LMVProgram.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr const char *kChildVariable = "LMV_UI_BENCH_STARTUP_CHILD";
const int kRuns = bench::pick(5, 1);
constexpr int kTimeoutMs = 60000;

QProcessEnvironment freshEnvironment(const QTemporaryDir &data)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("LMV_BENCH_KEEP_DATA_HOME"), QStringLiteral("1"));
    uiBenchChildGraphics(env);
    return env;
}

// Milliseconds from starting lumevia4 to its "Screen shown" line for the login screen; -1 on failure.
// The program is then asked to quit and closes its archive as it would at a clinic.
double programToLogin(const QString &program, const QTemporaryDir &data)
{
    QProcess process;
    process.setProcessEnvironment(freshEnvironment(data));
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList());
    if (!process.waitForStarted())
        return -1;
    QByteArray err;
    double ms = -1;
    while (timer.elapsed() < kTimeoutMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(20);
        err += process.readAllStandardError();
        if (err.contains("Screen shown: qrc:/qml/Login.qml")) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    ::kill(process.processId(), SIGTERM);
    if (!process.waitForFinished(kTimeoutMs))
        process.kill();
    return ms;
}

QString screenName(QQuickWindow *window)
{
    QObject *loader = window ? window->findChild<QObject *>(QStringLiteral("mainLoader")) : nullptr;
    QObject *item = loader ? loader->property("item").value<QObject *>() : nullptr;
    return item ? item->objectName() : QString();
}

// Turns the event loop until the named screen has drawn a frame.
QObject *waitForScreenFrame(QQuickWindow *window, const QString &name)
{
    QElapsedTimer timer;
    timer.start();
    bool swapped = false;
    QMetaObject::Connection c = QObject::connect(window, &QQuickWindow::frameSwapped, [&]() {
        if (screenName(window) == name)
            swapped = true;
    });
    while (!swapped && timer.elapsed() < kTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    if (!swapped)
        return nullptr;
    return window->findChild<QObject *>(QStringLiteral("mainLoader"))->property("item").value<QObject *>();
}

// The child: the program's start-up in this process, then the administrator's login.
[[noreturn]] void runChild()
{
    auto *init = new LMVInit(qApp);
    auto *translator = new QTranslator(qApp);
    program::ScreenFacts screen;
    screen.size = QSize(1920, 1080);
    if (program::start(*qApp, *init, *translator, screen) != 0)
        std::_Exit(1);
    auto *window = qobject_cast<QQuickWindow *>(init->engine()->rootObjects().value(0));
    QObject *login = window ? waitForScreenFrame(window, QStringLiteral("loginScreen")) : nullptr;
    if (!login)
        std::_Exit(1);
    login->setProperty("userName", QStringLiteral("doziv"));
    login->setProperty("password", SettingsManager::defaultAdministratorPassword());
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(login, "tryLogin");
    if (!waitForScreenFrame(window, QStringLiteral("dashboard")))
        std::_Exit(1);
    std::printf("login_to_dashboard_ms %.3f\n", timer.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    std::_Exit(0);
}

double childLoginToDashboard()
{
    QTemporaryDir data;
    QProcess process;
    QProcessEnvironment env = freshEnvironment(data);
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith("login_to_dashboard_ms "))
            return line.mid(22).toDouble();
    return -1;
}

double programToLogin(const QString &program)
{
    QTemporaryDir data;
    return programToLogin(program, data);
}

// A short run: a hundredth.
const int kLargeStudies = bench::pick(50000, 500);
constexpr int kLargeDocumentsPerStudy = 10;
const int kLargePatients = bench::pick(1000, 50);

// An archive of the program's data folder in `data`, made from the schema script; large or empty.
bool makeArchive(const QTemporaryDir &data, bool large)
{
    const QString folder = data.filePath(QStringLiteral("lumevia4"));
    if (!QDir().mkpath(folder))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_large"));
        db.setDatabaseName(folder + QStringLiteral("/lmv4.db"));
        ok = db.open()
            && storage::updateDB(db, QStringLiteral(":/sql/create.sql"),
                                 {{QStringLiteral(":password"),
                                   storage::hashPassword(SettingsManager::defaultAdministratorPassword())}});
        const QString uuid = QStringLiteral("{0b1a2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}");
        if (ok && large) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("INSERT INTO plugins (uuid, name, version) VALUES ('%1', 'Bench', '1')").arg(uuid))
                && q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                                         "VALUES ('I1', 'Bench Lab', '2024-01-01', '2024-01-01')"))
                && fillLargeArchive(db, kLargeStudies, kLargeDocumentsPerStudy, kLargePatients, uuid, 1, 1);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_large"));
    return ok;
}

// Each quit leaves a backup of the archive; they are not part of what is measured.
void dropBackups(const QTemporaryDir &data)
{
    QDir(data.filePath(QStringLiteral("lumevia4/backup"))).removeRecursively();
}

UiFigure figure(const char *name, QList<double> values, double target)
{
    const bool failed = values.contains(-1);
    const double median = failed ? -1 : uiBenchMedian(values);
    return UiFigure{QString::fromLatin1(name), median, QStringLiteral("ms"), true, !failed && median < target,
                    QStringLiteral("< %1 ms").arg(target)};
}

} // namespace

LMV_UI_BENCH(-100, "startup")
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        runChild();
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/lumevia4");
    QList<double> toLogin;
    QList<double> toDashboard;
    for (int i = 0; i < kRuns; ++i) {
        toLogin << programToLogin(program);
        toDashboard << childLoginToDashboard();
    }
    QList<UiFigure> figures{figure("ui_startup_process_to_login", toLogin, 1500),
                            figure("ui_startup_login_to_dashboard", toDashboard, 300)};

    QTemporaryDir large, empty;
    if (!makeArchive(large, true) || !makeArchive(empty, false)) {
        qWarning("startup bench: the archives could not be made");
        figures << UiFigure{QStringLiteral("ui_startup_large_archive_to_login"), -1, QStringLiteral("ms"), true, false};
        return figures;
    }
    // A first start of each, as after the archive came to this computer; not measured.
    programToLogin(program, large);
    programToLogin(program, empty);
    QList<double> largeToLogin, emptyToLogin, ratios;
    for (int i = 0; i < kRuns; ++i) {
        dropBackups(large);
        dropBackups(empty);
        const double withLarge = programToLogin(program, large);
        const double withEmpty = programToLogin(program, empty);
        largeToLogin << withLarge;
        emptyToLogin << withEmpty;
        ratios << (withLarge > 0 && withEmpty > 0 ? withLarge / withEmpty : -1);
    }
    dropBackups(large);
    figures << figure("ui_startup_large_archive_to_login", largeToLogin, 1000);
    // The reference of the ratio: no target of its own.
    figures << UiFigure{QStringLiteral("ui_startup_empty_archive_to_login"),
                        emptyToLogin.contains(-1) ? -1 : uiBenchMedian(emptyToLogin), QStringLiteral("ms")};
    const bool failed = ratios.contains(-1);
    const double ratio = failed ? -1 : uiBenchMedian(ratios);
    figures << UiFigure{QStringLiteral("ui_startup_large_to_empty_ratio"), ratio, QStringLiteral("x"), true,
                        !failed && ratio < 1.3, QStringLiteral("< 1.3 x")};
    return figures;
}
