// The FMD measurements' published maps (diameter and Doppler), frame by frame, against digests
// recorded from an earlier version of the code: a faster border search or envelope scan must not
// change a single bit of anything the screens, graphs and documents receive.
//
// After a deliberate change of the results, run with LMV_PRINT_DIGESTS=1 to print the new digests.

#include "FMDProcessor.h"
#include "FMDSynthetic.h"
#include "ResultDigest.h"

#include <QtTest>

#include <cmath>
#include <cstdio>

using namespace fmdtest;

namespace {

// Plays synthetic beating-vessel frames through a fresh FMDProcessor for each pixel scale and
// folds the published maps into one digest, which must equal the row's value. Both signal handlers
// feed that digest, each map preceded by its kind, and also keep the last diameter and the map
// counts as proof that something was measured. FixedRoi returns the same geometry whenever asked
// and ignores moves and resets, so the region cannot drift during a run.
struct FixedRoi : FMDRoiItem {
    RoiGeometry g;
    std::optional<RoiGeometry> geometry() const override { return g; }
    void moveCentreY(double) override {}
    void reset() override {}
};

} // namespace

class TestTesmiraRecorded : public QObject
{
    Q_OBJECT
private slots:
    void mapsAsRecorded_data();
    void mapsAsRecorded();
};

void TestTesmiraRecorded::mapsAsRecorded_data()
{
    QTest::addColumn<double>("pxPerMm");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("5 px/mm") << 5.0 << quint64(0x2aa4aa934bce7de0);
    QTest::newRow("10 px/mm") << 10.0 << quint64(0xe75a310b4c626f48);
    QTest::newRow("20 px/mm") << 20.0 << quint64(0x37b6a39d4382d0d7);
    QTest::newRow("30 px/mm") << 30.0 << quint64(0x0b0a5439a3a37282);
}

void TestTesmiraRecorded::mapsAsRecorded()
{
    QFETCH(double, pxPerMm);
    QFETCH(quint64, expected);

    FMDProcessor processor;
    ResultDigest digest;
    int diameters = 0, envelopes = 0;
    double lastDiameter = 0;
    connect(&processor, &FMDProcessor::diameterReady, this, [&](const QVariantMap& map) {
        digest.add(QStringLiteral("diameter"));
        digest.add(QVariant(map));
        // A map without currDiameter reads as 0 here, which the range check at the end rejects.
        lastDiameter = map.value("currDiameter").toDouble();
        ++diameters;
    });
    connect(&processor, &FMDProcessor::dopplerReady, this, [&](const QVariantMap& map) {
        digest.add(QStringLiteral("doppler"));
        digest.add(QVariant(map));
        ++envelopes;
    });

    processor.onFrameReceived(beatingFrame(pxPerMm, 0), 0.0, true);
    processor.setDiameterCalibration(float(pxPerMm));
    auto roi = std::make_shared<FixedRoi>();
    // A vessel of about 4 mm spans 80 to 120 pixels at 20 and 30 px/mm, hence the larger region.
    // Its bottom, 150 + 120 = row 270, stays above the Doppler region's top, 395 - 85 = row 310.
    roi->g.width = pxPerMm > 15 ? 300 : 200;
    roi->g.height = pxPerMm > 15 ? 240 : 110;
    roi->g.centre = QPointF(320, pxPerMm > 15 ? 150 : 140);
    roi->g.topLeft = roi->g.centre - QPointF(roi->g.width / 2, roi->g.height / 2);
    processor.setDiameterRoi(roi);
    RoiGeometry doppler;
    doppler.width = 520;
    doppler.height = 170;
    doppler.centre = QPointF(320, 395);
    doppler.topLeft = doppler.centre - QPointF(260, 85);
    processor.setDopplerRoi(doppler);
    processor.setDopplerCalibration(QPointF(100, 1));
    processor.setEnableDoppler(true);
    for (int i = 1; i < 60; ++i)
        processor.onFrameReceived(beatingFrame(pxPerMm, i), i / 25.0, true);

    // Printed before the checks, because a failed check returns at once and the new digest would
    // not be shown.
    if (qEnvironmentVariableIsSet("LMV_PRINT_DIGESTS"))
        std::printf("%s: %s (%d diameter maps, %d Doppler maps, last diameter %.9g)\n",
                    QTest::currentDataTag(), qPrintable(digest.hex()), diameters, envelopes,
                    lastDiameter);
    QVERIFY2(lastDiameter > 3.5 && lastDiameter < 4.5, "the vessel was not tracked: the case tests nothing");
    // Doppler is enabled after frame 0, so frames 1 to 59 must bring at least 59 maps.
    QVERIFY(envelopes >= 59);
    QVERIFY2(digest.value() == expected,
             qPrintable(QStringLiteral("digest %1, recorded 0x%2").arg(digest.hex()).arg(expected, 16, 16, QLatin1Char('0'))));
}

QTEST_GUILESS_MAIN(TestTesmiraRecorded)
#include "tst_tesmira_recorded.moc"
