// Diameter tracking on synthetic vessels, running means, automatic ROI placement, published maps
// and regions outside the frame.
#include "FMDProcessor.h"
#include "FMDSynthetic.h"
#include "FakeRoiItem.h"
#include "lmvglobal.h"

#include <QSignalSpy>
#include <QtTest>

using namespace fmdtest;

namespace {

// Takes the top-left corner, whereas FakeRoiItem is built from the centre. geometry(220, 185, 200,
// 110) gets the centre (320, 240), so it covers the same region as FakeRoiItem(QPointF(320, 240),
// 200, 110). Both fields have to agree, so the centre is derived here and not passed in.
RoiGeometry geometry(double x, double y, double w, double h)
{
    RoiGeometry g;
    g.topLeft = QPointF(x, y);
    g.centre = QPointF(x + w / 2, y + h / 2);
    g.width = w;
    g.height = h;
    return g;
}

// QVariantMap::keys() returns its keys in ascending order and the lists are compared element by
// element, so a new key has to go in at its sorted place, not at the end.
const QStringList kDiameterKeys{"contour1", "contour2", "currDiameter", "fwCentral", "meanDiameter", "nwCentral",
                                "timestamp"};

// A cleared map still carries the complete key set, with empty contours, null diameters and
// centres at (0, 0). A failing QCOMPARE returns from this helper only: the test is marked as
// failed, but the calling slot runs on.
void verifyCleared(const QVariantMap& map, double timestamp)
{
    QCOMPARE(map.keys(), kDiameterKeys);
    QVERIFY(map.value("contour1").toList().isEmpty());
    QVERIFY(map.value("contour2").toList().isEmpty());
    QCOMPARE(map.value("currDiameter").toDouble(), lmv::NullValue);
    QCOMPARE(map.value("meanDiameter").toDouble(), lmv::NullValue);
    QCOMPARE(map.value("nwCentral").toPointF(), QPointF(0, 0));
    QCOMPARE(map.value("fwCentral").toPointF(), QPointF(0, 0));
    QCOMPARE(map.value("timestamp").toDouble(), timestamp);
}

} // namespace

// The tests work on two levels. Some drive an FMDDiameterTracker directly, frame by frame, and
// look into its buffers and border lines; the others go through FMDProcessor and judge the maps it
// emits and what it does to the ROI item. Each slot builds its own tracker or processor, so no
// state passes from one test to the next, while within a slot the order of calls matters. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestTesmiraTracking : public QObject
{
    Q_OBJECT
private slots:
    // Each row adds the motions on top of a plain still vessel, so a failure points to tilt,
    // movement or noise. The values of a row must follow the order of the columns. The noisy rows
    // are allowed 0.5 px, the others 0.3 px.
    void trackVessel_data()
    {
        QTest::addColumn<double>("slope");
        QTest::addColumn<double>("dilation"); // px over the run
        QTest::addColumn<double>("sway");     // px amplitude
        QTest::addColumn<double>("noise");    // grey sigma
        QTest::addColumn<double>("tolerance");
        QTest::newRow("static") << 0.0 << 0.0 << 0.0 << 0.0 << 0.3;
        QTest::newRow("tilted 0.1") << 0.1 << 0.0 << 0.0 << 0.0 << 0.3;
        QTest::newRow("dilating and swaying") << 0.0 << 4.0 << 3.0 << 0.0 << 0.3;
        QTest::newRow("tilted, dilating and swaying") << 0.1 << 4.0 << 3.0 << 0.0 << 0.3;
        QTest::newRow("static, noise 15") << 0.0 << 0.0 << 0.0 << 15.0 << 0.5;
        QTest::newRow("dilating and swaying, noise 15") << 0.0 << 4.0 << 3.0 << 15.0 << 0.5;
    }

    void trackVessel()
    {
        QFETCH(double, slope);
        QFETCH(double, dilation);
        QFETCH(double, sway);
        QFETCH(double, noise);
        QFETCH(double, tolerance);
        const int frames = 150;
        // One tracker serves all frames, so each frame after the first is measured with the state
        // the earlier ones left behind.
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        // The region spans rows 185 to 295. Without tilt, even the largest sway and dilation
        // together keep the edges inside it: 237.37 - 22 = 215.37 at the top and 243.37 + 22 =
        // 265.37 at the bottom.
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(220, 185, 200, 110))), 0);
        double worst = 0.0;
        for (int f = 0; f < frames; ++f) {
            Vessel v;
            // The fraction .37 keeps the edges of the still vessel off whole rows (220.37 and
            // 260.37), so an answer rounded to whole pixels would miss the 0.3 px tolerance. The
            // sway runs through three full periods in 150 frames.
            v.centreY = 240.37 + sway * std::sin(2.0 * M_PI * f / 50.0);
            // Dividing by frames - 1 lets the last frame reach the full dilation: 40 + 4 * 149 /
            // 149 = 44 px. The product with the double comes first, so the division is not an
            // integer one.
            v.diameter = 40.0 + dilation * f / (frames - 1);
            v.slope = slope;
            cv::Mat frame = vesselFrame(640, 480, v);
            // The last argument changes with each frame but not between runs, so a failing frame
            // number can be looked at again.
            if (noise > 0)
                addNoise(frame, noise, 1000u + unsigned(f));
            FMDDiameterResults r;
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), 0);
            // The tracker reports millimetres; times the calibration of 10 px/mm this is pixels
            // again, so 4.0 mm is compared with a drawn diameter of 40 px.
            const double error = std::fabs(double(r.diameterMm) * 10.0 - v.diameter);
            worst = qMax(worst, error);
            if (error > tolerance)
                QFAIL(qPrintable(QString("frame %1: diameter %2 px, truth %3 px").arg(f).arg(r.diameterMm * 10).arg(v.diameter)));
            // The near centre lies on the near wall's lumen edge.
            QVERIFY(std::fabs(r.nearCentre.y - v.nearEdge(r.nearCentre.x)) < tolerance);
        }
        // Reached only when no frame failed, so the figure shows how much of the tolerance a
        // passing run used up.
        qInfo("largest diameter error %.3f px", worst);
    }

    void doubleEchoNearWall_data()
    {
        QTest::addColumn<int>("tissue");
        QTest::addColumn<double>("gap");
        QTest::newRow("dark tissue, gap 2.5 px") << 10 << 2.5;
        QTest::newRow("grey tissue, gap 2 px") << 30 << 2.0;
        QTest::newRow("grey tissue, gap 3 px") << 30 << 3.0;
    }
    // The 150 frames are drawn once and then replayed in 20 runs that start at frames 0, 7, 14 up
    // to 133, each with a fresh tracker. The first search for the walls thus meets the vessel at
    // many phases of its pulse and sway.
    void doubleEchoNearWall()
    {
        // Brachial artery at 13.5 px/mm, 4 mm lumen, near wall seen as two bright lines of 7 px
        // with a thin dark gap, pulsing and swaying over 150 frames. Wherever the run starts,
        // the tracking settles on the lumen edges, never on the tissue side of the upper line.
        QFETCH(int, tissue);
        QFETCH(double, gap);
        const float calibration = 13.5f;
        // Serves both for drawing the frames and as the truth they are checked against, so the two
        // cannot drift apart. The mean diameter of 54 px is the 4 mm lumen at 13.5 px/mm.
        auto vesselAt = [&](int f) {
            Vessel v;
            v.centreY = 240.3 + 4.0 * std::sin(2.0 * M_PI * f / 75.0);
            v.diameter = 54.0 + 2.5 * std::sin(2.0 * M_PI * f / 25.0);
            v.slope = 0.03;
            v.tissueGrey = tissue;
            v.echoGap = gap;
            v.echoLine = 7.0;
            return v;
        };
        std::vector<cv::Mat> frames;
        for (int f = 0; f < 150; ++f)
            frames.push_back(vesselFrame(640, 480, vesselAt(f)));
        // Starts that end up off the edges are collected, so that one run of the test names all of
        // them. A computeDiameter that returns an error still ends the test at once.
        QStringList failures;
        for (int run = 0; run < 20; ++run) {
            const int start = run * 7;
            FMDDiameterTracker tracker;
            QVERIFY(tracker.setDiameterCalibration(calibration));
            QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(200, 175, 240, 130))), 0);
            double worstNear = 0.0, worstDiameter = 0.0;
            for (int k = 0; k < 60; ++k) {
                // Wraps round without a jump in the motion, because the periods of 75 and 25
                // frames both divide 150: with start 133, k = 17 gives frame 0, which continues
                // frame 149. Changing the frame count or a period would break this.
                const int f = (start + k) % 150;
                const Vessel v = vesselAt(f);
                FMDDiameterResults r;
                QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frames[size_t(f)]), r)), 0);
                // The first five frames may be off the edges, but they must already return 0,
                // since that check comes before this one.
                if (k < 5)
                    continue; // settling
                worstNear = qMax(worstNear, std::fabs(double(r.nearCentre.y) - v.nearEdge(r.nearCentre.x)));
                worstDiameter = qMax(worstDiameter, std::fabs(double(r.diameterMm) * calibration - v.diameter));
            }
            if (worstNear > 0.5 || worstDiameter > 0.5)
                failures << QString("start %1: near edge off by %2 px, diameter by %3 px").arg(start).arg(worstNear).arg(worstDiameter);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join("; ")));
    }

    // Feeds 150 frames into buffers that keep 100, so the first 50 values must have dropped out,
    // and recomputes the mean from its own list of diameters.
    void runningMeansHoldLast100()
    {
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        tracker.setDiameterAlgoROI(geometry(220, 185, 200, 110));
        std::vector<double> diameters;
        FMDDiameterResults r;
        for (int f = 0; f < 150; ++f) {
            Vessel v;
            // The diameter grows with every frame, so neighbouring values differ by about 0.027 px
            // and a window shifted by one frame shows up against the limit of 0.001.
            v.diameter = 40.0 + 4.0 * f / 149.0;
            const cv::Mat frame = vesselFrame(640, 480, v);
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), 0);
            diameters.push_back(double(r.diameterMm) * 10.0);
            QCOMPARE(int(tracker.diameterBuffer.size()), qMin(f + 1, 100));
        }
        QCOMPARE(int(tracker.farY1Buffer.size()), 100);
        QCOMPARE(int(tracker.farY2Buffer.size()), 100);
        double sum = 0.0;
        for (int i = 0; i < 100; ++i) {
            // The buffer holds pixels, oldest first: index 0 is frame 50 and index 99 is frame
            // 149.
            QVERIFY(std::fabs(tracker.diameterBuffer[size_t(i)] - diameters[size_t(50 + i)]) < 1e-3);
            sum += diameters[size_t(50 + i)];
        }
        // The sum is in pixels: the division by 100 gives the mean and the one by 10 turns it into
        // millimetres.
        QVERIFY(std::fabs(r.meanDiameterMm - sum / 100.0 / 10.0) < 1e-4);
        // A clear restarts the run.
        tracker.diameterAlgoClear();
        QVERIFY(tracker.diameterBuffer.empty() && tracker.farY1Buffer.empty() && tracker.initBordersPending);
    }

    // The frame is delivered first, so the placement can use it at once and needs no further
    // frame. The item's region covers rows 176 to 276 and holds the vessel, but off centre.
    void autoRoiCentresVessel()
    {
        FMDProcessor processor;
        Vessel v;
        v.centreY = 240.4;
        processor.onFrameReceived(vesselFrame(640, 480, v), 0.0, true);
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(320, 226), 200, 100); // 14 px above the vessel's centre
        // Created after the frame and the calibration, so it counts only the map that the
        // placement publishes.
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        processor.autoSetDiameterROI(makeRoiItemRef(&item));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(item.moves, 1);
        QVERIFY2(std::fabs(item.roiPosition().y() - v.centreY) < 0.5, qPrintable(QString::number(item.roiPosition().y())));
        // Placement moves the item vertically only.
        QCOMPARE(item.roiPosition().x(), 320.0);
        const FMDDiameterTracker state = processor.diameterState();
        QVERIFY(!state.autoRoiPending);
        QCOMPARE(int(state.diameterBuffer.size()), 1);
        // The tracker's region is in whole pixels, so its middle may be up to one row away from
        // 240, while the item itself is checked to half a pixel.
        QVERIFY(std::abs(state.diameterRoi.y + state.diameterRoi.height / 2 - 240) <= 1);
        QVERIFY(std::fabs(ready.last().at(0).toMap().value("currDiameter").toFloat() - 4.f) < 0.03f);
    }

    // One processor goes through all the steps, and each builds on the state left by the one
    // before: the region set for the second step and the frame of time 2.0 are what the accepted
    // calibration later measures.
    void publishedMaps()
    {
        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        // Invalid frame: cleared results with the frame's time stamp.
        processor.onFrameReceived(cv::Mat(), 1.25, false);
        QCOMPARE(ready.count(), 1);
        verifyCleared(ready.last().at(0).toMap(), 1.25);

        // No calibration yet: code 4, cleared.
        FakeRoiItem item(QPointF(320, 240), 200, 110);
        processor.setDiameterRoi(makeRoiItemRef(&item));
        processor.onFrameReceived(vesselFrame(640, 480, Vessel()), 2.0, true);
        verifyCleared(ready.last().at(0).toMap(), 2.0);

        // Out-of-range calibrations are refused without processing.
        const int before = ready.count();
        processor.setDiameterCalibration(2.5f);
        processor.setDiameterCalibration(101.f);
        QCOMPARE(ready.count(), before);
        // A refused value leaves the calibration as it was, here still the 0 of a new processor.
        QCOMPARE(processor.diameterState().diameterCalibration, 0.f);

        processor.setDiameterCalibration(10.f);
        // An accepted calibration measures the last frame again without waiting for a new one,
        // which is why the map below still carries the time stamp 2.0.
        QCOMPARE(ready.count(), before + 1);
        const QVariantMap map = ready.last().at(0).toMap();
        QCOMPARE(map.keys(), kDiameterKeys);
        QCOMPARE(map.value("contour1").toList().size(), 20);
        QCOMPARE(map.value("contour2").toList().size(), 20);
        // The contour starts at the region's left edge, 320 - 200 / 2 = 220, on the near wall's
        // edge at row 240 - 40 / 2 = 220.
        QCOMPARE(map.value("contour1").toList().first().toPointF(), QPointF(220, 220));
        QVERIFY(std::fabs(map.value("currDiameter").toFloat() - 4.f) < 0.03f);
        QVERIFY(std::fabs(map.value("nwCentral").toPointF().y() - 220.0) < 0.3);
        QVERIFY(std::fabs(map.value("fwCentral").toPointF().y() - 260.0) < 0.3);
        QCOMPARE(map.value("timestamp").toDouble(), 2.0);
        // The results object and the emitted map must show the same measurement.
        QCOMPARE(processor.diameterResults()->currDiameter(), map.value("currDiameter").toFloat());
        QCOMPARE(processor.diameterResults()->contour2(), map.value("contour2").toList());

        // Frames that are not 32-bit pixels cannot be measured.
        processor.onFrameReceived(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(0)), 3.0, true);
        verifyCleared(ready.last().at(0).toMap(), 3.0);

        // A missing item: code 1, the algorithm ROI becomes empty.
        processor.setDiameterRoi(nullptr);
        QCOMPARE(processor.diameterState().diameterRoi, ROI_int{});
    }

    void resetProcessing()
    {
        FMDProcessor processor;
        FakeRoiItem item(QPointF(320, 240), 200, 110);
        processor.onFrameReceived(vesselFrame(640, 480, Vessel()), 0.0, true);
        processor.setDiameterCalibration(10.f);
        processor.setDiameterRoi(makeRoiItemRef(&item));
        processor.setDopplerThreshold(40);
        processor.setEnableDoppler(true);
        QVERIFY(processor.diameterResults()->currDiameter() < 5.f);

        // The spies are created after the set-up, so they count only what the reset itself emits.
        QSignalSpy enable(&processor, &FMDProcessor::enableDopplerChanged);
        QSignalSpy threshold(&processor, &FMDProcessor::dopplerThresholdChanged);
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        processor.resetProcessing();
        QCOMPARE(enable.count(), 1);
        QCOMPARE(threshold.count(), 1);
        QCOMPARE(ready.count(), 0); // the next frame publishes
        QCOMPARE(item.resets, 1);
        QCOMPARE(processor.dopplerThreshold(), 10);
        QVERIFY(!processor.enableDoppler());
        const FMDDiameterTracker state = processor.diameterState();
        QCOMPARE(state.diameterCalibration, 0.f);
        QCOMPARE(state.diameterRoi, ROI_int{});
        QVERIFY(state.diameterRecord.nearContour.empty());
        // Inside the tracker a centre without a measurement is NaN; the published diameter uses
        // lmv::NullValue instead.
        QVERIFY(std::isnan(state.diameterRecord.nearCentre.x));
        QCOMPARE(processor.diameterResults()->currDiameter(), float(lmv::NullValue));
    }

    // The frame is 640 x 480. The first region ends exactly at column 640 and still counts as
    // inside. The regions partly above and below do not contain the vessel around row 240; for
    // them the test asks for contours and a diameter, not for a particular value. The far-away
    // coordinates fit a 32-bit int, but doubling them would not.
    void regionsOutsideFrame_data()
    {
        QTest::addColumn<QRect>("roi");
        QTest::addColumn<bool>("measured");
        QTest::newRow("inside, touching right edge") << QRect(440, 185, 200, 110) << true;
        // Across the left or right edge the walls are cut off where the frame ends: refused.
        QTest::newRow("partly left") << QRect(-100, 185, 200, 110) << false;
        QTest::newRow("partly right") << QRect(540, 185, 200, 110) << false;
        QTest::newRow("partly top") << QRect(220, -40, 200, 110) << true;
        QTest::newRow("partly bottom") << QRect(220, 420, 200, 110) << true;
        QTest::newRow("sliver inside") << QRect(610, 185, 200, 110) << false;
        QTest::newRow("wholly right") << QRect(700, 185, 200, 110) << false;
        QTest::newRow("wholly above") << QRect(220, -300, 200, 110) << false;
        QTest::newRow("far away") << QRect(-2000000000, 2000000000, 200, 110) << false;
    }

    void regionsOutsideFrame()
    {
        QFETCH(QRect, roi);
        QFETCH(bool, measured);
        // The frame is a view into a wider buffer, ending at that buffer's last byte: reads right
        // of the view's width on its last row would leave the allocation.
        cv::Mat buffer(480, 700, CV_8UC4);
        // The view keeps the buffer's row step of 700 * 4 = 2800 bytes although its own rows take
        // 2560, so pixels have to be addressed by the step and not by the width.
        cv::Mat frame = buffer(cv::Rect(60, 0, 640, 480));
        Vessel v;
        v.slope = 0.05;
        drawVessel(frame, v);
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(roi.x() + roi.width() / 2.0, roi.y() + roi.height() / 2.0), roi.width(), roi.height());
        processor.setDiameterRoi(makeRoiItemRef(&item));
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        // The loop index is also the time stamp, so the last map must carry 2.0.
        for (int f = 0; f < 3; ++f)
            processor.onFrameReceived(frame, f, true);
        const QVariantMap map = ready.last().at(0).toMap();
        if (measured) {
            QCOMPARE(map.value("contour1").toList().size(), 20);
            QVERIFY(map.value("currDiameter").toDouble() != lmv::NullValue);
        } else {
            verifyCleared(map, 2.0);
        }
        // Auto placement on a region outside the frame changes nothing.
        processor.autoSetDiameterROI(makeRoiItemRef(&item));
        if (!measured)
            QCOMPARE(item.moves, 0);
    }

    // The region covers rows 380 to 490, of which 380 to 479 exist in the frame. The rows give one
    // line beyond the image, one above the region, and two lines that would make a diameter of 0.
    void wallsOutsideTheImageAreNoMeasurement_data()
    {
        QTest::addColumn<float>("nearRow");
        QTest::addColumn<float>("farRow");
        QTest::newRow("far wall below the image") << 400.f << 555.f;
        QTest::newRow("near wall above the region") << 300.f << 450.f;
        QTest::newRow("both walls on one row") << 420.f << 420.f;
    }
    void wallsOutsideTheImageAreNoMeasurement()
    {
        // A region partly below a uniform frame (no contrast: the lines stay where they are).
        QFETCH(float, nearRow);
        QFETCH(float, farRow);
        const cv::Mat frame = uniformFrame(640, 480, 90);
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(220, 380, 200, 110))), 0);
        // With the flag still set, the tracker would look for its own start lines and replace the
        // ones placed by hand below.
        tracker.initBordersPending = false;
        // The lines span the region's 200 columns, 220 to 220 + 200 - 1 = 419.
        tracker.nearLine = {{220.f, nearRow}, {419.f, nearRow}};
        tracker.farLine = {{220.f, farRow}, {419.f, farRow}};
        FMDDiameterResults r;
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), int(DiameterNoWalls));
        QVERIFY(r.nearContour.empty());
        QVERIFY(tracker.diameterBuffer.empty());
        // The lines are lost: the next frame starts again, from lines inside the visible rows.
        QVERIFY(tracker.initBordersPending);
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), 0);
        // On a uniform frame the lines do not move, so these are the start rows themselves: 10
        // below the region's top at 380 and 10 above the frame's end at 480. Start lines laid out
        // over the region's full height, down to 490, would give other rows.
        QCOMPARE(r.nearCentre.y, 390.f);
        QCOMPARE(r.farCentre.y, 470.f);
    }

    // Rows 0 to 479 exist, so a region starting at 480 is the first one wholly outside, while one
    // starting at 445 keeps 35 rows. In the second case the vessel's far wall lies around row 490,
    // below the image.
    void regionsBelowTheImage_data()
    {
        QTest::addColumn<QRect>("roi");
        QTest::addColumn<double>("vesselY");
        QTest::newRow("partly below, vessel above it") << QRect(220, 420, 200, 110) << 240.0;
        QTest::newRow("partly below, far wall under the image") << QRect(220, 400, 200, 110) << 470.0;
        QTest::newRow("mostly below") << QRect(220, 445, 200, 110) << 455.0;
        QTest::newRow("wholly below") << QRect(220, 480, 200, 110) << 455.0;
    }
    void regionsBelowTheImage()
    {
        // Every published frame is either no measurement (null diameter, no contours) or walls
        // inside the image with a diameter above 0.
        QFETCH(QRect, roi);
        QFETCH(double, vesselY);
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(roi.x() + roi.width() / 2.0, roi.y() + roi.height() / 2.0), roi.width(), roi.height());
        processor.setDiameterRoi(makeRoiItemRef(&item));
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        for (int f = 0; f < 20; ++f) {
            Vessel v;
            v.centreY = vesselY + 3.0 * std::sin(f / 3.0);
            processor.onFrameReceived(vesselFrame(640, 480, v), f, true);
        }
        processor.autoSetDiameterROI(makeRoiItemRef(&item));
        // The 20 frames publish at least one map each, and the auto placement must add at least
        // one more.
        QVERIFY(ready.count() >= 21);
        for (const QList<QVariant>& args : ready) {
            const QVariantMap map = args.at(0).toMap();
            const double d = map.value("currDiameter").toDouble();
            const QVariantList points = map.value("contour1").toList() + map.value("contour2").toList();
            // Either outcome is accepted for each map, so the rows need no expected result; a
            // half-cleared map, with a null diameter but contour points, fails.
            if (d == lmv::NullValue) {
                QVERIFY(points.isEmpty());
                continue;
            }
            QVERIFY2(d > 0.0, qPrintable(QString::number(d)));
            // Two contours of 20 points each.
            QCOMPARE(points.size(), 40);
            for (const QVariant& p : points)
                QVERIFY2(p.toPointF().y() >= 0 && p.toPointF().y() <= 479, qPrintable(QString::number(p.toPointF().y())));
            QVERIFY(map.value("fwCentral").toPointF().y() <= 479);
        }
    }

    void autoPlacementFromFrameThread()
    {
        // With no frame yet the placement waits for the next frame, which may come from another
        // thread: the item is then moved on its own thread.
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(320, 230), 200, 110);
        processor.autoSetDiameterROI(makeRoiItemRef(&item));
        QVERIFY(processor.diameterState().autoRoiPending);
        const cv::Mat frame = vesselFrame(640, 480, Vessel());
        QThread* worker = QThread::create([&]() { processor.onFrameReceived(frame, 0.0, true); });
        worker->start();
        // Waiting for the thread does not run this thread's event loop, so the move requested by
        // the worker stays queued and the count below is still 0. QTRY_COMPARE then runs the loop
        // until the move has been delivered.
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(item.moves, 0);
        QTRY_COMPARE(item.moves, 1);
        QVERIFY(std::fabs(item.roiPosition().y() - 240.0) < 0.5);
    }

    void commandsDuringFrames()
    {
        // Frames on a worker thread while the GUI thread changes every setting: each frame still
        // publishes exactly one map per measurement, and nothing deadlocks.
        FMDProcessor processor;
        QAtomicInt diameterMaps = 0, dopplerMaps = 0;
        // A direct connection runs the lambda in whichever thread emits, hence the atomic
        // counters. A queued one would leave the count at 0, because this thread does not return
        // to its event loop during the test.
        connect(&processor, &FMDProcessor::diameterReady, this, [&](const QVariantMap&) { diameterMaps.ref(); },
                Qt::DirectConnection);
        connect(&processor, &FMDProcessor::dopplerReady, this, [&](const QVariantMap&) { dopplerMaps.ref(); },
                Qt::DirectConnection);
        FakeRoiItem item(QPointF(320, 240), 200, 110);
        processor.setDiameterCalibration(10.f);
        processor.setDiameterRoi(makeRoiItemRef(&item));
        processor.setEnableDoppler(true);
        const int frames = 150;
        std::vector<cv::Mat> images;
        // The images are drawn beforehand, so the worker spends its time in the processor. The
        // vessel moves down one row per frame and jumps back from 204 to 200.
        for (int i = 0; i < 5; ++i) {
            Vessel v;
            v.centreY = 200 + i;
            images.push_back(vesselFrame(640, 480, v));
        }
        QAtomicInt delivered = 0;
        QThread* worker = QThread::create([&]() {
            for (int f = 0; f < frames; ++f) {
                // Every 17th frame, starting with frame 0, is delivered as invalid: 9 of the 150.
                // These count towards the totals as well.
                processor.onFrameReceived(images[size_t(f % 5)], f / 25.0, f % 17 != 0);
                delivered.ref();
            }
        });
        // The set-up calls above have already published maps, so the count is taken before the
        // worker starts and subtracted at the end.
        const int before = diameterMaps.loadAcquire();
        worker->start();
        int commands = 0;
        // The loop is paced by the worker and not by a number of commands, so the settings keep
        // changing as long as frames arrive.
        while (delivered.loadAcquire() < frames) {
            switch (commands++ % 6) {
            case 0: processor.setDiameterCalibration(commands % 2 ? 10.f : 12.f); break;
            case 1: processor.setDopplerThreshold(commands % 50); break;
            case 2: processor.setDopplerRoi(geometry(50, 300, 400, 150)); break;
            case 3: processor.autoSetDiameterROI(makeRoiItemRef(&item)); break;
            case 4: processor.reinitDiameter(); break;
            default: processor.setDopplerCalibration(QPointF(100, 1)); break;
            }
        }
        QVERIFY(worker->wait(30000));
        delete worker;
        // At least, not exactly: commands may publish maps of their own between the frames.
        QVERIFY(diameterMaps.loadAcquire() - before >= frames);
        QVERIFY(dopplerMaps.loadAcquire() >= frames);
        // Shows that at least one command was issued before the worker had delivered all its
        // frames.
        QVERIFY(commands > 0);
    }

    void playerFramesReadAlike()
    {
        // Player-layer frames: plane 0 with its bytes per line; same grey as a matrix.
        struct Frame
        {
            const cv::Mat* mat;
            int bytesPerLine(int) const { return int(mat->step[0]); }
            int height() const { return mat->rows; }
            const void* constBits(int) const { return mat->data; }
        };
        const cv::Mat frame = vesselFrame(320, 240, Vessel{160, 120});
        const ImageARGB fromFrame = frameToImage(Frame{&frame});
        const ImageARGB fromMatrix = cvMatToImageARGB(frame);
        // The stride is counted in pixels, not bytes.
        QCOMPARE(fromFrame.stride, 320);
        QCOMPARE(fromFrame.width, 320);
        QCOMPARE(fromFrame.height, 240);
        QCOMPARE(fromFrame.grey(10, 90), fromMatrix.grey(10, 90));
        QCOMPARE(fromFrame.grey(10, 90), 200);
    }
};

// Creates a QCoreApplication, which gives the queued move its event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestTesmiraTracking)
#include "tst_tesmira_tracking.moc"
