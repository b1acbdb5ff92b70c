// lmv_qmlshot <file.qml> [<out.png>] [--wait <ms>] [--size <w>x<h>] [--arg <text>]
// Shows a QML page in a real window with the library registered as the program does (and the
// shell's stand-ins of the QML tests), waits, saves the window's picture and quits. Without an
// output file the page ends the program itself (Qt.quit()). Used by the screen scripts under
// scripts/ (gallery, icons) with xvfb-run; never by the tests, and never with the user's data
// folder: the scripts point XDG_DATA_HOME to a throw-away folder.

#include "QmlTestStandIns.h"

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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "QML page");
    parser.addPositionalArgument("out", "PNG to write");
    parser.addOption({"wait", "Milliseconds before the picture", "ms", "1500"});
    parser.addOption({"size", "Window size", "WxH", ""});
    parser.addOption({"arg", "Text given to the page as shotArgument", "text", ""});
    parser.addHelpOption();
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        parser.showHelp(2);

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
        QTimer::singleShot(parser.value("wait").toInt(), &app, [&view, out]() {
            const QImage image = view.grabWindow();
            const bool ok = !image.isNull() && image.save(out);
            std::fprintf(stderr, "%s %s (%s, graphics: %d)\n", ok ? "wrote" : "could not write",
                         qPrintable(out), qPrintable(QGuiApplication::platformName()),
                         int(view.rendererInterface()->graphicsApi()));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    const int rc = app.exec();
    storage::closeDatabase();
    return rc;
}
