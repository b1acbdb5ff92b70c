#include "OrvellaSettings.h"

#include "LMVFolders.h"
#include "LMVStream.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace {
const QString kVersionKey = QStringLiteral("version");
const QString kVersion = QStringLiteral("4.0");
} // namespace

namespace orvella {

QString settingsFilePath(const QString& pluginCode)
{
    return storage::appDataLocation() + QDir::separator() + QStringLiteral("%1.cfg").arg(pluginCode);
}

QVariantMap defaultSettings(const QString& pluginCode)
{
    return {{kVersionKey, kVersion},
            {QStringLiteral("plugin"), pluginCode},
            {QStringLiteral("grayLevelNormalization"), false},
            {QStringLiteral("bmodeRoiWidth"), 10},
            {QStringLiteral("bmodeRoiHeight"), 10}};
}

QVariantMap readSettings(const QString& pluginCode)
{
    const QVariantMap defaults = defaultSettings(pluginCode);
    QFile file(settingsFilePath(pluginCode));
    if (!file.open(QIODevice::ReadOnly))
        return defaults;
    QVariantMap result;
    QDataStream stream(&file);
    storage::prepareStream(stream);
    stream >> result;
    if (stream.status() != QDataStream::Ok)
        result.clear(); // a short or damaged file counts as empty
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!result.contains(it.key())) {
            result.insert(it.key(), it.value());
            result.insert(kVersionKey, kVersion);
        }
    }
    return result;
}

bool writeSettings(const QString& pluginCode, const QVariantMap& settings)
{
    QFile file(settingsFilePath(pluginCode));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream stream(&file);
    storage::prepareStream(stream);
    stream << settings;
    file.close();
    return stream.status() == QDataStream::Ok && file.error() == QFile::NoError;
}

void removeSettings(const QString& pluginCode)
{
    QFile::remove(settingsFilePath(pluginCode));
}

} // namespace orvella
