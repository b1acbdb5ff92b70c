/*
 * Translates between this library's pixel formats, FFmpeg's and QImage's, and answers questions
 * about a format from FFmpeg's descriptors. A VideoFormat holds its own format and the FFmpeg one
 * side by side. The constructors make the two agree, either both valid or both invalid, and the
 * queries rely on that by testing only the FFmpeg value. FFmpeg formats absent from the table stay
 * usable as Format_User.
 */
#include "QtAV/VideoFormat.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

namespace QtAV {

namespace {
// One pair of equal formats. Both lookups go through the table from the top and take the first
// match, so the order of entries matters where two share an FFmpeg value.
struct FormatEntry {
    VideoFormat::PixelFormat format;
    AVPixelFormat av;
};

// AV_PIX_FMT_RGB32 is FFmpeg's native-endian 0xAARRGGBB word, QImage::Format_ARGB32's layout.
const FormatEntry kFormats[] = {
    {VideoFormat::Format_ARGB32, AV_PIX_FMT_RGB32},
    {VideoFormat::Format_RGB32, AV_PIX_FMT_0RGB32},
    {VideoFormat::Format_BGRA32, AV_PIX_FMT_BGRA},
    {VideoFormat::Format_RGBA32, AV_PIX_FMT_RGBA},
    {VideoFormat::Format_ABGR32, AV_PIX_FMT_ABGR},
    {VideoFormat::Format_RGB24, AV_PIX_FMT_RGB24},
    {VideoFormat::Format_BGR24, AV_PIX_FMT_BGR24},
    {VideoFormat::Format_RGB565, AV_PIX_FMT_RGB565},
    {VideoFormat::Format_Y8, AV_PIX_FMT_GRAY8},
    {VideoFormat::Format_Y16, AV_PIX_FMT_GRAY16},
    {VideoFormat::Format_YUV420P, AV_PIX_FMT_YUV420P},
    {VideoFormat::Format_YUV422P, AV_PIX_FMT_YUV422P},
    {VideoFormat::Format_YUV444P, AV_PIX_FMT_YUV444P},
    {VideoFormat::Format_NV12, AV_PIX_FMT_NV12},
    {VideoFormat::Format_NV21, AV_PIX_FMT_NV21},
    {VideoFormat::Format_YUYV, AV_PIX_FMT_YUYV422},
    {VideoFormat::Format_UYVY, AV_PIX_FMT_UYVY422},
};
} // namespace

int VideoFormat::pixelFormatToFFmpeg(PixelFormat format)
{
    for (const auto &e : kFormats)
        if (e.format == format)
            return e.av;
    return AV_PIX_FMT_NONE;
}

VideoFormat::PixelFormat VideoFormat::pixelFormatFromFFmpeg(int av)
{
    // The descriptor lookup gives null for numbers FFmpeg does not know, so these are rejected
    // instead of passing as Format_User.
    if (av == AV_PIX_FMT_NONE || !av_pix_fmt_desc_get(AVPixelFormat(av)))
        return Format_Invalid;
    // On a little-endian machine AV_PIX_FMT_RGB32 and AV_PIX_FMT_BGRA are the same value, so the
    // earlier entry wins and the result is Format_ARGB32, not Format_BGRA32.
    for (const auto &e : kFormats)
        if (e.av == av)
            return e.format;
    return Format_User;
}

// Several image formats share one result, so premultiplied alpha and the unused byte of RGBX8888
// are lost in translation. Code that cares must look at the QImage format itself, as VideoFrame
// does for premultiplied images.
VideoFormat::PixelFormat VideoFormat::pixelFormatFromImageFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Format_ARGB32;
    case QImage::Format_RGB32:
        return Format_RGB32;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        return Format_RGBA32;
    case QImage::Format_RGB888:
        return Format_RGB24;
    case QImage::Format_BGR888:
        return Format_BGR24;
    case QImage::Format_RGB16:
        return Format_RGB565;
    case QImage::Format_Grayscale8:
        return Format_Y8;
    case QImage::Format_Grayscale16:
        return Format_Y16;
    default:
        return Format_Invalid;
    }
}

// Not an exact inverse: Format_ARGB32_Premultiplied goes to Format_ARGB32 and comes back as plain
// ARGB32. YUV formats, Format_BGRA32 and Format_ABGR32 have no entry and give Format_Invalid.
QImage::Format VideoFormat::imageFormatFromPixelFormat(PixelFormat format)
{
    switch (format) {
    case Format_ARGB32: return QImage::Format_ARGB32;
    case Format_RGB32: return QImage::Format_RGB32;
    case Format_RGBA32: return QImage::Format_RGBA8888;
    case Format_RGB24: return QImage::Format_RGB888;
    case Format_BGR24: return QImage::Format_BGR888;
    case Format_RGB565: return QImage::Format_RGB16;
    case Format_Y8: return QImage::Format_Grayscale8;
    case Format_Y16: return QImage::Format_Grayscale16;
    default: return QImage::Format_Invalid;
    }
}

VideoFormat::VideoFormat(PixelFormat format)
    : m_format(format), m_av(pixelFormatToFFmpeg(format))
{
    // Format_User has no table entry, so a format built from it alone is invalid; it needs the
    // FFmpeg number.
    if (m_av == AV_PIX_FMT_NONE)
        m_format = Format_Invalid;
}

VideoFormat::VideoFormat(int avPixelFormat)
    : m_format(pixelFormatFromFFmpeg(avPixelFormat)), m_av(avPixelFormat)
{
    // Drops a number FFmpeg does not know, so that isValid() can rely on m_av.
    if (m_format == Format_Invalid)
        m_av = AV_PIX_FMT_NONE;
}

VideoFormat::VideoFormat(QImage::Format imageFormat)
    : VideoFormat(pixelFormatFromImageFormat(imageFormat))
{
}

bool VideoFormat::isValid() const { return m_av != AV_PIX_FMT_NONE; }

QImage::Format VideoFormat::imageFormat() const { return imageFormatFromPixelFormat(m_format); }

QString VideoFormat::name() const
{
    const char *n = isValid() ? av_get_pix_fmt_name(AVPixelFormat(m_av)) : nullptr;
    return n ? QString::fromLatin1(n) : QStringLiteral("invalid");
}

int VideoFormat::planeCount() const
{
    if (!isValid())
        return 0;
    const int n = av_pix_fmt_count_planes(AVPixelFormat(m_av));
    // FFmpeg reports an error as a negative number; callers get 0 planes instead.
    return n < 0 ? 0 : n;
}

// An average over all planes, without padding: YUV420P gives 12, as four pixels share one U and
// one V sample.
int VideoFormat::bitsPerPixel() const
{
    const AVPixFmtDescriptor *d = isValid() ? av_pix_fmt_desc_get(AVPixelFormat(m_av)) : nullptr;
    return d ? av_get_bits_per_pixel(d) : 0;
}

// Bytes from one sample position to the next within a plane, 0 for a plane the format lacks. In
// NV12, plane 0 gives 1 and plane 1 gives 2, because U and V lie there in pairs.
int VideoFormat::bytesPerPixel(int plane) const
{
    const AVPixFmtDescriptor *d = isValid() ? av_pix_fmt_desc_get(AVPixelFormat(m_av)) : nullptr;
    if (!d || plane < 0 || plane >= planeCount())
        return 0;
    int bits = 0;
    for (int c = 0; c < d->nb_components; ++c) {
        if (d->comp[c].plane == plane)
            bits += d->comp[c].depth;
    }
    // Packed components share their step; the step is the real size of one pixel.
    for (int c = 0; c < d->nb_components; ++c) {
        if (d->comp[c].plane == plane)
            return qMax(d->comp[c].step, (bits + 7) / 8);
    }
    return 0;
}

bool VideoFormat::isRGB() const
{
    const AVPixFmtDescriptor *d = isValid() ? av_pix_fmt_desc_get(AVPixelFormat(m_av)) : nullptr;
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// True as soon as some component lies outside the first plane, so NV12 counts as planar too.
bool VideoFormat::isPlanar() const
{
    const AVPixFmtDescriptor *d = isValid() ? av_pix_fmt_desc_get(AVPixelFormat(m_av)) : nullptr;
    return d && (d->flags & AV_PIX_FMT_FLAG_PLANAR);
}

bool VideoFormat::hasPalette() const
{
    const AVPixFmtDescriptor *d = isValid() ? av_pix_fmt_desc_get(AVPixelFormat(m_av)) : nullptr;
    return d && (d->flags & AV_PIX_FMT_FLAG_PAL);
}

bool VideoFormat::hasAlpha() const
{
    const AVPixFmtDescriptor *d = isValid() ? av_pix_fmt_desc_get(AVPixelFormat(m_av)) : nullptr;
    return d && (d->flags & AV_PIX_FMT_FLAG_ALPHA);
}

} // namespace QtAV
