/*
 * Declares the QML face of the player. Most properties read straight from the AVPlayer it owns,
 * while source, the automatic start flags, the loop count, the last error and the filter are kept
 * here because the player does not hold them in the form QML uses. As a QQmlParserStatus it is
 * told by the QML engine when the component begins and when its initial properties are set, and it
 * holds back the source until the second call. C++ code that creates it without the engine has to
 * call componentComplete() itself before a source takes effect.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>

#include "MediaMetaData.h"
#include "QtAV/AVPlayer.h"

namespace QtAV {

// The QML player ("AVPlayer" and "MediaPlayer" of module "QtAV"): a thin layer over AVPlayer,
// reachable as mediaObject.
class QmlAVPlayer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool autoPlay READ autoPlay WRITE setAutoPlay NOTIFY autoPlayChanged)
    Q_PROPERTY(bool autoLoad READ autoLoad WRITE setAutoLoad NOTIFY autoLoadChanged)
    Q_PROPERTY(int loops READ loops WRITE setLoops NOTIFY loopsChanged)
    Q_PROPERTY(bool muted READ isMuted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(qreal playbackRate READ playbackRate WRITE setPlaybackRate NOTIFY playbackRateChanged)
    Q_PROPERTY(int duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(int position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool seekable READ isSeekable NOTIFY statusChanged)
    Q_PROPERTY(PlaybackState playbackState READ playbackState NOTIFY playbackStateChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(Error error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorChanged)
    Q_PROPERTY(QtAV::MediaMetaData *metaData READ metaData CONSTANT)
    Q_PROPERTY(QObject *mediaObject READ mediaObject CONSTANT)
    Q_PROPERTY(QObject *videoFilter READ videoFilter WRITE setVideoFilter NOTIFY videoFilterChanged)
public:
    // Value for loops that repeats without end; setLoops() treats other negative numbers the same
    // way.
    enum Loop { Infinite = -1 };
    Q_ENUM(Loop)
    enum PlaybackState { StoppedState, PlayingState, PausedState };
    // playbackState() casts AVPlayer::State by number, so the order of these values has to match
    // that enum.
    Q_ENUM(PlaybackState)
    enum Status { UnknownStatus, NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, InvalidMedia };
    // status() maps these one by one from AVPlayer::MediaStatus, so this order is free to differ
    // from the player's; a status without a case there reads as UnknownStatus.
    Q_ENUM(Status)
    enum Error { NoError, ResourceError, FormatError, NetworkError, AccessDenied, ServiceMissing };
    // Errors reported by the player are stored as ResourceError, with the details in errorString.
    Q_ENUM(Error)

    explicit QmlAVPlayer(QObject *parent = nullptr);
    ~QmlAVPlayer() override;

    void classBegin() override;
    // Opens the gate for the source: sets m_complete, then applies whatever source was stored so
    // far, even an empty one.
    void componentComplete() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &url);
    bool autoPlay() const { return m_autoPlay; }
    void setAutoPlay(bool on);
    bool autoLoad() const { return m_autoLoad; }
    void setAutoLoad(bool on);
    int loops() const { return m_loops; }
    void setLoops(int loops);
    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    qreal playbackRate() const;
    void setPlaybackRate(qreal rate);
    int duration() const;
    int position() const;
    // False for live sources and while the duration is 0, for instance before anything is loaded.
    bool isSeekable() const;
    PlaybackState playbackState() const;
    Status status() const;
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    MediaMetaData *metaData() const { return m_metaData; }
    QObject *mediaObject() const;
    // Typed access for C++ code such as the video output; QML gets the same object through
    // mediaObject.
    AVPlayer *player() const { return m_player; }
    QObject *videoFilter() const { return m_videoFilter.data(); }
    void setVideoFilter(QObject *filter);

    Q_INVOKABLE void play();
    Q_INVOKABLE void play(const QUrl &url);
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void seek(int ms);
    Q_INVOKABLE void stepForward();

Q_SIGNALS:
    void sourceChanged();
    void autoPlayChanged();
    void autoLoadChanged();
    void loopsChanged();
    void mutedChanged();
    void playbackRateChanged();
    void durationChanged();
    void positionChanged();
    void playbackStateChanged();
    void statusChanged();
    void errorChanged();
    // Emitted after errorChanged, when error and errorString already hold the new values.
    void error(QtAV::QmlAVPlayer::Error error, const QString &errorString);
    void videoFilterChanged();
    void metaDataChanged();
    void loaded();
    void started();
    void stopped();
    void paused();
    void playing();
    void seekFinished();

private:
    // Precondition: m_complete is true, so that autoPlay and autoLoad are final for the first
    // load.
    void applySource();

    // Both objects are children of this one: created in the constructor, never replaced, and
    // deleted by the QObject base class.
    AVPlayer *m_player;
    MediaMetaData *m_metaData;
    QUrl m_source;
    bool m_complete = false;
    bool m_autoPlay = false;
    bool m_autoLoad = false;
    // Total passes, not repeats: the default of 1 plays the media once.
    int m_loops = 1;
    bool m_muted = false;
    Error m_error = NoError;
    QString m_errorString;
    // Not owned. The QPointer turns null when the filter is deleted elsewhere, so setVideoFilter()
    // does not uninstall a dead object.
    QPointer<QObject> m_videoFilter;
};

} // namespace QtAV
