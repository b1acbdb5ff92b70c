// Why a carotid number is missing: the reason of each frame's codes, and the plug-in telling a
// screen once when the reason starts, changes and ends (after the frame's map), and forgetting it
// when a new analysis starts.

#include "LMVOrvella.h"
#include "LoggedOperator.h"
#include "ROI_Rectangle.h"
#include "SyntheticBMode.h"

#include <QSignalSpy>
#include <QtTest>

#include <opencv2/core.hpp>

#include <cmath>

// Checks the reason for a missing number at two levels. The codes test calls the static
// missingReasonOf directly, with no picture involved; the other two send synthetic frames through
// a whole LMVOrvella and collect what its signals say. The signals arrive while onFrameReceived
// runs, so the lists can be compared right after the call, without an event loop.
class TestOrvellaReasons : public QObject
{
    Q_OBJECT
    LoggedOperator m_login;

private slots:
    void reasonOfTheCodes_data()
    {
        // The enum values travel as int columns, so QTest can store them without the enum types
        // being declared to the meta-type system; the test casts them back before the call.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("far");
        QTest::addColumn<int>("near");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<int>("reason");
        const int found = AlgoWallFound, onlyMA = AlgoWallOnlyMA, none = AlgoWallNotFound, range = AlgoWallOutOfRange;
        const int ok = AlgoImtSuccess;
        using R = MissingReason;
        QTest::newRow("both walls") << ok << found << found << true << int(R::None);
        const int border = AlgoWallOnBorder;
        // An error code of the whole measurement outranks the state of the walls: the near wall is
        // not found here either, yet the reason is the cut far wall. In the next row NoLumen wins
        // even with both walls found.
        QTest::newRow("cuts the far wall") << int(AlgoImtRoiCutsWall) << border << none << true << int(R::RoiCutsWall);
        QTest::newRow("no lumen between the walls") << int(AlgoImtNoLumen) << found << found << true << int(R::NoLumen);
        QTest::newRow("cuts the near wall") << ok << found << border << true << int(R::RoiCutsNearWall);
        QTest::newRow("cuts the near wall, far intima missing") << ok << onlyMA << border << true << int(R::RoiCutsNearWallNorIntima);
        // With these two codes the reason stays None although no wall was found, because the
        // screen handles them itself. The same wall states with AlgoImtSuccess give NoWalls, two
        // rows below.
        QTest::newRow("no calibration: the screen asks") << int(AlgoImtCalibrationNotSet) << none << none << true << int(R::None);
        QTest::newRow("region too small: the screen asks") << int(AlgoImtRoiTooSmall) << none << none << true << int(R::None);
        QTest::newRow("no wall") << ok << none << none << true << int(R::NoWalls);
        // This row and the next differ in the inside flag alone: the same out-of-range far wall
        // means RoiOutsideImage when the region leaves the image and RoiTooSmall when it lies
        // inside.
        QTest::newRow("scan leaves the image") << ok << range << none << false << int(R::RoiOutsideImage);
        QTest::newRow("half-regions too low") << ok << range << none << true << int(R::RoiTooSmall);
        QTest::newRow("near scan leaves the image") << ok << found << range << false << int(R::RoiOutsideImage);
        QTest::newRow("no near wall") << ok << found << none << true << int(R::NoNearWall);
        QTest::newRow("far intima missing") << ok << onlyMA << found << true << int(R::NoIntima);
        QTest::newRow("neither near wall nor far intima") << ok << onlyMA << none << true << int(R::NoNearWallNorIntima);
    }
    void reasonOfTheCodes()
    {
        QFETCH(int, code);
        QFETCH(int, far);
        QFETCH(int, near);
        QFETCH(bool, inside);
        QFETCH(int, reason);
        QCOMPARE(int(LMVOrvella::missingReasonOf(AlgoImtError(code), AlgoWallError(far), AlgoWallError(near), inside)),
                 reason);
        // The text is empty for None and for no other reason in the table. The signal tests rely
        // on this, since they read an empty text as "the reason has ended".
        QCOMPARE(missingReasonText(MissingReason(reason)).isEmpty(), reason == int(MissingReason::None));
    }

    void videoTellsTheHeldDiameter_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("reason");
        QTest::newRow("no near wall") << false << int(MissingReason::NoNearWall);
        QTest::newRow("top edge through the near wall") << true << int(MissingReason::RoiCutsNearWall);
    }
    // In a clip the diameter is held through frames without the near wall, or whose region's top
    // edge runs through it: the map says the frame's diameter was not measured, the far IMT stands,
    // and the reason is told as in a single image.
    void videoTellsTheHeldDiameter()
    {
        QFETCH(bool, cut);
        QFETCH(int, reason);
        LMVOrvella plugin;
        ROI_Rectangle roi;
        roi.setSize(QSizeF(200, 200));
        roi.setData(QPointF(100, 100), QPointF(100, 120), 0.0);
        plugin.resetProcessing(plugin.documentTypeCarotidVideo());
        plugin.setFps(25);
        // At 10 pixels per millimetre the expected IMT of 0.8 mm is 8 rows, the same distance as
        // between rows 36 and 44 of the cut near wall below.
        plugin.setDiameterCalibration(10.f);
        plugin.setDiameterRoi(&roi);
        QVariantList maps;
        QStringList reasons;
        connect(&plugin, &LMVOrvella::diameterReady, this, [&maps](const QVariantMap& m) { maps << m; });
        connect(&plugin, &LMVOrvella::missingReasonChanged, this, [&reasons](const QString& r) { reasons << r; });
        QList<bool> cuts;
        connect(&plugin, &LMVOrvella::roiCutsWallChanged, this, [&cuts](bool c) { cuts << c; });
        BModeWalls both, noNear;
        if (cut) {
            // The region's top edge (row 40) halfway through the near wall.
            noNear.nearMA = 36;
            noNear.nearLI = 44;
        } else {
            noNear.nearWall = false;
        }
        // The vectors own the pixels and the cv::Mat headers below merely point into them, so both
        // must live until the last frame is sent. The const_cast is there because the Mat
        // constructor takes a non-const pointer.
        const std::vector<uint32_t> withWall = makeBMode(both), without = makeBMode(noNear);
        const cv::Mat a(both.height, both.width, CV_8UC4, const_cast<uint32_t*>(withWall.data()));
        const cv::Mat b(noNear.height, noNear.width, CV_8UC4, const_cast<uint32_t*>(without.data()));
        // Frames 0 to 4 show both walls and establish the diameter; frames 5 to 9 lack a usable
        // near wall and must hold it. The times f / 25 agree with setFps(25).
        for (int f = 0; f < 10; ++f)
            plugin.onFrameReceived(f < 5 ? a : b, f / 25.0, true);
        QCOMPARE(maps.size(), 10);
        for (int f = 0; f < 10; ++f) {
            const QVariantMap m = maps.at(f).toMap();
            QCOMPARE(m.value("diameterValid").toBool(), f < 5);
            // Held, not measured: the number stays in the map for the series' smoothing.
            QVERIFY2(qAbs(m.value("diameter").toFloat() - 7.8f) < 0.01f, qPrintable(m.value("diameter").toString()));
            QVERIFY2(qAbs(m.value("imt").toFloat() - 0.8f) < 0.05f, qPrintable(m.value("imt").toString()));
            // The number is held but the near wall's centre is not: its y is NaN from frame 5 on,
            // so a held diameter comes without a wall position.
            QCOMPARE(std::isnan(m.value("nwCentral").toPointF().y()), f >= 5);
        }
        // One entry for ten frames: the five good frames tell nothing, as no reason was pending,
        // and the five others tell theirs once.
        QCOMPARE(reasons, QStringList{missingReasonText(MissingReason(reason))});
        // The cut signal comes once, with true, when the region's edge runs through the wall, and
        // stays silent when the near wall is merely absent.
        QCOMPARE(cuts, cut ? QList<bool>{true} : QList<bool>{});
    }

    // A single image measured with both walls, without the near wall, without the far intima, and
    // blank: each reason told once, after the frame's map; a new analysis forgets it.
    void toldOnceWhileItLasts()
    {
        LMVOrvella plugin;
        ROI_Rectangle roi;
        roi.setSize(QSizeF(200, 200));
        roi.setData(QPointF(100, 100), QPointF(100, 120), 0.0);
        plugin.resetProcessing(plugin.documentTypeCarotidImage());
        plugin.setDiameterCalibration(10.f);
        plugin.setDiameterRoi(&roi);
        // Both signals write into one list, so it also records their order: a reason told before
        // its frame's map would fail the comparison.
        QStringList heard;
        connect(&plugin, &LMVOrvella::diameterReady, this, [&heard](const QVariantMap&) { heard << "map"; });
        connect(&plugin, &LMVOrvella::missingReasonChanged, this,
                [&heard](const QString& reason) { heard << (reason.isEmpty() ? QString("-") : reason); });

        BModeWalls both, noNear, noIntima, blank;
        noNear.nearWall = false;
        noIntima.farLIEdge = false;
        // With the three levels equal there is no step in brightness left for the detection to
        // find at either wall.
        blank.adventitia = blank.media = blank.lumen = 0;
        const struct {
            const BModeWalls* walls;
            MissingReason reason;
        } steps[] = {
            {&both, MissingReason::None},
            {&noNear, MissingReason::NoNearWall},
            {&noIntima, MissingReason::NoIntima},
            {&blank, MissingReason::NoWalls},
            {&both, MissingReason::None},
        };
        // The text told last, empty at the start because no reason is pending. The first step has
        // None, so it equals this and must bring two maps and no reason signal.
        QString told;
        for (const auto& s : steps) {
            const std::vector<uint32_t> pixels = makeBMode(*s.walls);
            const cv::Mat frame(s.walls->height, s.walls->width, CV_8UC4, const_cast<uint32_t*>(pixels.data()));
            heard.clear();
            // The same picture goes in twice: the first frame may change the reason, the second
            // must add its map alone. For noNear the list is map, reason, map.
            for (int f = 0; f < 2; ++f)
                plugin.onFrameReceived(frame, f, true);
            const QString text = missingReasonText(s.reason);
            const QStringList expected = text == told ? QStringList{"map", "map"}
                                                      : QStringList{"map", text.isEmpty() ? "-" : text, "map"};
            QCOMPARE(heard, expected);
            told = text;
        }

        // Leaves a reason pending, so that the reset has something to forget. The list is cleared
        // before the reset, and the single "-" is therefore the empty text sent by resetProcessing
        // itself, without a new frame.
        const std::vector<uint32_t> pixels = makeBMode(noNear);
        plugin.onFrameReceived(cv::Mat(noNear.height, noNear.width, CV_8UC4, const_cast<uint32_t*>(pixels.data())), 3, true);
        heard.clear();
        plugin.resetProcessing(plugin.documentTypeCarotidImage());
        QCOMPARE(heard, QStringList{"-"});
    }
};

QTEST_MAIN(TestOrvellaReasons)
#include "tst_orvella_reasons.moc"
