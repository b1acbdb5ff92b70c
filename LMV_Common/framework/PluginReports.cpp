// Reports started by the plug-in (the modules' study reports).
#include "LMVPluginInterface.h"

#include "ReportGenerator.h"

void LMVPluginInterface::generateReport(QString outputFile, QString templateFile, QString styleFile,
                                        QString imagesDir, QDir &workDir, const QVariantMap &values)
{
    m_reportError.clear();
    ReportGenerator *generator = ReportGenerator::instance();
    // A second report started before the first completes adds no second connection, so one
    // completed() still gives one exportStudyReportComplete().
    connect(generator, &ReportGenerator::completed, this, &LMVPluginInterface::manageReportComplete,
            Qt::UniqueConnection);
    generator->generate(outputFile, templateFile, styleFile, imagesDir, workDir, values);
}

void LMVPluginInterface::manageReportComplete(bool result)
{
    if (sender() != ReportGenerator::instance())
        return;
    // The generator is shared: left connected, this object would also announce reports started
    // elsewhere.
    disconnect(ReportGenerator::instance(), &ReportGenerator::completed, this,
               &LMVPluginInterface::manageReportComplete);
    // Copied before the signal, so a slot connected to it can already read reportError().
    m_reportError = result ? QString() : ReportGenerator::instance()->lastError();
    emit exportStudyReportComplete(result);
}

QString LMVPluginInterface::reportError() const
{
    return m_reportError;
}

// The folder outlives the returned QDir and goes when the report ends; if none could be made, this
// is QDir(), the current directory.
QDir LMVPluginInterface::getTempReportDir() const
{
    return ReportGenerator::makeWorkDir();
}
