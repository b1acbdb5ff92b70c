#pragma once

#include "BaseProcessor.h"

#include <mutex>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QtAV/LibAVFilter.h>
#include <QtAV/VideoRenderer.h>
#include <atomic>
#include <memory>

class VideoFrameSink;

namespace QtAV {
class AVPlayer;
}

// The renderer of a video-file player: hands every frame to the bound module (as BaseProcessor
// does), publishes the frame time and size, and keeps playback inside the window
// [startFrameTime, stopFrameTime] by seeking and pausing the player. The window ends snap onto
// the times of the frames actually reached. It also makes the decoded pixels square with an
// FFmpeg filter and restarts a player that stops.
class LMV_COMMON_EXPORT Processor : public BaseProcessor, public QtAV::VideoRenderer
{
    Q_OBJECT
    Q_PROPERTY(QObject *player READ player WRITE setPlayer)
    Q_PROPERTY(double frameTime READ frameTime NOTIFY frameTimeChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
    Q_PROPERTY(double startFrameTime READ startFrameTime WRITE setStartFrameTime NOTIFY startFrameTimeChanged)
    Q_PROPERTY(double stopFrameTime READ stopFrameTime WRITE setStopFrameTime NOTIFY stopFrameTimeChanged)
    // The image item (ImageDataItem) that shows the frames: each one is handed to it from the
    // decoding thread, after the module has had it, without a copy of its pixels.
    Q_PROPERTY(QObject *videoItem READ videoItem WRITE setVideoItem NOTIFY videoItemChanged)

public:
    enum SeekState {
        MustSeekStart = 0,
        SeekingStart = 1,
        SeekingStop = 2,
        MustSeekLastValidState = 3,
        SeekingLastValidState = 4,
        Normal = 5
    };
    Q_ENUM(SeekState)

    static constexpr QtAV::VideoRendererId RendererId = 45093954; // 0x2B01442
    static const char *const SquarePixelGraph;

    explicit Processor(QObject *parent = nullptr);
    ~Processor() override;

    QtAV::VideoRendererId id() const override { return RendererId; }

    // Reading gives the player (QtAV::AVPlayer); writing takes a QML player item.
    QObject *player() const;
    void setPlayer(QObject *item);
    double frameTime() const { return m_frameTime.load(); }
    QSize frameSize() const;
    double startFrameTime() const { return m_startFrameTime.load(); }
    // Only stores the value; a time that is not a finite number (a frame rate of 0 upstream)
    // leaves that end of the window open.
    void setStartFrameTime(double seconds);
    double stopFrameTime() const { return m_stopFrameTime.load(); }
    void setStopFrameTime(double seconds);
    SeekState seekState() const { return SeekState(m_seekState.load()); }
    QObject *videoItem() const { return m_videoItem; }
    // Anything but an image item shows nothing.
    void setVideoItem(QObject *item);

    Q_INVOKABLE void reset();
    Q_INVOKABLE void goToStart();
    Q_INVOKABLE void playerPlay();
    Q_INVOKABLE QVariant getLastImage(bool bPreview);
    Q_INVOKABLE QtAV::VideoFrame getLastFrame();

signals:
    void frameReceived(QtAV::VideoFrame frame);
    void frameTimeChanged(double time);
    void frameSizeChanged(QSize size);
    void startFrameTimeChanged();
    void stopFrameTimeChanged();
    void restarted();
    void videoItemChanged();

public slots:
    virtual void onPlayerStarted();
    virtual void onPlayerStopped();
    void watchdogTimerTimeout();

protected:
    // Decoding thread.
    bool receiveFrame(const QtAV::VideoFrame &frame) override;
    void keepWindow(double t);
    void seekPlayer(double seconds);
    void pausePlayer();
    // Publishes the size of the first frame after a reset; decoding thread.
    void publishFrameSize(const QSize &size);

    std::atomic<double> m_frameTime{0.0};
    double m_lastValidTime = 0.0;               // decoding thread
    std::atomic<bool> m_restartPending{false};
    std::atomic<int> m_seekState{Normal};
    mutable std::mutex m_sizeMutex;
    QSize m_frameSize;                          // under m_sizeMutex
    std::atomic<double> m_startFrameTime{0.0};
    std::atomic<double> m_stopFrameTime{1.0};
    std::atomic<QtAV::AVPlayer *> m_player{nullptr};
    // The square-pixel graph; frames that already have square pixels skip it and are only
    // converted to ARGB32 (the graph would scale them to their own size).
    class SquarePixelFilter : public QtAV::LibAVFilterVideo
    {
    public:
        // Leaves the player before this part is torn down: the decoding thread may be filtering.
        ~SquarePixelFilter() override { uninstall(); }
        void process(QtAV::VideoFrame *frame) override;
    };
    SquarePixelFilter m_videoFilter;
    QTimer m_watchdog;
    QPointer<QObject> m_videoItem;              // GUI thread
    mutable std::mutex m_sinkMutex;
    std::shared_ptr<VideoFrameSink> m_sink;     // under m_sinkMutex
};
