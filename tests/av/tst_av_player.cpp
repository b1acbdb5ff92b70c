// The player on small numbered clips: accurate seeks, steps, pacing, end of file, filters,
// bad input, and the QML player and video output items.
#include <QtTest>
#include <mutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtAV/AVPlayer.h>
#include <QtAV/LibAVFilter.h>
#include <QtAV/VideoRenderer.h>
#include <atomic>

#include "AvTestFiles.h"

using namespace QtAV;

namespace {
// Width is multiplied by the pixel aspect and rounded down to an even number: 160 at 2/1 gives
// 320, 161 at 1/1 gives 160. setsar=1 then marks the pixels as square, and out_range=pc asks for
// full range.
const char *kSquarePixels = "scale=trunc(iw*sar/2)*2:ih:out_range=pc,setsar=1";

// Records what each delivered frame looked like instead of keeping the frame. Frames arrive on the
// player's thread while the test reads on its own, so both sides go through the mutex.
class Collector : public VideoRenderer
{
public:
    // time is the frame's own timestamp in seconds; wallMs is the arrival in milliseconds since
    // this collector was made, so only differences between two wallMs values mean anything.
    // receiveFrame() fills the members by position, so the order here must match the braces there.
    struct Got { int number; double time; QSize size; VideoFrame::ColorRange range; qint64 wallMs; VideoFormat::PixelFormat format; };

    VideoRendererId id() const override { return 0x7e57; }
    int count() const { std::lock_guard<std::mutex> l(m); return got.size(); }
    // Copying and clearing happen under one lock, so a frame arriving meanwhile is either in the
    // returned list or in the next one. count() starts again from 0 afterwards, which the tests
    // use to wait for "one more frame".
    QList<Got> take() { std::lock_guard<std::mutex> l(m); QList<Got> g = got; got.clear(); return g; }
    QList<Got> all() const { std::lock_guard<std::mutex> l(m); return got; }
    Qt::HANDLE thread() const { std::lock_guard<std::mutex> l(m); return lastThread; }

protected:
    bool receiveFrame(const VideoFrame &f) override
    {
        // Built before the lock is taken, so reading the number out of the picture does not hold
        // up a test thread that is polling count().
        const Got g{avtest::frameNumber(f), f.timestamp(), f.size(), f.colorRange(), clock.elapsed(), f.pixelFormat()};
        std::lock_guard<std::mutex> l(m);
        got.append(g);
        lastThread = QThread::currentThreadId();
        return true;
    }

private:
    // Mutable because the const readers have to lock it too.
    mutable std::mutex m;
    QList<Got> got;
    Qt::HANDLE lastThread = nullptr;
    // Started by the lambda while the collector is being constructed, so the clock is valid before
    // any frame can arrive.
    QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
};

// Lets the decoding thread run for a while with the event loop turning.
void settle(int ms = 250) { QTest::qWait(ms); }
} // namespace

// QtTest runs the private slots as tests in the order declared, after initTestCase(); a slot
// ending in _data supplies the rows for the test of the same name. Each test makes its own player
// and shares only the files in m_dir.
class TestAvPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void seekLandsOnExactFrame_data();
    void seekLandsOnExactFrame();
    void stepForwardGivesNextFrame();
    void seekWhilePlayingContinuesFromTarget();
    void endOfFileStopsAndPlaysAgain();
    void pacingFollowsTimeStampsAndRate();
    void repeatStartsOver();
    void squarePixelFilter();
    void unpacedFilteringAheadKeepsOrder();
    void unpacedChangesOfWayKeepOrder();
    void badInput_data();
    void badInput();
    void truncatedFileEnds();
    void soundLongerThanPictures_data();
    void soundLongerThanPictures();
    void removedRendererGetsNothing();
    void captureDeviceSource();
    void qmlPlayerAndOutput();

private:
    // Playing, then paused on its first frames; the collector emptied.
    void startPaused(AVPlayer &player, Collector &c);
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Holds every generated clip and deletes the directory when the test object goes.
    QTemporaryDir m_dir;
};

// Makes the files that the other tests open. If a check fails here, QtTest skips all the tests, so
// they can take the files for granted.
void TestAvPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString err = avtest::makeNumberedClip(path("clip.mp4"), 50);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // Stored as 160x120 with pixels twice as wide as high, so the square pixel filter has
    // something to correct.
    err = avtest::makeNumberedClip(path("wide.mp4"), 10, 25, 160, 120, 12, "setsar=2/1");
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // faststart moves the index ahead of the media data, so a copy cut in half still has it.
    err = avtest::makeNumberedClip(path("front.mp4"), 50, 25, 160, 120, 12, QString(),
                                   {"-c:v", "mpeg4", "-q:v", "2", "-movflags", "+faststart"});
    QVERIFY2(err.isEmpty(), qPrintable(err));

    // Copies the first part of a file, rounded down to whole bytes: half of 1001 bytes is 500. The
    // lambda returns nothing because QVERIFY leaves its function with a plain return. Both files
    // are closed when it ends, so the copy is complete for the next reader.
    auto truncate = [this](const char *from, const char *to, double fraction) {
        QFile in(path(from));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray all = in.readAll();
        QFile out(path(to));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(all.left(int(all.size() * fraction)));
    };
    truncate("clip.mp4", "cut.mp4", 0.5);        // index at the end: lost
    truncate("front.mp4", "cutfront.mp4", 0.5);  // index first: half the frames remain
    QFile text(path("notes.mp4"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("This is not a video.\n");
    // Opening for writing is enough to create a file of zero bytes; the temporary closes it at
    // once.
    QFile(path("empty.mp4")).open(QIODevice::WriteOnly);
    // Each pair is an output name and the seconds of sound beyond the 2 s of pictures. The seconds
    // must all be doubles, since the braced list needs a single pair type.
    for (const auto &sound : {std::make_pair("sound.mp4", 0.5), std::make_pair("sound.mkv", 0.5),
                              std::make_pair("longsound.mp4", 40.0)}) {
        err = avtest::addLongerSound(path("clip.mp4"), path(sound.first), 2.0, sound.second);
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
}

// Expects the file to be set and the collector added. Which frame it pauses on depends on timing,
// so callers that need a known place seek afterwards.
void TestAvPlayer::startPaused(AVPlayer &player, Collector &c)
{
    player.play();
    QTRY_VERIFY(c.count() >= 1);
    player.pause(true);
    QVERIFY(player.isPaused());
    // A frame already on its way may still arrive after pause() returns. Without this wait it
    // would land after take() and be counted as the result of the caller's first seek.
    settle(150);
    c.take();
}

// Frames are 40 ms apart and a seek shows the first frame at or after the target: 400 is frame 10
// itself, while 401 and 439 both give frame 11 at 440 ms.
void TestAvPlayer::seekLandsOnExactFrame_data()
{
    QTest::addColumn<int>("targetMs");
    QTest::addColumn<int>("expected");
    QTest::newRow("start") << 0 << 0;
    QTest::newRow("on frame 10") << 400 << 10;
    QTest::newRow("just after frame 10") << 401 << 11;
    QTest::newRow("just before frame 11") << 439 << 11;
    QTest::newRow("key frame 12") << 480 << 12;
    QTest::newRow("after key frame") << 520 << 13;
    // 740 ms lies halfway between frame 18 at 720 and frame 19 at 760, and the later one is shown.
    QTest::newRow("1.5 periods back from 20") << 800 - 60 << 19;
    QTest::newRow("last frame") << 1960 << 49;
    // No frame lies at or after 5000 ms, so the rule gives way to the last frame, at 1960 ms.
    QTest::newRow("past the end shows the last") << 5000 << 49;
}

void TestAvPlayer::seekLandsOnExactFrame()
{
    QFETCH(int, targetMs);
    QFETCH(int, expected);
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setFile(path("clip.mp4"));
    startPaused(player, c);
    // Seek far away first so that the target is not simply the next frame.
    player.setPosition(targetMs > 1000 ? 0 : 1600);
    // The first seek must have delivered its frame before the second is asked for, or the two
    // could not be told apart by count.
    QTRY_COMPARE(c.count(), 1);
    c.take();

    avtest::QueuedCounter seeked(&player, &AVPlayer::seekFinished);
    player.setPosition(targetMs);
    QTRY_COMPARE(c.count(), 1);
    settle(); // while paused, exactly one frame
    const auto got = c.take();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, expected);
    // QCOMPARE allows a tiny relative error on doubles, so 13 * 0.04 need not match to the last
    // bit. For frame 0 that margin is zero and the time must be exactly 0.
    QCOMPARE(got[0].time, expected * 0.04);
    QTRY_COMPARE(seeked.count(), 1);
    QCOMPARE(player.position(), qint64(expected * 40));
    QVERIFY(player.isPaused());
}

// Starts from frame 10, reached by a seek to 400 ms, then checks that each step delivers one frame
// and leaves the player paused.
void TestAvPlayer::stepForwardGivesNextFrame()
{
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setFile(path("clip.mp4"));
    startPaused(player, c);
    player.setPosition(400);
    QTRY_COMPARE(c.count(), 1);
    c.take();
    avtest::QueuedCounter stepped(&player, &AVPlayer::stepFinished);
    for (int expected : {11, 12, 13}) { // across the key frame at 12
        player.stepForward();
        QTRY_COMPARE(c.count(), 1);
        // Gives a surplus second frame time to show up, which the size check below would then
        // catch.
        settle(100);
        const auto got = c.take();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].number, expected);
    }
    QTRY_COMPARE(stepped.count(), 3);
    QVERIFY(player.isPaused());
    // Stepping a playing player pauses it on the next frame.
    player.pause(false);
    QTRY_VERIFY(c.count() >= 1);
    player.stepForward();
    QVERIFY(player.isPaused());
    settle();
    // How many frames came between resuming and the step varies from run to run, so only their
    // order is checked: each number must be one above the last, which rules out gaps and repeats.
    const auto got = c.take();
    for (int i = 1; i < got.size(); ++i)
        QCOMPARE(got[i].number, got[i - 1].number + 1);
}

// The target of 1000 ms is frame 25. Frames from before the seek may come first in the list, but
// from 25 on the numbers must run without a gap.
void TestAvPlayer::seekWhilePlayingContinuesFromTarget()
{
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setFile(path("clip.mp4"));
    player.play();
    QTRY_VERIFY(c.count() >= 1);
    player.setPosition(1000);
    // Waiting for 27 leaves at least 25, 26 and 27 to check. The size test comes first because
    // last() must not be called on an empty list.
    QTRY_VERIFY(c.all().size() >= 2 && c.all().last().number >= 27);
    const auto got = c.take();
    int i = 0;
    // Skips the frames delivered before the seek took effect. The list holds a number of 27 or
    // more, so if 25 is missing the check inside fails on a larger number before the index can run
    // off the end.
    while (got[i].number != 25) {
        QVERIFY2(got[i].number < 25, "a frame after the target came before it");
        ++i;
    }
    for (int k = 0; i + k < got.size(); ++k)
        QCOMPARE(got[i + k].number, 25 + k);
    QVERIFY(player.isPlaying() && !player.isPaused());
}

void TestAvPlayer::endOfFileStopsAndPlaysAgain()
{
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    // Without pacing the 50 frames come as fast as they decode instead of taking 2 s.
    player.setPaced(false);
    player.setFile(path("clip.mp4"));
    QSignalSpy started(&player, &AVPlayer::started);
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    // Read straight after play() with no event loop in between, so started() has to be emitted
    // before play() returns.
    QCOMPARE(started.count(), 1);
    QVERIFY(player.isPlaying());
    QTRY_COMPARE(stopped.count(), 1);
    QCOMPARE(player.state(), AVPlayer::StoppedState);
    QCOMPARE(player.mediaStatus(), AVPlayer::EndOfMedia);
    const auto got = c.take();
    QCOMPARE(got.size(), 50);
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(got[i].number, i);
        QCOMPARE(got[i].time, i * 0.04);
    }
    QVERIFY(c.thread() != QThread::currentThreadId()); // delivered on the decoding thread
    QCOMPARE(player.duration(), qint64(2000));
    QCOMPARE(player.videoFrameRate(), 25.0);
    QCOMPARE(player.videoSize(), QSize(160, 120));

    player.play(); // from the start again
    QTRY_COMPARE(stopped.count(), 2);
    const auto again = c.take();
    QCOMPARE(again.size(), 50);
    QCOMPARE(again.first().number, 0);
    // An explicit stop also reports stopped().
    player.setPaced(true);
    // Paced again so that the clip is still running when stop() is called; unpaced it could reach
    // its end first and the stop would prove nothing.
    player.play();
    QTRY_VERIFY(c.count() > 0);
    player.stop();
    // Two ends of file and this stop make three. The count is read without waiting, so stop() must
    // have reported before it returned.
    QCOMPARE(stopped.count(), 3);
    QCOMPARE(player.state(), AVPlayer::StoppedState);
}

void TestAvPlayer::pacingFollowsTimeStampsAndRate()
{
    // Measured where the frames arrive, so that a busy test thread does not matter. Each rate
    // plays 480 ms of wall time (12 periods at 1x, 48 at 4x), so a late first frame on a busy
    // machine eats the same small share of either window.
    double elapsedAt[2] = {0, 0};
    for (double rate : {1.0, 4.0}) {
        AVPlayer player;
        Collector c;
        player.addVideoRenderer(&c);
        player.setFile(path("clip.mp4"));
        player.setSpeed(rate);
        player.play();
        // One more frame than periods is needed: 13 frames at 1x and 49 at 4x. The clip has 50, so
        // a rate of 5, needing 61, would not fit.
        const int periods = int(12 * rate);
        QTRY_VERIFY_WITH_TIMEOUT(c.count() >= periods + 1, 10000);
        player.stop();
        const auto got = c.take();
        const double elapsed = got[periods].wallMs - got[0].wallMs;
        // Only a lower bound, 384 ms: frames that come too early are an error, while a slow
        // machine may deliver them late.
        QVERIFY2(elapsed >= 480.0 * 0.8, qPrintable(QString::number(elapsed)));
        // The comparison serves as the index: 1x goes to slot 0 and 4x to slot 1.
        elapsedAt[rate > 1.0] = elapsed;
    }
    // Four times the video in about the same wall time: the rate really speeds playback up.
    QVERIFY2(elapsedAt[1] < 2.0 * elapsedAt[0], qPrintable(QString("%1 %2").arg(elapsedAt[0]).arg(elapsedAt[1])));
}

// One repeat means two passes, so 100 frames with the second pass starting at index 50, and
// stopped() reported once, after both.
void TestAvPlayer::repeatStartsOver()
{
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setPaced(false);
    player.setRepeat(1);
    player.setFile(path("clip.mp4"));
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    QTRY_COMPARE(stopped.count(), 1);
    const auto got = c.take();
    QCOMPARE(got.size(), 100);
    QCOMPARE(got[50].number, 0);
    QCOMPARE(got[99].number, 49);
}

// Plays the same clip four times with the filter changed between plays, so a change to options,
// format or enabled state has to take effect on the next play().
void TestAvPlayer::squarePixelFilter()
{
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setPaced(false);
    LibAVFilterVideo filter;
    filter.setOptions(QString::fromLatin1(kSquarePixels));
    filter.installTo(&player);
    QCOMPARE(player.videoFilters().size(), 1);
    player.setFile(path("wide.mp4"));
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    QTRY_COMPARE(stopped.count(), 1);
    auto got = c.take();
    QCOMPARE(got.size(), 10);
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].size, QSize(320, 120)); // 160 x 2/1, height kept
        QCOMPARE(got[i].number, i);
        QCOMPARE(got[i].range, VideoFrame::ColorRange_Full);
    }
    QCOMPARE(got[0].format, VideoFormat::Format_YUV420P);
    // Asked for ARGB32, the graph's scaler delivers it in the same pass.
    filter.setPreferredPixelFormat(VideoFormat::Format_ARGB32);
    player.play();
    QTRY_COMPARE(stopped.count(), 2);
    got = c.take();
    QCOMPARE(got.size(), 10);
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].format, VideoFormat::Format_ARGB32);
        QCOMPARE(got[i].size, QSize(320, 120));
        QCOMPARE(got[i].number, i);
    }
    // Takes back the ARGB32 request so that the plays below do not depend on it.
    filter.setPreferredPixelFormat(VideoFormat::Format_Invalid);
    // Disabled, frames pass unchanged.
    filter.setEnabled(false);
    player.play();
    QTRY_COMPARE(stopped.count(), 3);
    got = c.take();
    QCOMPARE(got.size(), 10);
    // The stored size: with the filter off, the 2/1 pixel aspect is not applied.
    QCOMPARE(got[0].size, QSize(160, 120));
    // A graph that cannot be built passes frames through instead of losing them.
    filter.setEnabled(true);
    filter.setOptions("nosuchfilter=1");
    player.play();
    QTRY_COMPARE(stopped.count(), 4);
    QCOMPARE(c.take().size(), 10);
    // A filter deleted while installed leaves the player.
    filter.setOptions(kSquarePixels);
    {
        LibAVFilterVideo second;
        second.setOptions("scale=80:60");
        // Index 0 puts it ahead of the filter already installed, which the next check confirms.
        QVERIFY(player.installFilter(&second, 0));
        QCOMPARE(player.videoFilters().first(), &second);
    }
    QCOMPARE(player.videoFilters().size(), 1);
}

namespace {
// Converts to ARGB32 like the processor's filter and notes the threads it runs on.
class ArgbFilter : public VideoFilter
{
public:
    // The converted frame replaces the one passed in, which is how it reaches the renderers. Its
    // timestamp has to survive the conversion, as the tests compare it afterwards.
    void process(VideoFrame *frame) override
    {
        *frame = frame->to(VideoFormat::Format_ARGB32);
        threads.insert(QThread::currentThreadId());
    }
    QSet<Qt::HANDLE> threads; // read once the player has stopped
};

// Seeks from inside delivery at one frame and pauses at another, as the processor does.
class Steering : public Collector
{
public:
    AVPlayer *player = nullptr;
    // Frame numbers that trigger an action, -1 meaning none. Set them before play(), since
    // receiveFrame() reads and resets them without a lock.
    int seekAt = -1, seekToMs = 0, pauseAt = -1;

protected:
    bool receiveFrame(const VideoFrame &f) override
    {
        // Records the frame first, so the one that triggers a seek or pause is part of the result.
        // The collector's lock is released again before the player is called.
        Collector::receiveFrame(f);
        const int n = avtest::frameNumber(f);
        if (n == seekAt) {
            // Cleared before the call so that the seek happens once, even if the same frame is
            // delivered again later.
            seekAt = -1;
            player->setPosition(seekToMs);
        } else if (n == pauseAt) {
            pauseAt = -1;
            player->pause(true);
        }
        return true;
    }
};
} // namespace

void TestAvPlayer::unpacedFilteringAheadKeepsOrder()
{
    // Unpaced, frames are filtered ahead of delivery: a seek or a pause from a renderer must
    // still be obeyed frame-exactly, none of the frames filtered ahead of it leaking through.
    AVPlayer player;
    Steering c;
    c.player = &player;
    c.seekAt = 5;
    // 1200 / 40 is frame 30, so after frame 5 the next one delivered must be 30.
    c.seekToMs = 1200;
    c.pauseAt = 35;
    player.addVideoRenderer(&c);
    ArgbFilter filter;
    filter.installTo(&player);
    player.setPaced(false);
    player.setFile(path("clip.mp4"));
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    QTRY_VERIFY(player.isPaused());
    // Frames filtered ahead of the pause would turn up during this wait and break the comparison
    // with the expected list.
    settle();
    QList<int> expected;
    for (int n = 0; n <= 5; ++n)
        expected << n;
    for (int n = 30; n <= 35; ++n)
        expected << n;
    auto got = c.take();
    QList<int> numbers;
    for (const auto &g : got) {
        numbers << g.number;
        QCOMPARE(g.format, VideoFormat::Format_ARGB32);
        QCOMPARE(g.time, g.number * 0.04);
    }
    QCOMPARE(numbers, expected);
    // Frame 36 may already have been filtered when the pause came; the step must deliver it once,
    // neither skipping nor repeating it.
    player.stepForward();
    QTRY_COMPARE(c.count(), 1);
    settle(100);
    got = c.take();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].number, 36);
    player.pause(false);
    QTRY_COMPARE(stopped.count(), 1);
    got = c.take();
    // What is left after the step is 37 to 49, 13 frames.
    QCOMPARE(got.size(), 13);
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got[i].number, 37 + i);
    // Playing, the conversion ran beside the decoding thread (the step filtered on it).
    QSet<Qt::HANDLE> helpers = filter.threads;
    // Delivery is on the decoding thread, so taking that one out leaves the threads that only
    // filtered.
    helpers.remove(c.thread());
    QVERIFY(!helpers.isEmpty());
}

void TestAvPlayer::unpacedChangesOfWayKeepOrder()
{
    // A long unpaced play filters on the helper first, then on the decoding thread while the
    // two ways are timed: every change of way keeps every frame, in order, filtered once; played
    // again, the same media go on from what was timed.
    QString err = avtest::makeNumberedClip(path("long.mp4"), 400);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    ArgbFilter filter;
    filter.installTo(&player);
    player.setPaced(false);
    player.setFile(path("long.mp4"));
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    for (int round = 1; round <= 2; ++round) {
        player.play();
        // The timeout is raised well above QtTest's default of 5 s, as 400 frames are decoded and
        // converted in each round.
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), round, 20000);
        const auto got = c.take();
        QCOMPARE(got.size(), 400);
        for (int i = 0; i < got.size(); ++i) {
            // Index 300, for example, carries number 44. The timestamps below do not wrap, so they
            // tell apart frames that share a number.
            QCOMPARE(got[i].number, i % 256); // the clip numbers its frames on eight bits
            QCOMPARE(got[i].time, i * 0.04);
            QCOMPARE(got[i].format, VideoFormat::Format_ARGB32);
        }
        // The filter's set is not cleared between rounds, so after the second it would still hold
        // the threads of the first and show nothing new.
        if (round == 1) {
            QSet<Qt::HANDLE> threads = filter.threads;
            QVERIFY(threads.contains(c.thread())); // the decoding thread filtered some
            threads.remove(c.thread());
            QVERIFY(!threads.isEmpty());           // and the helper others
        }
    }
}

void TestAvPlayer::badInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << path("nothing-here.mp4");
    QTest::newRow("not a video") << path("notes.mp4");
    QTest::newRow("empty") << path("empty.mp4");
    QTest::newRow("truncated, index lost") << path("cut.mp4");
    QTest::newRow("unknown device format") << QStringLiteral("avdevice:nosuchinput:/dev/null");
}

// Each attempt to open the file reports one error: the explicit load() gives the first, and play()
// tries again and gives the second without ever reporting started().
void TestAvPlayer::badInput()
{
    QFETCH(QString, file);
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setFile(file);
    QSignalSpy errors(&player, &AVPlayer::error);
    QSignalSpy started(&player, &AVPlayer::started);
    QVERIFY(!player.load());
    QCOMPARE(errors.count(), 1);
    QVERIFY(!player.errorString().isEmpty());
    QCOMPARE(player.mediaStatus(), AVPlayer::InvalidMedia);
    player.play();
    QCOMPARE(errors.count(), 2);
    QCOMPARE(started.count(), 0);
    QCOMPARE(player.state(), AVPlayer::StoppedState);
    // Seeking and stepping with no usable media must be harmless and deliver nothing.
    player.setPosition(100);
    player.stepForward();
    settle(100);
    QCOMPARE(c.count(), 0);
}

void TestAvPlayer::truncatedFileEnds()
{
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setPaced(false);
    player.setFile(path("cutfront.mp4"));
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    QTRY_COMPARE(stopped.count(), 1);
    const auto got = c.take();
    // The exact number depends on where the cut falls in the data, so the range only asks that
    // some frames play and that the end is missing.
    QVERIFY(got.size() > 5 && got.size() < 50);
    for (int i = 0; i + 1 < got.size(); ++i) // the last one may be damaged
        QCOMPARE(got[i].number, i);
}

void TestAvPlayer::soundLongerThanPictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("mp4, sound 0.5 s longer") << "sound.mp4";
    QTest::newRow("matroska (no stream durations)") << "sound.mkv";
    QTest::newRow("mp4, sound 40 s longer") << "longsound.mp4";
}

void TestAvPlayer::soundLongerThanPictures()
{
    // The clip lasts as long as its pictures: 50 frames at 25 fps are 2 s, whatever the sound.
    QFETCH(QString, file);
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setPaced(false);
    player.setFile(m_dir.filePath(file));
    QSignalSpy stopped(&player, &AVPlayer::stopped);
    player.play();
    // Read right after play(), so the length must be known by the time it returns and not only
    // once the pictures have run out.
    QCOMPARE(player.duration(), qint64(2000));
    QTRY_COMPARE(stopped.count(), 1);
    const auto got = c.take();
    QCOMPARE(got.size(), 50);
    QCOMPARE(got.last().number, 49);
    QCOMPARE(got.last().time, 49 * 0.04);
}

void TestAvPlayer::removedRendererGetsNothing()
{
    AVPlayer player;
    Collector c;
    player.setFile(path("clip.mp4"));
    player.addVideoRenderer(&c);
    QCOMPARE(c.player(), &player);
    player.play();
    QTRY_VERIFY(c.count() >= 1);
    player.removeVideoRenderer(&c);
    QVERIFY(!c.player());
    // Read right after the removal, with no wait, so removeVideoRenderer() must not return while a
    // delivery to this renderer can still happen.
    const int n = c.count();
    // The clip plays at normal speed, so about six frames fall due in these 250 ms and any that
    // still reached the collector would show.
    settle();
    QCOMPARE(c.count(), n);
    {
        Collector gone; // a renderer destroyed while added leaves the player
        player.addVideoRenderer(&gone);
        // Ensures that frames really are flowing to the renderer when the end of the block
        // destroys it.
        QTRY_VERIFY(gone.count() >= 1);
    }
    QVERIFY(player.videoOutputs().isEmpty());
    // Keeps the player running with no renderer, so that any use of the destroyed one would happen
    // within the test.
    settle(100);
}

void TestAvPlayer::captureDeviceSource()
{
    // libavdevice's "lavfi" input stands in for a capture device: live, never paced.
    AVPlayer player;
    Collector c;
    player.addVideoRenderer(&c);
    player.setFile(QStringLiteral("avdevice:lavfi:testsrc=size=96x64:rate=25"));
    QVERIFY(player.load());
    QVERIFY(player.isLive());
    QCOMPARE(player.videoSize(), QSize(96, 64));
    QElapsedTimer t;
    t.start();
    player.play();
    QTRY_VERIFY(c.count() >= 100);
    // At 25 frames a second, 100 paced frames would take about 4000 ms; the limit is 3200.
    QVERIFY(t.elapsed() < 4000 * 0.8); // 100 frames of 40 ms: not paced
    player.stop();
    QCOMPARE(player.state(), AVPlayer::StoppedState);
    const auto got = c.take();
    // These pictures carry no numbers of ours, so the timestamps stand in for them: a lost or
    // repeated frame would shift every later time by 40 ms.
    for (int i = 1; i < got.size(); ++i)
        QCOMPARE(got[i].time, i * 0.04);
}

// Drives the QML item by property and method name as a QML user would, and checks the effect on
// the AVPlayer behind it. The collector and filter are declared after the root object, so they are
// destroyed before the player.
void TestAvPlayer::qmlPlayerAndOutput()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
import QtQuick 2.0
import QtAV 1.7
Item {
    property alias player: player
    property alias output: output
    property int starts: 0
    property int stops: 0
    MediaPlayer { id: dummy }
    AVPlayer {
        id: player
        source: "%1"
        autoLoad: true
        muted: true
        loops: MediaPlayer.Infinite
        onStarted: starts++
        onStopped: stops++
    }
    VideoOutput { id: output; source: player; width: 320; height: 240; fillMode: VideoOutput.PreserveAspectFit; opengl: false }
})").arg(QUrl::fromLocalFile(path("clip.mp4")).toString()).toUtf8(), QUrl());
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QObject *item = root->property("player").value<QObject *>();
    QObject *output = root->property("output").value<QObject *>();
    QVERIFY(item && output);

    auto *player = qobject_cast<AVPlayer *>(item->property("mediaObject").value<QObject *>());
    QVERIFY(player);
    QTRY_COMPARE(item->property("status").toInt(), 3); // Loaded
    QObject *meta = item->property("metaData").value<QObject *>();
    QVERIFY(meta);
    QCOMPARE(meta->property("videoFrameRate").toDouble(), 25.0);
    QCOMPARE(meta->property("resolution").toSize(), QSize(160, 120));
    QCOMPARE(item->property("duration").toInt(), 2000);
    QCOMPARE(item->property("loops").toInt(), -1);
    QCOMPARE(player->repeat(), -1);
    QCOMPARE(item->property("playbackState").toInt(), 0);

    Collector c;
    // Added alongside the VideoOutput, so both receive the frames and the numbers can be checked
    // here.
    player->addVideoRenderer(&c);
    item->setProperty("playbackRate", 2.0);
    QCOMPARE(player->speed(), 2.0);
    QVERIFY(QMetaObject::invokeMethod(item, "play"));
    QTRY_COMPARE(item->property("playbackState").toInt(), 1);
    QCOMPARE(root->property("starts").toInt(), 1);
    QTRY_COMPARE(output->property("frameSize").toSize(), QSize(160, 120));
    // 160x120 and 320x240 have the same 4:3 shape, so fitting with the aspect kept leaves no
    // borders.
    QCOMPARE(output->property("contentRect").toRectF(), QRectF(0, 0, 320, 240));

    QVERIFY(QMetaObject::invokeMethod(item, "pause"));
    QTRY_COMPARE(item->property("playbackState").toInt(), 2);
    settle(150);
    c.take();
    QVERIFY(QMetaObject::invokeMethod(item, "seek", Q_ARG(int, 400)));
    QTRY_COMPARE(item->property("position").toInt(), 400);
    QVERIFY(QMetaObject::invokeMethod(item, "stepForward"));
    QTRY_COMPARE(item->property("position").toInt(), 440);
    const auto got = c.take();
    // One frame from the seek, number 10 at 400 ms, and one from the step, number 11 at 440 ms.
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[1].number, 11);

    // The filter the processor hands over through "videoFilter" is installed on the player.
    LibAVFilterVideo filter;
    // Wrapped as a plain QObject pointer, the type in which QML hands over objects.
    QVERIFY(item->setProperty("videoFilter", QVariant::fromValue<QObject *>(&filter)));
    QCOMPARE(filter.player(), player);

    QVERIFY(QMetaObject::invokeMethod(item, "stop"));
    QTRY_COMPARE(item->property("playbackState").toInt(), 0);
    // The loops are infinite, so the explicit stop is the only thing that can end playback here.
    QTRY_COMPARE(root->property("stops").toInt(), 1);

    // A bad source reports the error and status InvalidMedia.
    item->setProperty("source", QUrl::fromLocalFile(path("notes.mp4")));
    QTRY_COMPARE(item->property("status").toInt(), 8);
    QVERIFY(!item->property("errorString").toString().isEmpty());
    // Metadata of the earlier clip must be gone: an unset property reads as an invalid QVariant,
    // not as 0.
    QVERIFY(!meta->property("videoFrameRate").isValid());
}

// Supplies main() with the application object and event loop that the waits need. The moc file has
// to be included below because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestAvPlayer)
#include "tst_av_player.moc"
