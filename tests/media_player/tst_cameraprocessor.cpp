// Live camera capture with injected frames: a camera stand-in presents frames the test makes to
// the processor's surface. The frame clock, conversion (pixel formats, scan direction, crop,
// aspect fit), preview adjustments, discarded frames, recorded time with an MP4 read back, the
// capture format chosen from the camera's lists, and the hand-off on the worker thread.
#include <QtTest>
#include <QAbstractVideoSurface>
#include <QPainter>
#include <QVideoSurfaceFormat>

#include "../media/MediaProbe.h"
#include "CameraProcessor.h"
#include "FakeModule.h"
#include "FrameClock.h"
#include "LiveCamera.h"

namespace {

// Stands in for the hardware: it stores what the processor hands over and counts starts and stops,
// and produces no frames itself. The lists are empty unless a test fills them, which is how a
// camera that reports no sizes or rates is played.
class FakeCamera : public LiveCamera
{
public:
    // Set by the processor through setViewfinder() and not owned here. Rig::push() dereferences it
    // without a check, so the processor must have opened the camera before the first push.
    QAbstractVideoSurface *surface = nullptr;
    QList<QSize> resolutions;
    QList<QCamera::FrameRateRange> ranges;
    QCameraViewfinderSettings settings;
    int starts = 0, stops = 0;

    void setViewfinder(QAbstractVideoSurface *s) override { surface = s; }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    QList<QSize> supportedViewfinderResolutions() const override { return resolutions; }
    // The size argument is ignored: every resolution offers the same ranges.
    QList<QCamera::FrameRateRange> supportedViewfinderFrameRateRanges(const QSize &) const override { return ranges; }
    QCameraViewfinderSettings viewfinderSettings() const override { return settings; }
    void setViewfinderSettings(const QCameraViewfinderSettings &s) override { settings = s; }
};

// The next camera the processor opens; the test keeps a pointer to it.
FakeCamera *g_next = nullptr;
FakeCamera *g_opened = nullptr;

// The factory hands out g_next once and clears it, passing ownership to the caller. A further open
// without a new g_next gets nullptr, which the processor sees as no camera.
void installFakeFactory()
{
    LiveCamera::setFactory([](const QString &) -> std::unique_ptr<LiveCamera> {
        if (!g_next)
            return nullptr;
        g_opened = g_next;
        g_next = nullptr;
        return std::unique_ptr<LiveCamera>(g_opened);
    });
}

// A camera processor on a fake camera, started as QML would start it.
struct Rig
{
    // The order matters. The camera is put in g_next before the processor can ask for one, the
    // clock source is in place before any frame, and configure runs before componentComplete(), so
    // the settings are known when the capture format is chosen. Because g_next is used up by each
    // open, several rigs can live in one test, each with its own camera.
    explicit Rig(std::function<void(CameraProcessor &, FakeCamera &)> configure = {})
    {
        g_next = new FakeCamera;
        camera = g_next;
        proc.reset(new CameraProcessor);
        // The lambda reads elapsed through this, so the Rig must stay at its address; the
        // QScopedPointer member already rules out copying.
        proc->setClockSource([this] { return elapsed; });
        if (configure)
            configure(*proc, *camera);
        proc->componentComplete();
    }
    // Presents an image as a frame of its format; the clock moves on one period of the source
    // (40 ms: 25 fps).
    bool push(const QImage &image, QVideoSurfaceFormat::Direction direction = QVideoSurfaceFormat::TopToBottom)
    {
        return push(QVideoFrame(image), direction);
    }
    // The clock moves before the frame is presented, so the first frame arrives at 40 ms, not 0.
    // The time moves on even when the frame is then refused. The result is what present()
    // returned: false means the processor did not take the frame.
    bool push(const QVideoFrame &frame, QVideoSurfaceFormat::Direction direction = QVideoSurfaceFormat::TopToBottom)
    {
        elapsed += step;
        QVideoSurfaceFormat format(frame.size(), frame.pixelFormat());
        format.setScanLineDirection(direction);
        // The surface must be started with the format of the frames it gets. A change of size,
        // pixel format or scan direction restarts it, as a real camera would when it switches
        // mode.
        if (camera->surface->surfaceFormat() != format) {
            camera->surface->stop();
            if (!camera->surface->start(format))
                qWarning() << "surface refused" << format;
        }
        return camera->surface->present(frame);
    }
    // The last analysed frame at full size, or an empty Mat when there is none. The Mat built on
    // the QImage only borrows its pixels, so clone() is needed before img goes out of scope. On a
    // little-endian machine the four channels come out as blue, green, red, alpha.
    cv::Mat last()
    {
        const QImage img = proc->getLastImage(false).value<QImage>();
        return img.isNull() ? cv::Mat() : cv::Mat(img.height(), img.width(), CV_8UC4, const_cast<uchar *>(img.constBits()), size_t(img.bytesPerLine())).clone();
    }

    // Owned by the processor through the factory's unique_ptr; this is a plain look-in and must
    // not be deleted here.
    FakeCamera *camera;
    QScopedPointer<CameraProcessor> proc;
    double elapsed = 0;
    // Milliseconds between two pushes; a test may change it after construction to play a faster or
    // slower source.
    double step = 40;
};

// Gives each pixel its own colour up to 4096x4096, so a shifted crop or a flipped row shows in an
// exact comparison. Red and green hold the low parts of x and y, blue the high parts: at (300,
// 260) red is 44, green 4 and blue 1 * 16 + 1 = 17.
QImage patterned(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(x % 256, y % 256, (x / 256) * 16 + y / 256, 255);
    }
    return img;
}

// Opaque grey of one value, 0 to 255. Scaling a flat picture leaves the value as it is, so these
// frames suit tests of size, time and brightness.
QImage uniform(int w, int h, int v)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(qRgba(v, v, v, 255));
    return img;
}

} // namespace

// Qt Test runs the slots in the order declared. A slot with a _data partner runs once for each row
// that partner adds, and the columns are fetched by name and exact type.
class TestCameraProcessor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void frameClock_data();
    void frameClock();
    void chooseCamera_data();
    void chooseCamera();
    void noCameraStartsNothing();
    void captureFormat_data();
    void captureFormat();
    void firstFrameSetsRate();
    void sourceWithoutRateIsRecorded_data();
    void sourceWithoutRateIsRecorded();
    void crop_data();
    void crop();
    void aspectFit_data();
    void aspectFit();
    void pixelFormats_data();
    void pixelFormats();
    void nv12Frame();
    void previewAdjustments_data();
    void previewAdjustments();
    void discardedFrames();
    void recordedTimeAndFile();
    void destroyedWhileRecordingLeavesPlayableFile();
    void moduleOnWorkerThread();

private:
    // Holds the recorded files and removes them with the test object. The recordings share it, so
    // each needs a file name of its own.
    QTemporaryDir m_dir;
};

// Runs once before the other slots; the factory installed here stays in force for all of them.
void TestCameraProcessor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    installFakeFactory();
}

// Arrival times and expected clock values are in milliseconds. At 25 fps one period is 40 ms. In
// the slow camera row the seventh tick would give 280 against an arrival of 350, a drift of 70, so
// the clock goes to 320; at the sixth, 300 - 240 = 60 is still let pass.
void TestCameraProcessor::frameClock_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<QList<double>>("arrivals");
    QTest::addColumn<QList<double>>("clock");
    QTest::newRow("on time") << 25.0 << QList<double>{40, 80, 120} << QList<double>{40, 80, 120};
    // 50 ms frames: the drift grows by 10 ms a frame; past 64 ms it jumps one period.
    QTest::newRow("slow camera") << 25.0 << QList<double>{50, 100, 150, 200, 250, 300, 350, 400}
                                 << QList<double>{40, 80, 120, 160, 200, 240, 320, 360};
    // The second tick would stand at 80 with an arrival of 0, so the clock falls back to the
    // arrival time. The value can therefore go backwards.
    QTest::newRow("burst ahead of the wall clock") << 25.0 << QList<double>{0, 0, 0, 0} << QList<double>{40, 0, 40, 0};
    // After 40 the next period would be 80, far behind 1000: the clock takes the arrival time at
    // once instead of catching up period by period.
    QTest::newRow("long gap") << 25.0 << QList<double>{40, 1000} << QList<double>{40, 1000};
    QTest::newRow("rate not known yet") << 0.0 << QList<double>{40, 80} << QList<double>{0, 0};
}

void TestCameraProcessor::frameClock()
{
    QFETCH(double, fps);
    QFETCH(QList<double>, arrivals);
    QFETCH(QList<double>, clock);
    // One clock takes all arrivals of a row, because each result depends on the drift left by the
    // ticks before it.
    FrameClock c;
    QList<double> got;
    for (double t : arrivals)
        got << c.tick(t, fps);
    QCOMPARE(got, clock);
}

void TestCameraProcessor::chooseCamera_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("index");
    QTest::newRow("no camera") << QStringList{} << "/dev/video0" << -1;
    QTest::newRow("named") << QStringList{"/dev/video0", "/dev/video2"} << "/dev/video2" << 1;
    // With duplicates the highest index wins: 2, not 0.
    QTest::newRow("last of the same name") << QStringList{"/dev/video2", "/dev/video0", "/dev/video2"} << "/dev/video2" << 2;
    QTest::newRow("unknown name: the first") << QStringList{"/dev/video0", "/dev/video2"} << "/dev/video9" << 0;
    QTest::newRow("empty name: the first") << QStringList{"/dev/video4"} << "" << 0;
}

void TestCameraProcessor::chooseCamera()
{
    QFETCH(QStringList, names);
    QFETCH(QString, wanted);
    QFETCH(int, index);
    // The :: is needed: inside the class the plain name finds this test slot instead of the free
    // function.
    QCOMPARE(::chooseCamera(names, wanted), index);
}

// Works without a Rig, which would supply a camera. With g_next null the factory returns nullptr,
// and componentComplete() has to cope with that.
void TestCameraProcessor::noCameraStartsNothing()
{
    g_next = nullptr;
    CameraProcessor proc;
    proc.componentComplete();
    QVERIFY(!proc.isRunning());
    QVERIFY(!proc.camera());
}

void TestCameraProcessor::captureFormat_data()
{
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QSize>("desired");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("alreadyResized");
    QTest::addColumn<QSize>("cameraSize");
    QTest::addColumn<double>("cameraMin");
    QTest::addColumn<double>("cameraMax");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<double>("encoderRate");

    // Closest size (sum of differences) and the range whose maximum is closest to the rate.
    QTest::newRow("closest listed size and rate") << true << QSize(810, 590) << 25.0 << false << QSize(800, 600)
                                                   << 24.0 << 25.0 << QSize(800, 600) << 0.0;
    // With a desired size of -1 x -1 the camera settings stay untouched: an invalid size and rates
    // of 0. As the frames count as already resized, the forced size becomes the target and the
    // device's rate is known before any frame.
    QTest::newRow("device default, already resized") << true << QSize(-1, -1) << 30.0 << true << QSize()
                                                      << 0.0 << 0.0 << QSize(750, 600) << 30.0;
    // Same device without the resized flag: the forced 800x600 is not used, the target is 400x300,
    // and the rate stays 0 at this point.
    QTest::newRow("device default") << true << QSize(-1, -1) << 30.0 << false << QSize() << 0.0 << 0.0
                                    << QSize(400, 300) << 0.0;
    // The camera is asked for 720x576 although its list lacks that size, and the target is the
    // forced 800x600, a different shape.
    QTest::newRow("forced size, aspect not kept") << false << QSize(720, 576) << 25.0 << true << QSize(720, 576)
                                                  << 0.0 << 0.0 << QSize(800, 600) << 25.0;
}

void TestCameraProcessor::captureFormat()
{
    QFETCH(bool, keepAspect);
    QFETCH(QSize, desired);
    QFETCH(double, rate);
    QFETCH(bool, alreadyResized);
    QFETCH(QSize, cameraSize);
    QFETCH(double, cameraMin);
    QFETCH(double, cameraMax);
    QFETCH(QSize, target);
    QFETCH(double, encoderRate);
    Rig rig([&](CameraProcessor &p, FakeCamera &c) {
        // For the wanted 810x590 the sums of differences are 170 + 110 = 280, 10 + 10 = 20 and 470
        // + 130 = 600, so 800x600 is taken.
        c.resolutions = {QSize(640, 480), QSize(800, 600), QSize(1280, 720)};
        // Listed out of order on purpose of the choice: for 25 fps the maxima 15, 30 and 25 are
        // compared, and the last range, 24 to 25, matches exactly.
        c.ranges = {{5, 15}, {30, 30}, {24, 25}};
        p.setKeepAspectRatio(keepAspect);
        p.setGrabberFrameSize(desired);
        p.setGrabberFrameRate(rate);
        p.setGrabberAlreadyResized(alreadyResized);
        // Gives 750x600 for the already resized row that keeps the aspect and 800x600 for the
        // others, so the expected target shows whether the forced size was used.
        p.setGrabberForcedFrameSize(QSize(alreadyResized && keepAspect ? 750 : 800, 600));
    });
    QVERIFY(rig.proc->isRunning());
    QCOMPARE(rig.camera->starts, 1);
    QCOMPARE(rig.camera->settings.resolution(), cameraSize);
    QCOMPARE(rig.camera->settings.minimumFrameRate(), cameraMin);
    QCOMPARE(rig.camera->settings.maximumFrameRate(), cameraMax);
    QCOMPARE(rig.proc->desiredVideoResolution(), target);
    QCOMPARE(rig.proc->frameRate(), encoderRate);
}

// Covers three sources of the rate: the maximum of a range, a camera with one fixed rate, and the
// device's rate when the camera reports none. In the first case it is 0 until a frame arrives.
void TestCameraProcessor::firstFrameSetsRate()
{
    Rig rig([](CameraProcessor &p, FakeCamera &c) {
        c.resolutions = {QSize(800, 600)};
        c.ranges = {{15, 30}};
        p.setGrabberFrameSize(QSize(800, 600));
        p.setGrabberFrameRate(30);
    });
    QCOMPARE(rig.proc->frameRate(), 0.0);
    QSignalSpy rate(rig.proc.data(), &CameraProcessor::frameRateChanged);
    // Must come before the push that logs it. A message announced this way and not logged fails
    // the test.
    QTest::ignoreMessage(QtWarningMsg, "warning! values of minimum and maximum camera framerate are different! (min=15, max=30)");
    QVERIFY(rig.push(uniform(800, 600, 10)));
    QCOMPARE(rig.proc->frameRate(), 30.0);
    QCOMPARE(rate.count(), 1);
    QCOMPARE(rate.first().at(0).toDouble(), 30.0);

    // A camera of one fixed rate gives that rate.
    Rig fixed([](CameraProcessor &p, FakeCamera &c) {
        c.resolutions = {QSize(800, 600)};
        c.ranges = {{25, 25}};
        p.setGrabberFrameSize(QSize(800, 600));
    });
    QVERIFY(fixed.push(uniform(800, 600, 10)));
    QCOMPARE(fixed.proc->frameRate(), 25.0);

    // A device of unknown size leaves the camera in its own mode, which reports no rate: the
    // device's rate is recorded.
    Rig ownMode([](CameraProcessor &p, FakeCamera &) { p.setGrabberFrameRate(25); });
    QVERIFY(ownMode.push(uniform(640, 480, 10)));
    QCOMPARE(ownMode.proc->frameRate(), 25.0);
}

// The size implies the rate: 720x576 gives 25, 720x480 gives 29.97, other sizes here 30. The
// periods differ from that rate in two rows to show that the length follows the source, not the
// frame count: 20 frames at 100 ms still make two seconds.
void TestCameraProcessor::sourceWithoutRateIsRecorded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("periodMs"); // how often the source really delivers
    QTest::addColumn<double>("expectedRate");
    QTest::newRow("any size, 25 fps source") << QSize(640, 480) << 40.0 << 30.0;
    QTest::newRow("any size, 10 fps source") << QSize(640, 480) << 100.0 << 30.0;
    QTest::newRow("PAL grabber") << QSize(720, 576) << 40.0 << 25.0;
    QTest::newRow("NTSC grabber") << QSize(720, 480) << 33.3667 << 29.97;
}

// A camera and device that report no frame rate (the camera left in its own mode, no rate from
// the device): the recording is made at the rate the size implies and lasts as long as it did.
void TestCameraProcessor::sourceWithoutRateIsRecorded()
{
    QFETCH(QSize, size);
    QFETCH(double, periodMs);
    QFETCH(double, expectedRate);
    // The row's name goes into the file name, with spaces turned into underscores, so no two rows
    // write the same file.
    const QString file = m_dir.filePath(QStringLiteral("norate_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
    Rig rig([&](CameraProcessor &p, FakeCamera &) { p.setOutput(QUrl::fromLocalFile(file)); });
    rig.step = periodMs;
    QSignalSpy failed(rig.proc.data(), &CameraProcessor::recordingFailed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The camera reports no frame rate: recording at "));
    const QImage img = patterned(size.width(), size.height());
    // This frame comes before the encoder is set up, since the rate is settled by the first frame.
    // It is not recorded and does not count in the probe below.
    QVERIFY(rig.push(img));
    QCOMPARE(rig.proc->frameRate(), expectedRate);
    rig.proc->initializeEncoder();
    rig.proc->setRecording(true);
    // 50 frames at 40 ms, 20 at 100 ms and 60 at 33.3667 ms (2000 / 33.3667 = 59.94, rounded).
    const int frames = int(std::lround(2000 / periodMs)); // two seconds
    for (int i = 0; i < frames; ++i)
        QVERIFY(rig.push(img));
    // The recorded time keeps to the wall clock, in whole periods of the rate it records at.
    QVERIFY2(std::fabs(rig.proc->frameTime() - frames * periodMs / 1000) <= 1.6 / expectedRate,
             qPrintable(QString::number(rig.proc->frameTime())));
    rig.proc->stopRecording();

    VideoProbe probe;
    // The probe is repeated inside the condition until the file can be read, for up to ten
    // seconds, because it need not be finished when stopRecording() returns.
    QTRY_VERIFY_WITH_TIMEOUT((probe = probeVideo(file)).ok, 10000);
    // Every pushed frame is in the file once: a source slower or faster than the recording rate
    // leads to neither repeated nor dropped frames.
    QCOMPARE(probe.frames, frames);
    QVERIFY2(std::fabs(probe.seconds - 2.0) <= 0.1, qPrintable(QString::number(probe.seconds)));
    QCOMPARE(failed.count(), 0);
}

// The area is given in fractions of the upright picture, whatever the scan direction: 0.25 * 640 =
// 160 and 0.1 * 480 = 48.
void TestCameraProcessor::crop_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QRect>("expected"); // in the top-down picture
    const int down = QVideoSurfaceFormat::TopToBottom, up = QVideoSurfaceFormat::BottomToTop;
    QTest::newRow("centre, top-down") << QRectF(0.25, 0.25, 0.5, 0.5) << down << QRect(160, 120, 320, 240);
    QTest::newRow("centre, bottom-up") << QRectF(0.25, 0.25, 0.5, 0.5) << up << QRect(160, 120, 320, 240);
    // Off-centre on purpose of the flip: a crop taken from the wrong end would start at row 480 -
    // 48 - 240 = 192. The centred rows cannot show this, as 480 - 120 - 240 is 120 again.
    QTest::newRow("upper part, top-down") << QRectF(0.25, 0.1, 0.5, 0.5) << down << QRect(160, 48, 320, 240);
    QTest::newRow("upper part, bottom-up") << QRectF(0.25, 0.1, 0.5, 0.5) << up << QRect(160, 48, 320, 240);
    QTest::newRow("no crop") << QRectF() << down << QRect(0, 0, 640, 480);
    // The area would run from 480 to 800 across and from 240 to 600 down; cut at 640x480 it leaves
    // 160x240.
    QTest::newRow("area past the frame keeps its inside") << QRectF(0.75, 0.5, 0.5, 0.75) << down << QRect(480, 240, 160, 240);
}

void TestCameraProcessor::crop()
{
    QFETCH(QRectF, area);
    QFETCH(int, direction);
    QFETCH(QRect, expected);
    const QImage picture = patterned(640, 480);
    Rig rig([&](CameraProcessor &p, FakeCamera &) {
        p.setCropArea(area);
        p.setDesiredVideoResolution(expected.size()); // no resizing
        p.setFrameRate(25);
    });
    const auto dir = QVideoSurfaceFormat::Direction(direction);
    // A bottom-up surface gets the rows in the other order.
    QVERIFY(rig.push(dir == QVideoSurfaceFormat::BottomToTop ? picture.mirrored(false, true) : picture, dir));
    const QImage got = rig.proc->getLastImage(false).value<QImage>();
    QCOMPARE(got.size(), expected.size());
    // An exact comparison of pixels, possible because the target has the size of the crop and
    // nothing is interpolated.
    QCOMPARE(got, picture.copy(expected));
}

void TestCameraProcessor::aspectFit_data()
{
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("expected");
    // The smaller of 400 / 640 = 0.625 and 300 / 360 = 0.833 is the scale, giving 400x225.
    QTest::newRow("wide frame fitted") << true << QSize(640, 360) << QSize(400, 225);
    // Here the height decides: 300 / 600 = 0.5 gives 150x300.
    QTest::newRow("tall frame fitted") << true << QSize(300, 600) << QSize(150, 300);
    QTest::newRow("aspect not kept") << false << QSize(640, 360) << QSize(400, 300);
}

void TestCameraProcessor::aspectFit()
{
    QFETCH(bool, keepAspect);
    QFETCH(QSize, frame);
    QFETCH(QSize, expected);
    Rig rig([&](CameraProcessor &p, FakeCamera &) {
        p.setKeepAspectRatio(keepAspect);
        p.setGrabberFrameSize(QSize(-1, -1));
        p.setGrabberForcedFrameSize(QSize(400, 300));
        p.setFrameRate(25);
    });
    QSignalSpy size(rig.proc.data(), &CameraProcessor::frameSizeChanged);
    QSignalSpy first(rig.proc.data(), &CameraProcessor::firstFrameReceived);
    QVERIFY(rig.push(uniform(frame.width(), frame.height(), 90)));
    // A second frame of the same size must raise neither signal again; both counts below stay at
    // 1.
    QVERIFY(rig.push(uniform(frame.width(), frame.height(), 90)));
    QCOMPARE(rig.proc->frameSize(), expected);
    QCOMPARE(size.count(), 1);
    QCOMPARE(first.count(), 1);
    QCOMPARE(rig.proc->getLastImage(false).value<QImage>().size(), expected);
    // reset() makes the next frame the first again.
    rig.proc->reset();
    QVERIFY(rig.push(uniform(frame.width(), frame.height(), 90)));
    QCOMPARE(first.count(), 2);
}

void TestCameraProcessor::pixelFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("pixel"); // bytes of one pixel as the camera gives them
    QTest::addColumn<bool>("converts");
    // Expected BGRA of every row: blue 30, green 120, red 200.
    QTest::newRow("ARGB32") << int(QVideoFrame::Format_ARGB32) << QByteArray("\x1e\x78\xc8\xff", 4) << true;
    // The length is passed because the bytes end in a zero. The camera's fourth byte is 0 here,
    // yet the converted pixel must have alpha 255.
    QTest::newRow("RGB32, padding made opaque") << int(QVideoFrame::Format_RGB32) << QByteArray("\x1e\x78\xc8\x00", 4) << true;
    // Qt names this format by the value 0xBBGGRRAA, so in little-endian memory the bytes run
    // alpha, red, green, blue.
    QTest::newRow("BGRA32") << int(QVideoFrame::Format_BGRA32) << QByteArray("\xff\xc8\x78\x1e", 4) << true;
    QTest::newRow("YUV444 is not converted") << int(QVideoFrame::Format_YUV444) << QByteArray("\x80\x80\x80", 3) << false;
}

void TestCameraProcessor::pixelFormats()
{
    QFETCH(int, format);
    QFETCH(QByteArray, pixel);
    QFETCH(bool, converts);
    const int w = 8, h = 6;
    QVideoFrame frame(pixel.size() * w * h, QSize(w, h), pixel.size() * w, QVideoFrame::PixelFormat(format));
    QVERIFY(frame.map(QAbstractVideoBuffer::WriteOnly));
    for (int i = 0; i < w * h; ++i)
        std::memcpy(frame.bits() + i * pixel.size(), pixel.constData(), size_t(pixel.size()));
    // Writing is over before the frame is presented; the processor has to map it for itself.
    frame.unmap();
    Rig rig([](CameraProcessor &p, FakeCamera &) {
        p.setDesiredVideoResolution(QSize(8, 6));
        p.setFrameRate(25);
    });
    if (!converts)
        QTest::ignoreMessage(QtDebugMsg, "Unable to convert frame. Frame discarded.");
    QCOMPARE(rig.push(frame), converts);
    if (!converts) {
        // A frame that cannot be converted leaves no last image, and the return keeps the pixel
        // check below from reading an empty Mat.
        QVERIFY(rig.proc->getLastImage(false).value<QImage>().isNull());
        return;
    }
    const cv::Mat m = rig.last();
    // Mat::at takes the row first: this is x = 5, y = 3.
    QCOMPARE(m.at<cv::Vec4b>(3, 5), cv::Vec4b(30, 120, 200, 255));
}

void TestCameraProcessor::nv12Frame()
{
    // Luma 81, chroma 90/240: pure red in limited range.
    const int w = 16, h = 8;
    // 128 bytes of luma are followed by 64 bytes of chroma, one U and V pair for each block of 2x2
    // pixels, with 16 bytes a line in both planes.
    QVideoFrame frame(w * h * 3 / 2, QSize(w, h), w, QVideoFrame::Format_NV12);
    QVERIFY(frame.map(QAbstractVideoBuffer::WriteOnly));
    std::memset(frame.bits(), 81, size_t(w * h));
    for (int i = 0; i < w * h / 2; i += 2) {
        frame.bits()[w * h + i] = 90;      // U
        frame.bits()[w * h + i + 1] = 240; // V
    }
    frame.unmap();
    Rig rig([](CameraProcessor &p, FakeCamera &) {
        p.setDesiredVideoResolution(QSize(16, 8));
        p.setFrameRate(25);
    });
    QVERIFY(rig.push(frame));
    const cv::Vec4b px = rig.last().at<cv::Vec4b>(4, 8);
    // Red comes to about 1.164 * (81 - 16) + 1.596 * (240 - 128) = 254, while green and blue land
    // near 0. The margins of 10 allow for rounding in the conversion.
    QVERIFY2(px[0] < 10 && px[1] < 10 && px[2] > 245 && px[3] == 255,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(px[0]).arg(px[1]).arg(px[2]).arg(px[3])));
}

void TestCameraProcessor::previewAdjustments_data()
{
    QTest::addColumn<double>("brightness");
    QTest::addColumn<double>("contrast");
    QTest::addColumn<int>("shown");
    // 0.1 of the full range is 25.5, so 100 becomes 125.5 and is shown as 126.
    QTest::newRow("brightness 0.1") << 0.1 << 0.0 << 126;
    // 100 * 1.5 = 150: contrast scales from black. Scaling around a mid-grey of 128 would darken
    // this value to 86.
    QTest::newRow("contrast 0.5") << 0.0 << 0.5 << 150;
    QTest::newRow("clamped") << 1.0 << 0.0 << 255;
    QTest::newRow("untouched") << 0.0 << 0.0 << 100;
}

void TestCameraProcessor::previewAdjustments()
{
    QFETCH(double, brightness);
    QFETCH(double, contrast);
    QFETCH(int, shown);
    Rig rig([&](CameraProcessor &p, FakeCamera &) {
        p.setBrightness(brightness);
        p.setContrast(contrast);
        p.setFrameRate(25);
    });
    QTest::qWait(40); // the preview is refreshed at most every 33 ms
    QVERIFY(rig.push(uniform(400, 300, 100)));
    const QImage preview = rig.proc->previewImage();
    QCOMPARE(preview.size(), QSize(400, 300));
    QCOMPARE(preview.pixel(200, 150), qRgba(shown, shown, shown, 255));
    // The analysed frame keeps its values.
    QCOMPARE(rig.last().at<cv::Vec4b>(150, 200), cv::Vec4b(100, 100, 100, 255));

    // Painted letter-boxed into the item: 400x300 into 200x200 leaves 25 rows above and below.
    rig.proc->setSize(QSizeF(200, 200));
    // The centre of the 400x300 picture in its own pixels; with the scale of 0.5 the picture takes
    // 200x150 of the item.
    rig.proc->setZoomCenter(QPointF(200, 150)); // as the player component sets them
    rig.proc->setScaleFactor(0.5);
    QImage canvas(200, 200, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    rig.proc->paint(&painter);
    // The painter must be finished before the canvas pixels are read.
    painter.end();
    QCOMPARE(canvas.pixel(100, 100), qRgba(shown, shown, shown, 255));
    // Row 10 lies in the upper bar, rows 0 to 24, and keeps the black the canvas was filled with.
    QCOMPARE(canvas.pixel(100, 10), qRgba(0, 0, 0, 255));
    // The small preview of the last image.
    QCOMPARE(rig.proc->getLastImage(true).value<QImage>().size(), QSize(100, 75));
}

// Follows one processor through refusal, recovery, freeze and stop. The steps build on each other:
// the camera's start and stop counts add up over the whole test.
void TestCameraProcessor::discardedFrames()
{
    Rig rig([](CameraProcessor &p, FakeCamera &c) {
        c.resolutions = {QSize(640, 480)};
        c.ranges = {{25, 25}};
        p.setGrabberFrameSize(QSize(640, 480));
        p.setGrabberFrameRate(25);
    });
    QVERIFY(rig.push(uniform(640, 480, 50)));
    QVERIFY(!rig.proc->getLastImage(false).value<QImage>().isNull());
    QTest::ignoreMessage(QtDebugMsg, "Frame <--> camera size mismatch. Frame discarded.");
    QVERIFY(!rig.push(uniform(320, 240, 50)));
    // A discarded frame also takes away the previous picture and sets the time to -1, so stale
    // data cannot pass for the current frame.
    QVERIFY(rig.proc->getLastImage(false).value<QImage>().isNull());
    QCOMPARE(rig.proc->frameTime(), -1.0);
    QTest::ignoreMessage(QtDebugMsg, "Frame is not valid. Frame discarded.");
    // Presented directly, because push() would restart the surface with a format built from the
    // invalid frame.
    QVERIFY(!rig.camera->surface->present(QVideoFrame()));
    QVERIFY(rig.push(uniform(640, 480, 50)));
    QVERIFY(!rig.proc->getLastImage(false).value<QImage>().isNull());

    // Frozen: the camera stops, the last picture stays; run() starts it again.
    rig.proc->freeze();
    QCOMPARE(rig.camera->stops, 1);
    rig.proc->run();
    // One start from componentComplete() and one from run().
    QCOMPARE(rig.camera->starts, 2);
    QVERIFY(!rig.proc->getLastImage(false).value<QImage>().isNull());

    // A stopped processor's surface takes no frames.
    rig.proc->stop();
    QVERIFY(!rig.proc->isRunning());
    QCOMPARE(rig.camera->stops, 2);
    QVERIFY(!rig.push(uniform(640, 480, 50)));
}

void TestCameraProcessor::recordedTimeAndFile()
{
    const QString file = m_dir.filePath("camera.mp4");
    Rig rig([&](CameraProcessor &p, FakeCamera &) {
        p.setFrameRate(25);
        p.setOutput(QUrl::fromLocalFile(file));
    });
    QSignalSpy recordingSpy(rig.proc.data(), &CameraProcessor::recordingChanged);
    QSignalSpy toEncoder(rig.proc.data(), &CameraProcessor::processFrame);
    const QImage img = uniform(400, 300, 80);
    // Pushes n frames and notes the recorded time in seconds after each. Rounding to whole
    // milliseconds removes floating-point noise, so the lists can be compared with plain literals.
    auto times = [&](int n) {
        QList<double> t;
        for (int i = 0; i < n; ++i) {
            rig.push(img);
            t << std::round(rig.proc->frameTime() * 1000) / 1000;
        }
        return t;
    };
    QCOMPARE(times(2), (QList<double>{0, 0})); // not recording: the time of the last recording
    rig.proc->initializeEncoder();
    times(2);
    rig.proc->setRecording(true);
    // The first recorded frame is at one period, 0.04, not at 0. The frames pushed before
    // recording began do not count.
    QCOMPARE(times(3), (QList<double>{0.04, 0.08, 0.12}));
    rig.proc->setRecording(false); // pause: the time stands
    QCOMPARE(times(2), (QList<double>{0.12, 0.12}));
    rig.proc->setRecording(true);
    // The two paused frames moved the wall clock by 80 ms, but the recorded time goes on from 0.12
    // without a gap.
    QCOMPARE(times(2), (QList<double>{0.16, 0.20}));
    QCOMPARE(recordingSpy.count(), 3);
    // Three frames before the pause and two after it; the frames pushed while paused or before
    // recording do not reach the encoder.
    QCOMPARE(toEncoder.count(), 5);
    // The signal carries milliseconds, whereas frameTime() returns seconds: 0.20 s is 200.
    QCOMPARE(toEncoder.last().at(1).toDouble(), 200.0); // milliseconds
    rig.proc->stopRecording(); // the next recording starts from 0
    QCOMPARE(times(1), (QList<double>{0}));
    QCOMPARE(toEncoder.count(), 5);

    // The next recording goes into a new file (a screen saves and arms the next one; its second
    // stop has nothing to close).
    const QString second = m_dir.filePath("camera2.mp4");
    rig.proc->setOutput(QUrl::fromLocalFile(second));
    // Called with the new output already set, so it must neither fail nor disturb the file about
    // to be recorded.
    rig.proc->stopRecording();
    rig.proc->initializeEncoder();
    rig.proc->setRecording(true);
    QCOMPARE(times(3), (QList<double>{0.04, 0.08, 0.12}));
    rig.proc->stopRecording();
    QCOMPARE(toEncoder.count(), 8);

    VideoProbe probe;
    QTRY_VERIFY_WITH_TIMEOUT((probe = probeVideo(file)).ok, 10000);
    QCOMPARE(probe.frames, 5);
    QCOMPARE(QSize(probe.width, probe.height), QSize(400, 300));
    QTRY_VERIFY_WITH_TIMEOUT((probe = probeVideo(second)).ok, 10000);
    QCOMPARE(probe.frames, 3);
}

void TestCameraProcessor::destroyedWhileRecordingLeavesPlayableFile()
{
    const QString file = m_dir.filePath("cut.mp4");
    {
        Rig rig([&](CameraProcessor &p, FakeCamera &) {
            p.setFrameRate(25);
            p.setOutput(QUrl::fromLocalFile(file));
        });
        rig.proc->initializeEncoder();
        rig.proc->setRecording(true);
        for (int i = 0; i < 12; ++i)
            rig.push(patterned(320, 240));
    } // destroyed while recording
    // Probed once, without waiting: the processor's destructor must have closed the file by the
    // time the scope ends.
    const VideoProbe probe = probeVideo(file);
    QVERIFY(probe.ok);
    QCOMPARE(probe.frames, 12);
}

void TestCameraProcessor::moduleOnWorkerThread()
{
    // The module, the lists and the mutex are declared before the rig, so the processor is
    // destroyed first and the hook's captured references outlive it.
    FakeModule module;
    QList<double> times;
    QList<QThread *> threads;
    QMutex mutex;
    // Called on the worker thread, hence the lock. Each call notes its thread, but a time is added
    // only for a valid four-channel frame 400 wide, so five times mean that five good frames
    // arrived.
    module.matFrameHook = [&](const cv::Mat &m, double t, bool valid) {
        QMutexLocker lock(&mutex);
        if (valid && m.type() == CV_8UC4 && m.cols == 400)
            times << t;
        threads << QThread::currentThread();
    };
    Rig rig([&](CameraProcessor &p, FakeCamera &) {
        p.setFrameRate(25);
        p.setPlugin(&module);
    });
    QObject notAModule;
    rig.proc->setPlugin(nullptr); // ignored
    QCOMPARE(rig.proc->plugin(), &module);
    for (int i = 0; i < 5; ++i)
        rig.push(uniform(400, 300, 60));
    QTRY_COMPARE(module.matFrameCount(), 5);
    QMutexLocker lock(&mutex);
    QCOMPARE(times.size(), 5);
    for (QThread *t : qAsConst(threads))
        QVERIFY(t != QThread::currentThread());
    // Released before the module is detached, so that a hook call still waiting for the mutex
    // cannot be held up by this thread.
    lock.unlock();
    // An object that is not a module clears the plugin, unlike the nullptr above, which left it in
    // place.
    rig.proc->setPlugin(&notAModule);
    QVERIFY(!rig.proc->plugin());
}

QTEST_MAIN(TestCameraProcessor)
#include "tst_cameraprocessor.moc"
