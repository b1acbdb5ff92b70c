#pragma once

#include "lmvglobal.h"

#include <QDir>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

// Named snapshots of an analysis screen's set-up, one file per preset in
// "<data>/presets/<plug-in word in lower case>/<name>.<modality>". A file holds one QVariantMap in
// the program's stream format; the store only reads its "modalityType" and "preset_name".
// Save and delete leave the loaded list alone: callers refresh() to see the change.
class LMV_COMMON_EXPORT PresetManager : public QObject
{
    Q_OBJECT
public:
    explicit PresetManager(QObject *parent = nullptr);

    Q_INVOKABLE void loadPresets();
    Q_INVOKABLE void refresh() { loadPresets(); }
    Q_INVOKABLE bool savePreset(QVariantMap preset, QString presetName, QString plugin);
    Q_INVOKABLE bool deletePreset(QString plugin, QString modality, QString presetName);
    Q_INVOKABLE QVariantMap getModalityPreset(QString modality, QString presetName) const;
    Q_INVOKABLE QVariant getModalityPresets(QString modality) const;
    // Why the last savePreset or deletePreset failed, in words for the operator; empty after a
    // success.
    Q_INVOKABLE QString lastError() const { return m_lastError; }

    // The folder "presets" of the data folder.
    static QString presetsFolderPath();
    // The file of a preset inside the folder of its module; empty when the names would leave that
    // folder (separators, NUL, "." or ".."), so nothing outside it is ever written or removed.
    static QString presetFilePath(const QString &plugin, const QString &presetName, const QString &modality);

private:
    bool fail(const QString &reason);

    QVector<QVariantMap> m_presets;
    QString m_lastError;
};
