/*
 * Runs the same shared fmddoc calculations as LMVFMDDocumentFMD on the inherited d, but with
 * Protocol::GTN. After an alert run it announces four flags, without the recovery pair that the
 * FMD document has, and it signals a pressure only when the value differs from the stored one.
 */
#include "LMVFMDDocumentGTN.h"

#include "FMDDocumentReport.h"

LMVFMDDocumentGTN::LMVFMDDocumentGTN(QObject* parent)
    : FMDDocumentBase(fmddoc::Protocol::GTN, parent)
{
    fmddoc::initialiseNewDocument(this);
}

LMVFMDDocumentGTN::~LMVFMDDocumentGTN() = default;

QString LMVFMDDocumentGTN::getDocumentType() const
{
    // The plug-in's kDocumentGTN holds this same text and is compared with it literally, so it has
    // to change in both places or in neither.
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

QVariantMap LMVFMDDocumentGTN::computeWorkingCopy(const QVariantMap& working, bool recompute) const
{
    return fmddoc::computeWorkingCopy(d, fmddoc::Protocol::GTN, working, recompute);
}

// --- properties ---------------------------------------------------------------------------------

void LMVFMDDocumentGTN::setDiastolicPressure(int value)
{
    // Setting 80 over a stored 80 ends here, so two properties bound to each other do not loop
    // through the signal.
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
