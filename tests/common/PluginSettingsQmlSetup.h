#pragma once

// The set-up of a module's settings page test in Qt Quick Test: the real plug-in object under its
// context name, the shared library's "LMVCommon" components, the plug-in manager's image provider
// "plugins" and whatever stand-ins the test adds, with an operator logged in who may edit settings;
// any QML warning fails the run. Each test program
// defines the two functions below and ends with
//   QUICK_TEST_MAIN_WITH_SETUP(<name>, PluginSettingsQmlSetup)

#include "LoggedOperator.h"

#include <QObject>

class LMVPluginInterface;
class QQmlContext;
class QQmlEngine;

// The module's plug-in object, owned by the set-up.
LMVPluginInterface* createSettingsPlugin(QObject* owner);
// Stand-ins for what the shell provides at run time, owned by `owner`.
void addSettingsStandIns(QQmlContext* context, QObject* owner);

class PluginSettingsQmlSetup : public QObject
{
    Q_OBJECT
public:
    PluginSettingsQmlSetup();

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    LoggedOperator m_login;
    LMVPluginInterface* m_plugin = nullptr;
};
