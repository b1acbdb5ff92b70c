#include "TesmiraSettings.h"

#include "LMVFolders.h"
#include "LMVStream.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>

namespace {
const QString kVersionKey = QStringLiteral("version");
const QString kPluginKey = QStringLiteral("plugin");
const QString kVersion = QStringLiteral("4.0");
} // namespace

namespace tesmira {

const QString kPluginCode = QStringLiteral("Tesmira_4");

QString settingsFilePath()
{
    return storage::appDataLocation() + QDir::separator() + QStringLiteral("%1.cfg").arg(kPluginCode);
}

QVariantMap defaultSettings()
{
    return {{kVersionKey, kVersion},
            {kPluginKey, kPluginCode},
            {QStringLiteral("bmodeRoiWidth"), 10},
            {QStringLiteral("bmodeRoiHeight"), 8}};
}

QVariantMap readSettings()
{
    const QVariantMap defaults = defaultSettings();
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return defaults;
    QVariantMap result;
    QDataStream stream(&file);
    storage::prepareStream(stream);
    stream >> result;
    if (stream.status() != QDataStream::Ok) {
        qWarning() << "Tesmira settings: damaged file, defaults used" << file.fileName();
        result.clear();
    }
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!result.contains(it.key())) {
            result.insert(it.key(), it.value());
            result.insert(kVersionKey, kVersion);
        }
    }
    return result;
}

bool writeSettings(const QVariantMap& settings)
{
    if (settings.value(kPluginKey) != QVariant(kPluginCode))
        return false;
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Tesmira settings: cannot write" << file.fileName() << file.errorString();
        return false;
    }
    QDataStream stream(&file);
    storage::prepareStream(stream);
    stream << settings;
    file.close();
    return stream.status() == QDataStream::Ok && file.error() == QFile::NoError;
}

void removeSettings()
{
    QFile::remove(settingsFilePath());
}

} // namespace tesmira
