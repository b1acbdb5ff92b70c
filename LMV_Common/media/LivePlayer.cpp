/*
 * Each setter stores its value and emits the change signal only when the value differs, so a
 * binding that writes the same value back ends there.
 */
#include "LivePlayer.h"

LivePlayer::LivePlayer(QQuickItem *parent) : QQuickItem(parent) {}

void LivePlayer::setVideoFps(uint fps)
{
    if (fps == m_videoFps)
        return;
    m_videoFps = fps;
    emit videoFpsChanged();
}

void LivePlayer::setVideoResolution(const QSize &size)
{
    if (size == m_videoResolution)
        return;
    m_videoResolution = size;
    emit videoResolutionChanged();
}

void LivePlayer::setPlaybackState(PlaybackState state)
{
    if (state == m_playbackState)
        return;
    m_playbackState = state;
    emit playbackStateChanged();
}
