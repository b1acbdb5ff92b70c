// Why the FMD diameter is missing: each error code's reason, and the processor telling a screen
// once when the reason starts, changes and ends (after the frame's map), and forgetting it when a
// new analysis starts.

#include "FMDProcessor.h"
#include "FMDSynthetic.h"
#include "FakeRoiItem.h"

#include <QRegularExpression>
#include <QtTest>

#include <list>

using namespace fmdtest;

class TestTesmiraReasons : public QObject
{
    Q_OBJECT
private slots:
    void reasonOfEachCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("reason");
        const int none = int(MissingReason::None);
        QTest::newRow("measured") << int(DiameterSuccess) << none;
        // Asked for by the screen before Start: nothing to say over the video.
        QTest::newRow("no region") << int(DiameterNoRoi) << none;
        QTest::newRow("region too small") << int(DiameterRoiTooSmall) << none;
        QTest::newRow("region too large") << int(DiameterRoiTooLarge) << none;
        QTest::newRow("no calibration") << int(DiameterCalibrationNotSet) << none;
        QTest::newRow("calibration too high") << int(DiameterCalibrationTooHigh) << none;
        QTest::newRow("calibration too low") << int(DiameterCalibrationTooLow) << none;
        QTest::newRow("walls lost") << int(DiameterNoWalls) << int(MissingReason::NoWalls);
        QTest::newRow("no contrast") << int(DiameterNoContrast) << int(MissingReason::NoWalls);
        QTest::newRow("too few rows") << int(DiameterTooFewRows) << int(MissingReason::RoiTooSmall);
        QTest::newRow("outside the image") << int(DiameterRoiOutsideImage) << int(MissingReason::RoiOutsideImage);
        QTest::newRow("cuts a wall") << int(DiameterRoiCutsWall) << int(MissingReason::RoiCutsWall);
    }
    void reasonOfEachCode()
    {
        QFETCH(int, code);
        QFETCH(int, reason);
        QCOMPARE(int(FMDProcessor::missingReasonOf(AlgoDiameterError(code))), reason);
        QCOMPARE(missingReasonText(MissingReason(reason)).isEmpty(), reason == int(MissingReason::None));
    }

    void toldOnceWhileItLasts()
    {
        // The vessel of the synthetic frame: near wall rows 206 ... 219, lumen 220 ... 259, far
        // wall 260 ... 273.
        const cv::Mat vessel = vesselFrame(640, 480, Vessel());
        const cv::Mat blank = uniformFrame(640, 480, 0);
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        QStringList heard; // "map" for each frame's map, then the reasons as told
        connect(&processor, &FMDProcessor::diameterReady, this, [&heard](const QVariantMap&) { heard << "map"; });
        connect(&processor, &FMDProcessor::missingReasonChanged, this,
                [&heard](const QString& reason) { heard << (reason.isEmpty() ? QString("-") : reason); });
        struct Step {
            QRectF region;
            const cv::Mat* frame;
            MissingReason expected;
        };
        const QRectF inside(220, 185, 200, 110), cutting(220, 185, 200, 78), pastTheSide(540, 185, 200, 110);
        const Step steps[] = {
            {inside, &vessel, MissingReason::None},
            {cutting, &vessel, MissingReason::RoiCutsWall},
            {pastTheSide, &vessel, MissingReason::RoiOutsideImage},
            {inside, &blank, MissingReason::NoWalls},
            {inside, &vessel, MissingReason::None},
        };
        std::list<FakeRoiItem> items;
        QString current; // the last reason told, whenever
        connect(&processor, &FMDProcessor::missingReasonChanged, this, [&current](const QString& r) { current = r; });
        for (const Step& s : steps) {
            items.emplace_back(s.region.center(), s.region.width(), s.region.height());
            processor.setDiameterRoi(makeRoiItemRef(&items.back())); // measures the stored frame
            heard.clear();
            for (int f = 0; f < 3; ++f)
                processor.onFrameReceived(*s.frame, f, true);
            // Told after the first frame's map when it changed; nothing more while it lasts.
            QStringList once{"map", "map", "map"};
            if (heard.size() == 4)
                once.insert(1, heard.at(1));
            QCOMPARE(heard, once);
            QCOMPARE(current, missingReasonText(s.expected));
        }

        // A new analysis forgets the last one's reason, and says so.
        FakeRoiItem cutting2(cutting.center(), cutting.width(), cutting.height());
        processor.setDiameterRoi(makeRoiItemRef(&cutting2));
        processor.onFrameReceived(vessel, 4, true);
        heard.clear();
        processor.resetProcessing();
        QCOMPARE(heard, QStringList{"-"});
    }
};

QTEST_GUILESS_MAIN(TestTesmiraReasons)
#include "tst_tesmira_reasons.moc"
