#pragma once

// An analysis module loaded by the program's plug-in manager from the program's folder: it is
// listed, recorded in the archive, publishes its context name, enters its friendly names and serves
// its dashboard icon; and it creates studies of its own type. Each module's test program defines
// managedModule() and links ModuleManagerTest.cpp, which holds the test class and main().

#include <QList>
#include <QPair>
#include <QString>

struct ManagedModule {
    QString pluginFile;  // the built library, in the program's folder
    QString type;        // study and plug-in type
    QString code;
    QString uuid;
    QString contextName; // the name its object is published under in QML
    QList<QPair<QString, QString>> friendlyNames; // name, friendly name
};

ManagedModule managedModule();
