/*
 * Brings the program up in two halves around the QApplication object: the screen's height first
 * fixes the display scale, then start() builds everything else in one fixed order. The data folder
 * and its lock come before the log, the translator before the names that are translated once and
 * kept, and the singletons, modules and plug-ins before main.qml is loaded. The engine made here
 * is handed to LMVInit, which deletes it when the application is about to quit.
 */
#include "LMVProgram.h"

#include "ArchiveLock.h"
#include "AuthenticationManager.h"
#include "FileDialogFit.h"
#include "WindowFit.h"
#include "LMVFolders.h"
#include "LMVInit.h"
#include "LMVLog.h"
#include "PictureProvider.h"
#include "PluginManager.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "ShellSupport.h"
#include "StartupRules.h"
#include "StringsManager.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QLoggingCategory>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSplashScreen>
#include <QSysInfo>
#include <QTranslator>
#include <QUrl>

namespace program {

namespace {

// The macro only marks the texts for translation; start() looks them up with QObject::tr(), so the
// context here must stay "QObject" or the lookup misses them.
const char *const kSystemTagNames[] = {
    QT_TRANSLATE_NOOP("QObject", "Anterior Left"),   QT_TRANSLATE_NOOP("QObject", "Anterior Right"),
    QT_TRANSLATE_NOOP("QObject", "Posterior Left"),  QT_TRANSLATE_NOOP("QObject", "Posterior Right"),
    QT_TRANSLATE_NOOP("QObject", "Lateral Left"),    QT_TRANSLATE_NOOP("QObject", "Lateral Right"),
};

} // namespace

// The height alone decides the low-resolution flag and the scale; the width is kept for the log
// line in start().
ScreenFacts prepareProcess()
{
    ScreenFacts facts;
    facts.size = startup::probePrimaryScreen();
    facts.lowResolution = startup::isLowResolution(facts.size.height());
    facts.scaleFactor = startup::scaleFactor(facts.size.height());
    qputenv("QT_SCALE_FACTOR", startup::scaleFactorText(facts.size.height()));
    return facts;
}

bool openDataFolder(const QString &path)
{
    QString why;
    if (startup::ensureDataFolder(path, &why))
        return true;
    qCritical().noquote() << "Unable to access application data directory: " + path << "-" << why;
    // start() installs its translator only after this check, so these texts appear untranslated
    // there.
    storage::showStartMessage(true, QObject::tr("Data folder"), QObject::tr("The program cannot use its data folder."),
                              why);
    return false;
}

int start(QApplication &app, LMVInit &lmvInit, QTranslator &translator, const ScreenFacts &screen)
{
    // With glibc this caps the number of malloc arenas, and an arena that already exists is not
    // taken back, so it has to run before further threads start.
    ShellSupport::limitHeldMemory();
    QLoggingCategory::setFilterRules(QStringLiteral("qt.scenegraph.general=true"));

    if (!openDataFolder(storage::appDataLocation()))
        return -1;
    // One program per data folder: a second start leaves before it writes anything there (not even
    // its log, whose rotation would delete the first program's older logs).
    QString inUse;
    if (!storage::ArchiveLock::acquire(&inUse)) {
        storage::showArchiveInUse(inUse);
        return storage::kArchiveInUseExitCode;
    }
    storage::initLog();
    qDebug() << "LUMEVIA VERSION " << SettingsManager::softwareVersion() << " - RELEASED ON "
             << SettingsManager::softwareReleaseDate().toString() << " - ";
    qDebug() << "Running on" << QSysInfo::prettyProductName() << "   OS code:" << QSysInfo::kernelVersion()
             << "   CPU:" << QSysInfo::currentCpuArchitecture();
    qDebug() << "Screen size:" << screen.size.width() << screen.size.height() << " - Scale factor:" << screen.scaleFactor;

    QFont font(QStringLiteral("Arial"));
    // A size in pixels follows QT_SCALE_FACTOR but not the screen's DPI, so text and layout grow
    // together.
    font.setPixelSize(14);
    QApplication::setFont(font);
    // The file dialogs of the screens (Qt's widget dialog here) fit the screen and leave no list behind.
    FileDialogFit::installOn(&app);
    // So do its own windows, on a screen with panels too.
    WindowFit::installOn(&app);
    app.setStyleSheet(QStringLiteral("QToolTip { color: #000000; background-color: #57A6DD; border: 1px solid white; }"));
    // setStyleSheet() replaces the whole sheet, so the tooltip rule is read back and extended. The
    // 5 is Qt's TextSelectableByMouse (1) plus LinksAccessibleByMouse (4).
    app.setStyleSheet(app.styleSheet() + QStringLiteral("QMessageBox { messagebox-text-interaction-flags: 5; }"));

    const startup::LocaleChoice locale = startup::resolveLocale(QLocale::system().name());
    if (locale.skipped)
        qDebug() << "Skipped Japanese localization" << QLocale::system().name();
    if (startup::loadTranslation(translator, locale))
        qDebug() << "Localization found for" << locale.name;
    else
        qDebug() << "No localization found for" << locale.name;
    // Installed even when loading failed: an empty translator finds nothing and the source texts
    // show. Qt keeps only the pointer, so the caller's translator must outlive its use.
    QCoreApplication::installTranslator(&translator);

    // It has no parent: lmvInit receives the pointer below and deletes the engine on aboutToQuit.
    auto *engine = new QQmlApplicationEngine;
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("htmlManual"),
                                QUrl::fromLocalFile(startup::manualPath(QCoreApplication::applicationDirPath(), locale.language)));

    StringsManager::init(&app, context);
    // Needs the translator installed above, because the translated text is stored at once; a name
    // without a translation maps to itself.
    for (const char *name : kSystemTagNames)
        stringsManager()->addConversionEntry(QString::fromLatin1(name), QObject::tr(name));
    SettingsManager::init(&app, context);
    ProfilingManager::init(&app, context);
    AuthenticationManager::init(&app, context);
    // Only ever switched on here; a screen of normal height leaves the setting as it was.
    if (screen.lowResolution)
        settingsManager()->setLowResMonitor(true);

    QPixmap picture(startup::splashPicture(settingsManager()->getConfigSettingValue(QStringLiteral("KELDOR_LOGO"))));
    // Two picture pixels per logical pixel: an 800x600 picture covers 400x300 on the splash.
    picture.setDevicePixelRatio(2);
    // Closed below once the main window is loaded, and deleted by the event loop as it closes.
    auto *splash = new QSplashScreen(picture);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();

    // The engine owns both image providers and deletes them with itself.
    engine->addImageProvider(QStringLiteral("provider"), PictureProvider::pictureProvider());
    lmvInit.initAllModules(context, engine);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &lmvInit, &LMVInit::uninitAllModules);

    // The constructor already loads the plug-ins, which need the archive database and the strings
    // manager. The application is its QObject parent too, but the engine goes first at quit, and a
    // deleted child leaves its parent's list, so it is deleted once.
    auto *plugins = new PluginManager(&app, context);
    engine->addImageProvider(QStringLiteral("plugins"), plugins);
    ShellSupport::registerShell(context);

    engine->load(QUrl(QStringLiteral("qrc:///qml/main.qml")));
    // With no widget to wait for, finish() closes the splash at once.
    splash->finish(nullptr);
    return 0;
}

} // namespace program
