// No diameter without a lumen: two echoes with tissue between them are no vessel. Synthetic frames
// with a known answer, and the real clip's regions under the artery and across it.

#include "CarotidWallDetection.h"
#include "LMVOrvella.h"
#include "LoggedOperator.h"
#include "MissingReason.h"
#include "ROI_Rectangle.h"
#include "RealClip.h"
#include "SyntheticBMode.h"

#include <QtTest>

#include <opencv2/core.hpp>

#include <cmath>
#include <functional>

namespace {

constexpr int Side = 200;

// A frame of horizontal layers, each row's grey from `layer`, speckled: every 2 x 2 block's grey
// is the layer's scaled by 0.6 to 1.4 (a dark layer keeps a little of it).
std::vector<uint32_t> layeredFrame(const std::function<int(int)>& layer, uint32_t seed = 7)
{
    std::vector<uint32_t> pixels(size_t(Side) * Side);
    TestRandom rnd(seed);
    std::vector<int> factor(size_t(Side / 2 + 1) * (Side / 2 + 1));
    for (int& f : factor)
        f = rnd.range(60, 140);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const int f = factor[size_t(y / 2) * (Side / 2 + 1) + size_t(x / 2)];
            const int grey = std::clamp(layer(y) * f / 100, 0, 255);
            pixels[size_t(y) * Side + size_t(x)] = 0xFF000000u | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey);
        }
    return pixels;
}

// Rows [a, b) of `grey`.
struct Band {
    int a, b, grey;
};

std::function<int(int)> layers(int background, std::vector<Band> bands)
{
    return [background, bands](int y) {
        for (const Band& band : bands)
            if (y >= band.a && y < band.b)
                return band.grey;
        return background;
    };
}

} // namespace

Q_DECLARE_METATYPE(std::function<int(int)>)
Q_DECLARE_METATYPE(RoiValues)

const std::vector<cv::Mat>& clipFrames()
{
    static const std::vector<cv::Mat> frames =
        realclip::readFrames(QStringLiteral(LMV_ORVELLA_TEST_DATA "/brachial_bmode.mov"));
    return frames;
}

class TestOrvellaLumen : public QObject {
    Q_OBJECT
    LoggedOperator m_login;
private slots:
    void twoEchoes_data()
    {
        QTest::addColumn<std::function<int(int)>>("frame");
        QTest::addColumn<int>("nearEcho"); // first row of the upper echo (its outer line)
        QTest::addColumn<bool>("lumen");
        const int tissue = 70, echo = 220, fascia = 170, lumen = 6;
        // Echoes at rows 60 to 67 and 130 to 137 (their lines facing each other at 68 and 130),
        // a fascia in the tissue beyond each; the region (rows 20 to 180) reaches 40 rows beyond.
        QTest::newRow("a lumen between them")
            << layers(tissue, {{35, 40, fascia}, {60, 68, echo}, {68, 130, lumen}, {130, 138, echo}, {155, 160, fascia}})
            << 60 << true;
        // The region laid under an artery: its top edge crosses the far wall's band (rows 44 to
        // 67) with a little of the lumen above it; tissue below, a second echo in it and brighter
        // tissue beyond.
        QTest::newRow("the lumen beyond the upper echo")
            << layers(60, {{0, 44, lumen}, {44, 68, echo}, {130, 138, 190}, {138, 200, 110}}) << 44 << false;
        // A layer beyond the near wall as dark as the lumen, up to the region's top edge: the
        // lumen between the walls is still darker than the tissue beyond the far one.
        QTest::newRow("a dark layer beyond the near wall")
            << layers(tissue, {{0, 54, lumen}, {54, 60, 120}, {60, 68, echo}, {68, 130, lumen}, {130, 138, echo}, {155, 160, fascia}})
            << 60 << true;
        // Bright streaks across a quarter of the lumen's rows leave it the darkest part.
        // Tissue as dark as the lumen beyond both walls up to the region's edges: nothing says the
        // lumen lies elsewhere.
        QTest::newRow("layers as dark as the lumen beyond both walls")
            << layers(lumen, {{60, 68, echo}, {130, 138, echo}}) << 60 << true;
        // Tissue between two echoes, the lower one reaching past its outer line (a region under an
        // artery: its far wall's band and an echo below it): no lumen, though nothing beyond is
        // darker.
        QTest::newRow("tissue between them")
            << layers(tissue, {{60, 68, echo}, {130, 146, echo}}) << 60 << false;
        // The near wall seen from beyond: tissue over a fascia, the dark layer under it a grey level
        // or two over the lumen, the near wall, and the lumen past it.
        QTest::newRow("tissue beyond the upper echo, the lumen beyond the lower")
            << layers(tissue, {{60, 68, echo}, {68, 130, 8}, {130, 138, echo}, {138, 200, lumen}}) << 60 << false;
        QTest::newRow("a lumen crossed by streaks")
            << layers(tissue, {{35, 40, fascia}, {60, 68, echo}, {68, 130, lumen}, {80, 88, 150}, {105, 113, 150},
                               {130, 138, echo}, {155, 160, fascia}})
            << 60 << true;
    }
    // The reading between two walls found at known lines, on speckled frames with a known answer.
    void twoEchoes()
    {
        QFETCH(std::function<int(int)>, frame);
        QFETCH(int, nearEcho);
        QFETCH(bool, lumen);
        const std::vector<uint32_t> pixels = layeredFrame(frame);
        const ImageARGB image = viewOf(pixels, Side, Side);
        CarotidWallDetection det;
        det.orvellaInit();
        det.algoSetCal(10.f);
        QCOMPARE(det.algoSetROI(RoiValues{20, 20, 160, 160, 0}), AlgoImtSuccess);
        IMTOutParams nearWall, farWall;
        nearWall.lineMAIntercept = float(nearEcho);
        nearWall.lineLIIntercept = 68.f;
        farWall.lineLIIntercept = 130.f;
        farWall.lineMAIntercept = 138.f;
        nearWall.lineMASlope = nearWall.lineLISlope = farWall.lineLISlope = farWall.lineMASlope = 0.f;
        const auto reading = det.readLumen(image, nearWall, AlgoWallFound, farWall, AlgoWallFound);
        QVERIFY(reading.read(reading.beyondNear) && reading.read(reading.beyondFar));
        QCOMPARE(CarotidWallDetection::lumenBetweenWalls(reading), lumen);
        // Without the far line's LI the MA faces the lumen: the same answer.
        const auto onlyMA = det.readLumen(image, nearWall, AlgoWallFound, farWall, AlgoWallOnlyMA);
        QCOMPARE(CarotidWallDetection::lumenBetweenWalls(onlyMA), lumen);
        // Nothing read beyond either wall tells nothing: the lumen stays.
        CarotidWallDetection::LumenReading unread = reading;
        unread.beyondNear = unread.beyondFar = CarotidWallDetection::LumenReading::Zone();
        QVERIFY(CarotidWallDetection::lumenBetweenWalls(unread));
    }

    void farWallAlone_data()
    {
        QTest::addColumn<std::function<int(int)>>("frame");
        QTest::addColumn<bool>("lumen");
        const int tissue = 70, echo = 220, lumen = 6;
        // The far wall's LI at row 130, its MA at 138, its adventitia's echo up to row 146; no near
        // wall in the region (rows 20 to 180).
        QTest::newRow("a lumen in front of the far wall, tissue beyond")
            << layers(tissue, {{0, 130, lumen}, {130, 138, 120}, {138, 146, echo}}) << true;
        // Tissue beyond the wall as dark as the lumen: the echo tells.
        QTest::newRow("a lumen in front, a layer as dark as the lumen beyond")
            << layers(lumen, {{130, 138, 120}, {138, 146, echo}}) << true;
        QTest::newRow("a lumen in front, a dark layer beyond, a faint echo")
            << layers(lumen + 14, {{130, 138, 60}, {138, 146, 100}}) << true;
        // The near wall given up: its echo and the dark layer beyond it lie in front of the far
        // wall with the lumen.
        QTest::newRow("the near wall's echo in front of the far wall")
            << layers(tissue, {{0, 40, lumen}, {40, 48, echo}, {48, 130, lumen}, {130, 138, 120}, {138, 146, echo}})
            << true;
        // The region under an artery: its top edge in the lumen, the artery's far wall (rows 30 to
        // 45), tissue, an echo in it taken for a far wall and brighter tissue beyond, as on the
        // real clip.
        QTest::newRow("tissue in front of an echo under the artery")
            << layers(65, {{0, 30, lumen}, {30, 45, echo}, {130, 138, 100}, {138, 146, 150}, {146, 200, 110}}) << false;
        QTest::newRow("darker tissue in front of a faint echo under the artery")
            << layers(40, {{0, 45, lumen}, {45, 55, 120}, {130, 138, 60}, {138, 146, 75}, {146, 200, 50}}) << false;
    }
    // With no near wall, the space in front of the far wall up to the region's near border against
    // the wall's echo and the tissue beyond it, on speckled frames with a known answer.
    void farWallAlone()
    {
        QFETCH(std::function<int(int)>, frame);
        QFETCH(bool, lumen);
        const std::vector<uint32_t> pixels = layeredFrame(frame);
        const ImageARGB image = viewOf(pixels, Side, Side);
        CarotidWallDetection det;
        det.orvellaInit();
        det.algoSetCal(10.f);
        QCOMPARE(det.algoSetROI(RoiValues{20, 20, 160, 160, 0}), AlgoImtSuccess);
        IMTOutParams nearWall, farWall; // the near wall's lines unknown
        farWall.lineLIIntercept = 130.f;
        farWall.lineMAIntercept = 138.f;
        farWall.lineLISlope = farWall.lineMASlope = 0.f;
        for (AlgoWallError near : {AlgoWallNotFound, AlgoWallOnBorder}) {
            const auto reading = det.readLumen(image, nearWall, near, farWall, AlgoWallFound);
            QCOMPARE(reading.beyondNear.samples, 0);
            QVERIFY(reading.read(reading.beyondFar) && reading.read(reading.farEcho));
            QCOMPARE(CarotidWallDetection::lumenInFrontOfFarWall(reading), lumen);
        }
        // Nothing read beyond the wall nor on its echo tells nothing: the wall stays.
        auto unread = det.readLumen(image, nearWall, AlgoWallNotFound, farWall, AlgoWallFound);
        unread.beyondFar = unread.farEcho = CarotidWallDetection::LumenReading::Zone();
        QVERIFY(CarotidWallDetection::lumenInFrontOfFarWall(unread));
    }

    void farWallAloneMeasured_data()
    {
        QTest::addColumn<std::function<int(int)>>("frame");
        QTest::addColumn<bool>("lumen");
        // The region (rows 20 to 180) with its top edge in the lumen: no near wall; a far wall of
        // two lines (LI 130, MA 138), 0.8 mm, its adventitia's echo up to row 146.
        QTest::newRow("a lumen in front of the far wall")
            << layers(70, {{0, 130, 6}, {130, 138, 120}, {138, 146, 230}}) << true;
        QTest::newRow("a lumen in front, a layer as dark as the lumen beyond")
            << layers(6, {{130, 138, 120}, {138, 146, 230}}) << true;
        // Under an artery: tissue in front of echoes of two lines taken for the far wall, brighter
        // tissue beyond, as on the real clip.
        QTest::newRow("tissue in front of the far wall")
            << layers(65, {{130, 133, 170}, {133, 138, 110}, {138, 146, 170}, {146, 200, 110}}) << false;
    }
    // The whole frame: a far wall found with no near wall keeps its IMT over a lumen, and over
    // tissue gives nothing and says why.
    void farWallAloneMeasured()
    {
        QFETCH(std::function<int(int)>, frame);
        QFETCH(bool, lumen);
        const std::vector<uint32_t> pixels = layeredFrame(frame, 11);
        const ImageARGB image = viewOf(pixels, Side, Side);
        CarotidWallDetection det;
        det.orvellaInit();
        det.algoSetCal(10.f);
        QCOMPARE(det.algoSetROI(RoiValues{20, 20, 160, 160, 0}), AlgoImtSuccess);
        CAR_ProcessedResults r;
        const AlgoImtError code = det.algoImtProcess(image, r);
        QCOMPARE(det.lastFarWall, AlgoWallFound);
        QVERIFY(det.lastNearWall > AlgoWallOnlyMA);
        QVERIFY(!det.diameterValid);
        if (lumen) {
            QCOMPARE(code, AlgoImtSuccess);
            QVERIFY(det.farImtValid);
            QVERIFY2(std::fabs(r.imt - 0.8f) < 0.15f, qPrintable(QString::number(double(r.imt))));
        } else {
            QCOMPARE(code, AlgoImtNoLumen);
            QVERIFY(!det.farImtValid);
            QCOMPARE(r.imt, OrvellaNull);
            QVERIFY(r.contourMA.empty() && std::isnan(r.angle));
        }
    }

    void nearWallSeenFromBeyond_data()
    {
        QTest::addColumn<std::function<int(int)>>("frame");
        QTest::addColumn<RoiValues>("region");
        QTest::addColumn<bool>("lumen");
        const int lumen = 6;
        // A fascia (rows 60 to 65) over a layer as dark as the lumen, then the near wall in the
        // region's far half: its adventitia (120 to 127), its media, its fainter intima (132 to
        // 135); the lumen below it down to the region's bottom edge. Seen from beyond, the near
        // wall reads as a far wall of two lines and the dark layer as the lumen in front of it.
        const auto nearWall = layers(70, {{60, 66, 200}, {66, 120, lumen}, {120, 128, 220}, {128, 132, 30},
                                          {132, 136, 120}, {136, 200, lumen}});
        QTest::newRow("the fascia, the dark layer and the near wall") << nearWall << RoiValues{20, 20, 160, 160, 0} << false;
        QTest::newRow("the dark layer and the near wall") << nearWall << RoiValues{20, 70, 160, 90, 0} << false;
        // The far wall the right way round, the same layers mirrored: its intima, its media, its
        // adventitia, a dark layer beyond it and a fascia.
        QTest::newRow("the far wall over a dark layer")
            << layers(70, {{0, 104, lumen}, {104, 108, 120}, {108, 112, 30}, {112, 120, 220}, {120, 154, lumen},
                           {154, 160, 200}})
            << RoiValues{20, 20, 160, 160, 0} << true;
    }
    // A far wall with the lumen beyond it and its layers the near wall's way round (the brighter
    // first) is the near wall seen from beyond: nothing is measured, and the frame says why.
    void nearWallSeenFromBeyond()
    {
        QFETCH(std::function<int(int)>, frame);
        QFETCH(RoiValues, region);
        QFETCH(bool, lumen);
        const std::vector<uint32_t> pixels = layeredFrame(frame, 5);
        const ImageARGB image = viewOf(pixels, Side, Side);
        CarotidWallDetection det;
        det.orvellaInit();
        det.algoSetCal(10.f);
        QCOMPARE(det.algoSetROI(region), AlgoImtSuccess);
        CAR_ProcessedResults r;
        const AlgoImtError code = det.algoImtProcess(image, r);
        QVERIFY(det.lastFarWall <= AlgoWallOnlyMA);
        if (lumen) {
            QCOMPARE(code, AlgoImtSuccess);
            QVERIFY(det.farImtValid);
            QVERIFY2(std::fabs(r.imt - 0.8f) < 0.15f, qPrintable(QString::number(double(r.imt))));
        } else {
            QCOMPARE(code, AlgoImtNoLumen);
            QVERIFY(!det.diameterValid && !det.farImtValid);
            QCOMPARE(r.imt, OrvellaNull);
            QCOMPARE(r.diameter, OrvellaNull);
            QVERIFY(r.contourMA.empty());
        }
    }

    void realClip_data()
    {
        QTest::addColumn<RoiValues>("region");
        QTest::addColumn<bool>("lumen");
        QTest::addColumn<int>("least"); // frames with a diameter at least
        QTest::addColumn<int>("most");  // without a lumen, frames measured at most (1 % of them)
        // Under the artery: its top edge crosses the far wall's band, tissue and a streak below.
        QTest::newRow("under the artery") << RoiValues{350, 285, 100, 100, 0} << false << 0 << 0;
        QTest::newRow("under the artery, turned with it") << RoiValues{180, 250, 120, 120, 9} << false << 0 << 0;
        // Drawn on the screen under the far wall: the echo taken for a far wall reaches in front of
        // the region's far half, the tissue up to the top edge tells alone.
        QTest::newRow("under the artery, drawn") << RoiValues{250, 300, 110, 80, 0} << false << 0 << 0;
        // Its neighbours, a few pixels lower, to the left or turned: the far band and a tissue echo
        // below it, the tissue between them as bright as a share of both.
        QTest::newRow("under the artery, 5 px lower") << RoiValues{350, 290, 100, 100, 0} << false << 0 << 0;
        QTest::newRow("under the artery, lower and left") << RoiValues{340, 290, 100, 100, 0} << false << 0 << 0;
        QTest::newRow("under the artery, turned 6 degrees") << RoiValues{400, 295, 90, 90, 6} << false << 0 << 0;
        // Tissue down to the end of the image's field, the black past it banded by the coding.
        QTest::newRow("past the field's end, turned") << RoiValues{300, 323, 160, 165, 10} << false << 0 << 0;
        // Above it: tissue between two echoes, the lumen beyond the lower one.
        QTest::newRow("above the artery") << RoiValues{280, 83, 160, 135, 0} << false << 0 << 0;
        // Across it: both walls, room beyond each (what the wall search itself keeps is tested
        // where it is; here no frame may be lost to the lumen).
        QTest::newRow("across the artery") << RoiValues{300, 195, 160, 135, 0} << true << 0 << 0;
        QTest::newRow("across it, turned with it") << RoiValues{340, 203, 160, 135, 9} << true << 440 << 0;
        QTest::newRow("across it, further right") << RoiValues{340, 203, 160, 135, 0} << true << 300 << 0;
        // The near wall and the lumen's edge under a fascia and a dark layer, the far wall below the
        // region: the near wall seen from beyond, the dark layer in front of it, the lumen past it.
        QTest::newRow("the near wall and the lumen's edge, small, left") << RoiValues{300, 150, 120, 120, 0} << false << 0 << 0;
        QTest::newRow("the near wall and the lumen's edge") << RoiValues{350, 180, 100, 80, 0} << false << 0 << 0;
        QTest::newRow("the near wall and the lumen's edge, wide") << RoiValues{300, 170, 160, 95, 0} << false << 0 << 0;
        // A far IMT on frames where no near wall is found (354 and 355): the lumen lies in front.
        QTest::newRow("across it, left, turned 4 degrees") << RoiValues{260, 195, 160, 135, 4} << true << 420 << 0;
    }
    // The real recording (13.5 px/mm): a region with no lumen gives no diameter and no IMT, nor
    // anything else on a frame where both walls, or the far wall alone, were found; a region
    // across the artery loses no frame to the lumen.
    void realClip()
    {
        QFETCH(RoiValues, region);
        QFETCH(bool, lumen);
        QFETCH(int, least);
        QFETCH(int, most);
        const std::vector<cv::Mat>& frames = clipFrames();
        QCOMPARE(int(frames.size()), 450);
        CarotidWallDetection det;
        det.orvellaInit();
        det.algoSetCal(13.5f);
        QCOMPARE(det.algoSetROI(region), AlgoImtSuccess);
        int withDiameter = 0, measuredBetweenWalls = 0, withImt = 0, noLumen = 0;
        for (const cv::Mat& frame : frames) {
            CAR_ProcessedResults r;
            const AlgoImtError code = det.algoImtProcess(CarotidWallDetection::cvMatToImageARGB(frame), r);
            withDiameter += code == AlgoImtSuccess && det.diameterValid;
            measuredBetweenWalls += code == AlgoImtSuccess && det.lastNearWall <= AlgoWallOnlyMA;
            withImt += code == AlgoImtSuccess && det.farImtValid;
            noLumen += code == AlgoImtNoLumen;
        }
        if (!lumen) {
            // Nothing measured wherever both walls were found, nor where the far wall was found
            // alone: each of those frames says why.
            QVERIFY2(withDiameter <= most, qPrintable(QString::number(withDiameter)));
            QVERIFY2(measuredBetweenWalls <= most, qPrintable(QString::number(measuredBetweenWalls)));
            QVERIFY2(withImt <= most, qPrintable(QString::number(withImt)));
            QVERIFY(noLumen > 0);
        } else {
            QCOMPARE(noLumen, 0);
            QVERIFY2(withDiameter >= least, qPrintable(QString::number(withDiameter)));
        }
    }

    void noFarImtOnTheNearWall_data()
    {
        QTest::addColumn<RoiValues>("region");
        // A fascia, the dark layer under it and the near wall; the bottom edge a few rows into the
        // lumen, or on the wall's intima: what lies past the near wall is the lumen, outside the
        // region or nearly so.
        QTest::newRow("bottom 3 rows into the lumen") << RoiValues{350, 146, 100, 100, 0};
        QTest::newRow("bottom on the intima") << RoiValues{350, 166, 100, 80, 0};
    }
    // The near wall read from above (its adventitia first, then its fainter intima) is no far wall,
    // wherever the region's bottom edge falls past it: no frame of the real clip gives a far IMT.
    void noFarImtOnTheNearWall()
    {
        QFETCH(RoiValues, region);
        CarotidWallDetection det;
        det.orvellaInit();
        det.algoSetCal(13.5f);
        QCOMPARE(det.algoSetROI(region), AlgoImtSuccess);
        int withImt = 0;
        for (const cv::Mat& frame : clipFrames()) {
            CAR_ProcessedResults r;
            withImt += det.algoImtProcess(CarotidWallDetection::cvMatToImageARGB(frame), r) == AlgoImtSuccess
                       && det.farImtValid;
        }
        QCOMPARE(withImt, 0);
    }

    void screensAreTold_data()
    {
        QTest::addColumn<bool>("still");
        QTest::newRow("single image") << true;
        QTest::newRow("cine-loop") << false;
    }
    // What the screens get from the plug-in over the region under the artery: no diameter and no
    // IMT in the frame's map, and the reason for the notice over the video.
    void screensAreTold()
    {
        QFETCH(bool, still);
        const std::vector<cv::Mat>& frames = clipFrames();
        QVERIFY(frames.size() > 30);
        LMVOrvella plugin;
        ROI_Rectangle roi;
        roi.setSize(QSizeF(640, 480));
        roi.setData(QPointF(400, 335), QPointF(100, 100), 0.0);
        plugin.resetProcessing(still ? plugin.documentTypeCarotidImage() : plugin.documentTypeCarotidVideo());
        plugin.setFps(29.97);
        plugin.setDiameterCalibration(13.5f);
        plugin.setDiameterRoi(&roi);
        QVariantList maps;
        QStringList reasons;
        connect(&plugin, &LMVOrvella::diameterReady, this, [&maps](const QVariantMap& m) { maps << m; });
        connect(&plugin, &LMVOrvella::missingReasonChanged, this, [&reasons](const QString& r) { reasons << r; });
        plugin.onFrameReceived(frames[0], 0.0, true);
        QCOMPARE(maps.size(), 1);
        const QVariantMap m = maps.at(0).toMap();
        QVERIFY(!m.value("diameterValid").toBool());
        QCOMPARE(m.value("diameter").toFloat(), OrvellaNull);
        QCOMPARE(m.value("imt").toFloat(), OrvellaNull);
        QCOMPARE(reasons, QStringList{missingReasonText(MissingReason::NoLumen)});
    }
};

QTEST_MAIN(TestOrvellaLumen)
#include "tst_orvella_lumen.moc"
