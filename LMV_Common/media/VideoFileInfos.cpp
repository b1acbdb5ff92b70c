/*
 * Opens a video with FFmpeg as soon as its URL is set, takes the frame rate of its best video
 * stream and closes it again, all within the one setter call. No FFmpeg object outlives that call:
 * only the URL and the rate are kept, and the signal passes the new rate on.
 */
#include "VideoFileInfos.h"

#include <QDebug>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace {
QString errorText(int code)
{
    char buf[256] = {0};
    av_strerror(code, buf, sizeof(buf));
    return QString::fromLocal8Bit(buf);
}

// Both parts must be positive, so 0/0 and 25/0 are refused, while 30000/1001 passes and gives
// about 29.97.
bool usable(AVRational r)
{
    return r.num > 0 && r.den > 0;
}
} // namespace

VideoFileInfos::VideoFileInfos(QObject *parent) : QObject(parent) {}

void VideoFileInfos::setInputFile(const QUrl &url)
{
    m_inputFile = url;
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const QByteArray local = path.toLocal8Bit();
    AVFormatContext *fmt = nullptr;
    int ret = avformat_open_input(&fmt, local.constData(), nullptr, nullptr);
    // A failed open frees the context itself, so only the later exits have to close it.
    if (ret < 0) {
        qDebug().noquote() << errorText(ret);
        qDebug() << "Cannot open input file" << path;
        return;
    }
    // Some containers carry no rate in their header; this reads some packets to fill in the
    // stream's fields.
    ret = avformat_find_stream_info(fmt, nullptr);
    if (ret < 0) {
        qDebug().noquote() << errorText(ret);
        qDebug() << "Unable to retrieve input stream information";
        avformat_close_input(&fmt);
        return;
    }
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        qDebug() << "Unable to find a valid video stream";
        avformat_close_input(&fmt);
        return;
    }
    const AVStream *st = fmt->streams[index];
    const AVRational r = st->r_frame_rate;
    // A zero denominator would give an infinite or undefined rate: fall back to the average
    // rate, else report 0 (no rate), which the players treat as unknown.
    if (usable(r))
        m_rFrameRate = double(r.num) / r.den;
    else if (usable(st->avg_frame_rate))
        m_rFrameRate = av_q2d(st->avg_frame_rate);
    else
        m_rFrameRate = 0.0;
    qDebug() << "frame rate =" << m_rFrameRate << " Num =" << r.num << "Den =" << r.den
             << "fps = " << av_q2d(st->avg_frame_rate);
    // The streams belong to the context, so st must not be used after this.
    avformat_close_input(&fmt);
    emit r_frameRateChanged(m_rFrameRate);
}
