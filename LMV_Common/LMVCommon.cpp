#include "LMVCommon.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVLog.h"
#include "LMVRegistration.h"

#include <QDebug>

namespace LMVCommon {

void init(QQmlContext *context)
{
    qDebug("LMVCommon::init()");
    storage::initFolders();
    storage::initDatabase();
    registerTypes(context);
    // The preset manager joins here, published as "presetManager" on the context.
}

void uninit()
{
    qDebug("LMVCommon::uninit()");
    storage::closeDatabase();
    storage::closeLog();
}

} // namespace LMVCommon
