#pragma once

#include "lmvframegrabber_global.h"

#include <QLibrary>
#include <QString>

// The capture vendor's optional run-time library. It is looked up by name and its four entry
// points resolved; nothing else relies on it, so a missing library only gives log lines.
class LMV_FRAMEGRABBER_EXPORT VendorLibrary
{
public:
    static constexpr const char *DefaultName = "frmgrab";

    // Loads the library (a name the loader searches, or a path) and resolves the entry points
    // in order, stopping at the first missing one.
    explicit VendorLibrary(const QString &name = QString::fromLatin1(DefaultName));

    // True only when the library loaded and all four entry points were found.
    bool isAvailable() const { return m_available; }

    using Function = void (*)();
    Function openAll = nullptr;     // FrmGrabLocal_OpenAll
    Function close = nullptr;       // FrmGrab_Close
    Function productName = nullptr; // FrmGrab_GetProductName
    Function getId = nullptr;       // FrmGrab_GetId

    // The library of the process, loaded on first use (the program's start-up).
    static const VendorLibrary &instance();

private:
    QLibrary m_library;
    bool m_available = false;
};
