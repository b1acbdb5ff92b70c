#pragma once

// Renders a module's settings page in a real 1024 x 768 window, inside a frame like the shell's
// settings screen (the module's tile, in its colour, beside the general one), and saves it as a
// PNG. For the modules' settings_shot programs, which scripts/render_*_settings.sh run under Xvfb.

#include <QString>

#include <functional>

class LMVPluginInterface;
class QGuiApplication;
class QQmlContext;

// `contextName` is the name the plug-in publishes itself under; `standIns` adds what else the page
// needs of the shell. Returns the program's exit code.
int renderSettingsPage(QGuiApplication& app, const QString& output, LMVPluginInterface& plugin,
                       const QString& contextName, const QString& tileColor,
                       const std::function<void(QQmlContext*)>& standIns = {});
