// Renders the FMD settings page in a real 1024 x 768 window, inside a frame like the shell's
// settings screen, and saves it as a PNG (PluginSettingsShot): scripts/render_tesmira_settings.sh
// runs it under Xvfb. Not a test.
//   tesmira_settings_shot <output.png>

#include "LMVTesmira.h"
#include "PluginSettingsShot.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    LMVTesmira plugin;
    return renderSettingsPage(app, QString::fromLocal8Bit(argv[1]), plugin, QStringLiteral("FMD"),
                              QStringLiteral("#004E82"));
}
