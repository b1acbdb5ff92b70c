/*
 * Exposes the inherited d to QML and to lookups by property name, and adds the ischemia, recovery
 * and fmdr values that this document has of its own. The compute methods work on d, and
 * computeAlerts() then tells bindings to read the flags again. The flags are read-only and marked
 * STORED false, so they count as derived values and not as part of the stored document. ClassMagic
 * and the type name are the two keys by which the plug-in creates an instance.
 */
#pragma once

#include "FMDDocumentBase.h"

// The document of one flow-mediated dilation measurement of the brachial artery: the phase
// durations, the per-frame series and lists of the analysis, the user's deletions, pressures,
// the derived values and the quality flags, with its exports, preview and report.
//
// Each series and per-frame list is published twice under one name: a pointer form through which
// QML reads and replaces the document's own object, and the stored value form, declared last and
// hidden from QML, so that lookups by name (QObject::property, setProperty) and the streams
// reach the stored values.
class LMVFMDDocumentFMD : public fmddoc::FMDDocumentBase
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)
    // The stored properties exportGetResultsDocument reads: a merge reads only these of the data file.
    Q_CLASSINFO("ResultsProperties",
                "calibrationValue calibrationValueDopplerX calibrationValueDopplerY "
                "baselineDuration ischemiaDuration vasodilationDuration fmd fmdr baselineDiameter "
                "maximumDiameter recoveryDiameter maximumTimeDiameter baselineShear maximumShear "
                "areaVasodilationShear areaVasodilationToMaxShear baselineShearNeg "
                "baselineVelocity maximumVelocity areaVasodilationVelocity "
                "areaVasodilationToMaxVelocity systolicPressure diastolicPressure")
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
    // LMVTesmira::createPluginStudyDocument(uint) compares its argument with this number first and
    // with the GTN class's next, so the two must differ, or a GTN document would be created as
    // this class.
    static constexpr unsigned int ClassMagic = 0x5DDE6BC4;
    // Reaches code that holds only a base pointer through getClassVersion(). Being a constant, it
    // describes the class and not a particular document.
    static constexpr unsigned int ClassVersion = 2;

    // Q_INVOKABLE lets the object be created through its QMetaObject as well, and the default
    // parent gives qmlRegisterType() the argument-free constructor it requires.
    Q_INVOKABLE explicit LMVFMDDocumentFMD(QObject* parent = nullptr);
    ~LMVFMDDocumentFMD() override;

    // A key rather than a caption: the plug-in selects the review screen and the class by it. The
    // caption is getDocumentFriendlyType(), which goes through tr().
    Q_INVOKABLE QString getDocumentType() const override;
    Q_INVOKABLE QString getDocumentFriendlyType() const override;
    // Runs the alert calculation on d and then emits all six flag signals without comparing old
    // and new values, so bindings are evaluated again on each call. setIschemiaDuration() and
    // setRecoveryDiameter() do not call it, so after them the flags wait for the next call.
    Q_INVOKABLE void computeAlerts();
    // Unlike computeAlerts() it emits no signal of its own, so QML that shows values held in d has
    // to read them again after the call.
    Q_INVOKABLE void computeImplicitValues();
    // Works on d in place, also without a signal. The flag signals are left to computeAlerts(), so
    // a caller that shows results and flags has to run both.
    Q_INVOKABLE void computeResults();
    // The values the review screen shows for its unsaved durations, deletions and guides,
    // computed on a copy (fmddoc::computeWorkingCopy); the document is left as it is.
    Q_INVOKABLE QVariantMap computeWorkingCopy(const QVariantMap& working, bool recompute) const;

    // Lets code holding only a base pointer learn the number that createPluginStudyDocument(uint)
    // turns back into this class.
    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    // Takes nothing from d: the location is asked for by protocol only.
    QString getReportImgLocation() override;

    // Accessors of the values of this class alone, and the pressures' setters, whose changes it
    // signals; the other accessors are FMDDocumentAccessors'.
    double fmdr() const { return d.fmdr; }
    // Stores without a signal, so a QML binding on fmdr is not refreshed by this call. A NaN is
    // stored too, since it compares unequal to everything.
    void setFmdr(double value);
    double ischemiaDuration() const { return d.ischemiaDuration; }
    // Independent of originalIschemiaDuration: setting one leaves the other as it was, so a caller
    // that wants both changed has to set both.
    void setIschemiaDuration(double value);
    double recoveryDiameter() const { return d.recoveryDiameter; }
    void setRecoveryDiameter(double value);
    // An equal value returns early: with 80 stored, setting 80 does nothing, while 85 is stored
    // first and signalled after, so a handler already reads 85.
    void setDiastolicPressure(int value);
    // Keeps the same store-then-signal order. The two pressures are not compared with each other,
    // so they can be set in either order.
    void setSystolicPressure(int value);
    double originalIschemiaDuration() const { return d.originalIschemiaDuration; }
    void setOriginalIschemiaDuration(double value);
    // Has no setter: the flag is read from d, and recoveryAlertChanged tells a listener when to
    // read it again.
    bool recoveryAlert() const { return d.recoveryAlert; }
    bool recoveryFault() const { return d.recoveryFault; }

signals:
    // The pressure signals carry no value; the listener reads the property, which the setter has
    // updated before emitting.
    void diastolicPressureChanged();
    void systolicPressureChanged();
    // For this and the five signals below the listener reads the flag itself, which
    // computeAlerts() has dealt with by then. A signal may arrive with its flag unchanged, so it
    // must not be counted as a change.
    void baselineAlertChanged();
    void baselineFaultChanged();
    void maximumFaultChanged();
    void recoveryAlertChanged();
    void recoveryFaultChanged();
    void videoDurationFaultChanged();
};
