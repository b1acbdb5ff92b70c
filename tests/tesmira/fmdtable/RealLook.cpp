/*
 * Gives phantom frames the look of recorded clips in two independent steps. drawOverlays paints
 * the duplex marks into the frame it is given, and compress sends a whole clip through the chosen
 * codecs and returns the decoded frames. The codecs chain in a fixed order, JPEG, H.264, MPEG-4,
 * each working on the output of the one before.
 */
#include "RealLook.h"

#include "CodecRoundTrip.h"
#include "Encoder.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>

namespace reallook {

std::string Look::name() const
{
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    char text[120];
    if (duplex.cursor) {
        // 0.6 is the default of cursorAt, written as the same double literal, so an untouched
        // field compares equal and adds no text.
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
    // Overlays may run past the image, as a steered cursor does; such pixels are dropped here, so
    // the drawing loops need no clipping.
    if (x >= 0 && y >= 0 && x < bgra.cols && y < bgra.rows)
        bgra.at<cv::Vec4b>(y, x) = colour;
}

const cv::Vec4b White(255, 255, 255, 255);
const cv::Vec4b Yellow(0, 200, 220, 255);

} // namespace

void drawOverlays(cv::Mat& bgra, const Duplex& duplex, const Place& place)
{
    // Columns moved per row: at 20 degrees the tangent is 0.364, so 100 rows below the axis the
    // cursor lies 36 columns further right.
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
        // Half the gate in rows: a span of 0.6 with a 40 pixel lumen puts the bars 0.5 * 0.6 * 40
        // = 12 rows from the axis.
        const double reach = 0.5 * duplex.gateSpan * place.lumenPx;
        for (const double along : {-reach, reach}) {
            const double cy = place.axisRow + along;
            const double cx = place.cursorX + along * tilt;
            // Perpendicular to the cursor: direction (cos, -sin) of the steering angle.
            const double a = duplex.cursorDeg * CV_PI / 180.0;
            // Half-pixel steps leave no holes in a slanted bar after rounding; painting a pixel
            // twice does no harm.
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

std::vector<cv::Mat> mpeg4RoundTrip(const std::vector<cv::Mat>& bgra, int quantizer, double fps)
{
    std::vector<cv::Mat> out;
    QTemporaryDir dir;
    if (!dir.isValid())
        return out;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    {
        // The inner block destroys the encoder before the file is opened for reading. Frame times
        // are in milliseconds: at 25 fps frame 3 is stamped 120.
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
    // dec is null when no video stream was found, so this order of tests also keeps a stream index
    // of -1 from being used.
    bool ok = dec && avcodec_parameters_to_context(dec, format->streams[stream]->codecpar) >= 0;
    if (ok) {
        dec->thread_count = 1;
        ok = avcodec_open2(dec, codec, nullptr) == 0
            && codecs::decodeAll(dec,
                         [&]() -> AVPacket* {
                             // A packet of the wanted stream is handed out to the caller; one of
                             // another stream is emptied and reused. Null marks the end of the
                             // file.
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
    // Frames are matched by index, so one lost or extra frame would shift the rest against the
    // input; the whole clip is given up instead.
    if (!ok || out.size() != bgra.size())
        out.clear();
    return out;
}

} // namespace

std::vector<cv::Mat> compress(const std::vector<cv::Mat>& bgra, const Look& look, double fps)
{
    // Copies only the matrix headers. With no codec chosen the result shares its pixels with the
    // input, so drawing into one changes the other.
    std::vector<cv::Mat> out = bgra;
    // The encoders' statistics are no news.
    av_log_set_level(AV_LOG_ERROR);
    if (look.jpegQuality > 0)
        for (cv::Mat& m : out)
            m = codecs::jpegRoundTrip(m, look.jpegQuality);
    if (look.h264Crf > 0) {
        // Two seconds a key frame, up to two B-frames.
        codecs::H264Settings settings;
        settings.gop = 50;
        settings.maxBFrames = 2;
        out = codecs::h264RoundTrip(out, look.h264Crf, fps, settings);
    }
    if (look.mpeg4Quantizer > 0)
        out = mpeg4RoundTrip(out, look.mpeg4Quantizer, fps);
    return out;
}

} // namespace reallook
