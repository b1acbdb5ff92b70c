// Reports started by the plug-in (the modules' study reports).
#include "LMVPluginInterface.h"

#include <QDebug>
#include <QMetaObject>

void LMVPluginInterface::generateReport(QString outputFile, QString templateFile, QString styleFile,
                                        QString imagesDir, QDir &workDir, const QVariantMap &values)
{
    Q_UNUSED(templateFile)
    Q_UNUSED(styleFile)
    Q_UNUSED(imagesDir)
    Q_UNUSED(workDir)
    Q_UNUSED(values)
    qWarning() << "LMVPluginInterface::generateReport(): report generation is not available" << outputFile;
    // Completion always follows the return, as with a real report.
    QMetaObject::invokeMethod(this, [this] { manageReportComplete(false); }, Qt::QueuedConnection);
}

void LMVPluginInterface::manageReportComplete(bool result)
{
    emit exportStudyReportComplete(result);
}

QDir LMVPluginInterface::getTempReportDir() const
{
    qWarning() << "LMVPluginInterface::getTempReportDir(): report generation is not available";
    return QDir();
}
