// The FMD and GTN documents: flags, implicit values and results of a whole examination built here
// (checked against values derived in the test from the phase rules), small hand fixtures at 1 fps,
// the formats of exports, preview and exchange file in a point and a comma locale, the data block,
// stream round trips, the version-1 import and the series published twice under one name.
#include "DocumentExchange.h"
#include "FMDSeries.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "LMVStream.h"
#include "SettingsManager.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// Doubles that could not be computed carry this marker instead of NaN, so the tests can compare a
// missing result with QCOMPARE like any other number.
const double Null = lmv::NullValue;

using fmdtest::meanAt;
using fmdtest::series;
using fmdtest::shearAt;
using fmdtest::values;

// --- the examination at 25 fps: baseline 60 s, ischemia 300 s, vasodilation 240 s -------------
constexpr double Fps = 25.0;
// The three phases add up to 600 s, which gives 15000 frames; the last valid index is 14999.
constexpr int Frames = 600 * 25;

// Frame range of a window as the phase rules define it: round(time x fps), both ends included,
// cut to the recording.
QPair<int, int> window(double from, double to)
{
    // The cut matters for windows that reach the end: 570 s to 600 s gives 14250 to 15000, and the
    // upper end becomes 14999. Only the upper end is cut, so the window must start inside the
    // recording.
    return {int(std::lround(from * Fps)), std::min(int(std::lround(to * Fps)), Frames - 1)};
}

// Plain mean over the frames of the window. Both ends count, so 0 s to 60 s at 25 fps covers
// frames 0 to 1500 and divides by 1501, not 1500. A window without frames would divide by zero.
double average(const std::function<double(double)>& f, double from, double to)
{
    const auto w = window(from, to);
    double sum = 0;
    for (int i = w.first; i <= w.second; ++i)
        sum += f(i / Fps);
    return sum / (w.second - w.first + 1);
}

// Largest value in the window and, through when, the time of its first occurrence: the strict
// comparison lets the earliest frame of a plateau win. The search starts from 0, so f has to be
// positive somewhere in the window; otherwise 0 is returned and when stays untouched.
double maximum(const std::function<double(double)>& f, double from, double to, double* when = nullptr)
{
    const auto w = window(from, to);
    double best = 0;
    for (int i = w.first; i <= w.second; ++i) {
        if (f(i / Fps) > best) {
            best = f(i / Fps);
            if (when)
                *when = i / Fps;
        }
    }
    return best;
}

// Sum of rectangles one frame wide above level, hence the division by Fps. Frames below the level
// add nothing instead of reducing the area; with level 100, the values 90, 120 and 110 at 25 fps
// give (0 + 20 + 10) / 25 = 1.2.
double area(const std::function<double(double)>& f, double from, double to, double level)
{
    const auto w = window(from, to);
    double sum = 0;
    for (int i = w.first; i <= w.second; ++i)
        sum += std::max(0.0, f(i / Fps) - level);
    return sum / Fps;
}

// Fills the inputs and computes nothing, so callers can still change the document before
// compute(). Velocity is the shear times 4 / 40: a shear of 500 becomes a velocity of 50 and the
// negative shear of 20 becomes 2. Mean and instant diameter share one curve here.
void fillExamination(LMVFMDDocumentFMD& doc)
{
    doc.setBaselineDuration(60);
    doc.setIschemiaDuration(300);
    doc.setVasodilationDuration(240);
    doc.setMeanDiameter(series(Fps, Frames, meanAt));
    doc.setInstantDiameter(series(Fps, Frames, meanAt));
    doc.setShearPositive(series(Fps, Frames, shearAt));
    doc.setShearNegative(series(Fps, Frames, [](double) { return 20.0; }));
    doc.setVelocityPositive(series(Fps, Frames, [](double t) { return shearAt(t) * 4 / 40; }));
    doc.setVelocityNegative(series(Fps, Frames, [](double) { return 20.0 * 4 / 40; }));
    doc.setDopplerEnabled(true);
}

// Runs the three steps in the order flags, implicit values, results. They are called by name, so a
// renamed step compiles but makes invokeMethod return false. A failed QVERIFY leaves only this
// helper: the calling test is marked as failed but goes on with its next line.
void compute(StudyDocument& doc)
{
    QVERIFY(QMetaObject::invokeMethod(&doc, "computeAlerts"));
    QVERIFY(QMetaObject::invokeMethod(&doc, "computeImplicitValues"));
    QVERIFY(QMetaObject::invokeMethod(&doc, "computeResults"));
}

// Relative comparison: an expected 4.30 tolerates a difference of about 4.3e-9, while an expected
// 0 demands an exact match. A NaN result fails because the comparison is false. As a macro it
// returns from the test itself on failure, and it evaluates its arguments more than once, so they
// must have no side effects.
#define QCOMPARE_REL(actual, expected)                                                                              \
    QVERIFY2(std::abs((actual) - (expected)) <= 1e-9 * std::abs(expected),                                          \
             qPrintable(QString("%1 = %2, expected %3").arg(#actual).arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)))

// A 1 fps FMD document: B, I, V and a mean diameter per second.
void fillSmall(LMVFMDDocumentFMD& doc, double B, double I, double V, const QVector<double>& mean)
{
    // At 1 fps the index of a value is also its second, which lets the fixtures name times
    // directly. No Doppler series is set and the Doppler switch is left as it is.
    doc.setBaselineDuration(B);
    doc.setIschemiaDuration(I);
    doc.setVasodilationDuration(V);
    doc.setMeanDiameter(values(1, mean));
    doc.setInstantDiameter(values(1, mean));
}

// A flat curve with a single raised sample. A peak position outside the curve leaves it flat.
QVector<double> constantThenPeak(int seconds, double base, int peakAt, double peak)
{
    QVector<double> v(seconds, base);
    if (peakAt >= 0 && peakAt < seconds)
        v[peakAt] = peak;
    return v;
}

// The second line of the file, which holds the values; the first holds the keys. An unreadable
// file or a missing second line gives an empty string. The file is shared by the tests, so
// exportToUI() has to run right before this to get the wanted document.
QString exchangeValuesLine()
{
    QFile f(storage::appDataLocation() + "/UI_SHARE/output_value.txt");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');
    return lines.size() > 1 ? lines.at(1) : QString();
}

// Trimming removes the line end from the last key. The values line is not trimmed, because
// trailing empty values have to survive the split and be counted.
QStringList exchangeKeysLine()
{
    QFile f(storage::appDataLocation() + "/UI_SHARE/output_value.txt");
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromLocal8Bit(f.readLine()).trimmed().split(", ");
}

// The document's own values of the exchange file (after the 14 common fields).
QStringList exchangeDocumentValues()
{
    // If the file could not be read, the split gives a single empty entry and this list is empty,
    // so checking its size first shows the real cause.
    return exchangeValuesLine().split(", ").mid(14);
}

} // namespace

// Each test builds its own documents. What the tests do share is process-wide: the default locale,
// the setting overrides and the exchange file on disk.
class TestTesmiraDocuments : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The types must be registered before any document is
    // streamed or its properties are read as variants.
    void initTestCase()
    {
        // The value types and their streams, as the library's start registers them.
        LMVCommon::registerTypes(nullptr);
        QDir().mkpath(storage::appDataLocation());
        // Expected strings are written with a decimal point, so the locale of the machine must not
        // decide the format.
        QLocale::setDefault(QLocale::c());
    }
    // Runs after every test function and every data row, failed ones included, so the comma locale
    // of formats() and the pressure setting cannot leak into the next test.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        SettingsManager::clearConfigSettingOverridesForTesting();
    }

    // The magic numbers and the version go into the streams, so a changed value here means
    // existing files are no longer recognised. A new document has null results but durations of 0,
    // not null.
    void identityAndConstruction()
    {
        LMVFMDDocumentFMD fmd;
        LMVFMDDocumentGTN gtn;
        QCOMPARE(fmd.getClassMagic(), 0x5DDE6BC4u);
        QCOMPARE(gtn.getClassMagic(), 0xD013A737u);
        QCOMPARE(fmd.getClassVersion(), 2u);
        QCOMPARE(fmd.getDocumentType(), QString("FMD"));
        QCOMPARE(gtn.getDocumentType(), QString("Vasodilation"));
        QCOMPARE(fmd.id(), -1);
        QCOMPARE(fmd.fmd(), Null);
        QCOMPARE(fmd.baselineDuration(), 0.0);
        QVERIFY(fmd.creation_date().isValid());
        QCOMPARE(fmd.creation_date().timeSpec(), Qt::UTC);
        // An unknown name gives index -1, and the property at that index is invalid: the GTN
        // document has no recovery phase to publish.
        QVERIFY(!gtn.metaObject()->property(gtn.metaObject()->indexOfProperty("recoveryDiameter")).isValid());
    }

    // The whole examination at 25 fps against values derived from the phase rules.
    void examinationAt25Fps()
    {
        LMVFMDDocumentFMD doc;
        fillExamination(doc);
        // The spies are created after the inputs are set, so they count the signals of compute()
        // alone. Both flags end up false, and one notification each is expected all the same.
        QSignalSpy alert(&doc, &LMVFMDDocumentFMD::baselineAlertChanged);
        QSignalSpy video(&doc, &LMVFMDDocumentFMD::videoDurationFaultChanged);
        compute(doc);
        QCOMPARE(alert.count(), 1);
        QCOMPARE(video.count(), 1);
        QVERIFY(!doc.baselineAlert() && !doc.baselineFault() && !doc.maximumFault());
        QVERIFY(!doc.recoveryAlert() && !doc.recoveryFault() && !doc.videoDurationFault());

        // The phases start at 0, 60 and 360 s. The baseline covers its whole phase, the maximum is
        // searched in the first 120 s of the vasodilation (360 to 480) and the recovery is the
        // last 30 s (570 to 600).
        const double baseline = average(meanAt, 0, 60);
        double maxTime = 0;
        const double maxD = maximum(meanAt, 360, 480, &maxTime);
        const double recovery = average(meanAt, 570, 600);
        QCOMPARE_REL(doc.baselineDiameter(), baseline);
        QCOMPARE_REL(doc.maximumDiameter(), maxD);
        // Pins the helper to known numbers, a peak of 4.30 at 420 s; without this, an error made
        // both in the helper and in the document would go unnoticed.
        QCOMPARE_REL(maxD, 4.30);
        QCOMPARE_REL(doc.maximumTimeDiameter(), maxTime);
        QCOMPARE_REL(maxTime, 420.0);
        QCOMPARE_REL(doc.recoveryDiameter(), recovery);
        // Both ratios are fractions, not percentages; the factor of 100 comes in when they are
        // written to the CSV or the preview.
        QCOMPARE_REL(doc.fmd(), (maxD - baseline) / baseline);
        QCOMPARE_REL(doc.fmdr(), (maxD - recovery) / recovery);

        auto velocity = [](double t) { return shearAt(t) * 4 / 40; };
        const double baseShear = average(shearAt, 0, 60);
        QCOMPARE_REL(doc.baselineShear(), baseShear);
        QCOMPARE_REL(doc.maximumShear(), maximum(shearAt, 360, 480));
        QCOMPARE_REL(doc.maximumShear(), 500.0);
        QCOMPARE_REL(doc.baselineShearNeg(), 20.0);
        QCOMPARE_REL(doc.baselineVelocity(), average(velocity, 0, 60));
        QCOMPARE_REL(doc.maximumVelocity(), 50.0);
        QCOMPARE_REL(doc.areaVasodilationShear(), area(shearAt, 360, 600, baseShear));
        // This area ends at the time of the largest diameter, 420 s, and not at the peak of the
        // shear.
        QCOMPARE_REL(doc.areaVasodilationToMaxShear(), area(shearAt, 360, maxTime, baseShear));
        QCOMPARE_REL(doc.areaVasodilationVelocity(), area(velocity, 360, 600, doc.baselineVelocity()));
        QCOMPARE_REL(doc.areaVasodilationToMaxVelocity(), area(velocity, 360, maxTime, doc.baselineVelocity()));
        // Triangle areas: 400 x 70 / 2 above the baseline level, in value x seconds.
        QVERIFY(std::abs(doc.areaVasodilationShear() - 14000) < 20);
    }

    // Hand fixtures at 1 fps.
    void shortRecording()
    {
        LMVFMDDocumentFMD doc;
        fillSmall(doc, 3, 3, 3.9, QVector<double>(10, 4.0));
        // Doppler is switched on so that the null shear and velocity values below must come from
        // the short phases and not from the switch.
        doc.setDopplerEnabled(true);
        compute(doc);
        QVERIFY(doc.baselineAlert() && doc.baselineFault() && doc.maximumFault());
        QVERIFY(doc.recoveryAlert() && doc.recoveryFault() && doc.videoDurationFault());
        for (double v : {doc.baselineDiameter(), doc.maximumDiameter(), doc.recoveryDiameter(), doc.maximumTimeDiameter(),
                         doc.baselineShear(), doc.maximumShear(), doc.baselineShearNeg(), doc.baselineVelocity(),
                         doc.maximumVelocity(), doc.fmd(), doc.fmdr(), doc.areaVasodilationShear()})
            QCOMPARE(v, Null);
        // The placeholder differs by column: two decimals for calibrations and ratios, three for
        // diameters, a bare "---" for the maximum time and one decimal for the nine Doppler
        // values. The durations are still written, and 3 + 3 + 3.9 gives the total of 9.90.
        QCOMPARE(doc.exportGetResultsDocument(','),
                 QString("-.--,-.--,-.--,3.00,3.00,3.90,9.90,-.--,-.--,-.---,-.---,-.---,---,-.-,-.-,-.-,-.-,-.-,-.-,-.-,-.-,-.-\n"));
    }

    // With B = 30 and I = 10 the vasodilation would begin at second 40, the last sample. Its
    // values become null while the baseline diameter is still computed: a fault in one phase does
    // not wipe another.
    void noVasodilation()
    {
        LMVFMDDocumentFMD doc;
        fillSmall(doc, 30, 10, 0, QVector<double>(41, 4.0));
        compute(doc);
        QVERIFY(!doc.baselineFault());
        QVERIFY(doc.maximumFault() && doc.recoveryAlert() && doc.recoveryFault());
        QCOMPARE(doc.maximumDiameter(), Null);
        QCOMPARE(doc.fmd(), Null);
        QCOMPARE(doc.fmdr(), Null);
        QCOMPARE(doc.areaVasodilationToMaxShear(), Null);
        QCOMPARE(doc.baselineDiameter(), 4.0);
    }

    void baselineWithFourValidSeconds()
    {
        LMVFMDDocumentFMD doc;
        QVector<double> mean = constantThenPeak(200, 4.0, 60, 4.4);
        fillSmall(doc, 30, 10, 160, mean);
        // The outer list holds the cuts, each a pair of start and end. The explicit QVariant
        // around the inner list keeps it a single entry; without it the braces could be taken as a
        // copy of the inner list, giving two loose numbers.
        doc.setMeanDiameterEditing(QVariantList{QVariant(QVariantList{4.0, 30.0})});
        compute(doc);
        QVERIFY(doc.baselineAlert() && doc.baselineFault());
        QCOMPARE(doc.baselineDiameter(), Null);
        QCOMPARE(doc.fmd(), Null);
        // The peak at second 60 lies outside the cut, so the maximum stands even though FMD, which
        // needs the baseline too, is null.
        QCOMPARE(doc.maximumDiameter(), 4.4);
        // The stored series keeps its values.
        QCOMPARE(doc.meanDiameter().valueAt(10), 4.0);
    }

    void cutOverTheMaximum()
    {
        LMVFMDDocumentFMD doc;
        QVector<double> mean = constantThenPeak(200, 4.0, 60, 4.4);
        // A second, lower peak for the search to fall back on once the first one is cut away.
        mean[70] = 4.2;
        fillSmall(doc, 30, 10, 160, mean);
        compute(doc);
        QCOMPARE(doc.maximumTimeDiameter(), 60.0);
        // (4.4 - 4.0) / 4.0 = 0.1. After the cut from 55 to 65 the peak at 70 counts, giving (4.2
        // - 4.0) / 4.0 = 0.05.
        QVERIFY(std::abs(doc.fmd() - 0.1) < 1e-12);
        const QString before = doc.exportGetDataDocument(',');

        doc.setMeanDiameterEditing(QVariantList{QVariant(QVariantList{55.0, 65.0})});
        compute(doc);
        QCOMPARE(doc.maximumDiameter(), 4.2);
        QCOMPARE(doc.maximumTimeDiameter(), 70.0);
        QVERIFY(std::abs(doc.fmd() - 0.05) < 1e-12);
        QCOMPARE(doc.meanDiameter().valueAt(60), 4.4);
        const QString after = doc.exportGetDataDocument(',');
        QVERIFY(before != after);
        // Second 60 of the per-second part and frame 60 of the per-frame part have no mean any more.
        const QStringList rows = after.split('\n');
        // Three lines come before the data: the note, a blank line and the column titles. The
        // instant diameter of 4.400 remains, since the cut belongs to the mean diameter alone.
        QCOMPARE(rows.at(3 + 60), QString("01:00,,,,,,,60000,4.400,,,"));
    }

    void dopplerOff()
    {
        LMVFMDDocumentFMD doc;
        fillExamination(doc);
        // The Doppler series stay filled, so the nulls below can only come from the switch.
        doc.setDopplerEnabled(false);
        compute(doc);
        for (double v : {doc.baselineShear(), doc.maximumShear(), doc.baselineShearNeg(), doc.baselineVelocity(),
                         doc.maximumVelocity(), doc.areaVasodilationShear(), doc.areaVasodilationToMaxShear(),
                         doc.areaVasodilationVelocity(), doc.areaVasodilationToMaxVelocity()})
            QCOMPARE(v, Null);
        QVERIFY(LMVModel::isValid(doc.fmd()));
        QVERIFY(doc.exportToUI());
        const QStringList v = exchangeDocumentValues();
        // Checked before the positions are read, because at() on a list that is too short would
        // abort the test program.
        QCOMPARE(v.size(), 20);
        // Shear values (positions 13 to 17) are empty, the diameters are not.
        QCOMPARE(v.mid(13, 5), (QStringList{"", "", "", "", ""}));
        QVERIFY(!v.at(10).isEmpty());
    }

    // The GTN vasodilation starts right after the baseline, at second 60, so the peak at 360 lies
    // 300 s into it and is still found: (4.6 - 4.0) / 4.0 = 0.15. The 461 samples cover seconds 0
    // to 460 with both ends.
    void gtnMaximumLateInALongVasodilation()
    {
        LMVFMDDocumentGTN doc;
        doc.setBaselineDuration(60);
        doc.setVasodilationDuration(400);
        doc.setMeanDiameter(values(1, constantThenPeak(461, 4.0, 360, 4.6)));
        compute(doc);
        QVERIFY(!doc.maximumFault());
        QCOMPARE(doc.maximumDiameter(), 4.6);
        QCOMPARE(doc.maximumTimeDiameter(), 360.0);
        QVERIFY(std::abs(doc.fmd() - 0.15) < 1e-12);
        // The FMD document looks only at the first 120 s of its vasodilation.
        LMVFMDDocumentFMD fmd;
        // Without ischemia the same curve has the same phase limits, but the search ends at second
        // 180 and sees just the flat 4.0.
        fillSmall(fmd, 60, 0, 400, constantThenPeak(461, 4.0, 360, 4.6));
        compute(fmd);
        QCOMPARE(fmd.maximumDiameter(), 4.0);
    }

    void gtnShortAndEmpty()
    {
        LMVFMDDocumentGTN doc;
        doc.setBaselineDuration(5);
        doc.setVasodilationDuration(4.9);
        doc.setMeanDiameter(values(1, QVector<double>(10, 4.0)));
        QSignalSpy flags(&doc, &LMVFMDDocumentGTN::maximumFaultChanged);
        // The maximum fault is notified once per computation, here with the flag ending up true.
        compute(doc);
        QCOMPARE(flags.count(), 1);
        QVERIFY(doc.baselineAlert() && doc.baselineFault() && doc.maximumFault() && doc.videoDurationFault());
        QCOMPARE(doc.baselineDiameter(), Null);
        // The GTN document writes "-.--" for a missing diameter and "-.--- <br>" in its preview.
        QCOMPARE(doc.exportGetResultsDocument(';').split(';').at(7), QString("-.--"));
        QCOMPARE(doc.getPreview(), QString("<b>Vasodilation: </b>-.--- <br><b>Baseline Diameter [mm]: </b>-.--- <br>"));
    }

    // fmd 0.0712 and the maximum time in CSV, preview and exchange file, in a point and a comma locale.
    void formats_data()
    {
        // The comma row needs ';' as separator because the comma is its decimal sign. The expected
        // FMD is the percentage of the stored fraction, 0.0712 to 7.12.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<char>("sep");
        QTest::addColumn<QString>("fmdCsv");
        QTest::addColumn<QString>("timeCsv");
        QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << ',' << "7.12" << "62.48";
        QTest::newRow("comma") << QLocale(QLocale::Italian, QLocale::Italy) << ';' << "7,12" << "62,48";
    }
    void formats()
    {
        QFETCH(QLocale, locale);
        QFETCH(char, sep);
        QFETCH(QString, fmdCsv);
        QFETCH(QString, timeCsv);
        // The CSV export follows the default locale, so this has to come before the export.
        // Preview and exchange file are expected with a decimal point in both rows.
        QLocale::setDefault(locale);
        LMVFMDDocumentFMD doc;
        doc.setFmd(0.0712);
        doc.setMaximumTimeDiameter(62.48);
        doc.setBaselineDiameter(4.1234);
        // Above one thousand on purpose, to reveal digit grouping: "12,345.68" would split into
        // two fields in the point locale and shift the columns after it.
        doc.setCalibrationValue(12345.678);
        const QStringList csv = doc.exportGetResultsDocument(sep).trimmed().split(QLatin1Char(sep));
        QCOMPARE(csv.at(7), fmdCsv);
        QCOMPARE(csv.at(12), timeCsv);
        QVERIFY(!csv.at(0).contains(locale.groupSeparator()) || locale.groupSeparator() == locale.decimalPoint());
        QCOMPARE(doc.getPreview(), QString("<b>FMD: </b>7.12 %<br><b>FMDr: </b>-.-- <br><b>Baseline Diameter [mm]: </b>4.123"));
        QVERIFY(doc.exportToUI());
        const QStringList v = exchangeDocumentValues();
        QCOMPARE(v.at(0), QString("12345.68"));
        // The exchange file carries the FMD as a fraction with two decimals, unlike the percentage
        // in the CSV.
        QCOMPARE(v.at(7), QString("0.07"));
        QCOMPARE(v.at(9), QString("62.48"));
        QCOMPARE(v.at(10), QString("4.123"));

        // A maximum time of 0 is a number in the CSV and empty in the exchange file; a null one is
        // "---" and empty (never the null value's digits).
        doc.setMaximumTimeDiameter(0);
        QCOMPARE(doc.exportGetResultsDocument(sep).split(QLatin1Char(sep)).at(12), locale.toString(0.0, 'f', 2));
        QVERIFY(doc.exportToUI());
        QCOMPARE(exchangeDocumentValues().at(9), QString());
        doc.setMaximumTimeDiameter(Null);
        QCOMPARE(doc.exportGetResultsDocument(sep).split(QLatin1Char(sep)).at(12), QString("---"));
        QVERIFY(doc.exportToUI());
        QCOMPARE(exchangeDocumentValues().at(9), QString());
        QVERIFY(!exchangeValuesLine().contains("e+38"));
    }

    void headersAndPressureColumns()
    {
        LMVFMDDocumentFMD fmd;
        LMVFMDDocumentGTN gtn;
        // 21 separators mean 22 columns, the number of fields in the results line; 16 mean 17 for
        // the GTN document.
        QCOMPARE(fmd.exportGetHeaderDocument(',').count(','), 21);
        QCOMPARE(gtn.exportGetHeaderDocument(',').count(','), 16);
        QVERIFY(fmd.exportGetHeaderDocument(',').startsWith("B-mode Calibration Value [px/mm],Doppler X"));
        QVERIFY(!fmd.exportGetHeaderDocument(',').contains("Pressure"));
        // The override applies to the whole process until cleanup() clears it. Header and results
        // must gain the pressure columns together, or titles and values no longer line up; the
        // diastolic value that was not set shows as "---".
        SettingsManager::overrideConfigSettingForTesting("TESMIRA_PRESSURE_IN_FMD", true);
        fmd.setSystolicPressure(140);
        QVERIFY(fmd.exportGetHeaderDocument(',').endsWith("Systolic Pressure [mmHg],Diastolic Pressure [mmHg]\n"));
        QVERIFY(fmd.exportGetResultsDocument(',').endsWith(",140,---\n"));
        QVERIFY(gtn.exportGetHeaderDocument('\t').endsWith("Diastolic Pressure [mmHg]\n"));
    }

    void exchangeKeys()
    {
        LMVFMDDocumentGTN gtn;
        QVERIFY(gtn.exportToUI());
        const QStringList keys = exchangeKeysLine();
        QCOMPARE(keys.size(), 14 + 16);
        QCOMPARE(keys.first(), QString("DocumentID"));
        QCOMPARE(keys.mid(14, 3), (QStringList{"B-modeCalibrationValue", "DopplerXCalibrationValue", "DopplerYCalibrationValue"}));
        QCOMPARE(keys.last(), QString("DiastolicPressure"));
        // An empty document still writes one value per key, so a reader can match the two lines by
        // position.
        QCOMPARE(exchangeDocumentValues().size(), 16);
        // Commas and line breaks are removed because the file is split by ", " and by line; one
        // left inside a name would shift the values after it.
        QCOMPARE(exchange::field("Rossi, Anna\r\nB"), QString("Rossi Anna B"));
    }

    // The data block, byte for byte, on a small 1 fps document whose series differ in length.
    void dataBlockFixture()
    {
        // Both diameters have five samples and so does the output: the sixth positive velocity,
        // 15, does not appear, and the empty negative velocity leaves its columns blank.
        LMVFMDDocumentFMD doc;
        doc.setInstantDiameter(values(1, {4.0, 4.1, Null, 4.3, 4.2}));
        doc.setMeanDiameter(values(1, {4.0, Null, Null, 4.2, Null}));
        doc.setShearPositive(values(1, {100, Null, 120, 130, 140}));
        doc.setShearNegative(values(1, {20, 21, 22}));           // shorter than the recording
        doc.setVelocityPositive(values(1, {10, 11, 12, 13, 14, 15}));
        doc.setVelocityNegative(values(1, {}));
        // The left part fills some gaps: the shear is null at second 1 but shows 120.0, the value
        // of second 2, and the negative shear repeats its last 22.0 at second 3 before going
        // blank. The right part shows the raw frames, so the mean diameter is blank at frames 1, 2
        // and 4. Diameters have three decimals, shear one, velocities two.
        const QString expected = QStringLiteral(
            "Note: Shear Rare and Velocity values are always Time Avereged values\n\n"
            "Time [min:sec],Mean Diameter [mm],Positive Shear Rate [sec-1],Negative Shear Rate [sec-1],"
            "Positive Velocity [cm/sec],Negative Velocity [cm/sec],,Time [ms],Instant Diameter [mm],"
            "Mean Diameter [mm],Positive Velocity [cm/sec],Negative Velocity [cm/sec]\n"
            "00:00,4.000,100.0,20.0,10.00,,,0,4.000,4.000,10.00,\n"
            "00:01,,120.0,21.0,11.00,,,1000,4.100,,11.00,\n"
            "00:02,4.200,120.0,22.0,12.00,,,2000,,,12.00,\n"
            "00:03,4.200,130.0,22.0,13.00,,,3000,4.300,4.200,13.00,\n"
            "00:04,4.200,140.0,,14.00,,,4000,4.200,,14.00,\n");
        QCOMPARE(doc.exportGetDataDocument(','), expected);
    }

    void dataBlockRows()
    {
        LMVFMDDocumentGTN doc;
        // 3136 frames at 25 fps last 125.44 s, so the left part has rows for seconds 0 to 125 and
        // the right part one row per frame.
        const LMVGraphValues s = series(25, 3136, [](double) { return 4.0; });
        doc.setInstantDiameter(s);
        doc.setMeanDiameter(s);
        // Skipping empty parts drops the blank line after the note, so the data starts at row 2
        // here and at row 3 where the split keeps it.
        const QStringList rows = doc.exportGetDataDocument('\t').split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2 + 3136);
        QVERIFY(rows.at(2 + 125).startsWith("02:05\t4.000"));
        QVERIFY(rows.at(2 + 126).startsWith("\t\t\t\t\t\t\t"));
        // Exactly seven tabs: time, five values and the spacer column are empty, and the time in
        // milliseconds follows. An eighth tab would mean that the frame part had ended as well.
        QVERIFY(!rows.at(2 + 126).startsWith("\t\t\t\t\t\t\t\t"));

        // From one hour on the time carries the hours.
        LMVFMDDocumentFMD hour;
        // 3602 samples are needed to reach index 3601, which is 01:00:01.
        const LMVGraphValues long1fps = series(1, 3602, [](double) { return 4.0; });
        hour.setInstantDiameter(long1fps);
        hour.setMeanDiameter(long1fps);
        QVERIFY(hour.exportGetDataDocument(',').split('\n').at(3 + 3601).startsWith("01:00:01,4.000"));
    }

    // Short form (data file) and full form (export folder) both give back every stored value.
    void streamRoundTrip()
    {
        LMVFMDDocumentFMD doc;
        fillExamination(doc);
        doc.setMeanDiameterEditing(QVariantList{QVariant(QVariantList{1.0, 2.0})});
        TimedList rois;
        rois.setFps(25);
        rois.append(QRect(1, 2, 3, 4));
        doc.setRoisDiameter(rois);
        doc.setCalibrationValue(11.5);
        doc.setSystolicPressure(130);
        compute(doc);

        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // Writer and reader must both be prepared in the same way, or the bytes are read back
            // in a different format.
            storage::prepareStream(out);
            out << doc;
        }
        LMVFMDDocumentFMD back;
        QDataStream in(bytes);
        storage::prepareStream(in);
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(back.meanDiameter() == doc.meanDiameter());
        QVERIFY(back.roisDiameter() == doc.roisDiameter());
        QCOMPARE(back.meanDiameterEditing(), doc.meanDiameterEditing());
        QCOMPARE(back.fmd(), doc.fmd());
        QCOMPARE(back.calibrationValue(), 11.5);
        QCOMPARE(back.systolicPressure(), 130);
        QVERIFY(!back.baselineAlert()); // flags are not stored

        QBuffer full;
        full.open(QIODevice::ReadWrite);
        QDataStream fullOut(&full);
        storage::prepareStream(fullOut);
        QVERIFY(LMVModel::exportObject(fullOut, &doc));
        full.seek(0);
        LMVFMDDocumentGTN wrongClass;
        unsigned int magic = 0, version = 0;
        QDataStream fullIn(&full);
        storage::prepareStream(fullIn);
        // The stream starts with the FMD magic, so an object of another class has to refuse it.
        QVERIFY(!LMVModel::importObject(fullIn, &wrongClass, magic, version));
        // The refused import has already consumed part of the buffer, hence the rewind. A second
        // QDataStream also starts without the error status the first may hold.
        full.seek(0);
        LMVFMDDocumentFMD imported;
        QDataStream fullIn2(&full);
        storage::prepareStream(fullIn2);
        QVERIFY(LMVModel::importObject(fullIn2, &imported, magic, version));
        QVERIFY(imported.shearPositive() == doc.shearPositive());
        QCOMPARE(imported.areaVasodilationShear(), doc.areaVasodilationShear());
    }

    // A version-1 stream lacks eleven properties; the calibrations come out null.
    void versionOneImport()
    {
        LMVFMDDocumentGTN source;
        source.setBaselineDuration(60);
        source.setVasodilationDuration(200);
        source.setMeanDiameter(values(1, {4.0, 4.1}));
        source.setFmd(0.05);
        source.setNotes("not in version 1");
        // These names are left out when the old stream is written below. The values carry no
        // names, so the reader has to leave out the same eleven or every later value lands in the
        // wrong property.
        const QSet<QByteArray> absent{"id_lmv", "creator_id", "last_modifier_id", "picture", "notes",
                                      "calibrationLines", "dopplerX_CalibrationLines", "dopplerY_CalibrationLines",
                                      "calibrationValue", "calibrationValueDopplerX", "calibrationValueDopplerY"};
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            storage::prepareStream(out);
            // The header is the class magic followed by the version; the property values follow in
            // the order of the meta-object, each as a QVariant.
            out << quint32(0xD013A737) << quint32(1);
            const QMetaObject* mo = source.metaObject();
            for (int i = 0; i < mo->propertyCount(); ++i) {
                const QMetaProperty p = mo->property(i);
                // The isStored check leaves out the pointer form of each series, which has the
                // same name, so a series is written once.
                if (p.isStored(&source) && !absent.contains(p.name()))
                    out << p.read(&source);
            }
        }
        LMVFMDDocumentGTN target;
        // Both fields are set beforehand to tell the two treatments apart: the missing calibration
        // is reset to null, while the missing notes keep what the target had.
        target.setCalibrationValue(9.0);
        target.setNotes("kept");
        QDataStream in(bytes);
        storage::prepareStream(in);
        unsigned int magic = 0, version = 0;
        QVERIFY(LMVModel::importObject(in, &target, magic, version));
        QCOMPARE(version, 1u);
        QCOMPARE(target.vasodilationDuration(), 200.0);
        QCOMPARE(target.fmd(), 0.05);
        QVERIFY(target.meanDiameter() == source.meanDiameter());
        QCOMPARE(target.calibrationValue(), Null);
        QCOMPARE(target.calibrationValueDopplerY(), Null);
        QCOMPARE(target.notes(), QString("kept"));

        // Cut short: an error.
        LMVFMDDocumentGTN cut;
        // Half of the bytes still hold a valid header, so the failure has to come from the values
        // that run out.
        QDataStream shortIn(bytes.left(bytes.size() / 2));
        storage::prepareStream(shortIn);
        QVERIFY(!LMVModel::importObject(shortIn, &cut, magic, version));
    }

    // Each series is published twice under one name: C++ lookups by name and the streams reach the
    // stored value, QML reaches the document's own object.
    void seriesPublishedTwice()
    {
        LMVFMDDocumentFMD doc;
        const QMetaObject* mo = doc.metaObject();
        int stored = 0, pointers = 0;
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (qstrcmp(p.name(), "meanDiameter") != 0)
                continue;
            (p.isStored(&doc) ? stored : pointers)++;
            if (!p.isStored(&doc))
                QVERIFY(p.isFinal());
        }
        QCOMPARE(stored, 1);
        QCOMPARE(pointers, 1);
        // A lookup by name can return just one of the two properties; it has to be the stored one,
        // or setProperty() and property() would work on the pointer.
        const QMetaProperty byName = mo->property(mo->indexOfProperty("meanDiameter"));
        QVERIFY(byName.isStored(&doc));

        // setProperty() returns true only for a declared property that accepts the value; a type
        // mismatch or an unknown name would return false.
        QVERIFY(doc.setProperty("meanDiameter", QVariant::fromValue(values(1, {4.0, 4.5}))));
        QCOMPARE(doc.property("meanDiameter").value<LMVGraphValues>().valueAt(1), 4.5);
        QVERIFY(doc.setProperty("zeroLines", QVariant::fromValue(TimedList())));

        // The third value is new, so reading 3.7 from QML proves that it sees the present series
        // and not an earlier copy.
        doc.setMeanDiameter(values(1, {3.0, 3.5, 3.7}));

        // QML sees the document's own series and replaces it through the pointer form.
        QQmlEngine engine;
        LMVGraphValues replacement = values(1, {5.0, 5.5});
        // The context takes no ownership, so document and replacement stay on the stack and must
        // outlive the evaluations below.
        engine.rootContext()->setContextProperty("doc", &doc);
        engine.rootContext()->setContextProperty("replacement", &replacement);
        QQmlExpression read(engine.rootContext(), nullptr, "doc.meanDiameter.valueAt(2)");
        QCOMPARE(read.evaluate().toDouble(), 3.7);
        QQmlExpression write(engine.rootContext(), nullptr, "doc.meanDiameter = replacement");
        write.evaluate();
        QVERIFY(!write.hasError());
        QCOMPARE(doc.meanDiameter().valueAt(1), 5.5);
        // Strict equality compares object identity: a property that returned a fresh copy on each
        // read would give false here.
        QQmlExpression same(engine.rootContext(), nullptr, "doc.meanDiameter === doc.meanDiameter");
        QVERIFY(same.evaluate().toBool());
    }
};

// Creates the application object that the QML engine needs and runs the private slots in the order
// of their declaration. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestTesmiraDocuments)
#include "tst_tesmira_documents.moc"
