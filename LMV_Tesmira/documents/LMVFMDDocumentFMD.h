#pragma once

#include "FMDDocumentShared.h"
#include "StudyDocument.h"

// The document of one flow-mediated dilation measurement of the brachial artery: the phase
// durations, the per-frame series and lists of the analysis, the user's deletions, pressures,
// the derived values and the quality flags, with its exports, preview and report.
//
// Each series and per-frame list is published twice under one name: a pointer form through which
// QML reads and replaces the document's own object, and the stored value form, declared last and
// hidden from QML, so that lookups by name (QObject::property, setProperty) and the streams
// reach the stored values.
class LMVFMDDocumentFMD : public StudyDocument
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)
    Q_PROPERTY(LMVGraphValues* instantDiameter READ instantDiameterObject WRITE setInstantDiameterObject STORED false FINAL)
    Q_PROPERTY(LMVGraphValues instantDiameter READ instantDiameter WRITE setInstantDiameter RESET resetInstantDiameter SCRIPTABLE false)
    Q_PROPERTY(LMVGraphValues* meanDiameter READ meanDiameterObject WRITE setMeanDiameterObject STORED false FINAL)
    Q_PROPERTY(LMVGraphValues meanDiameter READ meanDiameter WRITE setMeanDiameter RESET resetMeanDiameter SCRIPTABLE false)
    Q_PROPERTY(LMVGraphValues* shearPositive READ shearPositiveObject WRITE setShearPositiveObject STORED false FINAL)
    Q_PROPERTY(LMVGraphValues shearPositive READ shearPositive WRITE setShearPositive RESET resetShearPositive SCRIPTABLE false)
    Q_PROPERTY(LMVGraphValues* shearNegative READ shearNegativeObject WRITE setShearNegativeObject STORED false FINAL)
    Q_PROPERTY(LMVGraphValues shearNegative READ shearNegative WRITE setShearNegative RESET resetShearNegative SCRIPTABLE false)
    Q_PROPERTY(LMVGraphValues* velocityPositive READ velocityPositiveObject WRITE setVelocityPositiveObject STORED false FINAL)
    Q_PROPERTY(LMVGraphValues velocityPositive READ velocityPositive WRITE setVelocityPositive RESET resetVelocityPositive SCRIPTABLE false)
    Q_PROPERTY(LMVGraphValues* velocityNegative READ velocityNegativeObject WRITE setVelocityNegativeObject STORED false FINAL)
    Q_PROPERTY(LMVGraphValues velocityNegative READ velocityNegative WRITE setVelocityNegative RESET resetVelocityNegative SCRIPTABLE false)
    Q_PROPERTY(QVariantList meanDiameterEditing READ meanDiameterEditing WRITE setMeanDiameterEditing RESET resetMeanDiameterEditing)
    Q_PROPERTY(TimedList* roisDiameter READ roisDiameterObject WRITE setRoisDiameterObject STORED false FINAL)
    Q_PROPERTY(TimedList roisDiameter READ roisDiameter WRITE setRoisDiameter RESET resetRoisDiameter SCRIPTABLE false)
    Q_PROPERTY(TimedList* roisDoppler READ roisDopplerObject WRITE setRoisDopplerObject STORED false FINAL)
    Q_PROPERTY(TimedList roisDoppler READ roisDoppler WRITE setRoisDoppler RESET resetRoisDoppler SCRIPTABLE false)
    Q_PROPERTY(TimedList* calibrationLines READ calibrationLinesObject WRITE setCalibrationLinesObject STORED false FINAL)
    Q_PROPERTY(TimedList calibrationLines READ calibrationLines WRITE setCalibrationLines RESET resetCalibrationLines SCRIPTABLE false)
    Q_PROPERTY(TimedList* dopplerX_CalibrationLines READ dopplerX_CalibrationLinesObject WRITE setDopplerX_CalibrationLinesObject STORED false FINAL)
    Q_PROPERTY(TimedList dopplerX_CalibrationLines READ dopplerX_CalibrationLines WRITE setDopplerX_CalibrationLines RESET resetDopplerX_CalibrationLines SCRIPTABLE false)
    Q_PROPERTY(TimedList* dopplerY_CalibrationLines READ dopplerY_CalibrationLinesObject WRITE setDopplerY_CalibrationLinesObject STORED false FINAL)
    Q_PROPERTY(TimedList dopplerY_CalibrationLines READ dopplerY_CalibrationLines WRITE setDopplerY_CalibrationLines RESET resetDopplerY_CalibrationLines SCRIPTABLE false)
    Q_PROPERTY(double calibrationValue READ calibrationValue WRITE setCalibrationValue)
    Q_PROPERTY(double calibrationValueDopplerX READ calibrationValueDopplerX WRITE setCalibrationValueDopplerX)
    Q_PROPERTY(double calibrationValueDopplerY READ calibrationValueDopplerY WRITE setCalibrationValueDopplerY)
    Q_PROPERTY(TimedList* pointsDiameter READ pointsDiameterObject WRITE setPointsDiameterObject STORED false FINAL)
    Q_PROPERTY(TimedList pointsDiameter READ pointsDiameter WRITE setPointsDiameter RESET resetPointsDiameter SCRIPTABLE false)
    Q_PROPERTY(TimedList* pointsDoppler READ pointsDopplerObject WRITE setPointsDopplerObject STORED false FINAL)
    Q_PROPERTY(TimedList pointsDoppler READ pointsDoppler WRITE setPointsDoppler RESET resetPointsDoppler SCRIPTABLE false)
    Q_PROPERTY(double fmd READ fmd WRITE setFmd)
    Q_PROPERTY(double fmdr READ fmdr WRITE setFmdr)
    Q_PROPERTY(double baselineDuration READ baselineDuration WRITE setBaselineDuration)
    Q_PROPERTY(double ischemiaDuration READ ischemiaDuration WRITE setIschemiaDuration)
    Q_PROPERTY(double vasodilationDuration READ vasodilationDuration WRITE setVasodilationDuration)
    Q_PROPERTY(double baselineDiameter READ baselineDiameter WRITE setBaselineDiameter)
    Q_PROPERTY(double maximumDiameter READ maximumDiameter WRITE setMaximumDiameter)
    Q_PROPERTY(double recoveryDiameter READ recoveryDiameter WRITE setRecoveryDiameter)
    Q_PROPERTY(double maximumTimeDiameter READ maximumTimeDiameter WRITE setMaximumTimeDiameter)
    Q_PROPERTY(double baselineShear READ baselineShear WRITE setBaselineShear)
    Q_PROPERTY(double maximumShear READ maximumShear WRITE setMaximumShear)
    Q_PROPERTY(double areaVasodilationShear READ areaVasodilationShear WRITE setAreaVasodilationShear)
    Q_PROPERTY(double areaVasodilationToMaxShear READ areaVasodilationToMaxShear WRITE setAreaVasodilationToMaxShear)
    Q_PROPERTY(double baselineShearNeg READ baselineShearNeg WRITE setBaselineShearNeg)
    Q_PROPERTY(bool dopplerEnabled READ dopplerEnabled WRITE setDopplerEnabled)
    Q_PROPERTY(int diastolicPressure READ diastolicPressure WRITE setDiastolicPressure NOTIFY diastolicPressureChanged)
    Q_PROPERTY(int systolicPressure READ systolicPressure WRITE setSystolicPressure NOTIFY systolicPressureChanged)
    Q_PROPERTY(double originalBaselineDuration READ originalBaselineDuration WRITE setOriginalBaselineDuration)
    Q_PROPERTY(double originalIschemiaDuration READ originalIschemiaDuration WRITE setOriginalIschemiaDuration)
    Q_PROPERTY(double originalVasodilationDuration READ originalVasodilationDuration WRITE setOriginalVasodilationDuration)
    Q_PROPERTY(TimedList* zeroLines READ zeroLinesObject WRITE setZeroLinesObject STORED false FINAL)
    Q_PROPERTY(TimedList zeroLines READ zeroLines WRITE setZeroLines RESET resetZeroLines SCRIPTABLE false)
    Q_PROPERTY(double baselineVelocity READ baselineVelocity WRITE setBaselineVelocity)
    Q_PROPERTY(double maximumVelocity READ maximumVelocity WRITE setMaximumVelocity)
    Q_PROPERTY(double areaVasodilationVelocity READ areaVasodilationVelocity WRITE setAreaVasodilationVelocity)
    Q_PROPERTY(double areaVasodilationToMaxVelocity READ areaVasodilationToMaxVelocity WRITE setAreaVasodilationToMaxVelocity)
    Q_PROPERTY(bool baselineAlert READ baselineAlert NOTIFY baselineAlertChanged STORED false FINAL)
    Q_PROPERTY(bool baselineFault READ baselineFault NOTIFY baselineFaultChanged STORED false FINAL)
    Q_PROPERTY(bool maximumFault READ maximumFault NOTIFY maximumFaultChanged STORED false FINAL)
    Q_PROPERTY(bool recoveryAlert READ recoveryAlert NOTIFY recoveryAlertChanged STORED false FINAL)
    Q_PROPERTY(bool recoveryFault READ recoveryFault NOTIFY recoveryFaultChanged STORED false FINAL)
    Q_PROPERTY(bool videoDurationFault READ videoDurationFault NOTIFY videoDurationFaultChanged STORED false FINAL)

public:
    static constexpr unsigned int ClassMagic = 0x5DDE6BC4;
    static constexpr unsigned int ClassVersion = 2;

    Q_INVOKABLE explicit LMVFMDDocumentFMD(QObject* parent = nullptr);
    ~LMVFMDDocumentFMD() override;

    Q_INVOKABLE QString getDocumentType() const override;
    Q_INVOKABLE QString getDocumentFriendlyType() const override;
    Q_INVOKABLE void computeAlerts();
    Q_INVOKABLE void computeImplicitValues();
    Q_INVOKABLE void computeResults();
    Q_INVOKABLE bool exportToUI() override;
    Q_INVOKABLE QString getPreview() override;

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    bool importVersion(QDataStream& stream, int version) override;
    QString exportGetHeaderDocument(char sep) override;
    QString exportGetResultsDocument(char sep) override;
    QString exportGetDataDocument(char sep) override;
    QString getReportTemplateLocation() override;
    QString getReportStyleLocation() override;
    QString getReportImgLocation() override;
    bool fillReport(QVariantMap& values, const QDir& workDir) override;

    // All values at once (computations, tests).
    const fmddoc::FMDDocumentData& data() const { return d; }

    LMVGraphValues instantDiameter() const { return d.instantDiameter; }
    void setInstantDiameter(const LMVGraphValues& value);
    void resetInstantDiameter();
    LMVGraphValues* instantDiameterObject() { return &d.instantDiameter; }
    void setInstantDiameterObject(LMVGraphValues* value);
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
    double calibrationValue() const { return d.calibrationValue; }
    void setCalibrationValue(double value);
    double calibrationValueDopplerX() const { return d.calibrationValueDopplerX; }
    void setCalibrationValueDopplerX(double value);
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
    double fmd() const { return d.fmd; }
    void setFmd(double value);
    double fmdr() const { return d.fmdr; }
    void setFmdr(double value);
    double baselineDuration() const { return d.baselineDuration; }
    void setBaselineDuration(double value);
    double ischemiaDuration() const { return d.ischemiaDuration; }
    void setIschemiaDuration(double value);
    double vasodilationDuration() const { return d.vasodilationDuration; }
    void setVasodilationDuration(double value);
    double baselineDiameter() const { return d.baselineDiameter; }
    void setBaselineDiameter(double value);
    double maximumDiameter() const { return d.maximumDiameter; }
    void setMaximumDiameter(double value);
    double recoveryDiameter() const { return d.recoveryDiameter; }
    void setRecoveryDiameter(double value);
    double maximumTimeDiameter() const { return d.maximumTimeDiameter; }
    void setMaximumTimeDiameter(double value);
    double baselineShear() const { return d.baselineShear; }
    void setBaselineShear(double value);
    double maximumShear() const { return d.maximumShear; }
    void setMaximumShear(double value);
    double areaVasodilationShear() const { return d.areaVasodilationShear; }
    void setAreaVasodilationShear(double value);
    double areaVasodilationToMaxShear() const { return d.areaVasodilationToMaxShear; }
    void setAreaVasodilationToMaxShear(double value);
    double baselineShearNeg() const { return d.baselineShearNeg; }
    void setBaselineShearNeg(double value);
    bool dopplerEnabled() const { return d.dopplerEnabled; }
    void setDopplerEnabled(bool value);
    int diastolicPressure() const { return d.diastolicPressure; }
    void setDiastolicPressure(int value);
    int systolicPressure() const { return d.systolicPressure; }
    void setSystolicPressure(int value);
    double originalBaselineDuration() const { return d.originalBaselineDuration; }
    void setOriginalBaselineDuration(double value);
    double originalIschemiaDuration() const { return d.originalIschemiaDuration; }
    void setOriginalIschemiaDuration(double value);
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
    bool baselineAlert() const { return d.baselineAlert; }
    bool baselineFault() const { return d.baselineFault; }
    bool maximumFault() const { return d.maximumFault; }
    bool recoveryAlert() const { return d.recoveryAlert; }
    bool recoveryFault() const { return d.recoveryFault; }
    bool videoDurationFault() const { return d.videoDurationFault; }

signals:
    void diastolicPressureChanged();
    void systolicPressureChanged();
    void baselineAlertChanged();
    void baselineFaultChanged();
    void maximumFaultChanged();
    void recoveryAlertChanged();
    void recoveryFaultChanged();
    void videoDurationFaultChanged();

private:
    fmddoc::FMDDocumentData d;
};
