// The FMD plug-in loaded by the program's plug-in manager from the program's folder
// (ModuleManagerTest.cpp): it is listed, recorded in the archive, publishes "FMD", enters its
// friendly names and serves its dashboard icon; and it creates FMD studies.

#include "ModuleManagerTest.h"

ManagedModule managedModule()
{
    return {QStringLiteral(LMV_TESMIRA_PLUGIN_FILE),
            QStringLiteral("Tesmira"),
            QStringLiteral("Tesmira_4"),
            QStringLiteral("{28bce87a-3526-4d5a-8524-e7fa3f0a763e}"),
            QStringLiteral("FMD"),
            {{QStringLiteral("Tesmira"), QStringLiteral("Tesmira")},
             {QStringLiteral("Vasodilation"), QStringLiteral("Vasodilation")}}};
}
