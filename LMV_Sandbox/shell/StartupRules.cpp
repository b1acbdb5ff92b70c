#include "StartupRules.h"

#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <dlfcn.h>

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
    auto open = reinterpret_cast<OpenDisplay>(dlsym(xlib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(xlib, "XCloseDisplay"));
    auto screenOf = reinterpret_cast<DefaultScreen>(dlsym(xlib, "XDefaultScreen"));
    auto widthOf = reinterpret_cast<DisplayDimension>(dlsym(xlib, "XDisplayWidth"));
    auto heightOf = reinterpret_cast<DisplayDimension>(dlsym(xlib, "XDisplayHeight"));
    QSize size;
    if (open && close && screenOf && widthOf && heightOf) {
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
    return std::max(1.0, screenHeight / 1080.0);
}

QByteArray scaleFactorText(int screenHeight)
{
    return QByteArray::number(scaleFactor(screenHeight), 'g', 6);
}

LocaleChoice resolveLocale(const QString &systemLocaleName)
{
    LocaleChoice choice{systemLocaleName, systemLocaleName.left(2), false};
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

} // namespace startup
