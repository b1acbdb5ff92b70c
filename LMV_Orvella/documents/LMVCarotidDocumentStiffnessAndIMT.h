/*
 * Declares the stored state of a carotid analysis and the property interface through which
 * storage, QML and the exports reach it. Inputs come in through setters that signal changes, and
 * two invokable steps, computeImplicitValues and then computeResults, fill the result members that
 * the overridden export and report methods read. Two macros generate the repetitive accessors, so
 * property, accessor, signal and member names have to agree. The Q_PROPERTY list also describes
 * the stored layout, which makes its order and its STORED flags matter beyond this class.
 */
#pragma once

// The result of a cine-loop analysis of the common carotid artery: per-frame diameter and IMT
// series over the analysed window, the heart cycles, the brachial pressures and the results
// derived from them (IMT statistics, diameters, distension, compliance, distensibility,
// stiffness, Young's modulus).
//
// Each series appears twice under one name: first as a stored value (what the data file keeps),
// then as a FINAL pointer to the document's own object (what QML finds by name).

#include "LMVGraphValues.h"
#include "StudyDocument.h"
#include "TimedList.h"

#include <QImage>

// The document owns its series and lists as plain members; the pointer properties only lend them
// out. Results are stored next to the inputs, so a document can be shown or exported without
// computing again, but changing an input does not by itself refresh them.
class LMVCarotidDocumentStiffnessAndIMT : public StudyDocument
{
    Q_OBJECT
    Q_INTERFACES(StudyDocument)
    // The stored properties exportGetResultsDocument reads: a merge reads only these of the data file.
    Q_CLASSINFO("ResultsProperties",
                "calibrationValue meanImt minImt maxImt stdImt meanDiameter meanSystolicDiameter "
                "meanDiastolicDiameter systolicPressure diastolicPressure distension "
                "distensibility compliance stiffness youngsModulus")
    // What the study report reads of the data file keeps the diameter series: the heart cycles
    // its stiffness values come from are counted on it (validHeartCycles).
    Q_CLASSINFO("RowSeries", "instantDiameter")
    Q_PROPERTY(LMVGraphValues instantDiameter READ instantDiameterValue WRITE setInstantDiameterValue RESET resetInstantDiameter STORED true)
    Q_PROPERTY(LMVGraphValues *instantDiameter READ instantDiameter WRITE setInstantDiameter STORED false FINAL)
    Q_PROPERTY(LMVGraphValues imt READ imtValue WRITE setImtValue RESET resetImt STORED true)
    Q_PROPERTY(LMVGraphValues *imt READ imt WRITE setImt STORED false FINAL)
    Q_PROPERTY(int diastolicPressure READ diastolicPressure WRITE setDiastolicPressure NOTIFY diastolicPressureChanged)
    Q_PROPERTY(int systolicPressure READ systolicPressure WRITE setSystolicPressure NOTIFY systolicPressureChanged)
    Q_PROPERTY(QVariantList imtEditing READ imtEditing WRITE setImtEditing RESET resetImtEditing NOTIFY imtEditingChanged)
    Q_PROPERTY(QVariantList pulses READ pulses WRITE setPulses RESET resetPulses NOTIFY pulsesChanged)
    Q_PROPERTY(double endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
    Q_PROPERTY(double maxDuration READ maxDuration WRITE setMaxDuration NOTIFY maxDurationChanged)
    Q_PROPERTY(double startTime READ startTime NOTIFY startTimeChanged STORED true FINAL)
    Q_PROPERTY(TimedList roisDiameter READ roisDiameterValue WRITE setRoisDiameterValue RESET resetRoisDiameter STORED true)
    Q_PROPERTY(TimedList *roisDiameter READ roisDiameter WRITE setRoisDiameter STORED false FINAL)
    Q_PROPERTY(TimedList pointsDiameterLI READ pointsDiameterLIValue WRITE setPointsDiameterLIValue RESET resetPointsDiameterLI STORED true)
    Q_PROPERTY(TimedList *pointsDiameterLI READ pointsDiameterLI WRITE setPointsDiameterLI STORED false FINAL)
    Q_PROPERTY(TimedList pointsDiameterMA READ pointsDiameterMAValue WRITE setPointsDiameterMAValue RESET resetPointsDiameterMA STORED true)
    Q_PROPERTY(TimedList *pointsDiameterMA READ pointsDiameterMA WRITE setPointsDiameterMA STORED false FINAL)
    Q_PROPERTY(TimedList calibrationLines READ calibrationLinesValue WRITE setCalibrationLinesValue RESET resetCalibrationLines STORED true)
    Q_PROPERTY(TimedList *calibrationLines READ calibrationLines WRITE setCalibrationLines STORED false FINAL)
    Q_PROPERTY(double calibrationValue READ calibrationValue WRITE setCalibrationValue)
    Q_PROPERTY(TimedList centerPoints READ centerPointsValue WRITE setCenterPointsValue RESET resetCenterPoints STORED true)
    Q_PROPERTY(TimedList *centerPoints READ centerPoints WRITE setCenterPoints STORED false FINAL)
    Q_PROPERTY(double meanDiameter READ meanDiameter WRITE setMeanDiameter NOTIFY meanDiameterChanged)
    Q_PROPERTY(double meanImt READ meanImt WRITE setMeanImt NOTIFY meanImtChanged)
    Q_PROPERTY(double maxImt READ maxImt WRITE setMaxImt NOTIFY maxImtChanged)
    Q_PROPERTY(double minImt READ minImt WRITE setMinImt NOTIFY minImtChanged)
    Q_PROPERTY(double stdImt READ stdImt WRITE setStdImt NOTIFY stdImtChanged)
    Q_PROPERTY(double meanDiastolicDiameter READ meanDiastolicDiameter WRITE setMeanDiastolicDiameter NOTIFY meanDiastolicDiameterChanged)
    Q_PROPERTY(double meanSystolicDiameter READ meanSystolicDiameter WRITE setMeanSystolicDiameter NOTIFY meanSystolicDiameterChanged)
    Q_PROPERTY(double distension READ distension WRITE setDistension NOTIFY distensionChanged)
    Q_PROPERTY(double pressureVariation READ pressureVariation WRITE setPressureVariation)
    Q_PROPERTY(double lumenAreaVariation READ lumenAreaVariation WRITE setLumenAreaVariation NOTIFY lumenAreaVariationChanged)
    Q_PROPERTY(double distensibility READ distensibility WRITE setDistensibility NOTIFY distensibilityChanged)
    Q_PROPERTY(double compliance READ compliance WRITE setCompliance NOTIFY complianceChanged)
    Q_PROPERTY(double stiffness READ stiffness WRITE setStiffness NOTIFY stiffnessChanged)
    Q_PROPERTY(double youngsModulus READ youngsModulus WRITE setYoungsModulus NOTIFY youngsModulusChanged)
    // The heart cycles the diameters and the elastic parameters are computed from; not stored.
    Q_PROPERTY(int validHeartCycles READ validHeartCycles NOTIFY validHeartCyclesChanged STORED false)

public:
    static constexpr unsigned int ClassMagic = 0x1502BA35;
    // importVersion handles the earlier version 1 by comparing it with the present property list,
    // so a change of the stored properties affects that reader as well.
    static constexpr unsigned int ClassVersion = 2;

    // Q_INVOKABLE on the constructor lets the meta-object system create a document without naming
    // the class in code.
    Q_INVOKABLE explicit LMVCarotidDocumentStiffnessAndIMT(QObject *parent = nullptr);

    unsigned int getClassMagic() const override { return ClassMagic; }
    unsigned int getClassVersion() const override { return ClassVersion; }
    // Returns false for a version other than 1 or for a property that cannot be read.
    bool importVersion(QDataStream &stream, int version) override;
    QString getDocumentType() const override;
    QString getDocumentFriendlyType() const override;
    bool exportToUI() override;
    QString getPreview() override;
    void getDocValues(QVariantMap &values) override;
    QString exportGetHeaderDocument(char separator) override;
    QString exportGetResultsDocument(char separator) override;
    QString exportGetDataDocument(char separator) override;
    QString getReportTemplateLocation() override;
    QString getReportStyleLocation() override;
    // Fills the placeholders' values and writes graph0.png (diameter) and graph1.png (IMT) into
    // workDir.
    bool fillReport(QVariantMap &values, const QDir &workDir) override;

    // Call this before computeResults, and again whenever the series, the cycles, the window or
    // the IMT edits change.
    Q_INVOKABLE void computeImplicitValues();
    // Works only from the means and the pressures, so after a change of pressure alone it is
    // enough to call this one.
    Q_INVOKABLE void computeResults();

    // The selected cycles with a diameter at both their start (diastole) and their peak (systole):
    // those the systolic and diastolic diameters, and all that follows from them, are computed
    // from. Fewer than three make a stiffness of poor quality, none a stiffness not computed.
    int validHeartCycles() const;
    // What a screen or report says of that count beside the elastic parameters: the warning and
    // its consequence in one sentence each, or "" from three cycles on.
    static QString heartCyclesWarning(int cycles);

    // Series, value and object forms.
    LMVGraphValues instantDiameterValue() const { return m_instantDiameter; }
    // Announces a possible change of the valid cycle count when the series differs from the stored
    // one.
    void setInstantDiameterValue(const LMVGraphValues &v);
    void resetInstantDiameter() { m_instantDiameter.clear(); }
    // The pointer stays owned by the document and is valid as long as it lives. Changes made
    // through it bypass the setters and so send none of their signals.
    LMVGraphValues *instantDiameter() { return &m_instantDiameter; }
    // Takes over the contents of v and does not keep the pointer; null is ignored and leaves the
    // series as it was.
    void setInstantDiameter(LMVGraphValues *v);
    LMVGraphValues imtValue() const { return m_imt; }
    void setImtValue(const LMVGraphValues &v);
    void resetImt() { m_imt.clear(); }
    LMVGraphValues *imt() { return &m_imt; }
    void setImt(LMVGraphValues *v);
// Generates the value and the pointer accessors for one list. The names must match the READ, WRITE
// and RESET entries of its two properties, while the member is passed separately because some
// members have shorter names, such as m_pointsLI for pointsDiameterLI. The setters send no
// signals, and a null pointer is ignored.
#define LMV_TIMED_LIST_ACCESSORS(name, Name, member)                                                                  \
    TimedList name##Value() const { return member; }                                                                   \
    void set##Name##Value(const TimedList &v)                                                                          \
    {                                                                                                                  \
        if (v != member)                                                                                               \
            member = v;                                                                                                \
    }                                                                                                                  \
    void reset##Name() { member.clear(); }                                                                             \
    TimedList *name() { return &member; }                                                                              \
    void set##Name(TimedList *v)                                                                                       \
    {                                                                                                                  \
        if (v)                                                                                                         \
            member.copyFrom(v);                                                                                        \
    }
    // One use for each list that has a pair of properties above.
    LMV_TIMED_LIST_ACCESSORS(roisDiameter, RoisDiameter, m_roisDiameter)
    LMV_TIMED_LIST_ACCESSORS(pointsDiameterLI, PointsDiameterLI, m_pointsLI)
    LMV_TIMED_LIST_ACCESSORS(pointsDiameterMA, PointsDiameterMA, m_pointsMA)
    LMV_TIMED_LIST_ACCESSORS(calibrationLines, CalibrationLines, m_calibrationLines)
    LMV_TIMED_LIST_ACCESSORS(centerPoints, CenterPoints, m_centerPoints)
#undef LMV_TIMED_LIST_ACCESSORS

    int diastolicPressure() const { return m_diastolicPressure; }
    // In whole mmHg, with 0 for a pressure not entered. computeResults needs both pressures, and
    // the systolic one has to be higher.
    void setDiastolicPressure(int v);
    int systolicPressure() const { return m_systolicPressure; }
    void setSystolicPressure(int v);
    QVariantList imtEditing() const { return m_imtEditing; }
    // Each element is a list [from, to] in seconds; elements with fewer than two entries have no
    // effect.
    void setImtEditing(const QVariantList &v);
    void resetImtEditing() { setImtEditing({}); }
    QVariantList pulses() const { return m_pulses; }
    // Each element is a list as read by pulseAt. The data export expects the cycles in time order.
    void setPulses(const QVariantList &v);
    void resetPulses() { setPulses({}); }
    double endTime() const { return m_endTime; }
    // Moves the analysed window, and so may change which cycles are selected.
    void setEndTime(double v);
    double maxDuration() const { return m_maxDuration; }
    void setMaxDuration(double v);
    // Derived on each call as the end time less the duration, but at least 0. It is written to the
    // data file for readers, while this class never takes it back from there.
    double startTime() const;

    double calibrationValue() const { return m_calibrationValue; }
    // A plain store without a signal, as the property declares none.
    void setCalibrationValue(double v) { m_calibrationValue = v; }
    double pressureVariation() const { return m_pressureVariation; }
    void setPressureVariation(double v) { m_pressureVariation = v; }

// Generates getter and setter for one result and needs a member m_name and a signal nameChanged.
// The setter signals only a real change; the two compute methods bypass it and write the members
// directly.
#define LMV_RESULT(name, Name)                                                                                         \
    double name() const { return m_##name; }                                                                           \
    void set##Name(double v)                                                                                           \
    {                                                                                                                  \
        if (v == m_##name)                                                                                             \
            return;                                                                                                    \
        m_##name = v;                                                                                                  \
        emit name##Changed();                                                                                          \
    }
    // A new result needs a line here, a property, a signal, a member and an initial null in the
    // constructor.
    LMV_RESULT(meanDiameter, MeanDiameter)
    LMV_RESULT(meanImt, MeanImt)
    LMV_RESULT(maxImt, MaxImt)
    LMV_RESULT(minImt, MinImt)
    LMV_RESULT(stdImt, StdImt)
    LMV_RESULT(meanDiastolicDiameter, MeanDiastolicDiameter)
    LMV_RESULT(meanSystolicDiameter, MeanSystolicDiameter)
    LMV_RESULT(distension, Distension)
    LMV_RESULT(lumenAreaVariation, LumenAreaVariation)
    LMV_RESULT(distensibility, Distensibility)
    LMV_RESULT(compliance, Compliance)
    LMV_RESULT(stiffness, Stiffness)
    LMV_RESULT(youngsModulus, YoungsModulus)
#undef LMV_RESULT

    // A heart cycle: start, peak, end (seconds) and whether the user left it on.
    struct Pulse {
        // Time of the diastolic diameter.
        double start = 0;
        // Time of the systolic diameter. A peak equal to the end keeps the cycle out of the mean
        // diameter.
        double peak = 0;
        double end = 0;
        // Off by default, so that an element which cannot be read as a full cycle is not counted.
        bool enabled = false;
    };
    // Expects [start, peak, end, enabled], for example [1.20, 1.35, 2.05, true]. Fewer than four
    // entries give a switched-off cycle with all times 0, and further entries are ignored.
    static Pulse pulseAt(const QVariant &element);
    // The enabled cycles inside the analysed window, in list order.
    QList<Pulse> selectedPulses() const;

signals:
    void diastolicPressureChanged();
    void systolicPressureChanged();
    void imtEditingChanged();
    void pulsesChanged();
    void endTimeChanged();
    void maxDurationChanged();
    void startTimeChanged();
    void meanDiameterChanged();
    void meanImtChanged();
    void maxImtChanged();
    void minImtChanged();
    void stdImtChanged();
    void meanDiastolicDiameterChanged();
    void meanSystolicDiameterChanged();
    void distensionChanged();
    void lumenAreaVariationChanged();
    void distensibilityChanged();
    void complianceChanged();
    void stiffnessChanged();
    void youngsModulusChanged();
    // Follows changes of the diameter series, the cycles and the window, and the end of
    // computeImplicitValues. It means that the count may have changed, not that it has.
    void validHeartCyclesChanged();

private:
    // The IMT series without the intervals the user deleted.
    LMVGraphValues editedImt() const;
    // Whether a cycle has a diameter at its start and at its peak.
    bool hasSystoleAndDiastole(const Pulse &pulse) const;

    // Diameters in mm per frame, kept as measured; the exports and the graph cut only copies.
    LMVGraphValues m_instantDiameter;
    // IMT in mm per frame, without the user's deletions applied; use editedImt for statistics and
    // output.
    LMVGraphValues m_imt;
    // 0 means not entered and is shown as missing, never used as a pressure.
    int m_diastolicPressure = 0;
    int m_systolicPressure = 0;
    QVariantList m_imtEditing;
    QVariantList m_pulses;
    // Seconds. With the initial 0 the window has no length until an end time is set.
    double m_endTime = 0.0;
    // Longest length of the window in seconds; near the beginning of the recording the window is
    // shorter. It also sets the time span of the report's graphs.
    double m_maxDuration = 10.0;
    TimedList m_roisDiameter;
    TimedList m_pointsLI;
    TimedList m_pointsMA;
    TimedList m_calibrationLines;
    // This and the result members below have no initial value here. The constructor sets each to
    // the null value, and a new one must be added there, or it would start with an undefined
    // number.
    double m_calibrationValue;
    TimedList m_centerPoints;
    double m_meanDiameter;
    double m_meanImt;
    double m_maxImt;
    double m_minImt;
    double m_stdImt;
    // Mean of the diameters at the cycle starts. It is null exactly when computeImplicitValues
    // finds no valid cycle, together with the systolic mean.
    double m_meanDiastolicDiameter;
    double m_meanSystolicDiameter;
    // Systolic less diastolic mean diameter, in mm.
    double m_distension;
    // Systolic less diastolic pressure in kPa, null unless positive.
    double m_pressureVariation;
    // Difference between the systolic and diastolic areas, in mm2.
    double m_lumenAreaVariation;
    // In 10-3/kPa. Stiffness and Young's modulus exist only where this is above 0.
    double m_distensibility;
    // In mm2/kPa, which equals 10-6 m2/kPa.
    double m_compliance;
    // In m/s; it falls as the distensibility rises.
    double m_stiffness;
    // In kPa. Besides a positive distensibility it needs a mean IMT, so it can be null while the
    // stiffness has a value.
    double m_youngsModulus;
};
