#include "LMVCommon.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVLog.h"
#include "LMVRegistration.h"
#include "PresetManager.h"
#include "StartupRecovery.h"
#include "StudyDocument.h"

#include <QDebug>
#include <QQmlContext>

namespace LMVCommon {

void init(QQmlContext *context)
{
    qDebug("LMVCommon::init()");
    storage::initFolders();
    // What a program that ended in the middle of a write left is settled only by the program that
    // holds the data folder, which the archive's opening takes.
    if (storage::initDatabase()) {
        const StartupRecovery::Report recovery = StartupRecovery::run();
        if (!recovery.notice().isEmpty())
            storage::showStartupNotice(recovery.notice());
    }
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
    // A document save under way finishes first: its data file is waited for and its rows
    // committed while the archive is still open.
    StudyDocument::finishBackgroundSaves();
    storage::closeDatabase();
    storage::closeLog();
}

} // namespace LMVCommon
