/*
 * Loads an optional library at run time and resolves its entry points into function pointers. Any
 * failure is logged and ends the set-up, leaving the object marked unavailable.
 */
#include "VendorLibrary.h"

#include <QDebug>

VendorLibrary::VendorLibrary(const QString &name) : m_library(name)
{
    if (!m_library.load()) {
        qDebug() << "Error loading frmgrab library" << m_library.errorString();
        return;
    }
    struct Entry {
        const char *symbol;
        Function *target;
    };
    const Entry entries[] = {{"FrmGrabLocal_OpenAll", &openAll},
                             {"FrmGrab_Close", &close},
                             {"FrmGrab_GetProductName", &productName},
                             {"FrmGrab_GetId", &getId}};
    for (const Entry &e : entries) {
        *e.target = reinterpret_cast<Function>(m_library.resolve(e.symbol));
        // Pointers found before a missing symbol stay set, so isAvailable() is the test to use,
        // not a single pointer.
        if (!*e.target) {
            qDebug().noquote() << QStringLiteral("Unable to find symbol %1 in dynamic library frmgrab")
                                      .arg(QLatin1String(e.symbol));
            return;
        }
    }
    m_available = true;
}

const VendorLibrary &VendorLibrary::instance()
{
    // Built on the first call only, so a failed load is not tried again.
    static const VendorLibrary library;
    return library;
}
