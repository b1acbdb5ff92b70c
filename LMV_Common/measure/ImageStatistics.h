#pragma once

#include "lmvglobal.h"

#include <opencv2/core.hpp>
#include <vector>

// Grey-level statistics of a region given by a mask or a pixel list (8-bit single-channel images;
// pixel (x, y) is row y, column x).

// Number of non-zero mask pixels.
LMV_COMMON_EXPORT float nonZeroPixelCount(const cv::Mat &mask);
// Mean and population standard deviation of the image under the mask (first channel).
LMV_COMMON_EXPORT void maskedMeanStdDev(const cv::Mat &image, const cv::Mat &mask, float &mean,
                                        float &stddev);
// Skewness S / (stddev^3 N) of the listed pixels; corrected multiplies by sqrt(N*N - 1) / (N - 2).
// Pixels outside the image are skipped. The corrected form needs at least 2 pixels (NaN below).
LMV_COMMON_EXPORT double pixelSkewness(double mean, double stddev, const cv::Mat &image,
                                       const std::vector<cv::Point> &pixels, bool corrected);
// Kurtosis K / (stddev^4 N), without subtracting 3. Pixels outside the image are skipped.
LMV_COMMON_EXPORT double pixelKurtosis(double mean, double stddev, const cv::Mat &image,
                                       const std::vector<cv::Point> &pixels);
