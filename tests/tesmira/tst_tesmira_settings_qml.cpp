// The FMD settings page in Qt Quick Test (PluginSettingsQmlSetup), with the real plug-in object as
// "FMD" and stand-ins for what the shell provides at run time: the image provider "plugins" and,
// in the test file, the settings screen's "confirmDeleteDialog". Any QML warning fails the run.

#include "LMVTesmira.h"
#include "PluginSettingsQmlSetup.h"

#include <QtQuickTest>

LMVPluginInterface* createSettingsPlugin(QObject* owner)
{
    return new LMVTesmira(owner);
}

void addSettingsStandIns(QQmlContext*, QObject*) {}

QUICK_TEST_MAIN_WITH_SETUP(tst_tesmira_settings_qml, PluginSettingsQmlSetup)
