/*
 * Computes the results of an FMD or GTN study from its series and formats them for tables,
 * previews, exchange files and reports. Control runs in a fixed order: phaseTimes turns durations
 * into time windows, computeAlerts judges whether enough valid data lies in them,
 * computeImplicitValues takes averages and maxima where the alerts allow it, and computeResults
 * derives ratios and areas. A value that cannot be computed is stored as null, and the formatting
 * functions turn null into a missing text. computeWorkingCopy runs the same chain on a copy for
 * the editing screen, leaving the document untouched.
 */
#include "FMDDocumentShared.h"

#include "DocumentExchange.h"
#include "LMVGraphItem.h"
#include "ReportGenerator.h"
#include "SettingsManager.h"
#include "StudyDocument.h"

#include "LMVStream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaProperty>
#include <QSet>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace fmddoc {

namespace {

bool valid(double v)
{
    return LMVModel::isValid(v);
}

// The same text can be translated differently for the two documents. When a context has no
// translation, Qt returns the source text.
const char* context(Protocol protocol)
{
    return protocol == Protocol::FMD ? "LMVFMDDocumentFMD" : "LMVFMDDocumentGTN";
}

QString tr(Protocol protocol, const char* text)
{
    return QCoreApplication::translate(context(protocol), text);
}

// Follows the default locale for the decimal mark but drops thousands separators, so 1234.5 is not
// written with a group mark that could be taken for a column separator.
QLocale csvLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Asked by both exportHeader and exportResults; the two must agree or the titles would no longer
// stand over their values.
bool pressureColumns()
{
    return SettingsManager::configSetting(QStringLiteral("TESMIRA_PRESSURE_IN_FMD")).toBool();
}

// The value of frame `i`; null outside the series' own values (series may differ in length when
// documents come from files and imported folders).
double valueAt(const LMVGraphValues& series, int i)
{
    const QVector<double>& v = *series.data();
    return i >= 0 && i < v.size() ? v.at(i) : kNull;
}

} // namespace

// --- life cycle ------------------------------------------------------------------------------

void initialiseNewDocument(StudyDocument* document)
{
    // Taken once so that both dates of a new document are identical, and in UTC so they do not
    // depend on the time zone.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    document->setPicture(QVariant(QImage()));
    document->set_creation_date(now);
    document->set_modification_date(now);
}

// Reads the values in the order of the meta-object's properties, inherited ones included.
// readVariant is given a type and no name, so the order and types of the stored properties are the
// format itself.
bool importVersion1(StudyDocument* document, QDataStream& stream)
{
    // Stored properties that a version 1 stream does not hold. A stored property added to a
    // document class must be listed here too, otherwise its read would consume the bytes of the
    // next value and shift everything after it.
    static const QSet<QByteArray> absent{"id_lmv",
                                         "creator_id",
                                         "last_modifier_id",
                                         "picture",
                                         "notes",
                                         "calibrationLines",
                                         "dopplerX_CalibrationLines",
                                         "dopplerY_CalibrationLines",
                                         "calibrationValue",
                                         "calibrationValueDopplerX",
                                         "calibrationValueDopplerY"};
    const QMetaObject* mo = document->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // Skipped properties take nothing from the stream and keep their present value.
        if (!p.isStored(document) || absent.contains(QByteArray(p.name())))
            continue;
        QVariant value;
        // Stops at the first value that cannot be read; properties written before it keep what was
        // read.
        if (!storage::readVariant(stream, value, p.userType()))
            return false;
        // By index: the stored form, not the pointer form of the same name.
        p.write(document, value);
    }
    return true;
}

// --- computations ---------------------------------------------------------------------------

PhaseTimes phaseTimes(const FMDDocumentData& d, Protocol protocol)
{
    PhaseTimes t;
    t.B = d.baselineDuration;
    t.V = d.vasodilationDuration;
    if (protocol == Protocol::FMD) {
        t.I = d.ischemiaDuration;
        t.S = t.B + t.I;
        t.T = t.S + t.V;
        t.maxFrom = t.S;
        // The maximum is sought in the first 120 seconds of vasodilation, or in all of it when it
        // is shorter: V 90 ends the window at S + 90.
        t.maxTo = t.S + std::min(t.V, 120.0);
        // Recovery is the last 30 seconds. With V 20 that would begin before S, so the start is
        // held at S.
        t.recoveryFrom = std::max(t.S, t.T - 30.0);
    } else {
        t.S = t.B;
        t.T = t.B + t.V;
        t.maxFrom = t.B;
        t.maxTo = t.T;
        // Makes the recovery window empty, as GTN has no such phase.
        t.recoveryFrom = t.T;
    }
    return t;
}

// Works on a copy, so the intervals can be changed or removed later without losing measured
// samples.
LMVGraphValues editedMeanDiameter(const FMDDocumentData& d)
{
    LMVGraphValues edited(d.meanDiameter);
    for (const QVariant& entry : d.meanDiameterEditing) {
        const QVariantList interval = entry.toList();
        // An entry that is not a pair of times is ignored and the remaining ones still apply.
        if (interval.size() != 2)
            continue;
        edited.deleteInterval(interval.at(0).toDouble(), interval.at(1).toDouble());
    }
    return edited;
}

// Counts valid samples and not elapsed time: 500 valid samples at 25 frames per second are 20
// seconds, even when gaps lie between them.
double validSeconds(const LMVGraphValues& series, double from, double to)
{
    return series.countValidData(from, to) / series.fps();
}

// Sets the flags that computeImplicitValues reads, so it has to run first and on the same
// durations and edits. An alert warns; a fault makes the value concerned null.
void computeAlerts(FMDDocumentData& d, Protocol protocol)
{
    const PhaseTimes t = phaseTimes(d, protocol);
    // Below 10 seconds in total every flag is raised and the series are not looked at.
    if (t.T < 10.0) {
        d.baselineAlert = d.baselineFault = d.maximumFault = true;
        d.recoveryAlert = d.recoveryFault = d.videoDurationFault = true;
        return;
    }
    const LMVGraphValues edited = editedMeanDiameter(d);
    const double baselineSeconds = validSeconds(edited, 0.0, t.B);
    // The limits are graded: 12 valid seconds raise the alert without the fault, 4 raise both. A
    // fault therefore implies an alert here.
    d.baselineAlert = baselineSeconds < 20.0;
    d.baselineFault = baselineSeconds < 5.0;
    // One valid sample in the window is enough for a maximum. The test for V comes first because
    // without vasodilation the window has no length.
    d.maximumFault = t.V == 0.0 || edited.countValidData(t.maxFrom, t.maxTo) == 0;
    if (protocol == Protocol::FMD) {
        const double recoverySeconds = validSeconds(edited, t.recoveryFrom, t.T);
        // Vasodilation shorter than 120 seconds faults the recovery however many valid samples it
        // has. For GTN these two flags keep their previous values.
        d.recoveryAlert = recoverySeconds < 20.0 || t.V < 120.0;
        d.recoveryFault = recoverySeconds < 5.0 || t.V < 120.0;
    }
    d.videoDurationFault = false;
}

// Fills the values read off the series. Diameters come from the edited mean series and are gated
// by the flags of computeAlerts; shear and velocity use the series as stored and are gated by
// tests made here.
void computeImplicitValues(FMDDocumentData& d, Protocol protocol)
{
    const PhaseTimes t = phaseTimes(d, protocol);
    // Same limit as in computeAlerts; the values are nulled explicitly so that none from an
    // earlier, longer study remains.
    if (t.T < 10.0) {
        d.baselineDiameter = d.maximumDiameter = d.recoveryDiameter = d.maximumTimeDiameter = kNull;
        d.baselineShear = d.maximumShear = d.baselineShearNeg = kNull;
        d.baselineVelocity = d.maximumVelocity = kNull;
        return;
    }
    const LMVGraphValues edited = editedMeanDiameter(d);
    d.baselineDiameter = d.baselineFault ? kNull : edited.computeAverage(0.0, t.B);
    d.maximumDiameter = d.maximumFault ? kNull : edited.computeMax(t.maxFrom, t.maxTo);
    if (protocol == Protocol::FMD)
        d.recoveryDiameter = d.recoveryFault ? kNull : edited.computeAverage(t.recoveryFrom, t.T);
    // Uses the same window and the same flag as the maximum, so the diameter and its time are null
    // together.
    d.maximumTimeDiameter = d.maximumFault ? kNull : edited.computeMaxTime(t.maxFrom, t.maxTo);

    // Without Doppler data the shear and velocity values are cleared, and the area formulas in
    // computeResults then give null as well.
    if (!d.dopplerEnabled || d.videoDurationFault) {
        d.baselineShear = d.maximumShear = d.baselineShearNeg = kNull;
        d.baselineVelocity = d.maximumVelocity = kNull;
        return;
    }
    // Decides for the baseline of both shear and velocity, so the two are present or missing
    // together. At 25 frames per second it needs at least 125 valid shear samples in the baseline.
    const bool shearGate = validSeconds(d.shearPositive, 0.0, t.B) < 5.0;
    // The Doppler maxima are sought in the diameter's window, but validity is counted on the shear
    // series and not on the diameter.
    const bool maximumGate = t.V == 0.0 || d.shearPositive.countValidData(t.maxFrom, t.maxTo) == 0;
    d.baselineShear = shearGate ? kNull : d.shearPositive.computeAverage(0.0, t.B);
    d.maximumShear = maximumGate ? kNull : d.shearPositive.computeMax(t.maxFrom, t.maxTo);
    // Negative shear has its own count, so it can be present while the positive baseline is null,
    // and the other way round.
    d.baselineShearNeg =
        validSeconds(d.shearNegative, 0.0, t.B) < 5.0 ? kNull : d.shearNegative.computeAverage(0.0, t.B);
    d.baselineVelocity = shearGate ? kNull : d.velocityPositive.computeAverage(0.0, t.B);
    d.maximumVelocity = maximumGate ? kNull : d.velocityPositive.computeMax(t.maxFrom, t.maxTo);
}

// Works from the stored averages and maxima instead of finding them again. That lets
// computeWorkingCopy pass in values typed by the user and still get matching ratios and areas.
void computeResults(FMDDocumentData& d, Protocol protocol)
{
    const PhaseTimes t = phaseTimes(d, protocol);
    // A fraction: a maximum of 4.2 over a reference of 4.0 gives 0.05. A null on either side, or a
    // zero reference, gives null instead of a meaningless quotient.
    auto relative = [](double value, double reference) {
        return valid(value) && valid(reference) && reference != 0.0 ? (value - reference) / reference : kNull;
    };
    d.fmd = relative(d.maximumDiameter, d.baselineDiameter);
    // Compares the same maximum with the recovery diameter instead of the baseline. GTN leaves
    // fmdr as it was.
    if (protocol == Protocol::FMD)
        d.fmdr = relative(d.maximumDiameter, d.recoveryDiameter);
    const bool vasodilation = t.V != 0.0;
    // The dopplerEnabled flag needs no test here: with Doppler off, computeImplicitValues has
    // already made the baseline null.
    d.areaVasodilationShear = valid(d.baselineShear) && vasodilation && valid(d.maximumShear)
                                  ? d.shearPositive.computeArea(t.S, t.T, d.baselineShear)
                                  : kNull;
    // Ends at the time of the maximum diameter, not of the maximum shear. maximumDiameter serves
    // as the check on that time, because both are nulled by the same flag.
    d.areaVasodilationToMaxShear = valid(d.baselineShear) && valid(d.maximumDiameter) && vasodilation
                                       ? d.shearPositive.computeArea(t.S, d.maximumTimeDiameter, d.baselineShear)
                                       : kNull;
    d.areaVasodilationVelocity = valid(d.baselineVelocity) && vasodilation && valid(d.maximumVelocity)
                                     ? d.velocityPositive.computeArea(t.S, t.T, d.baselineVelocity)
                                     : kNull;
    // Mirrors the shear area to the maximum, with the velocity series and its own baseline.
    d.areaVasodilationToMaxVelocity =
        valid(d.baselineVelocity) && valid(d.maximumDiameter) && vasodilation
            ? d.velocityPositive.computeArea(t.S, d.maximumTimeDiameter, d.baselineVelocity)
            : kNull;
}

// Tries out changed values for the editing screen. With recompute set, flags, averages and maxima
// are found anew for the given durations and edits, replacing such values in working; without it
// the given values stand and just ratios and areas follow. The flags are then those of the
// document.
QVariantMap computeWorkingCopy(const FMDDocumentData& d, Protocol protocol, const QVariantMap& working, bool recompute)
{
    FMDDocumentData w = d;
    struct Field
    {
        const char* name;
        double FMDDocumentData::*member;
    };
    // One table serves for reading the input and writing the output, so a key is spelled the same
    // both ways. The output holds a further set of keys that are not accepted as input.
    static const Field fields[] = {{"baselineDuration", &FMDDocumentData::baselineDuration},
                                   {"ischemiaDuration", &FMDDocumentData::ischemiaDuration},
                                   {"vasodilationDuration", &FMDDocumentData::vasodilationDuration},
                                   {"baselineDiameter", &FMDDocumentData::baselineDiameter},
                                   {"maximumDiameter", &FMDDocumentData::maximumDiameter},
                                   {"recoveryDiameter", &FMDDocumentData::recoveryDiameter},
                                   {"maximumTimeDiameter", &FMDDocumentData::maximumTimeDiameter},
                                   {"baselineShear", &FMDDocumentData::baselineShear},
                                   {"maximumShear", &FMDDocumentData::maximumShear},
                                   {"baselineVelocity", &FMDDocumentData::baselineVelocity},
                                   {"maximumVelocity", &FMDDocumentData::maximumVelocity}};
    // A key missing from working leaves the document's value in the copy.
    for (const Field& f : fields) {
        const QVariant v = working.value(QLatin1String(f.name));
        bool ok = false;
        const double value = v.toDouble(&ok);
        // A value QML could not give as a number (undefined, NaN) stays the document's.
        if (v.isValid() && ok && !std::isnan(value))
            w.*f.member = value;
    }
    // Drops an ischemia duration that working or the document may carry, so the output reports 0
    // for GTN.
    if (protocol == Protocol::GTN)
        w.ischemiaDuration = 0.0;
    // Tests for the key and not for content: an empty list removes the edits, while a missing key
    // keeps the document's.
    if (working.contains(QStringLiteral("meanDiameterEditing")))
        w.meanDiameterEditing = working.value(QStringLiteral("meanDiameterEditing")).toList();
    // The order matters, as the second call reads the flags set by the first.
    if (recompute) {
        computeAlerts(w, protocol);
        computeImplicitValues(w, protocol);
    }
    computeResults(w, protocol);

    // Taken from the copy after the overrides, so the windows returned match the edited durations.
    const PhaseTimes t = phaseTimes(w, protocol);
    const bool fmd = protocol == Protocol::FMD;
    QVariantMap out;
    for (const Field& f : fields)
        out.insert(QLatin1String(f.name), w.*f.member);
    // Replaces the entry that the loop above has just inserted; a map keeps one value per key.
    if (!fmd)
        out.insert(QStringLiteral("recoveryDiameter"), kNull);
    out.insert(QStringLiteral("fmd"), w.fmd);
    out.insert(QStringLiteral("fmdr"), fmd ? w.fmdr : kNull);
    out.insert(QStringLiteral("areaVasodilationShear"), w.areaVasodilationShear);
    out.insert(QStringLiteral("areaVasodilationToMaxShear"), w.areaVasodilationToMaxShear);
    out.insert(QStringLiteral("areaVasodilationVelocity"), w.areaVasodilationVelocity);
    out.insert(QStringLiteral("areaVasodilationToMaxVelocity"), w.areaVasodilationToMaxVelocity);
    out.insert(QStringLiteral("baselineAlert"), w.baselineAlert);
    out.insert(QStringLiteral("baselineFault"), w.baselineFault);
    out.insert(QStringLiteral("maximumFault"), w.maximumFault);
    out.insert(QStringLiteral("videoDurationFault"), w.videoDurationFault);
    // GTN has no recovery: never an alert, always a fault (no recovery value at all).
    out.insert(QStringLiteral("recoveryAlert"), fmd && w.recoveryAlert);
    out.insert(QStringLiteral("recoveryFault"), !fmd || w.recoveryFault);
    out.insert(QStringLiteral("meanDiameterEditing"), w.meanDiameterEditing);
    out.insert(QStringLiteral("vasodilationStart"), t.S);
    out.insert(QStringLiteral("totalTime"), t.T);
    out.insert(QStringLiteral("maximumFrom"), t.maxFrom);
    out.insert(QStringLiteral("maximumTo"), t.maxTo);
    out.insert(QStringLiteral("recoveryFrom"), t.recoveryFrom);
    return out;
}

// --- formatting -------------------------------------------------------------------------------

// Whether a stored value is shown as a number: not null, not NaN or infinite, and below a
// magnitude no measurement reaches (a corrupted file may hold any double; printed in fixed
// notation it would run to hundreds of digits).
static bool shown(double value)
{
    return valid(value) && std::isfinite(value) && std::fabs(value) < 1e9;
}

// For the table exports. The missing text also covers NaN, infinity and magnitudes from 1e9
// upwards, through shown().
QString csvNumber(double value, int decimals, const QString& missing)
{
    return shown(value) ? csvLocale().toString(value, 'f', decimals) : missing;
}

// Zero means not entered; other values are printed as they are.
QString csvPressure(int value)
{
    return value == 0 ? QStringLiteral("---") : QString::number(value);
}

// Writes a point as decimal mark in every locale, unlike csvNumber. The preview and the report
// keys use this one.
QString pointNumber(double value, int decimals, const QString& missing)
{
    return shown(value) ? QString::number(value, 'f', decimals) : missing;
}

// The titles must match exportResults in number and order. FMD has 22 columns and GTN 17, plus two
// in both cases when pressures are switched on; a column added here needs its value added there at
// the same place.
QString exportHeader(Protocol protocol, char sep)
{
    QStringList titles;
    auto t = [&](const char* text) { titles << tr(protocol, text); };
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "B-mode Calibration Value [px/mm]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Doppler X Calibration Value [px/sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Doppler Y Calibration Value [px/cm/sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Baseline Duration [sec]"));
    if (protocol == Protocol::FMD)
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Ischemia Duration [sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Vasodilation Duration [sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Total Duration [sec]"));
    // FMD has two ratio columns and GTN one, which exportResults fills from the same fmd field.
    if (protocol == Protocol::FMD) {
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "FMD [%]"));
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "FMDr [%]"));
    } else {
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentGTN", "Vasodilation [%]"));
    }
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Baseline Diameter [mm]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Maximum Diameter [mm]"));
    if (protocol == Protocol::FMD)
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Recovery Diameter [mm]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Maximum Diameter Time [sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Shear Rate Baseline [sec-1]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Shear Rate Maximum [sec-1]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Shear Rate Area []"));
    if (protocol == Protocol::FMD)
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Shear Rate Area to Maximum []"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Negative Shear Rate Baseline [sec-1]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Velocity Baseline [cm/sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Velocity Maximum [cm/sec]"));
    t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Velocity Area [cm]"));
    if (protocol == Protocol::FMD)
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Positive Velocity Area to Maximum [cm]"));
    if (pressureColumns()) {
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Systolic Pressure [mmHg]"));
        t(QT_TRANSLATE_NOOP("LMVFMDDocumentFMD", "Diastolic Pressure [mmHg]"));
    }
    return titles.join(QLatin1Char(sep)) + QLatin1Char('\n');
}

// Writes one line whose columns follow exportHeader. Each protocol test here has its counterpart
// there.
QString exportResults(const FMDDocumentData& d, Protocol protocol, char sep)
{
    const bool fmd = protocol == Protocol::FMD;
    const PhaseTimes t = phaseTimes(d, protocol);
    // The two documents differ in some missing texts.
    const QString diameterMissing = fmd ? QStringLiteral("-.---") : QStringLiteral("-.--");
    const QString shearMissing = fmd ? QStringLiteral("-.-") : QStringLiteral("-.--");
    const QString m2 = QStringLiteral("-.--");
    const QString m1 = QStringLiteral("-.-");
    QStringList v;
    v << csvNumber(d.calibrationValue, 2, m2) << csvNumber(d.calibrationValueDopplerX, 2, m2)
      << csvNumber(d.calibrationValueDopplerY, 3, m2);
    const QLocale locale = csvLocale();
    v << locale.toString(t.B, 'f', 2);
    if (fmd)
        v << locale.toString(t.I, 'f', 2);
    v << locale.toString(t.V, 'f', 2) << locale.toString(t.T, 'f', 2);
    // Null is kept apart from the multiplication, because null times 100 would no longer be
    // recognised as missing. A stored 0.0523 is written as 5.23.
    v << csvNumber(valid(d.fmd) ? d.fmd * 100.0 : kNull, 2, m2);
    if (fmd)
        v << csvNumber(valid(d.fmdr) ? d.fmdr * 100.0 : kNull, 2, m2);
    v << csvNumber(d.baselineDiameter, 3, diameterMissing) << csvNumber(d.maximumDiameter, 3, diameterMissing);
    if (fmd)
        v << csvNumber(d.recoveryDiameter, 3, diameterMissing);
    v << csvNumber(d.maximumTimeDiameter, 2, QStringLiteral("---"));
    v << csvNumber(d.baselineShear, 2, shearMissing) << csvNumber(d.maximumShear, 2, shearMissing)
      << csvNumber(d.areaVasodilationShear, 1, shearMissing);
    if (fmd)
        v << csvNumber(d.areaVasodilationToMaxShear, 1, m1);
    v << csvNumber(d.baselineShearNeg, 2, m1) << csvNumber(d.baselineVelocity, 2, m1)
      << csvNumber(d.maximumVelocity, 2, m1) << csvNumber(d.areaVasodilationVelocity, 1, m1);
    if (fmd)
        v << csvNumber(d.areaVasodilationToMaxVelocity, 1, m1);
    // Same order as in the header, systolic before diastolic.
    if (pressureColumns())
        v << csvPressure(d.systolicPressure) << csvPressure(d.diastolicPressure);
    return v.join(QLatin1Char(sep)) + QLatin1Char('\n');
}

namespace {

// Shows hours only when there are some: 75 gives 01:15 and 3675 gives 01:01:15.
QString clockText(int seconds)
{
    const int h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    if (h > 0)
        return QString::asprintf("%02d:%02d:%02d", h, m, s);
    return QString::asprintf("%02d:%02d", seconds / 60, s);
}

// Frame f of a series for the per-second part: a null value is replaced by its neighbours.
QString sampled(const LMVGraphValues& series, int f, int rows, int decimals, const QLocale& locale)
{
    // Tries the frame itself, then the mean of both neighbours, then whichever neighbour is valid.
    // Neighbours of 4.0 and 4.2 give 4.1. When the frames on both sides are null as well, the cell
    // stays empty.
    const double v = valueAt(series, f);
    if (valid(v))
        return locale.toString(v, 'f', decimals);
    // The frame before counts from frame 2 on, so at frame 1 a null can be filled from frame 2 but
    // not from frame 0.
    const double prev = f >= 2 ? valueAt(series, f - 1) : kNull;
    // rows is the length of the instant series; valueAt still guards against a series that is
    // shorter.
    const double next = f < rows - 1 ? valueAt(series, f + 1) : kNull;
    if (valid(prev) && valid(next))
        return locale.toString((prev + next) / 2.0, 'f', decimals);
    if (valid(prev))
        return locale.toString(prev, 'f', decimals);
    if (valid(next))
        return locale.toString(next, 'f', decimals);
    return QString();
}

// Leaves a null as an empty cell. The part with one line per frame shows gaps as they are, where
// the part per second fills them through sampled().
QString cell(const LMVGraphValues& series, int i, int decimals, const QLocale& locale)
{
    const double v = valueAt(series, i);
    return valid(v) ? locale.toString(v, 'f', decimals) : QString();
}

} // namespace

// Writes two tables side by side: six columns with one line per second, an empty column, and five
// columns with one line per frame. Line i stands for second i on the left and for frame i on the
// right, so the two halves of a line belong to different times.
QString exportData(const FMDDocumentData& d, char sep)
{
    const QLocale locale = csvLocale();
    const QString s = QString(QLatin1Char(sep));
    const LMVGraphValues edited = editedMeanDiameter(d);
    QString out = QStringLiteral("Note: Shear Rare and Velocity values are always Time Avereged values\n\n");
    // Twelve titles, the seventh empty; this layout has to match the cells joined in the loop
    // below.
    out += QStringList{QStringLiteral("Time [min:sec]"), QStringLiteral("Mean Diameter [mm]"),
                       QStringLiteral("Positive Shear Rate [sec-1]"), QStringLiteral("Negative Shear Rate [sec-1]"),
                       QStringLiteral("Positive Velocity [cm/sec]"), QStringLiteral("Negative Velocity [cm/sec]"),
                       QString(), QStringLiteral("Time [ms]"), QStringLiteral("Instant Diameter [mm]"),
                       QStringLiteral("Mean Diameter [mm]"), QStringLiteral("Positive Velocity [cm/sec]"),
                       QStringLiteral("Negative Velocity [cm/sec]")}
               .join(s)
           + QLatin1Char('\n');
    const int rows = d.instantDiameter.data()->size();
    const double lastSecond = std::floor(edited.actual_length());
    const double fps = d.instantDiameter.fps();
    for (int i = 0; i < rows; ++i) {
        QStringList left;
        if (i <= lastSecond) {
            // The frame is found on the edited mean series and used as an index into the other
            // series too, so they have to run at the same frame rate.
            const int f = edited.frameFromTime(double(i));
            left << clockText(i) << sampled(edited, f, rows, 3, locale)
                 << sampled(d.shearPositive, f, rows, 1, locale) << sampled(d.shearNegative, f, rows, 1, locale)
                 << sampled(d.velocityPositive, f, rows, 2, locale)
                 << sampled(d.velocityNegative, f, rows, 2, locale);
        } else {
            // Six blank cells hold the place of the left table, so the right one stays in its
            // columns.
            left << QString() << QString() << QString() << QString() << QString() << QString();
        }
        // The first separator ends the left table and the second makes the empty seventh column.
        out += left.join(s) + s + s;
        // Milliseconds are cut and not rounded: frame 1 at 30 frames per second is written as 33.
        out += QString::number(qint64(double(i) / fps * 1000.0)) + s + cell(d.instantDiameter, i, 3, locale) + s
               + cell(edited, i, 3, locale) + s + cell(d.velocityPositive, i, 2, locale) + s
               + cell(d.velocityNegative, i, 2, locale) + QLatin1Char('\n');
    }
    return out;
}

// Builds the short HTML text for a study, with the ratios first and the baseline diameter last.
// GTN shows fmd under the title of vasodilation.
QString preview(const FMDDocumentData& d, Protocol protocol)
{
    // The line break belongs to the number, so a missing text passed in has to bring its own.
    auto percent = [](double v, const QString& missing) {
        return valid(v) ? QString::number(v * 100.0, 'f', 2) + QStringLiteral(" %<br>") : missing;
    };
    const QString baseline = QStringLiteral("<b>") + tr(protocol, "Baseline Diameter [mm]") + QStringLiteral(": </b>")
                             + pointNumber(d.baselineDiameter, 3, QStringLiteral("-.--- <br>"));
    if (protocol == Protocol::FMD)
        return QStringLiteral("<b>") + tr(protocol, "FMD") + QStringLiteral(": </b>")
               + percent(d.fmd, QStringLiteral("-.-- <br>")) + QStringLiteral("<b>") + tr(protocol, "FMDr")
               + QStringLiteral(": </b>") + percent(d.fmdr, QStringLiteral("-.-- <br>")) + baseline;
    return QStringLiteral("<b>") + tr(protocol, "Vasodilation") + QStringLiteral(": </b>")
           + percent(d.fmd, QStringLiteral("-.--- <br>")) + baseline;
}

// Collects names and values in two parallel lists for the exchange file. Every name appended needs
// its value at the same place in the other list, which is why both are extended in the same
// branches.
bool exportToUI(StudyDocument* document, const FMDDocumentData& d, Protocol protocol)
{
    const bool fmd = protocol == Protocol::FMD;
    const PhaseTimes t = phaseTimes(d, protocol);
    // Zero becomes an empty text here, where the results table writes dashes.
    auto pressure = [](int p) { return p == 0 ? QString() : QString::number(p); };
    // A time of 0 is no maximum; a null time is written empty like every missing value.
    const QString maxTime =
        d.maximumTimeDiameter == 0.0 ? QString() : exchange::general(d.maximumTimeDiameter, 6);
    QStringList keys{QStringLiteral("B-modeCalibrationValue"), QStringLiteral("DopplerXCalibrationValue"),
                     QStringLiteral("DopplerYCalibrationValue"), QStringLiteral("BaselineDuration")};
    QStringList values{exchange::fixed(d.calibrationValue, 2), exchange::fixed(d.calibrationValueDopplerX, 2),
                       exchange::fixed(d.calibrationValueDopplerY, 2), exchange::fixed(t.B, 2)};
    if (fmd) {
        keys << QStringLiteral("IschemiaDuration");
        values << exchange::fixed(t.I, 2);
    }
    keys << QStringLiteral("VasodilationDuration") << QStringLiteral("TotalDuration");
    values << exchange::fixed(t.V, 2) << exchange::fixed(t.T, 2);
    if (fmd) {
        keys << QStringLiteral("FMD") << QStringLiteral("FMDr");
        values << exchange::fixed(d.fmd, 2) << exchange::fixed(d.fmdr, 2);
    } else {
        // The same field as FMD above, under the name that fits the GTN study.
        keys << QStringLiteral("Vasodilation");
        values << exchange::fixed(d.fmd, 2);
    }
    keys << QStringLiteral("MaximumDiameterTime") << QStringLiteral("BaselineDiameter")
         << QStringLiteral("MaximumDiameter");
    values << maxTime << exchange::fixed(d.baselineDiameter, 3) << exchange::fixed(d.maximumDiameter, 3);
    if (fmd) {
        keys << QStringLiteral("RecoveryDiameter");
        values << exchange::fixed(d.recoveryDiameter, 3);
    }
    keys << QStringLiteral("PositiveShearRateBaseline") << QStringLiteral("PositiveShearRateMaximum")
         << QStringLiteral("PositiveShearRateArea");
    values << exchange::fixed(d.baselineShear, 1) << exchange::fixed(d.maximumShear, 1)
           << exchange::fixed(d.areaVasodilationShear, 1);
    if (fmd) {
        keys << QStringLiteral("PositiveShearRateAreatoMaximum");
        values << exchange::fixed(d.areaVasodilationToMaxShear, 1);
    }
    keys << QStringLiteral("NegativeShearRateBaseline") << QStringLiteral("SystolicPressure")
         << QStringLiteral("DiastolicPressure");
    values << exchange::fixed(d.baselineShearNeg, 1) << pressure(d.systolicPressure) << pressure(d.diastolicPressure);
    return exchange::writeExchangeFile(document, keys, values);
}

// --- reports ----------------------------------------------------------------------------------

void addReportKeys(QVariantMap& values, const FMDDocumentData& d, Protocol protocol)
{
    const bool fmd = protocol == Protocol::FMD;
    const QString m2 = QStringLiteral("-.--");
    // FMD prints dashes for a pressure that was not entered, while GTN prints the number,
    // including 0.
    auto pressure = [fmd](int p) { return fmd && p < 1 ? QStringLiteral("---") : QString::number(p); };
    auto percent = [](double v) { return valid(v) ? v * 100.0 : kNull; };
    values.insert(QStringLiteral("diastolicPressure"), pressure(d.diastolicPressure));
    values.insert(QStringLiteral("systolicPressure"), pressure(d.systolicPressure));
    values.insert(QStringLiteral("baselineDiameter"), pointNumber(d.baselineDiameter, 3, m2));
    values.insert(QStringLiteral("maximumDiameter"), pointNumber(d.maximumDiameter, 3, m2));
    values.insert(QStringLiteral("maximumTimeDiameter"), pointNumber(d.maximumTimeDiameter, 1, QStringLiteral("--.-")));
    if (fmd)
        values.insert(QStringLiteral("recoveryDiameter"), pointNumber(d.recoveryDiameter, 3, m2));
    values.insert(QStringLiteral("fmd"), pointNumber(percent(d.fmd), 2, m2));
    if (fmd)
        values.insert(QStringLiteral("fmdr"), pointNumber(percent(d.fmdr), 2, m2));
    values.insert(QStringLiteral("dopplerEnabled"), d.dopplerEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    // dopplerEnabled is inserted before this return, so a template can test it before it asks for
    // the keys below.
    if (!d.dopplerEnabled)
        return;
    values.insert(QStringLiteral("baselineShear"), pointNumber(d.baselineShear, 2, m2));
    values.insert(QStringLiteral("maximumShear"), pointNumber(d.maximumShear, 2, m2));
    values.insert(QStringLiteral("areaShear"), pointNumber(d.areaVasodilationShear, 1, m2));
    values.insert(QStringLiteral("areaToMaxShear"), pointNumber(d.areaVasodilationToMaxShear, 1, m2));
    values.insert(QStringLiteral("baselineVelocity"), pointNumber(d.baselineVelocity, 2, m2));
    values.insert(QStringLiteral("maximumVelocity"), pointNumber(d.maximumVelocity, 2, m2));
    values.insert(QStringLiteral("areaVelocity"), pointNumber(d.areaVasodilationVelocity, 1, m2));
    values.insert(QStringLiteral("areaToMaxVelocity"), pointNumber(d.areaVasodilationToMaxVelocity, 1, m2));
}

// Chooses the lower and upper end of the value scale. With fitToFirst the scale follows the data;
// without it the limits already set on the series are used.
QPair<double, double> reportGraphRange(const LMVGraphValues& series, bool fitToFirst)
{
    const double first = series.getFirstValidValue();
    // Nothing to draw: the screens' range instead of one around the null value.
    if (!valid(first))
        return {1.0, 2.0};
    if (!fitToFirst)
        return {series.min(), series.max()};
    // From the first value to 15 % above it, widened so that every value drawn lies on the scale.
    double lowest = first;
    // A first value of 4.0 gives a scale from 4.0 to 4.6. A later 3.8 lowers the bottom to 3.8,
    // and a 4.7 raises the top to 4.7.
    double highest = first * 1.15;
    for (double v : *series.data()) {
        // Null samples are left out, otherwise the null marker itself could stretch the scale.
        if (valid(v)) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    return {lowest, highest};
}

// Renders a graph without a window. phases are lengths and not end times: 60, 300 and 180 draw
// three bands that together fill a total of 540 seconds.
QImage drawReportGraph(const LMVGraphValues& series, const QList<double>& phases, double total, bool fitToFirst)
{
    // A copy, because the range is changed for the drawing. It is declared before the item, which
    // is given a pointer to it, so it is still alive when the item is destroyed.
    LMVGraphValues values(series);
    const QPair<double, double> range = reportGraphRange(series, fitToFirst);
    values.setMin(range.first);
    values.setMax(range.second);
    LMVGraphItem item;
    item.setClip(true);
    item.setSize(QSizeF(1800, 400));
    item.setVisualize(LMVGraphItem::FixedVisualize);
    item.setScaling(LMVGraphItem::ComputedScaling);
    item.setInterval(total);
    item.setIntervals(phases);
    item.setColor(Qt::black);
    item.setValueLabelsColor(Qt::black);
    item.setValueLabelsSize(32);
    item.setTimeLabelsColor(Qt::black);
    item.setTimeLabelsSize(32);
    item.setThickness(2);
    // Neighbouring phases alternate between white and light grey, which makes their borders
    // visible without lines.
    item.setIntervalEvenColor(Qt::white);
    item.setIntervalOddColor(QColor(230, 230, 230, 255));
    item.setValues(&values);
    return item.renderToImage(Qt::transparent, 24, QImage::Format_ARGB32);
}

// Writes graph0.png with the edited mean diameter on a fitted scale and, when Doppler is on,
// graph1.png with the positive shear on the range of the series. Without Doppler no second file is
// written here.
void writeReportGraphs(const FMDDocumentData& d, Protocol protocol, const QDir& workDir)
{
    const PhaseTimes t = phaseTimes(d, protocol);
    // The lengths add up to t.T, so the bands cover the whole graph.
    const QList<double> phases = protocol == Protocol::FMD ? QList<double>{t.B, t.I, t.V} : QList<double>{t.B, t.V};
    // Written on the report's worker while a report is made (encoding one takes longer than drawing it).
    ReportGenerator::saveImage(drawReportGraph(editedMeanDiameter(d), phases, t.T, true),
                               workDir.filePath(QStringLiteral("graph0.png")));
    if (d.dopplerEnabled)
        ReportGenerator::saveImage(drawReportGraph(d.shearPositive, phases, t.T, false),
                                   workDir.filePath(QStringLiteral("graph1.png")));
}

// Finds the place of the mark for an age and an FMD value. Returns false when there is nothing to
// mark, and corner is then left unchanged.
bool fmdChartMark(double fmd, const QVariant& age, QPoint& corner)
{
    bool ok = false;
    // The age arrives as text from the report values; an empty or non-numeric one fails the
    // conversion and gives no mark.
    const double years = age.toString().trimmed().toDouble(&ok);
    if (!valid(fmd) || !ok)
        return false;
    const double percent = fmd * 100.0;
    // The chart is labelled for ages 20 to 70 and FMD 0 to 16.5 %.
    if (years < 20.0 || years > 70.0 || percent < 0.0 || percent > 16.5)
        return false;
    // The chart has 10 pixels per year from x 80 and 20 pixels per percent, counted down from y 5.
    // Age 45 with 5 % lies at (330, 235), and taking off 10, half the circle's size, gives the
    // corner (320, 225).
    corner = QPoint(int((years - 20.0) * 500.0 / 50.0 + 80.0) - 10, int((16.5 - percent) * 330.0 / 16.5 + 5.0) - 10);
    return true;
}

bool pressureChartMark(int systolic, int diastolic, QPoint& corner)
{
    // Pressures that were not entered are 0 and so fall outside the chart, as do values beyond its
    // scales.
    if (systolic < 110 || systolic > 200 || diastolic < 60 || diastolic > 120)
        return false;
    // Diastolic runs to the right and systolic upwards. For 140 over 80 the centre is at x 221 and
    // y 225 after cutting, so the corner is (211, 215).
    corner = QPoint(int((diastolic - 60) * 425.0 / 60.0 + 80.0) - 10, int((200 - systolic) * 315.0 / 90.0 + 15.0) - 10);
    return true;
}

namespace {

// Saves the chart with or without a mark, so an image file is also requested for a study that has
// nothing to mark.
void markChart(const QString& resource, const QString& output, bool mark, const QPoint& corner)
{
    QImage chart(resource);
    if (mark && !chart.isNull()) {
        // The painter lives in this block alone. It has to be gone before the image is handed on
        // for saving, since it ends its drawing when destroyed.
        QPainter painter(&chart);
        painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
        painter.drawEllipse(QRect(corner, QSize(20, 20)));
    }
    ReportGenerator::saveImage(chart, output);
}

} // namespace

// Needs patient_age in values before the call; when the key is missing, the chart is written
// without a mark.
void writePartnerCharts(const FMDDocumentData& d, const QVariantMap& values, const QDir& workDir)
{
    // Shared by both charts. Each function sets it just when it returns true, and markChart uses
    // it just when the flag is true, so a position left from the first chart is not drawn on the
    // second.
    QPoint corner;
    const bool fmdMark = fmdChartMark(d.fmd, values.value(QStringLiteral("patient_age")), corner);
    markChart(QStringLiteral(":/LMV_Tesmira_report/report_keldor/img_edit/fmd_graph.png"),
              workDir.filePath(QStringLiteral("fmd_graph.png")), fmdMark, corner);
    const bool pressureMark = pressureChartMark(d.systolicPressure, d.diastolicPressure, corner);
    markChart(QStringLiteral(":/LMV_Tesmira_report/report_keldor/img_edit/pressure_graph.png"),
              workDir.filePath(QStringLiteral("pressure_graph.png")), pressureMark, corner);
}

} // namespace fmddoc
