#pragma once

// The carotid module's settings file "<plug-in code>.cfg" in the per-user data folder: a
// serialised name-to-value map, like the general settings (SettingsFile.h).

#include <QString>
#include <QVariantMap>

namespace orvella {

QString settingsFilePath(const QString& pluginCode);
QVariantMap defaultSettings(const QString& pluginCode);
// The stored map completed with the defaults it lacks (the file is not rewritten); the defaults
// when there is no readable file.
QVariantMap readSettings(const QString& pluginCode);
bool writeSettings(const QString& pluginCode, const QVariantMap& settings);
void removeSettings(const QString& pluginCode);

} // namespace orvella
