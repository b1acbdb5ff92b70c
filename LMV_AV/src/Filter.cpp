/*
 * Ties a filter to a player by passing installing and uninstalling on to the player itself;
 * without a player both return false.
 */
#include "QtAV/Filter.h"
#include "QtAV/AVPlayer.h"

namespace QtAV {

Filter::Filter(QObject *parent) : QObject(parent) {}

Filter::~Filter()
{
    uninstall();
}

void Filter::setEnabled(bool enabled)
{
    // exchange returns the old value, so the signal is emitted only on a real change.
    if (m_enabled.exchange(enabled) != enabled)
        emit enabledChanged(enabled);
}

bool Filter::installTo(AVPlayer *player, int index)
{
    return player && player->installFilter(this, index);
}

bool Filter::uninstall()
{
    AVPlayer *p = m_player.data();
    return p && p->uninstallFilter(this);
}

AVPlayer *Filter::player() const { return m_player.data(); }

VideoFilter::VideoFilter(QObject *parent) : Filter(parent) {}

} // namespace QtAV
