// Diameter tracking where there is little or nothing to measure: regions that cross the frame's
// left or right edge, frames without walls (black, noise, speckle) and regions too thin for two
// walls and a lumen. Either walls inside the image or no measurement, never a made-up diameter.
#include "FMDProcessor.h"
#include "FMDSynthetic.h"
#include "FakeRoiItem.h"
#include "lmvglobal.h"

#include <opencv2/imgproc.hpp>

#include <QSignalSpy>
#include <QtTest>

#include <random>

using namespace fmdtest;

namespace {

RoiGeometry geometry(const QRect& r)
{
    RoiGeometry g;
    g.topLeft = QPointF(r.x(), r.y());
    g.centre = QPointF(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
    g.width = r.width();
    g.height = r.height();
    return g;
}

// Grey levels drawn independently for every pixel, uniform over 0 ... 255.
cv::Mat uniformNoise(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grey(0, 255);
    cv::Mat frame = uniformFrame(width, height, 0);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            setGrey(frame, c, r, grey(rng));
    return frame;
}

// Speckle-like noise: uniform noise averaged over 7 x 7 pixels, then stretched back to 0 ... 255,
// so that blobs of several pixels look like short bright and dark bands.
cv::Mat blobNoise(int width, int height, unsigned seed)
{
    const cv::Mat noise = uniformNoise(width, height, seed);
    cv::Mat grey(height, width, CV_32F);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            grey.at<float>(r, c) = float(greyAt(noise, c, r));
    cv::Mat blurred, stretched;
    cv::blur(grey, blurred, cv::Size(7, 7));
    cv::normalize(blurred, stretched, 0, 255, cv::NORM_MINMAX);
    cv::Mat frame = uniformFrame(width, height, 0);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            setGrey(frame, c, r, int(stretched.at<float>(r, c)));
    return frame;
}

} // namespace

class TestTesmiraNothing : public QObject
{
    Q_OBJECT
private slots:
    void regionsAcrossTheSideEdges_data()
    {
        QTest::addColumn<QRect>("roi");
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("calibration");
        const int outside = DiameterRoiOutsideImage;
        QTest::newRow("100 px left of the frame") << QRect(-100, 185, 200, 110) << outside << 10.f;
        QTest::newRow("140 px left of the frame") << QRect(-140, 185, 200, 110) << outside << 10.f;
        QTest::newRow("1 px left of the frame") << QRect(-1, 185, 200, 110) << outside << 10.f;
        QTest::newRow("100 px right of the frame") << QRect(540, 185, 200, 110) << outside << 10.f;
        QTest::newRow("1 px right of the frame") << QRect(441, 185, 200, 110) << outside << 10.f;
        QTest::newRow("touching the right edge") << QRect(440, 185, 200, 110) << 0 << 10.f;
        QTest::newRow("touching the left edge") << QRect(0, 185, 200, 110) << 0 << 10.f;
        QTest::newRow("150 px left of the frame") << QRect(-150, 185, 200, 110) << outside << 10.f;
        QTest::newRow("160 px right of the frame") << QRect(600, 185, 200, 110) << outside << 10.f;
        QTest::newRow("160 px right of the frame, 20 px/mm") << QRect(600, 185, 200, 110) << outside << 20.f;
    }
    void regionsAcrossTheSideEdges()
    {
        // A tilted vessel across the whole frame. A region across the frame's left or right edge
        // is refused frame after frame (the walls it would measure are cut off where the frame
        // ends: tiny diameters, or the near wall found below the far one); one that touches an
        // edge from inside is measured, with every wall point on the frame.
        QFETCH(QRect, roi);
        QFETCH(int, code);
        QFETCH(float, calibration);
        cv::Mat buffer(480, 700, CV_8UC4); // the frame is a view: reads right of it stay in the buffer
        cv::Mat frame = buffer(cv::Rect(60, 0, 640, 480));
        Vessel v;
        v.slope = 0.05;
        drawVessel(frame, v);
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(calibration));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(roi))), 0);
        const QRect visible = roi & QRect(0, 0, 640, 480);
        for (int f = 0; f < 5; ++f) {
            FMDDiameterResults r;
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), code);
            if (code != 0) {
                QVERIFY(r.nearContour.empty());
                QVERIFY(tracker.diameterBuffer.empty());
                continue;
            }
            QCOMPARE(int(r.nearContour.size()), 20);
            QCOMPARE(int(r.farContour.size()), 20);
            for (const std::vector<cv::Point>* contour : {&r.nearContour, &r.farContour})
                for (const cv::Point& p : *contour)
                    QVERIFY2(p.x >= 0 && p.x < 640, qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));
            for (const cv::Point2f& c : {r.nearCentre, r.farCentre})
                QVERIFY2(c.x >= visible.left() - 0.5f && c.x <= visible.right() + 0.5f, qPrintable(QString::number(c.x)));
            QVERIFY2(std::fabs(r.nearCentre.y - v.nearEdge(r.nearCentre.x)) < 0.5, qPrintable(QString::number(r.nearCentre.y)));
            QVERIFY2(r.nearCentre.y < r.farCentre.y, qPrintable(QString::number(r.nearCentre.y)));
            QVERIFY2(std::fabs(r.diameterMm * 10.f - float(v.diameter)) < 0.5f, qPrintable(QString::number(r.diameterMm)));
        }
    }

    void narrowerFrameCutsTheLines()
    {
        // A run tracked near the right edge of a wide frame goes on in a narrower one that cuts
        // the region: refused, and measured again in full width frames.
        Vessel v;
        const cv::Mat wide = vesselFrame(640, 480, v);
        const cv::Mat narrow = vesselFrame(560, 480, v);
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(QRect(420, 185, 200, 110)))), 0);
        FMDDiameterResults r;
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(wide), r)), 0);
        QVERIFY(r.nearContour.back().x > 600);
        for (int f = 0; f < 3; ++f) {
            FMDDiameterResults cut;
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(narrow), cut)), int(DiameterRoiOutsideImage));
            QVERIFY(cut.nearContour.empty());
        }
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(wide), r)), 0);
        QVERIFY(std::fabs(r.diameterMm * 10.f - 40.f) < 0.5f);
    }

    void wallsOffTheFrameAreNoMeasurement()
    {
        // Lines left of every column the frame can refine: no measurement, and the next frame
        // searches the borders again.
        const cv::Mat frame = vesselFrame(640, 480, Vessel());
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(QRect(220, 185, 200, 110)))), 0);
        tracker.initBordersPending = false;
        tracker.nearLine = {{-300.f, 220.f}, {-101.f, 220.f}};
        tracker.farLine = {{-300.f, 260.f}, {-101.f, 260.f}};
        FMDDiameterResults r;
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), int(DiameterNoWalls));
        QVERIFY(r.nearContour.empty());
        QVERIFY(tracker.diameterBuffer.empty());
        QVERIFY(tracker.initBordersPending);
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), 0);
        QCOMPARE(r.nearContour.front().x, 220);
    }

    void nothingToMeasure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("roi");
        QTest::addColumn<int>("code");
        const QRect roi(220, 185, 200, 110);
        QTest::newRow("black") << "black" << roi << int(DiameterNoContrast);
        QTest::newRow("nearly black") << "nearly black" << roi << int(DiameterNoContrast);
        QTest::newRow("noise") << "noise" << roi << int(DiameterNoContrast);
        QTest::newRow("noise, largest region") << "noise" << QRect(100, 40, 400, 400) << int(DiameterNoContrast);
        QTest::newRow("grey noise") << "grey noise" << roi << int(DiameterNoContrast);
        QTest::newRow("blob noise") << "blob noise" << roi << int(DiameterNoContrast);
        // The vessel's lumen edges lie 40 px apart, but 30 rows cannot hold both walls.
        QTest::newRow("30 rows") << "vessel" << QRect(220, 225, 200, 30) << int(DiameterTooFewRows);
        QTest::newRow("30 rows inside the frame") << "vessel" << QRect(220, 450, 200, 110) << int(DiameterTooFewRows);
        QTest::newRow("45 rows") << "vessel" << QRect(220, 218, 200, 45) << int(DiameterTooFewRows);
        // Faint walls under speckle still stand out of their lumen.
        QTest::newRow("faint walls, noise 12") << "faint vessel" << roi << int(DiameterSuccess);
    }
    void nothingToMeasure()
    {
        // Frame after frame the search starts again and finds nothing: each frame publishes the
        // cleared results (no contours, null diameters), never the fallback lines.
        QFETCH(QString, kind);
        QFETCH(QRect, roi);
        QFETCH(int, code);
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(roi.x() + roi.width() / 2.0, roi.y() + roi.height() / 2.0), roi.width(), roi.height());
        processor.setDiameterRoi(makeRoiItemRef(&item));
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        for (unsigned f = 0; f < 4; ++f) {
            cv::Mat frame;
            if (kind == "black") {
                frame = uniformFrame(640, 480, 0);
            } else if (kind == "nearly black") {
                frame = uniformFrame(640, 480, 3);
                addNoise(frame, 3.0, 7u + f);
            } else if (kind == "noise") {
                frame = uniformNoise(640, 480, 11u + f);
            } else if (kind == "grey noise") {
                frame = uniformFrame(640, 480, 128);
                addNoise(frame, 40.0, 21u + f);
            } else if (kind == "blob noise") {
                frame = blobNoise(640, 480, 31u + f);
            } else {
                Vessel v;
                if (kind == "faint vessel") {
                    v.wallGrey = 100;
                    v.tissueGrey = 40;
                    v.lumenGrey = 20;
                }
                frame = vesselFrame(640, 480, v);
                if (kind == "faint vessel")
                    addNoise(frame, 12.0, 41u + f);
            }
            FMDDiameterTracker tracker = processor.diameterState();
            FMDDiameterResults r;
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), code);
            processor.onFrameReceived(frame, f, true);
            const QVariantMap map = ready.last().at(0).toMap();
            if (code == DiameterSuccess) {
                QVERIFY2(std::fabs(map.value("currDiameter").toDouble() - 4.0) < 0.2,
                         qPrintable(map.value("currDiameter").toString()));
                continue;
            }
            QCOMPARE(map.value("currDiameter").toDouble(), lmv::NullValue);
            QCOMPARE(map.value("meanDiameter").toDouble(), lmv::NullValue);
            QVERIFY(map.value("contour1").toList().isEmpty());
            QVERIFY(map.value("contour2").toList().isEmpty());
            QCOMPARE(map.value("timestamp").toDouble(), double(f));
            QVERIFY(processor.diameterState().initBordersPending);
            QVERIFY(processor.diameterState().diameterBuffer.empty());
        }
    }

    void measuringResumesWhenWallsAppear()
    {
        // Black frames before the probe finds the artery: nothing, then the walls from the
        // first frame that shows them.
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(QRect(220, 185, 200, 110)))), 0);
        FMDDiameterResults r;
        for (int f = 0; f < 3; ++f)
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(uniformFrame(640, 480, 0)), r)), int(DiameterNoContrast));
        QVERIFY(r.nearContour.empty());
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(vesselFrame(640, 480, Vessel())), r)), 0);
        QVERIFY(std::fabs(r.diameterMm - 4.f) < 0.03f);
        QCOMPARE(int(tracker.diameterBuffer.size()), 1);
    }

    void blackFramesDuringARun()
    {
        // The probe lifted off mid-run: black frames publish nothing, not the predicted lines,
        // and the walls are found again when they come back.
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(320, 240), 200, 110);
        processor.setDiameterRoi(makeRoiItemRef(&item));
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        const cv::Mat vessel = vesselFrame(640, 480, Vessel());
        const cv::Mat black = uniformFrame(640, 480, 0);
        const QVector<bool> shown{true, true, true, false, false, true, true};
        for (int f = 0; f < shown.size(); ++f) {
            processor.onFrameReceived(shown[f] ? vessel : black, f, true);
            const double d = ready.last().at(0).toMap().value("currDiameter").toDouble();
            if (shown[f])
                QVERIFY2(std::fabs(d - 4.0) < 0.03, qPrintable(QString("frame %1: %2").arg(f).arg(d)));
            else
                QCOMPARE(d, lmv::NullValue);
        }
        // The running mean holds the measured frames only.
        QCOMPARE(int(processor.diameterState().diameterBuffer.size()), 5);
    }

    void noiseAndBlackFramesDuringARun()
    {
        // Noise and black frames inside a clip of an artery: each of them is not measured (null
        // diameters, no contours), whatever the frames before found; the running mean holds the
        // artery's frames only, and the artery is measured again when it comes back.
        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(320, 240), 200, 110);
        processor.setDiameterRoi(makeRoiItemRef(&item));
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        const cv::Mat vessel = vesselFrame(640, 480, Vessel());
        const QString clip = "VVVNNNBNGSVVNVV"; // vessel, noise, black, grey noise, speckle
        int measured = 0;
        for (int f = 0; f < clip.size(); ++f) {
            cv::Mat frame;
            switch (clip[f].toLatin1()) {
            case 'V': frame = vessel; break;
            case 'N': frame = uniformNoise(640, 480, 100u + unsigned(f)); break;
            case 'B': frame = uniformFrame(640, 480, 0); break;
            case 'G':
                frame = uniformFrame(640, 480, 128);
                addNoise(frame, 40.0, 200u + unsigned(f));
                break;
            default: frame = blobNoise(640, 480, 300u + unsigned(f)); break;
            }
            processor.onFrameReceived(frame, f, true);
            const QVariantMap map = ready.last().at(0).toMap();
            const double d = map.value("currDiameter").toDouble();
            const QString at = QString("frame %1 (%2): %3").arg(f).arg(clip[f]).arg(d);
            if (clip[f] == 'V') {
                ++measured;
                QVERIFY2(std::fabs(d - 4.0) < 0.03, qPrintable(at));
                QVERIFY2(std::fabs(map.value("meanDiameter").toDouble() - 4.0) < 0.03, qPrintable(at));
                continue;
            }
            QVERIFY2(d == lmv::NullValue, qPrintable(at));
            QCOMPARE(map.value("meanDiameter").toDouble(), lmv::NullValue);
            QVERIFY(map.value("contour1").toList().isEmpty());
        }
        QCOMPARE(int(processor.diameterState().diameterBuffer.size()), measured);
    }

    void noiseFramesAfterTheWallsWereFound()
    {
        // Sixty noise frames, each measured with the lines the artery left: none of them measured.
        const cv::Mat vessel = vesselFrame(640, 480, Vessel());
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(QRect(220, 185, 200, 110)))), 0);
        FMDDiameterResults r;
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(vessel), r)), 0);
        const FMDDiameterTracker afterVessel = tracker;
        int measured = 0;
        for (unsigned f = 0; f < 60; ++f) {
            tracker = afterVessel;
            if (tracker.computeDiameter(cvMatToImageARGB(uniformNoise(640, 480, 500u + f)), r) == DiameterSuccess)
                ++measured;
        }
        QCOMPARE(measured, 0);
    }

    void regionEdgeThroughAWall_data()
    {
        // The vessel's walls: near wall rows 206 ... 219 above the lumen edge at 220, far wall rows
        // 260 ... 273 below the lumen edge at 260.
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom"); // last row inside + 1
        QTest::addColumn<int>("code");
        QTest::newRow("walls inside") << 185 << 295 << int(DiameterSuccess);
        QTest::newRow("both wall bands inside") << 203 << 277 << int(DiameterSuccess);
        QTest::newRow("bottom 3 rows into the far wall") << 185 << 263 << int(DiameterRoiCutsWall);
        QTest::newRow("bottom 7 rows into the far wall") << 185 << 267 << int(DiameterRoiCutsWall);
        QTest::newRow("top 3 rows into the near wall") << 217 << 295 << int(DiameterRoiCutsWall);
        QTest::newRow("top 7 rows into the near wall") << 213 << 295 << int(DiameterRoiCutsWall);
    }
    void regionEdgeThroughAWall()
    {
        // A region whose top or bottom edge runs through a wall finds it on its border: no frame
        // is measured, and the processor says so once (not on every frame) until the region is
        // moved off the wall.
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(int, code);
        const cv::Mat frame = vesselFrame(640, 480, Vessel());
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        QCOMPARE(int(tracker.setDiameterAlgoROI(geometry(QRect(220, top, 200, bottom - top)))), 0);
        FMDDiameterResults r;
        for (int f = 0; f < 3; ++f)
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), code);
        if (code == DiameterSuccess) {
            QVERIFY(std::fabs(r.diameterMm - 4.f) < 0.03f);
            return;
        }
        QVERIFY(r.nearContour.empty());
        QVERIFY(tracker.diameterBuffer.empty());

        FMDProcessor processor;
        processor.setDiameterCalibration(10.f);
        FakeRoiItem item(QPointF(320, (top + bottom) / 2.0), 200, bottom - top);
        QSignalSpy cuts(&processor, &FMDProcessor::roiCutsWallChanged);
        QSignalSpy ready(&processor, &FMDProcessor::diameterReady);
        processor.setDiameterRoi(makeRoiItemRef(&item));
        for (int f = 0; f < 4; ++f)
            processor.onFrameReceived(frame, f, true);
        QCOMPARE(ready.last().at(0).toMap().value("currDiameter").toDouble(), lmv::NullValue);
        QCOMPARE(cuts.count(), 1);
        QCOMPARE(cuts.at(0).at(0).toBool(), true);
        FakeRoiItem inside(QPointF(320, 240), 200, 110);
        processor.setDiameterRoi(makeRoiItemRef(&inside));
        processor.onFrameReceived(frame, 4, true);
        QCOMPARE(cuts.count(), 2);
        QCOMPARE(cuts.at(1).at(0).toBool(), false);
        QVERIFY(std::fabs(ready.last().at(0).toMap().value("currDiameter").toDouble() - 4.0) < 0.03);
    }

    void rowsTwoWallsAndALumenNeed_data()
    {
        // Twice the refinement window: 46 rows up to 10 px/mm, 62 at 13.5 px/mm; at 100 px/mm
        // (a 1 mm region) nothing fits.
        QTest::addColumn<float>("calibration");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("code");
        QTest::newRow("10 px/mm, 45 rows") << 10.f << 45 << int(DiameterTooFewRows);
        QTest::newRow("10 px/mm, 46 rows") << 10.f << 46 << 0;
        QTest::newRow("3 px/mm, 46 rows") << 3.f << 46 << 0;
        QTest::newRow("13.5 px/mm, 61 rows") << 13.5f << 61 << int(DiameterTooFewRows);
        QTest::newRow("13.5 px/mm, 62 rows") << 13.5f << 62 << 0;
        QTest::newRow("100 px/mm, 400 rows") << 100.f << 400 << int(DiameterTooFewRows);
    }
    void rowsTwoWallsAndALumenNeed()
    {
        QFETCH(float, calibration);
        QFETCH(int, rows);
        QFETCH(int, code);
        // A uniform grey region: no pairs, so the lines start 10 px inside it when it is high enough.
        const cv::Mat frame = uniformFrame(640, 480, 90);
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(calibration));
        tracker.diameterRoi = {100, 20, 200, rows};
        FMDDiameterResults r;
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), r)), code);
        QCOMPARE(tracker.initBordersPending, code != 0);
    }
};

QTEST_GUILESS_MAIN(TestTesmiraNothing)
#include "tst_tesmira_nothing.moc"
