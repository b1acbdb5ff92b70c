/*
 * Ties one module's settings to a single file: the path is worked out from the module code on each
 * call, reads are completed from the defaults, and a write passes only when the map carries that
 * code.
 */
#include "TesmiraSettings.h"

#include "SettingsFile.h"

#include <QFile>

namespace {
const QString kPluginKey = QStringLiteral("plugin");
} // namespace

namespace tesmira {

const QString kPluginCode = QStringLiteral("Tesmira_4");

QString settingsFilePath()
{
    return storage::settingsFilePath(QStringLiteral("%1.cfg").arg(kPluginCode));
}

QVariantMap defaultSettings()
{
    return {{QStringLiteral("version"), QStringLiteral("4.0")},
            {kPluginKey, kPluginCode},
            {QStringLiteral("bmodeRoiWidth"), 10},
            {QStringLiteral("bmodeRoiHeight"), 8}};
}

QVariantMap readSettings()
{
    return storage::readSettingsFile(settingsFilePath(), defaultSettings());
}

bool writeSettings(const QVariantMap& settings)
{
    // A map without the key gives an invalid QVariant, which does not equal the code, so an empty
    // map is refused.
    if (settings.value(kPluginKey) != QVariant(kPluginCode))
        return false;
    return storage::writeSettingsFile(settingsFilePath(), settings);
}

void removeSettings()
{
    QFile::remove(settingsFilePath());
}

} // namespace tesmira
