// Renders the carotid settings page in a real 1024 x 768 window, inside a frame like the shell's
// settings screen, and saves it as a PNG (PluginSettingsShot): scripts/render_orvella_settings.sh
// runs it under Xvfb. Not a test.
//   orvella_settings_shot <output.png> [graylevel]

#include "LMVOrvella.h"
#include "PluginSettingsShot.h"

#include <QGuiApplication>
#include <QQmlContext>

#include <cstdio>

class ConfigFlags : public QObject
{
    Q_OBJECT
public:
    bool grayLevel = false;
    Q_INVOKABLE QVariant getConfigSettingValue(const QString& key) const
    {
        return key == QLatin1String("CAR_GRAYLEVEL_NORMALIZATION") ? QVariant(grayLevel) : QVariant();
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png> [graylevel]\n", argv[0]);
        return 2;
    }
    LMVOrvella plugin;
    ConfigFlags flags;
    flags.grayLevel = argc > 2 && QByteArray(argv[2]) == "graylevel";
    return renderSettingsPage(app, QString::fromLocal8Bit(argv[1]), plugin, QStringLiteral("CAR"),
                              QStringLiteral("#cc0000"), [&flags](QQmlContext* context) {
                                  context->setContextProperty(QStringLiteral("settingsManager"), &flags);
                              });
}

#include "orvella_settings_shot.moc"
