#pragma once

// Frames as a clip recorded in H.264 gives them back to the plug-in: 8-bit BGRA frames converted to
// YUV 4:2:0 at limited range (BT.601), encoded by libx264 at a constant rate factor, decoded, and
// converted to ARGB by the player layer (QtAV::VideoFrame::to, as the players hand frames over).

#include <opencv2/core.hpp>

#include <vector>

namespace carotid_table {

// The frames in display order (CV_8UC4, the 32-bit words the cores read); empty when the codec is
// missing or fails.
std::vector<cv::Mat> h264RoundTrip(const std::vector<cv::Mat>& bgra, int crf, double fps);

} // namespace carotid_table
