#include "PresetManager.h"

#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "PermissionHook.h"
#include "LMVStream.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kModalityKey = QStringLiteral("modalityType");
const QString kNameKey = QStringLiteral("preset_name");

// A name typed by the operator or passed by a module becomes one path component: it may not hold a
// separator or NUL, nor name the folder itself or its parent.
bool isPlainComponent(const QString &name, bool mayBeEmpty)
{
    if (name.isEmpty())
        return mayBeEmpty;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
} // namespace

PresetManager::PresetManager(QObject *parent)
    : QObject(parent)
{
}

QString PresetManager::presetsFolderPath()
{
    return QDir(storage::appDataLocation()).filePath(QStringLiteral("presets"));
}

QString PresetManager::presetFilePath(const QString &plugin, const QString &presetName, const QString &modality)
{
    const QString pluginFolder = plugin.toLower();
    if (!isPlainComponent(pluginFolder, false) || !isPlainComponent(presetName, false)
        || !isPlainComponent(modality, true))
        return QString();
    const QDir folder(QDir(presetsFolderPath()).filePath(pluginFolder));
    const QString path = folder.filePath(presetName + QLatin1Char('.') + modality);
    if (QFileInfo(path).absolutePath() != folder.absolutePath())
        return QString();
    return path;
}

void PresetManager::loadPresets()
{
    m_presets.clear();
    const QDir presets(presetsFolderPath());
    if (!presets.exists())
        return;
    const QFileInfoList plugins =
        presets.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &pluginInfo : plugins) {
        qDebug() << "plugin name = " << pluginInfo.baseName();
        // Hidden files too: a preset whose name starts with "." is still a preset.
        const QFileInfoList files = QDir(pluginInfo.absoluteFilePath())
                                        .entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &fileInfo : files) {
            qDebug() << fileInfo.absoluteFilePath();
            QVariantMap preset;
            QFile file(fileInfo.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) {
                QDataStream stream(&file);
                storage::prepareStream(stream);
                if (storage::readVariantMap(stream, preset)) {
                    qDebug() << "preset loaded";
                } else {
                    // Listed as an empty preset, which no modality shows.
                    qWarning() << "preset file damaged, not loaded:" << fileInfo.absoluteFilePath();
                    preset.clear();
                }
                file.close();
            } else {
                qDebug() << "preset NOT loaded";
            }
            m_presets.append(preset);
        }
    }
}

namespace {
// Presets are kept by the operators who analyse and by those who set the program up.
bool mayChangePresets(const char *what)
{
    if (guards::canEditSettings() || guards::canWriteArchives())
        return true;
    qWarning() << "Preset" << what << "refused: the logged operator may neither edit settings nor write archives";
    return false;
}
} // namespace

bool PresetManager::fail(const QString &reason)
{
    m_lastError = reason;
    return false;
}

bool PresetManager::savePreset(QVariantMap preset, QString presetName, QString plugin)
{
    m_lastError.clear();
    if (!mayChangePresets("save"))
        return fail(tr("Your account may not change presets."));
    QDir dir(storage::appDataLocation());
    if (storage::appDataLocation().isEmpty() || !dir.exists())
        return fail(tr("The data folder cannot be reached."));
    const QString modality = preset.value(kModalityKey).toString();
    const QString path = presetFilePath(plugin, presetName, modality);
    if (path.isEmpty()) {
        qWarning() << "PresetManager::savePreset(): refused preset name" << presetName << "of" << plugin;
        return fail(tr("A preset name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\"."));
    }
    const QString pluginFolder = plugin.toLower();
    // A folder made here is a new name in the folder above it, synced before the preset is written.
    QStringList newFolders;
    if (!QFileInfo(presetsFolderPath()).exists())
        newFolders << storage::appDataLocation();
    if (!QFileInfo(QDir(presetsFolderPath()).filePath(pluginFolder)).exists())
        newFolders << presetsFolderPath();
    if (!dir.mkpath(QStringLiteral("presets")) || !dir.cd(QStringLiteral("presets")) || !dir.mkpath(pluginFolder)
        || !dir.cd(pluginFolder))
        return fail(tr("The presets folder cannot be made."));
    QString error;
    for (const QString &folder : qAsConst(newFolders)) {
        if (!storage::syncFolder(folder, &error))
            return fail(tr("The presets folder cannot be made: %1").arg(error));
    }
    // Never write through a link to somewhere else.
    if (QFileInfo(path).isSymLink())
        return fail(tr("The preset file is a link: it was not written."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(tr("The preset file cannot be written: %1").arg(file.errorString()));
    QDataStream stream(&file);
    storage::prepareStream(stream);
    stream << preset;
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return fail(tr("The preset file cannot be written."));
    }
    // On the disk before it takes the preset's name: QSaveFile::commit() alone would report a
    // failed last write or sync as saved, and a power cut could leave an empty preset file. A
    // name the disk does not take gives the earlier preset back: a failed save changes nothing.
    if (!storage::replaceSynced(file, &error))
        return fail(tr("The preset file cannot be written: %1").arg(error));
    return true;
}

bool PresetManager::deletePreset(QString plugin, QString modality, QString presetName)
{
    m_lastError.clear();
    if (!mayChangePresets("removal"))
        return fail(tr("Your account may not change presets."));
    const QDir presets(presetsFolderPath());
    if (!presets.exists() || !QFileInfo(presets.filePath(plugin.toLower())).isDir())
        return fail(tr("The preset does not exist."));
    const QString path = presetFilePath(plugin, presetName, modality);
    if (path.isEmpty()) {
        qWarning() << "PresetManager::deletePreset(): refused preset name" << presetName << "of" << plugin;
        return fail(tr("The preset does not exist."));
    }
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return fail(tr("The preset does not exist."));
    if (!QFile::remove(path))
        return fail(tr("The preset file cannot be removed."));
    return true;
}

QVariantMap PresetManager::getModalityPreset(QString modality, QString presetName) const
{
    for (const QVariantMap &preset : m_presets) {
        if (preset.value(kModalityKey) == QVariant(modality) && preset.value(kNameKey) == QVariant(presetName))
            return preset;
    }
    return QVariantMap();
}

QVariant PresetManager::getModalityPresets(QString modality) const
{
    QStringList names;
    for (const QVariantMap &preset : m_presets) {
        if (preset.value(kModalityKey) == QVariant(modality))
            names << preset.value(kNameKey).toString();
    }
    return names;
}
