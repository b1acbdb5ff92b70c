#pragma once

// The frames of a real recording in the test data, decoded with libavcodec and converted to ARGB
// words as the players hand them over (codecs::toBgra).

#include "CodecRoundTrip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QString>

#include <opencv2/core.hpp>

#include <vector>

namespace realclip {

// Every frame of `file` in display order (CV_8UC4); empty when it cannot be read.
inline std::vector<cv::Mat> readFrames(const QString& file)
{
    std::vector<cv::Mat> out;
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
            && codecs::decodeAll(dec,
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
    if (!ok)
        out.clear();
    return out;
}

} // namespace realclip
