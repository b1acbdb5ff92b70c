/*
 * Plays a video file through a window of time and passes its frames on. Each frame enters
 * receiveFrame(), which runs the seek states of keepWindow(), converts the frame, gives it to the
 * module, then signals it and shows it through the image item's sink. The player's started and
 * stopped signals only set the next seek state; the seek itself waits for a frame. Values shared
 * between threads are atomics, apart from the frame size and the sink, which have a mutex each.
 */
#include "Processor.h"

#include "ImageDataItem.h"

#include <QDebug>
#include <mutex>
#include <QtAV/AVClock.h>
#include <QtAV/AVPlayer.h>
#include <climits>
#include <cmath>

using QtAV::AVPlayer;
using QtAV::VideoFrame;

// The width is scaled by the pixel aspect ratio and cut to an even number, the height is kept: 720
// columns at 10:11 give 654.5, so 654. process() compares the filter's options with this text to
// know that its shortcut applies.
const char *const Processor::SquarePixelGraph = "scale=trunc(iw*sar/2)*2:ih:out_range=pc,setsar=1";

void Processor::SquarePixelFilter::process(VideoFrame *frame)
{
    if (!frame || !isEnabled() || !frame->isValid())
        return;
    const QtAV::VideoFormat::PixelFormat target = preferredPixelFormat();
    // An unknown aspect ratio counts as square, as in the graph.
    if (frame->sampleAspectRatio() != 1.0 || target == QtAV::VideoFormat::Format_Invalid
        || options() != QLatin1String(SquarePixelGraph)) {
        LibAVFilterVideo::process(frame);
        return;
    }
    // The converted frame is given the source's time stamp, because keepWindow() steers playback
    // by it.
    VideoFrame converted = frame->to(target, QSize(), QRectF());
    if (converted.isValid())
        converted.setTimestamp(frame->timestamp());
    *frame = converted;
}

Processor::Processor(QObject *parent) : BaseProcessor(parent)
{
    m_watchdog.setSingleShot(false);
}

Processor::~Processor()
{
    // Leave the player before this object is torn down: the decoding thread may be delivering.
    if (AVPlayer *p = m_player.exchange(nullptr)) {
        // The player lets go of the renderer, the filter and the signals in turn, while all the
        // members they use still exist.
        p->removeVideoRenderer(this);
        p->uninstallFilter(&m_videoFilter);
        disconnect(p, nullptr, this, nullptr);
    }
}

QObject *Processor::player() const
{
    return m_player.load();
}

void Processor::setPlayer(QObject *item)
{
    if (AVPlayer *old = m_player.exchange(nullptr)) {
        old->removeVideoRenderer(this);
        disconnect(old, nullptr, this, nullptr);
    }
    if (!item)
        return;
    // Detaching with null returns before this line, so the last frame is dropped only when another
    // item is set.
    setLastFrame(VideoFrame());
    // A QML item holds its player in the mediaObject property; an AVPlayer passed directly is
    // taken as it is.
    auto *p = qobject_cast<AVPlayer *>(item->property("mediaObject").value<QObject *>());
    if (!p)
        p = qobject_cast<AVPlayer *>(item);
    if (!p) {
        qWarning() << "Processor: the player item has no player";
        return;
    }
    m_player = p;
    p->addVideoRenderer(this);

    m_videoFilter.setOptions(QString::fromLatin1(SquarePixelGraph));
    // Every frame is converted to ARGB32 here anyway: let the filter's scaler do it in its pass.
    m_videoFilter.setPreferredPixelFormat(QtAV::VideoFormat::Format_ARGB32);
    m_videoFilter.setEnabled(true);
    if (item != p)
        item->setProperty("videoFilter", QVariant::fromValue<QObject *>(&m_videoFilter));

    p->masterClock()->setClockType(QtAV::AVClock::VideoClock);
    p->setBufferValue(1);
    // Removed first, so that attaching the same player again leaves the filter in its list once,
    // at the end.
    p->uninstallFilter(&m_videoFilter);
    p->installFilter(&m_videoFilter, INT_MAX);

    // A player destroyed while attached (its QML item went away) is forgotten.
    connect(p, &QObject::destroyed, this, [this, p] {
        // Clears the pointer only if it still names this player; one attached since then stays.
        QtAV::AVPlayer *expected = p;
        m_player.compare_exchange_strong(expected, nullptr);
    });
    connect(p, &AVPlayer::started, this, &Processor::onPlayerStarted, Qt::UniqueConnection);
    connect(p, &AVPlayer::stopped, this, &Processor::onPlayerStopped, Qt::UniqueConnection);
    // The timer outlives each player and this connection is not cut on detaching, so it must be
    // unique or every new player would add another timeout call.
    connect(&m_watchdog, &QTimer::timeout, this, &Processor::watchdogTimerTimeout, Qt::UniqueConnection);
}

void Processor::setVideoItem(QObject *item)
{
    if (item == m_videoItem)
        return;
    m_videoItem = item;
    auto *image = qobject_cast<ImageDataItem *>(item);
    {
        // The signal below is emitted after the lock is released, so its slots do not hold up the
        // decoding thread.
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        m_sink = image ? image->frameSink() : nullptr;
    }
    emit videoItemChanged();
}

QSize Processor::frameSize() const
{
    std::lock_guard<std::mutex> lock(m_sizeMutex);
    return m_frameSize;
}

void Processor::setStartFrameTime(double seconds)
{
    m_startFrameTime = std::isfinite(seconds) ? seconds : 0.0;
}

void Processor::setStopFrameTime(double seconds)
{
    m_stopFrameTime = std::isfinite(seconds) ? seconds : HUGE_VAL;
}

void Processor::seekPlayer(double seconds)
{
    AVPlayer *p = m_player.load();
    // An open window end is infinite, and converting that to an integer is undefined, so it is
    // never sought. Fractions of a millisecond are cut off.
    if (p && std::isfinite(seconds))
        p->setPosition(qint64(seconds * 1000.0));
}

void Processor::pausePlayer()
{
    if (AVPlayer *p = m_player.load())
        p->pause(true);
}

void Processor::publishFrameSize(const QSize &size)
{
    {
        std::lock_guard<std::mutex> lock(m_sizeMutex);
        // An empty size means none was published since construction or reset(). The signal follows
        // outside the lock, since a directly connected slot may call frameSize(), which takes the
        // same mutex.
        if (!m_frameSize.isEmpty())
            return;
        m_frameSize = size;
    }
    emit frameSizeChanged(size);
}

bool Processor::receiveFrame(const VideoFrame &frame)
{
    if (!frame.isValid()) {
        qDebug() << "Invalid Frame" << frame.timestamp();
        return false;
    }
    const double t = frame.timestamp();
    m_frameTime = t;
    keepWindow(t);
    // If a restart is flagged while this frame is under way, the earlier time is kept for
    // keepWindow() to seek to at the next frame.
    if (m_seekState.load() != MustSeekLastValidState)
        m_lastValidTime = t;
    publishFrameSize(frame.size());
    const VideoFrame converted = convertAndKeep(frame);
    // The module first: its results for this frame, the frame's time and its picture then reach
    // the screen one right after the other, which shows them together in one window update
    // instead of one update for each.
    handToModule(converted);
    emit frameTimeChanged(t);
    emit frameReceived(frame);
    // The shared pointer is copied so that show() runs without the lock and the sink stays alive
    // even if setVideoItem() replaces it meanwhile.
    std::shared_ptr<VideoFrameSink> sink;
    {
        std::lock_guard<std::mutex> lock(m_sinkMutex);
        sink = m_sink;
    }
    if (sink)
        sink->show(converted);
    return true;
}

void Processor::keepWindow(double t)
{
    const double start = m_startFrameTime.load();
    const double stop = m_stopFrameTime.load();
    // A seek takes two frames: the first requests it and moves to a Seeking state, the next is
    // taken as the frame reached, pauses the player and returns to Normal.
    switch (m_seekState.load()) {
    case MustSeekStart:
        seekPlayer(start);
        m_seekState = SeekingStart;
        break;
    case SeekingStart:
        pausePlayer();
        m_seekState = Normal;
        if (t != start) {
            m_startFrameTime = t;
            emit startFrameTimeChanged();
            qDebug() << "startFrameTime updated to: " << t;
        }
        emit restarted();
        break;
    case SeekingStop:
        pausePlayer();
        m_seekState = Normal;
        // With a stop of 2.0 s and a seek that lands on 2.04, the stop becomes 2.04. Later passes
        // then meet it exactly and pause without another seek.
        if (t != stop) {
            m_stopFrameTime = t;
            emit stopFrameTimeChanged();
            qDebug() << "stopFrameTime updated to: " << t;
        }
        break;
    case MustSeekLastValidState:
        qDebug() << "MustSeekLastValidState";
        seekPlayer(m_lastValidTime);
        m_seekState = SeekingLastValidState;
        break;
    case SeekingLastValidState:
        qDebug() << "SeekingLastValidState";
        pausePlayer();
        m_seekState = Normal;
        break;
    default:
        // Exact comparison works because the window ends were moved onto real frame times by
        // earlier seeks.
        if (t == start) {
            pausePlayer();
            qDebug() << "Paused on startFrameTime";
            emit restarted();
        } else if (t == stop) {
            pausePlayer();
            qDebug() << "Paused on stopFrameTime";
        } else if (t < start) {
            qDebug() << "Frame less than startFrameTime was found!   " << t << " < " << start;
            seekPlayer(start);
            m_seekState = SeekingStart;
        } else if (t > stop) {
            qDebug() << "Frame more than stopFrameTime was found!   " << t << " > " << stop;
            seekPlayer(stop);
            m_seekState = SeekingStop;
        }
        break;
    }
}

void Processor::onPlayerStarted()
{
    // Only a start that follows onPlayerStopped() returns to the last valid time; any other begins
    // at the window's start.
    if (m_restartPending.exchange(false))
        m_seekState = MustSeekLastValidState;
    else
        m_seekState = MustSeekStart;
    m_watchdog.start(1000);
}

void Processor::onPlayerStopped()
{
    // The player reports started() from inside play(): mark the restart first.
    m_restartPending = true;
    if (AVPlayer *p = m_player.load())
        p->play();
}

void Processor::watchdogTimerTimeout()
{
    m_watchdog.stop();
    AVPlayer *p = m_player.load();
    if (!p)
        return;
    const qint64 position = p->position();
    const double t = m_frameTime.load();
    // Runs once, a second after a start. A player over 200 ms ahead of the last frame is sent back
    // to the start: position 1500 with a frame at 1.2 s exceeds 1400.
    if (position > t * 1000.0 + 200.0) {
        qDebug() << "Player watchdog action" << position << t;
        seekPlayer(m_startFrameTime.load());
    }
}

void Processor::reset()
{
    qDebug() << "Processor::reset()";
    m_restartPending = false;
    m_seekState = Normal;
    std::lock_guard<std::mutex> lock(m_sizeMutex);
    // The empty size lets the next frame publish its own again.
    m_frameSize = QSize(0, 0);
}

void Processor::goToStart()
{
    // Only seeks; the pause and restarted() follow when keepWindow() meets a frame exactly at the
    // start.
    seekPlayer(m_startFrameTime.load());
}

void Processor::playerPlay()
{
    if (AVPlayer *p = m_player.load())
        p->play();
}

QVariant Processor::getLastImage(bool bPreview)
{
    const VideoFrame last = lastFrameShared();
    if (!last.isValid())
        return QVariant::fromValue(QImage());
    QImage img = last.toImage(QImage::Format_ARGB32, QSize(), QRectF());
    // Fits the picture into 100 x 100 with its proportions kept: 800 x 600 becomes 100 x 75.
    if (bPreview)
        img = img.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation);
    return QVariant::fromValue(img);
}

VideoFrame Processor::getLastFrame()
{
    const VideoFrame last = lastFrameShared();
    // The caller gets a clone, so its pixels are independent of the frame kept here.
    return last.isValid() ? last.clone() : VideoFrame();
}
