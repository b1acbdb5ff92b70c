#pragma once

// Synthetic B-mode and Doppler frames with a known answer, for the FMD tests and benchmark.

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace fmdtest {

// Writes grey g as 0xFFgggggg (B = G = R = g), so bits 8-15 of the word are g.
inline void setGrey(cv::Mat& img, int c, int r, int g)
{
    const uint8_t v = uint8_t(std::clamp(g, 0, 255));
    img.at<cv::Vec4b>(r, c) = cv::Vec4b(v, v, v, 255);
}

inline int greyAt(const cv::Mat& img, int c, int r)
{
    return img.at<cv::Vec4b>(r, c)[1];
}

inline cv::Mat uniformFrame(int width, int height, int grey)
{
    const uint8_t v = uint8_t(grey);
    return cv::Mat(height, width, CV_8UC4, cv::Scalar(v, v, v, 255));
}

// A longitudinal artery: tissue, near wall, lumen, far wall, tissue, with straight parallel
// borders. Coordinates are pixel centres (pixel row r covers r - 0.5 ... r + 0.5); every pixel
// gets the area-weighted grey of the bands it covers, so the borders lie between pixels exactly
// where the parameters put them.
struct Vessel
{
    double centreX = 320.0;   // abscissa where the lumen centre is centreY
    double centreY = 240.0;
    double diameter = 40.0;   // lumen width perpendicular to the walls, pixels
    double slope = 0.0;       // dy/dx of the walls
    double wallThickness = 14.0;
    int tissueGrey = 60;
    int wallGrey = 200;
    int lumenGrey = 15;
    // A near wall seen as a double echo: two bright lines of echoLine pixels with a dark gap of
    // echoGap pixels between them, the lower line bordering the lumen (0: one plain wall).
    double echoGap = 0.0;
    double echoLine = 7.0;
    int echoGapGrey = 30;

    double verticalGap() const { return diameter * std::sqrt(1.0 + slope * slope); }
    double nearEdge(double x) const { return centreY + slope * (x - centreX) - verticalGap() * 0.5; }
    double farEdge(double x) const { return centreY + slope * (x - centreX) + verticalGap() * 0.5; }
};

inline void drawVessel(cv::Mat& img, const Vessel& v)
{
    const double stretch = std::sqrt(1.0 + v.slope * v.slope);
    const double t = v.wallThickness * stretch;
    const int rows = img.rows;
    const bool echo = v.echoGap > 0.0;
    const int count = echo ? 6 : 4; // band edges
    for (int c = 0; c < img.cols; ++c) {
        const double n = v.nearEdge(c), f = v.farEdge(c);
        const double line = v.echoLine * stretch, gap = v.echoGap * stretch;
        double edges[6] = {n - t, n, f, f + t, 0.0, 0.0};
        double greys[7] = {double(v.tissueGrey), double(v.wallGrey), double(v.lumenGrey), double(v.wallGrey),
                           double(v.tissueGrey), 0.0, 0.0};
        if (echo) {
            const double e[6] = {n - 2 * line - gap, n - line - gap, n - line, n, f, f + t};
            const double g[7] = {double(v.tissueGrey), double(v.wallGrey), double(v.echoGapGrey), double(v.wallGrey),
                                 double(v.lumenGrey), double(v.wallGrey), double(v.tissueGrey)};
            std::copy(e, e + 6, edges);
            std::copy(g, g + 7, greys);
        }
        for (int r = 0; r < rows; ++r) {
            const double top = r - 0.5, bottom = r + 0.5;
            double g = 0.0;
            double from = top;
            int band = 0;
            while (band < count && edges[band] <= top)
                ++band;
            // Walk the bands the pixel covers, weighting each by the length it covers.
            for (; band < count && edges[band] < bottom; ++band) {
                g += (edges[band] - from) * greys[band];
                from = edges[band];
            }
            g += (bottom - from) * greys[band];
            setGrey(img, c, r, int(std::lround(g)));
        }
    }
}

inline cv::Mat vesselFrame(int width, int height, const Vessel& v)
{
    cv::Mat img(height, width, CV_8UC4);
    drawVessel(img, v);
    return img;
}

// Adds seeded Gaussian noise to the grey level.
inline void addNoise(cv::Mat& img, double sigma, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int r = 0; r < img.rows; ++r)
        for (int c = 0; c < img.cols; ++c)
            setGrey(img, c, r, int(std::lround(greyAt(img, c, r) + noise(rng))));
}

// A Doppler spectrum in a frame: a bright zero line at row zeroRow, and for each column the
// spectrum filled from the zero line up to top[c] rows above it and down to bottom[c] rows below.
inline void drawSpectrumColumn(cv::Mat& img, int column, int zeroRow, int up, int down, int grey)
{
    for (int k = 1; k <= up; ++k)
        setGrey(img, column, zeroRow - k, grey);
    for (int k = 1; k <= down; ++k)
        setGrey(img, column, zeroRow + k, grey);
}

// A vessel whose diameter and height follow a slow beat in the upper part, a Doppler spectrum
// under a zero line (row 400) in the lower part: the frame the FMD core is timed and recorded on.
inline cv::Mat beatingFrame(double pxPerMm, int index)
{
    cv::Mat frame = uniformFrame(640, 480, 8);
    Vessel v;
    v.centreX = 320;
    v.centreY = (pxPerMm > 15 ? 150 : 140) + 2.0 * std::sin(index * 0.3);
    v.diameter = pxPerMm * (4.0 + 0.2 * std::sin(index * 0.1));
    v.wallThickness = pxPerMm * 1.4;
    v.slope = 0.05;
    cv::Mat top = frame.rowRange(0, 300);
    drawVessel(top, v);
    addNoise(top, 10.0, 77u + unsigned(index));
    const int zeroRow = 400;
    for (int c = 0; c < 640; ++c)
        setGrey(frame, c, zeroRow, 255);
    for (int c = 60; c < 580; ++c) {
        const int up = 20 + int(40 * std::fabs(std::sin((c + index * 7) * 0.05)));
        const int down = 5 + (c + index) % 30;
        for (int k = 1; k <= up; ++k)
            setGrey(frame, c, zeroRow - k, 40 + (c * 13 + k * 29) % 200);
        for (int k = 1; k <= down; ++k)
            setGrey(frame, c, zeroRow + k, 40 + (c * 7 + k * 31) % 200);
    }
    return frame;
}

} // namespace fmdtest
