/*
 * Prepares each QML engine of a Qt Quick Test run for a settings page and counts QML warnings
 * through a message handler. The constructor creates the plug-in and installs the handler, the
 * slots are called by Qt Quick Test as the run proceeds, and cleanupTestCase() turns a non-zero
 * count into a failed run.
 */
#include "PluginSettingsQmlSetup.h"
#include "PluginIcons.h"

#include "LMVFolders.h"
#include "LMVPluginInterface.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;
int qmlWarnings = 0;

void countQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        // One sign is enough: the category, the source file, or a position in the text such as
        // "Settings.qml:12".
        const bool fromQml = (context.category && QByteArray(context.category).startsWith("qml"))
                             || (context.file && QByteArray(context.file).endsWith(".qml"))
                             || message.contains(QLatin1String(".qml:"));
        if (fromQml)
            ++qmlWarnings;
    }
    previousHandler(type, context, message);
}

} // namespace

PluginSettingsQmlSetup::PluginSettingsQmlSetup()
    : m_plugin(createSettingsPlugin(this))
{
    previousHandler = qInstallMessageHandler(countQmlWarnings);
}

void PluginSettingsQmlSetup::applicationAvailable()
{
    QDir().mkpath(storage::appDataLocation());
}

void PluginSettingsQmlSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    // The shared library's "LMVCommon" components (the program's registration adds this path).
    engine->addImportPath(QStringLiteral("qrc:/imports"));
    m_plugin->registerProperties(engine->rootContext());
    addSettingsStandIns(engine->rootContext(), this);
    engine->addImageProvider(QStringLiteral("plugins"), new PluginIcons(m_plugin));
}

void PluginSettingsQmlSetup::cleanupTestCase()
{
    if (qmlWarnings) {
        std::fprintf(stderr, "FAIL: %d QML warning(s) while testing\n", qmlWarnings);
        std::fflush(stderr);
        // Ends the process at once with status 1, whatever the test results were; no destructors
        // or exit handlers run, hence the flush before it.
        std::_Exit(1);
    }
}
