// Wall detection on synthetic B-mode frames with known walls.

#include "CarotidWallDetection.h"
#include "RoiAdapter.h"
#include "SyntheticBMode.h"

#include <QPointF>
#include <QtTest>

#include <opencv2/core.hpp>

#include <cmath>

Q_DECLARE_METATYPE(RoiValues)

namespace {

constexpr double RadToDeg = 180.0 / 3.14159265358979323846;

RoiValues centredRoi(double cx, double cy, double w, double h, double rotation = 0)
{
    return RoiValues{cx - w / 2, cy - h / 2, w, h, rotation};
}

struct Measurement {
    AlgoImtError code = AlgoImtSuccess;
    CAR_ProcessedResults results;
};

Measurement measure(CarotidWallDetection& det, const ImageARGB& img)
{
    Measurement m;
    m.code = det.algoImtProcess(img, m.results);
    return m;
}

bool sameResults(const CAR_ProcessedResults& a, const CAR_ProcessedResults& b)
{
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.contourLI == b.contourLI && a.contourMA == b.contourMA && a.diameter == b.diameter
           && a.imt == b.imt && a.imtMax == b.imtMax && a.imtMin == b.imtMin
           && a.imtStd == b.imtStd && same(a.angle, b.angle) && same(a.nwCentral.x, b.nwCentral.x)
           && same(a.nwCentral.y, b.nwCentral.y) && same(a.fwCentral.x, b.fwCentral.x)
           && same(a.fwCentral.y, b.fwCentral.y);
}

// Empty where the diameter reads `diameter` and the far IMT `imt` (0: none given), else what was
// read instead.
QString diameterAndFarImt(const CarotidWallDetection& det, const Measurement& m, float diameter, float imt)
{
    if (imt > 0.f ? !det.farImtValid || std::fabs(m.results.imt - imt) >= 0.05f : det.farImtValid)
        return QStringLiteral("far IMT %1 (valid %2)").arg(double(m.results.imt)).arg(det.farImtValid);
    if (diameter > 0.f ? !det.diameterValid || std::fabs(det.diameterMm - diameter) >= 0.05f
                       : det.diameterValid || m.results.diameter != OrvellaNull)
        return QStringLiteral("diameter %1 (valid %2)").arg(double(det.diameterMm)).arg(det.diameterValid);
    return QString();
}

// A stand-in for the region item: the adapter only needs its accessors.
// Rows `from` to `to`, columns `fromX` to `toX` (both inclusive) of a frame made by makeBMode(w)
// painted `grey`, with noise of +-w.noise drawn from `noise` where one is given.
void paintRows(std::vector<uint32_t>& pixels, const BModeWalls& w, int from, int to, int fromX, int toX, int grey,
               TestRandom* noise)
{
    for (int y = from; y <= to; ++y)
        for (int x = fromX; x <= toX; ++x)
            pixels[size_t(y) * size_t(w.width) + size_t(x)] =
                0xFF000000u | uint32_t(grey + (noise ? noise->range(-w.noise, w.noise) : 0)) * 0x010101u;
}

struct FakeRoiItem {
    QPointF centre;
    double w, h, rotation;
    QPointF topLeft() const { return centre - QPointF(w / 2, h / 2); }
    double roiWidth() const { return w; }
    double roiHeight() const { return h; }
    double roiRotation() const { return rotation; }
};

} // namespace

class TestOrvellaWalls : public QObject {
    Q_OBJECT
private slots:
    void referenceImage_data();
    void referenceImage();
    void wallSearchOnReferenceImage();
    void measurementTable_data();
    void measurementTable();
    void redAndBlueChannelsIgnored();
    void roiCodes_data();
    void roiCodes();
    void roiHalves_data();
    void roiHalves();
    void roiThroughAdapter();
    void rotationCodes_data();
    void rotationCodes();
    void calibrationCodes_data();
    void calibrationCodes();
    void calibrationOutOfRangeInProcess();
    void regionTooLowForWallSearch();
    void singleFarEdgeGivesOnlyMA();
    void outerLineOnTheFaceMeasuresNoImt_data();
    void outerLineOnTheFaceMeasuresNoImt();
    void nearPairsAgainstAKnownFarImtOnly_data();
    void nearPairsAgainstAKnownFarImtOnly();
    void wallsJudgedByWhatLiesBeyond_data();
    void wallsJudgedByWhatLiesBeyond();
    void lumenBeyondEchoesAlongTheWall_data();
    void lumenBeyondEchoesAlongTheWall();
    void lumenBeyondPairsAcrossLumen_data();
    void lumenBeyondPairsAcrossLumen();
    void faintWallBeforeADarkLayer_data();
    void faintWallBeforeADarkLayer();
    void farBandBeforeADarkLayer_data();
    void farBandBeforeADarkLayer();
    void farWallBeforeDarkerTissue_data();
    void farWallBeforeDarkerTissue();
    void darkNearMediaCutByTheRegion_data();
    void darkNearMediaCutByTheRegion();
    void thickWallsOuterLineNearTheBorder_data();
    void thickWallsOuterLineNearTheBorder();
    void lumenBeyondHalfTheLine_data();
    void lumenBeyondHalfTheLine();
    void lumenBeyondWhereTheLumenShows_data();
    void lumenBeyondWhereTheLumenShows();
    void echoWhereTheFarHalfBegins_data();
    void echoWhereTheFarHalfBegins();
    void eachRuleGivesUpItsWall_data();
    void eachRuleGivesUpItsWall();
    void videoDiameterFilterOnStep();
    void heldDiameterNullUntilMeasured();
    void framesWithoutWallsInAClip_data();
    void framesWithoutWallsInAClip();
    void noiseFramesHaveNoWalls();
    void regionEdgeThroughAWall_data();
    void regionEdgeThroughAWall();
    void wallsReadWithinTheirEcho_data();
    void wallsReadWithinTheirEcho();
    void regionPartedInItsLumen_data();
    void regionPartedInItsLumen();
    void rotatedRegionAtImageEdge_data();
    void rotatedRegionAtImageEdge();
    void imageViews();
    void singleImageThicknessSamples();
    void thicknessWithoutSamples();
};

void TestOrvellaWalls::referenceImage_data()
{
    QTest::addColumn<bool>("singleImage");
    QTest::newRow("video") << false;
    QTest::newRow("single image") << true;
}

// 200 x 200 at 10 px/mm: far LI at row 130, far MA at 138, near MA at 60 (near LI at 68).
void TestOrvellaWalls::referenceImage()
{
    QFETCH(bool, singleImage);
    BModeWalls w;
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);
    CarotidWallDetection det;
    det.singleImageMode = singleImage;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(centredRoi(100, 100, 100, 120)), AlgoImtSuccess);
    const Measurement m = measure(det, img);
    QCOMPARE(m.code, AlgoImtSuccess);
    const CAR_ProcessedResults& r = m.results;
    QVERIFY2(std::fabs(r.imt - 0.8f) < 1e-4f, qPrintable(QString::number(double(r.imt))));
    QVERIFY2(std::fabs(r.diameter - 7.8f) < 1e-4f, qPrintable(QString::number(double(r.diameter))));
    QCOMPARE(int(r.contourLI.size()), 2 * 34); // far then near
    QCOMPARE(int(r.contourMA.size()), 2 * 34);
    for (int i = 0; i < 34; ++i) {
        QCOMPARE(r.contourLI[size_t(i)], cv::Point(50 + 3 * i, 130));
        QCOMPARE(r.contourMA[size_t(i)], cv::Point(50 + 3 * i, 138));
        QCOMPARE(r.contourLI[size_t(34 + i)], cv::Point(50 + 3 * i, 68));
        QCOMPARE(r.contourMA[size_t(34 + i)], cv::Point(50 + 3 * i, 60));
    }
    QCOMPARE(r.angle, 0.0);
    QCOMPARE(r.fwCentral, cv::Point2f(100.f, 138.f));
    QCOMPARE(r.nwCentral, cv::Point2f(100.f, 60.f));
    QVERIFY(det.farImtValid);
    QVERIFY(det.diameterValid);
    if (singleImage) {
        QVERIFY(std::fabs(r.imtMin - 0.8f) < 1e-4f);
        QVERIFY(std::fabs(r.imtMax - 0.8f) < 1e-4f);
        QVERIFY(r.imtStd < 1e-4f);
    }
    if (!singleImage) {
        QCOMPARE(r.imtMax, OrvellaNull);
        QCOMPARE(r.imtMin, OrvellaNull);
        QCOMPARE(r.imtStd, OrvellaNull);
        QCOMPARE(det.diameterBuffer.size(), size_t(1));
    } else {
        QVERIFY(det.diameterBuffer.empty());
    }
}

void TestOrvellaWalls::wallSearchOnReferenceImage()
{
    BModeWalls w;
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);
    CarotidWallDetection det;
    det.algoSetROI(centredRoi(100, 100, 100, 120));
    IMTOutParams far, near;
    QCOMPARE(det.algoImtProcessFar(img, far), AlgoWallFound);
    QCOMPARE(int(far.pointsLI.size()), 34);
    QCOMPARE(int(far.pointsMA.size()), 34);
    QCOMPARE(far.lineLISlope, 0.f);
    QCOMPARE(far.lineLIIntercept, 130.f);
    QCOMPARE(far.lineMAIntercept, 138.f);
    det.farImt = far.imt;
    QCOMPARE(det.algoImtProcessNear(img, near), AlgoWallFound);
    QCOMPARE(int(near.pointsLI.size()), 34);
    QCOMPARE(int(near.pointsMA.size()), 34);
    QVERIFY(std::fabs(near.imt - 0.8f) < 1e-4f); // positive too

    // A near pair thicker than the far wall by more than 2 px keeps only its outer edge.
    det.farImt = 0.5f;
    IMTOutParams disagree;
    QCOMPARE(det.algoImtProcessNear(img, disagree), AlgoWallOnlyMA);
    QVERIFY(disagree.pointsLI.empty());
    QCOMPARE(int(disagree.pointsMA.size()), 34);
    QCOMPARE(disagree.pointsMA.front().y, 68);
}

void TestOrvellaWalls::measurementTable_data()
{
    QTest::addColumn<float>("calibration");
    QTest::addColumn<int>("thickness"); // px at 10 px/mm
    QTest::addColumn<double>("slope");
    QTest::addColumn<int>("noise");
    QTest::addColumn<bool>("scramble");
    QTest::addColumn<double>("imtTolerance");
    QTest::addColumn<double>("diameterTolerance");

    for (int t = 6; t <= 12; ++t)
        QTest::addRow("thickness %d px", t) << 10.f << t << 0.0 << 0 << false << 1e-4 << 1e-4;
    QTest::newRow("8.9 px/mm") << 8.9f << 8 << 0.0 << 0 << false << 1e-4 << 1e-4;
    QTest::newRow("20 px/mm") << 20.f << 8 << 0.0 << 0 << false << 1e-4 << 1e-4;
    QTest::newRow("red and blue scrambled") << 10.f << 8 << 0.0 << 0 << true << 1e-4 << 1e-4;
    QTest::newRow("noise +-6") << 10.f << 8 << 0.0 << 6 << false << 0.05 << 0.1;
    QTest::newRow("noise +-6, 20 px/mm") << 20.f << 8 << 0.0 << 6 << false << 0.05 << 0.1;
    QTest::newRow("tilted 0.1") << 10.f << 8 << 0.1 << 0 << false << 0.05 << 0.1;
    QTest::newRow("tilted -0.1") << 10.f << 8 << -0.1 << 0 << false << 0.05 << 0.1;
}

// The reference geometry scaled to the calibration; the walls at whole rows of the scaled image.
void TestOrvellaWalls::measurementTable()
{
    QFETCH(float, calibration);
    QFETCH(int, thickness);
    QFETCH(double, slope);
    QFETCH(int, noise);
    QFETCH(bool, scramble);
    QFETCH(double, imtTolerance);
    QFETCH(double, diameterTolerance);

    const double k = calibration / 10.0;
    BModeWalls w;
    w.width = w.height = int(std::lround(200 * k));
    w.referenceColumn = 100 * k;
    w.nearMA = std::lround(60 * k);
    w.farLI = std::lround(130 * k);
    const double thick = std::lround(thickness * k);
    w.farMA = w.farLI + thick;
    w.nearLI = w.nearMA + thick;
    w.slope = slope;
    w.noise = noise;
    w.seed = 12345;
    w.scrambleRedBlue = scramble;
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);

    const double angle = std::atan(slope) * RadToDeg;
    const double cosA = std::cos(std::atan(slope));
    const double expectedImt = thick / calibration * cosA;
    const double expectedDiameter = (w.farMA - w.nearMA) / calibration * cosA;

    for (bool single : {false, true}) {
        CarotidWallDetection det;
        det.singleImageMode = single;
        QCOMPARE(det.algoSetCal(calibration), AlgoImtSuccess);
        QCOMPARE(det.algoSetROI(centredRoi(100 * k, 100 * k, 100 * k, 120 * k, angle)),
                 AlgoImtSuccess);
        const Measurement m = measure(det, img);
        QCOMPARE(m.code, AlgoImtSuccess);
        QVERIFY2(std::fabs(m.results.imt - expectedImt) <= imtTolerance,
                 qPrintable(QString("imt %1, expected %2").arg(double(m.results.imt)).arg(expectedImt)));
        QVERIFY2(std::fabs(m.results.diameter - expectedDiameter) <= diameterTolerance,
                 qPrintable(QString("diameter %1, expected %2")
                                .arg(double(m.results.diameter)).arg(expectedDiameter)));
        QVERIFY2(std::fabs(m.results.angle - angle) <= (slope != 0 ? 0.5 : 1e-9),
                 qPrintable(QString("angle %1, expected %2").arg(m.results.angle).arg(angle)));
        QVERIFY(!m.results.contourLI.empty());
        QVERIFY(!m.results.contourMA.empty());
    }
}

void TestOrvellaWalls::redAndBlueChannelsIgnored()
{
    BModeWalls w;
    w.noise = 4;
    const auto plain = makeBMode(w);
    w.scrambleRedBlue = true;
    const auto scrambled = makeBMode(w);
    QVERIFY(plain != scrambled);
    for (bool single : {false, true}) {
        CarotidWallDetection a, b;
        a.singleImageMode = b.singleImageMode = single;
        a.algoSetROI(centredRoi(100, 100, 100, 120, 3.0));
        b.algoSetROI(centredRoi(100, 100, 100, 120, 3.0));
        const Measurement ma = measure(a, viewOf(plain, w.width, w.height));
        const Measurement mb = measure(b, viewOf(scrambled, w.width, w.height));
        QCOMPARE(ma.code, AlgoImtSuccess);
        QVERIFY(!ma.results.contourMA.empty());
        QVERIFY(sameResults(ma.results, mb.results));
    }
}

void TestOrvellaWalls::roiCodes_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("setCode");
    QTest::addColumn<int>("processCode");
    QTest::newRow("no region") << false << 100.0 << 120.0 << 1 << 2;
    QTest::newRow("39.9 wide") << true << 39.9 << 120.0 << 2 << 2;
    QTest::newRow("29.9 high") << true << 100.0 << 29.9 << 2 << 2;
    QTest::newRow("40 x 30") << true << 40.0 << 30.0 << 0 << 0;
    QTest::newRow("400 x 400") << true << 400.0 << 400.0 << 0 << 0;
    QTest::newRow("400.1 wide") << true << 400.1 << 120.0 << 3 << 2;
    QTest::newRow("400.1 high") << true << 100.0 << 400.1 << 3 << 2;
    QTest::newRow("10 x 500: too small first") << true << 10.0 << 500.0 << 2 << 2;
    QTest::newRow("NaN wide") << true << double(NAN) << 120.0 << 2 << 2;
    QTest::newRow("NaN position") << true << 100.0 << 120.0 << 1 << 2;
    QTest::newRow("far away") << true << 100.0 << 120.0 << 1 << 2;
}

void TestOrvellaWalls::roiCodes()
{
    QFETCH(bool, present);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, setCode);
    QFETCH(int, processCode);
    CarotidWallDetection det;
    std::optional<RoiValues> roi;
    if (present)
        roi = RoiValues{200, 190, width, height, 0};
    if (QByteArray(QTest::currentDataTag()) == "NaN position")
        roi->left = NAN;
    if (QByteArray(QTest::currentDataTag()) == "far away")
        roi->top = 3e9;
    QCOMPARE(int(det.algoSetROI(roi)), setCode);
    if (setCode != 0) {
        QCOMPARE(det.roiRect.x, 0);
        QCOMPARE(det.roiRect.y, 0);
        QCOMPARE(det.roiRect.width, 0);
        QCOMPARE(det.roiRect.height, 0);
    }
    std::vector<uint32_t> pixels(500 * 500, 0xFF101010u);
    CAR_ProcessedResults r;
    r.imt = 1.f; // left alone on failure
    QCOMPARE(int(det.algoImtProcess(viewOf(pixels, 500, 500), r)), processCode);
    if (processCode != 0)
        QCOMPARE(r.imt, 1.f);
}

void TestOrvellaWalls::roiHalves_data()
{
    QTest::addColumn<RoiValues>("roi");
    QTest::addColumn<QRect>("nearHalf");
    QTest::addColumn<QRect>("farHalf");
    QTest::addColumn<int>("step");
    QTest::newRow("straight") << centredRoi(100, 100, 100, 120) << QRect(50, 40, 100, 60)
                              << QRect(50, 100, 100, 60) << 3;
    // Corners of the halves rotated about the centre (100, 100): (-50,-60) and (-50,0).
    QTest::newRow("30 degrees") << centredRoi(100, 100, 100, 120, 30) << QRect(87, 23, 100, 60)
                                << QRect(57, 75, 100, 60) << 3;
    QTest::newRow("-30 degrees") << centredRoi(100, 100, 100, 120, -30) << QRect(27, 73, 100, 60)
                                 << QRect(57, 125, 100, 60) << 3;
    QTest::newRow("odd height, rounding") << RoiValues{10.5, 20.49, 59.5, 61, 0}
                                          << QRect(11, 20, 60, 30) << QRect(11, 51, 60, 30) << 2;
    QTest::newRow("40 wide") << centredRoi(100, 100, 40, 60) << QRect(80, 70, 40, 30)
                             << QRect(80, 100, 40, 30) << 1;
    QTest::newRow("400 wide") << centredRoi(300, 300, 400, 60) << QRect(100, 270, 400, 30)
                              << QRect(100, 300, 400, 30) << 13;
}

void TestOrvellaWalls::roiHalves()
{
    QFETCH(RoiValues, roi);
    QFETCH(QRect, nearHalf);
    QFETCH(QRect, farHalf);
    QFETCH(int, step);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetROI(roi), AlgoImtSuccess);
    QCOMPARE(CarotidWallDetection::rectFromRoi(det.nearWallParams.roi), nearHalf);
    QCOMPARE(CarotidWallDetection::rectFromRoi(det.farWallParams.roi), farHalf);
    QCOMPARE(det.nearWallParams.scanStep, step);
    QCOMPARE(det.farWallParams.scanStep, step);
    QCOMPARE(det.roiAngle, roi.rotation);
}

void TestOrvellaWalls::roiThroughAdapter()
{
    CarotidWallDetection det;
    const FakeRoiItem item{QPointF(100, 100), 100, 120, 30};
    QCOMPARE(det.algoSetROI(roiValuesOf(&item)), AlgoImtSuccess);
    QCOMPARE(CarotidWallDetection::rectFromRoi(det.roiRect), QRect(50, 40, 100, 120));
    QCOMPARE(det.roiAngle, 30.0);
    const FakeRoiItem* none = nullptr;
    QCOMPARE(det.algoSetROI(roiValuesOf(none)), AlgoImtNoRoi);
    QCOMPARE(CarotidWallDetection::rectFromRoi(det.roiRect), QRect(0, 0, 0, 0));
}

void TestOrvellaWalls::rotationCodes_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("outOfRange");
    QTest::newRow("0") << 0.0 << false;
    QTest::newRow("45") << 45.0 << false;
    QTest::newRow("-45") << -45.0 << false;
    QTest::newRow("45.01") << 45.01 << true;
    QTest::newRow("-45.01") << -45.01 << true;
    QTest::newRow("90") << 90.0 << true;
}

void TestOrvellaWalls::rotationCodes()
{
    QFETCH(double, rotation);
    QFETCH(bool, outOfRange);
    BModeWalls w;
    w.width = w.height = 300;
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetROI(centredRoi(150, 110, 100, 120, rotation)), AlgoImtSuccess);
    IMTOutParams far, near;
    const AlgoWallError farCode = det.algoImtProcessFar(img, far);
    const AlgoWallError nearCode = det.algoImtProcessNear(img, near);
    QCOMPARE(farCode == AlgoWallOutOfRange, outOfRange);
    QCOMPARE(nearCode == AlgoWallOutOfRange, outOfRange);
    const Measurement m = measure(det, img);
    QCOMPARE(m.code, AlgoImtSuccess); // a wall not found never fails the frame
    if (outOfRange) {
        QVERIFY(m.results.contourMA.empty());
        QCOMPARE(m.results.imt, OrvellaNull);
        QVERIFY(std::isnan(m.results.angle));
    }
}

void TestOrvellaWalls::calibrationCodes_data()
{
    QTest::addColumn<float>("calibration");
    QTest::addColumn<int>("setCode");
    QTest::addColumn<int>("processCode");
    QTest::newRow("0") << 0.f << 4 << 4;
    QTest::newRow("0.99") << 0.99f << 5 << 4;
    QTest::newRow("negative") << -10.f << 5 << 4;
    QTest::newRow("NaN") << float(NAN) << 5 << 4;
    QTest::newRow("100.5") << 100.5f << 6 << 4;
    QTest::newRow("1") << 1.f << 0 << 0;
    QTest::newRow("100") << 100.f << 0 << 0;
}

void TestOrvellaWalls::calibrationCodes()
{
    QFETCH(float, calibration);
    QFETCH(int, setCode);
    QFETCH(int, processCode);
    CarotidWallDetection det;
    det.diameterMm = 5.f;
    det.diameterBuffer = {5.f};
    QCOMPARE(int(det.algoSetCal(calibration)), setCode);
    if (setCode == 0) {
        QCOMPARE(det.calibration, calibration);
        QCOMPARE(det.diameterMm, OrvellaNull);
        QVERIFY(det.diameterBuffer.empty());
    } else {
        QCOMPARE(det.calibration, 0.f);
    }
    det.algoSetROI(centredRoi(250, 250, 100, 120));
    std::vector<uint32_t> pixels(500 * 500, 0xFF101010u);
    CAR_ProcessedResults r;
    QCOMPARE(int(det.algoImtProcess(viewOf(pixels, 500, 500), r)), processCode);
}

void TestOrvellaWalls::calibrationOutOfRangeInProcess()
{
    CarotidWallDetection det;
    det.algoSetROI(centredRoi(250, 250, 100, 120));
    std::vector<uint32_t> pixels(500 * 500, 0xFF101010u);
    CAR_ProcessedResults r;
    det.calibration = 0.5f;
    QCOMPARE(det.algoImtProcess(viewOf(pixels, 500, 500), r), AlgoImtCalibrationTooLow);
    det.calibration = 150.f;
    QCOMPARE(det.algoImtProcess(viewOf(pixels, 500, 500), r), AlgoImtCalibrationTooHigh);
    // At 1 to 1.7 px/mm the 1 x 1 kernel sees no edge at all.
    BModeWalls w;
    const auto walls = makeBMode(w);
    det.algoSetCal(1.5f);
    det.algoSetROI(centredRoi(100, 100, 100, 120));
    QCOMPARE(det.algoImtProcess(viewOf(walls, w.width, w.height), r), AlgoImtSuccess);
    QVERIFY(r.contourMA.empty());
    QCOMPARE(r.diameter, OrvellaNull);
}

// 40 x 59: accepted, but the 29-row half is too low to search.
void TestOrvellaWalls::regionTooLowForWallSearch()
{
    BModeWalls w;
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);
    for (bool single : {false, true}) {
        CarotidWallDetection det;
        det.singleImageMode = single;
        QCOMPARE(det.algoSetROI(centredRoi(100, 110, 40, 59)), AlgoImtSuccess);
        IMTOutParams far;
        QCOMPARE(det.algoImtProcessFar(img, far), AlgoWallOutOfRange);
        const Measurement m = measure(det, img);
        QCOMPARE(m.code, AlgoImtSuccess);
        QVERIFY(m.results.contourLI.empty());
        QVERIFY(m.results.contourMA.empty());
        QCOMPARE(m.results.imt, OrvellaNull);
        QCOMPARE(m.results.diameter, OrvellaNull);
        QVERIFY(std::isnan(m.results.fwCentral.x) && std::isnan(m.results.nwCentral.y));
    }
}

void TestOrvellaWalls::singleFarEdgeGivesOnlyMA()
{
    BModeWalls w;
    w.farLIEdge = false; // lumen straight into adventitia at row 138
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);
    CarotidWallDetection det;
    det.algoSetROI(centredRoi(100, 100, 100, 120));
    IMTOutParams far;
    QCOMPARE(det.algoImtProcessFar(img, far), AlgoWallOnlyMA);
    QVERIFY(far.pointsLI.empty());
    QCOMPARE(int(far.pointsMA.size()), 34);
    QCOMPARE(far.pointsMA.front().y, 138);

    // The near wall is checked against the far IMT of an earlier frame.
    det.farImt = 0.8f;
    const Measurement m = measure(det, img);
    QCOMPARE(m.code, AlgoImtSuccess);
    QCOMPARE(m.results.imt, OrvellaNull);
    QCOMPARE(m.results.angle, 0.0);
    QCOMPARE(int(m.results.contourLI.size()), 34); // the near LI only
    QCOMPARE(int(m.results.contourMA.size()), 68);
    QVERIFY(std::fabs(m.results.diameter - 7.8f) < 1e-4f);
}

void TestOrvellaWalls::outerLineOnTheFaceMeasuresNoImt_data()
{
    QTest::addColumn<int>("faceColumns"); // of every ten image columns, those showing the face alone
    QTest::addColumn<bool>("imt");
    QTest::newRow("both lines along the whole wall") << 0 << true;
    QTest::newRow("the face alone on three in ten") << 3 << true;
    QTest::newRow("the face alone on half") << 5 << false;
}

// A thin far wall showing both its lines (LI 130, MA 134: 0.4 mm) on some columns and its face alone
// on the others (lumen straight into the adventitia at 130, no second edge): the lone edges lie on
// the LI line, within the fit's reach of the outer line. A few are left off the outer line; where
// they make up half of it, that line runs between the two and the frame gives no IMT (it measured
// half the wall's); the diameter still stands on the wall.
void TestOrvellaWalls::outerLineOnTheFaceMeasuresNoImt()
{
    QFETCH(int, faceColumns);
    QFETCH(bool, imt);
    BModeWalls both;
    both.farMA = 134;
    BModeWalls face;
    face.farLIEdge = false;
    face.farMA = 130;
    std::vector<uint32_t> pixels = makeBMode(both);
    const std::vector<uint32_t> facePixels = makeBMode(face);
    for (int y = 0; y < both.height; ++y)
        for (int x = 0; x < both.width; ++x)
            if (x % 10 < faceColumns)
                pixels[size_t(y) * both.width + x] = facePixels[size_t(y) * both.width + x];
    CarotidWallDetection det;
    det.algoSetROI(centredRoi(100, 100, 100, 120));
    const Measurement m = measure(det, viewOf(pixels, both.width, both.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    QVERIFY(det.diameterValid);
    if (imt) {
        QVERIFY(det.farImtValid);
        QVERIFY2(std::fabs(m.results.imt - 0.4f) < 0.05f, qPrintable(QString::number(double(m.results.imt))));
    } else {
        QVERIFY2(!det.farImtValid, qPrintable(QString::number(double(m.results.imt))));
        QCOMPARE(m.results.imt, OrvellaNull);
    }
}

void TestOrvellaWalls::nearPairsAgainstAKnownFarImtOnly_data()
{
    QTest::addColumn<float>("earlierFarImt"); // mm, from an earlier frame; 0: none found yet
    QTest::addColumn<double>("nearMA");       // row of the near wall's outer edge
    QTest::addColumn<float>("diameter");
    // Near MA 60, near LI 68, far MA 138 (the far intima not seen): MA to MA 7.8 mm.
    QTest::newRow("no far IMT yet: the near pairs stand") << 0.f << 60.0 << 7.8f;
    QTest::newRow("far IMT alike") << 0.8f << 60.0 << 7.8f;
    // Pairs 8 rows thick against 3: the near LI (row 68) is taken as the near wall's outer line.
    QTest::newRow("far IMT unlike the near wall") << 0.3f << 60.0 << 7.0f;
    // Pairs 2.8 mm thick, deeper than any intima-media: the wall's face (row 68) and an edge in
    // the tissue beyond it. The face is the near wall's outer line, not the edge 2.8 mm beyond.
    QTest::newRow("no far IMT yet: pairs deeper than a wall") << 0.f << 40.0 << 7.0f;
}

// The near wall's pairs are judged against the far IMT only once one is known: a frame whose far
// intima is not seen, with none found before, keeps the near wall's MA, in a video and in a single
// image; pairs as deep as no wall is are not its two interfaces, known far IMT or not.
void TestOrvellaWalls::nearPairsAgainstAKnownFarImtOnly()
{
    QFETCH(float, earlierFarImt);
    QFETCH(double, nearMA);
    QFETCH(float, diameter);
    BModeWalls w;
    w.farLIEdge = false;
    w.noise = 2;
    w.nearMA = nearMA;
    const auto pixels = makeBMode(w);
    for (bool singleImage : {false, true}) {
        if (singleImage && earlierFarImt > 0.f)
            continue; // a still has no earlier frame
        CarotidWallDetection det;
        det.singleImageMode = singleImage;
        QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
        // The region's top edge 2 mm beyond the near wall's outer edge.
        const double top = nearMA - 20;
        QCOMPARE(det.algoSetROI(centredRoi(100, (top + 160) / 2, 100, 160 - top)), AlgoImtSuccess);
        det.farImt = earlierFarImt;
        const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
        QCOMPARE(m.code, AlgoImtSuccess);
        QVERIFY(!det.farImtValid);
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - diameter) < 0.05f,
                 qPrintable(QString::number(double(det.diameterMm))));
    }
}

void TestOrvellaWalls::wallsJudgedByWhatLiesBeyond_data()
{
    // The reference image at 10 px/mm (near MA 60, near LI 68, far LI 130, far MA 138), or with
    // walls 1.4 mm thick (near MA 54, far MA 144); an echo along the walls in the lumen at
    // `echoRow`, 2 rows thick (0: none), faint (grey 60 over a lumen of 20 and walls of 120 to 220)
    // or, where `strongEcho`, brighter than the walls' first step (grey 220); where `intima`, the
    // far intima is 3 rows of grey 200 from row 130 over a media of grey 60.
    QTest::addColumn<bool>("thick");
    QTest::addColumn<int>("echoRow");
    QTest::addColumn<bool>("strongEcho");
    QTest::addColumn<bool>("intima");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<float>("diameter"); // 0: none
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("secondEchoRow"); // a second echo like the first (0: none)
    const int cut = int(AlgoImtRoiCutsWall), ok = int(AlgoImtSuccess);
    QTest::newRow("echo below the near wall, both walls inside") << false << 77 << false << false << 40 << 160 << 7.8f << ok << 0;
    // The far wall lies wholly beyond the bottom edge: the echo, with lumen beyond it up to the
    // border, is no far wall.
    QTest::newRow("echo, bottom 0.5 mm short of the far LI") << false << 110 << false << false << 40 << 125 << 0.f << ok << 0;
    QTest::newRow("echo, bottom 1 mm short of the far LI") << false << 110 << false << false << 40 << 120 << 0.f << ok << 0;
    QTest::newRow("echo, top 0.5 mm short of the near LI") << false << 77 << false << false << 73 << 160 << 0.f << ok << 0;
    // The bottom edge on the far LI, 1 mm beyond the echo: lumen beyond the echo, then the border
    // (the far wall outside).
    QTest::newRow("echo 1 mm above the far LI, bottom on it") << false << 120 << false << false << 40 << 130 << 0.f << ok << 0;
    QTest::newRow("echo 1 mm below the near LI, top on it") << false << 77 << false << false << 68 << 160 << 0.f << ok << 0;
    QTest::newRow("thick walls inside") << true << 0 << false << false << 36 << 164 << 9.0f << ok << 0;
    // The top edge 0.3 mm inside the near MA: its LI lies 1.1 mm from the border, within the
    // far wall's 1.4 mm.
    QTest::newRow("thick walls, top 0.3 mm inside the near MA") << true << 0 << false << false << 57 << 164 << 0.f << ok << 0;
    // A far wall with a bright intima over a dark media, the bottom edge 0.3 mm inside its MA:
    // beyond its LI, 1.1 mm from the border, the media up to the border.
    QTest::newRow("thick walls, bright far intima, bottom 0.3 mm inside the far MA") << true << 0 << false << true << 36 << 141 << 0.f << cut << 0;
    QTest::newRow("thick walls, bright far intima inside") << true << 0 << false << true << 36 << 164 << 9.0f << ok << 0;
    // An echo 1 mm above the far LI, strong enough to be the first edge, the bottom edge 0.6 mm
    // into the far intima-media: the pairs (echo, LI) line up along the wall with lumen between
    // their edges, so their outer edges are the cut wall's LI, not a wall's two interfaces.
    QTest::newRow("thick walls, strong echo 1 mm above the far LI, bottom 0.6 mm into the far wall")
        << true << 120 << true << false << 36 << 136 << 0.f << cut << 0;
    // The same echo 0.5 mm above a bright far intima over a dark media, the bottom edge 0.3 mm
    // inside the far MA: the echo lies where a wall's intima would before its outer edge, but the
    // pairs across lumen make it an echo in the lumen; the media up to the border beyond the LI
    // makes the wall a cut one.
    QTest::newRow("thick walls, strong echo 0.5 mm above a bright far intima, bottom 0.3 mm inside the far MA")
        << true << 125 << true << true << 36 << 141 << 0.f << cut << 0;
    // The near wall's reverberation 1 mm below its LI and an echo deeper in the lumen, the top edge
    // 0.5 mm short of the near LI: lumen beyond the deeper echo, then the reverberation, then lumen
    // again up to the border, is no wall's media and adventitia but the lumen.
    QTest::newRow("echo below the near LI and a deeper one, top 0.5 mm short of it")
        << false << 78 << false << false << 73 << 160 << 0.f << ok << 94;
}

// A wall is what has the adventitia's echo beyond its outer line: an echo in the lumen along the
// walls, with lumen beyond it, is no wall, and a thick wall's LI with its media up to the border is
// a cut wall. Both give no diameter; the far IMT of a whole far wall stands.
void TestOrvellaWalls::wallsJudgedByWhatLiesBeyond()
{
    QFETCH(bool, thick);
    QFETCH(int, echoRow);
    QFETCH(bool, strongEcho);
    QFETCH(bool, intima);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(float, diameter);
    QFETCH(int, code);
    QFETCH(int, secondEchoRow);
    BModeWalls w;
    w.noise = 3;
    if (thick) {
        w.nearMA = 54;
        w.farMA = 144;
    }
    const int echoGrey = strongEcho ? 220 : 60;
    if (intima) {
        w.echoRow = w.farLI;
        w.echoRows = 3;
        w.echo = 200;
        w.media = 60;
    } else {
        w.echoRow = echoRow;
        w.echoRows = echoRow > 0 ? 2 : 0;
        w.echo = echoGrey;
    }
    auto pixels = makeBMode(w);
    for (int row : {intima ? echoRow : 0, secondEchoRow}) // more echoes in the lumen
        for (int y = row; row > 0 && y < row + 2; ++y)
            for (int x = 0; x < w.width; ++x)
                pixels[size_t(y) * size_t(w.width) + size_t(x)] = 0xFF000000u | uint32_t(echoGrey) * 0x010101u;
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(bottom - top), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(int(m.code), code);
    if (diameter > 0.f) {
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - diameter) < 0.05f,
                 qPrintable(QString::number(double(det.diameterMm))));
    } else {
        QVERIFY2(!det.diameterValid, qPrintable(QString::number(double(det.diameterMm))));
        QCOMPARE(m.results.diameter, OrvellaNull);
    }
    if (bottom > w.farMA) {
        const float imt = float(w.farMA - w.farLI) / 10.f;
        QVERIFY2(det.farImtValid && std::fabs(m.results.imt - imt) < 0.05f, qPrintable(QString::number(double(m.results.imt))));
    } else {
        QVERIFY(!det.farImtValid);
    }
}

void TestOrvellaWalls::lumenBeyondEchoesAlongTheWall_data()
{
    // The reference image at 10 px/mm (far LI 130, far MA 138) with two faint echoes along the
    // walls in the lumen, 2 rows each, at rows `echoRow` and `echoRow` + 6: lumen between them and
    // beyond the second. The far half's pairs are the two echoes, lumen between their edges.
    QTest::addColumn<int>("echoRow");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<float>("diameter"); // 0: none
    // The bottom edge 1 mm and 0.5 mm short of the far LI: lumen beyond the second echo up to the
    // border, the far wall outside; the echo in front of it is no layer of a wall.
    QTest::newRow("echoes 2.5 mm above the far LI, bottom 1 mm short of it") << 99 << 120 << 0.f;
    QTest::newRow("echoes 2 mm above the far LI, bottom 0.5 mm short of it") << 104 << 125 << 0.f;
    QTest::newRow("echoes 1.5 mm above the far LI, bottom 0.5 mm short of it") << 109 << 125 << 0.f;
    QTest::newRow("echoes 3 mm above the far LI, bottom 1 mm short of it") << 94 << 120 << 0.f;
    // The same echoes with the far wall inside: its intima-media beyond them, the diameter and
    // far IMT kept.
    QTest::newRow("echoes 2.5 mm above the far LI, far wall inside") << 99 << 160 << 7.8f;
    QTest::newRow("echoes 1.2 mm above the far LI, far wall inside") << 112 << 160 << 7.8f;
}

// An echo along the wall with lumen beyond it up to the border is no far wall, though another
// echo in the lumen lies just in front of it (the pair's first edge, lumen between the two).
void TestOrvellaWalls::lumenBeyondEchoesAlongTheWall()
{
    QFETCH(int, echoRow);
    QFETCH(int, bottom);
    QFETCH(float, diameter);
    BModeWalls w;
    w.noise = 3;
    w.echoRow = echoRow;
    w.echoRows = 2;
    w.echo = 40;
    auto pixels = makeBMode(w);
    paintRows(pixels, w, echoRow + 6, echoRow + 7, 0, w.width - 1, w.echo, nullptr); // the second echo
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 40, 100, double(bottom - 40), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    const QString differs = diameterAndFarImt(det, m, diameter, diameter > 0.f ? 0.8f : 0.f);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestOrvellaWalls::lumenBeyondPairsAcrossLumen_data()
{
    // The reference image at 10 px/mm (far LI 130, far MA 138) with an echo along the far wall in
    // the lumen, 4 rows from row `echoRow`, lumen beyond it; where `intima`, that echo is the far
    // wall's intima instead (4 rows of grey 200 from its LI, over a media of grey 60, far MA 144).
    // In front of it, over the region's 34 scan columns: on the first 7, a second echo with 4 rows
    // of lumen between the two (pairs across lumen, too few to make a line, the second echo's tail
    // within the edge operator's reach of the outer edge); on the next 14, lumen; on the last 13, a
    // faint layer up to the echo, no lumen between them (as a wall's intima-media would lie).
    QTest::addColumn<int>("echoRow");
    QTest::addColumn<bool>("intima");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<float>("diameter"); // 0: none
    QTest::addColumn<int>("code");
    const int cut = int(AlgoImtRoiCutsWall), ok = int(AlgoImtSuccess);
    // The bottom edge 1 mm and 0.5 mm short of the far LI: lumen beyond the echo up to the border,
    // the far wall outside the region.
    QTest::newRow("echo 2 mm above the far LI, bottom 1 mm short of it") << 110 << false << 120 << 0.f << ok;
    QTest::newRow("echo 2.5 mm above the far LI, bottom 1 mm short of it") << 105 << false << 120 << 0.f << ok;
    QTest::newRow("echo 1.5 mm above the far LI, bottom 0.5 mm short of it") << 115 << false << 125 << 0.f << ok;
    QTest::newRow("echo 2 mm above the far LI, bottom 0.5 mm short of it") << 110 << false << 125 << 0.f << ok;
    // The far wall cut in its media, 0.2 to 0.6 mm short of its MA: the media beyond its intima up
    // to the border.
    QTest::newRow("bright far intima, bottom 0.3 mm inside the far MA") << 130 << true << 141 << 0.f << cut;
    QTest::newRow("bright far intima, bottom 0.6 mm inside the far MA") << 130 << true << 138 << 0.f << cut;
    QTest::newRow("bright far intima, bottom 0.2 mm inside the far MA") << 130 << true << 142 << 0.f << cut;
    // The same echoes with the far wall inside: its intima-media beyond them, the diameter and
    // far IMT kept.
    QTest::newRow("echo 1.5 mm above the far LI, far wall inside") << 115 << false << 160 << 7.8f << ok;
    QTest::newRow("echo 2.5 mm above the far LI, far wall inside") << 105 << false << 160 << 7.8f << ok;
    QTest::newRow("bright far intima, far wall inside") << 130 << true << 164 << 8.4f << ok;
}

// A pair across lumen (an echo in the lumen, lumen, then an echo along the wall or the wall's LI) is
// judged by what lies beyond its outer echo, however few such pairs line up: lumen up to the border
// (two echoes in the lumen), or a media up to the border (a wall cut in its media).
void TestOrvellaWalls::lumenBeyondPairsAcrossLumen()
{
    QFETCH(int, echoRow);
    QFETCH(bool, intima);
    QFETCH(int, bottom);
    QFETCH(float, diameter);
    QFETCH(int, code);
    BModeWalls w;
    w.noise = 3;
    w.echoRow = echoRow;
    w.echoRows = 4;
    w.echo = intima ? 200 : 50;
    if (intima) {
        w.media = 60;
        w.farMA = 144;
    }
    auto pixels = makeBMode(w);
    TestRandom noise(7);
    const auto paint = [&](int fromRow, int toRow, int fromColumn, int toColumn, int grey) { // scan columns
        paintRows(pixels, w, fromRow, toRow, 50 + 3 * fromColumn - 1, 50 + 3 * toColumn + 1, grey, &noise);
    };
    paint(echoRow - 8, echoRow - 5, 0, 6, intima ? 100 : w.echo); // the second echo
    paint(echoRow - 5, echoRow - 1, 21, 33, w.lumen + 10);       // the faint layer
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 40, 100, double(bottom - 40), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(int(m.code), code);
    const float imt = diameter > 0.f ? float(w.farMA - w.farLI) / 10.f : 0.f;
    const QString differs = diameterAndFarImt(det, m, diameter, imt);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

void TestOrvellaWalls::farBandBeforeADarkLayer_data()
{
    // The reference near wall (near MA 60, near LI 68, its adventitia of grey 220 up to the image's
    // top) over a lumen of `lumen` grey under noise of +-3; the far echo `rows` rows of `echo` grey
    // from row 130 with that lumen on both sides of it, the far wall's own edges below the region,
    // whose bottom edge lies 10 rows beyond the echo. Read at `calibration` px/mm.
    QTest::addColumn<float>("calibration");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("echo");
    QTest::addColumn<int>("lumen");
    QTest::addColumn<bool>("band"); // a far wall's band (else an echo in the lumen)
    // A far wall of one band, its intima-media not seen, a layer as dark as the lumen beyond it up
    // to the border: the near MA to the band's face.
    QTest::newRow("band 0.7 mm, 10 px/mm") << 10.f << 7 << 220 << 20 << true;
    QTest::newRow("band 0.5 mm, 13.5 px/mm") << 13.5f << 7 << 220 << 20 << true;
    // The same echo as thin as a line (a streak, a reverberation): an echo in the lumen, the far
    // wall beyond the border.
    QTest::newRow("line 0.2 mm, 10 px/mm") << 10.f << 2 << 220 << 20 << false;
    QTest::newRow("line 0.4 mm, 10 px/mm") << 10.f << 4 << 220 << 20 << false;
    QTest::newRow("line 0.3 mm, 13.5 px/mm") << 13.5f << 4 << 220 << 20 << false;
    // As thick as a band but well below the near wall's echo: an echo in the lumen is fainter than
    // the wall it copies, a cut wall's intima fainter than an adventitia.
    QTest::newRow("faint band 0.7 mm, 10 px/mm") << 10.f << 7 << 150 << 20 << false;
    QTest::newRow("faint band 0.5 mm, 13.5 px/mm") << 13.5f << 7 << 150 << 20 << false;
    // A band over a layer as grey as a third of it: no lumen lies in front of it but tissue (a
    // region above an artery, its near wall's adventitia with a dark layer above it).
    QTest::newRow("band 0.7 mm over tissue, 10 px/mm") << 10.f << 7 << 220 << 75 << false;
}

// A far echo with lumen in front of it and a layer as dark as the lumen beyond it up to the
// region's edge: an echo in the lumen where it is a line or fainter than the near wall's echo, the
// far wall where it is a band as bright as that echo with a lumen far darker than it in front.
void TestOrvellaWalls::farBandBeforeADarkLayer()
{
    QFETCH(float, calibration);
    QFETCH(int, rows);
    QFETCH(int, echo);
    QFETCH(int, lumen);
    QFETCH(bool, band);
    BModeWalls w;
    w.noise = 3;
    w.farLI = 182;
    w.farMA = 190;
    w.echoRow = 130;
    w.echoRows = rows;
    w.echo = echo;
    w.lumen = lumen;
    const auto pixels = makeBMode(w);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(calibration), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 40, 100, double(130 + rows + 10 - 40), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    if (band) {
        QCOMPARE(int(det.lastFarRule), int(CarotidWallDetection::WallRule::None));
        const float diameter = (130.f - float(w.nearMA)) / calibration;
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - diameter) < 0.05f,
                 qPrintable(QString::number(double(det.diameterMm))));
    } else {
        QCOMPARE(int(det.lastFarRule), int(CarotidWallDetection::WallRule::LumenOnBothSides));
        QVERIFY2(!det.diameterValid, qPrintable(QString::number(double(det.diameterMm))));
        QCOMPARE(m.results.diameter, OrvellaNull);
    }
}

void TestOrvellaWalls::farWallBeforeDarkerTissue_data()
{
    // The reference near wall (near MA 60, near LI 68) over a lumen of grey 20 under noise of +-3,
    // read at 10 px/mm; the far wall one echo of grey 220 from row 130, `rows` rows deep, then
    // tissue of grey 90 (below halfway between the lumen and the echo, far brighter than the
    // lumen) up to the region's bottom edge, `beyond` rows below the echo's face.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("beyond");
    QTest::addColumn<bool>("cut"); // the far wall given up as cut by the region, else measured
    // Within an intima-media of the face: a cut wall's intima line and its media up to the border.
    QTest::newRow("a line, the border 0.8 mm beyond its face") << 3 << 8 << true;
    // Further than any intima-media runs: the tissue beyond a whole wall, however much darker
    // than the wall's echo.
    QTest::newRow("a line, the border 2.5 mm beyond its face") << 3 << 25 << false;
    QTest::newRow("a band of 0.8 mm, the border 2.5 mm beyond its face") << 8 << 25 << false;
    QTest::newRow("a band of 0.8 mm, the border 3 mm beyond its face") << 8 << 30 << false;
}

// A far wall's echo with a layer darker than it up to the region's border is a cut wall's media
// only within an intima-media of the echo's face; tissue running on further lies beyond a whole
// wall, whose diameter stands.
void TestOrvellaWalls::farWallBeforeDarkerTissue()
{
    QFETCH(int, rows);
    QFETCH(int, beyond);
    QFETCH(bool, cut);
    BModeWalls w;
    w.noise = 3;
    w.farLIEdge = false;
    w.farMA = 130;
    auto pixels = makeBMode(w);
    // The tissue below the far echo (the near wall's adventitia runs on beyond the region).
    TestRandom random(5);
    paintRows(pixels, w, 130 + rows, w.height - 1, 0, w.width - 1, 90, &random);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 40, 100, double(130 + beyond - 40), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    if (cut) {
        QCOMPARE(m.code, AlgoImtRoiCutsWall);
        QCOMPARE(int(det.lastFarRule), int(CarotidWallDetection::WallRule::MediaUpToTheBorder));
        QVERIFY(!det.diameterValid);
    } else {
        QCOMPARE(m.code, AlgoImtSuccess);
        QCOMPARE(int(det.lastFarRule), int(CarotidWallDetection::WallRule::None));
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - 7.f) < 0.05f,
                 qPrintable(QString::number(double(det.diameterMm))));
    }
}

void TestOrvellaWalls::darkNearMediaCutByTheRegion_data()
{
    // Walls 1.4 mm thick at 10 px/mm (near MA 54, near LI 68, far LI 130, far MA 144) over a lumen
    // of grey 20; the near intima 3 rows of grey 200 above its LI, over a media of `nearMedia`
    // grey; the near wall's reverberation 2 rows of `echo` grey at row `echoRow` (82: one far IMT
    // below the near LI). The far MA at `farMA` (144: the far wall as thick as the near one). The
    // region's top edge at `top`.
    QTest::addColumn<int>("nearMedia");
    QTest::addColumn<int>("echo");
    QTest::addColumn<int>("top");
    QTest::addColumn<float>("diameter"); // 0: none, the near wall on the border
    QTest::addColumn<int>("echoRow");
    QTest::addColumn<int>("farMA");
    QTest::newRow("media as dark as the lumen, top 0.3 mm inside the near MA") << 20 << 60 << 57 << 0.f << 82 << 144;
    QTest::newRow("media as dark as the lumen, brighter echo, top 0.3 mm inside") << 20 << 120 << 57 << 0.f << 82 << 144;
    QTest::newRow("media a little brighter than the lumen, top 0.3 mm inside") << 30 << 60 << 57 << 0.f << 82 << 144;
    QTest::newRow("media as dark as the lumen, walls inside") << 20 << 60 << 40 << 9.0f << 82 << 144;
    QTest::newRow("media a little brighter than the lumen, brighter echo, walls inside") << 30 << 120 << 40 << 9.0f << 82 << 144;
    // A media darker than the intima, the reverberation 1.1 mm below the LI and the far wall 1.1 mm
    // thick: the reverberation lies within a far IMT in front of the LI, but lumen lies between
    // them, so it is no layer of the near wall.
    QTest::newRow("dark media, echo 1.1 mm below the LI, far IMT 1.1 mm, top 0.3 mm inside") << 60 << 60 << 57 << 0.f << 79 << 141;
}

// A near wall whose media is as dark as the lumen, cut by the region's top edge inside its media,
// shows only its intima's lone edge on most columns, a reverberation in the lumen in front of it:
// the media up to the border beyond that edge makes it a cut wall, however dark the border's
// grey. No diameter; the far IMT stands. The same wall inside the region gives its diameter.
void TestOrvellaWalls::darkNearMediaCutByTheRegion()
{
    QFETCH(int, nearMedia);
    QFETCH(int, echo);
    QFETCH(int, top);
    QFETCH(float, diameter);
    QFETCH(int, echoRow);
    QFETCH(int, farMA);
    BModeWalls w;
    w.noise = 3;
    w.nearMA = 54;
    w.farMA = farMA;
    w.nearMedia = nearMedia;
    w.echoRow = echoRow;
    w.echoRows = 2;
    w.echo = echo;
    auto pixels = makeBMode(w);
    for (int y = 65; y < 68; ++y)
        for (int x = 0; x < w.width; ++x)
            pixels[size_t(y) * size_t(w.width) + size_t(x)] = 0xFF000000u | 200u * 0x010101u;
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(164 - top), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    const float imt = float(farMA - 130) / 10.f;
    QVERIFY2(det.farImtValid && std::fabs(m.results.imt - imt) < 0.05f, qPrintable(QString::number(double(m.results.imt))));
    if (diameter > 0.f) {
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - diameter) < 0.05f,
                 qPrintable(QString::number(double(det.diameterMm))));
    } else {
        QCOMPARE(int(det.lastNearWall), int(AlgoWallOnBorder));
        QVERIFY2(!det.diameterValid, qPrintable(QString::number(double(det.diameterMm))));
        QCOMPARE(m.results.diameter, OrvellaNull);
    }
}

void TestOrvellaWalls::thickWallsOuterLineNearTheBorder_data()
{
    // Walls 1.4 mm thick at 10 px/mm (near MA 54, near LI 68, far LI 130, far MA 144) over a lumen
    // of grey 20; the near intima-media faint (grey `nearMedia`), so that most near columns show
    // only the MA's edge, the far one of grey 120. Beyond each MA the adventitia runs on to the
    // image's edge, or `adventitiaRows` rows of it and tissue beyond. The region's edges `room`
    // rows beyond each MA (negative: the top edge inside the near media).
    QTest::addColumn<int>("nearMedia");
    QTest::addColumn<int>("adventitiaRows");
    QTest::addColumn<int>("room");
    QTest::addColumn<float>("diameter"); // 0: none, the near wall on the border
    QTest::newRow("faint near intima-media, 0.9 mm beyond each MA") << 60 << 0 << 9 << 9.0f;
    QTest::newRow("faint near intima-media, tissue beyond 0.5 mm of adventitia, 0.9 mm beyond each MA")
        << 60 << 5 << 9 << 9.0f;
    QTest::newRow("fainter near intima-media, 0.7 mm beyond each MA") << 45 << 0 << 7 << 9.0f;
    QTest::newRow("faint near intima-media, 1.2 mm beyond each MA") << 60 << 0 << 12 << 9.0f;
    // Its LI 1.1 mm from the border, the lumen just in front of it: a cut wall.
    QTest::newRow("faint near intima-media, top 0.3 mm inside the near MA") << 60 << 0 << -3 << 0.f;
}

// Once a far IMT of 1.4 mm is known, a lone near edge within that distance of the region's border
// may be the LI of a wall the border cuts in its media. A thick near wall's MA found alone (its
// faint intima under the first-edge ratio), its intima-media in front of it up to its echo, is the
// wall's outer line with its adventitia beyond: the wall stays, however near the border. The LI of
// a cut wall, the lumen just in front of it, is still a cut wall.
void TestOrvellaWalls::thickWallsOuterLineNearTheBorder()
{
    QFETCH(int, nearMedia);
    QFETCH(int, adventitiaRows);
    QFETCH(int, room);
    QFETCH(float, diameter);
    BModeWalls w;
    w.noise = 3;
    w.nearMA = 54;
    w.farMA = 144;
    w.nearMedia = nearMedia;
    w.adventitiaRows = adventitiaRows;
    const auto pixels = makeBMode(w);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    const int top = 54 - room, bottom = 144 + std::max(room, 9);
    QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(bottom - top), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    QVERIFY2(det.farImtValid && std::fabs(m.results.imt - 1.4f) < 0.05f, qPrintable(QString::number(double(m.results.imt))));
    if (diameter > 0.f) {
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - diameter) < 0.05f,
                 qPrintable(QStringLiteral("diameter %1, near wall %2").arg(double(det.diameterMm)).arg(int(det.lastNearWall))));
    } else {
        QCOMPARE(int(det.lastNearWall), int(AlgoWallOnBorder));
        QVERIFY(!det.diameterValid);
        QCOMPARE(m.results.diameter, OrvellaNull);
    }
}

void TestOrvellaWalls::faintWallBeforeADarkLayer_data()
{
    // The reference walls (near MA 60, near LI 68, far LI 130, far MA 138) read at 10 px/mm over a
    // lumen of grey 40 under noise of +-`noise` grey levels; 4 rows of adventitia beyond each wall,
    // then a layer as dark as the lumen up to the region's edges, 1.2 mm beyond the adventitia. The
    // near intima-media is `nearMedia` grey, within the lumen's speckle on any one column; -1: no
    // near wall, its adventitia's echo (rows 56 to 59) lying in the lumen with lumen on both sides.
    // With `thin`, the near LI at row 66 (a near intima-media 6 rows deep) and the far MA at row 134:
    // a far IMT of 4 rows, no deeper than the near echo's rise and its smoothing. With
    // `doubleLine` (and `thin`'s far wall), the near wall a double line: its media as dark as the
    // lumen on the 6 rows in front of its MA (rows 60 to 65), deeper than the far IMT, a faint
    // intima line of grey `nearMedia` on the 4 rows before (66 to 69); its MA then half a row
    // nearer the border. With `thickNear` (and `thin`'s far wall), the near LI at row 70: a near
    // intima-media of 10 rows, as a higher gain or a gamma shows it, brighter than the lumen by
    // more than the adventitia stands above it, so that the LI is the near wall's first edge and
    // the pair is 6 rows thicker than the far IMT.
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("nearMedia");
    QTest::addColumn<bool>("thin");
    QTest::addColumn<bool>("doubleLine");
    QTest::addColumn<bool>("thickNear");
    QTest::addColumn<float>("diameter"); // 0: none
    QTest::newRow("faint near intima-media") << 25 << 50 << false << false << false << 7.8f;
    QTest::newRow("faint near intima-media, less noise") << 20 << 48 << false << false << false << 7.8f;
    QTest::newRow("the adventitia's echo alone, in the lumen") << 25 << -1 << false << false << false << 0.f;
    QTest::newRow("the adventitia's echo alone, less noise") << 20 << -1 << false << false << false << 0.f;
    QTest::newRow("faint near intima-media, thin far IMT") << 20 << 50 << true << false << false << 7.4f;
    QTest::newRow("faint near intima-media, thin far IMT, more noise") << 25 << 50 << true << false << false << 7.4f;
    QTest::newRow("the adventitia's echo alone, thin far IMT") << 20 << -1 << true << false << false << 0.f;
    QTest::newRow("the adventitia's echo alone, thin far IMT, more noise") << 25 << -1 << true << false << false << 0.f;
    // The near intima deeper than the thin far IMT, a media as dark as the lumen between: the
    // layer in front of the echo is read over an intima-media band too.
    QTest::newRow("double-line near wall, thin far IMT") << 20 << 70 << true << true << false << 7.5f;
    QTest::newRow("double-line near wall, thin far IMT, more noise") << 25 << 70 << true << true << false << 7.5f;
    // A near pair thicker than the far IMT is measured by its outer edge alone, yet it is the
    // wall's two interfaces: its bright intima-media lies in front of that edge, not lumen,
    // however dark the layer beyond the adventitia. The diameter runs from that first edge, as
    // from any pair reduced to it.
    QTest::newRow("bright near intima-media deeper than the far IMT") << 20 << 140 << true << false << true << 6.4f;
    QTest::newRow("bright near intima-media deeper than the far IMT, more noise") << 25 << 140 << true << false << true << 6.4f;
}

// A near wall whose intima-media is too faint to tell from the lumen's speckle on any one column,
// with a layer as dark as the lumen beyond its adventitia up to the region's edge, is told from an
// echo in the lumen along the wall's length: the faint layer lies in front of its echo on most
// columns, read clear of the echo's rise however thin the far IMT. Its diameter is kept; the lone
// echo, with lumen on both sides, gives none.
void TestOrvellaWalls::faintWallBeforeADarkLayer()
{
    QFETCH(int, noise);
    QFETCH(int, nearMedia);
    QFETCH(bool, thin);
    QFETCH(bool, doubleLine);
    QFETCH(bool, thickNear);
    QFETCH(float, diameter);
    BModeWalls w;
    w.lumen = 40;
    w.noise = noise;
    w.adventitiaRows = 4;
    w.tissue = w.lumen;
    const float calibration = 10.f;
    if (thin) {
        w.nearLI = doubleLine || thickNear ? 70 : 66;
        w.farMA = 134;
    }
    if (nearMedia >= 0) {
        w.nearMedia = nearMedia;
    } else {
        w.nearWall = false;
        w.echoRow = w.nearMA - 4;
        w.echoRows = 4;
        w.echo = w.adventitia;
    }
    auto pixels = makeBMode(w);
    if (doubleLine) {
        TestRandom random(7);
        for (int y = 60; y < 66; ++y)
            for (int x = 0; x < w.width; ++x)
                pixels[size_t(y) * size_t(w.width) + size_t(x)]
                    = 0xFF000000u | uint32_t(std::clamp(w.lumen + random.range(-noise, noise), 0, 255)) * 0x010101u;
    }
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(calibration), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 44, 100, 110, 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    const float imt = float(w.farMA - w.farLI) / calibration;
    QVERIFY2(det.farImtValid && std::fabs(m.results.imt - imt) < 0.05f, qPrintable(QString::number(double(m.results.imt))));
    if (diameter > 0.f) {
        QCOMPARE(det.lastNearWall, AlgoWallOnlyMA);
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - diameter) < 0.05f,
                 qPrintable(QString::number(double(det.diameterMm))));
    } else {
        QCOMPARE(det.lastNearWall, AlgoWallNotFound);
        QVERIFY(!det.diameterValid);
    }
}

void TestOrvellaWalls::lumenBeyondHalfTheLine_data()
{
    // The reference image at 10 px/mm (near MA 60, near LI 68, far LI 130, far MA 138), without
    // noise, with a faint echo along the walls in the lumen: 3 rows of grey 60 from row 90. Where
    // `layerBeyond`, over the left half of the region's columns (17 of its 34 scan columns) the
    // echo lies a row nearer the near wall and a layer of grey 45 (above halfway between the lumen
    // and the echo) runs from it up to row 78: those columns show no lumen beyond their echo, the
    // other half lumen up to the region's top edge.
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("layerBeyond");
    QTest::addColumn<float>("diameter"); // 0: none
    // The top edge 1 mm short of the near LI: the echo is the near half's only edge, a line with
    // no intima line along it.
    QTest::newRow("top 1 mm short of the near LI, lumen beyond the echo") << 78 << false << 0.f;
    QTest::newRow("top 1 mm short of the near LI, lumen beyond the echo on half the line") << 78 << true << 0.f;
    // The near wall inside, beyond the echo and the layer: its two lines keep the diameter.
    QTest::newRow("near wall inside") << 40 << false << 7.8f;
    QTest::newRow("near wall inside, the layer beyond the echo on half the line") << 40 << true << 7.8f;
}

// A near outer line with no intima line along it and lumen beyond its echo on half its columns
// has no adventitia beyond it along its length: an echo in the lumen, no wall. The far wall's
// IMT stands.
void TestOrvellaWalls::lumenBeyondHalfTheLine()
{
    QFETCH(int, top);
    QFETCH(bool, layerBeyond);
    QFETCH(float, diameter);
    BModeWalls w;
    w.echoRow = 90;
    w.echoRows = 3;
    w.echo = 60;
    auto pixels = makeBMode(w);
    for (int y = 78; layerBeyond && y < 93; ++y)
        for (int x = 50; x < 100; ++x)
            pixels[size_t(y) * size_t(w.width) + size_t(x)] = 0xFF000000u | uint32_t(y < 89 ? 45 : y < 92 ? 60 : 20) * 0x010101u;
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(160 - top), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    const QString differs = diameterAndFarImt(det, m, diameter, 0.8f);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    if (diameter == 0.f)
        QCOMPARE(int(det.lastNearWall), int(AlgoWallNotFound));
}

void TestOrvellaWalls::lumenBeyondWhereTheLumenShows_data()
{
    // The reference image at 10 px/mm (near MA 60, near LI 68, far LI 130, far MA 138), without
    // noise, with a faint echo in the lumen rising from the region's middle line (row 119) towards
    // the near wall: 3 rows of grey 60 ending at row 117 - 0.3 (x - 50) over the region's columns
    // (x from 50 to 149). On its first columns the echo lies at the middle line, with too little
    // lumen before it to read; over the last `layerColumns` scan columns a layer of grey 45 (above
    // halfway between the lumen and the echo) runs from it up to row 78; on the others lumen lies
    // beyond it.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("layerColumns");
    QTest::addColumn<float>("diameter"); // 0: none
    // The top edge 1 mm short of the near LI: the echo's line holds 34 columns, 4 of them with too
    // little lumen before the echo, 16 with lumen beyond it.
    QTest::newRow("top 1 mm short of the near LI, lumen beyond the echo on 16 of 30 columns") << 78 << 160 << 14 << 0.f;
    // Both walls inside: the near wall beyond the echo keeps the diameter.
    QTest::newRow("walls inside") << 44 << 194 << 0 << 7.8f;
    QTest::newRow("walls inside, the layer beyond the echo on 14 columns") << 44 << 194 << 14 << 7.8f;
}

// Where the lumen before a near edge is too short to read, what lies beyond its echo cannot be
// told: such a column counts neither for a wall nor against it. Lumen beyond an echo on most of
// the columns that can tell makes it an echo in the lumen.
void TestOrvellaWalls::lumenBeyondWhereTheLumenShows()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, layerColumns);
    QFETCH(float, diameter);
    BModeWalls w;
    auto pixels = makeBMode(w);
    for (int x = 50; x < 150; ++x) {
        const int last = int(std::lround(117 - 0.3 * (x - 50))); // the echo's row nearest the lumen
        const bool layer = x >= 150 - 3 * layerColumns;
        for (int y = 78; y <= last; ++y)
            if (y >= last - 2 || layer)
                pixels[size_t(y) * size_t(w.width) + size_t(x)] = 0xFF000000u | uint32_t(y >= last - 2 ? 60 : 45) * 0x010101u;
    }
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(bottom - top), 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    const QString differs = diameterAndFarImt(det, m, diameter, 0.8f);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    if (diameter == 0.f)
        QCOMPARE(int(det.lastNearWall), int(AlgoWallNotFound));
}

void TestOrvellaWalls::echoWhereTheFarHalfBegins_data()
{
    QTest::addColumn<float>("calibration");
    QTest::addColumn<int>("echoRow");
    QTest::newRow("20 px/mm, 4 rows past the middle") << 20.f << 77;
    QTest::newRow("30 px/mm, 4 rows past the middle") << 30.f << 77;
    QTest::newRow("30 px/mm, 5 rows past the middle") << 30.f << 78;
}

// The reference image read at a finer calibration, its region (rows 40 to 106, middle line at row
// 73) ending in the lumen short of the far wall, an echo along the walls (grey 60, 2 rows) a few
// rows past the middle line: the few samples before it are the lumen the column's level is read
// from, so nothing of a wall lies before it, and with lumen beyond it up to the border it is no far
// wall. The far wall is not found and no diameter is given.
void TestOrvellaWalls::echoWhereTheFarHalfBegins()
{
    QFETCH(float, calibration);
    QFETCH(int, echoRow);
    BModeWalls w;
    w.noise = 3;
    w.echoRow = echoRow;
    w.echoRows = 2;
    w.echo = 60;
    const auto pixels = makeBMode(w);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(calibration), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 40, 100, 66, 0}), AlgoImtSuccess);
    const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(m.code, AlgoImtSuccess);
    QCOMPARE(int(det.lastFarWall), int(AlgoWallNotFound));
    QVERIFY2(!det.diameterValid, qPrintable(QString::number(double(det.diameterMm))));
    QCOMPARE(m.results.diameter, OrvellaNull);
}

// Video frames: the diameter passes through the 7-tap filter once seven values are held.
namespace {

// The images the rows of eachRuleGivesUpItsWall read, at 10 px/mm, from the reference walls (near
// MA 60, near LI 68, far LI 130, far MA 138), each with the region it is read in.
enum class RuleImage {
    WallsInside,            // the reference walls, both inside the region
    TwoFaintEchoesShort,    // two faint echoes along the far wall, bottom 0.5 mm short of its LI
    EchoAlongFarWallShort,  // an echo along the far wall, lumen beyond, bottom 1 mm short of its LI
    FarIntimaCut,           // a bright far intima over a dark media, bottom 0.3 mm inside the far MA
    NearAdventitiaAlone,    // the near adventitia's echo alone, lumen on both sides
    DarkNearMediaCut,       // a near media as dark as the lumen, top 0.3 mm inside the near MA
    DimNearMediaCut,        // the same media a little brighter than the lumen
    BottomMidFarWall,       // the region's bottom edge in the middle of the far wall
    TopMidNearWall,         // its top edge in the middle of the near wall
};

std::vector<uint32_t> ruleImage(RuleImage kind, BModeWalls& w, RoiValues& roi)
{
    w.noise = 3;
    roi = RoiValues{50, 40, 100, 120, 0};
    std::vector<uint32_t> pixels;
    const auto rows = [&](int from, int to, int fromX, int toX, int grey, TestRandom* noise) {
        paintRows(pixels, w, from, to, fromX, toX, grey, noise);
    };
    TestRandom noise(7);
    switch (kind) {
    case RuleImage::WallsInside:
        pixels = makeBMode(w);
        break;
    case RuleImage::TwoFaintEchoesShort:
        w.echoRow = 104;
        w.echoRows = 2;
        w.echo = 40;
        pixels = makeBMode(w);
        rows(110, 111, 0, w.width - 1, w.echo, nullptr);
        roi.height = 85;
        break;
    case RuleImage::EchoAlongFarWallShort:
    case RuleImage::FarIntimaCut: {
        // An echo in the lumen in front of the first 7 scan columns, 4 rows of lumen before the
        // echo along the wall (or the intima); a faint layer up to it on the last 13.
        const bool intima = kind == RuleImage::FarIntimaCut;
        w.echoRow = intima ? 130 : 110;
        w.echoRows = 4;
        w.echo = intima ? 200 : 50;
        if (intima) {
            w.media = 60;
            w.farMA = 144;
        }
        pixels = makeBMode(w);
        const int e = int(w.echoRow);
        rows(e - 8, e - 5, 50 - 1, 50 + 3 * 6 + 1, intima ? 100 : w.echo, &noise);
        rows(e - 5, e - 1, 50 + 3 * 21 - 1, 50 + 3 * 33 + 1, w.lumen + 10, &noise);
        roi.height = intima ? 101 : 80;
        break;
    }
    case RuleImage::NearAdventitiaAlone:
        w.lumen = 40;
        w.noise = 25;
        w.adventitiaRows = 4;
        w.tissue = w.lumen;
        w.nearWall = false;
        w.echoRow = w.nearMA - 4;
        w.echoRows = 4;
        w.echo = w.adventitia;
        pixels = makeBMode(w);
        roi = RoiValues{50, 44, 100, 110, 0};
        break;
    case RuleImage::DarkNearMediaCut:
    case RuleImage::DimNearMediaCut:
        // Walls 1.4 mm thick (near MA 54, far MA 144), the near intima 3 rows of grey 200, the near
        // wall's reverberation a far IMT below its LI.
        w.nearMA = 54;
        w.farMA = 144;
        w.nearMedia = kind == RuleImage::DarkNearMediaCut ? 20 : 30;
        w.echoRow = 82;
        w.echoRows = 2;
        w.echo = 60;
        pixels = makeBMode(w);
        rows(65, 67, 0, w.width - 1, 200, nullptr);
        roi = RoiValues{50, 57, 100, 107, 0};
        break;
    case RuleImage::BottomMidFarWall:
        pixels = makeBMode(w);
        roi.height = 94;
        break;
    case RuleImage::TopMidNearWall:
        pixels = makeBMode(w);
        roi = RoiValues{50, 64, 100, 96, 0};
        break;
    }
    return pixels;
}

using WallRule = CarotidWallDetection::WallRule;

} // namespace

void TestOrvellaWalls::eachRuleGivesUpItsWall_data()
{
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("farRule");
    QTest::addColumn<int>("nearRule"); // None where the near wall is kept or not searched
    const auto row = [](const char* name, RuleImage image, WallRule far, WallRule near) {
        QTest::newRow(name) << int(image) << int(far) << int(near);
    };
    row("walls inside: both kept", RuleImage::WallsInside, WallRule::None, WallRule::None);
    row("two faint echoes in the lumen: no contrast", RuleImage::TwoFaintEchoesShort, WallRule::NoContrast,
        WallRule::None);
    row("far echo, lumen beyond: lumen on both sides", RuleImage::EchoAlongFarWallShort,
        WallRule::LumenOnBothSides, WallRule::None);
    row("near adventitia alone: lumen on both sides", RuleImage::NearAdventitiaAlone, WallRule::None,
        WallRule::LumenOnBothSides);
    row("far intima cut: media up to the border", RuleImage::FarIntimaCut, WallRule::MediaUpToTheBorder,
        WallRule::None);
    row("near intima cut, dim media: media up to the border", RuleImage::DimNearMediaCut, WallRule::None,
        WallRule::MediaUpToTheBorder);
    row("near intima cut, dark media: lone edges cut in their media", RuleImage::DarkNearMediaCut,
        WallRule::None, WallRule::LoneEdgesCutInTheirMedia);
    row("bottom mid far wall: border through the echo", RuleImage::BottomMidFarWall,
        WallRule::BorderThroughTheEcho, WallRule::None);
    row("top mid near wall: border through the echo", RuleImage::TopMidNearWall, WallRule::None,
        WallRule::BorderThroughTheEcho);
}

// Each rule that gives a wall up names itself, on an image of the anatomy it reads (the tests
// above hold what each rule's verdict does to the results).
void TestOrvellaWalls::eachRuleGivesUpItsWall()
{
    QFETCH(int, image);
    QFETCH(int, farRule);
    QFETCH(int, nearRule);
    BModeWalls w;
    RoiValues roi;
    const auto pixels = ruleImage(RuleImage(image), w, roi);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(roi), AlgoImtSuccess);
    measure(det, viewOf(pixels, w.width, w.height));
    QCOMPARE(int(det.lastFarRule), farRule);
    QCOMPARE(int(det.lastNearRule), nearRule);
}

void TestOrvellaWalls::videoDiameterFilterOnStep()
{
    BModeWalls a;
    BModeWalls b;
    b.nearMA = 50; // 8.8 mm
    b.nearLI = 58;
    const auto pa = makeBMode(a), pb = makeBMode(b);
    CarotidWallDetection det;
    det.algoSetROI(centredRoi(100, 100, 100, 120));
    const float taps[7] = {-0.07813536f, -0.012393541f, 0.3213518f, 0.5383542f,
                           0.3213518f, -0.012393541f, -0.07813536f};
    std::vector<float> inputs;
    for (int frame = 0; frame < 20; ++frame) {
        const bool second = frame >= 10;
        const Measurement m = measure(det, viewOf(second ? pb : pa, 200, 200));
        QCOMPARE(m.code, AlgoImtSuccess);
        inputs.push_back(det.diameterMm);
        QVERIFY(std::fabs(det.diameterMm - (second ? 8.8f : 7.8f)) < 1e-4f);
        float expected = det.diameterMm;
        if (inputs.size() >= 7) {
            expected = 0.f;
            for (int i = 0; i < 7; ++i)
                expected += taps[i] * inputs[inputs.size() - 7 + size_t(i)];
        }
        QCOMPARE(m.results.diameter, expected);
        QVERIFY(det.diameterBuffer.size() <= 7);
        if (frame == 10) // the newest value has the smallest weight: an undershoot
            QVERIFY(m.results.diameter < 7.8f);
        if (frame == 19)
            QVERIFY(std::fabs(m.results.diameter - 8.8f) < 1e-4f);
    }
}

// The held diameter starts null: a frame without a near wall before any measurement publishes
// nothing, never a 0 mm diameter; once measured it is held and filtered.
void TestOrvellaWalls::heldDiameterNullUntilMeasured()
{
    BModeWalls walls;
    BModeWalls noNear = walls;
    noNear.nearWall = false;
    const auto pw = makeBMode(walls), pn = makeBMode(noNear);
    CarotidWallDetection det;
    det.orvellaInit();
    det.algoSetROI(centredRoi(100, 100, 100, 120));
    QCOMPARE(det.diameterMm, OrvellaNull);

    Measurement m = measure(det, viewOf(pn, 200, 200));
    QCOMPARE(m.code, AlgoImtSuccess);
    QVERIFY(!det.diameterValid);
    QCOMPARE(m.results.diameter, OrvellaNull);
    QVERIFY(det.diameterBuffer.empty());

    m = measure(det, viewOf(pw, 200, 200));
    QVERIFY(std::fabs(m.results.diameter - 7.8f) < 1e-4f);
    m = measure(det, viewOf(pn, 200, 200)); // held
    QVERIFY(!det.diameterValid);
    QVERIFY(std::fabs(m.results.diameter - 7.8f) < 1e-4f);
    QCOMPARE(det.diameterBuffer.size(), size_t(2));

    det.algoSetCal(10.f); // a new calibration forgets it
    m = measure(det, viewOf(pn, 200, 200));
    QCOMPARE(m.results.diameter, OrvellaNull);
}

// Frames of pure noise: every pixel drawn uniformly from 1 to 255.
static std::vector<uint32_t> noiseFrame(uint32_t seed)
{
    BModeWalls noise;
    noise.lumen = noise.media = noise.adventitia = 128;
    noise.noise = 127;
    noise.seed = seed;
    return makeBMode(noise);
}

void TestOrvellaWalls::framesWithoutWallsInAClip_data()
{
    QTest::addColumn<bool>("singleImage");
    QTest::newRow("video") << false;
    QTest::newRow("single image") << true;
}

// A clip with noise and black frames between frames of an artery: those frames have no IMT and
// no measured diameter (a video holds the last diameter for the display, but the far and near
// centres say that nothing was measured), and the artery is measured again afterwards.
void TestOrvellaWalls::framesWithoutWallsInAClip()
{
    QFETCH(bool, singleImage);
    BModeWalls w;
    w.noise = 6;
    const auto walls = makeBMode(w);
    const std::vector<uint32_t> black(size_t(w.width) * w.height, 0xFF000000u);
    CarotidWallDetection det;
    det.singleImageMode = singleImage;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(centredRoi(100, 100, 100, 120)), AlgoImtSuccess);
    const QString clip = "WWNNBNWW"; // walls, noise, black
    uint32_t seed = 5;
    for (int f = 0; f < clip.size(); ++f) {
        std::vector<uint32_t> noise;
        if (clip[f] == 'N')
            noise = noiseFrame(seed++);
        const std::vector<uint32_t>& pixels = clip[f] == 'W' ? walls : clip[f] == 'B' ? black : noise;
        const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
        QCOMPARE(m.code, AlgoImtSuccess);
        const CAR_ProcessedResults& r = m.results;
        const QString at = QString("frame %1 (%2)").arg(f).arg(clip[f]);
        if (clip[f] == 'W') {
            QVERIFY2(std::fabs(r.imt - 0.8f) < 0.05f, qPrintable(at));
            QVERIFY2(det.diameterValid && !std::isnan(r.nwCentral.y), qPrintable(at));
            continue;
        }
        QVERIFY2(r.imt == OrvellaNull && !det.farImtValid, qPrintable(at));
        QVERIFY2(!det.diameterValid && std::isnan(r.nwCentral.y) && std::isnan(r.fwCentral.y),
                 qPrintable(at));
        QVERIFY2(r.contourLI.empty() && r.contourMA.empty(), qPrintable(at));
        if (singleImage)
            QCOMPARE(r.diameter, OrvellaNull);
        else
            QVERIFY2(std::fabs(r.diameter - 7.8f) < 0.1f, qPrintable(at)); // held
    }
}

void TestOrvellaWalls::noiseFramesHaveNoWalls()
{
    // Sixty noise frames in a row, each on its own and as part of a run: no wall on any of them.
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(centredRoi(100, 100, 100, 120)), AlgoImtSuccess);
    int found = 0;
    for (uint32_t seed = 100; seed < 160; ++seed) {
        const auto pixels = noiseFrame(seed);
        IMTOutParams far, near;
        if (det.algoImtProcessFar(viewOf(pixels, 200, 200), far) <= AlgoWallOnlyMA)
            ++found;
        if (det.algoImtProcessNear(viewOf(pixels, 200, 200), near) <= AlgoWallOnlyMA)
            ++found;
        const Measurement m = measure(det, viewOf(pixels, 200, 200));
        if (m.results.imt != OrvellaNull || det.diameterValid)
            ++found;
    }
    QCOMPARE(found, 0);
}

void TestOrvellaWalls::regionEdgeThroughAWall_data()
{
    // Rows of the region's top and bottom edges (the last row inside is bottom - 1) on the
    // reference image: near MA 60, near LI 68, far LI 130, far MA 138. With tissue beyond the
    // walls, the adventitia is 8 rows thick and a 6-row fascia lies 10 rows beyond it: rows 36
    // to 41 above the near wall, 156 to 161 below the far one.
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<bool>("tissue");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("darkLayer");
    QTest::addColumn<bool>("nearCut"); // the top edge runs through the near wall: no diameter, the far IMT
    QTest::newRow("walls inside") << 40 << 160 << false << int(AlgoImtSuccess) << false << false;
    QTest::newRow("edges 4 rows off the walls") << 56 << 142 << false << int(AlgoImtSuccess) << false << false;
    QTest::newRow("bottom just below the far LI") << 40 << 132 << false << int(AlgoImtRoiCutsWall) << false << false;
    QTest::newRow("bottom mid far wall") << 40 << 134 << false << int(AlgoImtRoiCutsWall) << false << false;
    QTest::newRow("bottom just above the far MA") << 40 << 137 << false << int(AlgoImtRoiCutsWall) << false << false;
    QTest::newRow("top just above the near LI") << 66 << 160 << false << int(AlgoImtSuccess) << false << true;
    QTest::newRow("top mid near wall") << 64 << 160 << false << int(AlgoImtSuccess) << false << true;
    QTest::newRow("top just below the near MA") << 61 << 160 << false << int(AlgoImtSuccess) << false << true;
    QTest::newRow("tissue, walls inside") << 44 << 152 << true << int(AlgoImtSuccess) << false << false;
    QTest::newRow("fascia at both edges") << 40 << 158 << true << int(AlgoImtSuccess) << false << false;
    QTest::newRow("fascia at the top edge") << 39 << 152 << true << int(AlgoImtSuccess) << false << false;
    QTest::newRow("fascia at the bottom edge") << 46 << 159 << true << int(AlgoImtSuccess) << false << false;
    QTest::newRow("fascia just beyond both edges") << 43 << 155 << true << int(AlgoImtSuccess) << false << false;
    QTest::newRow("tissue, bottom mid far wall") << 44 << 134 << true << int(AlgoImtRoiCutsWall) << false << false;
    QTest::newRow("tissue, top mid near wall") << 64 << 152 << true << int(AlgoImtSuccess) << false << true;
    QTest::newRow("tissue, bottom just above the far MA") << 44 << 137 << true << int(AlgoImtRoiCutsWall) << false << false;
    QTest::newRow("tissue, top just below the near MA") << 61 << 152 << true << int(AlgoImtSuccess) << false << true;
    // A near wall thinner than the far one (its pairs disagree with the far IMT: single edges at
    // its LI, row 63) under a 4-row adventitia and tissue as dark as the lumen above row 57: a top
    // edge 9 rows above that edge runs through the dark layer, not through the wall; 2 rows into
    // the wall it cuts it.
    QTest::newRow("dark layer at the top edge") << 54 << 152 << true << int(AlgoImtSuccess) << true << false;
    QTest::newRow("dark layer, top in the near wall") << 62 << 152 << true << int(AlgoImtSuccess) << true << true;
    QTest::newRow("top and bottom through both walls") << 64 << 134 << false << int(AlgoImtRoiCutsWall) << false << false;
}

// A region whose bottom edge runs through the far wall's intima-media band finds it on its
// border: the frame is not measured (nothing published, nothing held or buffered). One whose top
// edge runs through the near wall gives no diameter, and the far wall's results stand. In a video
// and in a single image.
void TestOrvellaWalls::regionEdgeThroughAWall()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(bool, tissue);
    QFETCH(int, code);
    QFETCH(bool, darkLayer);
    QFETCH(bool, nearCut);
    BModeWalls w;
    w.noise = 3;
    if (tissue) {
        w.adventitiaRows = 8;
        w.fasciaGap = 10;
        w.fasciaRows = 6;
    }
    if (darkLayer) {
        w.nearLI = 63;
        w.adventitiaRows = 4;
        w.tissue = w.lumen;
        w.fasciaRows = 0;
    }
    const auto pixels = makeBMode(w);
    for (bool singleImage : {false, true}) {
        CarotidWallDetection det;
        det.singleImageMode = singleImage;
        QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
        QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(bottom - top), 0}), AlgoImtSuccess);
        const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
        QCOMPARE(int(m.code), code);
        const CAR_ProcessedResults& r = m.results;
        if (nearCut) {
            QCOMPARE(int(det.lastNearWall), int(AlgoWallOnBorder));
            QVERIFY(!det.diameterValid && det.diameterBuffer.empty());
            QCOMPARE(r.diameter, OrvellaNull);
            QVERIFY(std::isnan(r.nwCentral.y) && !std::isnan(r.fwCentral.y));
            // Far LI 130, far MA 138; no point of the near wall in the contours.
            QVERIFY2(det.farImtValid && std::fabs(r.imt - 0.8f) < 0.05f, qPrintable(QString::number(double(r.imt))));
            QVERIFY(std::fabs(r.angle) < 0.5);
            QVERIFY(!r.contourLI.empty() && !r.contourMA.empty());
            for (const auto* contour : {&r.contourLI, &r.contourMA})
                for (const cv::Point& p : *contour)
                    QVERIFY2(p.y > 100, qPrintable(QString("point at row %1").arg(p.y)));
        } else if (code == AlgoImtSuccess && darkLayer) {
            // Far MA (row 138) to the near wall's single edges (row 63).
            QVERIFY2(std::fabs(det.diameterMm - 7.5f) < 0.05f, qPrintable(QString::number(double(det.diameterMm))));
        } else if (code == AlgoImtSuccess) {
            QVERIFY2(std::fabs(m.results.diameter - 7.8f) < 0.05f, qPrintable(QString::number(double(m.results.diameter))));
            QVERIFY(std::fabs(m.results.imt - 0.8f) < 0.05f);
        } else {
            QVERIFY(!det.diameterValid);
            QVERIFY(det.diameterBuffer.empty());
            QVERIFY(r.imt == OrvellaNull && r.diameter == OrvellaNull);
            QVERIFY(r.contourLI.empty() && r.contourMA.empty());
        }
    }
}

void TestOrvellaWalls::rotatedRegionAtImageEdge_data()
{
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("cx");
    QTest::addColumn<double>("cy");
    QTest::addColumn<int>("padding"); // extra pixels per row
    QTest::newRow("45, bottom left, exact rows") << 45.0 << 48.0 << 136.0 << 0;
    QTest::newRow("45, bottom left") << 45.0 << 48.0 << 136.0 << 8;
    QTest::newRow("45, top left") << 45.0 << 48.0 << 64.0 << 8;
    QTest::newRow("-45, right") << -45.0 << 131.0 << 100.0 << 8;
    QTest::newRow("-45, top right") << -45.0 << 131.0 << 64.0 << 8;
    QTest::newRow("30, past the width into the row padding") << 30.0 << 150.0 << 130.0 << 40;
    QTest::newRow("-20, past the width into the row padding") << -20.0 << 160.0 << 100.0 << 40;
}

// Rotated scan lines reach past the checked rectangle. Nothing outside the image may be read:
// the image sits in an exactly sized buffer (the address sanitizer sees any overrun), and the
// same image inside a larger buffer full of noise must measure the same.
void TestOrvellaWalls::rotatedRegionAtImageEdge()
{
    QFETCH(double, rotation);
    QFETCH(double, cx);
    QFETCH(double, cy);
    QFETCH(int, padding);
    BModeWalls w;
    w.noise = 3;
    const int stride = w.width + padding;
    const auto exact = makeBMode(w, stride);

    const int margin = 300;
    std::vector<uint32_t> surrounded(size_t(stride) * (w.height + 2 * margin));
    TestRandom rnd(99);
    for (auto& px : surrounded)
        px = rnd.next();
    for (int y = 0; y < w.height; ++y)
        std::copy_n(exact.begin() + ptrdiff_t(y) * stride, w.width,
                    surrounded.begin() + ptrdiff_t(y + margin) * stride);
    ImageARGB inside = viewOf(surrounded, w.width, w.height, stride);
    inside.pixels += size_t(margin) * stride;

    const RoiValues roi = centredRoi(cx, cy, 100, 120, rotation);
    CarotidWallDetection a, b;
    QCOMPARE(a.algoSetROI(roi), AlgoImtSuccess);
    QCOMPARE(b.algoSetROI(roi), AlgoImtSuccess);
    const ImageARGB exactView = viewOf(exact, w.width, w.height, stride);
    IMTOutParams farA, farB;
    const AlgoWallError codeA = a.algoImtProcessFar(exactView, farA);
    const AlgoWallError codeB = b.algoImtProcessFar(inside, farB);
    QCOMPARE(codeA, codeB);
    QVERIFY(codeA != AlgoWallOutOfRange); // the region passes the range checks
    QCOMPARE(farA.pointsMA, farB.pointsMA);
    QCOMPARE(farA.pointsLI, farB.pointsLI);
    const Measurement ma = measure(a, exactView);
    const Measurement mb = measure(b, inside);
    QCOMPARE(ma.code, AlgoImtSuccess);
    QVERIFY(sameResults(ma.results, mb.results));
    for (const cv::Point& p : ma.results.contourMA)
        QVERIFY(p.x >= 0 && p.x < w.width && p.y >= 0 && p.y < w.height);
}

void TestOrvellaWalls::imageViews()
{
    cv::Mat bgra(30, 50, CV_8UC4, cv::Scalar(1, 2, 3, 255));
    ImageARGB v = CarotidWallDetection::cvMatToImageARGB(bgra);
    QCOMPARE(v.width, 50);
    QCOMPARE(v.stride, 50);
    QCOMPARE(v.height, 30);
    QCOMPARE(v.grey(4, 5), 2); // green of BGRA bytes
    const cv::Mat part = bgra(cv::Rect(5, 3, 20, 10));
    v = CarotidWallDetection::cvMatToImageARGB(part);
    QCOMPARE(v.width, 20);
    QCOMPARE(v.stride, 50);
    QCOMPARE(v.height, 10);
    QVERIFY(CarotidWallDetection::cvMatToImageARGB(cv::Mat(10, 10, CV_8UC3)).isNull());
    QVERIFY(CarotidWallDetection::cvMatToImageARGB(cv::Mat()).isNull());

    // A player frame: plane 0 with its own line length.
    struct FakeFrame {
        std::vector<uchar> bytes = std::vector<uchar>(size_t(64) * 4 * 10, 0x40);
        const uchar* constBits(int) const { return bytes.data(); }
        int bytesPerLine(int) const { return 64 * 4; }
        int width() const { return 60; }
        int height() const { return 10; }
    } frame;
    v = CarotidWallDetection::frameToImage(frame);
    QCOMPARE(v.width, 60);
    QCOMPARE(v.stride, 64);
    QCOMPARE(v.height, 10);
    QCOMPARE(v.grey(59, 9), 0x40);

    QImage img(33, 20, QImage::Format_ARGB32);
    img.fill(QColor(10, 77, 30));
    v = CarotidWallDetection::qImageToImageARGB(img);
    QCOMPARE(v.width, 33);
    QCOMPARE(v.height, 20);
    QCOMPARE(v.grey(32, 19), 77);
    QVERIFY(CarotidWallDetection::qImageToImageARGB(QImage(10, 10, QImage::Format_RGB888)).isNull());

    BModeWalls w;
    const auto pixels = makeBMode(w);
    QVERIFY(CarotidWallDetection::isValidRoi(ROI_int{50, 40, 100, 120}, viewOf(pixels, 200, 200)));
    QVERIFY(!CarotidWallDetection::isValidRoi(ROI_int{150, 40, 100, 120}, viewOf(pixels, 200, 200)));
    QVERIFY(!CarotidWallDetection::isValidRoi(ROI_int{-1, 40, 100, 120}, viewOf(pixels, 200, 200)));
    QVERIFY(!CarotidWallDetection::isValidRoi(ROI_int{50, 40, 39, 120}, viewOf(pixels, 200, 200)));
    QVERIFY(!CarotidWallDetection::isValidRoi(ROI_int{50, 40, 100, 29}, viewOf(pixels, 200, 200)));
    QCOMPARE(CarotidWallDetection::rectFromRoi(CarotidWallDetection::roiFromRect(QRect(1, 2, 3, 4))),
             QRect(1, 2, 3, 4));
}

// Thickness from each LI point to the MA curve along the MA line's normal.
void TestOrvellaWalls::singleImageThicknessSamples()
{
    IMTOutParams out;
    for (int x = 50; x <= 150; x += 10)
        out.pointsMA.emplace_back(x, 138);
    out.lineMASlope = 0.f;
    out.lineMAIntercept = 138.f;
    out.pointsLI = {{60, 130}, {80, 128}, {100, 131}, {120, 130}};
    CarotidWallDetection::thicknessAlongSpline(out, 10.f);
    QVERIFY(std::fabs(out.imtMin - 0.7f) < 1e-4f);
    QVERIFY(std::fabs(out.imtMax - 1.0f) < 1e-4f);
    const double mean = (0.8 + 1.0 + 0.7 + 0.8) / 4;
    const double var = ((0.8 - mean) * (0.8 - mean) * 2 + (1.0 - mean) * (1.0 - mean)
                        + (0.7 - mean) * (0.7 - mean)) / 4;
    QVERIFY(std::fabs(out.imtStd - std::sqrt(var)) < 1e-4);

    // A tilted wall: the thickness is measured across it, not vertically.
    IMTOutParams tilted;
    for (int x = 50; x <= 150; x += 10)
        tilted.pointsMA.emplace_back(x, 138 + (x - 50) / 10);
    tilted.lineMASlope = 0.1f;
    tilted.pointsLI = {{70, 132}};
    CarotidWallDetection::thicknessAlongSpline(tilted, 10.f);
    QVERIFY(std::fabs(tilted.imtMin - 0.8 / std::sqrt(1.01)) < 0.01);
}

// The single-image statistics with no LI point reaching the MA curve.
void TestOrvellaWalls::thicknessWithoutSamples()
{
    IMTOutParams out;
    for (int x = 50; x <= 150; x += 10)
        out.pointsMA.emplace_back(x, 138);
    out.lineMASlope = 0.f;
    out.pointsLI = {{10, 130}, {20, 130}}; // beside the curve
    CarotidWallDetection::thicknessAlongSpline(out, 10.f);
    QCOMPARE(out.imtMin, OrvellaNull);
    QVERIFY(!std::isinf(out.imtMin));
    QCOMPARE(out.imtMax, 0.f);
    QCOMPARE(out.imtStd, 0.f);
}

namespace {

// The far wall one band (rows 138-145) over tissue, a fainter echo 2 mm below it (rows 166-169);
// the near wall's adventitia (rows 52-59) under tissue and an echo of the same grey 2 mm above it
// (rows 28-31).
BModeWalls wallsAmongEchoes(int height)
{
    BModeWalls w;
    w.height = height;
    w.noise = 3;
    w.farLIEdge = false;
    w.adventitiaRows = 8;
    w.tissue = 70;
    w.fasciaGap = 20;
    w.fasciaRows = 4;
    w.fascia = 200;
    return w;
}

} // namespace

void TestOrvellaWalls::wallsReadWithinTheirEcho_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    // The walls among echoes (wallsAmongEchoes).
    QTest::newRow("1.6 mm beyond each wall") << 36 << 162;
    QTest::newRow("the echo below the far band inside") << 36 << 178;
    QTest::newRow("the echo above the near wall inside") << 22 << 162;
    QTest::newRow("both echoes inside") << 22 << 178;
}

// A wall is the first echo past the lumen: however much room a region leaves beyond either wall,
// the diameter runs between the same two walls (7.8 mm, near MA row 60 to the far band's face at
// row 138), never to an echo of the tissue beyond them, and the band gives no IMT.
void TestOrvellaWalls::wallsReadWithinTheirEcho()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    const BModeWalls w = wallsAmongEchoes(200);
    const auto pixels = makeBMode(w);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, double(top), 100, double(bottom - top), 0}), AlgoImtSuccess);
    for (int frame = 0; frame < 3; ++frame) {
        const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
        QCOMPARE(int(m.code), int(AlgoImtSuccess));
        QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - 7.8f) < 0.15f,
                 qPrintable(QStringLiteral("frame %1: %2 mm, near wall %3 (rule %4)")
                                .arg(frame)
                                .arg(double(det.diameterMm))
                                .arg(int(det.lastNearWall))
                                .arg(int(det.lastNearRule))));
        QVERIFY2(!det.farImtValid, qPrintable(QString::number(double(det.farImt))));
    }
}

void TestOrvellaWalls::regionPartedInItsLumen_data()
{
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("turn");
    QTest::addColumn<bool>("measured");
    // The walls among echoes (wallsAmongEchoes), the region's top 1.6 mm above the near wall; its
    // halves meet at row (36 + bottom) / 2, the far band's face at row 138.
    QTest::newRow("halves meeting in the lumen") << 162 << 0 << true;
    QTest::newRow("halves meeting on the far band's face") << 240 << 0 << true;
    QTest::newRow("halves meeting in the far band") << 244 << 0 << true;
    QTest::newRow("turned 3 degrees, halves meeting in the lumen") << 162 << 3 << true;
    QTest::newRow("turned 3 degrees, halves meeting in the far band") << 244 << 3 << false;
}

// However far a level region reaches beyond the far wall, the wall's search starts in the lumen:
// where the region's halves meet on the far band's echo, the far part begins a few rows into the
// lumen above it, and the diameter runs between the same walls (7.8 mm). Searched from inside the
// band, the far wall showed no contrast and no diameter was given. A turned region keeps its
// halves: still no diameter there, and no other.
void TestOrvellaWalls::regionPartedInItsLumen()
{
    QFETCH(int, bottom);
    QFETCH(int, turn);
    QFETCH(bool, measured);
    BModeWalls w = wallsAmongEchoes(280);
    w.slope = std::tan(turn * 3.14159265358979 / 180.0);
    const auto pixels = makeBMode(w);
    CarotidWallDetection det;
    QCOMPARE(det.algoSetCal(10.f), AlgoImtSuccess);
    QCOMPARE(det.algoSetROI(RoiValues{50, 36, 100, double(bottom - 36), double(turn)}), AlgoImtSuccess);
    const QRect halves[] = {CarotidWallDetection::rectFromRoi(det.nearWallParams.roi),
                            CarotidWallDetection::rectFromRoi(det.farWallParams.roi)};
    for (int frame = 0; frame < 3; ++frame) {
        const Measurement m = measure(det, viewOf(pixels, w.width, w.height));
        QCOMPARE(int(m.code), int(AlgoImtSuccess));
        const QString seen = QStringLiteral("frame %1: %2 mm, far wall %3 (rule %4)")
                                 .arg(frame)
                                 .arg(double(det.diameterMm))
                                 .arg(int(det.lastFarWall))
                                 .arg(int(det.lastFarRule));
        if (measured)
            QVERIFY2(det.diameterValid && std::fabs(det.diameterMm - 7.8f) < 0.15f, qPrintable(seen));
        else
            QVERIFY2(!det.diameterValid, qPrintable(seen));
        // The parts are the frame's own: the region's halves stand between frames.
        QCOMPARE(CarotidWallDetection::rectFromRoi(det.nearWallParams.roi), halves[0]);
        QCOMPARE(CarotidWallDetection::rectFromRoi(det.farWallParams.roi), halves[1]);
    }
}

QTEST_GUILESS_MAIN(TestOrvellaWalls)
#include "tst_orvella_walls.moc"
