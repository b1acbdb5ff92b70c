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

void LMVFMDDocumentFMD::setInstantDiameter(const LMVGraphValues& value)
{
    if (d.instantDiameter != value)
        d.instantDiameter = value;
}

void LMVFMDDocumentFMD::resetInstantDiameter()
{
    d.instantDiameter.clear();
}

void LMVFMDDocumentFMD::setInstantDiameterObject(LMVGraphValues* value)
{
    if (value && value != &d.instantDiameter)
        setInstantDiameter(*value);
}

void LMVFMDDocumentFMD::setMeanDiameter(const LMVGraphValues& value)
{
    if (d.meanDiameter != value)
        d.meanDiameter = value;
}

void LMVFMDDocumentFMD::resetMeanDiameter()
{
    d.meanDiameter.clear();
}

void LMVFMDDocumentFMD::setMeanDiameterObject(LMVGraphValues* value)
{
    if (value && value != &d.meanDiameter)
        setMeanDiameter(*value);
}

void LMVFMDDocumentFMD::setShearPositive(const LMVGraphValues& value)
{
    if (d.shearPositive != value)
        d.shearPositive = value;
}

void LMVFMDDocumentFMD::resetShearPositive()
{
    d.shearPositive.clear();
}

void LMVFMDDocumentFMD::setShearPositiveObject(LMVGraphValues* value)
{
    if (value && value != &d.shearPositive)
        setShearPositive(*value);
}

void LMVFMDDocumentFMD::setShearNegative(const LMVGraphValues& value)
{
    if (d.shearNegative != value)
        d.shearNegative = value;
}

void LMVFMDDocumentFMD::resetShearNegative()
{
    d.shearNegative.clear();
}

void LMVFMDDocumentFMD::setShearNegativeObject(LMVGraphValues* value)
{
    if (value && value != &d.shearNegative)
        setShearNegative(*value);
}

void LMVFMDDocumentFMD::setVelocityPositive(const LMVGraphValues& value)
{
    if (d.velocityPositive != value)
        d.velocityPositive = value;
}

void LMVFMDDocumentFMD::resetVelocityPositive()
{
    d.velocityPositive.clear();
}

void LMVFMDDocumentFMD::setVelocityPositiveObject(LMVGraphValues* value)
{
    if (value && value != &d.velocityPositive)
        setVelocityPositive(*value);
}

void LMVFMDDocumentFMD::setVelocityNegative(const LMVGraphValues& value)
{
    if (d.velocityNegative != value)
        d.velocityNegative = value;
}

void LMVFMDDocumentFMD::resetVelocityNegative()
{
    d.velocityNegative.clear();
}

void LMVFMDDocumentFMD::setVelocityNegativeObject(LMVGraphValues* value)
{
    if (value && value != &d.velocityNegative)
        setVelocityNegative(*value);
}

void LMVFMDDocumentFMD::setMeanDiameterEditing(const QVariantList& value)
{
    if (d.meanDiameterEditing != value)
        d.meanDiameterEditing = value;
}

void LMVFMDDocumentFMD::resetMeanDiameterEditing()
{
    d.meanDiameterEditing.clear();
}

void LMVFMDDocumentFMD::setRoisDiameter(const TimedList& value)
{
    if (d.roisDiameter != value)
        d.roisDiameter = value;
}

void LMVFMDDocumentFMD::resetRoisDiameter()
{
    d.roisDiameter.clear();
}

void LMVFMDDocumentFMD::setRoisDiameterObject(TimedList* value)
{
    if (value && value != &d.roisDiameter)
        setRoisDiameter(*value);
}

void LMVFMDDocumentFMD::setRoisDoppler(const TimedList& value)
{
    if (d.roisDoppler != value)
        d.roisDoppler = value;
}

void LMVFMDDocumentFMD::resetRoisDoppler()
{
    d.roisDoppler.clear();
}

void LMVFMDDocumentFMD::setRoisDopplerObject(TimedList* value)
{
    if (value && value != &d.roisDoppler)
        setRoisDoppler(*value);
}

void LMVFMDDocumentFMD::setCalibrationLines(const TimedList& value)
{
    if (d.calibrationLines != value)
        d.calibrationLines = value;
}

void LMVFMDDocumentFMD::resetCalibrationLines()
{
    d.calibrationLines.clear();
}

void LMVFMDDocumentFMD::setCalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.calibrationLines)
        setCalibrationLines(*value);
}

void LMVFMDDocumentFMD::setDopplerX_CalibrationLines(const TimedList& value)
{
    if (d.dopplerX_CalibrationLines != value)
        d.dopplerX_CalibrationLines = value;
}

void LMVFMDDocumentFMD::resetDopplerX_CalibrationLines()
{
    d.dopplerX_CalibrationLines.clear();
}

void LMVFMDDocumentFMD::setDopplerX_CalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.dopplerX_CalibrationLines)
        setDopplerX_CalibrationLines(*value);
}

void LMVFMDDocumentFMD::setDopplerY_CalibrationLines(const TimedList& value)
{
    if (d.dopplerY_CalibrationLines != value)
        d.dopplerY_CalibrationLines = value;
}

void LMVFMDDocumentFMD::resetDopplerY_CalibrationLines()
{
    d.dopplerY_CalibrationLines.clear();
}

void LMVFMDDocumentFMD::setDopplerY_CalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.dopplerY_CalibrationLines)
        setDopplerY_CalibrationLines(*value);
}

void LMVFMDDocumentFMD::setCalibrationValue(double value)
{
    if (d.calibrationValue != value)
        d.calibrationValue = value;
}

void LMVFMDDocumentFMD::setCalibrationValueDopplerX(double value)
{
    if (d.calibrationValueDopplerX != value)
        d.calibrationValueDopplerX = value;
}

void LMVFMDDocumentFMD::setCalibrationValueDopplerY(double value)
{
    if (d.calibrationValueDopplerY != value)
        d.calibrationValueDopplerY = value;
}

void LMVFMDDocumentFMD::setPointsDiameter(const TimedList& value)
{
    if (d.pointsDiameter != value)
        d.pointsDiameter = value;
}

void LMVFMDDocumentFMD::resetPointsDiameter()
{
    d.pointsDiameter.clear();
}

void LMVFMDDocumentFMD::setPointsDiameterObject(TimedList* value)
{
    if (value && value != &d.pointsDiameter)
        setPointsDiameter(*value);
}

void LMVFMDDocumentFMD::setPointsDoppler(const TimedList& value)
{
    if (d.pointsDoppler != value)
        d.pointsDoppler = value;
}

void LMVFMDDocumentFMD::resetPointsDoppler()
{
    d.pointsDoppler.clear();
}

void LMVFMDDocumentFMD::setPointsDopplerObject(TimedList* value)
{
    if (value && value != &d.pointsDoppler)
        setPointsDoppler(*value);
}

void LMVFMDDocumentFMD::setFmd(double value)
{
    if (d.fmd != value)
        d.fmd = value;
}

void LMVFMDDocumentFMD::setFmdr(double value)
{
    if (d.fmdr != value)
        d.fmdr = value;
}

void LMVFMDDocumentFMD::setBaselineDuration(double value)
{
    if (d.baselineDuration != value)
        d.baselineDuration = value;
}

void LMVFMDDocumentFMD::setIschemiaDuration(double value)
{
    if (d.ischemiaDuration != value)
        d.ischemiaDuration = value;
}

void LMVFMDDocumentFMD::setVasodilationDuration(double value)
{
    if (d.vasodilationDuration != value)
        d.vasodilationDuration = value;
}

void LMVFMDDocumentFMD::setBaselineDiameter(double value)
{
    if (d.baselineDiameter != value)
        d.baselineDiameter = value;
}

void LMVFMDDocumentFMD::setMaximumDiameter(double value)
{
    if (d.maximumDiameter != value)
        d.maximumDiameter = value;
}

void LMVFMDDocumentFMD::setRecoveryDiameter(double value)
{
    if (d.recoveryDiameter != value)
        d.recoveryDiameter = value;
}

void LMVFMDDocumentFMD::setMaximumTimeDiameter(double value)
{
    if (d.maximumTimeDiameter != value)
        d.maximumTimeDiameter = value;
}

void LMVFMDDocumentFMD::setBaselineShear(double value)
{
    if (d.baselineShear != value)
        d.baselineShear = value;
}

void LMVFMDDocumentFMD::setMaximumShear(double value)
{
    if (d.maximumShear != value)
        d.maximumShear = value;
}

void LMVFMDDocumentFMD::setAreaVasodilationShear(double value)
{
    if (d.areaVasodilationShear != value)
        d.areaVasodilationShear = value;
}

void LMVFMDDocumentFMD::setAreaVasodilationToMaxShear(double value)
{
    if (d.areaVasodilationToMaxShear != value)
        d.areaVasodilationToMaxShear = value;
}

void LMVFMDDocumentFMD::setBaselineShearNeg(double value)
{
    if (d.baselineShearNeg != value)
        d.baselineShearNeg = value;
}

void LMVFMDDocumentFMD::setDopplerEnabled(bool value)
{
    if (d.dopplerEnabled != value)
        d.dopplerEnabled = value;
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

void LMVFMDDocumentFMD::setOriginalBaselineDuration(double value)
{
    if (d.originalBaselineDuration != value)
        d.originalBaselineDuration = value;
}

void LMVFMDDocumentFMD::setOriginalIschemiaDuration(double value)
{
    if (d.originalIschemiaDuration != value)
        d.originalIschemiaDuration = value;
}

void LMVFMDDocumentFMD::setOriginalVasodilationDuration(double value)
{
    if (d.originalVasodilationDuration != value)
        d.originalVasodilationDuration = value;
}

void LMVFMDDocumentFMD::setZeroLines(const TimedList& value)
{
    if (d.zeroLines != value)
        d.zeroLines = value;
}

void LMVFMDDocumentFMD::resetZeroLines()
{
    d.zeroLines.clear();
}

void LMVFMDDocumentFMD::setZeroLinesObject(TimedList* value)
{
    if (value && value != &d.zeroLines)
        setZeroLines(*value);
}

void LMVFMDDocumentFMD::setBaselineVelocity(double value)
{
    if (d.baselineVelocity != value)
        d.baselineVelocity = value;
}

void LMVFMDDocumentFMD::setMaximumVelocity(double value)
{
    if (d.maximumVelocity != value)
        d.maximumVelocity = value;
}

void LMVFMDDocumentFMD::setAreaVasodilationVelocity(double value)
{
    if (d.areaVasodilationVelocity != value)
        d.areaVasodilationVelocity = value;
}

void LMVFMDDocumentFMD::setAreaVasodilationToMaxVelocity(double value)
{
    if (d.areaVasodilationToMaxVelocity != value)
        d.areaVasodilationToMaxVelocity = value;
}
