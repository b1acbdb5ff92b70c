#pragma once

// The FMD module's settings file "Tesmira_4.cfg" in the per-user data folder: a serialised
// name-to-value map, like the general settings (SettingsFile.h).

#include <QString>
#include <QVariantMap>

namespace tesmira {

extern const QString kPluginCode; // "Tesmira_4"

QString settingsFilePath();
QVariantMap defaultSettings();
// The stored map completed with the defaults it lacks (the file is not rewritten); the defaults
// when there is no readable file.
QVariantMap readSettings();
// Writes only a map that belongs to this module ("plugin" is the code); false otherwise or when
// the file cannot be written.
bool writeSettings(const QVariantMap& settings);
void removeSettings();

} // namespace tesmira
