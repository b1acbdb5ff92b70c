#pragma once

#include "lmvglobal.h"

#include <QQuickItem>
#include <QSize>

// The state of a live player for its QML component: playing, paused or stopped, with the
// frame rate and resolution of the live source. Every write signals only a change.
class LMV_COMMON_EXPORT LivePlayer : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(uint videoFps READ videoFps WRITE setVideoFps NOTIFY videoFpsChanged)
    Q_PROPERTY(QSize videoResolution READ videoResolution WRITE setVideoResolution NOTIFY videoResolutionChanged)
    Q_PROPERTY(PlaybackState playbackState READ playbackState WRITE setPlaybackState NOTIFY playbackStateChanged)

public:
    enum PlaybackState { PLAYING = 0, PAUSED = 1, STOPPED = 2 };
    Q_ENUM(PlaybackState)

    explicit LivePlayer(QQuickItem *parent = nullptr);

    uint videoFps() const { return m_videoFps; }
    void setVideoFps(uint fps);
    QSize videoResolution() const { return m_videoResolution; }
    void setVideoResolution(const QSize &size);
    PlaybackState playbackState() const { return m_playbackState; }
    void setPlaybackState(PlaybackState state);

    Q_INVOKABLE void play() { setPlaybackState(PLAYING); }
    Q_INVOKABLE void pause() { setPlaybackState(PAUSED); }

signals:
    void videoFpsChanged();
    void videoResolutionChanged();
    void playbackStateChanged();
    // For the components that use the item; never emitted by the item itself.
    void started();
    void seeked();
    void steppedBackward();
    void playedAfterStop();

private:
    uint m_videoFps = 0;
    QSize m_videoResolution;
    // The component sets the state through play() and pause(); it starts stopped.
    PlaybackState m_playbackState = STOPPED;
};

Q_DECLARE_METATYPE(LivePlayer::PlaybackState)
