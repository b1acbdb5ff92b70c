#pragma once

// Lossy compression as real clips carry it, for making phantom frames look like recorded ones:
// baseline JPEG with 4:2:0 chroma (lossy DICOM, MJPEG) through libjpeg, and H.264 through libx264,
// decoded with libavcodec and converted to ARGB words by the player layer (QtAV::VideoFrame::to, as
// the players hand frames over).

#include <opencv2/core.hpp>

#include <functional>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace codecs {

// The frame coded as a baseline JPEG at `quality` (1-100) and decoded again, in the layout it came
// in: 3 channels (BGR) or 4 (BGRA, alpha 255 out). Empty when either way fails.
cv::Mat jpegRoundTrip(const cv::Mat& bgrOrBgra, int quality);

// The encoder's settings; the tables that use them each keep their own, so their figures stay.
struct H264Settings {
    const char* preset = "medium";
    int gop = 0;          // frames between key frames; 0: one second
    int maxBFrames = -1;  // -1: as the preset says
    // The frames converted at limited range with the BT.601 coefficients and tagged so (range and
    // colour space), which the player's conversion back then reads.
    bool limitedBt601 = false;
};

// 8-bit BGRA frames (CV_8UC4) converted to YUV 4:2:0, encoded by libx264 at constant rate factor
// `crf`, decoded: the frames in display order as the player hands them over (CV_8UC4, the 32-bit
// words the cores read). Empty when the codec is missing or fails.
std::vector<cv::Mat> h264RoundTrip(const std::vector<cv::Mat>& bgra, int crf, double fps,
                                   const H264Settings& settings = H264Settings());

// A decoded picture as the player layer hands it on: plane 0 of its ARGB conversion. Empty when the
// conversion fails.
cv::Mat toBgra(const AVFrame* frame);

// Decodes the packets `next` gives (it takes them over; null at the end) with the opened `decoder`,
// appending the pictures to `out`. False when a packet or a picture fails.
bool decodeAll(AVCodecContext* decoder, const std::function<AVPacket*()>& next, std::vector<cv::Mat>& out);

// Every picture of the video file's first video stream, in display order, as the player hands it
// over, to `each` one at a time (a recorded clip held whole would take hundreds of megabytes). The
// number of pictures, -1 when the file cannot be read or a picture fails to decode.
int decodeFile(const char* path, const std::function<void(const cv::Mat& bgra)>& each);

} // namespace codecs
