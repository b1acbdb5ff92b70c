/*
 * Puts pictures through real lossy codecs in memory and decodes video files, giving back OpenCV
 * matrices that own their pixels. The H.264 path runs from h264RoundTrip through encode, which
 * yields a list of packets, to decodeAll, which feeds them to a decoder. Both decodeAll and
 * decodeFile turn each decoded picture into a matrix with toBgra. Encoder and decoders follow the
 * same pattern: send one item, collect everything that is ready, then send null to get out what
 * the codec still holds back.
 */
#include "CodecRoundTrip.h"

#include <QtAV/VideoFormat.h>
#include <QtAV/VideoFrame.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <jpeglib.h>

namespace codecs {

cv::Mat jpegRoundTrip(const cv::Mat& bgrOrBgra, int quality)
{
    const int channels = bgrOrBgra.channels();
    // Other depths or channel counts give an empty matrix, because the row pointers below are
    // handed to libjpeg as 8-bit samples.
    if (bgrOrBgra.empty() || bgrOrBgra.depth() != CV_8U || (channels != 3 && channels != 4))
        return {};
    const J_COLOR_SPACE layout = channels == 4 ? JCS_EXT_BGRA : JCS_EXT_BGR;
    std::vector<unsigned char> bytes;
    {
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // libjpeg allocates the output buffer itself, since buffer starts as null, and may replace
        // it by a larger one while compressing. Pointer and size are therefore read only after
        // jpeg_finish_compress, and the buffer is released with free, as jpeg_destroy_compress
        // leaves it alone.
        jpeg_mem_dest(&c, &buffer, &size);
        c.image_width = JDIMENSION(bgrOrBgra.cols);
        c.image_height = JDIMENSION(bgrOrBgra.rows);
        c.input_components = channels;
        c.in_color_space = layout;
        // The defaults depend on in_color_space, so that is set before. They also fill comp_info
        // and would overwrite the quality and sampling factors if called after them.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, quality, TRUE);
        // 4:2:0: the luminance sampled 2 x 2 against the chroma.
        c.comp_info[0].h_samp_factor = 2;
        c.comp_info[0].v_samp_factor = 2;
        c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
        c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            // libjpeg's row type is not const, but compression only reads the samples, so the
            // caller's matrix stays unchanged.
            JSAMPROW row = const_cast<JSAMPROW>(bgrOrBgra.ptr<unsigned char>(int(c.next_scanline)));
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        bytes.assign(buffer, buffer + size);
        jpeg_destroy_compress(&c);
        std::free(buffer);
    }
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), (unsigned long)bytes.size());
    cv::Mat back;
    if (jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK) {
        // jpeg_read_header picks an output colour space of its own, so the wanted layout is set
        // after it, and before jpeg_start_decompress, which fixes the output size and format used
        // for the matrix below.
        d.out_color_space = layout;
        jpeg_start_decompress(&d);
        back.create(int(d.output_height), int(d.output_width), CV_MAKETYPE(CV_8U, channels));
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = back.ptr<unsigned char>(int(d.output_scanline));
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
    }
    jpeg_destroy_decompress(&d);
    return back;
}

cv::Mat toBgra(const AVFrame* frame)
{
    const QtAV::VideoFrame argb = QtAV::VideoFrame::fromAVFrame(frame).to(QtAV::VideoFormat::Format_ARGB32);
    if (!argb.isValid())
        return {};
    cv::Mat out(argb.height(), argb.width(), CV_8UC4);
    // Copied row by row because the converted frame may pad its lines: at 100 pixels a row takes
    // 400 bytes, whatever bytesPerLine says. The copy also lets the matrix outlive the local
    // frame.
    for (int r = 0; r < out.rows; ++r)
        std::memcpy(out.ptr(r), argb.constBits(0) + size_t(r) * size_t(argb.bytesPerLine(0)), size_t(out.cols) * 4);
    return out;
}

bool decodeAll(AVCodecContext* decoder, const std::function<AVPacket*()>& next, std::vector<cv::Mat>& out)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        // The packets belong to this function even when it cannot decode, so they are still
        // fetched and freed here.
        for (AVPacket* p; (p = next()) != nullptr;)
            av_packet_free(&p);
        return false;
    }
    bool ok = true;
    auto drain = [&] {
        // Receiving until nothing is ready makes room in the decoder, so the next
        // avcodec_send_packet is not turned away for pending output. One packet may yield no
        // picture or several.
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const cv::Mat m = toBgra(frame);
            ok = ok && !m.empty();
            // A failed conversion still appends its empty matrix, so positions in out keep
            // matching the decoded pictures; ok carries the failure.
            out.push_back(m);
            av_frame_unref(frame);
        }
    };
    for (AVPacket* p; (p = next()) != nullptr;) {
        // After the first failure no further packet is sent, but the loop goes on so that each
        // remaining one is taken over and freed.
        ok = ok && avcodec_send_packet(decoder, p) == 0;
        av_packet_free(&p);
        drain();
    }
    // A null packet marks the end of the stream, and the decoder then releases the pictures it
    // held back for reordering. Without this step the last pictures of a clip with B-frames could
    // be lost.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    return ok;
}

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
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// The clip's packets, in decoding order; empty when the encoder fails.
std::vector<Packet> encode(const std::vector<cv::Mat>& bgra, int crf, double fps, const H264Settings& settings)
{
    std::vector<Packet> packets;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        return {};
    Codec enc(avcodec_alloc_context3(x264));
    if (!enc)
        return {};
    const int w = bgra.front().cols, h = bgra.front().rows;
    // The rate is rounded to whole frames per second: 29.97 becomes 30, so the time base is 1/30
    // and a gop of 0 puts at most 30 frames between key frames.
    const int rate = int(std::lround(fps));
    enc->width = w;
    enc->height = h;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, rate};
    enc->framerate = AVRational{rate, 1};
    enc->gop_size = settings.gop > 0 ? settings.gop : rate;
    if (settings.maxBFrames >= 0)
        enc->max_b_frames = settings.maxBFrames;
    enc->thread_count = 1;
    if (settings.limitedBt601) {
        enc->color_range = AVCOL_RANGE_MPEG;
        enc->colorspace = AVCOL_SPC_SMPTE170M;
    }
    // preset and crf are private options of libx264, so they go to priv_data, and they must be set
    // before avcodec_open2 to take effect.
    av_opt_set(enc->priv_data, "preset", settings.preset, 0);
    av_opt_set(enc->priv_data, "crf", std::to_string(crf).c_str(), 0);
    if (avcodec_open2(enc.get(), x264, nullptr) < 0)
        return {};

    std::unique_ptr<SwsContext, ScalerDeleter> toYuv(
        sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    Frame yuv(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!toYuv || !yuv || !packet)
        return {};
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = w;
    yuv->height = h;
    if (settings.limitedBt601) {
        const int* coefs = sws_getCoefficients(SWS_CS_ITU601);
        // Source range 1 is full, destination range 0 is limited. Brightness 0 leaves the level
        // alone, and 1 << 16 is 1.0 in 16.16 fixed point, so contrast and saturation stay
        // unchanged. The tags set on frame and encoder must agree with this conversion, or the way
        // back would use the wrong one.
        sws_setColorspaceDetails(toYuv.get(), coefs, 1, coefs, 0, 0, 1 << 16, 1 << 16);
        yuv->color_range = AVCOL_RANGE_MPEG;
        yuv->colorspace = AVCOL_SPC_SMPTE170M;
    }
    // Allocates the planes from the format, width and height set above, so it has to come after
    // them.
    if (av_frame_get_buffer(yuv.get(), 0) < 0)
        return {};

    auto collect = [&]() {
        for (;;) {
            const int r = avcodec_receive_packet(enc.get(), packet.get());
            // EAGAIN means the encoder wants another frame, EOF that it has been emptied. Both end
            // the collecting normally; other negative codes are failures.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            packets.emplace_back(av_packet_alloc());
            if (!packets.back())
                return false;
            // Hands the data to the stored packet without copying and leaves the working packet
            // blank for the next receive.
            av_packet_move_ref(packets.back().get(), packet.get());
        }
    };
    for (size_t k = 0; k < bgra.size(); ++k) {
        // The encoder may still hold references to the previous frame's planes.
        // av_frame_make_writable gives the frame fresh planes in that case, so that scaling the
        // next picture does not change one waiting to be encoded.
        if (bgra[k].type() != CV_8UC4 || bgra[k].cols != w || bgra[k].rows != h || av_frame_make_writable(yuv.get()) < 0)
            return {};
        const uint8_t* src[4] = {bgra[k].ptr<uint8_t>(0), nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(bgra[k].step[0]), 0, 0, 0};
        sws_scale(toYuv.get(), src, srcStride, 0, h, yuv->data, yuv->linesize);
        // Counted in units of the time base: at 30 frames per second, picture 45 is shown at 1.5
        // seconds.
        yuv->pts = int64_t(k);
        if (avcodec_send_frame(enc.get(), yuv.get()) < 0 || !collect())
            return {};
    }
    // A null frame ends the input, and the encoder then gives out the packets it delayed for
    // lookahead and B-frames.
    if (avcodec_send_frame(enc.get(), nullptr) < 0 || !collect())
        return {};
    return packets;
}

} // namespace

std::vector<cv::Mat> h264RoundTrip(const std::vector<cv::Mat>& bgra, int crf, double fps, const H264Settings& settings)
{
    std::vector<cv::Mat> out;
    if (bgra.empty())
        return out;
    // This level holds for the whole process and is not put back afterwards.
    av_log_set_level(AV_LOG_ERROR); // not the encoder's statistics of every clip
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!h264)
        return out;
    std::vector<Packet> packets = encode(bgra, crf, fps, settings);
    if (packets.empty())
        return out;
    // The decoder needs no stream parameters: the encoder was opened without the global header
    // flag, so the parameter sets travel inside the packets.
    Codec dec(avcodec_alloc_context3(h264));
    if (!dec)
        return out;
    dec->thread_count = 1;
    size_t next = 0;
    const bool ok = avcodec_open2(dec.get(), h264, nullptr) == 0
        && decodeAll(dec.get(), [&]() -> AVPacket* { return next < packets.size() ? packets[next++].release() : nullptr; }, out);
    // All or nothing: if 50 pictures went in and 49 came out, the result is empty, so a caller can
    // compare input and output by index.
    if (!ok || out.size() != bgra.size())
        out.clear();
    return out;
}

int decodeFile(const char* path, const std::function<void(const cv::Mat& bgra)>& each)
{
    AVFormatContext* format = nullptr;
    // On failure avformat_open_input frees the context itself, so the owning pointer is made only
    // afterwards.
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
        return -1;
    const auto closeFormat = [](AVFormatContext* f) { avformat_close_input(&f); };
    std::unique_ptr<AVFormatContext, decltype(closeFormat)> input(format, closeFormat);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return -1;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return -1;
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    Codec dec(codec ? avcodec_alloc_context3(codec) : nullptr);
    // Copies the stream's parameters, including header data that containers such as MP4 keep
    // outside the packets; the decoder needs them before it is opened.
    if (!dec || avcodec_parameters_to_context(dec.get(), format->streams[stream]->codecpar) < 0)
        return -1;
    dec->thread_count = 1;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return -1;
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!frame || !packet)
        return -1;
    int count = 0;
    bool ok = true;
    const auto drain = [&] {
        while (avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            const cv::Mat m = toBgra(frame.get());
            ok = ok && !m.empty();
            if (!m.empty()) {
                // The matrix owns its pixels, so the callback may keep it after returning.
                // Pictures already handed over are not taken back when a later failure turns the
                // result into -1.
                each(m);
                ++count;
            }
            av_frame_unref(frame.get());
        }
    };
    while (ok && av_read_frame(format, packet.get()) >= 0) {
        // Packets of other streams, such as sound, are read and dropped. Each packet is
        // unreferenced either way, because av_read_frame fills the same one again.
        if (packet->stream_index == stream)
            ok = avcodec_send_packet(dec.get(), packet.get()) == 0;
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    return ok ? count : -1;
}

} // namespace codecs
