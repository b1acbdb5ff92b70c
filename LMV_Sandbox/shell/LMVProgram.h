#pragma once

#include <QSize>
#include <QString>

class LMVInit;
class QApplication;
class QTranslator;

// The program's start-up, split at the application object: the display scale must be in the
// environment before it exists, everything else needs it.
namespace program {

struct ScreenFacts {
    QSize size;
    bool lowResolution = false;
    double scaleFactor = 1.0;
};

// Probes the primary screen and sets QT_SCALE_FACTOR for the whole process.
ScreenFacts prepareProcess();

// Makes the data folder when it is missing and checks that it can be written; when it cannot, says
// why on the error stream and in a message box, and answers false (the start ends with -1).
bool openDataFolder(const QString &path);

// Data folder, log, font, style sheet, translation, QML engine and its names, singletons, splash,
// modules, plug-ins and the main window. 0 when the event loop may run; -1 when the data folder
// cannot be made, storage::kArchiveInUseExitCode when another program holds it (nothing else is
// then started, and no log is written).
int start(QApplication &app, LMVInit &lmvInit, QTranslator &translator, const ScreenFacts &screen);

} // namespace program
