#pragma once

// What the FMD and GTN documents share: their values, the phase computations (flags, implicit
// values, results), and the formatting of their exports, previews, exchange file and reports.
// The two document classes keep their own stored properties; both hold an FMDDocumentData,
// through the accessors they share (FMDDocumentAccessors.h).

#include "LMVGraphValues.h"
#include "LMVModel.h"
#include "TimedList.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class StudyDocument;

namespace fmddoc {

enum class Protocol { FMD, GTN };

constexpr double kNull = lmv::NullValue;

struct FMDDocumentData
{
    LMVGraphValues instantDiameter;
    LMVGraphValues meanDiameter;
    LMVGraphValues shearPositive;
    LMVGraphValues shearNegative;
    LMVGraphValues velocityPositive;
    LMVGraphValues velocityNegative;
    QVariantList meanDiameterEditing;
    TimedList roisDiameter;
    TimedList roisDoppler;
    TimedList calibrationLines;
    TimedList dopplerX_CalibrationLines;
    TimedList dopplerY_CalibrationLines;
    double calibrationValue = kNull;
    double calibrationValueDopplerX = kNull;
    double calibrationValueDopplerY = kNull;
    TimedList pointsDiameter;
    TimedList pointsDoppler;
    double fmd = kNull;
    double fmdr = kNull;
    double baselineDuration = 0.0;
    double ischemiaDuration = 0.0;
    double vasodilationDuration = 0.0;
    double baselineDiameter = kNull;
    double maximumDiameter = kNull;
    double recoveryDiameter = kNull;
    double maximumTimeDiameter = kNull;
    double baselineShear = kNull;
    double maximumShear = kNull;
    double areaVasodilationShear = kNull;
    double areaVasodilationToMaxShear = kNull;
    double baselineShearNeg = kNull;
    bool dopplerEnabled = false;
    int diastolicPressure = 0;
    int systolicPressure = 0;
    double originalBaselineDuration = 0.0;
    double originalIschemiaDuration = 0.0;
    double originalVasodilationDuration = 0.0;
    TimedList zeroLines;
    double baselineVelocity = kNull;
    double maximumVelocity = kNull;
    double areaVasodilationVelocity = kNull;
    double areaVasodilationToMaxVelocity = kNull;

    // Quality flags (not stored).
    bool baselineAlert = false;
    bool baselineFault = false;
    bool maximumFault = false;
    bool recoveryAlert = false;
    bool recoveryFault = false;
    bool videoDurationFault = false;
};

// A new document: no row, an empty image as picture, created and modified now (UTC).
void initialiseNewDocument(StudyDocument* document);
// Reads a version-1 object stream: every stored property in meta-object order except those the
// first version did not hold. False on a stream error.
bool importVersion1(StudyDocument* document, QDataStream& stream);

// Phase times of a protocol: the vasodilation starts at S, the recording ends at T; the maximum
// is searched in [maxFrom, maxTo] and the recovery (FMD only) in [recoveryFrom, T].
struct PhaseTimes
{
    double B = 0.0;
    double I = 0.0;
    double V = 0.0;
    double S = 0.0;
    double T = 0.0;
    double maxFrom = 0.0;
    double maxTo = 0.0;
    double recoveryFrom = 0.0;
};
PhaseTimes phaseTimes(const FMDDocumentData& d, Protocol protocol);

// The mean diameter with the user's deletions applied (the stored series is left as it is).
LMVGraphValues editedMeanDiameter(const FMDDocumentData& d);
// Valid values of a window (end frame included) in seconds.
double validSeconds(const LMVGraphValues& series, double from, double to);

void computeAlerts(FMDDocumentData& d, Protocol protocol);
void computeImplicitValues(FMDDocumentData& d, Protocol protocol);
void computeResults(FMDDocumentData& d, Protocol protocol);

// The review screen's values before anything is written into the document: a copy of the
// document's values takes the given durations, deletions ("meanDiameterEditing") and working
// values; with `recompute` the flags and implicit values are computed again, then the results.
// Returns the copy's values, its flags and the phase windows of the guides.
QVariantMap computeWorkingCopy(const FMDDocumentData& d, Protocol protocol, const QVariantMap& working, bool recompute);

// --- formatting -----------------------------------------------------------------------------
// Exports: the process's default locale without digit grouping; the missing text for null, NaN,
// infinite or absurdly large values.
QString csvNumber(double value, int decimals, const QString& missing);
QString csvPressure(int value);
// Previews and reports: a point as decimal separator.
QString pointNumber(double value, int decimals, const QString& missing);

QString exportHeader(Protocol protocol, char sep);
QString exportResults(const FMDDocumentData& d, Protocol protocol, char sep);
// The data block: a part sampled once per second and a part with every frame.
QString exportData(const FMDDocumentData& d, char sep);
QString preview(const FMDDocumentData& d, Protocol protocol);
bool exportToUI(StudyDocument* document, const FMDDocumentData& d, Protocol protocol);

// --- reports --------------------------------------------------------------------------------
// Adds the document's report keys (standard and partner edition alike).
void addReportKeys(QVariantMap& values, const FMDDocumentData& d, Protocol protocol);
// Draws a series as the report's 1800 x 400 graph over the phases; with `fitToFirst` the value
// range runs from the first valid value to 15 % above it.
// The value range of a report graph: from the first valid value to 15 % above it (`fitToFirst`),
// the series' own range otherwise, and 1..2 when the series holds no valid value.
QPair<double, double> reportGraphRange(const LMVGraphValues& series, bool fitToFirst);
QImage drawReportGraph(const LMVGraphValues& series, const QList<double>& phases, double total, bool fitToFirst);
// The standard report's graphs ("graph0.png", and "graph1.png" with Doppler) in the work folder.
void writeReportGraphs(const FMDDocumentData& d, Protocol protocol, const QDir& workDir);
// The partner edition's two charts, marked with the patient's values when they lie on them.
void writePartnerCharts(const FMDDocumentData& d, const QVariantMap& values, const QDir& workDir);
// Top-left corners of the partner charts' marks; no value when the values lie off the chart.
bool fmdChartMark(double fmd, const QVariant& age, QPoint& corner);
bool pressureChartMark(int systolic, int diastolic, QPoint& corner);

} // namespace fmddoc
