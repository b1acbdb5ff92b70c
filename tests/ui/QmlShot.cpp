// lmv_qmlshot <file.qml> [<out.png>] [--wait <ms>] [--size <w>x<h>] [--arg <text>] [--test-camera]
// Shows a QML page in a real window with the library registered as the program does (and the
// shell's stand-ins of the QML tests), waits from its first rendered frame, saves the window's
// picture and quits. Without an output file the page ends the program itself (Qt.quit()), or the
// script that started it does. With --test-camera every camera opened shows a test card
// (camera/TestCardCamera.h). Used by the screen scripts under
// scripts/ (gallery, icons) with xvfb-run; never by the tests, and never with the user's data
// folder: the scripts point XDG_DATA_HOME to a throw-away folder.

#include "QmlTestStandIns.h"
#include "camera/TestCardCamera.h"

#include "AuthenticationManager.h"
#include "FrameGrabber.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "StringsManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "QML page");
    parser.addPositionalArgument("out", "PNG to write");
    parser.addOption({"wait", "Milliseconds before the picture", "ms", "1500"});
    parser.addOption({"size", "Window size", "WxH", ""});
    parser.addOption({"arg", "Text given to the page as shotArgument", "text", ""});
    parser.addOption({"test-camera", "Cameras show a test card"});
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        parser.showHelp(2);

    if (parser.isSet("test-camera"))
        LiveCamera::setFactory([](const QString &) { return testCardCamera(); });

    StringsManager::init(&app, nullptr);
    SettingsManager::init(&app, nullptr);
    ProfilingManager::init(&app, nullptr);
    AuthenticationManager::init(&app, nullptr);
    storage::initFolders();
    storage::initDatabase();

    QQuickView view;
    QQmlEngine *engine = view.engine();
    QObject::connect(engine, &QQmlEngine::quit, &app, &QCoreApplication::quit);
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("settingsManager"), settingsManager());
    context->setContextProperty(QStringLiteral("stringsManager"), stringsManager());
    context->setContextProperty(QStringLiteral("profilingManager"), profilingManager());
    context->setContextProperty(QStringLiteral("authenticationManager"), authenticationManager());
    context->setContextProperty(QStringLiteral("shotArgument"), parser.value("arg"));
    LMVCommon::registerTypes(context);
    FrameGrabber::init(context);
    auto *standIns = new QmlTestStandIns(engine);

    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl::fromUserInput(args.at(0), QDir::currentPath(), QUrl::AssumeLocalFile));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    const QString size = parser.value("size");
    if (!size.isEmpty()) {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
    }
    view.show();
    standIns->attachTo(&view);

    if (args.size() > 1) {
        const QString out = args.at(1);
        const int wait = parser.value("wait").toInt();
        // Counted from the first frame: a loaded machine can take seconds to draw it.
        auto first = std::make_shared<QMetaObject::Connection>();
        *first = QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&view, out, wait, first]() {
            QObject::disconnect(*first);
            QTimer::singleShot(wait, qApp, [&view, out]() {
                const QImage image = view.grabWindow();
                const bool ok = !image.isNull() && image.save(out);
                std::fprintf(stderr, "%s %s (%s, graphics: %d)\n", ok ? "wrote" : "could not write",
                             qPrintable(out), qPrintable(QGuiApplication::platformName()),
                             int(view.rendererInterface()->graphicsApi()));
                QCoreApplication::exit(ok ? 0 : 1);
            });
        });
    }
    const int rc = app.exec();
    storage::closeDatabase();
    return rc;
}
