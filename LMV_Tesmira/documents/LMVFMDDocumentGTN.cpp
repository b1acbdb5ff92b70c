#include "LMVFMDDocumentGTN.h"

#include "FMDDocumentReport.h"

LMVFMDDocumentGTN::LMVFMDDocumentGTN(QObject* parent)
    : StudyDocument(parent)
{
    fmddoc::initialiseNewDocument(this);
}

LMVFMDDocumentGTN::~LMVFMDDocumentGTN() = default;

QString LMVFMDDocumentGTN::getDocumentType() const
{
    return QStringLiteral("Vasodilation");
}

QString LMVFMDDocumentGTN::getDocumentFriendlyType() const
{
    return tr("Vasodilation");
}

void LMVFMDDocumentGTN::computeAlerts()
{
    fmddoc::computeAlerts(d, fmddoc::Protocol::GTN);
    emit baselineAlertChanged();
    emit baselineFaultChanged();
    emit maximumFaultChanged();
    emit videoDurationFaultChanged();
}

void LMVFMDDocumentGTN::computeImplicitValues()
{
    fmddoc::computeImplicitValues(d, fmddoc::Protocol::GTN);
}

void LMVFMDDocumentGTN::computeResults()
{
    fmddoc::computeResults(d, fmddoc::Protocol::GTN);
}

bool LMVFMDDocumentGTN::exportToUI()
{
    return fmddoc::exportToUI(this, d, fmddoc::Protocol::GTN);
}

QString LMVFMDDocumentGTN::getPreview()
{
    return fmddoc::preview(d, fmddoc::Protocol::GTN);
}

bool LMVFMDDocumentGTN::importVersion(QDataStream& stream, int version)
{
    if (version != 1)
        return StudyDocument::importVersion(stream, version);
    if (!fmddoc::importVersion1(this, stream))
        return false;
    d.calibrationValue = d.calibrationValueDopplerX = d.calibrationValueDopplerY = fmddoc::kNull;
    return true;
}

QString LMVFMDDocumentGTN::exportGetHeaderDocument(char sep)
{
    return fmddoc::exportHeader(fmddoc::Protocol::GTN, sep);
}

QString LMVFMDDocumentGTN::exportGetResultsDocument(char sep)
{
    return fmddoc::exportResults(d, fmddoc::Protocol::GTN, sep);
}

QString LMVFMDDocumentGTN::exportGetDataDocument(char sep)
{
    return fmddoc::exportData(d, sep);
}

QString LMVFMDDocumentGTN::getReportTemplateLocation()
{
    return fmddoc::reportTemplateLocation(fmddoc::Protocol::GTN);
}

QString LMVFMDDocumentGTN::getReportStyleLocation()
{
    return fmddoc::reportStyleLocation(fmddoc::Protocol::GTN);
}

bool LMVFMDDocumentGTN::fillReport(QVariantMap& values, const QDir& workDir)
{
    // A document listed but not loaded has no series yet.
    if (d.meanDiameter.data()->isEmpty())
        load(id());
    return fmddoc::fillReport(d, fmddoc::Protocol::GTN, values, workDir);
}

// --- properties ---------------------------------------------------------------------------------

void LMVFMDDocumentGTN::setDiastolicPressure(int value)
{
    if (d.diastolicPressure == value)
        return;
    d.diastolicPressure = value;
    emit diastolicPressureChanged();
}

void LMVFMDDocumentGTN::setSystolicPressure(int value)
{
    if (d.systolicPressure == value)
        return;
    d.systolicPressure = value;
    emit systolicPressureChanged();
}
