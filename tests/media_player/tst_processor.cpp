// Frames from video files and still images to an analysis module through the processors:
// the window keeper on a real player, the hand-off, the snapshot crop and the frame-rate reader.
#include <QtTest>
#include <mutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtAV/AVPlayer.h>
#include <cmath>
#include <thread>

#include "../av/AvTestFiles.h"
#include "BaseProcessor.h"
#include "FakeModule.h"
#include "ImageDataItem.h"
#include "QmlPlayerItem.h"
#include "Processor.h"
#include "VideoFileInfos.h"

using QtAV::AVPlayer;
using QtAV::VideoFormat;
using QtAV::VideoFrame;

namespace {
// One delivery to the module, reduced to plain values on the delivering thread, so the checks can
// run later on the test thread without holding the frame.
struct Seen
{
    // Read back from the picture itself, so it tells which frame arrived independently of the
    // timestamp; in the 25 fps clips the two must agree as time = number * 0.04.
    int number;
    double time;
    bool valid;
    bool argb;
    QSize size;
    // Compared by address and not dereferenced, since the decoding thread may have ended by the
    // time the checks run.
    QThread *thread;
};

// Records what the module is handed (the hook runs on the delivering thread, inside the
// module's mutex; the list has its own).
class Recorder
{
public:
    // The hook captures this, so the recorder must outlive the deliveries. Tests that play a file
    // into a module declare the module, the recorder and the processor in that order, which
    // destroys the processor first.
    explicit Recorder(FakeModule &m)
    {
        m.videoFrameHook = [this](const VideoFrame &f) {
            const Seen x{avtest::frameNumber(f), f.timestamp(), f.isValid(),
                         f.pixelFormat() == VideoFormat::Format_ARGB32, f.size(), QThread::currentThread()};
            std::lock_guard<std::mutex> lock(mutex);
            seen.append(x);
        };
    }
    // Swapping leaves the member empty, so a call returns the deliveries since the previous
    // take(). The tests use it to split one recording into phases.
    QList<Seen> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        QList<Seen> s;
        s.swap(seen);
        return s;
    }
    // Polled by the QTRY macros while the decoding thread may be appending, so even reading the
    // size needs the lock.
    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
    // Gives -1 before the first delivery and after take(). The clips number their frames from 0,
    // so a wait for a frame goes on until something arrives.
    int lastNumber() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.isEmpty() ? -1 : seen.last().number;
    }

private:
    // Mutable so that the const readers count() and lastNumber() can lock it.
    mutable std::mutex mutex;
    QList<Seen> seen;
};

// Keeps order and repeats, so comparing the result with a list also catches a frame delivered
// twice, left out or out of turn.
QList<int> numbers(const QList<Seen> &s)
{
    QList<int> n;
    for (const Seen &x : s)
        n << x.number;
    return n;
}

// Both ends are included: range(12, 31) holds 20 numbers.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}
} // namespace

// Qt Test calls initTestCase first, then the other slots in declaration order; a slot ending in
// _data supplies the rows for the test it is named after. The clips are made once and shared.
class TestProcessor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowKeeperOnPlayer();
    void squarePixelsToModule_data();
    void squarePixelsToModule();
    void endOfFileReturnsToLastFrame();
    void lastFrameReadWhileDecoding();
    void unreadableFrameRateDoesNotTrapPlayback_data();
    void unreadableFrameRateDoesNotTrapPlayback();
    void sourceChangeAndDestructionWhilePlaying();
    void rendererEntry();
    void framesToThePicture();
    void attachAndDetach();
    void stillImageOnCallingThread();
    void pluginBinding();
    void storeImage_data();
    void storeImage();
    void videoFileInfos();

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Deleted with its contents when the test object goes, so the clips and images need no
    // clean-up.
    QTemporaryDir m_dir;
};

void TestProcessor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The helper returns an empty string on success and the error text otherwise. This clip has
    // frames 0 to 49 in steps of 0.04 s, 2 s in all, with frame n at n * 0.04.
    QString err = avtest::makeNumberedClip(path("clip.mp4"), 50);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // A rate that is not a whole number, about 29.97, for the frame-rate reader.
    err = avtest::makeNumberedClip(path("ntsc.mp4"), 10, 25, 160, 120, 12, "fps=30000/1001");
    QVERIFY2(err.isEmpty(), qPrintable(err));
    err = avtest::makeNumberedClip(path("wide.mp4"), 10, 25, 160, 120, 12, "setsar=2/1");
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // States a square pixel shape outright, where clip.mp4 leaves it unknown.
    err = avtest::makeNumberedClip(path("square.mp4"), 10, 25, 160, 120, 12, "setsar=1/1");
    QVERIFY2(err.isEmpty(), qPrintable(err));
}

// Follows the window through two passes. In the first, the ends asked for lie between frames and
// are moved onto frames; in the second they already lie on frames, so the deliveries can be
// compared exactly.
void TestProcessor::windowKeeperOnPlayer()
{
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    QVERIFY(item);
    FakeModule module;
    Recorder rec(module);
    Processor proc;
    proc.setPlugin(&module);
    proc.setPlayer(item.data());
    auto *player = qobject_cast<AVPlayer *>(proc.player());
    QVERIFY(player);
    QCOMPARE(item->property("videoFilter").value<QObject *>() != nullptr, true);
    // Ends between frames: they snap onto frames 11 (0.44 s) and 31 (1.24 s).
    proc.setStartFrameTime(0.41);
    // An end moves up to the next frame: 1.21 / 0.04 = 30.25 gives frame 31, and 0.41 / 0.04 =
    // 10.25 gives frame 11.
    proc.setStopFrameTime(1.21);
    // Setting the start emits no signal, as rendererEntry checks, so a change counted here comes
    // from the move onto a frame.
    avtest::QueuedCounter startChanged(&proc, &Processor::startFrameTimeChanged);
    avtest::QueuedCounter stopChanged(&proc, &Processor::stopFrameTimeChanged);
    avtest::QueuedCounter restarted(&proc, &Processor::restarted);
    avtest::QueuedCounter sizeChanged(&proc, &Processor::frameSizeChanged);

    item->setProperty("source", QUrl::fromLocalFile(path("clip.mp4")));
    QVERIFY(QMetaObject::invokeMethod(item.data(), "play"));
    // Waiting for restarted first lets the next lines compare at once: by then the start has moved
    // and the player is paused.
    QTRY_COMPARE(restarted.count(), 1);
    QCOMPARE(startChanged.count(), 1);
    // QCOMPARE compares doubles with a tolerance, so the rounding in 11 * 0.04 does not matter.
    QCOMPARE(proc.startFrameTime(), 11 * 0.04);
    QVERIFY(player->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(rec.lastNumber() == 11, 15000);
    // Leaves time for an unwanted extra delivery to arrive; without the wait the exact list below
    // could pass too early.
    QTest::qWait(100);
    QList<Seen> s = rec.take();
    QCOMPARE(numbers(s), (QList<int>{0, 11})); // first frame, then the start after the seek
    QCOMPARE(sizeChanged.count(), 1);
    QCOMPARE(proc.frameSize(), QSize(160, 120));

    // Play to the end of the window: the overshoot is sought back and the end snaps.
    player->pause(false);
    QTRY_COMPARE(stopChanged.count(), 1);
    QCOMPARE(proc.stopFrameTime(), 31 * 0.04);
    QTRY_VERIFY(player->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(rec.lastNumber() == 31, 15000);
    QTest::qWait(100);
    s = rec.take();
    // Just the last delivery is fixed in this pass, because a frame past the end can arrive before
    // the seek back.
    QCOMPARE(s.last().number, 31);
    QCOMPARE(restarted.count(), 1);

    // Second pass over snapped ends: every frame of the window once, and a pause on each end.
    proc.goToStart();
    QTRY_COMPARE(restarted.count(), 2); // paused on startFrameTime
    QTRY_VERIFY_WITH_TIMEOUT(rec.lastNumber() == 11, 15000);
    QTest::qWait(100);
    QCOMPARE(numbers(rec.take()), QList<int>{11});
    // Frame 11 was already delivered at the pause, so playback goes on with 12.
    player->pause(false);
    // Both conditions are needed, as the time can reach the end before the pause takes effect. The
    // plain == asks for the very same double, so the end must hold the frame's own timestamp.
    QTRY_VERIFY_WITH_TIMEOUT(proc.frameTime() == proc.stopFrameTime() && player->isPaused(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rec.lastNumber() == 31, 15000);
    // Frames are 0.04 s apart, so 200 ms would let frame 32 show up if the pause came too late.
    QTest::qWait(200);
    s = rec.take();
    QCOMPARE(numbers(s), range(12, 31));
    for (const Seen &x : s) {
        QVERIFY(x.valid);
        QVERIFY(x.argb);
        QCOMPARE(x.time, x.number * 0.04);
        QCOMPARE(x.size, QSize(160, 120));
        QVERIFY(x.thread != QThread::currentThread()); // the decoding thread
    }
    // Ends that already lie on frames are not moved again, so the second pass adds no change
    // signals.
    QCOMPARE(startChanged.count(), 1);
    QCOMPARE(stopChanged.count(), 1);
    QCOMPARE(proc.frameTime(), 31 * 0.04);

    // The last frame and its images.
    const VideoFrame last = proc.getLastFrame();
    QCOMPARE(avtest::frameNumber(last), 31);
    QCOMPARE(last.timestamp(), 31 * 0.04);
    QCOMPARE(proc.getLastImage(false).value<QImage>().size(), QSize(160, 120));
    // Passing true asks for the small picture, 100 wide with the height in proportion: 120 * 100 /
    // 160 = 75.
    QCOMPARE(proc.getLastImage(true).value<QImage>().size(), QSize(100, 75));
    proc.setPlayer(nullptr);
}

// Unpaced, every frame reaches the module once, in order, as ARGB32 with square pixels: wide
// pixels through the scaling graph, square or unknown ones only converted.
void TestProcessor::squarePixelsToModule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QSize>("size");
    QTest::newRow("unknown aspect") << "clip.mp4" << 50 << QSize(160, 120);
    QTest::newRow("square") << "square.mp4" << 10 << QSize(160, 120);
    // A pixel is twice as wide as high, so 160 of them become 160 * 2 = 320 square ones; the
    // height stays 120.
    QTest::newRow("wide pixels") << "wide.mp4" << 10 << QSize(320, 120);
}

void TestProcessor::squarePixelsToModule()
{
    QFETCH(QString, file);
    QFETCH(int, frames);
    QFETCH(QSize, size);
    FakeModule module;
    Recorder rec(module);
    Processor proc;
    proc.setPlugin(&module);
    // Together with the end set next, this window covers the timestamps of the clips, so the
    // keeper neither seeks nor pauses.
    proc.setStartFrameTime(-1.0); // no window
    proc.setStopFrameTime(1e9);
    AVPlayer player;
    player.setPaced(false);
    // The characters from qPrintable live until the end of this statement; path() copies them
    // before that.
    player.setFile(path(qPrintable(file)));
    proc.setPlayer(&player);
    // Must follow setPlayer, which makes these connections. Left in place, they would restart the
    // stopped player and add deliveries after the last frame. The frames themselves still arrive
    // without them.
    QObject::disconnect(&player, nullptr, &proc, nullptr); // no restart at the end
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 15000);
    const QList<Seen> s = rec.take();
    QCOMPARE(numbers(s), range(0, frames - 1));
    for (const Seen &x : s) {
        QVERIFY(x.argb);
        QCOMPARE(x.size, size);
        QCOMPARE(x.time, x.number * 0.04);
    }
    QCOMPARE(proc.getLastFrame().size(), size);
    // The player is declared after the processor and so destroyed before it; detach while both
    // exist.
    proc.setPlayer(nullptr);
}

// With the window end beyond the file, the file's own end stops playback: the player stops, the
// processor starts it again and brings it back, paused, on the last frame shown.
void TestProcessor::endOfFileReturnsToLastFrame()
{
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    FakeModule module;
    Recorder rec(module);
    Processor proc;
    proc.setPlugin(&module);
    proc.setPlayer(item.data());
    auto *player = qobject_cast<AVPlayer *>(proc.player());
    // Four times the speed brings the 2 s clip down to about half a second.
    player->setSpeed(4.0);
    proc.setStopFrameTime(10.0); // beyond the end
    item->setProperty("source", QUrl::fromLocalFile(path("clip.mp4")));
    QSignalSpy stopped(player, &AVPlayer::stopped);
    QSignalSpy started(player, &AVPlayer::started);
    QVERIFY(QMetaObject::invokeMethod(item.data(), "play"));
    QTRY_VERIFY(player->isPaused()); // on frame 0
    // Frame 0 comes twice, once from playing and once from the seek to the start, just as 0 and 11
    // came in windowKeeperOnPlayer.
    QTRY_COMPARE(rec.count(), 2);
    QTest::qWait(100);
    rec.take();
    player->pause(false);
    QTRY_COMPARE(stopped.count(), 1);
    QTRY_COMPARE(started.count(), 2); // restarted by the processor
    QTRY_VERIFY(player->isPaused());
    // Frames 1 to 49 make 49 deliveries and the return adds at least one more. Without the count,
    // lastNumber() == 49 would already hold at the end of the first run.
    QTRY_VERIFY_WITH_TIMEOUT(rec.count() >= 50 && rec.lastNumber() == 49, 15000);
    QTest::qWait(100);
    const QList<Seen> s = rec.take();
    QVERIFY(s.size() >= 50);
    // The first 49 deliveries are the playback; what follows comes from the restart, where just
    // the final frame is fixed.
    QCOMPARE(numbers(s.mid(0, 49)), range(1, 49));
    QCOMPARE(s.last().number, 49); // back on the last frame shown
    QCOMPARE(proc.frameTime(), 49 * 0.04);
    QCOMPARE(proc.seekState(), Processor::Normal);
}

void TestProcessor::lastFrameReadWhileDecoding()
{
    // The GUI thread reads the last frame while the decoding thread replaces it.
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    Processor proc;
    proc.setPlayer(item.data());
    auto *player = qobject_cast<AVPlayer *>(proc.player());
    // Unpaced decoding replaces the kept frame as fast as it can, so reads and writes overlap more
    // often.
    player->setPaced(false);
    proc.setStopFrameTime(10.0);
    item->setProperty("source", QUrl::fromLocalFile(path("clip.mp4")));
    QSignalSpy stopped(player, &AVPlayer::stopped);
    QVERIFY(QMetaObject::invokeMethod(item.data(), "play"));
    QTRY_VERIFY(player->isPaused()); // on the first frame
    player->pause(false);
    int reads = 0;
    // The read limit ends the loop if the player does not stop; the check after the loop tells the
    // two cases apart.
    while (stopped.count() == 0 && reads < 100000) {
        const VideoFrame last = proc.getLastFrame();
        if (last.isValid()) {
            QCOMPARE(last.pixelFormat(), VideoFormat::Format_ARGB32);
            // The number comes from the pixels and the time from the frame's own field. They agree
            // if both were copied from the same frame, not from one being replaced.
            QCOMPARE(avtest::frameNumber(last) * 0.04, last.timestamp());
        }
        // Even reads ask for the small picture and odd ones for the full size, so both paths run
        // against the decoding thread.
        const QImage img = proc.getLastImage(reads % 2 == 0).value<QImage>();
        QVERIFY(!img.isNull());
        ++reads;
        // Runs the events queued for this thread, which the loop would otherwise hold up.
        QCoreApplication::processEvents();
    }
    QCOMPARE(stopped.count(), 1);
    QTRY_VERIFY(player->isPaused()); // restarted and back on the last frame
    proc.setPlayer(nullptr);
}

void TestProcessor::unreadableFrameRateDoesNotTrapPlayback_data()
{
    // The screens compute the window end as duration - 1.2 / fps.
    QTest::addColumn<double>("stop");
    // 1.2 / 0.0 is positive infinity, so the end becomes minus infinity, which the first timestamp
    // already exceeds.
    QTest::newRow("fps 0") << 2.0 - 1.2 / 0.0;
    // Ordered comparisons with NaN are false, so an end like this is neither before nor after a
    // frame.
    QTest::newRow("fps unknown") << std::nan("");
}

void TestProcessor::unreadableFrameRateDoesNotTrapPlayback()
{
    QFETCH(double, stop);
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    FakeModule module;
    Recorder rec(module);
    Processor proc;
    proc.setPlugin(&module);
    proc.setPlayer(item.data());
    auto *player = qobject_cast<AVPlayer *>(proc.player());
    player->setSpeed(4.0);
    proc.setStopFrameTime(stop);
    QVERIFY(std::isfinite(proc.startFrameTime()));
    item->setProperty("source", QUrl::fromLocalFile(path("clip.mp4")));
    QSignalSpy stopped(player, &AVPlayer::stopped);
    QVERIFY(QMetaObject::invokeMethod(item.data(), "play"));
    QTRY_VERIFY(player->isPaused());
    QTRY_COMPARE(rec.count(), 2);
    QTest::qWait(100);
    rec.take();
    player->pause(false);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 15000); // played through to the end
    QTRY_VERIFY(player->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(rec.count() >= 50 && rec.lastNumber() == 49, 15000);
    QTest::qWait(100);
    QCOMPARE(numbers(rec.take().mid(0, 49)), range(1, 49));
}

void TestProcessor::sourceChangeAndDestructionWhilePlaying()
{
    // The processor restarts a player that stops: a new source or the player's end must not
    // let a restart run on media that is being closed.
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    FakeModule module;
    Recorder rec(module);
    Processor proc;
    proc.setPlugin(&module);
    proc.setPlayer(item.data());
    auto *player = qobject_cast<AVPlayer *>(proc.player());
    proc.setStopFrameTime(10.0);
    item->setProperty("source", QUrl::fromLocalFile(path("clip.mp4")));
    QVERIFY(QMetaObject::invokeMethod(item.data(), "play"));
    QTRY_VERIFY(player->isPaused());
    player->pause(false);
    // More than five deliveries show that playback is under way, beyond those that come with the
    // first pause.
    QTRY_VERIFY(rec.count() > 5);
    item->setProperty("source", QUrl::fromLocalFile(path("ntsc.mp4"))); // restarted on the new file
    // Checked without waiting: the new file is in place as soon as the property is set.
    QCOMPARE(player->file(), path("ntsc.mp4"));
    QTRY_VERIFY(player->isPaused());
    // Forgets the frame size, so the size checked below must come from frames received after this
    // point.
    proc.reset();
    proc.goToStart();
    QTest::qWait(200);
    rec.take();
    player->pause(false);
    QTRY_VERIFY(rec.count() >= 3);
    QCOMPARE(proc.frameSize(), QSize(160, 120));
    item.reset(); // destroyed while attached and playing
    // The processor's pointer is cleared when the player is destroyed, and the three calls below
    // must cope with having no player.
    QVERIFY(!proc.player());
    proc.goToStart();
    proc.playerPlay();
    proc.setPlayer(nullptr);
    QTest::qWait(100);
}

// Calls receive() directly, in the place of a player, so the results can be checked at once on one
// thread.
void TestProcessor::rendererEntry()
{
    Processor proc;
    QCOMPARE(proc.id(), 45093954);
    QCOMPARE(proc.startFrameTime(), 0.0);
    QCOMPARE(proc.stopFrameTime(), 1.0);
    QCOMPARE(proc.seekState(), Processor::Normal);
    QVERIFY(proc.frameSize().isEmpty());
    QVERIFY(proc.getLastImage(false).value<QImage>().isNull());
    // Before the first frame the variant already holds a QImage, a null one, so a caller can
    // convert it without asking first.
    QVERIFY(proc.getLastImage(false).canConvert<QImage>());
    QVERIFY(!proc.getLastFrame().isValid());

    QSignalSpy startChanged(&proc, &Processor::startFrameTimeChanged);
    proc.setStartFrameTime(0.5);
    proc.setStopFrameTime(0.9);
    QCOMPARE(startChanged.count(), 0);

    FakeModule module;
    Recorder rec(module);
    proc.setPlugin(&module);
    QSignalSpy sizeChanged(&proc, &Processor::frameSizeChanged);
    QSignalSpy received(&proc, &Processor::frameReceived);
    QSignalSpy timeChanged(&proc, &Processor::frameTimeChanged);

    // An invalid frame changes nothing and is refused.
    QVERIFY(!proc.receive(VideoFrame()));
    QCOMPARE(received.count(), 0);
    QCOMPARE(module.videoFrameCount(), 0);

    QImage img(640, 480, QImage::Format_RGBA8888);
    img.fill(QColor(10, 200, 30));
    VideoFrame f(img);
    f.setTimestamp(0.7);
    QVERIFY(proc.receive(f)); // no player: nothing to seek or pause
    QCOMPARE(proc.frameTime(), 0.7);
    QCOMPARE(sizeChanged.count(), 1);
    QCOMPARE(timeChanged.count(), 1);
    QCOMPARE(received.count(), 1);
    // The signal carries the frame as received, the module the converted one.
    QCOMPARE(received.first().first().value<VideoFrame>().pixelFormat(), VideoFormat::Format_RGBA32);
    const QList<Seen> s = rec.take();
    QCOMPARE(s.size(), 1);
    QVERIFY(s[0].argb);
    QCOMPARE(s[0].time, 0.7);
    const VideoFrame last = proc.getLastFrame();
    // The word is 0xAARRGGBB, here 0xff0ac81e; shifting by 8 and masking leaves 0xc8 = 200, the
    // green.
    QCOMPARE(int((reinterpret_cast<const quint32 *>(last.constBits())[0] >> 8) & 0xff), 200);
    QCOMPARE(proc.getLastImage(true).value<QImage>().size(), QSize(100, 75));
    // getLastFrame is a deep copy.
    QVERIFY(proc.getLastFrame().constBits() != proc.getLastFrame().constBits());

    // The same size as before raises no size signal. After reset() the size is unknown again, so
    // the same frame raises it once more.
    proc.receive(f);
    QCOMPARE(sizeChanged.count(), 1);
    proc.reset();
    QVERIFY(proc.frameSize().isEmpty());
    proc.receive(f);
    QCOMPARE(sizeChanged.count(), 2);
}

// The picture gets the frame the module got, from the decoding thread, sharing its pixels; a
// picture that goes away leaves the processor delivering.
void TestProcessor::framesToThePicture()
{
    FakeModule module;
    Recorder rec(module);
    Processor proc;
    proc.setPlugin(&module);
    // A plain pointer, because the picture is deleted halfway through while the processor still
    // has it set.
    auto *picture = new ImageDataItem;
    QSignalSpy itemChanged(&proc, &Processor::videoItemChanged);
    proc.setVideoItem(picture);
    QCOMPARE(proc.videoItem(), picture);
    QCOMPARE(itemChanged.count(), 1);

    QImage img(64, 48, QImage::Format_RGBA8888);
    img.fill(QColor(10, 200, 30));
    VideoFrame f(img);
    f.setTimestamp(0.2);
    // join() returns after receive() has, so the module's delivery can be checked at once. A
    // failed QVERIFY returns from the lambda alone.
    std::thread decoding([&] { QVERIFY(proc.receive(f)); });
    decoding.join();
    QCOMPARE(rec.take().size(), 1);
    QTRY_COMPARE(picture->resolution(), QSize(64, 48));
    const QImage shown = picture->image().value<QImage>();
    QCOMPARE(shown.pixel(5, 5), qRgb(10, 200, 30));
    // The converted frame the module got, shown over its own pixels.
    QCOMPARE(shown.format(), QImage::Format_RGB32);

    delete picture;
    QVERIFY(!proc.videoItem());
    std::thread later([&] { QVERIFY(proc.receive(f)); });
    later.join();
    QCOMPARE(rec.take().size(), 1);
    proc.setVideoItem(&module); // not a picture: frames go to the module only
    QVERIFY(proc.receive(f));
}

// Attaching gives a player one renderer, one filter, the video clock and a buffer of one; moving
// to another player or to null takes the renderer off again.
void TestProcessor::attachAndDetach()
{
    QQmlEngine engine;
    QScopedPointer<QObject> item(makePlayerItem(engine));
    QScopedPointer<QObject> other(makePlayerItem(engine));
    Processor proc;
    proc.setPlayer(item.data());
    auto *p1 = qobject_cast<AVPlayer *>(item->property("mediaObject").value<QObject *>());
    auto *p2 = qobject_cast<AVPlayer *>(other->property("mediaObject").value<QObject *>());
    QCOMPARE(proc.player(), p1);
    QCOMPARE(p1->videoOutputs().size(), 1);
    QCOMPARE(p1->masterClock()->clockType(), QtAV::AVClock::VideoClock);
    QCOMPARE(p1->bufferValue(), qint64(1));
    QCOMPARE(p1->videoFilters().size(), 1);
    auto *filter = qobject_cast<QtAV::LibAVFilterVideo *>(p1->videoFilters().first());
    QVERIFY(filter);
    QCOMPARE(filter->options(), QString::fromLatin1(Processor::SquarePixelGraph));
    // Attaching twice keeps one renderer and one filter.
    proc.setPlayer(item.data());
    QCOMPARE(p1->videoOutputs().size(), 1);
    QCOMPARE(p1->videoFilters().size(), 1);
    proc.setPlayer(other.data());
    QVERIFY(p1->videoOutputs().isEmpty());
    QCOMPARE(p2->videoOutputs().size(), 1);
    QCOMPARE(p2->videoFilters().size(), 1);
    proc.setPlayer(nullptr);
    QVERIFY(!proc.player());
    QVERIFY(p2->videoOutputs().isEmpty());
}

void TestProcessor::stillImageOnCallingThread()
{
    QImage img(40, 30, QImage::Format_ARGB32);
    img.fill(qRgb(0x12, 0x9a, 0x56));
    const QString png = path("still.png");
    QVERIFY(img.save(png));

    FakeModule module;
    Recorder rec(module);
    BaseProcessor bp;
    bp.setPlugin(&module);
    // These four calls succeed and deliver one frame apiece. A path or a file URL gives the
    // picture at time 0.0; a missing file or a malformed URL gives an invalid frame at -1.0, so
    // the module hears of the failure too.
    QVERIFY(bp.processFrameFromPath(png));
    QVERIFY(bp.processFrameFromPath(QUrl::fromLocalFile(png).toString()));
    QVERIFY(bp.processFrameFromPath(path("missing.png")));
    QVERIFY(bp.processFrameFromPath(QStringLiteral("file://[not-a-url")));
    const QList<Seen> s = rec.take();
    QCOMPARE(s.size(), 4);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(s[i].valid && s[i].argb);
        QCOMPARE(s[i].size, QSize(40, 30));
        QCOMPARE(s[i].time, 0.0);
        QCOMPARE(s[i].thread, QThread::currentThread());
    }
    for (int i = 2; i < 4; ++i) {
        QVERIFY(!s[i].valid);
        QCOMPARE(s[i].time, -1.0);
    }
    // The words the module reads: 0xAARRGGBB, green in bits 8 to 15.
    QVariant shown = bp.frameToQtImage(bp.pathToFrame(png));
    QCOMPARE(shown.value<QImage>().pixel(3, 3), qRgb(0x12, 0x9a, 0x56));
    const VideoFrame f = bp.imageToFrame(img);
    QCOMPARE(f.pixelFormat(), VideoFormat::Format_RGBA32);
    const VideoFrame argb = f.to(VideoFormat::Format_ARGB32);
    // Alpha 0xff, then 0x12, 0x9a and 0x56: the colour filled in above, unchanged by the way
    // through RGBA32.
    QCOMPARE(reinterpret_cast<const quint32 *>(argb.constBits())[0], 0xff129a56u);
    // An invalid frame gives a variant holding a null image.
    shown = bp.frameToQtImage(VideoFrame());
    QVERIFY(shown.isValid());
    QVERIFY(shown.value<QImage>().isNull());

    // Without a module the frame is still converted and the call succeeds.
    Processor alone;
    QVERIFY(alone.processFrame(f));
    QVERIFY(alone.getLastFrame().isValid());
    QCOMPARE(alone.getLastFrame().pixelFormat(), VideoFormat::Format_ARGB32);
}

void TestProcessor::pluginBinding()
{
    FakeModule module;
    BaseProcessor bp;
    QVERIFY(!bp.plugin());
    bp.setPlugin(&module);
    QCOMPARE(bp.plugin(), &module);
    bp.setPlugin(nullptr); // ignored
    QCOMPARE(bp.plugin(), &module);
    // Unlike null, an object that is not a module unbinds the current one.
    QObject notAModule;
    bp.setPlugin(&notAModule);
    QVERIFY(!bp.plugin());
}

void TestProcessor::storeImage_data()
{
    QTest::addColumn<QList<int>>("args"); // w, h, near, rx, ry, rw, rh
    QTest::addColumn<QRect>("expected");  // in the 800 x 600 source
    // The crop is centred: (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150.
    QTest::newRow("centre crop") << QList<int>{400, 300} << QRect(200, 150, 400, 300);
    // The region grows by a tenth of its size on each side, 5 and 4 pixels here: 100, 100, 50 x 40
    // becomes 95, 96, 60 x 48, counted from the crop's corner.
    QTest::newRow("near roi") << QList<int>{400, 300, 1, 100, 100, 50, 40} << QRect(200 + 95, 150 + 96, 60, 48);
    // Grown, it spans 375 to 435 and 276 to 324; cut at the crop's 400 x 300 that leaves 25 x 24.
    QTest::newRow("roi past the crop") << QList<int>{400, 300, 1, 380, 280, 50, 40} << QRect(200 + 375, 150 + 276, 25, 24);
    // Grown, it spans -13 to 23 and -10 to 14; the part before the crop's corner is cut off,
    // leaving 23 x 14.
    QTest::newRow("roi before the crop") << QList<int>{400, 300, 1, -10, -8, 30, 20} << QRect(200, 150, 23, 14);
}

void TestProcessor::storeImage()
{
    QFETCH(QList<int>, args);
    QFETCH(QRect, expected);
    QImage img(800, 600, QImage::Format_ARGB32);
    // Gives each pixel its own colour, so a crop shifted by one pixel differs. Red and blue hold
    // the low bytes of x and y, green the high bits of both: x = 300, y = 260 gives 44, 17, 4.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            img.setPixel(x, y, qRgb(x & 0xff, x >> 8 | (y >> 8) << 4, y & 0xff));
    BaseProcessor bp;
    // The first row names just a width and a height; the zeros added here mean no near crop and an
    // empty region.
    while (args.size() < 7)
        args << 0;
    QVERIFY(bp.storeImage(QVariant::fromValue(img), args[0], args[1], args[2] != 0, args[3], args[4], args[5], args[6]));
    const QImage stored = bp.getStoredImage().value<QImage>();
    QCOMPARE(stored.size(), expected.size());
    QCOMPARE(stored, img.copy(expected));
}

void TestProcessor::videoFileInfos()
{
    VideoFileInfos infos;
    QCOMPARE(infos.r_frameRate(), 0.0);
    QSignalSpy changed(&infos, &VideoFileInfos::r_frameRateChanged);
    infos.setInputFile(QUrl::fromLocalFile(path("ntsc.mp4")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(infos.r_frameRate(), 30000.0 / 1001.0);
    infos.setInputFile(QUrl::fromLocalFile(path("clip.mp4")));
    QCOMPARE(infos.r_frameRate(), 25.0);
    // Failures keep the value and say nothing.
    infos.setInputFile(QUrl::fromLocalFile(path("missing.mp4")));
    QFile text(path("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a video\n");
    text.close();
    infos.setInputFile(QUrl::fromLocalFile(path("notes.txt")));
    // The two failures added no signal to the two good reads, and the rate stays at 25 while
    // inputFile() does move on to the refused file.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(infos.r_frameRate(), 25.0);
    QCOMPARE(infos.inputFile(), QUrl::fromLocalFile(path("notes.txt")));

    // Storing the snapshot of a variant without an image stores a null image.
    BaseProcessor bp;
    QVERIFY(bp.storeImage(QVariant(42), 10, 10));
    QVERIFY(bp.getStoredImage().value<QImage>().isNull());
}

// Starts a GUI application object, which the QML items and the picture item need.
QTEST_MAIN(TestProcessor)
#include "tst_processor.moc"
