/*
 * Writes MPEG-4 video into MP4 files. Single pictures are scaled into m_picture, sent to the codec
 * and written by Encode(); the first of them opens the output at its own size. A whole file goes
 * through remux(), which first tries to copy the stored packets and otherwise decodes, crops,
 * resizes and re-times the pictures while a second thread encodes them. The codec, container,
 * scaler and picture belong to one open output, and closeOutputFile() must write the trailer
 * before they are released. m_writeFailed outlives them and records a failed write.
 */
#include "Encoder.h"

#include "LMVFileCopy.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QTime>

#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QString avError(int code)
{
    char text[64] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The abort flag is written by another thread (the study operation's abort slot).
bool readFlag(const bool *flag) { return flag && __atomic_load_n(flag, __ATOMIC_RELAXED); }
// Accepts a null flag, as readFlag() does, so a caller that needs no abort can pass nothing. The
// store is atomic because another thread may write the flag at the same moment.
void clearFlag(bool *flag)
{
    if (flag)
        __atomic_store_n(flag, false, __ATOMIC_RELAXED);
}

// The tests' stand-in for a full disk: packets written from this count on fail.
std::atomic<int> s_writeFaultAfter{-1};
// Advances only while a fault is armed, since writeFaulted() tests the limit first and leaves the
// count alone when it is negative.
std::atomic<int> s_packetsWritten{0};

// With a limit of 3, the first three calls see the counts 0, 1 and 2 and pass; the fourth sees 3
// and fails. Each armed call takes a number, so it must be asked once per packet.
bool writeFaulted()
{
    const int after = s_writeFaultAfter.load();
    return after >= 0 && s_packetsWritten.fetch_add(1) >= after;
}

// Sends one picture (or nothing, to flush) and writes every packet the codec gives back.
bool Encode(AVCodecContext *codec, AVStream *stream, AVFormatContext *format, const AVFrame *picture)
{
    // A null picture puts the codec into draining mode: it gives back what it still holds and
    // takes no further pictures, so that call has to be the last one for an output.
    int ret = avcodec_send_frame(codec, picture);
    if (ret < 0) {
        qWarning().noquote() << "error sending a frame for encoding" << avError(ret);
        return false;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    // Each picture lasts one period; without a duration the MP4 drops its last frame.
    const int64_t duration = av_rescale_q(1, codec->time_base, stream->time_base);
    // One picture can yield no packet, one or several, so the codec is emptied after each send.
    // EAGAIN means it wants another picture first, EOF that a flush has given back its last
    // packet; both end the loop without an error.
    for (;;) {
        ret = avcodec_receive_packet(codec, packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            break;
        if (ret < 0) {
            qWarning().noquote() << "error during encoding" << avError(ret);
            ok = false;
            break;
        }
        // The codec counts in frame periods, the stream in the time base the muxer settled on when
        // the header was written. With 1/25 and 1/12800, picture 3 gets the time 1536 and a
        // duration of 512.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->duration = duration;
        packet->stream_index = stream->index;
        ret = writeFaulted() ? AVERROR(ENOSPC) : av_interleaved_write_frame(format, packet);
        // A failed write does not leave the loop: the remaining packets are still taken from the
        // codec, and the return value reports the failure.
        if (ret < 0) {
            qWarning().noquote() << "error writing output" << avError(ret);
            ok = false;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok;
}

struct InputCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct DecoderCloser {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// The video stream of a file, opened for decoding.
struct VideoInput
{
    // Declared before the decoder and so destroyed after it. The stream that streamIndex selects
    // belongs to this context.
    std::unique_ptr<AVFormatContext, InputCloser> format;
    std::unique_ptr<AVCodecContext, DecoderCloser> decoder;
    const AVCodec *codec = nullptr;
    int streamIndex = -1;
};

// Opens the best video stream of a file and its decoder; the reason (without the file's path,
// which the caller knows) when that fails.
bool openVideoInput(const QString &file, VideoInput &in, QString &why)
{
    const QByteArray path = QFile::encodeName(file);
    AVFormatContext *raw = nullptr;
    // On failure avformat_open_input() leaves nothing to free, so the raw pointer goes to its
    // owner only after success. From then on each early return closes the file through VideoInput.
    int ret = avformat_open_input(&raw, path.constData(), nullptr, nullptr);
    if (ret < 0) {
        why = QStringLiteral("the file cannot be opened as a video (%1)").arg(avError(ret));
        return false;
    }
    in.format.reset(raw);
    if ((ret = avformat_find_stream_info(in.format.get(), nullptr)) < 0) {
        why = QStringLiteral("the streams of the file cannot be read (%1)").arg(avError(ret));
        return false;
    }
    in.streamIndex = av_find_best_stream(in.format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &in.codec, 0);
    if (in.streamIndex < 0) {
        why = QStringLiteral("the file holds no video stream");
        return false;
    }
    if (!in.codec) {
        why = QStringLiteral("no decoder for the video stream");
        return false;
    }
    in.decoder.reset(avcodec_alloc_context3(in.codec));
    if (!in.decoder || avcodec_parameters_to_context(in.decoder.get(), in.format->streams[in.streamIndex]->codecpar) < 0) {
        why = QStringLiteral("the decoder of the video stream cannot be set up");
        return false;
    }
    in.decoder->thread_count = 0; // the decoder takes the machine's cores
    if ((ret = avcodec_open2(in.decoder.get(), in.codec, nullptr)) < 0) {
        why = QStringLiteral("the decoder of the video stream cannot be opened (%1)").arg(avError(ret));
        return false;
    }
    return true;
}

// Encodes and writes the pictures of a transcoding on a thread of its own, so that decoding the
// next pictures overlaps encoding this one. Holds a few pictures at most (the decoder waits).
class EncodeQueue
{
public:
    explicit EncodeQueue(std::function<void(AVFrame *)> encode)
        : m_encode(std::move(encode))
        , m_thread([this] { run(); })
    {
    }
    ~EncodeQueue() { finish(); }

    // Queues a new reference to the picture (its pixels are shared, not copied).
    bool push(const AVFrame *picture)
    {
        // The clone carries its own properties, such as the presentation time, so the caller may
        // change pts and push the same picture again at once.
        AVFrame *copy = av_frame_clone(picture);
        if (!copy)
            return false;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Blocks the decoding side while eight pictures wait. The one being encoded has already
        // left the deque, so at most nine of the queue's references are alive, however fast the
        // decoder is.
        m_space.wait(lock, [this] { return m_pictures.size() < kCapacity; });
        m_pictures.push_back(copy);
        m_ready.notify_one();
        return true;
    }

    // Waits until every queued picture is encoded.
    void finish()
    {
        // Once joined, the thread is no longer joinable, so the destructor's call does nothing
        // after an explicit finish().
        if (!m_thread.joinable())
            return;
        {
            // m_done changes under the mutex so that run() cannot check its condition, miss the
            // change and then sleep through the notification. No push() may follow, as no thread
            // would take the picture.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }

private:
    static constexpr size_t kCapacity = 8;

    void run()
    {
        for (;;) {
            AVFrame *picture = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_pictures.empty() || m_done; });
                // The wait ends with an empty deque only when m_done is set, so a finish with five
                // pictures waiting still encodes all five before the thread ends.
                if (m_pictures.empty())
                    return;
                picture = m_pictures.front();
                m_pictures.pop_front();
                m_space.notify_one();
            }
            // Runs without the lock, so that pictures can be queued during the slow encoding.
            m_encode(picture);
            av_frame_free(&picture);
        }
    }

    std::function<void(AVFrame *)> m_encode;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<AVFrame *> m_pictures;
    bool m_done = false;
    std::thread m_thread; // last: it starts once everything above exists
};

} // namespace

Encoder::Encoder(QObject *parent)
    : QObject(parent)
{
}

// An output still open is closed in order first, because freeOutput() alone would leave the file
// without its trailer.
Encoder::~Encoder()
{
    if (m_opened)
        closeOutputFile();
    freeOutput();
}

// The reciprocal of the frame period: 1/25 gives 25. The unset period 0/0 gives 0, which
// openOutputFile() takes as no frame rate.
double Encoder::frameRate() const
{
    return m_timeBase.num == 0 ? 0.0 : double(m_timeBase.den) / m_timeBase.num;
}

void Encoder::setFrameRate(double fps)
{
    // Written as a negated comparison so that NaN lands here too. Zero, negative and infinite
    // rates also leave the period unset.
    if (!(fps > 0) || !std::isfinite(fps)) {
        m_timeBase = AVRational{0, 0};
        return;
    }
    // The bound on the fraction grows with the rate, so that rates of the form n/1001 stay exact:
    // 30000/1001 gives a bound of about 30002, enough for the period 1001/30000, while 25 gives
    // 1/25.
    m_timeBase = av_d2q(1.0 / fps, int(fps * 1001 + 2));
}

// Forgets the pointers without freeing them. Called while they still own something it would leak,
// which is why freeOutput() calls it last.
void Encoder::resetRecorder()
{
    m_opened = false;
    m_formatContext = nullptr;
    m_videoStream = nullptr;
    m_codecContext = nullptr;
    m_scaler = nullptr;
    m_picture = nullptr;
}

// Takes an output in whatever state it is, also half built, because each part is tested before it
// is freed. The file handle is closed before the format context, which does not close it by
// itself.
void Encoder::freeOutput()
{
    if (m_codecContext)
        avcodec_free_context(&m_codecContext);
    if (m_formatContext) {
        if (m_formatContext->pb && !(m_formatContext->oformat->flags & AVFMT_NOFILE))
            avio_closep(&m_formatContext->pb);
        avformat_free_context(m_formatContext);
    }
    if (m_scaler)
        sws_freeContext(m_scaler);
    if (m_picture)
        av_frame_free(&m_picture);
    resetRecorder();
}

// Opens no file yet: the size is known only with the first frame, whose processing opens the
// output. Here leftovers are cleared so that this opening starts from nothing.
void Encoder::startRecording()
{
    if (m_opened) {
        qWarning() << "Video is already opened!";
        return;
    }
    freeOutput();
}

void Encoder::stopRecording()
{
    closeOutputFile();
}

void Encoder::finishRecording()
{
    // Read before the closing, which resets m_opened. Without it, a stop with no output open could
    // set aside a file that this recording did not write.
    const bool wasOpen = m_opened;
    stopRecording();
    if (!wasOpen || outputComplete())
        return;
    const QString file = m_outputFile.fileName();
    // An empty name stands for a file that could not be set aside; the signal still goes out then,
    // with an empty second argument.
    const QString kept = storage::keepAsIncomplete(file);
    if (kept.isEmpty())
        qWarning().noquote() << "The recording could not be finished and could not be set aside:" << file;
    else
        qWarning().noquote() << "The recording could not be finished:" << file << "is not a complete video;"
                             << "what was written is kept as" << kept;
    emit recordingIncomplete(file, kept);
}

// Opens the output at the frame's own size, so the scaler then changes only the pixel format. The
// source size is stored after success, and later frames are compared with it.
bool Encoder::openOutputFile(const cv::Mat &frame)
{
    if (!openOutputFile(frame.cols, frame.rows))
        return false;
    m_srcWidth = frame.cols;
    m_srcHeight = frame.rows;
    return true;
}

bool Encoder::openOutputFile(int width, int height)
{
    const QString fileName = m_outputFile.fileName();
    if (width < 1 || height < 1 || fileName.isEmpty())
        return false;
    // An open output is kept as it is, whatever size is asked for; the frame methods compare the
    // sizes themselves.
    if (m_opened)
        return true;
    freeOutput();
    if (!(frameRate() > 0)) {
        // Without a frame period no picture has a time: nothing could be written.
        qWarning() << "No frame rate: the video cannot be written";
        emit encoderError();
        return false;
    }

    const QByteArray name = fileName.toLocal8Bit();
    if (avformat_alloc_output_context2(&m_formatContext, nullptr, "mp4", name.constData()) < 0 || !m_formatContext) {
        qWarning() << "Cannot allocate the output context for" << fileName;
        emit encoderError();
        return false;
    }
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    // Each step passes a null on to the next, so the one check below covers a missing encoder,
    // stream or context. The failures from here on free what was built, so that remux() can try a
    // second time.
    m_videoStream = codec ? avformat_new_stream(m_formatContext, nullptr) : nullptr;
    m_codecContext = m_videoStream ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_codecContext) {
        qWarning() << "Cannot set up the MPEG-4 encoder";
        freeOutput();
        emit encoderError();
        return false;
    }
    m_videoStream->id = int(m_formatContext->nb_streams) - 1;
    m_codecContext->codec_type = AVMEDIA_TYPE_VIDEO;
    m_codecContext->codec_id = AV_CODEC_ID_MPEG4;
    m_codecContext->width = m_outWidth = width;
    m_codecContext->height = m_outHeight = height;

    // A bit rate other than 0 takes precedence over the quantizer. The allowed range is a quarter
    // to each side: 4000000 permits 3000000 to 5000000.
    if (m_bitRate != 0) {
        const int64_t tolerance = m_bitRate / 4;
        m_codecContext->bit_rate = m_bitRate;
        m_codecContext->rc_max_rate = m_bitRate + tolerance;
        m_codecContext->rc_min_rate = m_bitRate - tolerance;
        m_codecContext->bit_rate_tolerance = int(tolerance);
        qDebug() << "setting bitrate to" << m_bitRate << "with 1/4 tolerance";
    } else {
        m_codecContext->qmin = int(m_quantizer);
        m_codecContext->qmax = int(m_quantizer);
        qDebug() << "setting video quantizer to" << m_quantizer;
    }

    // Times handed to the codec count whole frame periods. For the stream this is only a wish:
    // avformat_write_header() may put another time base in its place, which is why Encode()
    // rescales each packet.
    m_videoStream->time_base = m_timeBase;
    m_codecContext->time_base = m_videoStream->time_base;
    m_codecContext->framerate = av_inv_q(m_timeBase);
    // At most five seconds from one key frame to the next, which is 125 pictures at 25 per second;
    // a larger value would make seeking coarser.
    m_codecContext->gop_size = int(frameRate() * 5);
    m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
    // Threads cut each picture into slices (MPEG-4 video packets): still plain MPEG-4 Part 2.
    m_codecContext->thread_count = m_encoderThreads;
    m_codecContext->thread_type = FF_THREAD_SLICE;
    // MP4 keeps the codec's headers once in the file header instead of in the key frames. The flag
    // has to be set before the codec is opened.
    if (m_formatContext->oformat->flags & AVFMT_GLOBALHEADER)
        m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    int ret = avcodec_open2(m_codecContext, codec, nullptr);
    if (ret < 0) {
        qWarning().noquote() << "Cannot open video codec:" << avError(ret);
        freeOutput();
        emit encoderError();
        return false;
    }
    m_picture = av_frame_alloc();
    if (m_picture) {
        m_picture->format = m_codecContext->pix_fmt;
        m_picture->width = m_codecContext->width;
        m_picture->height = m_codecContext->height;
        if (av_frame_get_buffer(m_picture, 32) < 0)
            av_frame_free(&m_picture);
    }
    if (!m_picture) {
        // Without a picture nothing can be encoded: this output is useless.
        qWarning() << "Cannot allocate frame data";
        freeOutput();
        emit encoderError();
        return false;
    }
    // Has to follow the opening of the codec, which creates the header data that is copied along
    // with the size and format.
    ret = avcodec_parameters_from_context(m_videoStream->codecpar, m_codecContext);
    if (ret < 0) {
        qWarning() << "Cannot open copy codec parameters";
        freeOutput();
        emit encoderError();
        return false;
    }
    if (!(m_formatContext->oformat->flags & AVFMT_NOFILE)) {
        // The first step that touches the disk: it creates the file or empties an existing one. A
        // failure of the codec above thus leaves an older file of that name as it was.
        ret = avio_open(&m_formatContext->pb, name.constData(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            qWarning().noquote() << "avio_open() failed on file " + fileName << avError(ret);
            freeOutput();
            emit encoderError();
            return false;
        }
    }
    m_videoStream->r_frame_rate = av_inv_q(m_timeBase);
    m_videoStream->avg_frame_rate = av_inv_q(m_timeBase);
    ret = avformat_write_header(m_formatContext, nullptr);
    if (ret < 0) {
        qWarning().noquote() << "write header() failed" << avError(ret);
        freeOutput();
        emit encoderError();
        return false;
    }
    // m_opened turns true only after the header is written, so closeOutputFile() can rely on a
    // complete set of objects. A failure left from the previous output is forgotten here.
    m_startTime = QDateTime::currentMSecsSinceEpoch();
    m_frameCount = 0;
    m_writeFailed = false;
    m_opened = true;
    return true;
}

// A negative count switches the fault off. From 0 upward the trailer counts as failed too, even
// when fewer packets than that were written.
void Encoder::setWriteFaultForTesting(int afterPackets)
{
    s_packetsWritten = 0;
    s_writeFaultAfter = afterPackets;
}

// Drains the codec, writes the trailer, flushes and closes the file, then frees the objects. A
// failed step does not stop the later ones, so as much as possible gets into the file. The result
// is true when all of them succeed and no earlier write has failed.
bool Encoder::closeOutputFile()
{
    if (!m_opened) {
        qWarning() << "Video is not opened!";
        return false;
    }
    qDebug() << "Video encoding elapsed time:" << QDateTime::currentMSecsSinceEpoch() - m_startTime
             << "msec   processed:" << m_frameCount << "frames";
    // Draining comes before the trailer, because the trailer completes the index of the packets
    // and none can be added after it.
    bool ok = Encode(m_codecContext, m_videoStream, m_formatContext, nullptr);
    int ret = s_writeFaultAfter.load() >= 0 ? AVERROR(ENOSPC) : av_write_trailer(m_formatContext);
    if (ret < 0) {
        qWarning().noquote() << "write trailer() failed" << avError(ret);
        ok = false;
    }
    // The last buffered bytes reach the file only here: a full disk may show up now.
    if (m_formatContext->pb && !(m_formatContext->oformat->flags & AVFMT_NOFILE)) {
        avio_flush(m_formatContext->pb);
        if (m_formatContext->pb->error < 0) {
            qWarning().noquote() << "writing the video failed" << avError(m_formatContext->pb->error);
            ok = false;
        }
        ret = avio_closep(&m_formatContext->pb);
        if (ret < 0) {
            qWarning().noquote() << "closing the video failed" << avError(ret);
            ok = false;
        }
    }
    if (!ok)
        m_writeFailed = true;
    // freeOutput() leaves m_writeFailed alone, so the verdict on the file can still be read after
    // the objects are gone.
    freeOutput();
    return ok && !m_writeFailed.load();
}

bool Encoder::scaleIntoPicture(const uint8_t *const data[4], const int linesize[4], AVPixelFormat format)
{
    // Reuses the scaler while sizes and format stay the same and replaces it when they change. The
    // planes must hold at least m_srcWidth by m_srcHeight pixels, since that much is read.
    m_scaler = sws_getCachedContext(m_scaler, m_srcWidth, m_srcHeight, format, m_outWidth, m_outHeight,
                                    AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The codec may still hold the previous picture: write into a buffer of our own.
    if (!m_scaler || av_frame_make_writable(m_picture) < 0
        || sws_scale(m_scaler, data, linesize, 0, m_srcHeight, m_picture->data, m_picture->linesize) <= 0) {
        qWarning() << "sws_scale() failed";
        return false;
    }
    return true;
}

bool Encoder::convertFrameFormat(AVFrame *frame)
{
    return scaleIntoPicture(frame->data, frame->linesize, AVPixelFormat(frame->format));
}

// One failed write marks the whole output: closeOutputFile() then returns false even if its own
// steps work. The picture is counted before this test, so refused pictures are in m_frameCount
// too.
bool Encoder::processFFMpegFrame(AVFrame *frame)
{
    ++m_frameCount;
    // After a failed write (a full disk) the rest would only fail again, once per frame.
    if (m_writeFailed.load())
        return false;
    if (Encode(m_codecContext, m_videoStream, m_formatContext, frame))
        return true;
    m_writeFailed = true;
    return false;
}

// The timestamp is in milliseconds and becomes a count of frame periods: 1000 at 1/25 s gives 25,
// and 1010 rounds to 25 as well. Frames missing between two timestamps are not filled in.
void Encoder::processCvFrame(cv::Mat frame, double timestamp)
{
    if (frame.empty() || frame.type() != CV_8UC4)
        return;
    // The first usable frame opens the output. When that fails, the failure is noted and the next
    // frame tries again.
    if (!m_opened && !openOutputFile(frame)) {
        m_writeFailed = true;
        return;
    }
    if (frame.cols != m_srcWidth || frame.rows != m_srcHeight) {
        qWarning() << "Encoder: frame size changed during the recording, frame dropped";
        return;
    }
    cv::Mat bgr;
    cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
    // Points into bgr, which therefore has to live until scaleIntoPicture() has returned.
    const uint8_t *data[4] = {bgr.data, nullptr, nullptr, nullptr};
    const int linesize[4] = {int(bgr.step[0]), 0, 0, 0};
    if (!scaleIntoPicture(data, linesize, AV_PIX_FMT_BGR24))
        return;
    // In the open output's own period: a frame rate set since then is for the next output.
    m_picture->pts = std::llround(timestamp / 1000.0 / av_q2d(m_codecContext->time_base));
    processFFMpegFrame(m_picture);
}

void Encoder::processDicomFrame(QtAV::VideoFrame frame)
{
    if (!frame.isValid())
        return;
    const uint8_t *data[4] = {nullptr, nullptr, nullptr, nullptr};
    int linesize[4] = {0, 0, 0, 0};
    const int planes = std::min(frame.planeCount(), 4);
    for (int i = 0; i < planes; ++i) {
        data[i] = frame.constBits(i);
        linesize[i] = frame.bytesPerLine(i);
    }
    // Declared outside the branch because data[1] may point into it until processPlanes() has
    // returned.
    QByteArray palette;
    if (frame.format().hasPalette()) {
        // Palette formats carry their 256 colours as the plane after the indices.
        palette = frame.metaData(QStringLiteral("pallete")).toByteArray();
        // Four bytes for each of 256 colours make 1024. With a shorter palette, a second plane
        // that the frame itself brought serves instead; without one the indices have no colours.
        if (palette.size() >= 256 * 4) {
            data[1] = reinterpret_cast<const uint8_t *>(palette.constData());
            linesize[1] = 0;
        } else if (!data[1]) {
            qWarning() << "Encoder: palette frame without its palette, frame dropped";
            return;
        }
    }
    processPlanes(data, linesize, AVPixelFormat(frame.format().pixelFormatFFmpeg()), frame.width(), frame.height());
}

// Numbers the pictures by m_frameCount, which processFFMpegFrame() then raises: 0, 1, 2 and so on.
// A frame dropped for its size or a failed scaling does not raise it and so leaves no gap in time.
bool Encoder::processPlanes(const uint8_t *const data[4], const int linesize[4], AVPixelFormat format,
                            int width, int height)
{
    if (!m_opened) {
        if (!openOutputFile(width, height)) {
            m_writeFailed = true;
            return false;
        }
        m_srcWidth = width;
        m_srcHeight = height;
    }
    if (width != m_srcWidth || height != m_srcHeight) {
        qWarning() << "Encoder: frame size changed during the recording, frame dropped";
        return false;
    }
    if (!scaleIntoPicture(data, linesize, format))
        return false;
    m_picture->pts = m_frameCount;
    return processFFMpegFrame(m_picture);
}

// The flag is cleared first, so an abort counts only if it is requested after that. With a null
// flag the work runs to its end.
bool Encoder::remuxVideo(const QString &inputFile, bool *abort)
{
    clearFlag(abort);
    return remux(inputFile, [abort] { return readFlag(abort); });
}

bool Encoder::remuxVideo(const QString &inputFile, std::atomic<bool> *abort)
{
    // Relaxed order is enough here and in the lambda, because no other data is handed over with
    // the flag.
    if (abort)
        abort->store(false, std::memory_order_relaxed);
    return remux(inputFile, [abort] { return abort && abort->load(std::memory_order_relaxed); });
}

namespace {

// The output frame period of a transcoding for an input period: about one frame in k kept above 35
// frames per second, each frame written k times below 17.5, frame for frame between.
AVRational outputPeriodFor(AVRational inputPeriod)
{
    // The limits are 35 and 17.5 frames per second, written as periods. An input at 60 gives k = 2
    // and the period 1/30, one at 10 gives k = 2 and 1/20, and 25 stays at 1/25.
    const AVRational minPeriod{1, 35};
    const AVRational maxPeriod{2, 35};
    AVRational period = inputPeriod;
    if (av_cmp_q(inputPeriod, minPeriod) < 0) {
        // The small subtraction keeps whole ratios whole: the 2 of an input at 70 frames per
        // second must not become 3 because a division landed a trace above it.
        const int64_t k = int64_t(std::ceil(av_q2d(av_div_q(minPeriod, inputPeriod)) - 1e-9));
        av_reduce(&period.num, &period.den, int64_t(inputPeriod.num) * k, inputPeriod.den, INT_MAX);
    } else if (av_cmp_q(inputPeriod, maxPeriod) > 0) {
        const int64_t k = int64_t(std::ceil(av_q2d(av_div_q(inputPeriod, maxPeriod)) - 1e-9));
        av_reduce(&period.num, &period.den, inputPeriod.num, int64_t(inputPeriod.den) * k, INT_MAX);
    }
    return period;
}

// Closes the file before freeing its context. It writes no trailer, so a path that wants a
// playable file has to write one first.
struct OutputCloser {
    void operator()(AVFormatContext *c) const
    {
        if (!c)
            return;
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

} // namespace

// Stores the packets of the input without decoding them, which is quicker and loses no quality.
// NotCopyable sends remux() on to the transcoding, Failed ends the whole operation, and Copied
// means the file is complete.
Encoder::CopyOutcome Encoder::copyStoredStream(const QString &inputFile, const std::function<bool()> &abortRequested,
                                               bool *abortSeen)
{
    *abortSeen = false;
    const QByteArray path = QFile::encodeName(inputFile);
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.constData(), nullptr, nullptr) < 0)
        return CopyOutcome::NotCopyable;
    const std::unique_ptr<AVFormatContext, InputCloser> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return CopyOutcome::NotCopyable;
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return CopyOutcome::NotCopyable;
    AVStream *inStream = input->streams[streamIndex];
    const AVCodecParameters *par = inStream->codecpar;
    AVRational rate = inStream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return CopyOutcome::NotCopyable;
    const AVRational inputPeriod = av_inv_q(rate);
    const AVRational period = outputPeriodFor(inputPeriod);
    // What the transcoding stores: MPEG-4 Part 2, YUV 4:2:0, square pixels, the input's size when
    // it fits 1600 x 1600, the input's frame period when it lies between 1/35 and 2/35 s, every
    // picture in order at a whole period after the first (checked packet by packet below).
    const bool squarePixels = par->sample_aspect_ratio.num == 0 || par->sample_aspect_ratio.num == par->sample_aspect_ratio.den;
    // A video_delay other than 0 means pictures stored out of display order, which a plain copy
    // with pts equal to dts cannot carry. An unset aspect ratio counts as square. The last
    // comparison fails when outputPeriodFor() would change the rate.
    if (par->codec_id != AV_CODEC_ID_MPEG4 || par->format != AV_PIX_FMT_YUV420P || !squarePixels || par->width < 1
        || par->height < 1 || par->width > kMaxOutputSize || par->height > kMaxOutputSize || par->video_delay != 0
        || av_cmp_q(period, inputPeriod) != 0)
        return CopyOutcome::NotCopyable;

    const QByteArray outName = QFile::encodeName(m_outputFile.fileName());
    if (outName.isEmpty())
        return CopyOutcome::NotCopyable;
    AVFormatContext *rawOut = nullptr;
    if (avformat_alloc_output_context2(&rawOut, nullptr, "mp4", outName.constData()) < 0 || !rawOut)
        return CopyOutcome::NotCopyable;
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOut);
    AVStream *outStream = avformat_new_stream(output.get(), nullptr);
    if (!outStream || avcodec_parameters_copy(outStream->codecpar, par) < 0)
        return CopyOutcome::NotCopyable;
    // The tag of the input's container may not be valid in MP4; 0 lets the muxer choose its own.
    outStream->codecpar->codec_tag = 0;
    outStream->time_base = period;
    outStream->avg_frame_rate = av_inv_q(period);
    outStream->r_frame_rate = av_inv_q(period);
    // Nothing was written yet: a file the copy cannot be made into is left to the transcoding.
    auto abandon = [&]() {
        // The output is closed before its file is removed. This also serves midway through the
        // copy: the packets copied so far go with the file, as the transcoding starts again from
        // the beginning.
        output.reset();
        QFile::remove(m_outputFile.fileName());
        return CopyOutcome::NotCopyable;
    };
    if (avio_open(&output->pb, outName.constData(), AVIO_FLAG_WRITE) < 0)
        return CopyOutcome::NotCopyable;
    if (avformat_write_header(output.get(), nullptr) < 0)
        return abandon();

    // Used for the progress alone. If the container gives no count, it is derived from the
    // duration: 10 s at a period of 1/25 s makes 250.
    int64_t total = inStream->nb_frames;
    if (total <= 0 && inStream->duration != AV_NOPTS_VALUE && inStream->duration > 0)
        total = av_rescale_q(inStream->duration, inStream->time_base, inputPeriod);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return abandon();
    QElapsedTimer timer;
    timer.start();
    int64_t copied = 0;
    int64_t t0 = AV_NOPTS_VALUE;
    int lastProgress = -1;
    for (;;) {
        if (abortRequested()) {
            qDebug() << "Encoder::remuxVideo -> process aborted";
            *abortSeen = true;
            // What was copied stays a whole, playable video, as with the transcoding.
            if (copied > 0)
                av_write_trailer(output.get());
            output.reset();
            return CopyOutcome::Failed;
        }
        const int ret = av_read_frame(input.get(), packet.get());
        if (ret == AVERROR_EOF)
            break;
        if (ret < 0) {
            av_packet_unref(packet.get());
            return abandon(); // the transcoding keeps what can be read
        }
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue; // sound is not stored
        }
        // A packet needs one clear time: pts must be present, and dts must be missing or equal to
        // it, since both get the same value below.
        const int64_t pts = packet->pts;
        const bool inOrder = pts != AV_NOPTS_VALUE && (packet->dts == AV_NOPTS_VALUE || packet->dts == pts);
        if (inOrder && t0 == AV_NOPTS_VALUE)
            t0 = pts;
        // Picture n at n periods after the first, the first a key frame: otherwise the stored
        // video would not be the one the transcoding makes.
        const bool onTime = inOrder && av_rescale_q(copied, period, inStream->time_base) == pts - t0
            && (copied > 0 || (packet->flags & AV_PKT_FLAG_KEY));
        // With a period of 1/25 and a stream time base of 1/12800, packet 3 must lie 1536 ticks
        // after the first; one tick off abandons the copy. Here copied is the packet's index,
        // because each accepted packet raises it by one.
        if (!onTime || (packet->flags & AV_PKT_FLAG_CORRUPT)) {
            av_packet_unref(packet.get());
            return abandon();
        }
        // Times are first counted in periods from 0, whatever the input started at, and then
        // converted to the time base the muxer chose for the stream.
        packet->pts = packet->dts = copied;
        packet->duration = 1;
        packet->stream_index = outStream->index;
        packet->pos = -1;
        av_packet_rescale_ts(packet.get(), period, outStream->time_base);
        const int progress = total > 0 ? int(std::min<int64_t>(100, copied * 100 / total)) : 0;
        const int written = writeFaulted() ? AVERROR(ENOSPC) : av_interleaved_write_frame(output.get(), packet.get());
        av_packet_unref(packet.get());
        // A failed write ends the operation instead of starting the transcoding, which would write
        // to the same file.
        if (written < 0) {
            qWarning().noquote() << "error writing output" << avError(written);
            m_writeFailed = true;
            output.reset();
            return CopyOutcome::Failed;
        }
        ++copied;
        if (progress != lastProgress) {
            lastProgress = progress;
            // Milliseconds per packet so far times the packets left: 50 of 250 in 100 ms leaves
            // 400 ms. An estimated total can be too low, so the difference is held at 0 or above,
            // and the clamp keeps the conversion to int in range.
            const double remaining = total > 0 ? double(timer.elapsed()) / copied * double(std::max<int64_t>(0, total - copied)) : 0.0;
            emit encoderProgress(progress, int(std::clamp(remaining, 0.0, double(INT_MAX))));
        }
    }
    if (copied == 0)
        return abandon();
    const int trailer = s_writeFaultAfter.load() >= 0 ? AVERROR(ENOSPC) : av_write_trailer(output.get());
    // Errors of buffered writes are kept in pb->error, so the trailer's own result is not enough.
    if (trailer < 0 || (output->pb && output->pb->error < 0)) {
        qWarning().noquote() << "error writing output" << avError(trailer < 0 ? trailer : output->pb->error);
        m_writeFailed = true;
        output.reset();
        return CopyOutcome::Failed;
    }
    output.reset();
    qDebug() << "Video Transcoding: the stream is stored as it is -" << copied << "frames";
    return CopyOutcome::Copied;
}

// Makes m_outputFile from inputFile, by copying the stream if it already fits and by decoding and
// encoding it otherwise. Decoding, cropping and timing run on the calling thread, encoding and
// writing on the queue's. After an abort or a failure partway, the file may hold the part written
// so far.
bool Encoder::remux(const QString &inputFile, const std::function<bool()> &abortRequested)
{
    if (m_opened) {
        qWarning() << "Encoder::remuxVideo -> an output is already open";
        return false;
    }
    m_inputError.clear();
    m_writeFailed = false;
    // A rectangle of at most one pixel in width or height counts as no crop. A real crop needs
    // decoded pictures, so the copy is tried only without one.
    if (!(cropRect.width() > 1 && cropRect.height() > 1)) {
        bool aborted = false;
        switch (copyStoredStream(inputFile, abortRequested, &aborted)) {
        case CopyOutcome::Copied:
            return !abortRequested();
        case CopyOutcome::Failed:
            return false;
        case CopyOutcome::NotCopyable:
            break;
        }
        if (aborted)
            return false;
    }
    VideoInput in;
    if (!openVideoInput(inputFile, in, m_inputError)) {
        qWarning().noquote() << "Encoder::remuxVideo ->" << inputFile << ":" << m_inputError;
        return false;
    }
    const std::unique_ptr<AVFormatContext, InputCloser> input = std::move(in.format);
    const std::unique_ptr<AVCodecContext, DecoderCloser> decoder = std::move(in.decoder);
    const int streamIndex = in.streamIndex;
    AVStream *inStream = input->streams[streamIndex];

    const int inWidth = decoder->width;
    const int inHeight = decoder->height;
    int w = inWidth;
    int h = inHeight;
    AVRational rate = inStream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = inStream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{25, 1};
    const AVRational inputPeriod = av_inv_q(rate);
    m_timeBase = inputPeriod;

    const bool crop = cropRect.width() > 1 && cropRect.height() > 1;
    if (crop) {
        if (cropRect.x() < 0 || cropRect.y() < 0 || cropRect.x() + cropRect.width() > inWidth
            || cropRect.y() + cropRect.height() > inHeight) {
            qWarning() << "Encoder::remuxVideo -> the crop rectangle" << cropRect << "reaches past the"
                       << inWidth << "x" << inHeight << "frame";
            return false;
        }
        // 4:2:0 stores one colour sample for two pixels in each direction, so an odd crop loses
        // one pixel: 641 x 481 becomes 640 x 480.
        w = cropRect.width() - (cropRect.width() % 2);
        h = cropRect.height() - (cropRect.height() % 2);
    }
    m_srcWidth = w;
    m_srcHeight = h;
    qDebug() << "Cropped size before rescaling:" << w << "x" << h;
    if (w != 0 && h != 0 && (w > kMaxOutputSize || h > kMaxOutputSize)) {
        // The longer side becomes 1600 and the other keeps the proportion, cut to a whole number:
        // 3200 x 1600 gives 1600 x 800. Equal sides take the second branch, where 2000 x 2000
        // gives 1600 x 1600.
        if (w > h) {
            h = int(float(kMaxOutputSize) / (float(w) / float(h)));
            w = kMaxOutputSize;
        } else {
            w = int(float(w) / float(h) * float(kMaxOutputSize));
            h = kMaxOutputSize;
        }
    }

    AVRational period = outputPeriodFor(inputPeriod);
    qDebug() << "Video Transcoding Input File -  fps:" << av_q2d(inStream->avg_frame_rate)
             << "  tbr:" << av_q2d(inStream->r_frame_rate) << "  size:" << inWidth << "x" << inHeight;
    qDebug() << "Video Transcoding Output File -  desired fps:" << 1.0 / av_q2d(period) << "size:" << w << "x" << h;

    m_timeBase = period;
    // The encoder of a transcoding takes the machine's cores too; recordings keep one thread.
    m_encoderThreads = 0;
    bool opened = openOutputFile(w, h);
    if (!opened) {
        // MPEG-4 Part 2 takes a time base denominator of at most 65535, so an unusual fraction can
        // make the first opening fail. The second uses the nearest whole rate, 1001/30000 becoming
        // 1/30, and max() avoids a denominator of 0.
        const int fps = int(std::lround(1.0 / av_q2d(period)));
        qWarning() << "Error Opening video output file. Trying to set to m_in_frame_duration to: 1 /" << fps;
        m_timeBase = AVRational{1, std::max(fps, 1)};
        opened = openOutputFile(w, h);
    }
    m_encoderThreads = 1;
    if (!opened) {
        qWarning() << "Error Opening video output file";
        return false;
    }
    // The timing below must use the period the file was opened with, which differs from the first
    // choice if the second attempt was needed.
    period = m_timeBase;

    int64_t total = inStream->nb_frames;
    if (total <= 0) {
        qDebug() << "numFrames is not present in input video. It will be estimated.";
        double duration = 0;
        if (inStream->duration != AV_NOPTS_VALUE && inStream->duration >= 0) {
            duration = inStream->duration * av_q2d(inStream->time_base);
        } else if (AVDictionaryEntry *entry = av_dict_get(inStream->metadata, "DURATION", nullptr, 0)) {
            // The tag can carry more digits than the format takes: of 00:01:30.500000000 the first
            // 12 characters remain, giving 90.5 s. Text that is no such time gives 0.
            const QTime t = QTime::fromString(QString::fromLatin1(entry->value).left(12), QStringLiteral("HH:mm:ss.zzz"));
            duration = t.isValid() ? t.msecsSinceStartOfDay() / 1000.0 : 0.0;
        } else if (input->duration != AV_NOPTS_VALUE) {
            duration = double(input->duration) / AV_TIME_BASE;
        }
        double fps = 1;
        if (inStream->avg_frame_rate.num != 0 && inStream->avg_frame_rate.den != 0)
            fps = av_q2d(inStream->avg_frame_rate);
        else if (inStream->r_frame_rate.num != 0 && inStream->r_frame_rate.den != 0)
            fps = av_q2d(inStream->r_frame_rate);
        total = int64_t(fps * duration);
    }
    qDebug() << "numFrames ==" << total;

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFree> passThrough(av_frame_alloc());
    if (!packet || !frame || !passThrough) {
        closeOutputFile();
        return false;
    }

    // From here on the codec context belongs to the queue's thread until finish().
    EncodeQueue encodeQueue([this](AVFrame *picture) { processFFMpegFrame(picture); });
    QElapsedTimer timer;
    timer.start();
    int64_t decoded = 0;
    int64_t written = 0;
    int lastProgress = -1;
    int64_t t0 = AV_NOPTS_VALUE;
    int64_t q = 0; // output presentation time, in periods
    bool aborted = false;
    bool failed = false;
    const AVRational streamBase = inStream->time_base;

    // Decides whether a decoded picture is dropped, written once or repeated, so that the output
    // runs at a constant rate. q holds the time of the last picture written and is kept from one
    // call to the next.
    auto handleFrame = [&](AVFrame *f) {
        if (crop) {
            // The crop fields say how much to cut from each side: in a frame 640 wide, x = 100 and
            // a width of 200 cut 100 on the left and 340 on the right. Applying them moves the
            // plane pointers without copying pixels.
            f->crop_left = size_t(cropRect.x());
            f->crop_top = size_t(cropRect.y());
            f->crop_right = size_t(std::max(0, inWidth - cropRect.x() - cropRect.width()));
            f->crop_bottom = size_t(std::max(0, inHeight - cropRect.y() - cropRect.height()));
            // Unaligned: the user's rectangle exactly, not shifted to the pixel-format alignment.
            if (av_frame_apply_cropping(f, AV_FRAME_CROP_UNALIGNED) < 0) {
                qWarning() << "Encoder::remuxVideo -> cannot crop a frame of" << f->width << "x" << f->height;
                return;
            }
        }
        const int progress = total > 0 ? int(std::min<int64_t>(100, decoded * 100 / total)) : 0;
        ++decoded;
        if (progress != lastProgress) {
            lastProgress = progress;
            const double remaining = total > 0 ? double(timer.elapsed()) / decoded * double(total - decoded) : 0.0;
            emit encoderProgress(progress, int(std::clamp(remaining, 0.0, double(INT_MAX))));
        }
        // The scaler reads m_srcWidth by m_srcHeight pixels, so a smaller picture, as after a size
        // change within the stream, would be read past its end.
        if (f->width < m_srcWidth || f->height < m_srcHeight) {
            qWarning() << "Encoder::remuxVideo -> frame of" << f->width << "x" << f->height << "dropped";
            return;
        }
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = f->pts;
        // Without any time the picture is placed by its number: decoded was already raised, so the
        // first gets offset 0 and the third two input periods.
        if (ts == AV_NOPTS_VALUE)
            ts = (t0 == AV_NOPTS_VALUE ? 0 : t0) + av_rescale_q(decoded - 1, inputPeriod, streamBase);
        // A decoded picture already in the encoder's format and size goes to the encoder as it
        // is (the conversion would only copy it); anything else is converted.
        auto picture = [&]() -> AVFrame * {
            if (f->format == AV_PIX_FMT_YUV420P && f->width == m_outWidth && f->height == m_outHeight) {
                // Released first, because av_frame_ref() needs an empty target. A reference
                // already in the queue keeps its own hold on the earlier pixels.
                av_frame_unref(passThrough.get());
                if (av_frame_ref(passThrough.get(), f) < 0)
                    return nullptr;
                passThrough->pict_type = AV_PICTURE_TYPE_NONE; // the encoder chooses its own types
                passThrough->quality = 0;
                return passThrough.get();
            }
            // m_picture may still share its pixels with a queued reference;
            // av_frame_make_writable() then gives the conversion a fresh buffer, so the queued
            // picture stays intact.
            return convertFrameFormat(f) ? m_picture : nullptr;
        };
        if (t0 == AV_NOPTS_VALUE) {
            t0 = ts;
            qDebug() << "Video Transcoding Input File -  first frame time:" << t0;
            if (AVFrame *p = picture()) {
                p->pts = 0;
                encodeQueue.push(p);
                ++written;
            }
            return;
        }
        const int64_t t = ts - t0;
        // Drops a picture that lies before the last written time. From 60 to 30 frames per second,
        // pictures 0, 1 and 2 are written at times 0, 1 and 2; picture 3, at 3/60 s, lies before
        // 2/30 s and is dropped; picture 4 gets time 3.
        if (av_compare_ts(t, streamBase, q, period) < 0)
            return;
        AVFrame *p = picture();
        if (!p)
            return;
        do {
            // A jump in the time stamps is filled with copies: an abort must stop that too.
            if (abortRequested()) {
                qDebug() << "Encoder::remuxVideo -> process aborted";
                aborted = true;
                return;
            }
            // Repeats until q has caught up with the picture: from 10 to 20 frames per second, the
            // second picture, at 2/20 s, is written at times 1 and 2.
            ++q;
            p->pts = q;
            encodeQueue.push(p);
            ++written;
        } while (av_compare_ts(q, period, t, streamBase) < 0);
    };

    // Empties the decoder after each packet, which may complete no picture or several. EAGAIN and
    // EOF are the normal ends; other errors set failed and leave their text in m_inputError.
    auto receiveAll = [&]() {
        for (;;) {
            if (abortRequested()) {
                qDebug() << "Encoder::remuxVideo -> process aborted";
                aborted = true;
                return;
            }
            const int ret = avcodec_receive_frame(decoder.get(), frame.get());
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return;
            if (ret < 0) {
                qWarning().noquote() << "Error decoding" << avError(ret);
                m_inputError = QStringLiteral("the video cannot be decoded (%1)").arg(avError(ret));
                failed = true;
                return;
            }
            handleFrame(frame.get());
            av_frame_unref(frame.get());
        }
    };

    while (!aborted && !failed) {
        if (abortRequested()) {
            qDebug() << "Encoder::remuxVideo -> process aborted";
            aborted = true;
            break;
        }
        const int ret = av_read_frame(input.get(), packet.get());
        if (ret < 0)
            break; // end of the file (or a read error: what was read is kept)
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            qWarning().noquote() << "Error decoding packet" << avError(sent);
            m_inputError = QStringLiteral("the video cannot be decoded (%1)").arg(avError(sent));
            failed = true;
            break;
        }
        receiveAll();
    }
    // Frames still held by the decoder (reordering delay) belong to the video too.
    if (!aborted && !failed && avcodec_send_packet(decoder.get(), nullptr) >= 0)
        receiveAll();

    // Joins the encoding thread before the output is closed, because closing drains the same codec
    // context and frees it.
    encodeQueue.finish();
    qDebug() << "Video Transcoding Processed Frames -  Input:" << decoded << "of" << total
             << "    Output:" << written;
    // Runs after an abort or a decoding error too, so that the pictures written so far get their
    // trailer.
    const bool complete = closeOutputFile();
    // A file without one decodable frame is no video, even when reading it raised no error.
    if (!aborted && !failed && written == 0) {
        m_inputError = QStringLiteral("no frame of the video can be decoded");
        qWarning().noquote() << "Encoder::remuxVideo ->" << inputFile << ":" << m_inputError;
        failed = true;
    }
    return complete && !aborted && !failed && !abortRequested();
}

// Checks a video by decoding one frame of it, not just by opening the file. The reason for a
// refusal goes to why if that is given; on success why stays untouched.
bool Encoder::probeVideo(const QString &file, QString *why)
{
    QString reason;
    auto refuse = [&]() {
        if (why)
            *why = reason;
        return false;
    };
    VideoInput in;
    if (!openVideoInput(file, in, reason))
        return refuse();
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame) {
        reason = QStringLiteral("out of memory");
        return refuse();
    }
    // A playable video shows its first frame within a few packets; a stream that gives none in
    // this many is not read to its end.
    constexpr int kPacketLimit = 500;
    int sentPackets = 0;
    bool flushed = false;
    for (;;) {
        // Asks for a frame before sending more, so the decoder is fed only as far as needed.
        int ret = avcodec_receive_frame(in.decoder.get(), frame.get());
        if (ret >= 0)
            return true;
        if (ret == AVERROR_EOF)
            break;
        if (ret != AVERROR(EAGAIN)) {
            reason = QStringLiteral("the video cannot be decoded (%1)").arg(avError(ret));
            return refuse();
        }
        // Nothing is left to send and still no frame came: without this exit the loop would go on
        // flushing.
        if (flushed)
            break;
        // Reaching the limit is treated like the end of the file, so that frames delayed in the
        // decoder still get their chance. Packets of other streams do not count toward it.
        ret = sentPackets < kPacketLimit ? av_read_frame(in.format.get(), packet.get()) : AVERROR_EOF;
        if (ret < 0) {
            // End of the file: frames still held by the decoder come out now.
            flushed = true;
            avcodec_send_packet(in.decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index != in.streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        ret = avcodec_send_packet(in.decoder.get(), packet.get());
        av_packet_unref(packet.get());
        ++sentPackets;
        if (ret < 0 && ret != AVERROR(EAGAIN)) {
            reason = QStringLiteral("the video cannot be decoded (%1)").arg(avError(ret));
            return refuse();
        }
    }
    reason = QStringLiteral("no frame of the video can be decoded");
    return refuse();
}
