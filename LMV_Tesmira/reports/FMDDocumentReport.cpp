/*
 * Chooses a report's resources and pictures from the protocol and the partner flag. Template,
 * style, image folder and pictures each test the two separately, so the choices must stay in step:
 * a GTN document takes the standard set even when the flag is on.
 */
#include "FMDDocumentReport.h"

#include "SettingsManager.h"

namespace fmddoc {

bool partnerReport()
{
    return SettingsManager::configSetting(QStringLiteral("KELDOR_FMD_REPORT")) == QVariant(true);
}

QString reportTemplateLocation(Protocol protocol)
{
    if (protocol == Protocol::GTN)
        return QStringLiteral(":/LMV_Tesmira/vasodilationReport.html");
    return partnerReport() ? QStringLiteral(":/LMV_Tesmira_report/report_keldor/fmdNoDopplerReport.html")
                           : QStringLiteral(":/LMV_Tesmira/fmdReport.html");
}

QString reportStyleLocation(Protocol protocol)
{
    if (protocol == Protocol::FMD && partnerReport())
        return QStringLiteral(":/LMV_Tesmira_report/report_keldor/report.css");
    return QStringLiteral(":/LMV_Tesmira/report.css");
}

QString reportImgLocation(Protocol protocol)
{
    if (protocol == Protocol::FMD && partnerReport())
        return QStringLiteral(":/LMV_Tesmira_report/report_keldor/img");
    return QString();
}

bool fillReport(const FMDDocumentData& d, Protocol protocol, QVariantMap& values, const QDir& workDir)
{
    addReportKeys(values, d, protocol);
    // The keys go in first, because the partner charts are handed the same map; the standard
    // graphs get only the document and the folder.
    if (protocol == Protocol::FMD && partnerReport())
        writePartnerCharts(d, values, workDir);
    else
        writeReportGraphs(d, protocol, workDir);
    return true;
}

} // namespace fmddoc
