#pragma once

#include "lmvglobal.h"

#include <QString>
#include <QVariantMap>

// A settings file in the per-user data folder: a serialised name-to-value map (the general
// settings and each module's "<plug-in code>.cfg").
namespace storage {

// "<data folder>/<fileName>".
LMV_COMMON_EXPORT QString settingsFilePath(const QString &fileName);
// The stored map completed with the defaults it lacks, its "version" then set to the defaults'
// (the file is not rewritten); the defaults when there is no readable file. A short or damaged
// file counts as empty.
LMV_COMMON_EXPORT QVariantMap readSettingsFile(const QString &path, const QVariantMap &defaults);
// False when the file cannot be written whole; then `reason` (when given) says why, in words for
// the operator.
LMV_COMMON_EXPORT bool writeSettingsFile(const QString &path, const QVariantMap &settings, QString *reason = nullptr);

} // namespace storage
