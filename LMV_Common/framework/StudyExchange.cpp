// Study export and import folders.
#include "LMVPluginInterface.h"

#include <QDebug>

bool LMVPluginInterface::processExportStudy(QUrl destDir, StudyEntity *study)
{
    Q_UNUSED(study)
    qWarning() << "LMVPluginInterface::processExportStudy(): study export is not available" << destDir;
    return false;
}

int LMVPluginInterface::processImportStudy(QUrl path, bool overwrite)
{
    Q_UNUSED(overwrite)
    qWarning() << "LMVPluginInterface::processImportStudy(): study import is not available" << path;
    return -1;
}

bool LMVPluginInterface::prepareImportStudy(QUrl path, bool overwrite)
{
    Q_UNUSED(path)
    Q_UNUSED(overwrite)
    return true;
}

bool LMVPluginInterface::checkImportStudyUnique(QUrl path)
{
    qWarning() << "LMVPluginInterface::checkImportStudyUnique(): study import is not available" << path;
    return false;
}
