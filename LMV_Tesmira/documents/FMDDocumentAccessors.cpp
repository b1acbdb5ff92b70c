/*
 * Writes and clears the values that the FMD and GTN documents share, all of them kept in the one
 * struct d. Series and timed lists have up to three ways in: a setter by value that skips equal
 * input, a reset that empties the stored object in place, and an object setter that takes a
 * pointer and forwards to the setter by value. Plain numbers have a setter alone. Nothing here
 * recomputes derived values or emits a signal, so whoever changes a series or a duration must run
 * the computations afterwards.
 */
#include "FMDDocumentAccessors.h"

namespace fmddoc {

// The comparison spares an assignment when the same series is written again. The summary diameters
// keep their old values until they are computed anew.
void FMDDocumentAccessors::setInstantDiameter(const LMVGraphValues& value)
{
    if (d.instantDiameter != value)
        d.instantDiameter = value;
}

// Clears the member itself instead of replacing it, so a pointer obtained from
// instantDiameterObject() stays valid and sees the emptied series.
void FMDDocumentAccessors::resetInstantDiameter()
{
    d.instantDiameter.clear();
}

void FMDDocumentAccessors::setInstantDiameterObject(LMVGraphValues* value)
{
    // A null pointer leaves the series as it is; use the reset to empty it. The pointer from
    // instantDiameterObject() is skipped too, because changes made through it are already in the
    // document. Other objects are copied, so the caller keeps ownership of value.
    if (value && value != &d.instantDiameter)
        setInstantDiameter(*value);
}

// Replaces the series as measured. The intervals in meanDiameterEditing are kept and will be cut
// from the new series as well, so reset them if they belonged to the old one.
void FMDDocumentAccessors::setMeanDiameter(const LMVGraphValues& value)
{
    if (d.meanDiameter != value)
        d.meanDiameter = value;
}

void FMDDocumentAccessors::resetMeanDiameter()
{
    d.meanDiameter.clear();
}

void FMDDocumentAccessors::setMeanDiameterObject(LMVGraphValues* value)
{
    if (value && value != &d.meanDiameter)
        setMeanDiameter(*value);
}

// This series also decides whether the velocity summaries are computed: computeImplicitValues
// tests its valid samples before it averages velocityPositive.
void FMDDocumentAccessors::setShearPositive(const LMVGraphValues& value)
{
    if (d.shearPositive != value)
        d.shearPositive = value;
}

void FMDDocumentAccessors::resetShearPositive()
{
    d.shearPositive.clear();
}

void FMDDocumentAccessors::setShearPositiveObject(LMVGraphValues* value)
{
    if (value && value != &d.shearPositive)
        setShearPositive(*value);
}

// Feeds the baseline negative shear and the data export; no maximum or area is derived from it.
void FMDDocumentAccessors::setShearNegative(const LMVGraphValues& value)
{
    if (d.shearNegative != value)
        d.shearNegative = value;
}

void FMDDocumentAccessors::resetShearNegative()
{
    d.shearNegative.clear();
}

void FMDDocumentAccessors::setShearNegativeObject(LMVGraphValues* value)
{
    if (value && value != &d.shearNegative)
        setShearNegative(*value);
}

// The values must share the time axis of shearPositive, because the phase windows and validity
// tests found on that series are applied here.
void FMDDocumentAccessors::setVelocityPositive(const LMVGraphValues& value)
{
    if (d.velocityPositive != value)
        d.velocityPositive = value;
}

void FMDDocumentAccessors::resetVelocityPositive()
{
    d.velocityPositive.clear();
}

void FMDDocumentAccessors::setVelocityPositiveObject(LMVGraphValues* value)
{
    if (value && value != &d.velocityPositive)
        setVelocityPositive(*value);
}

// Goes to the data export as it is; the computations derive no summary value from it.
void FMDDocumentAccessors::setVelocityNegative(const LMVGraphValues& value)
{
    if (d.velocityNegative != value)
        d.velocityNegative = value;
}

void FMDDocumentAccessors::resetVelocityNegative()
{
    d.velocityNegative.clear();
}

void FMDDocumentAccessors::setVelocityNegativeObject(LMVGraphValues* value)
{
    if (value && value != &d.velocityNegative)
        setVelocityNegative(*value);
}

// Stores the cut intervals without touching meanDiameter. They take effect when
// editedMeanDiameter() builds its copy.
void FMDDocumentAccessors::setMeanDiameterEditing(const QVariantList& value)
{
    if (d.meanDiameterEditing != value)
        d.meanDiameterEditing = value;
}

// With no intervals left the next computation sees the full mean series again, since cutting never
// altered the stored one.
void FMDDocumentAccessors::resetMeanDiameterEditing()
{
    d.meanDiameterEditing.clear();
}

void FMDDocumentAccessors::setRoisDiameter(const TimedList& value)
{
    if (d.roisDiameter != value)
        d.roisDiameter = value;
}

void FMDDocumentAccessors::resetRoisDiameter()
{
    d.roisDiameter.clear();
}

// Same rules as for the series: null and the document's own list are ignored, another list is
// copied.
void FMDDocumentAccessors::setRoisDiameterObject(TimedList* value)
{
    if (value && value != &d.roisDiameter)
        setRoisDiameter(*value);
}

void FMDDocumentAccessors::setRoisDoppler(const TimedList& value)
{
    if (d.roisDoppler != value)
        d.roisDoppler = value;
}

void FMDDocumentAccessors::resetRoisDoppler()
{
    d.roisDoppler.clear();
}

void FMDDocumentAccessors::setRoisDopplerObject(TimedList* value)
{
    if (value && value != &d.roisDoppler)
        setRoisDoppler(*value);
}

void FMDDocumentAccessors::setCalibrationLines(const TimedList& value)
{
    if (d.calibrationLines != value)
        d.calibrationLines = value;
}

void FMDDocumentAccessors::resetCalibrationLines()
{
    d.calibrationLines.clear();
}

void FMDDocumentAccessors::setCalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.calibrationLines)
        setCalibrationLines(*value);
}

void FMDDocumentAccessors::setDopplerX_CalibrationLines(const TimedList& value)
{
    if (d.dopplerX_CalibrationLines != value)
        d.dopplerX_CalibrationLines = value;
}

void FMDDocumentAccessors::resetDopplerX_CalibrationLines()
{
    d.dopplerX_CalibrationLines.clear();
}

void FMDDocumentAccessors::setDopplerX_CalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.dopplerX_CalibrationLines)
        setDopplerX_CalibrationLines(*value);
}

void FMDDocumentAccessors::setDopplerY_CalibrationLines(const TimedList& value)
{
    if (d.dopplerY_CalibrationLines != value)
        d.dopplerY_CalibrationLines = value;
}

void FMDDocumentAccessors::resetDopplerY_CalibrationLines()
{
    d.dopplerY_CalibrationLines.clear();
}

void FMDDocumentAccessors::setDopplerY_CalibrationLinesObject(TimedList* value)
{
    if (value && value != &d.dopplerY_CalibrationLines)
        setDopplerY_CalibrationLines(*value);
}

// The comparison is exact, with no tolerance. A NaN differs from itself and is therefore assigned
// again, which changes nothing.
void FMDDocumentAccessors::setCalibrationValue(double value)
{
    if (d.calibrationValue != value)
        d.calibrationValue = value;
}

void FMDDocumentAccessors::setCalibrationValueDopplerX(double value)
{
    if (d.calibrationValueDopplerX != value)
        d.calibrationValueDopplerX = value;
}

void FMDDocumentAccessors::setCalibrationValueDopplerY(double value)
{
    if (d.calibrationValueDopplerY != value)
        d.calibrationValueDopplerY = value;
}

void FMDDocumentAccessors::setPointsDiameter(const TimedList& value)
{
    if (d.pointsDiameter != value)
        d.pointsDiameter = value;
}

void FMDDocumentAccessors::resetPointsDiameter()
{
    d.pointsDiameter.clear();
}

void FMDDocumentAccessors::setPointsDiameterObject(TimedList* value)
{
    if (value && value != &d.pointsDiameter)
        setPointsDiameter(*value);
}

void FMDDocumentAccessors::setPointsDoppler(const TimedList& value)
{
    if (d.pointsDoppler != value)
        d.pointsDoppler = value;
}

void FMDDocumentAccessors::resetPointsDoppler()
{
    d.pointsDoppler.clear();
}

void FMDDocumentAccessors::setPointsDopplerObject(TimedList* value)
{
    if (value && value != &d.pointsDoppler)
        setPointsDoppler(*value);
}

// Takes a fraction, not a percentage: 0.05 is shown as 5.00 in the results table.
void FMDDocumentAccessors::setFmd(double value)
{
    if (d.fmd != value)
        d.fmd = value;
}

// Moves the later phases too, because phaseTimes() starts them where the baseline ends.
void FMDDocumentAccessors::setBaselineDuration(double value)
{
    if (d.baselineDuration != value)
        d.baselineDuration = value;
}

void FMDDocumentAccessors::setVasodilationDuration(double value)
{
    if (d.vasodilationDuration != value)
        d.vasodilationDuration = value;
}

void FMDDocumentAccessors::setBaselineDiameter(double value)
{
    if (d.baselineDiameter != value)
        d.baselineDiameter = value;
}

void FMDDocumentAccessors::setMaximumDiameter(double value)
{
    if (d.maximumDiameter != value)
        d.maximumDiameter = value;
}

// Seconds from the start of the series, not from the start of the vasodilation; the areas to the
// maximum end at this time.
void FMDDocumentAccessors::setMaximumTimeDiameter(double value)
{
    if (d.maximumTimeDiameter != value)
        d.maximumTimeDiameter = value;
}

void FMDDocumentAccessors::setBaselineShear(double value)
{
    if (d.baselineShear != value)
        d.baselineShear = value;
}

void FMDDocumentAccessors::setMaximumShear(double value)
{
    if (d.maximumShear != value)
        d.maximumShear = value;
}

void FMDDocumentAccessors::setAreaVasodilationShear(double value)
{
    if (d.areaVasodilationShear != value)
        d.areaVasodilationShear = value;
}

void FMDDocumentAccessors::setAreaVasodilationToMaxShear(double value)
{
    if (d.areaVasodilationToMaxShear != value)
        d.areaVasodilationToMaxShear = value;
}

void FMDDocumentAccessors::setBaselineShearNeg(double value)
{
    if (d.baselineShearNeg != value)
        d.baselineShearNeg = value;
}

// Switching this off leaves stored shear and velocity values in place until
// computeImplicitValues() nulls them.
void FMDDocumentAccessors::setDopplerEnabled(bool value)
{
    if (d.dopplerEnabled != value)
        d.dopplerEnabled = value;
}

// Separate from baselineDuration, which is the one phaseTimes() reads; setting this moves no
// phase.
void FMDDocumentAccessors::setOriginalBaselineDuration(double value)
{
    if (d.originalBaselineDuration != value)
        d.originalBaselineDuration = value;
}

void FMDDocumentAccessors::setOriginalVasodilationDuration(double value)
{
    if (d.originalVasodilationDuration != value)
        d.originalVasodilationDuration = value;
}

void FMDDocumentAccessors::setZeroLines(const TimedList& value)
{
    if (d.zeroLines != value)
        d.zeroLines = value;
}

void FMDDocumentAccessors::resetZeroLines()
{
    d.zeroLines.clear();
}

// Null does not clear the list; resetZeroLines() does.
void FMDDocumentAccessors::setZeroLinesObject(TimedList* value)
{
    if (value && value != &d.zeroLines)
        setZeroLines(*value);
}

void FMDDocumentAccessors::setBaselineVelocity(double value)
{
    if (d.baselineVelocity != value)
        d.baselineVelocity = value;
}

void FMDDocumentAccessors::setMaximumVelocity(double value)
{
    if (d.maximumVelocity != value)
        d.maximumVelocity = value;
}

void FMDDocumentAccessors::setAreaVasodilationVelocity(double value)
{
    if (d.areaVasodilationVelocity != value)
        d.areaVasodilationVelocity = value;
}

void FMDDocumentAccessors::setAreaVasodilationToMaxVelocity(double value)
{
    if (d.areaVasodilationToMaxVelocity != value)
        d.areaVasodilationToMaxVelocity = value;
}

} // namespace fmddoc
