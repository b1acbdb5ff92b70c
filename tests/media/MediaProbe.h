/*
 * Decodes the main video stream of a file from start to end and gathers its properties in one
 * VideoProbe, and runs the ffmpeg program to make clips. probeVideo opens the container, then the
 * decoder, and collects pictures after each packet and once more after the last. A caller would
 * make a clip first and then probe it by name.
 */
#pragma once
// Reads a video back through libavformat/libavcodec so tests check what was really written.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/video_enc_params.h>
}

struct VideoProbe {
    // Set only after reading has ended and the decoder has been flushed. While it is false, the
    // other fields keep their defaults.
    bool ok = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    int frames = 0;          // decoded pictures
    AVRational avgRate{0, 1};
    AVRational realRate{0, 1};
    QVector<int> keyFrames;  // indices of the key frames, in decoding order
    QVector<int> quantizers; // distinct macroblock quantizers seen
    double seconds = 0;      // container duration
    qint64 bytes = 0;        // video payload
    QVector<QByteArray> lumaOfFrame; // luma plane (width x height) of the first frames kept
};

inline VideoProbe probeVideo(const QString &fileName, int keepFrames = 0)
{
    VideoProbe r;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, fileName.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return r;
    const AVCodec *codec = nullptr;
    int index = -1;
    AVCodecContext *dec = nullptr;
    // Each step runs only if the one before succeeded. `codec` stays null when no decoder is
    // available for the stream, hence its own test.
    if (avformat_find_stream_info(fmt, nullptr) >= 0
        && (index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) >= 0 && codec
        && (dec = avcodec_alloc_context3(codec))) {
        AVStream *st = fmt->streams[index];
        avcodec_parameters_to_context(dec, st->codecpar);
        // Has to be set before the decoder is opened. Decoders that do not export these parameters
        // leave `quantizers` empty.
        dec->export_side_data |= AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
        if (avcodec_open2(dec, codec, nullptr) >= 0) {
            r.codec = st->codecpar->codec_id;
            r.width = st->codecpar->width;
            r.height = st->codecpar->height;
            r.avgRate = st->avg_frame_rate;
            r.realRate = st->r_frame_rate;
            // The duration is in microseconds, so 2500000 gives 2.5; an unknown one is negative
            // and becomes 0.
            r.seconds = fmt->duration > 0 ? double(fmt->duration) / AV_TIME_BASE : 0;
            AVPacket *pkt = av_packet_alloc();
            AVFrame *frame = av_frame_alloc();
            int packets = 0;
            auto drain = [&]() {
                // One packet may yield no picture or several. A negative result means that more
                // input is needed or the stream is over.
                while (avcodec_receive_frame(dec, frame) >= 0) {
                    if (const AVFrameSideData *sd = av_frame_get_side_data(frame, AV_FRAME_DATA_VIDEO_ENC_PARAMS)) {
                        auto *p = reinterpret_cast<AVVideoEncParams *>(sd->data);
                        for (unsigned b = 0; b < p->nb_blocks; ++b) {
                            // A picture value of 40 with a block delta of 4 gives 22; the division
                            // drops any fraction.
                            const int q = (p->qp + av_video_enc_params_block(p, b)->delta_qp) / 2;
                            if (!r.quantizers.contains(q))
                                r.quantizers.append(q);
                        }
                    }
                    if (r.frames < keepFrames) {
                        QByteArray luma;
                        // Copied row by row because linesize may include padding beyond the width.
                        // This takes one byte per luma sample.
                        for (int y = 0; y < frame->height; ++y)
                            luma.append(reinterpret_cast<const char *>(frame->data[0] + y * frame->linesize[0]), frame->width);
                        r.lumaOfFrame.append(luma);
                    }
                    ++r.frames;
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(fmt, pkt) >= 0) {
                if (pkt->stream_index == index) {
                    // `packets` counts only this stream's packets, so the first one has index 0
                    // even when audio comes before it.
                    if (pkt->flags & AV_PKT_FLAG_KEY)
                        r.keyFrames.append(packets);
                    ++packets;
                    r.bytes += pkt->size;
                    avcodec_send_packet(dec, pkt);
                    drain();
                }
                av_packet_unref(pkt);
            }
            // A null packet makes the decoder hand out the pictures it held back for reordering;
            // without it the last ones would be missing from the count.
            avcodec_send_packet(dec, nullptr);
            drain();
            av_frame_free(&frame);
            av_packet_free(&pkt);
            r.ok = true;
        }
    }
    // Also reached when no decoder was allocated: freeing a null context does nothing.
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return r;
}

// Makes a test clip with the ffmpeg program (lavfi sources); empty text on success.
inline QString makeClip(const QStringList &arguments)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return QStringLiteral("the ffmpeg program is missing");
    QProcess p;
    // -y overwrites an existing output without asking, and -v error keeps stderr down to what the
    // failure text needs. `arguments` must supply the inputs and the output name.
    p.start(ffmpeg, QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}
