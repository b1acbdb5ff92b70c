/*
 * Ties a plug-in code to one settings file and leaves the file handling to the shared storage
 * functions. Reading, writing and removal all get their path from settingsFilePath, so a change of
 * the file name there reaches them together.
 */
#include "OrvellaSettings.h"

#include "SettingsFile.h"

#include <QFile>

namespace orvella {

QString settingsFilePath(const QString& pluginCode)
{
    return storage::settingsFilePath(QStringLiteral("%1.cfg").arg(pluginCode));
}

QVariantMap defaultSettings(const QString& pluginCode)
{
    return {{QStringLiteral("version"), QStringLiteral("4.0")},
            {QStringLiteral("plugin"), pluginCode},
            {QStringLiteral("grayLevelNormalization"), false},
            {QStringLiteral("bmodeRoiWidth"), 10},
            {QStringLiteral("bmodeRoiHeight"), 10}};
}

QVariantMap readSettings(const QString& pluginCode)
{
    return storage::readSettingsFile(settingsFilePath(pluginCode), defaultSettings(pluginCode));
}

bool writeSettings(const QString& pluginCode, const QVariantMap& settings)
{
    return storage::writeSettingsFile(settingsFilePath(pluginCode), settings);
}

void removeSettings(const QString& pluginCode)
{
    // A missing file makes the call return false, which is ignored here.
    QFile::remove(settingsFilePath(pluginCode));
}

} // namespace orvella
