/*
 * Carries the FMD protocol into the shared fmddoc functions: each computation here hands over the
 * inherited d together with Protocol::FMD, so the calculations themselves live outside this class.
 * What the class adds is notification: an alert run announces six flags, and the pressure setters
 * announce a changed value. The other setters here store silently, as their properties have no
 * notify signal.
 */
#include "LMVFMDDocumentFMD.h"

#include "FMDDocumentReport.h"

LMVFMDDocumentFMD::LMVFMDDocumentFMD(QObject* parent)
    : FMDDocumentBase(fmddoc::Protocol::FMD, parent)
{
    fmddoc::initialiseNewDocument(this);
}

LMVFMDDocumentFMD::~LMVFMDDocumentFMD() = default;

QString LMVFMDDocumentFMD::getDocumentType() const
{
    // Must stay equal to the plug-in's kDocumentFMD, which createPluginStudyDocument() and
    // getPluginReviewQMLFile() compare type names with; for that reason it is not translated.
    return QStringLiteral("FMD");
}

QString LMVFMDDocumentFMD::getDocumentFriendlyType() const
{
    return tr("FMD");
}

void LMVFMDDocumentFMD::computeAlerts()
{
    fmddoc::computeAlerts(d, fmddoc::Protocol::FMD);
    // The signals follow the calculation, so a slot or binding that reads a flag gets the new
    // value; they go out even when no flag moved.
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

QVariantMap LMVFMDDocumentFMD::computeWorkingCopy(const QVariantMap& working, bool recompute) const
{
    return fmddoc::computeWorkingCopy(d, fmddoc::Protocol::FMD, working, recompute);
}

QString LMVFMDDocumentFMD::getReportImgLocation()
{
    return fmddoc::reportImgLocation(fmddoc::Protocol::FMD);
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
