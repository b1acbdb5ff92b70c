// The building blocks of the wall detection: kernels, the FOAM operator and its fast form,
// the line trimming, the edge ratios and the diameter filter.

#include "CarotidWallDetection.h"
#include "FoamOperator.h"
#include "SyntheticBMode.h"
#include "WallLineFit.h"
#include "WideVectors.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>

// Turns the wide vectors back on when a test that compared both forms ends, passed or not.
struct WideVectorsRestored {
    ~WideVectorsRestored() { orvella::allowWideVectors(true); }
};

class TestOrvellaOperator : public QObject {
    Q_OBJECT
private slots:
    void kernelSize_data();
    void kernelSize();
    void gaussKernelIsNormalisedDisc();
    void fastFoamMatchesReference_data();
    void fastFoamMatchesReference();
    void foamPeaksOnSymmetricEdge();
    void trimmingPasses_data();
    void trimmingPasses();
    void trimmingDropsOutliersPassByPass();
    void readmissionKeepsOriginalOrder();
    void robustLineEqualsOpenCv_data();
    void robustLineEqualsOpenCv();
    void edgeRatiosFromThreshold_data();
    void edgeRatiosFromThreshold();
    void firTapsAndStep();
};

void TestOrvellaOperator::kernelSize_data()
{
    QTest::addColumn<float>("calibration");
    QTest::addColumn<int>("size");
    QTest::newRow("1.0") << 1.0f << 1;
    QTest::newRow("1.7") << 1.7f << 1;
    QTest::newRow("1.8") << 1.8f << 3;
    QTest::newRow("5.3") << 5.3f << 5;
    QTest::newRow("8.9") << 8.9f << 7;
    QTest::newRow("10") << 10.0f << 7;
    QTest::newRow("20") << 20.0f << 13;
    QTest::newRow("54.6") << 54.6f << 31;
    QTest::newRow("54.7") << 54.7f << 33;
    QTest::newRow("60") << 60.0f << 33;
    QTest::newRow("100") << 100.0f << 33;
}

void TestOrvellaOperator::kernelSize()
{
    QFETCH(float, calibration);
    QFETCH(int, size);
    IMTWallParams p;
    CarotidWallDetection::algoSetWallPar(p, calibration);
    QCOMPARE(p.kernelSize, size);
    QCOMPARE(p.kernelHalf, (size - 1) / 2);
    QCOMPARE(int(p.meanKernel.size()), size * size);
    QCOMPARE(int(p.momentKernel.size()), size * size);
    // Bands of 0.3 mm and 0.24 mm with the default band width.
    QCOMPARE(p.trimBand, 1.f * 3.f * calibration / 10.f);
    QCOMPARE(p.readdBandLI, 1.f * 2.4f * calibration / 10.f);
    QCOMPARE(p.readdBandMA, p.readdBandLI);
}

void TestOrvellaOperator::gaussKernelIsNormalisedDisc()
{
    std::vector<float> k;
    CarotidWallDetection::algoInitGauss(k, 1, 0.5f);
    QCOMPARE(k, std::vector<float>{1.f});

    CarotidWallDetection::algoInitGauss(k, 7, 1.417f);
    QCOMPARE(int(k.size()), 49);
    double sum = 0;
    for (float v : k)
        sum += v;
    QVERIFY(std::fabs(sum - 1.0) < 1e-5);
    auto at = [&](int j, int k2) { return k[size_t((j + 3) * 7 + (k2 + 3))]; };
    QCOMPARE(at(-3, -3), 0.f); // corners lie outside the disc
    QCOMPARE(at(-2, -3), 0.f); // 13 > 9
    QVERIFY(at(0, -3) > 0.f);  // on the circle
    QVERIFY(at(0, 0) > at(0, 1));
    QCOMPARE(at(1, 2), at(-2, -1)); // symmetric
    // Ratio of two values follows the Gaussian.
    QVERIFY(std::fabs(at(0, 1) / at(0, 0) - std::exp(-1.0 / (2 * 1.417 * 1.417))) < 1e-5);
}

void TestOrvellaOperator::fastFoamMatchesReference_data()
{
    QTest::addColumn<float>("calibration");
    QTest::addColumn<bool>("rotated");
    QTest::newRow("1.8 straight") << 1.8f << false;
    QTest::newRow("10 straight") << 10.f << false;
    QTest::newRow("10 slanted") << 10.f << true;
    QTest::newRow("60 straight") << 60.f << false;
    QTest::newRow("60 slanted") << 60.f << true;
}

// The per-frame form must give bit-identical values: the local-maximum test depends on ties.
void TestOrvellaOperator::fastFoamMatchesReference()
{
    QFETCH(float, calibration);
    QFETCH(bool, rotated);
    IMTWallParams p;
    CarotidWallDetection::algoSetWallPar(p, calibration);
    const int W = 160, H = 140;
    std::vector<uint32_t> pixels(size_t(W) * H);
    TestRandom rnd(7);
    for (auto& px : pixels)
        px = rnd.next();
    const ImageARGB img = viewOf(pixels, W, H);

    const int h = p.kernelHalf;
    std::vector<cv::Point> pts;
    for (int c = 0; c < 5; ++c)
        for (int i = 0; i < 37; ++i) // runs down a column, and slanted runs
            pts.emplace_back(40 + 20 * c + (rotated ? -i / 3 : 0), h + 10 + i + 2 * c);
    for (int i = 0; i < 23; ++i)
        pts.emplace_back(h + rnd.range(0, W - 2 * h - 1), h + rnd.range(0, H - 2 * h - 1));

    // Another image first: a plane loaded only where the windows read keeps its greys elsewhere.
    std::vector<uint32_t> other(pixels.size());
    for (auto& px : other)
        px = rnd.next();

    // Eight samples per load (where the processor allows) and four; the whole rectangle loaded
    // and only the columns the windows read.
    const WideVectorsRestored restore;
    std::vector<float> fast(pts.size());
    for (const bool wide : {true, false}) {
        for (const bool onlyRead : {false, true}) {
            orvella::allowWideVectors(wide);
            orvella::FoamSampler sampler;
            sampler.setKernels(p.meanKernel, p.momentKernel, p.kernelSize);
            sampler.prepare(viewOf(other, W, H), 0, 0, W - 1, H - 1);
            if (onlyRead)
                sampler.prepare(img, 0, 0, W - 1, H - 1, pts.data(), int(pts.size()));
            else
                sampler.prepare(img, 0, 0, W - 1, H - 1);
            std::fill(fast.begin(), fast.end(), -1.f);
            sampler.compute(pts.data(), int(pts.size()), fast.data());
            for (size_t i = 0; i < pts.size(); ++i) {
                QVERIFY(sampler.covers(pts[i].x, pts[i].y));
                const float ref = CarotidWallDetection::algoComputeFOAM(img, pts[i].x, pts[i].y,
                                                                        p.meanKernel, p.momentKernel,
                                                                        p.kernelSize);
                if (std::memcmp(&ref, &fast[i], sizeof(float)) != 0)
                    QFAIL(qPrintable(QString("%1 vectors, %2: sample %3 at (%4,%5): %6 != %7")
                                         .arg(wide ? "wide" : "narrow")
                                         .arg(onlyRead ? "columns read" : "whole rectangle")
                                         .arg(i).arg(pts[i].x).arg(pts[i].y)
                                         .arg(double(fast[i]), 0, 'g', 9).arg(double(ref), 0, 'g', 9)));
            }
            if (calibration < 1.8f + 0.01f && p.kernelSize == 1)
                QCOMPARE(fast[0], 0.f);
        }
    }
}

void TestOrvellaOperator::foamPeaksOnSymmetricEdge()
{
    IMTWallParams p;
    CarotidWallDetection::algoSetWallPar(p, 10.f);
    BModeWalls w;
    const auto pixels = makeBMode(w);
    const ImageARGB img = viewOf(pixels, w.width, w.height);
    auto foam = [&](int y) {
        return CarotidWallDetection::algoComputeFOAM(img, 100, y, p.meanKernel, p.momentKernel,
                                                     p.kernelSize);
    };
    QVERIFY(foam(110) < 0.01f);
    QVERIFY(foam(130) > foam(129));
    QVERIFY(foam(130) > foam(131));
    QVERIFY(foam(138) > foam(137));
    QVERIFY(foam(138) > foam(139));
    QVERIFY(foam(130) > 10.f);
    // Equal steps give equal responses whatever the base grey level.
    QVERIFY(std::fabs(foam(130) - foam(138)) < 1e-3f * foam(130));
    // Out of the image: no read, no value.
    QCOMPARE(CarotidWallDetection::algoComputeFOAM(img, 1, 100, p.meanKernel, p.momentKernel,
                                                   p.kernelSize),
             0.f);
}

void TestOrvellaOperator::trimmingPasses_data()
{
    QTest::addColumn<float>("trimBand");
    QTest::addColumn<QVector<float>>("passes");
    QTest::newRow("3") << 3.f << QVector<float>{3.f, 2.f, 1.f};
    QTest::newRow("2.5") << 2.5f << QVector<float>{2.5f, 1.5f, 1.f};
    QTest::newRow("1.5") << 1.5f << QVector<float>{1.5f, 1.f};
    QTest::newRow("1.4") << 1.4f << QVector<float>{1.4f};
    QTest::newRow("1") << 1.f << QVector<float>{1.f};
    QTest::newRow("0.9: no trimming") << 0.9f << QVector<float>{};
    QTest::newRow("6 (20 px/mm)") << 6.f << QVector<float>{6.f, 5.f, 4.f, 3.f, 2.f, 1.f};
}

void TestOrvellaOperator::trimmingPasses()
{
    QFETCH(float, trimBand);
    QFETCH(QVector<float>, passes);
    std::vector<cv::Point> pts;
    for (int x = 0; x < 30; ++x)
        pts.emplace_back(x, 50);
    std::vector<float> bands;
    orvella::trimOutliers(pts, trimBand, cv::DIST_L1, &bands);
    QCOMPARE(QVector<float>(bands.begin(), bands.end()), passes);

    // Stops as soon as fewer than two points are left.
    std::vector<cv::Point> one{{1, 1}};
    bands.clear();
    orvella::trimOutliers(one, trimBand, cv::DIST_L1, &bands);
    QVERIFY(bands.empty());
}

void TestOrvellaOperator::trimmingDropsOutliersPassByPass()
{
    std::vector<cv::Point> pts;
    for (int x = 0; x < 30; ++x)
        pts.emplace_back(x * 3, 50);
    pts[5].y = 53;  // residual 3: outside the first band (strict)
    pts[10].y = 48; // residual -2: goes at the second pass
    pts[15].y = 51; // residual 1: goes at the last pass
    auto trimmed = pts;
    orvella::trimOutliers(trimmed, 3.f, cv::DIST_L1);
    QCOMPARE(int(trimmed.size()), 27);
    for (const auto& p : trimmed)
        QCOMPARE(p.y, 50);

    // Passes at 3.3, 2.3 and 1.3: the residuals 3 and -2 go, the residual 1 stays.
    auto wider = pts;
    orvella::trimOutliers(wider, 3.3f, cv::DIST_L1);
    QCOMPARE(int(wider.size()), 28);
    QVERIFY(std::find(wider.begin(), wider.end(), cv::Point(45, 51)) != wider.end());
}

void TestOrvellaOperator::readmissionKeepsOriginalOrder()
{
    std::vector<cv::Point> all{{0, 10}, {10, 14}, {5, 10}, {20, 10}, {15, 11}, {25, 10}};
    std::vector<cv::Point> kept{{0, 10}, {5, 10}, {20, 10}, {25, 10}};
    orvella::readmitPoints(kept, all, 2.4f, cv::DIST_L1);
    const std::vector<cv::Point> expected{{0, 10}, {5, 10}, {20, 10}, {15, 11}, {25, 10}};
    QCOMPARE(kept, expected);
}

// The wall lines are OpenCV's L1 fit computed in our own arrangement: every bit must agree, on
// wall-like point sets (noise, outliers, slopes, few and many points) and on degenerate ones.
void TestOrvellaOperator::robustLineEqualsOpenCv_data()
{
    QTest::addColumn<QVector<QPoint>>("points");
    auto row = [](const char* name, const std::vector<cv::Point>& pts) {
        QVector<QPoint> v;
        for (const cv::Point& p : pts)
            v.append(QPoint(p.x, p.y));
        QTest::newRow(name) << v;
    };
    std::vector<cv::Point> flat, vertical, same, collinear, steep, negative, far;
    for (int i = 0; i < 31; ++i) {
        flat.emplace_back(i * 13, 200);
        vertical.emplace_back(77, 10 + 3 * i);
        same.emplace_back(5, 5);
        collinear.emplace_back(120 + 4 * i, 90 + i);
        steep.emplace_back(300 + i / 4, 20 + 7 * i + (i % 3));
        negative.emplace_back(-40 + 3 * i, -10 - i / 2 + (i % 5 == 0 ? 4 : 0));
        far.emplace_back(30000 + 9 * i, 20000 + i / 3 + (i % 7 == 3 ? -6 : 0));
    }
    row("flat", flat);
    row("vertical", vertical);
    row("one point repeated", same);
    row("collinear, slope 1/4", collinear);
    row("steep with jitter", steep);
    row("negative coordinates", negative);
    row("far from the origin", far);
    row("two points", {{3, 4}, {40, 9}});
    row("three points", {{3, 4}, {40, 9}, {20, 30}});
    row("nine points", {{0, 0}, {5, 1}, {10, 1}, {15, 2}, {20, 9}, {25, 3}, {30, 3}, {35, 4}, {40, 5}});
    row("two values only", {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}});

    // Wall-like sets: a slanted line, Gaussian noise of 0-4 px, one point in ten an outlier.
    std::mt19937 gen(20261214);
    for (int s = 0; s < 1500; ++s) {
        const int count = 2 + int(gen() % 70);
        const double slope = std::uniform_real_distribution<>(-0.5, 0.5)(gen);
        const double at = 50 + gen() % 400;
        const double noise = s % 8 == 0 ? 0. : std::uniform_real_distribution<>(0, 4)(gen);
        int x = int(gen() % 300);
        std::vector<cv::Point> pts;
        for (int i = 0; i < count; ++i) {
            x += 1 + int(gen() % 13);
            double y = slope * x + at + std::normal_distribution<>(0, noise + 1e-9)(gen);
            if (gen() % 10 == 0)
                y += std::uniform_real_distribution<>(-30, 30)(gen);
            pts.emplace_back(x, int(std::lround(y)));
        }
        row(qPrintable(QString("wall %1 (%2 points)").arg(s).arg(count)), pts);
    }
}

void TestOrvellaOperator::robustLineEqualsOpenCv()
{
    QFETCH(QVector<QPoint>, points);
    std::vector<cv::Point> pts;
    for (const QPoint& p : points)
        pts.emplace_back(p.x(), p.y());
    cv::Vec4f expected;
    cv::fitLine(pts, expected, cv::DIST_L1, 1.0, 0.001, 0.001);
    // On 256-bit vectors (where the processor has them) and on 128-bit ones.
    const WideVectorsRestored restore;
    orvella::WallLine got;
    for (const bool wide : {false, true}) {
        orvella::allowWideVectors(wide);
        got = orvella::fitWallLine(pts, cv::DIST_L1);
        const float gotValues[4] = {got.vx, got.vy, got.x0, got.y0};
        if (std::memcmp(gotValues, &expected[0], sizeof gotValues) != 0)
            QFAIL(qPrintable(QString("%1 vectors: got (%2, %3, %4, %5), OpenCV (%6, %7, %8, %9)")
                                 .arg(wide ? "wide" : "narrow")
                                 .arg(double(got.vx), 0, 'g', 9).arg(double(got.vy), 0, 'g', 9)
                                 .arg(double(got.x0), 0, 'g', 9).arg(double(got.y0), 0, 'g', 9)
                                 .arg(double(expected[0]), 0, 'g', 9).arg(double(expected[1]), 0, 'g', 9)
                                 .arg(double(expected[2]), 0, 'g', 9).arg(double(expected[3]), 0, 'g', 9)));
    }
    // The fitter's cache returns the same line for the same list.
    orvella::WallLineFitter fitter;
    for (int round = 0; round < 2; ++round) {
        const orvella::WallLine again = fitter.fit(pts, cv::DIST_L1);
        QVERIFY(std::memcmp(&again, &got, sizeof got) == 0);
    }
}

void TestOrvellaOperator::edgeRatiosFromThreshold_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<float>("nearRatio");
    QTest::addColumn<float>("farRatio");
    // Straight lines either side of the default threshold, through the ratios of a fresh start.
    QTest::newRow("50") << 50 << 0.95f << 0.4f;
    QTest::newRow("75") << 75 << 0.875f << 0.3f;
    QTest::newRow("100") << 100 << 0.8f << 0.2f;
    QTest::newRow("25") << 25 << 0.95f + 25.f * 0.048f / 49.f << 0.5f;
    QTest::newRow("1") << 1 << 0.998f << 0.596f;
}

void TestOrvellaOperator::edgeRatiosFromThreshold()
{
    QFETCH(int, threshold);
    QFETCH(float, nearRatio);
    QFETCH(float, farRatio);
    CarotidWallDetection det;
    // A fresh start has the ratios it always had, and the screens' default threshold gives them to
    // the bit: the threshold shown detects the same, moved or not.
    QCOMPARE(det.nearWallParams.firstEdgeRatio, 0.95f);
    QCOMPARE(det.farWallParams.firstEdgeRatio, 0.4f);
    CarotidWallDetection atDefault;
    atDefault.algoSetEdgeRatios(80);
    atDefault.algoSetEdgeRatios(50);
    QCOMPARE(atDefault.nearWallParams.firstEdgeRatio, 0.95f);
    QCOMPARE(atDefault.farWallParams.firstEdgeRatio, 0.4f);
    det.algoSetEdgeRatios(threshold);
    QVERIFY(std::fabs(det.nearWallParams.firstEdgeRatio - nearRatio) < 1e-6f);
    QVERIFY(std::fabs(det.farWallParams.firstEdgeRatio - farRatio) < 1e-6f);
    QCOMPARE(det.nearWallParams.secondEdgeRatio, 0.2f);
    QCOMPARE(det.farWallParams.secondEdgeRatio, 0.35f);
}

void TestOrvellaOperator::firTapsAndStep()
{
    // A constant passes unchanged, a step overshoots on both sides.
    std::vector<float> buf(7, 5.f);
    QVERIFY(std::fabs(CarotidWallDetection::diameterFir(buf) - 5.f) < 1e-5f);
    const float h[7] = {-0.07813536f, -0.012393541f, 0.3213518f, 0.5383542f,
                        0.3213518f, -0.012393541f, -0.07813536f};
    buf = {5.f, 5.f, 5.f, 5.f, 5.f, 5.f, 6.f};
    float expected = 0.f;
    for (int i = 0; i < 7; ++i)
        expected += h[i] * buf[size_t(i)];
    QCOMPARE(CarotidWallDetection::diameterFir(buf), expected);
    QVERIFY(expected < 5.f);
}

QTEST_GUILESS_MAIN(TestOrvellaOperator)
#include "tst_orvella_operator.moc"
