/*
 * Wraps one FMDDocumentData in getters and setters so that two document classes can expose the
 * same values. A series or list can be read as a copy or reached through a pointer into the
 * struct, and the pointer form lets a caller edit it in place. Derived values are stored beside
 * their inputs and are not refreshed by the setters, so after changing an input the computations
 * have to be run in the order alerts, implicit values, results.
 */
#pragma once

// The accessors of the values the FMD and GTN documents both store: each document class declares
// its own stored properties (and the accessors of its own values), reading and writing them
// through these.

#include "FMDDocumentShared.h"

namespace fmddoc {

// Meant as a second base beside the document class. It has no virtual destructor, so a document
// must not be deleted through a pointer to this type.
class FMDDocumentAccessors
{
public:
    // Returns a copy, so changing the result leaves the document as it was.
    LMVGraphValues instantDiameter() const { return d.instantDiameter; }
    void setInstantDiameter(const LMVGraphValues& value);
    void resetInstantDiameter();
    // Points into the document, which keeps ownership: do not delete it or hold it longer than the
    // document lives. Edits made through it bypass the setter.
    LMVGraphValues* instantDiameterObject() { return &d.instantDiameter; }
    void setInstantDiameterObject(LMVGraphValues* value);
    // The series as stored, with the intervals of meanDiameterEditing still in it. Call
    // editedMeanDiameter() for the one the computations use.
    LMVGraphValues meanDiameter() const { return d.meanDiameter; }
    void setMeanDiameter(const LMVGraphValues& value);
    void resetMeanDiameter();
    LMVGraphValues* meanDiameterObject() { return &d.meanDiameter; }
    void setMeanDiameterObject(LMVGraphValues* value);
    LMVGraphValues shearPositive() const { return d.shearPositive; }
    void setShearPositive(const LMVGraphValues& value);
    void resetShearPositive();
    LMVGraphValues* shearPositiveObject() { return &d.shearPositive; }
    void setShearPositiveObject(LMVGraphValues* value);
    LMVGraphValues shearNegative() const { return d.shearNegative; }
    void setShearNegative(const LMVGraphValues& value);
    void resetShearNegative();
    LMVGraphValues* shearNegativeObject() { return &d.shearNegative; }
    void setShearNegativeObject(LMVGraphValues* value);
    LMVGraphValues velocityPositive() const { return d.velocityPositive; }
    void setVelocityPositive(const LMVGraphValues& value);
    void resetVelocityPositive();
    LMVGraphValues* velocityPositiveObject() { return &d.velocityPositive; }
    void setVelocityPositiveObject(LMVGraphValues* value);
    LMVGraphValues velocityNegative() const { return d.velocityNegative; }
    void setVelocityNegative(const LMVGraphValues& value);
    void resetVelocityNegative();
    LMVGraphValues* velocityNegativeObject() { return &d.velocityNegative; }
    void setVelocityNegativeObject(LMVGraphValues* value);
    // Each usable entry is itself a list of two times in seconds, from and to; entries of another
    // length are skipped when the edits are applied.
    QVariantList meanDiameterEditing() const { return d.meanDiameterEditing; }
    void setMeanDiameterEditing(const QVariantList& value);
    void resetMeanDiameterEditing();
    TimedList roisDiameter() const { return d.roisDiameter; }
    void setRoisDiameter(const TimedList& value);
    void resetRoisDiameter();
    TimedList* roisDiameterObject() { return &d.roisDiameter; }
    void setRoisDiameterObject(TimedList* value);
    TimedList roisDoppler() const { return d.roisDoppler; }
    void setRoisDoppler(const TimedList& value);
    void resetRoisDoppler();
    TimedList* roisDopplerObject() { return &d.roisDoppler; }
    void setRoisDopplerObject(TimedList* value);
    TimedList calibrationLines() const { return d.calibrationLines; }
    void setCalibrationLines(const TimedList& value);
    void resetCalibrationLines();
    TimedList* calibrationLinesObject() { return &d.calibrationLines; }
    void setCalibrationLinesObject(TimedList* value);
    TimedList dopplerX_CalibrationLines() const { return d.dopplerX_CalibrationLines; }
    void setDopplerX_CalibrationLines(const TimedList& value);
    void resetDopplerX_CalibrationLines();
    TimedList* dopplerX_CalibrationLinesObject() { return &d.dopplerX_CalibrationLines; }
    void setDopplerX_CalibrationLinesObject(TimedList* value);
    TimedList dopplerY_CalibrationLines() const { return d.dopplerY_CalibrationLines; }
    void setDopplerY_CalibrationLines(const TimedList& value);
    void resetDopplerY_CalibrationLines();
    TimedList* dopplerY_CalibrationLinesObject() { return &d.dopplerY_CalibrationLines; }
    void setDopplerY_CalibrationLinesObject(TimedList* value);
    // Pixels per millimetre, as the results table labels it. Reading a version 1 stream sets it to
    // null, as with the two Doppler scales below.
    double calibrationValue() const { return d.calibrationValue; }
    void setCalibrationValue(double value);
    double calibrationValueDopplerX() const { return d.calibrationValueDopplerX; }
    void setCalibrationValueDopplerX(double value);
    // The vertical Doppler scale, exported with three decimals where the other two scales get two.
    double calibrationValueDopplerY() const { return d.calibrationValueDopplerY; }
    void setCalibrationValueDopplerY(double value);
    TimedList pointsDiameter() const { return d.pointsDiameter; }
    void setPointsDiameter(const TimedList& value);
    void resetPointsDiameter();
    TimedList* pointsDiameterObject() { return &d.pointsDiameter; }
    void setPointsDiameterObject(TimedList* value);
    TimedList pointsDoppler() const { return d.pointsDoppler; }
    void setPointsDoppler(const TimedList& value);
    void resetPointsDoppler();
    TimedList* pointsDopplerObject() { return &d.pointsDoppler; }
    void setPointsDopplerObject(TimedList* value);
    // Relative growth from baseline to maximum diameter as a fraction, null when either is missing
    // or the baseline is zero. The GTN document shows the same value as its vasodilation.
    double fmd() const { return d.fmd; }
    void setFmd(double value);
    // Seconds from time zero to the end of the baseline phase.
    double baselineDuration() const { return d.baselineDuration; }
    void setBaselineDuration(double value);
    // Zero means there is no vasodilation phase, which makes the maximum a fault and the areas
    // null.
    double vasodilationDuration() const { return d.vasodilationDuration; }
    void setVasodilationDuration(double value);
    // Average of the edited mean series over the baseline, null when under 5 seconds of it are
    // valid.
    double baselineDiameter() const { return d.baselineDiameter; }
    void setBaselineDiameter(double value);
    // Largest edited mean diameter in the window that phaseTimes() gives for the maximum, null
    // when no sample there is valid.
    double maximumDiameter() const { return d.maximumDiameter; }
    void setMaximumDiameter(double value);
    double maximumTimeDiameter() const { return d.maximumTimeDiameter; }
    void setMaximumTimeDiameter(double value);
    double baselineShear() const { return d.baselineShear; }
    void setBaselineShear(double value);
    double maximumShear() const { return d.maximumShear; }
    void setMaximumShear(double value);
    // Area over the whole vasodilation phase; null without a valid baseline and maximum shear.
    double areaVasodilationShear() const { return d.areaVasodilationShear; }
    void setAreaVasodilationShear(double value);
    // Same start as areaVasodilationShear, but it ends at maximumTimeDiameter.
    double areaVasodilationToMaxShear() const { return d.areaVasodilationToMaxShear; }
    void setAreaVasodilationToMaxShear(double value);
    double baselineShearNeg() const { return d.baselineShearNeg; }
    void setBaselineShearNeg(double value);
    bool dopplerEnabled() const { return d.dopplerEnabled; }
    void setDopplerEnabled(bool value);
    // Zero stands for a pressure that was not entered; the exports write dashes or an empty text
    // for it.
    int diastolicPressure() const { return d.diastolicPressure; }
    int systolicPressure() const { return d.systolicPressure; }
    double originalBaselineDuration() const { return d.originalBaselineDuration; }
    void setOriginalBaselineDuration(double value);
    double originalVasodilationDuration() const { return d.originalVasodilationDuration; }
    void setOriginalVasodilationDuration(double value);
    TimedList zeroLines() const { return d.zeroLines; }
    void setZeroLines(const TimedList& value);
    void resetZeroLines();
    TimedList* zeroLinesObject() { return &d.zeroLines; }
    void setZeroLinesObject(TimedList* value);
    double baselineVelocity() const { return d.baselineVelocity; }
    void setBaselineVelocity(double value);
    double maximumVelocity() const { return d.maximumVelocity; }
    void setMaximumVelocity(double value);
    double areaVasodilationVelocity() const { return d.areaVasodilationVelocity; }
    void setAreaVasodilationVelocity(double value);
    double areaVasodilationToMaxVelocity() const { return d.areaVasodilationToMaxVelocity; }
    void setAreaVasodilationToMaxVelocity(double value);
    // A warning that does not block the result: the baseline diameter is still computed while
    // baselineFault is false.
    bool baselineAlert() const { return d.baselineAlert; }
    // When set, baselineDiameter becomes null, and fmd with it.
    bool baselineFault() const { return d.baselineFault; }
    bool maximumFault() const { return d.maximumFault; }
    // Set when baseline and later phases together last less than 10 seconds; nothing is then
    // computed from the series.
    bool videoDurationFault() const { return d.videoDurationFault; }

protected:
    // Protected so that the document classes can pass the whole struct to the shared functions.
    // Writing to it directly skips the setters' comparison.
    FMDDocumentData d;
};

} // namespace fmddoc
