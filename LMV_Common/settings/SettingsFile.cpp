#include "SettingsFile.h"

#include "LMVFolders.h"
#include "LMVStream.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>

namespace storage {

QString settingsFilePath(const QString &fileName)
{
    return appDataLocation() + QDir::separator() + fileName;
}

QVariantMap readSettingsFile(const QString &path, const QVariantMap &defaults)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return defaults;
    QVariantMap result;
    QDataStream stream(&file);
    prepareStream(stream);
    // Read with the archive streams' checks, so that a damaged file cannot ask for huge amounts.
    if (!readVariantMap(stream, result) || stream.status() != QDataStream::Ok) {
        qWarning() << "Settings file damaged, defaults used:" << path;
        result.clear();
    }
    file.close();
    const QString versionKey = QStringLiteral("version");
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!result.contains(it.key())) {
            result.insert(it.key(), it.value());
            if (defaults.contains(versionKey))
                result.insert(versionKey, defaults.value(versionKey));
        }
    }
    return result;
}

bool writeSettingsFile(const QString &path, const QVariantMap &settings)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot write the settings file" << path << file.errorString();
        return false;
    }
    QDataStream stream(&file);
    prepareStream(stream);
    stream << settings;
    file.close();
    return stream.status() == QDataStream::Ok && file.error() == QFile::NoError;
}

} // namespace storage
