#include "LMVInit.h"

#include "AuthenticationManager.h"
#include "FrameGrabber.h"
#include "LMVCommon.h"
#include "SettingsManager.h"

#include <QDebug>
#include <QQmlApplicationEngine>

LMVInit::LMVInit(QObject *parent)
    : QObject(parent)
{
}

void LMVInit::initAllModules(QQmlContext *context, QQmlApplicationEngine *pEngine)
{
    LMVCommon::init(context);
    FrameGrabber::init(context);
    m_engine = pEngine;
}

void LMVInit::uninitAllModules()
{
    // The engine goes first: every QML object still bound to the archive dies before it closes.
    delete m_engine;
    m_engine = nullptr;
    LMVCommon::uninit();
    FrameGrabber::uninit();
    AuthenticationManager::uninit();
    SettingsManager::uninit();
    qDebug("uninitAllModules DONE");
}
