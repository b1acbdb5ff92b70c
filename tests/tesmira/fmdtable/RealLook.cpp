#include "RealLook.h"

#include "Encoder.h"

#include <QtAV/VideoFormat.h>
#include <QtAV/VideoFrame.h>

#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <functional>

namespace reallook {

std::string Look::name() const
{
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    char text[120];
    if (duplex.cursor) {
        std::snprintf(text, sizeof text, "cursor %+g deg %d px%s%s", duplex.cursorDeg, duplex.cursorWidth,
                      duplex.dotted ? " dotted" : "", duplex.cursorAt != 0.6 ? " on a sampled column" : "");
        add(text);
    }
    if (duplex.gates)
        add(duplex.gateSpan > 0.7 ? "wide gate" : "gates");
    if (duplex.box)
        add("box");
    if (jpegQuality > 0)
        add("jpeg " + std::to_string(jpegQuality));
    if (h264Crf > 0)
        add("h264 crf " + std::to_string(h264Crf));
    if (mpeg4Quantizer > 0)
        add("mpeg4 q " + std::to_string(mpeg4Quantizer));
    return out;
}

namespace {

void setPixel(cv::Mat& bgra, int x, int y, const cv::Vec4b& colour)
{
    if (x >= 0 && y >= 0 && x < bgra.cols && y < bgra.rows)
        bgra.at<cv::Vec4b>(y, x) = colour;
}

const cv::Vec4b White(255, 255, 255, 255);
const cv::Vec4b Yellow(0, 200, 220, 255);

} // namespace

void drawOverlays(cv::Mat& bgra, const Duplex& duplex, const Place& place)
{
    const double tilt = std::tan(duplex.cursorDeg * CV_PI / 180.0);
    // The cursor runs down the whole image, steered from the vertical; a dotted one 2 pixels on,
    // 3 off.
    if (duplex.cursor) {
        for (int y = 0; y < bgra.rows; ++y) {
            if (duplex.dotted && y % 5 >= 2)
                continue;
            const int x = int(std::lround(place.cursorX + (y - place.axisRow) * tilt));
            for (int w = 0; w < duplex.cursorWidth; ++w)
                setPixel(bgra, x + w, y, White);
        }
    }
    // The gate: two bars across the cursor, 1.2 mm long, half the gate's length above and below
    // the axis.
    if (duplex.gates) {
        const double half = 0.6 * place.pxPerMm;
        const double reach = 0.5 * duplex.gateSpan * place.lumenPx;
        for (const double along : {-reach, reach}) {
            const double cy = place.axisRow + along;
            const double cx = place.cursorX + along * tilt;
            // Perpendicular to the cursor: direction (cos, -sin) of the steering angle.
            const double a = duplex.cursorDeg * CV_PI / 180.0;
            for (double s = -half; s <= half; s += 0.5)
                setPixel(bgra, int(std::lround(cx + s * std::cos(a))), int(std::lround(cy - s * std::sin(a))), White);
        }
    }
    if (duplex.box) {
        for (int x = int(place.boxLeft); x <= int(place.boxRight); ++x) {
            setPixel(bgra, x, int(place.boxTop), Yellow);
            setPixel(bgra, x, int(place.boxBottom), Yellow);
        }
        for (int y = int(place.boxTop); y <= int(place.boxBottom); ++y) {
            setPixel(bgra, int(place.boxLeft), y, Yellow);
            setPixel(bgra, int(place.boxRight), y, Yellow);
        }
    }
}

namespace {

cv::Mat jpegRoundTrip(const cv::Mat& bgra, int quality)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(bgra.cols);
    c.image_height = JDIMENSION(bgra.rows);
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // 4:2:0: the luminance sampled 2 x 2 against the chroma.
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 2;
    c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
    c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgra.ptr<uchar>(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    jpeg_decompress_struct d{};
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, buffer, size);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    cv::Mat out(bgra.rows, bgra.cols, CV_8UC4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out.ptr<uchar>(int(d.output_scanline));
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    free(buffer);
    return out;
}

// A decoded picture as the player layer hands it on: converted to 32-bit ARGB words.
cv::Mat toBgra(const AVFrame* frame)
{
    const QtAV::VideoFrame argb = QtAV::VideoFrame::fromAVFrame(frame).to(QtAV::VideoFormat::Format_ARGB32);
    if (!argb.isValid())
        return {};
    cv::Mat out(argb.height(), argb.width(), CV_8UC4);
    for (int r = 0; r < out.rows; ++r)
        std::copy_n(argb.constBits(0) + size_t(r) * size_t(argb.bytesPerLine(0)), size_t(out.cols) * 4, out.ptr<uchar>(r));
    return out;
}

// Decodes the packets `next` gives (null at the end) with `decoder`, appending the pictures.
bool decodeAll(AVCodecContext* decoder, const std::function<AVPacket*()>& next, std::vector<cv::Mat>& out)
{
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const cv::Mat m = toBgra(frame);
            ok = ok && !m.empty();
            out.push_back(m);
            av_frame_unref(frame);
        }
    };
    for (AVPacket* p; (p = next()) != nullptr;) {
        ok = ok && avcodec_send_packet(decoder, p) == 0;
        av_packet_free(&p);
        drain();
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    return ok;
}

std::vector<cv::Mat> h264RoundTrip(const std::vector<cv::Mat>& bgra, int crf, double fps)
{
    std::vector<cv::Mat> out;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec || !decoderCodec || bgra.empty())
        return out;
    const int w = bgra.front().cols, h = bgra.front().rows;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = w;
    enc->height = h;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, int(std::lround(fps))};
    enc->framerate = {int(std::lround(fps)), 1};
    enc->gop_size = 50;
    enc->max_b_frames = 2;
    enc->thread_count = 1;
    av_opt_set(enc->priv_data, "preset", "medium", 0);
    av_opt_set(enc->priv_data, "crf", std::to_string(crf).c_str(), 0);
    if (avcodec_open2(enc, codec, nullptr) < 0) {
        avcodec_free_context(&enc);
        return out;
    }
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = w;
    yuv->height = h;
    av_frame_get_buffer(yuv, 0);
    std::vector<AVPacket*> packets;
    AVPacket* pkt = av_packet_alloc();
    auto collect = [&] {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            packets.push_back(av_packet_clone(pkt));
            av_packet_unref(pkt);
        }
    };
    for (size_t k = 0; k < bgra.size(); ++k) {
        av_frame_make_writable(yuv);
        const uint8_t* src[4] = {bgra[k].ptr<uint8_t>(0), nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(bgra[k].step[0]), 0, 0, 0};
        sws_scale(sws, src, srcStride, 0, h, yuv->data, yuv->linesize);
        yuv->pts = int64_t(k);
        avcodec_send_frame(enc, yuv);
        collect();
    }
    avcodec_send_frame(enc, nullptr);
    collect();
    av_packet_free(&pkt);
    av_frame_free(&yuv);
    sws_freeContext(sws);
    avcodec_free_context(&enc);

    AVCodecContext* dec = avcodec_alloc_context3(decoderCodec);
    dec->thread_count = 1;
    size_t next = 0;
    const bool ok = avcodec_open2(dec, decoderCodec, nullptr) == 0
        && decodeAll(dec, [&]() -> AVPacket* { return next < packets.size() ? packets[next++] : nullptr; }, out);
    for (; next < packets.size(); ++next)
        av_packet_free(&packets[next]);
    avcodec_free_context(&dec);
    if (!ok || out.size() != bgra.size())
        out.clear();
    return out;
}

std::vector<cv::Mat> mpeg4RoundTrip(const std::vector<cv::Mat>& bgra, int quantizer, double fps)
{
    std::vector<cv::Mat> out;
    QTemporaryDir dir;
    if (!dir.isValid())
        return out;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    {
        Encoder encoder;
        encoder.setFrameRate(fps);
        encoder.setQuantizer(unsigned(quantizer));
        encoder.outputFile().setFileName(file);
        encoder.startRecording();
        for (size_t k = 0; k < bgra.size(); ++k)
            encoder.processCvFrame(bgra[k], double(k) * 1000.0 / fps);
        encoder.stopRecording();
        if (!encoder.outputComplete())
            return out;
    }
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return out;
    const AVCodec* codec = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
        : -1;
    AVCodecContext* dec = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = dec && avcodec_parameters_to_context(dec, format->streams[stream]->codecpar) >= 0;
    if (ok) {
        dec->thread_count = 1;
        ok = avcodec_open2(dec, codec, nullptr) == 0
            && decodeAll(dec,
                         [&]() -> AVPacket* {
                             AVPacket* p = av_packet_alloc();
                             while (av_read_frame(format, p) >= 0) {
                                 if (p->stream_index == stream)
                                     return p;
                                 av_packet_unref(p);
                             }
                             av_packet_free(&p);
                             return nullptr;
                         },
                         out);
    }
    avcodec_free_context(&dec);
    avformat_close_input(&format);
    if (!ok || out.size() != bgra.size())
        out.clear();
    return out;
}

} // namespace

std::vector<cv::Mat> compress(const std::vector<cv::Mat>& bgra, const Look& look, double fps)
{
    std::vector<cv::Mat> out = bgra;
    // The encoders' statistics are no news.
    av_log_set_level(AV_LOG_ERROR);
    if (look.jpegQuality > 0)
        for (cv::Mat& m : out)
            m = jpegRoundTrip(m, look.jpegQuality);
    if (look.h264Crf > 0)
        out = h264RoundTrip(out, look.h264Crf, fps);
    if (look.mpeg4Quantizer > 0)
        out = mpeg4RoundTrip(out, look.mpeg4Quantizer, fps);
    return out;
}

} // namespace reallook
