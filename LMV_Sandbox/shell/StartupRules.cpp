/*
 * Works out, before the application object exists, the screen size and scale, the locale and its
 * translation file, the splash and manual paths, and whether the data folder can be used. The
 * functions keep no state between calls, so their results are passed on as arguments: a screen
 * height goes into the scale and low-resolution rules, and a resolved locale into the translation
 * loader. Missing screens and manuals fall back to defaults, while a data folder that cannot be
 * used gives false and a message for the user.
 */
#include "StartupRules.h"

#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace startup {

namespace {

// Xlib is opened at run time: the program neither links X nor needs it without a display.
QSize askXServer(const QByteArray &display)
{
    void *xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xlib)
        return QSize();
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using DefaultScreen = int (*)(void *);
    using DisplayDimension = int (*)(void *, int);
    // dlsym gives null for a missing symbol, so all five pointers are checked before the first
    // call. They are valid only until dlclose.
    auto open = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
    auto screenOf = reinterpret_cast<DefaultScreen>(dlsym(xlib, "XDefaultScreen"));
    auto widthOf = reinterpret_cast<DisplayDimension>(dlsym(xlib, "XDisplayWidth"));
    auto heightOf = reinterpret_cast<DisplayDimension>(dlsym(xlib, "XDisplayHeight"));
    QSize size;
    if (open && close && screenOf && widthOf && heightOf) {
        // With no reachable server the open gives null and size stays -1 x -1, which the caller
        // takes as no answer.
        if (void *dpy = open(display.constData())) {
            const int screen = screenOf(dpy);
            size = QSize(widthOf(dpy, screen), heightOf(dpy, screen));
            close(dpy);
        }
    }
    dlclose(xlib);
    return size;
}

} // namespace

QSize probePrimaryScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // An unset platform counts as xcb. Another one, such as "offscreen", skips the X server even
    // when DISPLAY is set.
    if (!display.isEmpty() && (platform.isEmpty() || platform.startsWith("xcb"))) {
        const QSize size = askXServer(display);
        if (size.width() > 0 && size.height() > 0)
            return size;
    }
    return QSize(kDefaultScreenWidth, kDefaultScreenHeight);
}

bool isLowResolution(int screenHeight)
{
    return screenHeight < 850;
}

double scaleFactor(int screenHeight)
{
    // Low screens are never scaled down: 768 rows give 1.0, 1440 give 1.333.
    return std::max(1.0, screenHeight / 1080.0);
}

QByteArray scaleFactorText(int screenHeight)
{
    return QByteArray::number(scaleFactor(screenHeight), 'g', 6);
}

LocaleChoice resolveLocale(const QString &systemLocaleName)
{
    LocaleChoice choice{systemLocaleName, systemLocaleName.left(2), false};
    // Both fields are replaced because loadTranslation tries the name first and then the language;
    // "ja" left in either could still load a file.
    if (choice.language == QLatin1String("ja")) {
        choice.name = QStringLiteral("xx_XX");
        choice.language = QStringLiteral("xx");
        choice.skipped = true;
    }
    return choice;
}

bool loadTranslation(QTranslator &translator, const LocaleChoice &locale, const QString &dir)
{
    const QString prefix = QStringLiteral("languages/lmv_");
    const QString base = dir.isEmpty() ? QString() : QDir(dir).absolutePath() + QLatin1Char('/');
    return translator.load(base + prefix + locale.name) || translator.load(base + prefix + locale.language);
}

QString splashPicture(const QVariant &keldorLogo)
{
    return keldorLogo == QVariant(false) ? QStringLiteral(":/images/splash_brivane.png")
                                         : QStringLiteral(":/images/splash_keldor.png");
}

QString manualPath(const QString &programDir, const QString &language)
{
    const QString pattern = QStringLiteral("manual/%1/index.html");
    const QDir dir(programDir);
    const QString own = dir.absoluteFilePath(pattern.arg(language));
    if (QFileInfo::exists(own))
        return own;
    return dir.absoluteFilePath(pattern.arg(QStringLiteral("en")));
}

namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// mkdir -p, keeping the reason of the first folder that cannot be made.
bool makePath(const QString &path, int *error)
{
    // An absolute path without ".." lets the loop rebuild it from the root: "/a/b/../c" becomes
    // "/a", then "/a/c".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString built;
    for (const QString &part : parts) {
        built += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(built);
        // EEXIST lets existing parents pass. It also comes back for a plain file, so the caller
        // still has to check that the result is a folder.
        if (::mkdir(name.constData(), 0777) == 0 || errno == EEXIST)
            continue;
        *error = errno;
        return false;
    }
    return true;
}

} // namespace

bool ensureDataFolder(const QString &path, QString *why)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // stat follows a link and lstat does not, so this pair finds a link without a target. It must
    // run before the creation below, where mkdir would answer EEXIST for the link and makePath
    // would count it as made.
    if (::stat(name.constData(), &st) != 0 && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        *why = QObject::tr("The data folder %1 is a link to %2, which is not there (a disk that is not connected?). "
                           "Connect it, or remove the link, then start again.")
                   .arg(shown, QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()));
        return false;
    }
    if (::stat(name.constData(), &st) != 0) {
        int error = errno;
        // Only a missing path is created; other failures, such as a parent that may not be
        // searched, are reported as they are.
        if (error == ENOENT) {
            qDebug("Initializing application data...");
            // The error is cleared only when the new folder can also be read back, which fills st
            // for the folder test below.
            if (makePath(path, &error) && ::stat(name.constData(), &st) == 0)
                error = 0;
        }
        if (error != 0) {
            *why = QObject::tr("The data folder %1 does not exist and cannot be made (%2). Check that its parent "
                               "folder exists and can be written, then start again.")
                       .arg(shown, errorText(error));
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QObject::tr("The data folder %1 cannot be made: something that is not a folder is in its place. Move "
                           "it away, then start again.")
                   .arg(shown);
        return false;
    }
    // Working inside a folder needs the search permission (X_OK) besides reading and writing.
    if (::access(name.constData(), R_OK | W_OK | X_OK) != 0) {
        *why = QObject::tr("The data folder %1 cannot be written (%2). Make it writable for your user (or move the "
                           "data to a disk that can be written), then start again.")
                   .arg(shown, errorText(errno));
        return false;
    }
    return true;
}

} // namespace startup
