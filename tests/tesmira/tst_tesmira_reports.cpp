// The FMD and GTN reports: locations of both editions, the keys with Doppler on and off, the graphs
// drawn into the work folder, the range of a graph without values, and the partner edition's marks.
#include "FMDDocumentReport.h"
#include "FMDSeries.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "ReportGenerator.h"
#include "SettingsManager.h"

#include <QDomDocument>

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using fmdtest::values;

void fill(LMVFMDDocumentFMD& doc, bool doppler)
{
    QVector<double> mean(120, 4.0), shear(120, 100.0);
    for (int i = 60; i < 120; ++i) {
        mean[i] = 4.0 + 0.4 * std::sin((i - 60) / 60.0 * 3.14159);
        shear[i] = 100 + 300 * std::exp(-(i - 60) / 10.0);
    }
    doc.setBaselineDuration(30);
    doc.setIschemiaDuration(30);
    doc.setVasodilationDuration(59);
    doc.setMeanDiameter(values(1, mean));
    doc.setInstantDiameter(values(1, mean));
    doc.setShearPositive(values(1, shear));
    doc.setVelocityPositive(values(1, shear));
    doc.setDopplerEnabled(doppler);
    doc.setSystolicPressure(140);
    doc.computeAlerts();
    doc.computeImplicitValues();
    doc.computeResults();
}

// Pixels that differ between two images of one size.
int differingPixels(const QImage& a, const QImage& b)
{
    // Both images are brought to one format first, so that only colours count and not the way each
    // file stores its pixels. Different sizes give -1, which no caller can mistake for a match.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return -1;
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += x.pixel(c, r) != y.pixel(c, r);
    return n;
}

} // namespace

class TestTesmiraReports : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row, also when a check failed and
    // returned early, so the partner setting cannot leak into the next test.
    void cleanup() { SettingsManager::clearConfigSettingOverridesForTesting(); }

    void locations()
    {
        LMVFMDDocumentFMD fmd;
        LMVFMDDocumentGTN gtn;
        QCOMPARE(fmd.getReportTemplateLocation(), QString(":/LMV_Tesmira/fmdReport.html"));
        QCOMPARE(fmd.getReportStyleLocation(), QString(":/LMV_Tesmira/report.css"));
        QVERIFY(fmd.getReportImgLocation().isEmpty());
        QCOMPARE(gtn.getReportTemplateLocation(), QString(":/LMV_Tesmira/vasodilationReport.html"));
        // The same fmd object is asked again after the override, so its locations must follow the
        // setting at each call and not be fixed at construction. The GTN document keeps its own
        // files.
        SettingsManager::overrideConfigSettingForTesting("KELDOR_FMD_REPORT", true);
        QCOMPARE(fmd.getReportTemplateLocation(), QString(":/LMV_Tesmira_report/report_keldor/fmdNoDopplerReport.html"));
        QCOMPARE(fmd.getReportImgLocation(), QString(":/LMV_Tesmira_report/report_keldor/img"));
        QCOMPARE(gtn.getReportStyleLocation(), QString(":/LMV_Tesmira/report.css"));
        // With the override on, fmd returns the partner's paths, so the standard template and
        // style are listed by hand to be checked as well.
        for (const QString& path : {fmd.getReportTemplateLocation(), fmd.getReportStyleLocation(),
                                    fmd.getReportImgLocation() + "/point.png", gtn.getReportTemplateLocation(),
                                    QString(":/LMV_Tesmira/fmdReport.html"), QString(":/LMV_Tesmira/report.css")})
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // The three templates are well-formed XHTML whose value elements the generator fills.
    void templatesFill_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("FMD") << ":/LMV_Tesmira/fmdReport.html";
        QTest::newRow("GTN") << ":/LMV_Tesmira/vasodilationReport.html";
        QTest::newRow("partner") << ":/LMV_Tesmira_report/report_keldor/fmdNoDopplerReport.html";
    }
    void templatesFill()
    {
        QFETCH(QString, file);
        QDomDocument document;
        QVERIFY(ReportGenerator::loadXmlTemplate(file, document));
        LMVFMDDocumentFMD doc;
        fill(doc, true);
        QVariantMap map{{"patient_age", "35"}};
        // All three templates get the FMD protocol's keys. The age is put in by hand because it
        // belongs to the patient and not to the measurement.
        fmddoc::addReportKeys(map, doc.data(), fmddoc::Protocol::FMD);
        QVERIFY(ReportGenerator::fillTemplate(document, map));
        QVERIFY(document.toString().contains(map.value("fmd").toString()));
    }

    void keysAndGraphs_data()
    {
        QTest::addColumn<bool>("doppler");
        QTest::newRow("Doppler on") << true;
        QTest::newRow("Doppler off") << false;
    }
    void keysAndGraphs()
    {
        QFETCH(bool, doppler);
        LMVFMDDocumentFMD doc;
        fill(doc, doppler);
        QTemporaryDir work;
        QVariantMap map;
        QVERIFY(doc.fillReport(map, QDir(work.path())));
        QCOMPARE(map.value("dopplerEnabled").toString(), doppler ? QString("true") : QString("false"));
        QCOMPARE(map.value("diastolicPressure").toString(), QString("---"));
        QCOMPARE(map.value("systolicPressure").toString(), QString("140"));
        QCOMPARE(map.value("baselineDiameter").toString(), QString("4.000"));
        QCOMPARE(map.value("fmd").toString(), QString::number(doc.fmd() * 100, 'f', 2));
        QCOMPARE(map.value("maximumTimeDiameter").toString(), QString::number(doc.maximumTimeDiameter(), 'f', 1));
        // fill sets shear and velocity in both rows, so with Doppler off these keys must be left
        // out although the series hold values.
        for (const char* key : {"baselineShear", "maximumShear", "areaShear", "areaToMaxShear", "baselineVelocity",
                                "maximumVelocity", "areaVelocity", "areaToMaxVelocity"})
            QCOMPARE(map.contains(key), doppler);
        // The peak is the sample at i = 60: 100 + 300 * exp(0) = 400.
        if (doppler)
            QCOMPARE(map.value("maximumShear").toString(), QString("400.00"));
        const QImage graph0(work.filePath("graph0.png"));
        QCOMPARE(graph0.size(), QSize(1800, 400));
        QCOMPARE(QFile::exists(work.filePath("graph1.png")), doppler);
        // The curve is drawn in black somewhere in the middle band.
        bool black = false;
        // Every third column is enough to meet the curve. The alpha test matters because a fully
        // transparent pixel has grey value 0 and would pass for black.
        for (int x = 0; x < 1800 && !black; x += 3)
            for (int y = 40; y < 360 && !black; ++y)
                black = qAlpha(graph0.pixel(x, y)) == 255 && qGray(graph0.pixel(x, y)) < 40;
        QVERIFY(black);
    }

    void gtnKeys()
    {
        LMVFMDDocumentGTN doc;
        doc.setBaselineDuration(30);
        doc.setVasodilationDuration(60);
        // 30 + 60 seconds need 91 samples, both ends included. No compute method is called, so fmd
        // must print as missing, and the unset diastolic pressure prints as 0 here where the FMD
        // report shows dashes.
        doc.setMeanDiameter(values(1, QVector<double>(91, 4.0)));
        QTemporaryDir work;
        QVariantMap map;
        QVERIFY(doc.fillReport(map, QDir(work.path())));
        QCOMPARE(map.value("diastolicPressure").toString(), QString("0"));
        QVERIFY(!map.contains("recoveryDiameter"));
        QVERIFY(!map.contains("fmdr"));
        QCOMPARE(map.value("fmd").toString(), QString("-.--"));
        QVERIFY(QFile::exists(work.filePath("graph0.png")));
    }

    // A series without a valid value is drawn over the screens' range, not around the null value.
    void emptyGraphRange()
    {
        const LMVGraphValues none = values(1, {lmv::NullValue, lmv::NullValue});
        QCOMPARE(fmddoc::reportGraphRange(none, true), qMakePair(1.0, 2.0));
        QCOMPARE(fmddoc::reportGraphRange(LMVGraphValues(), false), qMakePair(1.0, 2.0));
        // The leading null is skipped: the range starts at 4.0 and ends at 4.0 * 1.15 = 4.6. The
        // tolerance allows for rounding in that product.
        const auto fitted = fmddoc::reportGraphRange(values(1, {lmv::NullValue, 4.0, 4.5}), true);
        QCOMPARE(fitted.first, 4.0);
        QVERIFY(qAbs(fitted.second - 4.6) < 1e-12);
        QVERIFY(!fmddoc::drawReportGraph(none, {1.0, 1.0}, 2.0, true).isNull());
    }

    // The mean diameter's scale runs from its first value to 15 % above it and holds every value
    // drawn: a dip under the first value or a peak above 1.15 times it stays inside the scale.
    void meanDiameterRangeHoldsTheCurve_data()
    {
        QTest::addColumn<QVector<double>>("series");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("inside") << QVector<double>{4.0, 4.2, 4.5} << 4.0 << 4.6;
        // The dip lowers only the minimum. The top still comes from the first value, 4.0 * 1.15 =
        // 4.6, and not from 3.8.
        QTest::newRow("dip") << QVector<double>{4.0, 3.8, lmv::NullValue, 4.3} << 3.8 << 4.6;
        // The first valid value is 4.0, whose 4.6 is below the peak, so the top moves up to 5.0.
        QTest::newRow("peak") << QVector<double>{lmv::NullValue, 4.0, 5.0} << 4.0 << 5.0;
    }
    void meanDiameterRangeHoldsTheCurve()
    {
        QFETCH(QVector<double>, series);
        QFETCH(double, min);
        QFETCH(double, max);
        const auto range = fmddoc::reportGraphRange(values(1, series), true);
        QVERIFY2(qAbs(range.first - min) < 1e-12, qPrintable(QString::number(range.first)));
        QVERIFY2(qAbs(range.second - max) < 1e-12, qPrintable(QString::number(range.second)));
    }

    // Drawn, the curve's lowest point lies on the scale's minimum line, not under it.
    void meanDiameterDrawnOnItsScale()
    {
        const QImage graph = fmddoc::drawReportGraph(values(1, {4.0, 4.0, 3.6, 3.6, 4.0, 4.2}), {}, 6.0, true);
        // Rows the curve's black pixels reach, away from the labels at the left edge.
        int lowestRow = -1;
        // Rows are scanned downwards, so the last hit kept is the lowest black row. It stays -1 if
        // no curve was drawn, and the check then fails.
        for (int y = 0; y < graph.height(); ++y)
            for (int x = 200; x < graph.width(); ++x)
                if (qAlpha(graph.pixel(x, y)) == 255 && qGray(graph.pixel(x, y)) < 40)
                    lowestRow = y;
        // The scale's minimum sits at 85 % of the height; the pen is 2 pixels wide.
        QVERIFY2(lowestRow >= 0 && lowestRow <= int(0.85 * graph.height()) + 2, qPrintable(QString::number(lowestRow)));
    }

    void partnerMarks_data()
    {
        QTest::addColumn<double>("fmd");
        QTest::addColumn<QString>("age");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QPoint>("corner");
        // The marked rows fit x = 70 + 10 * (age - 20) and y = 325 - 20 * percent: 35 years and 8
        // % give 220 and 165. The corner is the top left of a 20 x 20 disc, so a y of -5 still
        // leaves part of the mark on the chart.
        QTest::newRow("35 years, 8 %") << 0.08 << "35" << true << QPoint(220, 165);
        QTest::newRow("70 years, 0 %") << 0.0 << "70" << true << QPoint(570, 325);
        QTest::newRow("20 years, 16.5 %") << 0.165 << "20" << true << QPoint(70, -5);
        QTest::newRow("17 %") << 0.17 << "35" << false << QPoint();
        QTest::newRow("negative") << -0.01 << "35" << false << QPoint();
        QTest::newRow("19 years") << 0.08 << "19" << false << QPoint();
        QTest::newRow("71 years") << 0.08 << "71" << false << QPoint();
        QTest::newRow("no age") << 0.08 << "---" << false << QPoint();
        QTest::newRow("no fmd") << lmv::NullValue << "35" << false << QPoint();
    }
    void partnerMarks()
    {
        QFETCH(double, fmd);
        QFETCH(QString, age);
        QFETCH(bool, marked);
        QFETCH(QPoint, corner);
        QPoint found;
        QCOMPARE(fmddoc::fmdChartMark(fmd, age, found), marked);
        // Rows without a mark carry only a default point, so the corner is compared for marked
        // rows alone.
        if (marked)
            QCOMPARE(found, corner);
    }

    // Stored values that are no number to show (a corrupted file) print as missing, not verbatim.
    void valuesAtTheEdges()
    {
        // Finite values can be refused too: -1e9 prints as missing while -999999.5 below still
        // prints in full, so the limit lies between those magnitudes.
        const double values[] = {lmv::NullValue, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e9};
        for (double v : values) {
            QCOMPARE(fmddoc::pointNumber(v, 2, "-.--"), QString("-.--"));
            QCOMPARE(fmddoc::csvNumber(v, 3, "-.---"), QString("-.---"));
        }
        QCOMPARE(fmddoc::pointNumber(4.256, 2, "-.--"), QString("4.26"));
        QCOMPARE(fmddoc::pointNumber(-999999.5, 1, "-.-"), QString("-999999.5"));
    }

    void pressureMarks()
    {
        QPoint corner;
        QVERIFY(fmddoc::pressureChartMark(140, 90, corner));
        QCOMPARE(corner, QPoint(282, 215));
        // A systolic pressure of 110 is still on the chart and 109 is off it; a diastolic pressure
        // of 121 is off it as well.
        QVERIFY(fmddoc::pressureChartMark(110, 60, corner));
        QVERIFY(!fmddoc::pressureChartMark(109, 90, corner));
        QVERIFY(!fmddoc::pressureChartMark(140, 121, corner));
    }

    // The partner edition marks its prepared charts with a red disc and draws no graphs.
    void partnerCharts()
    {
        SettingsManager::overrideConfigSettingForTesting("KELDOR_FMD_REPORT", true);
        LMVFMDDocumentFMD doc;
        doc.setMeanDiameter(values(1, {4.0}));
        // The result is set directly, without the compute methods, so the mark's place is known
        // beforehand.
        doc.setFmd(0.08);
        doc.setSystolicPressure(140);
        doc.setDiastolicPressure(90);
        QTemporaryDir work;
        QVariantMap map{{"patient_age", "35"}};
        QVERIFY(doc.fillReport(map, QDir(work.path())));
        QVERIFY(!QFile::exists(work.filePath("graph0.png")));
        QCOMPARE(map.value("fmd").toString(), QString("8.00"));
        const QImage fmdChart(work.filePath("fmd_graph.png"));
        const QImage pressureChart(work.filePath("pressure_graph.png"));
        QCOMPARE(fmdChart.size(), QSize(640, 361));
        QCOMPARE(pressureChart.size(), QSize(640, 380));
        // The disc's centre lies 10 pixels right of and below its corner: (220, 165) gives (230,
        // 175), and the pressure corner (282, 215) gives (292, 225).
        QCOMPARE(fmdChart.pixel(230, 175), qRgb(255, 0, 0));
        QCOMPARE(pressureChart.pixel(292, 225), qRgb(255, 0, 0));
        const QImage blank(":/LMV_Tesmira_report/report_keldor/img_edit/fmd_graph.png");
        const int marked = differingPixels(fmdChart, blank);
        // A disc 20 pixels across covers about 314 pixels. Two separate discs would pass 600, and
        // the -1 for a wrong size fails the lower bound.
        QVERIFY(marked > 200 && marked < 600); // one 20 x 20 disc

        // 17 %: saved without a mark.
        doc.setFmd(0.17);
        // A second folder keeps the chart marked before from being read in place of the new one.
        QTemporaryDir work2;
        QVERIFY(doc.fillReport(map, QDir(work2.path())));
        QCOMPARE(differingPixels(QImage(work2.filePath("fmd_graph.png")), blank), 0);
    }
};

// The graphs are painted with text labels, and Qt needs a GUI application for fonts, so the
// variant without one would not do.
QTEST_MAIN(TestTesmiraReports)
#include "tst_tesmira_reports.moc"
