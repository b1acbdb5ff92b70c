#pragma once

// A synthetic brachial clip as an MP4 file written by the project's encoder: a B-mode artery whose
// lumen follows a scripted examination (constant through baseline and ischemia, then up by a
// dilation over 2 s and held) above a Doppler strip whose spectrum pulses, with the scanner's
// yellow "+" over the strip above the spectrum (a mark, not spectrum).

#include "Encoder.h"
#include "FMDSynthetic.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>

namespace fmdclip {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr double Fps = 25.0;
constexpr double PxPerMm = 10.0;
constexpr double BaselinePx = 40.0;
// The yellow "+" over the Doppler strip: centre, half width of its 2-pixel arms; the spectrum
// reaches up to row 360 only.
constexpr int MarkX = 200;
constexpr int MarkY = 344;
constexpr int MarkArm = 7;

// Diameter (pixels) at time t of an examination with phases b, i seconds.
inline double scripted(double t, double b, double i, double dilation)
{
    const double s = t - b - i;
    if (s <= 0)
        return BaselinePx;
    return BaselinePx * (1.0 + dilation * std::min(1.0, s / 2.0));
}

inline cv::Mat frame(double diameterPx, int k)
{
    cv::Mat img = fmdtest::uniformFrame(Width, Height, 10);
    fmdtest::Vessel v;
    v.centreX = 320;
    v.centreY = 200;
    v.diameter = diameterPx;
    v.wallThickness = 14;
    cv::Mat top = img.rowRange(0, 320);
    fmdtest::drawVessel(top, v);
    const int zeroRow = 400;
    for (int c = 0; c < Width; ++c)
        fmdtest::setGrey(img, c, zeroRow, 255);
    for (int c = 80; c < 560; ++c)
        fmdtest::drawSpectrumColumn(img, c, zeroRow, 20 + int(20 * std::fabs(std::sin((c + k * 8) * 0.03))), 8, 180);
    const cv::Vec4b yellow(0, 255, 255, 255);
    for (int d = -MarkArm; d <= MarkArm; ++d)
        for (int w = 0; w < 2; ++w) {
            img.at<cv::Vec4b>(MarkY + w, MarkX + d) = yellow;
            img.at<cv::Vec4b>(MarkY + d, MarkX + w) = yellow;
        }
    return img;
}

// `seconds` of the examination with phases b and i written to `file`; false when nothing was written.
inline bool writeMp4(const QString &file, double seconds, double b, double i, double dilation)
{
    Encoder encoder;
    encoder.setFrameRate(Fps);
    encoder.setQuantizer(2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    const int frames = int(std::lround(seconds * Fps));
    for (int k = 0; k < frames; ++k)
        encoder.processCvFrame(frame(scripted(k / Fps, b, i, dilation), k), k * 1000.0 / Fps);
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

} // namespace fmdclip
