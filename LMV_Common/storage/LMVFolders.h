#pragma once

#include "lmvglobal.h"
#include <QDir>
#include <QFileInfoList>
#include <QString>

// The per-user data folder and its sub-folders. The folder objects start on an empty path and
// receive their real path when initialised (storage, backup, faulty by initFolders, log by initLog).
namespace storage {

LMV_COMMON_EXPORT QString appDataLocation();

LMV_COMMON_EXPORT QDir &storageDir();
LMV_COMMON_EXPORT QDir &backupDir();
LMV_COMMON_EXPORT QDir &faultyDir();
LMV_COMMON_EXPORT QDir &logDir();

// Points dir at pattern ("%1" = data folder) and creates the folder with its parents when missing.
LMV_COMMON_EXPORT bool initFolder(QDir &dir, const QString &pattern);
// storage, backup and faulty, in this order; stops at the first failure.
LMV_COMMON_EXPORT bool initFolders();

// <data>/storage/<studyId>, created (one level) when missing; returned also when that failed.
LMV_COMMON_EXPORT QDir studyDir(int studyId);
// Moves a study folder left by an earlier archive out of the way ("<id>_yyyyMMddhhmmss").
LMV_COMMON_EXPORT bool setAsideStudyDir(int studyId);

} // namespace storage
