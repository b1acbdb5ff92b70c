#include "SettingsFile.h"

#include "LMVFileCopy.h"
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

bool writeSettingsFile(const QString &path, const QVariantMap &settings, QString *reason)
{
    const auto fail = [&](const QString &error) {
        qWarning() << "Cannot write the settings file" << path << error;
        if (reason)
            *reason = error.isEmpty() ? QObject::tr("The settings file cannot be written.")
                                      : QObject::tr("The settings file cannot be written: %1").arg(error);
        return false;
    };
    // Written aside and put in place only whole: a write that fails keeps the settings stored.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QDataStream stream(&file);
    prepareStream(stream);
    stream << settings;
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return fail(QString());
    }
    // On the disk before it takes the settings' name: QSaveFile::commit() alone would report a
    // failed last write or sync as saved, and a power cut could leave an empty settings file. A
    // name the disk does not take gives the earlier settings back: a failed save changes nothing.
    QString error;
    if (!replaceSynced(file, &error))
        return fail(error);
    return true;
}

} // namespace storage
