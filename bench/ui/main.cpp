// User-interface benchmark: painting, screen creation and start-up. Runs offscreen with the
// software scene graph and a throw-away data folder unless the caller chose otherwise: a platform
// through QT_QPA_PLATFORM (xcb: a real window), the program's own scene graph through
// "--program-scene-graph". Its first line says which scene graph and platform drew.

#include "UiBench.h"

#include <QApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
struct Group {
    int order;
    QString name;
    UiBenchFunction function;
};

std::vector<Group> &groups()
{
    static std::vector<Group> all;
    return all;
}
} // namespace

UiBenchRegistrar::UiBenchRegistrar(int order, const char *group, UiBenchFunction function)
{
    groups().push_back({order, QString::fromUtf8(group), function});
}

QProcessEnvironment uiBenchNewUserEnvironment(const QTemporaryDir &folders, const char *childVariable)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), folders.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folders.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("LMV_BENCH_KEEP_DATA_HOME"), QStringLiteral("1"));
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    uiBenchChildGraphics(env);
    return env;
}

bool uiBenchProgramSceneGraph()
{
    return qgetenv("LMV_BENCH_SCENE_GRAPH") == "program";
}

void uiBenchChildGraphics(QProcessEnvironment &env)
{
    // main has set the platform (offscreen unless the caller chose one).
    const QString platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        ? QStringLiteral("offscreen") : qEnvironmentVariable("QT_QPA_PLATFORM");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (platform == QLatin1String("offscreen"))
        env.remove(QStringLiteral("DISPLAY"));
    if (uiBenchProgramSceneGraph())
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    else
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")
                       ? QStringLiteral("software") : qEnvironmentVariable("QT_QUICK_BACKEND"));
}

bool uiBenchWaitFor(const std::function<bool()> &done, int timeoutMs, int pollMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double uiBenchMedian(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double uiBenchThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

namespace {
// Takes "--program-scene-graph" out of the arguments and notes it for this run and its children.
void takeSceneGraphOption(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program-scene-graph") == 0)
            qputenv("LMV_BENCH_SCENE_GRAPH", "program");
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

// The scene graph that draws a window of this run, as the window reports it once drawn (Qt Quick
// falls back to the software one where the platform has no OpenGL).
QString sceneGraphDrawing()
{
    // Qt Quick ends the program when its OpenGL scene graph finds no OpenGL (offscreen without a
    // display): that is said instead.
    const QString asked = QQuickWindow::sceneGraphBackend().isEmpty() ? qEnvironmentVariable("QT_QUICK_BACKEND")
                                                                       : QQuickWindow::sceneGraphBackend();
    if (asked.isEmpty()) {
        QOpenGLContext probe;
        if (!probe.create())
            return QString();
    }
    QQuickWindow window;
    window.resize(64, 64);
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
    window.show();
    uiBenchWaitFor([&drawn] { return drawn; }, 10000, 5);
    const QSGRendererInterface *renderer = window.rendererInterface();
    if (!drawn || !renderer)
        return QStringLiteral("unknown (no frame drawn)");
    switch (renderer->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("opengl");
    default:
        return QStringLiteral("other (%1)").arg(int(renderer->graphicsApi()));
    }
}
} // namespace

int main(int argc, char **argv)
{
    bench::takeShortOption(argc, argv);
    takeSceneGraphOption(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program sets no scene graph of its own: Qt's default (OpenGL where the platform has it).
    if (uiBenchProgramSceneGraph())
        qunsetenv("QT_QUICK_BACKEND");
    else if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir data;
    if (qEnvironmentVariableIsEmpty("LMV_BENCH_KEEP_DATA_HOME"))
        qputenv("XDG_DATA_HOME", QDir(data.path()).absolutePath().toUtf8());

    // The report groups load the web engine, which lays out only the program's own pages here: as
    // the tests run it (the machines run the benchmark as root, where its sandbox cannot start).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::stable_sort(groups().begin(), groups().end(), [](const Group &a, const Group &b) {
        return a.order != b.order ? a.order < b.order : a.name < b.name;
    });

    const QString sceneGraph = sceneGraphDrawing();
    if (sceneGraph.isEmpty()) {
        std::printf("scene graph: none: the program's own (OpenGL) cannot start on platform %s; give it a display "
                    "(QT_QPA_PLATFORM=xcb, Xvfb too)\n",
                    qPrintable(QGuiApplication::platformName()));
        bench::notMeasured("every figure (no scene graph)");
        return bench::finish(QStringList());
    }
    std::printf("scene graph: %s (%s), platform %s\n", qPrintable(sceneGraph),
                uiBenchProgramSceneGraph() ? "the program's own, as asked" : "the benchmark's default",
                qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);

    // Names on the command line run only those groups (e.g. "bench_ui overlays").
    const QStringList only = app.arguments().mid(1);
    QStringList missed;
    for (const Group &group : groups()) {
        if (!only.isEmpty() && !only.contains(group.name))
            continue;
        const QList<UiFigure> figures = group.function();
        for (const UiFigure &f : figures) {
            if (f.target.isEmpty())
                std::printf("%s: %.3f %s\n", qPrintable(f.name), f.value, qPrintable(f.unit));
            else
                std::printf("%s: %.3f %s (target %s)\n", qPrintable(f.name), f.value, qPrintable(f.unit),
                            qPrintable(f.target));
            std::fflush(stdout);
            bench::check(f.name.toStdString(), f.value, f.signedValue);
            if (f.hasTarget && !f.met)
                missed << f.name;
        }
    }
    for (const QString &name : only)
        if (std::none_of(groups().cbegin(), groups().cend(), [&](const Group &g) { return g.name == name; }))
            bench::notMeasured(name.toStdString() + " (no such group)");
    // Ends as the program does: through the event loop, so that what waits for the end (a report's
    // web view, deferred deletions) goes while the application object is whole.
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    app.exec();
    return bench::finish(missed);
}
