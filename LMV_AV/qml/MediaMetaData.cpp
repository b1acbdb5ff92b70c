/*
 * Holds a copy of a player's frame rate, picture size and duration for QML, taken when
 * setFromPlayer() is called; later changes in the player do not show here until it is called
 * again.
 */
#include "MediaMetaData.h"
#include "QtAV/AVPlayer.h"

namespace QtAV {

MediaMetaData::MediaMetaData(QObject *parent) : QObject(parent) {}

QVariant MediaMetaData::videoFrameRate() const
{
    return m_frameRate > 0 ? QVariant(m_frameRate) : QVariant();
}

QVariant MediaMetaData::resolution() const
{
    return m_resolution.isEmpty() ? QVariant() : QVariant(m_resolution);
}

QVariant MediaMetaData::duration() const
{
    return m_duration > 0 ? QVariant(m_duration) : QVariant();
}

void MediaMetaData::setFromPlayer(const AVPlayer *player)
{
    m_frameRate = player->videoFrameRate();
    m_resolution = player->videoSize();
    m_duration = player->duration();
    emit metaDataChanged();
}

// Signals only when something was known, so clearing twice in a row notifies once.
void MediaMetaData::clear()
{
    if (m_frameRate == 0.0 && m_resolution.isEmpty() && m_duration == 0)
        return;
    m_frameRate = 0.0;
    m_resolution = QSize();
    m_duration = 0;
    emit metaDataChanged();
}

} // namespace QtAV
