// Start-up of the program: from process start to the login screen's first frame (the real
// lumevia4, offscreen, fresh data folder each time), and from the login to the dashboard's first
// frame (a child of this program running the same start-up, logging in as the administrator).
// Medians of five cold starts. The group runs first, so that its child does nothing else.

#include "UiBench.h"

#include "LMVInit.h"
#include "LMVProgram.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr const char *kChildVariable = "LMV_UI_BENCH_STARTUP_CHILD";
constexpr int kRuns = 5;
constexpr int kTimeoutMs = 60000;

QProcessEnvironment freshEnvironment(const QTemporaryDir &data)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("LMV_BENCH_KEEP_DATA_HOME"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    return env;
}

// Milliseconds from starting lumevia4 to its "Screen shown" line for the login screen; -1 on failure.
double programToLogin(const QString &program)
{
    QTemporaryDir data;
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

UiFigure figure(const char *name, QList<double> values, double target)
{
    const bool failed = values.contains(-1);
    const double median = failed ? -1 : uiBenchMedian(values);
    return UiFigure{QString::fromLatin1(name), median, QStringLiteral("ms"), true, !failed && median < target};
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
    return {figure("ui_startup_process_to_login", toLogin, 1500),
            figure("ui_startup_login_to_dashboard", toDashboard, 300)};
}
