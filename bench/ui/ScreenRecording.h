// Clips shaped like the recordings users bring: a screen capture of the scanner, where the
// ultrasound picture sits inside a larger frame with the scanner's own bars and panels around it.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct ScreenRecording {
    int width = 800;
    int height = 600;
    cv::Point imageAt = {60, 56}; // top-left corner of the picture in the frame
};

// The picture (8-bit BGRA) drawn into a frame of the recording: a dark background, a title bar
// with text-like marks, a side panel of settings boxes and a scale beside the picture.
inline cv::Mat screenRecordingFrame(const ScreenRecording &s, const cv::Mat &picture)
{
    cv::Mat frame(s.height, s.width, CV_8UC4, cv::Scalar(24, 22, 20, 255));
    cv::rectangle(frame, cv::Rect(0, 0, s.width, 36), cv::Scalar(58, 52, 46, 255), cv::FILLED);
    for (int i = 0; i < 6; ++i)
        cv::rectangle(frame, cv::Rect(12 + i * 70, 12, 52, 12), cv::Scalar(200, 200, 200, 255), cv::FILLED);
    const int panelX = s.imageAt.x + picture.cols + 12;
    for (int i = 0; panelX + 20 < s.width && 48 + i * 40 + 28 < s.height; ++i) {
        cv::rectangle(frame, cv::Rect(panelX, 48 + i * 40, s.width - panelX - 8, 28), cv::Scalar(44, 40, 36, 255),
                      cv::FILLED);
        cv::rectangle(frame, cv::Rect(panelX + 6, 56 + i * 40, 40, 10), cv::Scalar(170, 170, 170, 255), cv::FILLED);
    }
    for (int y = s.imageAt.y; y < s.imageAt.y + picture.rows; y += 48)
        cv::line(frame, cv::Point(s.imageAt.x - 10, y), cv::Point(s.imageAt.x - 4, y), cv::Scalar(220, 220, 220, 255));
    picture.copyTo(frame(cv::Rect(s.imageAt, picture.size())));
    return frame;
}
