// The shell's names for its screens, with the real plug-in manager over the program's folder, so
// that the dashboard shows the modules the program would load.
#include "PictureProvider.h"
#include "PluginManager.h"
#include "ShellSupport.h"

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    ShellSupport::registerShell(context);
    context->setContextProperty(QStringLiteral("htmlManual"), QUrl::fromLocalFile(QStringLiteral("/nonexistent/manual/en/index.html")));
    const QString folder = QFileInfo(QStringLiteral(LMV_ORVELLA_PLUGIN_FILE)).absolutePath();
    auto *manager = new PluginManager(engine, context, folder);
    manager->setParent(nullptr); // the engine takes the provider
    engine->addImageProvider(QStringLiteral("plugins"), manager);
    if (!engine->imageProvider(QStringLiteral("provider")))
        engine->addImageProvider(QStringLiteral("provider"), PictureProvider::pictureProvider());
}
