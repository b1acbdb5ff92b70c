#pragma once

// A muted QtAV player item made in a QML engine, for tests that hand a player to a processor;
// null (with the component's errors logged) when QtAV's QML module is missing.

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

inline QObject *makePlayerItem(QQmlEngine &engine)
{
    QQmlComponent c(&engine);
    c.setData("import QtAV 1.7\nAVPlayer { muted: true }\n", QUrl());
    QObject *item = c.create();
    if (!item)
        qWarning() << c.errorString();
    return item;
}
