// The carotid plug-in's per-frame processing: a synthetic clip through both frame entries, with
// the distension pairs it must report; and frames from a worker thread while the GUI thread
// changes what they are measured with.

#include "CarotidClip.h"
#include "LMVOrvella.h"
#include "ROI_Rectangle.h"

#include <QSignalSpy>
#include <QtTest>

#include <opencv2/core.hpp>

#include <atomic>
#include <thread>

namespace {

struct Pair {
    int frame;
    double timeLocalMin, localMin, timeLocalMax, localMax;
};

// Feeds the clip and returns the frames whose map reported a distension pair.
struct ClipRun {
    std::vector<Pair> pairs;
    std::vector<float> diameters;
    int maps = 0;
};

void prepare(LMVOrvella& plugin, ROI_Rectangle& roi)
{
    roi.setSize(QSizeF(clip::Width, clip::Height));
    roi.setData(QPointF(clip::RoiCentreX, clip::RoiCentreY), QPointF(clip::RoiWidth, clip::RoiHeight), 0.0);
    plugin.resetProcessing(plugin.modalityCarotidCineloop());
    roi.setData(QPointF(clip::RoiCentreX, clip::RoiCentreY), QPointF(clip::RoiWidth, clip::RoiHeight), 0.0);
    plugin.setDiameterCalibration(clip::Calibration);
    plugin.setFps(clip::Fps);
    plugin.setDiameterRoi(&roi);
}

ClipRun runClip(bool asVideoFrames)
{
    LMVOrvella plugin;
    ROI_Rectangle roi;
    prepare(plugin, roi);
    ClipRun run;
    int frame = -1;
    QObject::connect(&plugin, &LMVOrvella::diameterReady, [&](const QVariantMap& map) {
        if (frame < 0)
            return;
        ++run.maps;
        run.diameters.push_back(map.value("diameter").toFloat());
        if (map.value("distensibilityAvailable").toBool())
            run.pairs.push_back({frame, map.value("timeLocalMin").toDouble(), map.value("localMin").toDouble(),
                                 map.value("timeLocalMax").toDouble(), map.value("localMax").toDouble()});
    });
    for (frame = 0; frame < clip::Frames; ++frame) {
        const QImage image = clip::frameImage(frame);
        const double t = frame / clip::Fps;
        if (asVideoFrames) {
            QtAV::VideoFrame vf(image);
            vf.setTimestamp(t);
            plugin.onFrameReceived(vf);
        } else {
            const cv::Mat mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                              size_t(image.bytesPerLine()));
            plugin.onFrameReceived(mat, t, true);
        }
    }
    return run;
}

// The clip's drawn diameters through the same smoothing as video frames (the first six frames
// unsmoothed), then through the distension window: what the plug-in must report.
std::vector<Pair> referencePairs()
{
    CarotidDistension reference;
    reference.algoDistensioInit(clip::Fps);
    std::vector<float> buffer;
    std::vector<Pair> pairs;
    for (int frame = 0; frame < clip::Frames; ++frame) {
        buffer.push_back(clip::drawnDiameterMm(frame));
        if (buffer.size() > size_t(CarotidWallDetection::DiameterTaps))
            buffer.erase(buffer.begin());
        const bool full = buffer.size() == size_t(CarotidWallDetection::DiameterTaps);
        const float d = full ? CarotidWallDetection::diameterFir(buffer) : buffer.back();
        reference.algoDistensionProcess(d, float(frame / clip::Fps));
        const DistensionPeak& p = reference.distensionPeak;
        if (p.available)
            pairs.push_back({frame, p.timeLocalMin, p.localMin, p.timeLocalMax, p.localMax});
    }
    return pairs;
}

} // namespace

class TestOrvellaFrames : public QObject {
    Q_OBJECT

private slots:
    void distensionClip_data();
    void distensionClip();
    void singleImageModeHasNoDistension();
    void automaticPlacementOnTheGuiThread_data();
    void automaticPlacementOnTheGuiThread();
    void workerFramesWhileGuiChangesParameters();
};

void TestOrvellaFrames::distensionClip_data()
{
    QTest::addColumn<bool>("videoFrames");
    QTest::newRow("player frames") << true;
    QTest::newRow("camera matrices") << false;
}

void TestOrvellaFrames::distensionClip()
{
    QFETCH(bool, videoFrames);
    const ClipRun run = runClip(videoFrames);
    QCOMPARE(run.maps, clip::Frames);

    std::vector<int> frames;
    for (const Pair& p : run.pairs)
        frames.push_back(p.frame);
    QCOMPARE(frames, (std::vector<int>{11, 38, 63, 88, 113}));

    const std::vector<Pair> reference = referencePairs();
    QCOMPARE(reference.size(), run.pairs.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        const Pair& got = run.pairs[i];
        const Pair& want = reference[i];
        QCOMPARE(got.frame, want.frame);
        QCOMPARE(got.timeLocalMin, want.timeLocalMin);
        QCOMPARE(got.timeLocalMax, want.timeLocalMax);
        // The walls are found to a few hundredths of a pixel.
        QVERIFY2(std::fabs(got.localMin - want.localMin) < 0.01, qPrintable(QString::number(got.localMin)));
        QVERIFY2(std::fabs(got.localMax - want.localMax) < 0.01, qPrintable(QString::number(got.localMax)));
        const double distension = got.localMax - got.localMin;
        QVERIFY2(std::fabs(distension - (want.localMax - want.localMin)) < 0.01,
                 qPrintable(QString::number(distension)));
        QVERIFY(distension > 0.35); // 4 px at 10 px/mm, less what the smoothing takes off
    }
}

void TestOrvellaFrames::singleImageModeHasNoDistension()
{
    LMVOrvella plugin;
    ROI_Rectangle roi;
    prepare(plugin, roi);
    plugin.resetProcessing(plugin.documentTypeCarotidImage());
    roi.setData(QPointF(clip::RoiCentreX, clip::RoiCentreY), QPointF(clip::RoiWidth, clip::RoiHeight), 0.0);
    plugin.setDiameterCalibration(clip::Calibration);
    plugin.setFps(clip::Fps);
    plugin.setDiameterRoi(&roi);
    QVERIFY(plugin.isSingleImageMode());
    QSignalSpy spy(&plugin, &LMVOrvella::diameterReady);
    for (int frame = 0; frame < 40; ++frame) {
        QtAV::VideoFrame vf(clip::frameImage(frame));
        vf.setTimestamp(frame / clip::Fps);
        plugin.onFrameReceived(vf);
    }
    QCOMPARE(spy.count(), 40);
    for (int frame = 0; frame < 40; ++frame) {
        const QVariantMap map = spy.at(frame).at(0).toMap();
        QVERIFY(map.value("isValidFrame").toBool());
        QVERIFY(!map.value("distensibilityAvailable").toBool());
        // Not smoothed: the drawn diameter of that very frame.
        QVERIFY(std::fabs(map.value("diameter").toFloat() - clip::drawnDiameterMm(frame)) < 0.01f);
    }
    QVERIFY(plugin.distensionState().distensionValues.empty());
}

void TestOrvellaFrames::automaticPlacementOnTheGuiThread_data()
{
    QTest::addColumn<bool>("walls");
    QTest::newRow("walls found") << true;
    QTest::newRow("no wall") << false;
}

// Automatic placement asked for before any frame: the next frame, delivered by a worker thread,
// places the ROI; the item moves only once the GUI thread's events run.
void TestOrvellaFrames::automaticPlacementOnTheGuiThread()
{
    QFETCH(bool, walls);
    LMVOrvella plugin;
    ROI_Rectangle roi;
    roi.setSize(QSizeF(clip::Width, 400));
    plugin.resetProcessing(plugin.modalityCarotidCineloop());
    const QPointF start(clip::RoiCentreX, 140);
    roi.setData(start, QPointF(clip::RoiWidth, clip::RoiHeight), 0.0);
    plugin.setDiameterCalibration(clip::Calibration);
    plugin.setFps(clip::Fps);
    plugin.autoSetDiameterROI(&roi);
    QCOMPARE(roi.roiPosition(), start); // no frame yet: nothing placed

    QImage image = clip::frameImage(0);
    if (!walls)
        image.fill(QColor(90, 90, 90));
    QSignalSpy spy(&plugin, &LMVOrvella::diameterReady);
    std::thread worker([&]() {
        QtAV::VideoFrame vf(image);
        vf.setTimestamp(0.0);
        plugin.onFrameReceived(vf);
    });
    worker.join();
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).toMap().value("isValidFrame").toBool());
    QCOMPARE(roi.roiPosition(), start);

    if (walls) {
        // Centred on the middle of the lumen and turned along the far wall.
        QTRY_VERIFY(roi.roiPosition() != start);
        QCOMPARE(roi.roiPosition().x(), start.x());
        QVERIFY2(std::fabs(roi.roiPosition().y() - (clip::FarMA + clip::NearMAAtRest) / 2) < 1.5,
                 qPrintable(QString::number(roi.roiPosition().y())));
        QVERIFY2(std::fabs(roi.roiRotation() - std::atan(clip::Slope) * 180 / M_PI) < 0.2,
                 qPrintable(QString::number(roi.roiRotation())));
    } else {
        // Once down by a fifth of its height to look for the far wall, not turned.
        QTRY_COMPARE(roi.roiPosition(), start + QPointF(0, 0.2 * clip::RoiHeight));
        QCOMPARE(roi.roiRotation(), 0.0);
    }
    // The next frame is measured where the item now is.
    spy.clear();
    QtAV::VideoFrame vf(image);
    vf.setTimestamp(0.04);
    plugin.onFrameReceived(vf);
    QCOMPARE(spy.count(), 1);
    const QVariantMap map = spy.at(0).at(0).toMap();
    if (walls)
        QVERIFY(std::fabs(map.value("diameter").toFloat() - clip::drawnDiameterMm(0)) < 0.01f);
    else
        QCOMPARE(map.value("diameter").toFloat(), OrvellaNull);
}

// Frames arrive on a worker thread, as from the player, while the GUI thread moves the ROI,
// changes calibration, threshold and frame rate and asks for automatic placement. Nothing may
// crash or deadlock (run under the thread sanitizer in CI), every frame gives one map, and the
// ROI item is only ever touched on the GUI thread.
void TestOrvellaFrames::workerFramesWhileGuiChangesParameters()
{
    LMVOrvella plugin;
    ROI_Rectangle roi;
    prepare(plugin, roi);

    std::vector<QImage> images;
    for (int frame = 0; frame < 8; ++frame)
        images.push_back(clip::frameImage(frame));

    std::atomic<int> maps{0};
    std::atomic<bool> itemTouchedOffGui{false};
    QThread* gui = QThread::currentThread();
    connect(&plugin, &LMVOrvella::diameterReady, &plugin, [&](const QVariantMap&) { ++maps; }, Qt::DirectConnection);
    connect(&roi, &AbstractROI::roiChanged, &roi, [&]() {
        if (QThread::currentThread() != gui)
            itemTouchedOffGui = true;
    }, Qt::DirectConnection);

    constexpr int Frames = 400;
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        for (int i = 0; i < Frames; ++i) {
            const QImage& image = images[size_t(i) % images.size()];
            if (i % 2) {
                QtAV::VideoFrame vf(image);
                vf.setTimestamp(i / clip::Fps);
                plugin.onFrameReceived(vf);
            } else {
                const cv::Mat mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                                  size_t(image.bytesPerLine()));
                plugin.onFrameReceived(mat, i / clip::Fps, i % 7 != 0);
            }
        }
        done = true;
    });

    int commands = 0;
    while (!done) {
        switch (commands % 6) {
        case 0:
            roi.setRoiPosition(QPointF(clip::RoiCentreX + (commands % 5), clip::RoiCentreY + (commands % 3)));
            plugin.setDiameterRoi();
            break;
        case 1:
            plugin.setDiameterCalibration(9.f + float(commands % 3));
            break;
        case 2:
            plugin.setImtThreshold(30 + commands % 40);
            break;
        case 3:
            plugin.autoSetDiameterROI(&roi);
            break;
        case 4:
            plugin.setFps(commands % 2 ? 25.0 : 30.0);
            break;
        case 5:
            plugin.reinitDiameter();
            break;
        }
        ++commands;
        QCoreApplication::processEvents();
    }
    worker.join();
    QCoreApplication::processEvents(); // the placements still queued for the item
    QVERIFY(commands > 0);
    QVERIFY(!itemTouchedOffGui);
    // One map per frame and per measuring command (restartDiameter is the only one that does not
    // measure, and it is not used here).
    QCOMPARE(maps.load(), Frames + commands);
}

QTEST_MAIN(TestOrvellaFrames)
#include "tst_orvella_frames.moc"
