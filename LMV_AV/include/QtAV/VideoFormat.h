#pragma once

#include <QtAV/QtAV_Global.h>
#include <QImage>
#include <QString>

namespace QtAV {

// A pixel format. The 32-bit RGB formats named after a word (ARGB32, RGB32) hold one native
// 32-bit word per pixel, like QImage's; the others name their bytes in memory order.
class Q_AV_EXPORT VideoFormat
{
public:
    enum PixelFormat {
        Format_Invalid = -1,
        Format_ARGB32,   // word 0xAARRGGBB
        Format_RGB32,    // word 0xffRRGGBB
        Format_BGRA32,   // bytes B G R A
        Format_RGBA32,   // bytes R G B A (QImage::Format_RGBA8888)
        Format_ABGR32,   // bytes A B G R
        Format_RGB24,
        Format_BGR24,
        Format_RGB565,
        Format_Y8,
        Format_Y16,
        Format_YUV420P,
        Format_YUV422P,
        Format_YUV444P,
        Format_NV12,
        Format_NV21,
        Format_YUYV,
        Format_UYVY,
        Format_User      // any other FFmpeg format (see pixelFormatFFmpeg())
    };

    VideoFormat(PixelFormat format = Format_Invalid);
    // From an FFmpeg pixel format (AVPixelFormat value).
    explicit VideoFormat(int avPixelFormat);
    explicit VideoFormat(QImage::Format imageFormat);

    bool isValid() const;
    PixelFormat pixelFormat() const { return m_format; }
    int pixelFormatFFmpeg() const { return m_av; }
    QImage::Format imageFormat() const;
    QString name() const;

    int planeCount() const;
    int bitsPerPixel() const;
    int bytesPerPixel(int plane = 0) const;
    bool isRGB() const;
    bool isPlanar() const;
    bool hasPalette() const;
    bool hasAlpha() const;

    static int pixelFormatToFFmpeg(PixelFormat format);
    static PixelFormat pixelFormatFromFFmpeg(int avPixelFormat);
    static PixelFormat pixelFormatFromImageFormat(QImage::Format format);
    static QImage::Format imageFormatFromPixelFormat(PixelFormat format);

    bool operator==(const VideoFormat &o) const { return m_av == o.m_av; }
    bool operator!=(const VideoFormat &o) const { return m_av != o.m_av; }
    bool operator==(PixelFormat f) const { return m_format == f; }
    bool operator!=(PixelFormat f) const { return m_format != f; }

private:
    PixelFormat m_format;
    int m_av;
};

} // namespace QtAV
