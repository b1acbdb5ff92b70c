/*
 * Turns property writes and calls from QML into calls on one owned AVPlayer, and passes that
 * player's signals on as its own. A source set while the component is still being built is only
 * stored; componentComplete() applies it once autoPlay, autoLoad and the other properties have
 * their initial values. From then on a changed source goes straight to applySource(), which resets
 * error and metadata, hands the path to the player and then plays, loads or waits. The metadata is
 * filled again when the player reports that it has loaded.
 */
#include "QmlAVPlayer.h"

#include "QtAV/Filter.h"

namespace QtAV {

QmlAVPlayer::QmlAVPlayer(QObject *parent)
    : QObject(parent), m_player(new AVPlayer(this)), m_metaData(new MediaMetaData(this))
{
    // The general change signal goes out before the specific one. Stopping raises neither playing
    // nor paused here; stopped is forwarded from the player's own signal below.
    connect(m_player, &AVPlayer::stateChanged, this, [this](AVPlayer::State s) {
        emit playbackStateChanged();
        if (s == AVPlayer::PlayingState)
            emit playing();
        else if (s == AVPlayer::PausedState)
            emit paused();
    });
    connect(m_player, &AVPlayer::mediaStatusChanged, this, &QmlAVPlayer::statusChanged);
    connect(m_player, &AVPlayer::started, this, &QmlAVPlayer::started);
    connect(m_player, &AVPlayer::stopped, this, &QmlAVPlayer::stopped);
    // The player emits this on its decoding thread; the default connection type queues it to this
    // object's thread, so QML handlers do not run on the decoding thread.
    connect(m_player, &AVPlayer::positionChanged, this, &QmlAVPlayer::positionChanged);
    connect(m_player, &AVPlayer::seekFinished, this, &QmlAVPlayer::seekFinished);
    connect(m_player, &AVPlayer::speedChanged, this, &QmlAVPlayer::playbackRateChanged);
    connect(m_player, &AVPlayer::durationChanged, this, &QmlAVPlayer::durationChanged);
    // The metadata is copied before the signals go out, so a handler of loaded already reads the
    // new values.
    connect(m_player, &AVPlayer::loaded, this, [this] {
        m_metaData->setFromPlayer(m_player);
        emit metaDataChanged();
        emit loaded();
    });
    connect(m_player, &AVPlayer::error, this, [this](const QString &message) {
        m_error = ResourceError;
        m_errorString = message;
        emit errorChanged();
        emit error(m_error, message);
    });
}

QmlAVPlayer::~QmlAVPlayer()
{
    m_player->blockSignals(true); // nobody restarts a player that is going away
    m_player->stop();
}

void QmlAVPlayer::classBegin() {}

void QmlAVPlayer::componentComplete()
{
    m_complete = true;
    applySource();
}

void QmlAVPlayer::setSource(const QUrl &url)
{
    if (url == m_source)
        return;
    m_source = url;
    emit sourceChanged();
    if (m_complete)
        applySource();
}

void QmlAVPlayer::applySource()
{
    // Reset before the player is touched, so that an error raised by the calls below is kept.
    if (m_error != NoError) {
        m_error = NoError;
        m_errorString.clear();
        emit errorChanged();
    }
    m_metaData->clear();
    // A file URL becomes a plain path; anything else, such as an avdevice source, is passed on as
    // its text.
    const QString file = m_source.isLocalFile() ? m_source.toLocalFile() : m_source.toString();
    m_player->setFile(file);
    // An empty source has still gone through setFile(), which stops the current media, but leaves
    // nothing to play or load.
    if (file.isEmpty())
        return;
    // autoPlay wins over autoLoad; with both off the player only knows the path until play() is
    // called.
    if (m_autoPlay)
        m_player->play();
    else if (m_autoLoad)
        m_player->load();
}

void QmlAVPlayer::setAutoPlay(bool on)
{
    if (on == m_autoPlay)
        return;
    m_autoPlay = on;
    emit autoPlayChanged();
}

void QmlAVPlayer::setAutoLoad(bool on)
{
    if (on == m_autoLoad)
        return;
    m_autoLoad = on;
    emit autoLoadChanged();
}

// Three passes become 2 repeats, one or zero passes become 0, and a negative count becomes -1,
// which repeats forever.
void QmlAVPlayer::setLoops(int loops)
{
    if (loops == m_loops)
        return;
    m_loops = loops;
    // loops counts the passes; the player counts the repeats after the first.
    m_player->setRepeat(loops < 0 ? -1 : qMax(0, loops - 1));
    emit loopsChanged();
}

void QmlAVPlayer::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted; // video only: nothing is heard either way
    emit mutedChanged();
}

qreal QmlAVPlayer::playbackRate() const { return m_player->speed(); }

void QmlAVPlayer::setPlaybackRate(qreal rate) { m_player->setSpeed(rate); }

int QmlAVPlayer::duration() const { return int(m_player->duration()); }

int QmlAVPlayer::position() const { return int(m_player->position()); }

bool QmlAVPlayer::isSeekable() const { return !m_player->isLive() && m_player->duration() > 0; }

// The cast relies on both enums listing stopped, playing and paused in the same order; change them
// together.
QmlAVPlayer::PlaybackState QmlAVPlayer::playbackState() const
{
    return PlaybackState(int(m_player->state()));
}

QmlAVPlayer::Status QmlAVPlayer::status() const
{
    switch (m_player->mediaStatus()) {
    case AVPlayer::NoMedia: return NoMedia;
    case AVPlayer::LoadingMedia: return Loading;
    case AVPlayer::LoadedMedia: return Loaded;
    case AVPlayer::StalledMedia: return Stalled;
    case AVPlayer::BufferingMedia: return Buffering;
    case AVPlayer::BufferedMedia: return Buffered;
    case AVPlayer::EndOfMedia: return EndOfMedia;
    case AVPlayer::InvalidMedia: return InvalidMedia;
    default: return UnknownStatus;
    }
}

QObject *QmlAVPlayer::mediaObject() const { return m_player; }

// The old filter is uninstalled before the new one is installed. An object that is not a Filter is
// stored and reported but not installed, and null just removes the current filter.
void QmlAVPlayer::setVideoFilter(QObject *filter)
{
    if (filter == m_videoFilter)
        return;
    if (auto *old = qobject_cast<Filter *>(m_videoFilter.data()))
        m_player->uninstallFilter(old);
    m_videoFilter = filter;
    if (auto *f = qobject_cast<Filter *>(filter))
        m_player->installFilter(f);
    emit videoFilterChanged();
}

void QmlAVPlayer::play() { m_player->play(); }

void QmlAVPlayer::play(const QUrl &url)
{
    setSource(url);
    // Before completion the URL is only stored; componentComplete() decides what happens with it.
    if (!m_complete)
        return;
    // With autoPlay on, applySource() has already started the changed source.
    if (!m_autoPlay)
        m_player->play();
}

void QmlAVPlayer::pause() { m_player->pause(true); }

void QmlAVPlayer::stop() { m_player->stop(); }

void QmlAVPlayer::togglePause() { m_player->togglePause(); }

void QmlAVPlayer::seek(int ms) { m_player->setPosition(ms); }

void QmlAVPlayer::stepForward() { m_player->stepForward(); }

} // namespace QtAV
