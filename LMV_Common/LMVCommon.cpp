#include "LMVCommon.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVLog.h"
#include "LMVRegistration.h"
#include "PresetManager.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QQmlContext>

namespace LMVCommon {

void init(QQmlContext *context)
{
    qDebug("LMVCommon::init()");
    storage::initFolders();
    storage::initDatabase();
    StudyEntity::checkStoredFiles();
    registerTypes(context);
    // The preset store lives with the root context; value types are registered by now, so presets
    // holding regions read back.
    if (context) {
        auto *presets = new PresetManager(context);
        presets->loadPresets();
        context->setContextProperty(QStringLiteral("presetManager"), presets);
    }
}

void uninit()
{
    qDebug("LMVCommon::uninit()");
    storage::closeDatabase();
    storage::closeLog();
}

} // namespace LMVCommon
