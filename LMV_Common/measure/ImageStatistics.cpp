/*
 * Reduces the grey levels of an image region to a pixel count, mean, spread, skewness and
 * kurtosis. The first two functions take the region as a mask, the last two as a pixel list.
 * Skewness and kurtosis don't derive the mean and deviation themselves: the caller passes them in,
 * so they must be computed first and over the same region. Both then get their sum and pixel count
 * from centralSum.
 */
#include "ImageStatistics.h"

#include <cstdint>
#include <limits>

float nonZeroPixelCount(const cv::Mat &mask)
{
    // cv::countNonZero raises an error on several channels, so such a mask counts as 0 here.
    if (mask.empty() || mask.channels() != 1)
        return 0.0f;
    return float(cv::countNonZero(mask));
}

void maskedMeanStdDev(const cv::Mat &image, const cv::Mat &mask, float &mean, float &stddev)
{
    cv::Scalar m, s;
    cv::meanStdDev(image, m, s, mask);
    mean = float(m[0]);
    stddev = float(s[0]);
}

namespace {
// Sum of (v - mean)^power over the listed pixels inside the image, in single precision.
float centralSum(double mean, const cv::Mat &image, const std::vector<cv::Point> &pixels,
                 int power, uint64_t &count)
{
    float sum = 0.0f;
    count = 0;
    const cv::Rect bounds(0, 0, image.cols, image.rows);
    // Bytes are read below, so another depth skips the pixels; the count stays 0 and the callers'
    // 0/0 gives NaN.
    const bool usable = !image.empty() && image.depth() == CV_8U;
    for (const cv::Point &p : pixels) {
        if (!usable || !bounds.contains(p))
            continue;
        // Channels are interleaved: x = 5 in a 3-channel row reads byte 15, the first channel.
        const float dev = float(double(image.ptr<uchar>(p.y)[p.x * image.channels()]) - mean);
        float term = dev;
        // Odd powers keep the sign: a deviation of -2 adds -8 for power 3 and 16 for power 4.
        for (int i = 1; i < power; ++i)
            term *= dev;
        sum += term;
        ++count;
    }
    return sum;
}
} // namespace

double pixelSkewness(double mean, double stddev, const cv::Mat &image,
                     const std::vector<cv::Point> &pixels, bool corrected)
{
    uint64_t n = 0;
    const float s = centralSum(mean, image, pixels, 3, n);
    const double g = double(s) / (stddev * stddev * stddev * double(n));
    if (!corrected)
        return g;
    if (n < 2)
        return std::numeric_limits<double>::quiet_NaN(); // N*N - 1 and N - 2 would wrap around
    return g * std::sqrt(double(n * n - 1)) / double(n - 2);
}

double pixelKurtosis(double mean, double stddev, const cv::Mat &image,
                     const std::vector<cv::Point> &pixels)
{
    uint64_t n = 0;
    const float k = centralSum(mean, image, pixels, 4, n);
    const double s2 = stddev * stddev;
    return double(k) / (s2 * s2 * double(n));
}
