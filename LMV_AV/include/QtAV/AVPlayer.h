#pragma once

#include <QtAV/QtAV_Global.h>
#include <QtAV/AVClock.h>
#include <QtAV/Filter.h>
#include <QtAV/VideoRenderer.h>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantHash>
#include <memory>

namespace QtAV {

// Plays the video stream of a file, or of a capture device given as "avdevice:<format>:<url>",
// on one demuxing/decoding thread of its own. Frames go through the installed filters, then to
// every renderer on that thread, paced by their time stamps at the playback speed (capture
// devices are not paced). Played unpaced from a file, frames are filtered a few frames ahead by
// a helper thread while decoding goes on; renderers still receive them in order on the decoding
// thread. Frame time = (pts - stream start) in seconds.
// Control calls (play, pause, seek, stepForward, speed) may come from any thread, also from a
// renderer while it receives a frame; the state signals are emitted on the player's thread,
// positionChanged/seekFinished/stepFinished on the decoding thread.
class Q_AV_EXPORT AVPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY sourceChanged)
    Q_PROPERTY(qint64 position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(qreal speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(MediaStatus mediaStatus READ mediaStatus NOTIFY mediaStatusChanged)
public:
    enum State { StoppedState, PlayingState, PausedState };
    Q_ENUM(State)
    enum MediaStatus {
        UnknownMediaStatus, NoMedia, LoadingMedia, LoadedMedia, StalledMedia, BufferingMedia,
        BufferedMedia, EndOfMedia, InvalidMedia
    };
    Q_ENUM(MediaStatus)

    explicit AVPlayer(QObject *parent = nullptr);
    ~AVPlayer() override;

    // Threads the player's video decoder runs (what else decodes as the player does uses it too).
    static int decoderThreads();

    QString file() const;
    // A local path, a file URL, or "avdevice:<input format>:<url>". Stops the current media.
    void setFile(const QString &path);
    // Options of the input format (for example "video_size", "framerate"), used at the next load.
    void setOptionsForFormat(const QVariantHash &options);
    QVariantHash optionsForFormat() const;
    // Opens the media; false (with error() emitted and status InvalidMedia) when it cannot be read.
    bool load();
    bool isLoaded() const;

    void addVideoRenderer(VideoRenderer *renderer);
    void removeVideoRenderer(VideoRenderer *renderer);
    QList<VideoRenderer *> videoOutputs() const;
    bool installFilter(Filter *filter, int index = 0x7FFFFFFF);
    bool uninstallFilter(Filter *filter);
    QList<Filter *> videoFilters() const;

    AVClock *masterClock() const;
    void setBufferValue(qint64 value);
    qint64 bufferValue() const;
    // Plays the media this many more times after the first pass; -1 repeats forever.
    void setRepeat(int max);
    int repeat() const;
    // Paced playback follows the time stamps; unpaced playback delivers frames as fast as they
    // are decoded. Capture devices are never paced.
    void setPaced(bool paced);
    bool isPaced() const;

    State state() const;
    MediaStatus mediaStatus() const;
    bool isPlaying() const;
    bool isPaused() const;
    // Milliseconds: time of the last frame delivered; duration of the media.
    qint64 position() const;
    qint64 duration() const;
    qreal speed() const;
    // Of the loaded video stream; 0 and an empty size before loading.
    double videoFrameRate() const;
    QSize videoSize() const;
    bool isLive() const;
    QString errorString() const;

public Q_SLOTS:
    void play();
    void play(const QString &path);
    void pause(bool p = true);
    void togglePause();
    void stop();
    // Accurate seek: the next frame delivered is the first at or after ms, also while paused
    // (then exactly that frame is delivered and the player stays paused).
    void setPosition(qint64 ms);
    void seek(qint64 ms);
    // Pauses and delivers the next frame.
    void stepForward();
    void setSpeed(qreal speed);

Q_SIGNALS:
    void sourceChanged();
    void loaded();
    void started();
    void stopped();
    void paused(bool p);
    void stateChanged(QtAV::AVPlayer::State state);
    void mediaStatusChanged(QtAV::AVPlayer::MediaStatus status);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void seekFinished(qint64 position);
    void stepFinished();
    void speedChanged(qreal speed);
    void error(const QString &message);

private:
    Q_INVOKABLE void onDecodingEnded(int session);
    void setState(State s);
    void setMediaStatus(MediaStatus s);
    void unload();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace QtAV
