#pragma once

#include "lmvglobal.h"
#include <QHash>
#include <QString>
#include <QVariant>

class QIODevice;

// Reader of flat property-list files: "key" elements each followed by a "string", "real" or
// "integer" element, read into names and values (QString, double, int).
namespace LMVPLIST {
// Empty when the file cannot be opened.
LMV_COMMON_EXPORT QHash<QString, QVariant> readPlist(const QString &path);
// Malformed XML ends the reading where the reader stops; what was read until then is returned.
LMV_COMMON_EXPORT QHash<QString, QVariant> parsePlist(QIODevice &device);
} // namespace LMVPLIST
