// The carotid screens' tests: the real plug-in object as "CAR", registered as the program's plug-in
// manager does, so that the screens measure with the module's own code and resources; and the
// library's preset store as "presetManager", as the program publishes it; the module's icon in
// the status bar, as the program's plug-in manager gives it.
#include "OrvellaScreenSetup.h"
#include "../common/PluginIcons.h"

#include "LMVOrvella.h"
#include "PresetManager.h"

#include <QQmlContext>
#include <QQmlEngine>

LMVOrvella *orvellaScreenSetup(QQmlEngine *engine)
{
    // One plug-in for all the engines of the run, as the program has one.
    static LMVOrvella *plugin = new LMVOrvella;
    QQmlContext *context = engine->rootContext();
    plugin->registerProperties(context);
    auto *presets = new PresetManager(engine);
    presets->loadPresets();
    context->setContextProperty(QStringLiteral("presetManager"), presets);
    // Where the picture cases save their pictures (scripts/show_pressure_editors.sh); "" in tests.
    context->setContextProperty(QStringLiteral("shotFolder"), qEnvironmentVariable("LMV_REVIEW_SHOTS"));
    engine->addImageProvider(QStringLiteral("plugins"), new PluginIcons(plugin));
    return plugin;
}

#ifndef LMV_SCREEN_SETUP_EXTENDED
void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    orvellaScreenSetup(engine);
}
#endif
