#pragma once

#include <QObject>

class QQmlApplicationEngine;
class QQmlContext;

// Starts the modules of the program and stops them when the application is about to quit.
class LMVInit : public QObject
{
    Q_OBJECT

public:
    explicit LMVInit(QObject *parent = nullptr);

    void initAllModules(QQmlContext *context, QQmlApplicationEngine *pEngine);
    QQmlApplicationEngine *engine() const { return m_engine; }

public slots:
    void uninitAllModules();

private:
    QQmlApplicationEngine *m_engine = nullptr;
};
