// Per-document exports, merges of results and the studies log.
#include "LMVPluginInterface.h"

#include <QDebug>

QString LMVPluginInterface::processExportDocsStudy(QUrl destDir, StudyEntity *study, QString exportType)
{
    Q_UNUSED(study)
    qWarning() << "LMVPluginInterface::processExportDocsStudy(): document export is not available"
               << destDir << exportType;
    return QStringLiteral("document export is not available\n");
}

QString LMVPluginInterface::processMergeDocuments(StudyDocument *pDoc, QString exportType)
{
    Q_UNUSED(pDoc)
    qWarning() << "LMVPluginInterface::processMergeDocuments(): merging is not available" << exportType;
    return QString();
}

QString LMVPluginInterface::processMergeDocsStudy(StudyEntity *study, QString exportType)
{
    Q_UNUSED(study)
    qWarning() << "LMVPluginInterface::processMergeDocsStudy(): merging is not available" << exportType;
    return QString();
}

bool LMVPluginInterface::exportStudiesLog(QUrl destDir, QString data, bool bSingle)
{
    Q_UNUSED(data)
    Q_UNUSED(bSingle)
    qWarning() << "Error exporting study log data" << destDir;
    return false;
}
