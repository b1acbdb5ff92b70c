#include "AuthenticationManager.h"
#include "LMVInit.h"

#include "LMVFolders.h"
#include "LMVLog.h"
#include "PictureProvider.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "StringsManager.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSocketNotifier>
#include <QUrl>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT quit through the event loop, so that the archive is closed and backed up
// and the log is closed as on a normal quit.
void quitOnTerminationSignals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier]() {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool ensureDataFolder(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        qDebug("Initializing application data...");
        if (!QDir().mkpath(path))
            return false;
    }
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isWritable();
}

const char *const kSystemTagNames[] = {
    QT_TRANSLATE_NOOP("QObject", "Anterior Left"),   QT_TRANSLATE_NOOP("QObject", "Anterior Right"),
    QT_TRANSLATE_NOOP("QObject", "Posterior Left"),  QT_TRANSLATE_NOOP("QObject", "Posterior Right"),
    QT_TRANSLATE_NOOP("QObject", "Lateral Left"),    QT_TRANSLATE_NOOP("QObject", "Lateral Right"),
};

} // namespace

int main(int argc, char *argv[])
{
    // PDF reports are laid out by the web engine: it shares OpenGL contexts with the application
    // (set before the application object exists) and cannot start its sandbox as root.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    quitOnTerminationSignals(&app);
    LMVInit lmvInit(&app);

    const QString dataFolder = storage::appDataLocation();
    if (!ensureDataFolder(dataFolder)) {
        qCritical().noquote() << "Unable to access application data directory: " + dataFolder;
        return -1;
    }
    storage::initLog();
    qDebug() << "LUMEVIA VERSION " << SettingsManager::softwareVersion() << " - RELEASED ON "
             << SettingsManager::softwareReleaseDate().toString() << " - ";

    auto *engine = new QQmlApplicationEngine;
    QQmlContext *context = engine->rootContext();

    StringsManager::init(&app, context);
    for (const char *name : kSystemTagNames)
        stringsManager()->addConversionEntry(QString::fromLatin1(name), QObject::tr(name));
    SettingsManager::init(&app, context);
    ProfilingManager::init(&app, context);
    AuthenticationManager::init(&app, context);
    // The engine owns the provider and deletes it with itself.
    engine->addImageProvider(QStringLiteral("provider"), PictureProvider::pictureProvider());

    lmvInit.initAllModules(context, engine);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &lmvInit, &LMVInit::uninitAllModules);

    engine->load(QUrl(QStringLiteral("qrc:///qml/main.qml")));
    return app.exec();
}
