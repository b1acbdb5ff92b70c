#include "LMVFMDDocumentFMD.h"

#include "FMDDocumentReport.h"

LMVFMDDocumentFMD::LMVFMDDocumentFMD(QObject* parent)
    : StudyDocument(parent)
{
    fmddoc::initialiseNewDocument(this);
}

LMVFMDDocumentFMD::~LMVFMDDocumentFMD() = default;

QString LMVFMDDocumentFMD::getDocumentType() const
{
    return QStringLiteral("FMD");
}

QString LMVFMDDocumentFMD::getDocumentFriendlyType() const
{
    return tr("FMD");
}

void LMVFMDDocumentFMD::computeAlerts()
{
    fmddoc::computeAlerts(d, fmddoc::Protocol::FMD);
    emit baselineAlertChanged();
    emit baselineFaultChanged();
    emit maximumFaultChanged();
    emit recoveryAlertChanged();
    emit recoveryFaultChanged();
    emit videoDurationFaultChanged();
}

void LMVFMDDocumentFMD::computeImplicitValues()
{
    fmddoc::computeImplicitValues(d, fmddoc::Protocol::FMD);
}

void LMVFMDDocumentFMD::computeResults()
{
    fmddoc::computeResults(d, fmddoc::Protocol::FMD);
}

bool LMVFMDDocumentFMD::exportToUI()
{
    return fmddoc::exportToUI(this, d, fmddoc::Protocol::FMD);
}

QString LMVFMDDocumentFMD::getPreview()
{
    return fmddoc::preview(d, fmddoc::Protocol::FMD);
}

bool LMVFMDDocumentFMD::importVersion(QDataStream& stream, int version)
{
    if (version != 1)
        return StudyDocument::importVersion(stream, version);
    if (!fmddoc::importVersion1(this, stream))
        return false;
    d.calibrationValue = d.calibrationValueDopplerX = d.calibrationValueDopplerY = fmddoc::kNull;
    return true;
}

QString LMVFMDDocumentFMD::exportGetHeaderDocument(char sep)
{
    return fmddoc::exportHeader(fmddoc::Protocol::FMD, sep);
}

QString LMVFMDDocumentFMD::exportGetResultsDocument(char sep)
{
    return fmddoc::exportResults(d, fmddoc::Protocol::FMD, sep);
}

QString LMVFMDDocumentFMD::exportGetDataDocument(char sep)
{
    return fmddoc::exportData(d, sep);
}

QString LMVFMDDocumentFMD::getReportTemplateLocation()
{
    return fmddoc::reportTemplateLocation(fmddoc::Protocol::FMD);
}

QString LMVFMDDocumentFMD::getReportStyleLocation()
{
    return fmddoc::reportStyleLocation(fmddoc::Protocol::FMD);
}

QString LMVFMDDocumentFMD::getReportImgLocation()
{
    return fmddoc::reportImgLocation(fmddoc::Protocol::FMD);
}

bool LMVFMDDocumentFMD::fillReport(QVariantMap& values, const QDir& workDir)
{
    // A document listed but not loaded has no series yet.
    if (d.meanDiameter.data()->isEmpty())
        load(id());
    return fmddoc::fillReport(d, fmddoc::Protocol::FMD, values, workDir);
}

// --- properties ---------------------------------------------------------------------------------

void LMVFMDDocumentFMD::setFmdr(double value)
{
    if (d.fmdr != value)
        d.fmdr = value;
}

void LMVFMDDocumentFMD::setIschemiaDuration(double value)
{
    if (d.ischemiaDuration != value)
        d.ischemiaDuration = value;
}

void LMVFMDDocumentFMD::setRecoveryDiameter(double value)
{
    if (d.recoveryDiameter != value)
        d.recoveryDiameter = value;
}

void LMVFMDDocumentFMD::setDiastolicPressure(int value)
{
    if (d.diastolicPressure == value)
        return;
    d.diastolicPressure = value;
    emit diastolicPressureChanged();
}

void LMVFMDDocumentFMD::setSystolicPressure(int value)
{
    if (d.systolicPressure == value)
        return;
    d.systolicPressure = value;
    emit systolicPressureChanged();
}

void LMVFMDDocumentFMD::setOriginalIschemiaDuration(double value)
{
    if (d.originalIschemiaDuration != value)
        d.originalIschemiaDuration = value;
}
