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

void LMVFMDDocumentGTN::setInstantDiameter(const LMVGraphValues& value)
{
    if (d.instantDiameter != value)
        d.instantDiameter = value;
}

void LMVFMDDocumentGTN::resetInstantDiameter()
{
    d.instantDiameter.clear();
}

void LMVFMDDocumentGTN::setInstantDiameterObject(LMVGraphValues* value)
{
    if (value && value != &d.instantDiameter)
        setInstantDiameter(*value);
}

void LMVFMDDocumentGTN::setMeanDiameter(const LMVGraphValues& value)
{
    if (d.meanDiameter != value)
        d.meanDiameter = value;
}

void LMVFMDDocumentGTN::resetMeanDiameter()
{
    d.meanDiameter.clear();
}

void LMVFMDDocumentGTN::setMeanDiameterObject(LMVGraphValues* value)
{
    if (value && value != &d.meanDiameter)
        setMeanDiameter(*value);
}

void LMVFMDDocumentGTN::setShearPositive(const LMVGraphValues& value)
{
    if (d.shearPositive != value)
        d.shearPositive = value;
}

void LMVFMDDocumentGTN::resetShearPositive()
{
    d.shearPositive.clear();
}

void LMVFMDDocumentGTN::setShearPositiveObject(LMVGraphValues* value)
{
    if (value && value != &d.shearPositive)
        setShearPositive(*value);
}

void LMVFMDDocumentGTN::setShearNegative(const LMVGraphValues& value)
{
    if (d.shearNegative != value)
        d.shearNegative = value;
}

void LMVFMDDocumentGTN::resetShearNegative()
{
    d.shearNegative.clear();
}

void LMVFMDDocumentGTN::setShearNegativeObject(LMVGraphValues* value)
{
    if (value && value != &d.shearNegative)
        setShearNegative(*value);
}

void LMVFMDDocumentGTN::setVelocityPositive(const LMVGraphValues& value)
{
    if (d.velocityPositive != value)
        d.velocityPositive = value;
}

void LMVFMDDocumentGTN::resetVelocityPositive()
{
    d.velocityPositive.clear();
}

void LMVFMDDocumentGTN::setVelocityPositiveObject(LMVGraphValues* value)
{
    if (value && value != &d.velocityPositive)
        setVelocityPositive(*value);
}

void LMVFMDDocumentGTN::setVelocityNegative(const LMVGraphValues& value)
{
    if (d.velocityNegative != value)
        d.velocityNegative = value;
}

void LMVFMDDocumentGTN::resetVelocityNegative()
{
    d.velocityNegative.clear();
}

void LMVFMDDocumentGTN::setVelocityNegativeObject(LMVGraphValues* value)
{
    if (value && value != &d.velocityNegative)
        setVelocityNegative(*value);
}

void LMVFMDDocumentGTN::setMeanDiameterEditing(const QVariantList& value)
{
    if (d.meanDiameterEditing != value)
        d.meanDiameterEditing = value;
}

void LMVFMDDocumentGTN::resetMeanDiameterEditing()
{
    d.meanDiameterEditing.clear();
}

void LMVFMDDocumentGTN::setRoisDiameter(const TimedList& value)
{
    if (d.roisDiameter != value)
        d.roisDiameter = value;
}

void LMVFMDDocumentGTN::resetRoisDiameter()
{
    d.roisDiameter.clear();
}

void LMVFMDDocumentGTN::setRoisDiameterObject(TimedList* value)
{
    if (value && value != &d.roisDiameter)
        setRoisDiameter(*value);
}

void LMVFMDDocumentGTN::setRoisDoppler(const TimedList& value)
{
    if (d.roisDoppler != value)
        d.roisDoppler = value;
}

void LMVFMDDocumentGTN::resetRoisDoppler()
{
    d.roisDoppler.clear();
}

void LMVFMDDocumentGTN::setRoisDopplerObject(TimedList* value)
{
    if (value && value != &d.roisDoppler)
        setRoisDoppler(*value);
}

void LMVFMDDocumentGTN::setCalibrationLines(const TimedList& value)
{
    if (d.calibrationLines != value)
        d.calibrationLines = value;
}

void LMVFMDDocumentGTN::resetCalibrationLines()
{
    d.calibrationLines.clear();
}

void LMVFMDDocumentGTN::setCalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.calibrationLines)
        setCalibrationLines(*value);
}

void LMVFMDDocumentGTN::setDopplerX_CalibrationLines(const TimedList& value)
{
    if (d.dopplerX_CalibrationLines != value)
        d.dopplerX_CalibrationLines = value;
}

void LMVFMDDocumentGTN::resetDopplerX_CalibrationLines()
{
    d.dopplerX_CalibrationLines.clear();
}

void LMVFMDDocumentGTN::setDopplerX_CalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.dopplerX_CalibrationLines)
        setDopplerX_CalibrationLines(*value);
}

void LMVFMDDocumentGTN::setDopplerY_CalibrationLines(const TimedList& value)
{
    if (d.dopplerY_CalibrationLines != value)
        d.dopplerY_CalibrationLines = value;
}

void LMVFMDDocumentGTN::resetDopplerY_CalibrationLines()
{
    d.dopplerY_CalibrationLines.clear();
}

void LMVFMDDocumentGTN::setDopplerY_CalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.dopplerY_CalibrationLines)
        setDopplerY_CalibrationLines(*value);
}

void LMVFMDDocumentGTN::setCalibrationValue(double value)
{
    if (d.calibrationValue != value)
        d.calibrationValue = value;
}

void LMVFMDDocumentGTN::setCalibrationValueDopplerX(double value)
{
    if (d.calibrationValueDopplerX != value)
        d.calibrationValueDopplerX = value;
}

void LMVFMDDocumentGTN::setCalibrationValueDopplerY(double value)
{
    if (d.calibrationValueDopplerY != value)
        d.calibrationValueDopplerY = value;
}

void LMVFMDDocumentGTN::setPointsDiameter(const TimedList& value)
{
    if (d.pointsDiameter != value)
        d.pointsDiameter = value;
}

void LMVFMDDocumentGTN::resetPointsDiameter()
{
    d.pointsDiameter.clear();
}

void LMVFMDDocumentGTN::setPointsDiameterObject(TimedList* value)
{
    if (value && value != &d.pointsDiameter)
        setPointsDiameter(*value);
}

void LMVFMDDocumentGTN::setPointsDoppler(const TimedList& value)
{
    if (d.pointsDoppler != value)
        d.pointsDoppler = value;
}

void LMVFMDDocumentGTN::resetPointsDoppler()
{
    d.pointsDoppler.clear();
}

void LMVFMDDocumentGTN::setPointsDopplerObject(TimedList* value)
{
    if (value && value != &d.pointsDoppler)
        setPointsDoppler(*value);
}

void LMVFMDDocumentGTN::setFmd(double value)
{
    if (d.fmd != value)
        d.fmd = value;
}

void LMVFMDDocumentGTN::setBaselineDuration(double value)
{
    if (d.baselineDuration != value)
        d.baselineDuration = value;
}

void LMVFMDDocumentGTN::setVasodilationDuration(double value)
{
    if (d.vasodilationDuration != value)
        d.vasodilationDuration = value;
}

void LMVFMDDocumentGTN::setBaselineDiameter(double value)
{
    if (d.baselineDiameter != value)
        d.baselineDiameter = value;
}

void LMVFMDDocumentGTN::setMaximumDiameter(double value)
{
    if (d.maximumDiameter != value)
        d.maximumDiameter = value;
}

void LMVFMDDocumentGTN::setMaximumTimeDiameter(double value)
{
    if (d.maximumTimeDiameter != value)
        d.maximumTimeDiameter = value;
}

void LMVFMDDocumentGTN::setBaselineShear(double value)
{
    if (d.baselineShear != value)
        d.baselineShear = value;
}

void LMVFMDDocumentGTN::setMaximumShear(double value)
{
    if (d.maximumShear != value)
        d.maximumShear = value;
}

void LMVFMDDocumentGTN::setAreaVasodilationShear(double value)
{
    if (d.areaVasodilationShear != value)
        d.areaVasodilationShear = value;
}

void LMVFMDDocumentGTN::setAreaVasodilationToMaxShear(double value)
{
    if (d.areaVasodilationToMaxShear != value)
        d.areaVasodilationToMaxShear = value;
}

void LMVFMDDocumentGTN::setBaselineShearNeg(double value)
{
    if (d.baselineShearNeg != value)
        d.baselineShearNeg = value;
}

void LMVFMDDocumentGTN::setDopplerEnabled(bool value)
{
    if (d.dopplerEnabled != value)
        d.dopplerEnabled = value;
}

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

void LMVFMDDocumentGTN::setOriginalBaselineDuration(double value)
{
    if (d.originalBaselineDuration != value)
        d.originalBaselineDuration = value;
}

void LMVFMDDocumentGTN::setOriginalVasodilationDuration(double value)
{
    if (d.originalVasodilationDuration != value)
        d.originalVasodilationDuration = value;
}

void LMVFMDDocumentGTN::setZeroLines(const TimedList& value)
{
    if (d.zeroLines != value)
        d.zeroLines = value;
}

void LMVFMDDocumentGTN::resetZeroLines()
{
    d.zeroLines.clear();
}

void LMVFMDDocumentGTN::setZeroLinesObject(TimedList* value)
{
    if (value && value != &d.zeroLines)
        setZeroLines(*value);
}

void LMVFMDDocumentGTN::setBaselineVelocity(double value)
{
    if (d.baselineVelocity != value)
        d.baselineVelocity = value;
}

void LMVFMDDocumentGTN::setMaximumVelocity(double value)
{
    if (d.maximumVelocity != value)
        d.maximumVelocity = value;
}

void LMVFMDDocumentGTN::setAreaVasodilationVelocity(double value)
{
    if (d.areaVasodilationVelocity != value)
        d.areaVasodilationVelocity = value;
}

void LMVFMDDocumentGTN::setAreaVasodilationToMaxVelocity(double value)
{
    if (d.areaVasodilationToMaxVelocity != value)
        d.areaVasodilationToMaxVelocity = value;
}
