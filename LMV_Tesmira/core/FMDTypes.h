#pragma once

#include <QPointF>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <opencv2/core.hpp>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

// A view of a 32-bit image: pixel words, row stride in words, height in rows. The grey level of a
// pixel is bits 8-15 of its word (the green channel of 0xAARRGGBB). `width` is the number of
// readable columns per row; it equals the stride except for matrices that are views into a wider
// buffer, whose columns right of `width` may lie outside the allocation on the last row.
struct ImageARGB
{
    const quint32* pixels = nullptr;
    int stride = 0;
    int height = 0;
    int width = 0;

    bool isNull() const { return !pixels || stride <= 0 || height <= 0 || width <= 0 || width > stride; }
    int grey(int c, int r) const { return int((pixels[size_t(r) * size_t(stride) + size_t(c)] >> 8) & 0xFFu); }
    bool contains(int c, int r) const { return c >= 0 && r >= 0 && c < width && r < height; }
};

struct ROI_int
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ROI_int& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const ROI_int& o) const { return !(*this == o); }
};

// Conversion toward zero of an item coordinate; absurd values stay far outside any image instead of
// overflowing.
inline int toIntTowardZero(double v)
{
    if (!(v == v))
        return 0;
    return int(qBound(-1.0e9, v, 1.0e9));
}

// The part of a region that lies inside an image (empty when none).
inline ROI_int visiblePart(const ROI_int& roi, const ImageARGB& image)
{
    const qint64 x1 = qMax<qint64>(roi.x, 0);
    const qint64 y1 = qMax<qint64>(roi.y, 0);
    const qint64 x2 = qMin<qint64>(qint64(roi.x) + roi.width, image.width);
    const qint64 y2 = qMin<qint64>(qint64(roi.y) + roi.height, image.height);
    if (x2 <= x1 || y2 <= y1)
        return {};
    return {int(x1), int(y1), int(x2 - x1), int(y2 - y1)};
}

struct pair_i
{
    int value;
    int position;
};

struct pair_f
{
    float score;
    int index;
};

// Results of the diameter measurement, in this order.
enum AlgoDiameterError : int {
    DiameterSuccess = 0,
    DiameterNoRoi = 1,
    DiameterRoiTooSmall = 2,
    DiameterRoiTooLarge = 3,
    DiameterCalibrationNotSet = 4,
    DiameterCalibrationTooHigh = 5,
    DiameterCalibrationTooLow = 6,
    // The walls found lie outside the visible part of the region, or give no diameter: no
    // measurement for this frame.
    DiameterNoWalls = 7,
    // The region shows no wall: no echo at all, or no edge of wall contrast in its columns.
    DiameterNoContrast = 8,
    // The visible part of the region has fewer rows than two walls and a lumen need.
    DiameterTooFewRows = 9,
    // The region crosses the image's left or right edge.
    DiameterRoiOutsideImage = 10,
    // The region's top or bottom edge runs through a wall: the walls are found on its border.
    DiameterRoiCutsWall = 11,
};

// Results of the Doppler zero-line search and ROI checks, in this order.
enum AlgoDopplerError : int {
    DopplerSuccess = 0,
    DopplerRoiTooSmall = 1,
    DopplerRoiTooLarge = 2,
    // The zero line lies outside the traced region: no envelope.
    DopplerZeroLineOutside = 3,
    // No column of the region holds spectrum: no velocity (the null value, not 0).
    DopplerNoSpectrum = 4,
};

QString algoDiameterErrorText(int code);
QString algoDopplerErrorText(int code);

// A wall line as its two end points, image pixels.
struct FMDLine
{
    cv::Point2f p1;
    cv::Point2f p2;
};

// Output record of one diameter measurement.
struct FMDDiameterResults
{
    std::vector<cv::Point> nearContour;
    std::vector<cv::Point> farContour;
    float diameterMm = 0.f;
    float meanDiameterMm = 0.f;
    cv::Point2f nearCentre{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    cv::Point2f farCentre{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};

    void clear() { *this = FMDDiameterResults(); }
};

// A region of interest as plain values, taken from the QML item by an adapter (FMDRoiAdapter.h).
struct RoiGeometry
{
    QPointF centre;
    QPointF topLeft;
    double width = 0.0;
    double height = 0.0;
};

// The null measurement value as a float (the largest single-precision float).
constexpr float kNullFloat = FLT_MAX;

// Views of frames, without copying pixels.
ImageARGB cvMatToImageARGB(const cv::Mat& mat);
ImageARGB imageFromBits(const uchar* bits, int bytesPerLine, int height);
// Any frame type with bytesPerLine(int), height() and constBits(int) (the player layer's frames).
template<class Frame>
ImageARGB frameToImage(const Frame& frame)
{
    return imageFromBits(static_cast<const uchar*>(frame.constBits(0)), frame.bytesPerLine(0), frame.height());
}

QRect rectFromRoi(const ROI_int& roi);
void rectFromRoi(const ROI_int& roi, QRect& rect);
ROI_int roiFromRect(const QRect& rect);
void roiFromRect(const QRect& rect, ROI_int& roi);
