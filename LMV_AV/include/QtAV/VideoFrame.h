#pragma once

#include <QtAV/QtAV_Global.h>
#include <QtAV/VideoFormat.h>
#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QSharedDataPointer>
#include <QSize>
#include <QVariant>

struct AVFrame;

namespace QtAV {

class VideoFramePrivate;

// A video picture: planes, strides, pixel format, colour range and time stamp (seconds).
// Copies share their pixels (implicit sharing); clone() makes an independent copy, and the
// non-const bits() copies the pixels first when they are shared.
class Q_AV_EXPORT VideoFrame
{
public:
    enum ColorRange { ColorRange_Unknown, ColorRange_Limited, ColorRange_Full };

    VideoFrame();
    // A frame holding the image's pixels (shared with the image, never written through it).
    explicit VideoFrame(const QImage &image);
    // An uninitialised frame of the given size and format; invalid when it cannot be allocated.
    VideoFrame(int width, int height, const VideoFormat &format);
    VideoFrame(const VideoFrame &other);
    VideoFrame &operator=(const VideoFrame &other);
    ~VideoFrame();

    // A frame sharing the buffers of an FFmpeg frame (takes its own reference).
    static VideoFrame fromAVFrame(const AVFrame *frame, double timestamp = 0.0);

    bool isValid() const;
    VideoFormat format() const;
    VideoFormat::PixelFormat pixelFormat() const;
    QImage::Format imageFormat() const;
    int width() const;
    int height() const;
    QSize size() const;
    int planeCount() const;
    int bytesPerLine(int plane = 0) const;
    int planeWidth(int plane) const;
    int planeHeight(int plane) const;
    const uchar *constBits(int plane = 0) const;
    const uchar *bits(int plane = 0) const { return constBits(plane); }
    uchar *bits(int plane = 0);

    double timestamp() const;
    void setTimestamp(double seconds);
    ColorRange colorRange() const;
    void setColorRange(ColorRange range);
    // Sample (pixel) aspect ratio; 1 when unknown.
    double sampleAspectRatio() const;

    QVariant metaData(const QString &key) const;
    void setMetaData(const QString &key, const QVariant &value);

    // Converted copy; an empty size keeps the (cropped) source size, an empty rectangle takes
    // the whole frame. An invalid frame or a failed conversion gives an invalid frame.
    VideoFrame to(const VideoFormat &format, const QSize &dstSize = QSize(),
                  const QRectF &roi = QRectF()) const;
    VideoFrame to(VideoFormat::PixelFormat format, const QSize &dstSize = QSize(),
                  const QRectF &roi = QRectF()) const;
    QImage toImage(QImage::Format format = QImage::Format_ARGB32, const QSize &dstSize = QSize(),
                   const QRectF &roi = QRectF()) const;
    // Independent deep copy (pixels, time stamp and meta data).
    VideoFrame clone() const;

    // The underlying FFmpeg frame (null for an invalid frame). Do not change it.
    const AVFrame *avFrame() const;

    // Frees the pixel buffers and scaling contexts that conversions keep idle for the next ones
    // (once the screen that played is gone); later conversions make them again. Any thread.
    // Returns the bytes of the pixel buffers freed.
    static qint64 releaseIdleBuffers();

private:
    QSharedDataPointer<VideoFramePrivate> d;
};

} // namespace QtAV

Q_DECLARE_METATYPE(QtAV::VideoFrame)
