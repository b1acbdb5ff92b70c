#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariant>

class QTranslator;

// The decisions of the program's start-up that do not need a running application, kept apart so
// that they can be checked one by one.
namespace startup {

// The primary screen's size in pixels, read before the application object exists (the scale
// factor must be in the environment by then). Asks the X server named by DISPLAY; without one
// (offscreen runs, no X) it answers the default full-HD size.
QSize probePrimaryScreen();
constexpr int kDefaultScreenWidth = 1920;
constexpr int kDefaultScreenHeight = 1080;

// Screens lower than 850 pixels get the compact main window.
bool isLowResolution(int screenHeight);
// max(1, height / 1080) as Qt reads it from QT_SCALE_FACTOR: six significant digits.
QByteArray scaleFactorText(int screenHeight);
double scaleFactor(int screenHeight);

struct LocaleChoice {
    QString name;     // such as "it_IT"
    QString language; // its first two letters
    bool skipped = false; // a Japanese system: no translation, English manual
};
LocaleChoice resolveLocale(const QString &systemLocaleName);

// Loads "<dir>/languages/lmv_<name>", else ".../lmv_<language>" (with the translator's own
// suffix and underscore fallbacks). The directory is the working directory in the program.
bool loadTranslation(QTranslator &translator, const LocaleChoice &locale, const QString &dir = QString());

// The splash picture: the partner edition's under KELDOR_LOGO, else the maker's (800 x 450, shown
// at half size).
QString splashPicture(const QVariant &keldorLogo);

// "manual/<language>/index.html" in the program's folder when it exists, else the English one
// (whether or not that exists).
QString manualPath(const QString &programDir, const QString &language);

// Makes the data folder when it is missing (with its parents) and checks that the program can read
// and write it. False with the reason for the user, naming the folder and what to do, when it
// cannot be made, something else is in its place, or it cannot be written (a read-only disk, no
// permission).
bool ensureDataFolder(const QString &path, QString *why);

} // namespace startup
