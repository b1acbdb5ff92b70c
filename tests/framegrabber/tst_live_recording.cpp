// Live play and recording through the player layer: the grabber controller plays a device in a
// QML player item, the live processor hands its frames to a module and records them into an MP4
// read back with libavformat; the recorded time, pausing and the state item of the live player.
#include <QtTest>
#include <QCameraInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtAV/AVPlayer.h>
#include <mutex>

#include "../media/MediaProbe.h"
#include "FakeModule.h"
#include "QmlPlayerItem.h"
#include "GrabberDevice.h"
#include "CameraProcessor.h"
#include "Encoder.h"
#include "LMVRegistration.h"
#include "LivePlayer.h"
#include "LiveProcessor.h"
#include "QGrabberController.h"

using QtAV::VideoFormat;
using QtAV::VideoFrame;

namespace {

// The size and rate in this string are what the recording tests expect back: 320x240 frames, and
// times that are multiples of 1/25 s.
const char *const kLavfiSource = "avdevice:lavfi:testsrc2=size=320x240:rate=25";

// A device whose source is libavdevice's lavfi input: a camera stand-in that CI has.
class LavfiDevice : public GrabberDevice
{
    Q_OBJECT
    Q_INTERFACES(GrabberDevice)
public:
    explicit LavfiDevice(QString source, QObject *parent = nullptr) : GrabberDevice(parent), m_source(std::move(source)) {}
    QString name() const override { return QStringLiteral("lavfi"); }
    QString source() const override { return m_source; }
    // A rate of 0 or more overwrites "framerate"; a negative one leaves the entry that is already
    // in the hash. With format 'g' a rate of 30 becomes "30", without decimals, and
    // controllerOptions() compares exactly that text.
    void setOptionsForDevice(QVariantHash &options) override
    {
        if (frameRate() >= 0)
            options[QStringLiteral("framerate")] = QString::number(frameRate(), 'g', 6);
    }
    bool force43ratio() override { return force43; }
    bool force43 = false;
    // These counters show whether the controller passed a command on to the device, or refused it
    // before reaching it.
    int plays = 0, stops = 0, pauses = 0;
    void play() override { ++plays; }
    void stop() override { ++stops; }
    void pause() override { ++pauses; }

private:
    QString m_source;
};

// What the module saw, from the delivering thread.
struct ModuleLog
{
    // The hook captures this, so the log must stay at its address and outlive the delivery of
    // frames. The tests declare the processor after the log, or delete it by hand, so that it goes
    // first.
    explicit ModuleLog(FakeModule &m)
    {
        m.videoFrameHook = [this](const VideoFrame &f) {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
            lastTime = f.timestamp();
            // This latches: one invalid or differently formatted frame makes it false for the rest
            // of the test.
            allArgb = allArgb && f.isValid() && f.pixelFormat() == VideoFormat::Format_ARGB32;
            size = f.size();
            times.append(f.timestamp());
        };
    }
    // The readers take the same lock as the hook, because with a playing device the frames arrive
    // from another thread while the test polls.
    int frames() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    double last() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastTime;
    }
    mutable std::mutex mutex;
    int count = 0;
    // No frame has this time, so a test that reads 0.0 knows that a frame has arrived.
    double lastTime = -1;
    bool allArgb = true;
    QSize size;
    QList<double> times;
};

// Every call without arguments gives the same size, which recordedTime() relies on when it expects
// a single size signal for several frames.
VideoFrame testFrame(int w = 64, int h = 48)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(10, 100, 200));
    return VideoFrame(img);
}

} // namespace

class TestLiveRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordedTime();
    void startRecordingTwiceConnectsOnce();
    void controllerOptions();
    void controllerWithoutDeviceOrPlayer();
    void lavfiThroughControllerIsRecorded();
    void destroyedWhileRecordingLeavesPlayableFile();
    void unfinishedRecordingIsKept_data();
    void unfinishedRecordingIsKept();
    void failedStartSaysWhy_data();
    void failedStartSaysWhy();
    void livePlayerState();
    void qmlTypes();

private:
    // Shared by the tests that record from the player, so each of them needs a file name of its
    // own.
    QTemporaryDir m_dir;
};

void TestLiveRecording::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestLiveRecording::recordedTime()
{
    FakeModule module;
    ModuleLog log(module);
    LiveProcessor proc;
    // No QML engine creates this object, so the test makes the completion call that QML would
    // make.
    proc.componentComplete();
    proc.setPlugin(&module);
    proc.setFrameRate(25);
    QSignalSpy sizes(&proc, &Processor::frameSizeChanged);
    QSignalSpy forwarded(&proc, &LiveProcessor::recordFrame);

    // Not recording: the module gets every frame at time 0 and nothing is forwarded.
    for (int i = 0; i < 3; ++i)
        QVERIFY(proc.receive(testFrame()));
    // The result can be read straight after receive(), with no waiting: the hook has run by the
    // time the call returns.
    QCOMPARE(log.last(), 0.0);
    QCOMPARE(forwarded.count(), 0);
    QCOMPARE(sizes.count(), 1);

    // Time runs only while both switches are on: startRecording() arms the recording, and
    // setEncoding() lets frames through or pauses them. The cases below turn off one at a time.
    proc.startRecording();
    proc.setEncoding(true);
    for (int i = 0; i < 10; ++i)
        proc.receive(testFrame());
    QCOMPARE(log.last(), 0.36); // frames 0 to 9 at 25 fps
    QCOMPARE(proc.frameTime(), 0.36);
    QCOMPARE(forwarded.count(), 10);
    // The forwarded frame carries the recorded time as its own timestamp, the same value that the
    // module was given.
    QCOMPARE(forwarded.last().at(0).value<VideoFrame>().timestamp(), 0.36);

    // Paused: the time stands still and nothing is forwarded; resumed: it goes on.
    proc.setEncoding(false);
    proc.receive(testFrame());
    QCOMPARE(log.last(), 0.36);
    proc.setEncoding(true);
    proc.receive(testFrame());
    // The frame received during the pause took no number, so this one is frame 10: 10 / 25 = 0.40
    // s. A recording therefore has no gap where it was paused.
    QCOMPARE(log.last(), 0.40);
    QCOMPARE(forwarded.count(), 11);

    // Stopped, then started again: from 0.
    proc.stopRecording();
    // Encoding is still on here, so it is stopRecording() alone that keeps this frame from being
    // forwarded.
    proc.receive(testFrame());
    QCOMPARE(forwarded.count(), 11);
    proc.startRecording();
    proc.receive(testFrame());
    // The new recording begins its count again, so its first frame is number 0 and not number 11.
    QCOMPARE(log.last(), 0.0);

    // An invalid frame is still handed over, as an invalid frame.
    proc.receive(VideoFrame());
    // The two counts agree only if the invalid frame reached the hook as well, and the flag, true
    // until now if the earlier frames were ARGB32, shows that it came unconverted.
    QCOMPARE(module.videoFrameCount(), log.frames());
    QVERIFY(!log.allArgb);
}

void TestLiveRecording::startRecordingTwiceConnectsOnce()
{
    // Neither a module nor componentComplete() is needed for counting: receive() numbers the
    // frames on its own.
    LiveProcessor proc;
    proc.setFrameRate(25);
    QSignalSpy encoding(&proc, &LiveProcessor::encodingChanged);
    proc.setEncoding(true);
    proc.setEncoding(true); // every write signals
    QCOMPARE(encoding.count(), 2);
    proc.startRecording();
    proc.receive(testFrame());
    proc.startRecording(); // already armed: the count goes on
    proc.receive(testFrame());
    // recordedFrames() gives the number of the last frame, counted from 0, so two frames give 1. A
    // second startRecording() that began again would give 0, and a doubled connection could count
    // too far.
    QCOMPARE(proc.recordedFrames(), 1);
    QCOMPARE(proc.kbitRate(), 0u);
    proc.setKbitRate(2000);
    QCOMPARE(proc.kbitRate(), 2000u);
}

void TestLiveRecording::controllerOptions()
{
    QQmlEngine engine;
    // The engine is declared before the item, so the item is destroyed while its engine still
    // exists. The other tests with a player item keep the same order.
    QScopedPointer<QObject> item(makePlayerItem(engine));
    QVERIFY(item);
    auto *player = qobject_cast<QtAV::AVPlayer *>(item->property("mediaObject").value<QObject *>());
    QVERIFY(player);

    QGrabberController controller;
    controller.setMediaPlayer(item.data());
    QSignalSpy rate(&controller, &QGrabberController::frameRateChanged);
    // A negative rate is stored and signalled, but gives the player no "framerate" option.
    controller.setFrameRate(-1);
    QCOMPARE(rate.count(), 1);
    QVERIFY(player->optionsForFormat().isEmpty());

    // The device's own rate replaces the controller's.
    LavfiDevice device(QString::fromLatin1(kLavfiSource));
    device.setFrameRate(30);
    device.force43 = true;
    // A plain QObject is enough, because the controller's result is read back through the property
    // "options" and no filter has to run.
    QObject filter; // stands in for the item's FFmpeg filter
    item->setProperty("videoFilter", QVariant::fromValue<QObject *>(&filter));
    controller.setDevice(&device);
    controller.setFrameRate(25);
    // setFrameRate() writes the controller's rate to the player at once. The device's 30 takes its
    // place only in play(), which the check after the call shows.
    QCOMPARE(player->optionsForFormat().value("framerate").toDouble(), 25.0);
    controller.play();
    QCOMPARE(item->property("source").toUrl().toString(), QString::fromLatin1(kLavfiSource));
    QCOMPARE(player->optionsForFormat().value("framerate").toString(), QStringLiteral("30"));
    QCOMPARE(device.plays, 1);
    // With force43 the width follows from the height: 240 lines give 4/3 * 240 = 320 columns.
    // setsar=1 then marks the pixels as square, so the picture is not stretched a second time on
    // display.
    QCOMPARE(filter.property("options").toString(), QStringLiteral("scale=w=4/3*ih:ih:out_range=pc,setsar=1"));
    // Playback starts asynchronously, so the state is polled while the event loop runs.
    QTRY_VERIFY(player->isPlaying());

    controller.pause();
    QCOMPARE(device.pauses, 1);
    controller.stop();
    QCOMPARE(device.stops, 1);
    // Stopping also clears the item's source, so the next play() has to set it again.
    QVERIFY(item->property("source").toUrl().isEmpty());
    QCOMPARE(player->state(), QtAV::AVPlayer::StoppedState);

    // A device deleted while the controller holds it is forgotten, not used.
    {
        LavfiDevice gone(QString::fromLatin1(kLavfiSource));
        controller.setDevice(&gone);
    }
    QVERIFY(!controller.device());
    // An expected message that does not come fails the test, so this line also proves that play()
    // ended at the device check.
    QTest::ignoreMessage(QtDebugMsg, "QGrabberController: device is not set");
    controller.play();
}

void TestLiveRecording::controllerWithoutDeviceOrPlayer()
{
    QGrabberController controller;
    LavfiDevice device(QString::fromLatin1(kLavfiSource));
    QObject notADevice;
    controller.setDevice(&device);
    controller.setDevice(nullptr); // ignored
    QCOMPARE(controller.device(), &device);
    // Unlike a null pointer, an object that is not a GrabberDevice does replace the device, and
    // leaves the controller without one.
    controller.setDevice(&notADevice);
    QVERIFY(!controller.device());
    // The player is missing here too, but the message names the device: the device is checked
    // first.
    QTest::ignoreMessage(QtDebugMsg, "QGrabberController: device is not set");
    controller.play();

    controller.setDevice(&device);
    QTest::ignoreMessage(QtDebugMsg, "QGrabberController: player is not set");
    controller.play();
    QObject itemWithoutPlayer; // no "mediaObject": as if no item were set
    controller.setMediaPlayer(&itemWithoutPlayer);
    QTest::ignoreMessage(QtDebugMsg, "QGrabberController: player is not set");
    controller.play();
    // None of the refused calls may reach the device, even those made while it was set.
    QCOMPARE(device.plays, 0);
}

void TestLiveRecording::lavfiThroughControllerIsRecorded()
{
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    QVERIFY(item);
    FakeModule module;
    ModuleLog log(module);
    const QString file = m_dir.filePath("live.mp4");

    LiveProcessor proc;
    proc.componentComplete();
    proc.setPlugin(&module);
    // From here on the frames come from the item's player instead of from direct receive() calls.
    proc.setPlayer(item.data());
    proc.setFrameRate(25);
    proc.setOutput(QUrl::fromLocalFile(file));
    QCOMPARE(proc.output().toLocalFile(), file);
    // Recording is armed before the controller plays, so that the very first frame delivered is
    // number 0 and the frame count can be compared with the file.
    proc.startRecording();
    proc.setEncoding(true);

    LavfiDevice device(QString::fromLatin1(kLavfiSource));
    device.setFrameRate(25);
    QGrabberController controller;
    controller.setMediaPlayer(item.data());
    controller.setDevice(&device);
    controller.setFrameRate(25);
    QElapsedTimer clock;
    clock.start();
    controller.play();
    // More than 10 frames take less than half a second at 25 frames/s; the rest of the limit is
    // for opening the device.
    QTRY_VERIFY_WITH_TIMEOUT(log.frames() > 10, 3000);
    QVERIFY(clock.elapsed() < 3000);
    QTRY_VERIFY(proc.recordedFrames() >= 40);
    // Encoding goes off before the player stops, so frames that still arrive during the shutdown
    // are not numbered and the count read below stays valid.
    proc.setEncoding(false);
    controller.stop();
    // The number of the last frame plus one is the count of frames: if the last is 40, there are
    // 41, the last time is 40 / 25 = 1.6 s, and the file must hold 41.
    const int recorded = proc.recordedFrames() + 1;
    proc.stopRecording();

    {
        std::lock_guard<std::mutex> lock(log.mutex);
        QVERIFY(log.allArgb);
        QCOMPARE(log.size, QSize(320, 240));
        QCOMPARE(log.lastTime, (recorded - 1) / 25.0);
    }
    VideoProbe probe;
    // stopRecording() does not wait for the file, so the probe is repeated until the MP4 can be
    // read.
    QTRY_VERIFY_WITH_TIMEOUT((probe = probeVideo(file)).ok, 10000);
    QCOMPARE(probe.codec, AV_CODEC_ID_MPEG4);
    QCOMPARE(QSize(probe.width, probe.height), QSize(320, 240));
    QCOMPARE(probe.frames, recorded);
}

void TestLiveRecording::destroyedWhileRecordingLeavesPlayableFile()
{
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    QVERIFY(item);
    FakeModule module;
    ModuleLog log(module);
    const QString file = m_dir.filePath("cut.mp4");

    // On the heap, so that the test can destroy it in the middle of a recording, while the player
    // and the module live on.
    auto *proc = new LiveProcessor;
    proc->componentComplete();
    proc->setPlugin(&module);
    proc->setPlayer(item.data());
    proc->setFrameRate(25);
    proc->setOutput(QUrl::fromLocalFile(file));
    proc->startRecording();
    proc->setEncoding(true);
    LavfiDevice device(QString::fromLatin1(kLavfiSource));
    QGrabberController controller;
    controller.setMediaPlayer(item.data());
    controller.setDevice(&device);
    controller.play();
    QTRY_VERIFY(proc->recordedFrames() >= 30);
    // The destructor has to detach from the player and finish the file before it returns: the
    // probe below is made once, without waiting, and the module's log must not grow any more.
    delete proc; // the player is still playing
    // The last frame the module saw was the last one recorded.
    const int recorded = int(std::lround(log.last() * 25)) + 1;
    const VideoProbe probe = probeVideo(file);
    QVERIFY(probe.ok);
    // The count comes from the last time the module saw: 1.2 s * 25 = 30, plus one for frame 0,
    // gives 31. It is rounded because the product of two doubles may fall just below the whole
    // number.
    QCOMPARE(probe.frames, recorded);
    controller.stop();
}

void TestLiveRecording::unfinishedRecordingIsKept_data()
{
    QTest::addColumn<int>("failAfter");     // packets written before the disk is full, -1: never
    QTest::addColumn<bool>("nameTaken");    // an earlier unfinished recording holds the incomplete name
    QTest::addColumn<QString>("keptAs");    // empty: the recording is complete under its own name
    QTest::newRow("complete") << -1 << false << QString();
    QTest::newRow("disk full while recording") << 5 << false << QStringLiteral("rec.incomplete.mp4");
    // The 20 frames of the test never reach 1000 packets, so the fault strikes only when the file
    // is being closed, after all frames were written.
    QTest::newRow("disk full at the index") << 1000 << false << QStringLiteral("rec.incomplete.mp4");
    // The name already in use must not be overwritten, so the kept file gets the next free one,
    // with "-2" before the extension.
    QTest::newRow("incomplete name taken") << 5 << true << QStringLiteral("rec.incomplete-2.mp4");
}

void TestLiveRecording::unfinishedRecordingIsKept()
{
    QFETCH(int, failAfter);
    QFETCH(bool, nameTaken);
    QFETCH(QString, keptAs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("rec.mp4");
    if (nameTaken) {
        QFile earlier(dir.filePath("rec.incomplete.mp4"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }

    LiveProcessor proc;
    proc.componentComplete();
    proc.setFrameRate(25);
    proc.setOutput(QUrl::fromLocalFile(file));
    QSignalSpy failed(&proc, &LiveProcessor::recordingFailed);
    // The fault is set on the class and not on one encoder, so it must be in place before the
    // recording starts and be taken back afterwards, or it would reach later tests.
    Encoder::setWriteFaultForTesting(failAfter);
    proc.startRecording();
    proc.setEncoding(true);
    for (int i = 0; i < 20; ++i)
        proc.receive(testFrame());
    // The warning has to be announced before stopRecording(), since it may come at any time from
    // then on. The kept name is escaped so that its dots match only dots.
    if (!keptAs.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The recording could not be finished: .*/rec\\.mp4 "
                                                                             "is not a complete video; what was written is kept as .*/")
                                                              + QRegularExpression::escape(keptAs) + QLatin1Char('$')));
    proc.stopRecording();

    if (keptAs.isEmpty()) {
        VideoProbe probe;
        QTRY_VERIFY_WITH_TIMEOUT((probe = probeVideo(file)).ok, 10000);
        QCOMPARE(probe.frames, 20);
        // A failure would be reported from the event loop, so it gets a moment to arrive before
        // its absence is checked.
        QTest::qWait(100);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!QFile::exists(dir.filePath("rec.incomplete.mp4")));
    } else {
        // The signal arrives some time after stopRecording() has returned, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        Encoder::setWriteFaultForTesting(-1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 QStringLiteral("The recording could not be finished: the video file could not be written completely "
                                "(is the disk full?). What was recorded is kept as %1.").arg(keptAs));
        // What was written is not deleted: it is there under the name that says what it is.
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFileInfo(dir.filePath(keptAs)).size() > 0);
        if (nameTaken) {
            QFile earlier(dir.filePath("rec.incomplete.mp4"));
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            // The content proves that the earlier recording was neither replaced nor appended to.
            QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        }
    }
    Encoder::setWriteFaultForTesting(-1);
}

// Each row breaks one condition and keeps the other good, so the message can only come from the
// condition under test.
void TestLiveRecording::failedStartSaysWhy_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no frame rate") << 0.0 << true
                                   << "The recording could not be started: the video source gives no frame rate.";
    QTest::newRow("no such folder") << 25.0 << false
                                    << "The recording could not be started: the video file could not be written.";
}

// The operator reads the true reason when the recording cannot even start.
void TestLiveRecording::failedStartSaysWhy()
{
    QFETCH(double, rate);
    QFETCH(bool, folderExists);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The folder "gone" is never created, so opening the file for writing fails.
    const QString file = dir.filePath(folderExists ? QStringLiteral("rec.mp4") : QStringLiteral("gone/rec.mp4"));
    LiveProcessor proc;
    proc.componentComplete();
    proc.setFrameRate(rate);
    proc.setOutput(QUrl::fromLocalFile(file));
    QSignalSpy failed(&proc, &LiveProcessor::recordingFailed);
    // The logged warning is the technical reason, while recordingFailed carries the sentence for
    // the operator. Each case has its own pair.
    if (rate > 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^avio_open\\(\\) failed on file "));
    else
        QTest::ignoreMessage(QtWarningMsg, "No frame rate: the video cannot be written");
    // Failure is not returned by any of these calls; it is reported later through the signal.
    proc.startRecording();
    proc.setEncoding(true);
    proc.receive(testFrame());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.first().first().toString(), expected);
    // A recording that never started must not leave an empty file behind.
    QVERIFY(!QFile::exists(file));
}

void TestLiveRecording::livePlayerState()
{
    LivePlayer p;
    QSignalSpy state(&p, &LivePlayer::playbackStateChanged);
    QSignalSpy fps(&p, &LivePlayer::videoFpsChanged);
    QSignalSpy resolution(&p, &LivePlayer::videoResolutionChanged);
    p.play();
    QCOMPARE(p.playbackState(), LivePlayer::PLAYING);
    p.play();
    // Only a change of state signals, so the second play() is silent. LiveProcessor::setEncoding()
    // differs: it signals on every write.
    QCOMPARE(state.count(), 1);
    p.pause();
    QCOMPARE(state.count(), 2);
    QCOMPARE(p.playbackState(), LivePlayer::PAUSED);
    p.setVideoFps(25);
    p.setVideoFps(25);
    QCOMPARE(fps.count(), 1);
    p.setVideoResolution(QSize(800, 600));
    p.setVideoResolution(QSize(800, 600));
    QCOMPARE(resolution.count(), 1);
}

void TestLiveRecording::qmlTypes()
{
    // As the screens declare them: QML completes each object (the live processor starts its
    // encoder thread; the camera processor finds no camera here and starts nothing).
    LMVCommon::registerTypes(nullptr);
    QQmlEngine engine;
    QQmlComponent c(&engine);
    c.setData(R"(
import QtQuick 2.0
import Brivane 1.0
Item {
    property alias live: live
    property alias state: state
    property alias camera: camera
    LiveProcessor { id: live; frameRate: 25; kbitRate: 1500 }
    LivePlayer { id: state; videoFps: 25 }
    CameraProcessor { id: camera; deviceName: "/dev/video-none" }
}
)", QUrl());
    QScopedPointer<QObject> root(c.create());
    // create() returns null when the QML has an error, and the component's error text then says
    // which line or type failed.
    QVERIFY2(root, qPrintable(c.errorString()));
    auto *live = root->property("live").value<LiveProcessor *>();
    QVERIFY(live);
    QCOMPARE(live->frameRate(), 25.0);
    QCOMPARE(live->kbitRate(), 1500u);
    QCOMPARE(root->property("state").value<QObject *>()->property("videoFps").toUInt(), 25u);
    auto *camera = root->property("camera").value<CameraProcessor *>();
    QVERIFY(camera);
    // On a machine with a camera the result is left open, so the check is made only where none is
    // found.
    if (QCameraInfo::availableCameras().isEmpty())
        QVERIFY(!camera->isRunning());
    // The enum must be known by its qualified name, because type() looks it up by that string and
    // gives UnknownType for a name that was not registered.
    QVERIFY(QMetaType::type("LivePlayer::PlaybackState") != QMetaType::UnknownType);
}

// The classes with Q_OBJECT are defined in this .cpp file, so the moc output is included below
// them, where their definitions are complete.
QTEST_MAIN(TestLiveRecording)
#include "tst_live_recording.moc"
