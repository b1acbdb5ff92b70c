#include "SettingsFile.h"

#include "LMVFolders.h"
#include "LMVStream.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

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
    // Written aside and put in place only whole: a write that fails keeps the settings stored.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Cannot write the settings file" << path << file.errorString();
        return false;
    }
    QDataStream stream(&file);
    prepareStream(stream);
    stream << settings;
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        qWarning() << "Cannot write the settings file" << path;
        return false;
    }
    if (!file.commit()) {
        qWarning() << "Cannot write the settings file" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace storage
