/*
 * Runs a list of BGRA frames through an encoder and a decoder in memory and gives back what the
 * decoder makes of them. Each frame is scaled into one reused YUV frame and sent to the encoder;
 * the drain step passes finished packets to the decoder, and takeDecoded appends the pictures to
 * the result. Both codecs hold frames back, so they are flushed at the end, encoder before
 * decoder.
 */
#include "H264RoundTrip.h"

#include <QtAV/VideoFrame.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace carotid_table {

namespace {

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

// The decoded picture as the player hands it over: plane 0 of its ARGB conversion.
bool takeDecoded(AVCodecContext* decoder, AVFrame* decoded, std::vector<cv::Mat>& out)
{
    // One packet may yield no picture or several, so this reads until the decoder wants more input
    // (EAGAIN) or is flushed (EOF); both count as success.
    for (;;) {
        const int r = avcodec_receive_frame(decoder, decoded);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        const QtAV::VideoFrame argb =
            QtAV::VideoFrame::fromAVFrame(decoded).to(QtAV::VideoFormat::Format_ARGB32);
        av_frame_unref(decoded);
        if (!argb.isValid())
            return false;
        cv::Mat m(argb.height(), argb.width(), CV_8UC4);
        // Copied row by row because the source's bytesPerLine may exceed width * 4, while the new
        // Mat's rows are packed.
        for (int y = 0; y < m.rows; ++y)
            std::memcpy(m.ptr(y), argb.constBits(0) + size_t(y) * size_t(argb.bytesPerLine(0)), size_t(m.cols) * 4);
        out.push_back(m);
    }
}

} // namespace

// Every frame must be CV_8UC4 and the size of the first, whose width and height set up the codec
// and the scaler.
std::vector<cv::Mat> h264RoundTrip(const std::vector<cv::Mat>& bgra, int crf, double fps)
{
    std::vector<cv::Mat> out;
    if (bgra.empty())
        return out;
    av_log_set_level(AV_LOG_ERROR); // not the encoder's statistics of every clip
    const int w = bgra.front().cols, h = bgra.front().rows;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!x264 || !h264)
        return out;
    Codec enc(avcodec_alloc_context3(x264));
    Codec dec(avcodec_alloc_context3(h264));
    if (!enc || !dec)
        return out;
    enc->width = w;
    enc->height = h;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // fps must round to at least 1, as the rate is the time base's denominator: 29.97 gives 30,
    // and frame 45 is then stamped 1.5 s.
    const int rate = int(std::lround(fps));
    enc->time_base = AVRational{1, rate};
    enc->framerate = AVRational{rate, 1};
    enc->gop_size = rate;
    enc->thread_count = 1;
    enc->color_range = AVCOL_RANGE_MPEG;
    enc->colorspace = AVCOL_SPC_SMPTE170M;
    // These are the encoder's private options, read when it is opened, so they must be set before
    // avcodec_open2.
    av_opt_set(enc->priv_data, "preset", "veryfast", 0);
    av_opt_set(enc->priv_data, "crf", std::to_string(crf).c_str(), 0);
    dec->thread_count = 1;
    if (avcodec_open2(enc.get(), x264, nullptr) < 0 || avcodec_open2(dec.get(), h264, nullptr) < 0)
        return out;

    std::unique_ptr<SwsContext, ScalerDeleter> toYuv(
        sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!toYuv)
        return out;
    const int* coefs = sws_getCoefficients(SWS_CS_ITU601);
    // Full-range source (1) to limited-range output (0), so black 0 becomes luma 16 and white 255
    // becomes 235. This must agree with the range and matrix tagged on the encoder and the frame.
    sws_setColorspaceDetails(toYuv.get(), coefs, 1, coefs, 0, 0, 1 << 16, 1 << 16);

    Frame yuv(av_frame_alloc()), decoded(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!yuv || !decoded || !packet)
        return out;
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = w;
    yuv->height = h;
    yuv->color_range = AVCOL_RANGE_MPEG;
    yuv->colorspace = AVCOL_SPC_SMPTE170M;
    if (av_frame_get_buffer(yuv.get(), 0) < 0)
        return out;

    // Every packet the encoder gives goes straight to the decoder.
    auto drain = [&]() {
        for (;;) {
            const int r = avcodec_receive_packet(enc.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            const int s = avcodec_send_packet(dec.get(), packet.get());
            // Released before the result is checked, so a failed send also leaves the packet
            // empty.
            av_packet_unref(packet.get());
            if (s < 0 || !takeDecoded(dec.get(), decoded.get(), out))
                return false;
        }
    };
    for (size_t i = 0; i < bgra.size(); ++i) {
        // The encoder may still hold a reference to the last picture's buffer; writing into it
        // would alter a queued frame. From here failures return {} because out may already be
        // partly filled.
        if (av_frame_make_writable(yuv.get()) < 0)
            return {};
        const uint8_t* src[1] = {bgra[i].data};
        const int srcStride[1] = {int(bgra[i].step[0])};
        sws_scale(toYuv.get(), src, srcStride, 0, h, yuv->data, yuv->linesize);
        yuv->pts = int64_t(i);
        if (avcodec_send_frame(enc.get(), yuv.get()) < 0 || !drain())
            return {};
    }
    // A null frame ends the input and makes the encoder release its delayed packets.
    if (avcodec_send_frame(enc.get(), nullptr) < 0 || !drain())
        return {};
    if (avcodec_send_packet(dec.get(), nullptr) < 0 || !takeDecoded(dec.get(), decoded.get(), out))
        return {};
    // A dropped or extra picture would break the pairing of out[i] with bgra[i].
    if (out.size() != bgra.size())
        return {};
    return out;
}

} // namespace carotid_table
