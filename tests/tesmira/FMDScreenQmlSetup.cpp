// The FMD screens' Qt Quick tests get the real plug-in object as "FMD", as the program's plug-in
// manager registers it.
#include "LMVTesmira.h"

#include <QQmlContext>
#include <QQmlEngine>

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    auto *plugin = new LMVTesmira(engine);
    plugin->registerProperties(engine->rootContext());
}
