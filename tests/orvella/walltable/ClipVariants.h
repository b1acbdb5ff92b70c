#pragma once

// Other clips made from the real one: what other probes, gains, compressions and scanners do to the
// frames, applied to every decoded frame (8-bit BGRA; every colour channel alike, alpha kept), with
// the regions and the calibration moved or scaled to match. The wall searches are judged on each as
// on the clip itself.

#include "OrvellaTypes.h"
#include "RealClipSweep.h"

#include <QBuffer>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace clip_variants {

enum class Kind { Mirror, Gain, Gamma, Blur, Noise, Jpeg, Scale };

struct Variant {
    std::string name;
    Kind kind;
    double value; // gain, gamma, sigma (px or grey), JPEG quality or scale
};

inline const std::vector<Variant>& all()
{
    static const std::vector<Variant> variants = {
        {"mirror", Kind::Mirror, 0},    {"gain70", Kind::Gain, 0.7},  {"gain140", Kind::Gain, 1.4},
        {"gamma", Kind::Gamma, 0.6},    {"blur", Kind::Blur, 1.5},    {"noise", Kind::Noise, 8},
        {"jpeg50", Kind::Jpeg, 50},     {"scale60", Kind::Scale, 0.6}, {"scale150", Kind::Scale, 1.5},
    };
    return variants;
}

inline const Variant* find(const std::string& name)
{
    for (const Variant& v : all())
        if (v.name == name)
            return &v;
    return nullptr;
}

inline uint8_t clipGrey(double v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Each colour channel through a table of 256 greys, alpha kept.
inline void applyTable(cv::Mat& bgra, const std::array<uint8_t, 256>& table)
{
    cv::Mat lut(1, 256, CV_8UC4);
    for (int g = 0; g < 256; ++g)
        lut.at<cv::Vec4b>(g) = cv::Vec4b(table[size_t(g)], table[size_t(g)], table[size_t(g)], uint8_t(g));
    cv::LUT(bgra, lut, bgra);
}

// A Gaussian of `sigma` pixels over 3 sigma, the border replicated, in double precision.
inline void gaussianBlur(cv::Mat& bgra, double sigma)
{
    const int size = 2 * int(std::ceil(3.0 * sigma)) + 1;
    cv::Mat wide;
    bgra.convertTo(wide, CV_64F);
    cv::GaussianBlur(wide, wide, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
    wide.convertTo(bgra, CV_8U);
}

inline cv::Mat fromQImage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    cv::Mat out(rgb.height(), rgb.width(), CV_8UC4);
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), size_t(rgb.width()) * 4, out.ptr<uint8_t>(y));
    return out;
}

// The frame as the variant makes it; empty where it cannot (a missing JPEG codec). `frame` seeds the
// noise, so that a frame drawn alone is the one the sweep measured.
inline cv::Mat apply(const Variant& v, const cv::Mat& bgraIn, int frame)
{
    cv::Mat bgra = bgraIn.clone();
    const QImage view(bgra.data, bgra.cols, bgra.rows, int(bgra.step[0]), QImage::Format_RGB32);
    std::array<uint8_t, 256> table{};
    switch (v.kind) {
    case Kind::Mirror:
        return fromQImage(view.mirrored(true, false));
    case Kind::Gain:
        for (int g = 0; g < 256; ++g)
            table[size_t(g)] = clipGrey(g * v.value);
        applyTable(bgra, table);
        return bgra;
    case Kind::Gamma:
        for (int g = 0; g < 256; ++g)
            table[size_t(g)] = clipGrey(255.0 * std::pow(g / 255.0, v.value));
        applyTable(bgra, table);
        return bgra;
    case Kind::Blur:
        gaussianBlur(bgra, v.value);
        return bgra;
    case Kind::Noise: {
        // Each pixel's noise rounded once (a grey plus it rounds alike) and added with saturation:
        // a frame takes a few milliseconds.
        cv::RNG rng(uint64_t(0x5EED0000u) + uint64_t(frame));
        for (int y = 0; y < bgra.rows; ++y) {
            uint8_t* p = bgra.ptr<uint8_t>(y);
            for (int x = 0; x < bgra.cols; ++x, p += 4) {
                const int n = cvRound(rng.gaussian(v.value));
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = cv::saturate_cast<uint8_t>(p[ch] + n);
            }
        }
        return bgra;
    }
    case Kind::Jpeg: {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!view.save(&buffer, "JPG", int(v.value)))
            return cv::Mat();
        const QImage back = QImage::fromData(bytes, "JPG");
        return back.isNull() ? cv::Mat() : fromQImage(back);
    }
    case Kind::Scale:
        return fromQImage(view.scaled(int(std::lround(bgra.cols * v.value)), int(std::lround(bgra.rows * v.value)),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return bgra;
}

// The clip's calibration on the variant's frames.
inline float pxPerMm(const Variant* v)
{
    return v && v->kind == Kind::Scale ? float(real_clip::PxPerMm * v->value) : real_clip::PxPerMm;
}

// A region of the clip where the variant's frames show what it held; `width` is the clip's. Scaled
// regions stay at least 60 px high and 40 wide and at most 400 px, about their centre.
inline RoiValues region(const Variant* v, const RoiValues& roi, int width)
{
    if (!v)
        return roi;
    RoiValues out = roi;
    if (v->kind == Kind::Mirror) {
        out.left = width - roi.left - roi.width;
        out.rotation = -roi.rotation;
    } else if (v->kind == Kind::Scale) {
        const double s = v->value;
        const double cx = (roi.left + roi.width / 2) * s, cy = (roi.top + roi.height / 2) * s;
        out.width = std::clamp(roi.width * s, 40.0, 400.0);
        out.height = std::clamp(roi.height * s, 60.0, 400.0);
        out.left = cx - out.width / 2;
        out.top = cy - out.height / 2;
    }
    return out;
}

} // namespace clip_variants
