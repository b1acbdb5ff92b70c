// The carotid plug-in loaded by the program's plug-in manager from the program's folder
// (ModuleManagerTest.cpp): it is listed, recorded in the archive, publishes "CAR", enters its
// friendly names and serves its dashboard icon; and it creates carotid studies.

#include "ModuleManagerTest.h"

ManagedModule managedModule()
{
    return {QStringLiteral(LMV_ORVELLA_PLUGIN_FILE),
            QStringLiteral("Orvella"),
            QStringLiteral("Orvella_4"),
            QStringLiteral("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}"),
            QStringLiteral("CAR"),
            {{QStringLiteral("Orvella"), QStringLiteral("Orvella")},
             {QStringLiteral("StiffnessAndIMT"), QStringLiteral("Stiffness and IMT")},
             {QStringLiteral("SingleImage"), QStringLiteral("Single Image")}}};
}
