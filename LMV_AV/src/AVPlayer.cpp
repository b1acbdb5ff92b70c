#include "QtAV/AVPlayer.h"

#include "LazyLibAV.h"
#include "StageTuner.h"

#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace QtAV {

namespace {
using Clock = std::chrono::steady_clock;

QString ffmpegError(int code)
{
    char buf[256] = {0};
    av_strerror(code, buf, sizeof(buf));
    return QString::fromLocal8Bit(buf);
}

// The end of a file's video stream, in its time base: the latest end of its last pictures (read
// from the file's tail through a reader of its own, so the player's reader stays where it is);
// AV_NOPTS_VALUE when no picture is found there. A picture counts for at most `period` (the
// nominal frame period, when known): a last picture held long must not move the end so far that
// the play window, which ends a little over one period before it, ends after that picture.
int64_t scanVideoEnd(const QByteArray &path, int streamIndex, int64_t from, int64_t period)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.constData(), nullptr, nullptr) < 0)
        return AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    // Formats that announce their streams only in the packets (transport streams) need a look
    // at them to number the streams as the player's reader does.
    if (streamIndex >= int(fmt->nb_streams) || fmt->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        avformat_find_stream_info(fmt, nullptr);
    if (streamIndex < int(fmt->nb_streams) && fmt->streams[streamIndex]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            fmt->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        if (from != AV_NOPTS_VALUE)
            avformat_seek_file(fmt, streamIndex, INT64_MIN, from, from, 0);
        AVPacket *pkt = av_packet_alloc();
        // A bounded read: enough for the last seconds of any clip, not a whole long file.
        for (int n = 0; pkt && n < 100000 && av_read_frame(fmt, pkt) >= 0; ++n) {
            if (pkt->stream_index == streamIndex && pkt->pts != AV_NOPTS_VALUE) {
                int64_t shown = pkt->duration > 0 ? pkt->duration : period;
                if (period > 0)
                    shown = qMin(shown, period);
                end = end == AV_NOPTS_VALUE ? pkt->pts + qMax<int64_t>(0, shown)
                                            : qMax(end, pkt->pts + qMax<int64_t>(0, shown));
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&fmt);
    return end;
}

// Length of the video stream of an opened file, in milliseconds from its first picture. The end
// of the pictures is the end of the clip: a sound track running on past them (phones and screen
// recorders add one) makes the container longer, and a player window reaching past the last
// picture would run off the end.
qint64 videoDurationMs(AVFormatContext *fmt, int streamIndex, const QByteArray &path)
{
    const AVStream *st = fmt->streams[streamIndex];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const AVRational rate = st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0 ? st->r_frame_rate
                                                                                  : st->avg_frame_rate;
    const int64_t period = rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), st->time_base) : 0;
    // Where the tail starts: a few seconds before the stream's own end, or the container's.
    int64_t known = AV_NOPTS_VALUE;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        known = start + st->duration;
    else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        known = av_rescale_q(fmt->duration + (fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0),
                             AV_TIME_BASE_Q, st->time_base);
    int64_t end = AV_NOPTS_VALUE;
    if (known != AV_NOPTS_VALUE) {
        // Further back when the sound runs on for longer than the first look reaches.
        for (const int seconds : {3, 30, 300}) {
            const int64_t from = known - av_rescale_q(seconds, AVRational{1, 1}, st->time_base);
            end = scanVideoEnd(path, streamIndex, from > start ? from : AV_NOPTS_VALUE, period);
            if (end != AV_NOPTS_VALUE || from <= start)
                break;
        }
    }
    if (end == AV_NOPTS_VALUE)
        end = known;
    if (end == AV_NOPTS_VALUE || end <= start)
        return 0;
    return av_rescale_q(end - start, st->time_base, AVRational{1, 1000});
}

} // namespace

// Frame threads of the video decoder. A frame-threaded decoder holds back one picture per thread
// beyond the first, so an accurate seek decodes that many pictures past its target before the
// target comes out; with a thread per core (nine on eight cores) that doubled the time of a seek
// while paused, and beyond four threads decoding these clips got no faster, only busier.
int AVPlayer::decoderThreads()
{
    return qBound(1, QThread::idealThreadCount(), 4);
}

struct AVPlayer::Private
{
    // Settings and media description: written on the player's thread while no decoding runs.
    QString file;
    QString playingFile; // the decoding thread's copy
    QVariantHash formatOptions;
    qint64 bufferValue = 0;
    AVClock *clock = nullptr;
    QString errorString;

    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    int64_t startPts = 0;
    double frameRate = 0.0;
    QSize videoSize;
    qint64 durationMs = 0;
    bool live = false;

    std::atomic<int> state{StoppedState};
    std::atomic<int> status{NoMedia};
    std::atomic<qint64> positionMs{0};
    std::atomic<double> speed{1.0};
    std::atomic<int> repeat{0};
    std::atomic<bool> paced{true};
    std::atomic<bool> abortIo{false};
    std::atomic<bool> workerDone{true};
    bool consumed = false; // the loaded media was played from: reopen before playing again

    // Requests to the decoding thread, under m.
    std::mutex m;
    std::condition_variable cv;
    bool quit = false;
    bool paused = false;
    bool seekPending = false;
    qint64 seekTargetMs = 0;
    int steps = 0;
    bool oneFrame = false;   // deliver one frame while paused (after a seek)
    bool reanchor = false;   // pacing restarts from the next frame
    bool seekDelivery = false;

    std::thread worker;
    int session = 0;

    // Filtering stage of unpaced file playback, under m. Converting a frame (a scaler pass) costs
    // a good part of decoding it; done on the decoding thread it can hold up the decoder's own
    // threads, worst when the machine is busy. While playing unpaced, decoded frames can queue
    // here for a helper that filters them in order while decoding goes on; the decoding thread
    // still delivers them, in order, to the renderers. Hand-overs are batched: each side sleeps
    // until a few frames wait for it, not once per frame. Whether the stage is used is timed
    // while playing (`tuner`: used by the decoding thread only, kept while the same media
    // play again).
    struct StageJob
    {
        VideoFrame frame;
        bool done = false;
    };
    std::deque<StageJob> stage;   // in decoding order; the first stagePending from the end wait
    size_t stagePending = 0;
    size_t stageCap = 8;
    quint64 stageGeneration = 0;  // a flush (seek) voids the job the helper is filtering
    bool stageQuit = false;
    bool stageSleeping = false;
    bool demuxWaiting = false;
    size_t demuxWakeAt = 0;       // the decoding thread waits until stagePending <= this
    std::condition_variable stageCv;
    static constexpr size_t kStageBatch = 3;
    StageTuner tuner;
    QString tunedFile;

    mutable std::mutex rendererMutex; // held while frames are delivered
    QList<VideoRenderer *> renderers;
    mutable std::mutex filterMutex;   // held while frames are filtered
    QList<Filter *> filters;

    void run(AVPlayer *q, int session);
    void runStage();
    VideoFrame applyFilters(VideoFrame vf);
    void flushStage()
    {
        ++stageGeneration;
        stage.clear();
        stagePending = 0;
    }
    int decodeNext(AVPacket *pkt, AVFrame *frm, bool &inputEof);
    void seekTo(qint64 ms, bool &inputEof);
    void closeMedia()
    {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
        streamIndex = -1;
    }
};

AVPlayer::AVPlayer(QObject *parent) : QObject(parent), d(new Private)
{
    d->clock = new AVClock(this);
    d->clock->setClockType(AVClock::AudioClock);
}

AVPlayer::~AVPlayer()
{
    // No listener may restart playback from stopped() while this object goes away.
    blockSignals(true);
    stop();
    unload();
    {
        std::lock_guard<std::mutex> lock(d->rendererMutex);
        for (VideoRenderer *r : d->renderers)
            r->m_player = nullptr;
        d->renderers.clear();
    }
    std::lock_guard<std::mutex> lock(d->filterMutex);
    for (Filter *f : d->filters)
        f->m_player.clear();
    d->filters.clear();
}

QString AVPlayer::file() const { return d->file; }

void AVPlayer::setFile(const QString &path)
{
    if (path == d->file)
        return;
    // Set first: a listener that restarts playback from stopped() then plays the new media.
    d->file = path;
    stop(); // unloads the old media before stopped() is emitted
    if (state() == StoppedState && !isLoaded())
        setMediaStatus(path.isEmpty() ? NoMedia : UnknownMediaStatus);
    emit sourceChanged();
}

void AVPlayer::setOptionsForFormat(const QVariantHash &options) { d->formatOptions = options; }

QVariantHash AVPlayer::optionsForFormat() const { return d->formatOptions; }

bool AVPlayer::isLoaded() const { return d->fmt && d->dec; }

void AVPlayer::unload()
{
    d->closeMedia();
}

bool AVPlayer::load()
{
    if (d->worker.joinable() && !d->workerDone)
        return isLoaded();
    if (d->worker.joinable())
        d->worker.join();
    unload();
    d->consumed = false;
    if (d->file != d->tunedFile) { // what was timed holds for this media only
        d->tuner = StageTuner();
        d->tunedFile = d->file;
    }
    d->errorString.clear();
    if (d->file.isEmpty()) {
        setMediaStatus(NoMedia);
        return false;
    }
    setMediaStatus(LoadingMedia);

    QString url = d->file;
    const AVInputFormat *inputFormat = nullptr;
    d->live = false;
    if (url.startsWith(QLatin1String("avdevice:"))) {
        registerAVDevices();
        const QString rest = url.mid(9);
        const int colon = rest.indexOf(QLatin1Char(':'));
        const QString formatName = colon < 0 ? rest : rest.left(colon);
        url = colon < 0 ? QString() : rest.mid(colon + 1);
        inputFormat = av_find_input_format(formatName.toLatin1().constData());
        d->live = true;
        if (!inputFormat) {
            d->errorString = QStringLiteral("Unknown capture input format: %1").arg(formatName);
        }
    } else if (url.startsWith(QLatin1String("file:"))) {
        url = QUrl(url).toLocalFile();
    }

    int ret = 0;
    const QByteArray path = d->live ? url.toUtf8() : QFile::encodeName(url);
    if (d->errorString.isEmpty()) {
        AVDictionary *opts = nullptr;
        for (auto it = d->formatOptions.cbegin(); it != d->formatOptions.cend(); ++it)
            av_dict_set(&opts, it.key().toUtf8().constData(), it.value().toString().toUtf8().constData(), 0);
        d->fmt = avformat_alloc_context();
        d->abortIo = false;
        d->fmt->interrupt_callback.callback = [](void *opaque) -> int {
            return static_cast<Private *>(opaque)->abortIo.load() ? 1 : 0;
        };
        d->fmt->interrupt_callback.opaque = d.get();
        ret = avformat_open_input(&d->fmt, path.constData(), inputFormat, &opts);
        av_dict_free(&opts);
        if (ret < 0)
            d->errorString = QStringLiteral("Cannot open %1: %2").arg(d->file, ffmpegError(ret));
    }
    if (d->errorString.isEmpty() && (ret = avformat_find_stream_info(d->fmt, nullptr)) < 0)
        d->errorString = QStringLiteral("Cannot read the streams of %1: %2").arg(d->file, ffmpegError(ret));
    const AVCodec *codec = nullptr;
    if (d->errorString.isEmpty()) {
        ret = av_find_best_stream(d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (ret < 0 || !codec)
            d->errorString = QStringLiteral("No video stream in %1").arg(d->file);
        else
            d->streamIndex = ret;
    }
    if (d->errorString.isEmpty()) {
        AVStream *st = d->fmt->streams[d->streamIndex];
        d->dec = avcodec_alloc_context3(codec);
        if (!d->dec || avcodec_parameters_to_context(d->dec, st->codecpar) < 0) {
            d->errorString = QStringLiteral("Cannot set up the decoder of %1").arg(d->file);
        } else {
            d->dec->thread_count = decoderThreads();
            d->dec->pkt_timebase = st->time_base;
            if ((ret = avcodec_open2(d->dec, codec, nullptr)) < 0)
                d->errorString = QStringLiteral("Cannot open the decoder of %1: %2").arg(d->file, ffmpegError(ret));
        }
        if (d->errorString.isEmpty()) {
            for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
                if (int(i) != d->streamIndex)
                    d->fmt->streams[i]->discard = AVDISCARD_ALL;
            }
            d->timeBase = st->time_base;
            d->startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
            AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate
                                                                                      : st->r_frame_rate;
            d->frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
            d->videoSize = QSize(d->dec->width, d->dec->height);
            d->durationMs = d->live ? 0 : videoDurationMs(d->fmt, d->streamIndex, path);
        }
    }
    if (!d->errorString.isEmpty()) {
        qWarning().noquote() << d->errorString;
        unload();
        setMediaStatus(InvalidMedia);
        emit error(d->errorString);
        return false;
    }
    setMediaStatus(LoadedMedia);
    emit durationChanged(d->durationMs);
    emit loaded();
    return true;
}

void AVPlayer::addVideoRenderer(VideoRenderer *renderer)
{
    if (!renderer)
        return;
    if (renderer->m_player && renderer->m_player != this)
        renderer->m_player->removeVideoRenderer(renderer);
    std::lock_guard<std::mutex> lock(d->rendererMutex);
    if (!d->renderers.contains(renderer))
        d->renderers.append(renderer);
    renderer->m_player = this;
}

void AVPlayer::removeVideoRenderer(VideoRenderer *renderer)
{
    std::lock_guard<std::mutex> lock(d->rendererMutex);
    if (d->renderers.removeAll(renderer) > 0 || (renderer && renderer->m_player == this))
        renderer->m_player = nullptr;
}

QList<VideoRenderer *> AVPlayer::videoOutputs() const
{
    std::lock_guard<std::mutex> lock(d->rendererMutex);
    return d->renderers;
}

bool AVPlayer::installFilter(Filter *filter, int index)
{
    if (!filter)
        return false;
    if (filter->m_player && filter->m_player != this)
        filter->m_player->uninstallFilter(filter);
    std::lock_guard<std::mutex> lock(d->filterMutex);
    d->filters.removeAll(filter);
    d->filters.insert(qBound(0, index, d->filters.size()), filter);
    filter->m_player = this;
    return true;
}

bool AVPlayer::uninstallFilter(Filter *filter)
{
    std::lock_guard<std::mutex> lock(d->filterMutex);
    const bool removed = d->filters.removeAll(filter) > 0;
    if (removed)
        filter->m_player.clear();
    return removed;
}

QList<Filter *> AVPlayer::videoFilters() const
{
    std::lock_guard<std::mutex> lock(d->filterMutex);
    return d->filters;
}

AVClock *AVPlayer::masterClock() const { return d->clock; }

void AVPlayer::setBufferValue(qint64 value) { d->bufferValue = value; }

qint64 AVPlayer::bufferValue() const { return d->bufferValue; }

void AVPlayer::setRepeat(int max) { d->repeat = max < -1 ? -1 : max; }

int AVPlayer::repeat() const { return d->repeat; }

void AVPlayer::setPaced(bool paced)
{
    d->paced = paced;
    std::lock_guard<std::mutex> lock(d->m);
    d->reanchor = true;
    d->cv.notify_all();
}

bool AVPlayer::isPaced() const { return d->paced; }

AVPlayer::State AVPlayer::state() const { return State(d->state.load()); }

AVPlayer::MediaStatus AVPlayer::mediaStatus() const { return MediaStatus(d->status.load()); }

bool AVPlayer::isPlaying() const { return state() != StoppedState; }

bool AVPlayer::isPaused() const { return state() == PausedState; }

qint64 AVPlayer::position() const { return d->positionMs; }

qint64 AVPlayer::duration() const { return d->durationMs; }

qreal AVPlayer::speed() const { return d->speed; }

double AVPlayer::videoFrameRate() const { return d->frameRate; }

QSize AVPlayer::videoSize() const { return d->videoSize; }

bool AVPlayer::isLive() const { return d->live; }

QString AVPlayer::errorString() const { return d->errorString; }

void AVPlayer::setState(State s)
{
    if (d->state.exchange(s) != s)
        emit stateChanged(s);
}

void AVPlayer::setMediaStatus(MediaStatus s)
{
    if (d->status.exchange(s) != s)
        emit mediaStatusChanged(s);
}

void AVPlayer::play(const QString &path)
{
    setFile(path);
    play();
}

void AVPlayer::play()
{
    if (d->worker.joinable() && !d->workerDone && state() != StoppedState) {
        pause(false);
        return;
    }
    if (d->worker.joinable()) // decoding ended by itself; its end notice may still be queued
        d->worker.join();
    if (d->consumed || !isLoaded()) {
        if (!load())
            return;
    }
    d->consumed = true;
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->quit = false;
        d->paused = false;
        d->seekPending = false;
        d->steps = 0;
        d->oneFrame = false;
        d->reanchor = true;
        d->seekDelivery = false;
    }
    d->positionMs = 0;
    d->abortIo = false;
    const int session = ++d->session;
    setMediaStatus(BufferedMedia);
    setState(PlayingState);
    // Listeners of started() see it before the first frame is delivered.
    emit started();
    if (state() == StoppedState) // stopped from a started() listener
        return;
    d->playingFile = d->file;
    d->workerDone = false;
    d->worker = std::thread([this, session] {
        d->run(this, session);
        d->workerDone = true;
    });
}

void AVPlayer::pause(bool p)
{
    if (state() == StoppedState)
        return;
    {
        std::lock_guard<std::mutex> lock(d->m);
        if (d->paused == p)
            return;
        d->paused = p;
        d->reanchor = true;
        d->cv.notify_all();
    }
    d->state = p ? PausedState : PlayingState;
    // May run on the decoding thread (a renderer pausing): the signals then reach listeners of
    // other threads queued.
    emit stateChanged(p ? PausedState : PlayingState);
    emit paused(p);
}

void AVPlayer::togglePause() { pause(!isPaused()); }

void AVPlayer::stop()
{
    if (d->worker.joinable() && d->worker.get_id() == std::this_thread::get_id()) {
        // From a renderer: finish on the player's thread.
        {
            std::lock_guard<std::mutex> lock(d->m);
            d->quit = true;
        }
        QMetaObject::invokeMethod(this, "stop", Qt::QueuedConnection);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->quit = true;
        d->cv.notify_all();
    }
    d->abortIo = true;
    if (d->worker.joinable())
        d->worker.join();
    ++d->session; // a queued end notice of the finished session is void now
    const bool wasRunning = state() != StoppedState;
    if (isLoaded()) {
        unload(); // the next play() starts from the beginning
        setMediaStatus(d->file.isEmpty() ? NoMedia : LoadedMedia);
    }
    if (wasRunning) {
        setState(StoppedState);
        emit stopped();
    }
}

void AVPlayer::setPosition(qint64 ms)
{
    if (state() == StoppedState)
        return;
    std::lock_guard<std::mutex> lock(d->m);
    d->seekPending = true;
    d->seekTargetMs = qMax<qint64>(0, ms);
    d->cv.notify_all();
}

void AVPlayer::seek(qint64 ms) { setPosition(ms); }

void AVPlayer::stepForward()
{
    if (state() == StoppedState)
        return;
    bool wasPaused;
    {
        std::lock_guard<std::mutex> lock(d->m);
        wasPaused = d->paused;
        d->paused = true;
        ++d->steps;
        d->cv.notify_all();
    }
    if (!wasPaused) {
        d->state = PausedState;
        emit stateChanged(PausedState);
        emit paused(true);
    }
}

void AVPlayer::setSpeed(qreal speed)
{
    if (speed <= 0 || speed == d->speed)
        return;
    d->speed = speed;
    d->clock->setSpeed(speed);
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->reanchor = true;
        d->cv.notify_all();
    }
    emit speedChanged(speed);
}

void AVPlayer::onDecodingEnded(int session)
{
    if (session != d->session)
        return;
    if (d->worker.joinable())
        d->worker.join();
    setMediaStatus(EndOfMedia);
    setState(StoppedState);
    emit stopped();
}

int AVPlayer::Private::decodeNext(AVPacket *pkt, AVFrame *frm, bool &inputEof)
{
    for (;;) {
        int r = avcodec_receive_frame(dec, frm);
        if (r == 0 || r == AVERROR_EOF)
            return r;
        if (r != AVERROR(EAGAIN))
            return r;
        if (inputEof)
            return AVERROR_EOF;
        {
            std::lock_guard<std::mutex> lock(m);
            if (quit || seekPending)
                return AVERROR(EAGAIN);
        }
        r = av_read_frame(fmt, pkt);
        if (r < 0) {
            if (r != AVERROR_EOF)
                qWarning().noquote() << "Reading" << playingFile << "stopped:" << ffmpegError(r);
            inputEof = true;
            avcodec_send_packet(dec, nullptr); // drain the decoder
            continue;
        }
        if (pkt->stream_index == streamIndex) {
            const int s = avcodec_send_packet(dec, pkt);
            if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_EOF)
                qDebug().noquote() << "Damaged packet skipped in" << playingFile << ffmpegError(s);
        }
        av_packet_unref(pkt);
    }
}

void AVPlayer::Private::seekTo(qint64 ms, bool &inputEof)
{
    const int64_t target = av_rescale_q(ms, AVRational{1, 1000}, timeBase) + startPts;
    int r = avformat_seek_file(fmt, streamIndex, INT64_MIN, target, target, 0);
    if (r < 0)
        r = av_seek_frame(fmt, streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        qDebug().noquote() << "Seek in" << playingFile << "failed:" << ffmpegError(r);
    avcodec_flush_buffers(dec);
    inputEof = false;
}

VideoFrame AVPlayer::Private::applyFilters(VideoFrame vf)
{
    std::lock_guard<std::mutex> lock(filterMutex);
    for (Filter *f : qAsConst(filters)) {
        auto *vfilter = qobject_cast<VideoFilter *>(f);
        if (!vfilter || !vfilter->isEnabled())
            continue;
        vfilter->process(&vf);
        if (!vf.isValid())
            break;
    }
    return vf;
}

void AVPlayer::Private::runStage()
{
    std::unique_lock<std::mutex> lk(m);
    for (;;) {
        if (stageQuit)
            break;
        if (stagePending == 0) {
            stageSleeping = true;
            stageCv.wait(lk);
            stageSleeping = false;
            continue;
        }
        // The first waiting job; delivered jobs leave the front meanwhile, so its index is
        // taken again afterwards (new jobs only join at the back).
        const quint64 generation = stageGeneration;
        VideoFrame frame = stage[stage.size() - stagePending].frame;
        lk.unlock();
        // One frame at a time and in order, under the filters' lock like any filtering.
        frame = applyFilters(frame);
        lk.lock();
        if (generation != stageGeneration)
            continue; // flushed by a seek meanwhile: the queue is another one now
        StageJob &job = stage[stage.size() - stagePending];
        job.frame = frame;
        job.done = true;
        --stagePending;
        if (demuxWaiting && stagePending <= demuxWakeAt)
            cv.notify_all();
    }
}

void AVPlayer::Private::run(AVPlayer *q, int sessionId)
{
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frm = av_frame_alloc();
    bool inputEof = false;
    int64_t discardBefore = AV_NOPTS_VALUE;
    VideoFrame lastDiscarded;  // delivered when a seek runs past the last frame
    VideoFrame held;           // decoded and filtered, waiting for its turn
    bool anchored = false;
    Clock::time_point anchorWall;
    double anchorTs = 0.0;
    int repeatsLeft = repeat;
    bool ended = false;
    bool decoderDone = false; // no more frames to queue in the stage until it is drained
    std::thread stageThread;
    {
        std::lock_guard<std::mutex> lock(m);
        flushStage();
        stageQuit = false;
        stageSleeping = false;
        demuxWaiting = false;
    }

    const auto makeFrame = [&](AVFrame *f) {
        int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE)
            pts = startPts;
        if (f->sample_aspect_ratio.num <= 0)
            f->sample_aspect_ratio = av_guess_sample_aspect_ratio(fmt, fmt->streams[streamIndex], f);
        return std::make_pair(pts, VideoFrame::fromAVFrame(f, double(pts - startPts) * av_q2d(timeBase)));
    };

    for (;;) {
        std::unique_lock<std::mutex> lk(m);
        if (quit)
            break;
        if (seekPending) {
            const qint64 targetMs = seekTargetMs;
            seekPending = false;
            oneFrame = paused;
            seekDelivery = true;
            anchored = false;
            flushStage();
            decoderDone = false;
            tuner.interrupt();
            lk.unlock();
            seekTo(targetMs, inputEof);
            discardBefore = av_rescale_q(targetMs, AVRational{1, 1000}, timeBase) + startPts;
            held = VideoFrame();
            lastDiscarded = VideoFrame();
            continue;
        }
        if (reanchor) {
            reanchor = false;
            anchored = false;
        }
        const bool mayDeliver = !paused || oneFrame || steps > 0;
        if (!mayDeliver && held.isValid()) {
            tuner.interrupt();
            cv.wait(lk);
            continue;
        }
        // Frames are queued for the filtering stage only while playing unpaced from a file, and
        // while that way is the faster; paced, live, paused and single-frame deliveries filter
        // on this thread, once the frames already queued have been delivered.
        const bool pipelined = !paced && !live && !paused && !oneFrame && steps == 0 && tuner.staged();
        if (!held.isValid() && !stage.empty()) {
            if (stage.front().done) {
                held = stage.front().frame;
                stage.pop_front();
                if (!held.isValid())
                    continue; // a filter dropped it
            } else if (!pipelined || decoderDone || stage.size() >= stageCap) {
                // Wait for the first queued frame; when the queue is full, for half of it.
                demuxWakeAt = pipelined && !decoderDone ? stageCap / 2 : stage.size() - 1;
                if (stageSleeping)
                    stageCv.notify_one();
                demuxWaiting = true;
                cv.wait(lk, [&] { return quit || seekPending || stagePending <= demuxWakeAt; });
                demuxWaiting = false;
                continue;
            }
        }
        const bool queueNext = pipelined && !held.isValid();
        lk.unlock();

        if (!held.isValid()) {
            const int r = decodeNext(pkt, frm, inputEof);
            if (r == AVERROR(EAGAIN))
                continue; // a request came in
            if (r < 0) {
                std::unique_lock<std::mutex> queued(m);
                if (!stage.empty()) {
                    decoderDone = true; // deliver the queued frames first
                    continue;
                }
                queued.unlock();
                decoderDone = false;
                if (lastDiscarded.isValid()) {
                    // The target lies past the last frame: show the last one, filtered like any.
                    held = applyFilters(lastDiscarded);
                    lastDiscarded = VideoFrame();
                    discardBefore = AV_NOPTS_VALUE;
                    if (!held.isValid())
                        continue;
                } else if (repeatsLeft != 0 && !live) {
                    if (repeatsLeft > 0)
                        --repeatsLeft;
                    seekTo(0, inputEof);
                    anchored = false;
                    tuner.interrupt();
                    continue;
                } else {
                    // A paused player stays at its last frame until asked for more.
                    std::unique_lock<std::mutex> wait(m);
                    if (paused && !oneFrame && steps == 0 && !quit && !seekPending) {
                        tuner.interrupt();
                        cv.wait(wait);
                        continue;
                    }
                    ended = true;
                    break;
                }
            } else {
                auto made = makeFrame(frm);
                av_frame_unref(frm);
                if (discardBefore != AV_NOPTS_VALUE && made.first < discardBefore) {
                    lastDiscarded = made.second;
                    continue;
                }
                discardBefore = AV_NOPTS_VALUE;
                lastDiscarded = VideoFrame();
                std::unique_lock<std::mutex> queue(m);
                if (queueNext || !stage.empty()) { // in order behind the queued frames
                    if (stage.empty() && !stageThread.joinable()) {
                        // Few enough frames in flight (decoded and converted) to stay in the
                        // processor's caches: a frame converted long after it was decoded is read
                        // back from memory, which cost a fifth more processor time per frame.
                        const qint64 bytes = qint64(made.second.width()) * made.second.height() * 6;
                        stageCap = size_t(qBound<qint64>(4, (qint64(8) << 20) / qMax<qint64>(1, bytes), 16));
                        stageThread = std::thread([this] { runStage(); });
                    }
                    stage.push_back(StageJob{made.second, false});
                    ++stagePending;
                    if (stageSleeping && (stagePending >= kStageBatch || stage.size() >= stageCap))
                        stageCv.notify_one();
                    continue;
                }
                queue.unlock();
                held = applyFilters(made.second);
                if (!held.isValid())
                    continue;
            }
        }

        lk.lock();
        if (quit || seekPending)
            continue;
        const bool single = oneFrame || steps > 0;
        if (paused && !single) {
            tuner.interrupt();
            continue;
        }
        const bool continuous = !single && !paced && !live;
        if (!single && paced && !live) {
            if (!anchored) {
                anchored = true;
                anchorWall = Clock::now();
                anchorTs = held.timestamp();
            }
            const double s = speed > 0 ? speed.load() : 1.0;
            const auto due = anchorWall + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>((held.timestamp() - anchorTs) / s));
            if (cv.wait_until(lk, due, [&] { return quit || seekPending || paused || reanchor; }))
                continue; // something changed while waiting: decide again
        }
        const bool fromSeek = seekDelivery;
        const bool fromStep = !oneFrame && steps > 0 && paused;
        seekDelivery = false;
        if (oneFrame)
            oneFrame = false;
        else if (steps > 0)
            --steps;
        if (single)
            anchored = false;
        lk.unlock();

        const VideoFrame frame = held;
        held = VideoFrame();
        {
            std::lock_guard<std::mutex> lock(rendererMutex);
            for (VideoRenderer *r : qAsConst(renderers))
                r->receive(frame);
        }
        if (continuous)
            tuner.delivered(std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        else
            tuner.interrupt();
        const qint64 ms = qint64(frame.timestamp() * 1000.0);
        positionMs = ms;
        clock->updateValue(frame.timestamp());
        emit q->positionChanged(ms);
        if (fromSeek)
            emit q->seekFinished(ms);
        if (fromStep)
            emit q->stepFinished();
    }
    if (stageThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m);
            stageQuit = true;
            flushStage();
            stageCv.notify_all();
        }
        stageThread.join();
    }
    av_frame_free(&frm);
    av_packet_free(&pkt);
    if (ended)
        QMetaObject::invokeMethod(q, "onDecodingEnded", Qt::QueuedConnection, Q_ARG(int, sessionId));
}

} // namespace QtAV
