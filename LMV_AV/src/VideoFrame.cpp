/*
 * Holds a picture as a reference-counted AVFrame with a timestamp and metadata, and converts it to
 * other formats, sizes or a QImage. Both conversions take the same path: croppedRef() narrows the
 * source without copying pixels, then scaleInto() runs swscale with a context from the shelf,
 * writing into a pooled frame or a new QImage. Contexts and pixel buffers live in two process-wide
 * stores, each with its own mutex, and releaseIdleBuffers() empties both. A failure gives an
 * invalid VideoFrame or a null QImage, so callers must test the result.
 */
#include "QtAV/VideoFrame.h"

#include <QDebug>
#include <QVariantHash>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace QtAV {

// Owns the AVFrame itself, while the pixel buffers behind it may be shared. Copying takes a new
// reference to the same buffers and copies no pixels; if that fails, the copy has a null frame and
// is invalid.
class VideoFramePrivate : public QSharedData
{
public:
    VideoFramePrivate() = default;
    VideoFramePrivate(const VideoFramePrivate &o)
        : QSharedData(o), timestamp(o.timestamp), meta(o.meta)
    {
        if (o.frame) {
            frame = av_frame_alloc();
            if (frame && av_frame_ref(frame, o.frame) < 0)
                av_frame_free(&frame);
        }
    }
    ~VideoFramePrivate() { av_frame_free(&frame); }

    AVFrame *frame = nullptr;
    double timestamp = 0.0;
    QVariantHash meta;
};

namespace {

// Tells whether samples span the full range (0 to 255 at 8 bits) or the limited one (16 to 235 for
// luma). The YUVJ formats mean full range by themselves, even without a tag. Other YUV without a
// full-range tag counts as limited.
bool isFullRange(const AVFrame *f)
{
    if (f->color_range == AVCOL_RANGE_JPEG)
        return true;
    switch (f->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    case AV_PIX_FMT_GRAY8:
    case AV_PIX_FMT_GRAY16BE:
    case AV_PIX_FMT_GRAY16LE:
        // Grey pictures of unknown range come from images: full range.
        return f->color_range != AVCOL_RANGE_MPEG;
    default:
        return false;
    }
}

bool isRgbFormat(int fmt)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(fmt));
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// Scaling contexts are kept for the whole process, not per thread: every play runs on a new
// decoding thread, and setting a context up (with the pages its tables touch) costs more than
// converting a few pictures. A context serves one conversion at a time: it is taken off the
// shelf for a conversion and put back after it.
struct Scaler
{
    SwsContext *ctx = nullptr;
    int srcW = 0, srcH = 0, srcFmt = -1, dstW = 0, dstH = 0, dstFmt = -1, flags = 0;
    // The colour settings last applied to ctx. They are left out of fits() because they can be
    // changed on an existing context; -1 makes the first use apply them.
    int srcRange = -1, dstRange = -1, colorspace = -1;
    bool fits(const Scaler &o) const
    {
        return srcW == o.srcW && srcH == o.srcH && srcFmt == o.srcFmt && dstW == o.dstW && dstH == o.dstH
               && dstFmt == o.dstFmt && flags == o.flags;
    }
};

class ScalerShelf
{
public:
    // A context set up for `want`'s geometry if one is free, else an empty one to set up.
    Scaler take(const Scaler &want)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Searched from the back, so the context used last is found first.
        for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
            if (it->fits(want)) {
                Scaler found = *it;
                // base() of a reverse iterator points one past its element, so it is advanced
                // first to erase the entry just found.
                m_free.erase(std::next(it).base());
                return found;
            }
        }
        // ctx is null here, which tells the caller to create a context.
        return want;
    }
    // Puts a context back as the newest entry. When eight are idle already, the ninth pushes out
    // the oldest, which is freed after the lock is released so that other threads need not wait
    // for it.
    void put(const Scaler &scaler)
    {
        SwsContext *evicted = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(scaler);
            if (m_free.size() > kKept) {
                evicted = m_free.front().ctx;
                m_free.erase(m_free.begin());
            }
        }
        sws_freeContext(evicted);
    }
    // Frees idle contexts only. One in use is not on the shelf, and it comes back through put()
    // when its conversion ends.
    void release()
    {
        std::vector<Scaler> idle;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            idle.swap(m_free);
        }
        for (const Scaler &s : idle)
            sws_freeContext(s.ctx);
    }

private:
    static constexpr size_t kKept = 8; // a few players and image conversions at once
    std::mutex m_mutex;
    std::vector<Scaler> m_free; // the most recently used last
};

// Never destroyed: conversions may still run on other threads while the process exits.
ScalerShelf &scalerShelf()
{
    static auto *shelf = new ScalerShelf;
    return *shelf;
}

// Converts src into planes owned by the caller, scaling when dw x dh differs from its size. False
// when no context can be made or no line was written. The context stays off the shelf during the
// work, so two threads cannot use it together.
bool scaleInto(const AVFrame *src, uint8_t *const dst[], const int dstStride[], AVPixelFormat dfmt,
               int dw, int dh, bool dstFull)
{
    const bool resize = dw != src->width || dh != src->height;
    Scaler want;
    want.srcW = src->width;
    want.srcH = src->height;
    want.srcFmt = src->format;
    want.dstW = dw;
    want.dstH = dh;
    want.dstFmt = dfmt;
    // Bicubic filtering costs more, so it is kept for real size changes. The flags are part of
    // what fits() compares, so the two kinds of context are not mixed up.
    want.flags = resize ? SWS_BICUBIC : SWS_POINT;
    Scaler s = scalerShelf().take(want);
    if (!s.ctx) {
        s.ctx = sws_getContext(src->width, src->height, AVPixelFormat(src->format), dw, dh, dfmt, want.flags,
                               nullptr, nullptr, nullptr);
        if (!s.ctx)
            return false;
    }
    const int srcRange = isFullRange(src) ? 1 : 0;
    const int dstRange = dstFull ? 1 : 0;
    const int cs = src->colorspace;
    // A recycled context still has the settings of its last picture. If that was full range and
    // this one is limited, srcRange goes from 1 to 0 and must be applied again, or the contrast
    // would be wrong.
    if (srcRange != s.srcRange || dstRange != s.dstRange || cs != s.colorspace) {
        const int *coefs = sws_getCoefficients(cs);
        // 0 leaves the brightness alone, and 1 << 16 is 1.0 in 16.16 fixed point, so contrast and
        // saturation stay neutral.
        sws_setColorspaceDetails(s.ctx, coefs, srcRange, coefs, dstRange, 0, 1 << 16, 1 << 16);
        s.srcRange = srcRange;
        s.dstRange = dstRange;
        s.colorspace = cs;
    }
    const int h = sws_scale(s.ctx, src->data, src->linesize, 0, src->height, dst, dstStride);
    scalerShelf().put(s);
    return h > 0;
}

// Converted frames of one geometry come one after another: their pixel buffers are recycled
// instead of being allocated (and their pages faulted in) for every frame. The pools are kept
// for the whole process, so that a new play (a new decoding thread) finds its buffers ready, but
// each keeps only a few idle buffers: a buffer given back beyond them (after a burst of frames
// held elsewhere) is freed, so the pool does not stay at its high-water mark.
class BufferPools
{
public:
    static constexpr size_t kKeptSizes = 4;
    static constexpr size_t kKeptIdle = 4; // per size: the frames of a player in flight

    // Returns a buffer of size bytes that goes to giveBack() when its last reference is dropped,
    // or null when memory runs out. A reused buffer still holds old pixels, so the caller must
    // overwrite it.
    AVBufferRef *get(int size)
    {
        uint8_t *data = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Pool &pool = poolOf(size);
            if (!pool.idle.empty()) {
                data = pool.idle.back();
                pool.idle.pop_back();
            }
        }
        // Allocated outside the lock, so a slow allocation does not hold up other threads.
        if (!data)
            data = static_cast<uint8_t *>(av_malloc(size_t(size)));
        if (!data)
            return nullptr;
        // The size itself travels in the opaque pointer: giveBack() needs it to find the pool, and
        // nothing has to be freed for it.
        AVBufferRef *ref = av_buffer_create(data, size_t(size), &BufferPools::giveBack,
                                            reinterpret_cast<void *>(intptr_t(size)), 0);
        // Without a reference giveBack() would never be called, so the memory is freed here.
        if (!ref)
            av_free(data);
        return ref;
    }

    // Frees the idle buffers of every size; returns their bytes.
    qint64 release()
    {
        std::vector<Pool> pools;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Takes the sizes away along with their buffers. A buffer still used by a frame is not
            // touched; when it returns and no pool of its size has been made since, giveBack()
            // frees it.
            pools.swap(m_pools);
        }
        qint64 bytes = 0;
        for (Pool &p : pools) {
            for (uint8_t *d : p.idle)
                av_free(d);
            bytes += qint64(p.size) * qint64(p.idle.size());
        }
        return bytes;
    }

private:
    struct Pool {
        int size;
        std::vector<uint8_t *> idle;
    };

    // The pool of `size`, made the most recently used; the least recently used size goes when
    // there are too many. Under m_mutex.
    Pool &poolOf(int size)
    {
        auto it = std::find_if(m_pools.begin(), m_pools.end(), [size](const Pool &p) { return p.size == size; });
        if (it == m_pools.end()) {
            // A fifth size pushes out the one at the front, the least recently used.
            if (m_pools.size() >= kKeptSizes) {
                for (uint8_t *d : m_pools.front().idle)
                    av_free(d);
                m_pools.erase(m_pools.begin());
            }
            m_pools.push_back(Pool{size, {}});
        } else if (it + 1 != m_pools.end()) {
            // Moves the pool to the back and keeps the order of the rest: with sizes A, B, C, D
            // and B asked for, the list becomes A, C, D, B.
            std::rotate(it, it + 1, m_pools.end());
        }
        // The reference holds only until m_pools changes, so it must not be used after the lock is
        // released.
        return m_pools.back();
    }

    static void giveBack(void *opaque, uint8_t *data);

    std::mutex m_mutex;
    std::vector<Pool> m_pools; // the most recently used last
};

BufferPools &bufferPools()
{
    static auto *pools = new BufferPools; // never destroyed, as the scalers
    return *pools;
}

// Runs on whichever thread drops the last reference. It looks for an existing pool but creates
// none and does not change their order, so a buffer whose size is gone is freed, as is one beyond
// the four idle ones.
void BufferPools::giveBack(void *opaque, uint8_t *data)
{
    const int size = int(reinterpret_cast<intptr_t>(opaque));
    BufferPools &pools = bufferPools();
    {
        std::lock_guard<std::mutex> lock(pools.m_mutex);
        for (Pool &p : pools.m_pools) {
            if (p.size == size) {
                if (p.idle.size() < kKeptIdle) {
                    p.idle.push_back(data);
                    return;
                }
                break;
            }
        }
    }
    av_free(data);
}

// A frame of w x h pixels of format fmt whose buffer comes from a pool.
AVFrame *pooledFrame(int w, int h, AVPixelFormat fmt)
{
    int linesize[4] = {0, 0, 0, 0};
    // The width is rounded up to 64 pixels first, then each line size to 64 bytes. YUV420P 64
    // pixels wide gives 64 for luma and 32 for chroma, which the second step raises to 64.
    if (av_image_fill_linesizes(linesize, fmt, FFALIGN(w, 64)) < 0)
        return nullptr;
    for (int &l : linesize)
        l = FFALIGN(l, 64);
    uint8_t *data[4] = {nullptr, nullptr, nullptr, nullptr};
    // With a null base this only computes the total: YUV420P at 1920x1080 needs 1920 * 1080 + 2 *
    // 960 * 540 = 3110400 bytes.
    const int size = av_image_fill_pointers(data, fmt, h, nullptr, linesize);
    if (size <= 0)
        return nullptr;
    AVFrame *f = av_frame_alloc();
    if (!f)
        return nullptr;
    // The 64 extra bytes leave room to move the start to an aligned address below.
    f->buf[0] = bufferPools().get(size + 64);
    if (!f->buf[0]) {
        av_frame_free(&f);
        return nullptr;
    }
    uint8_t *base = f->buf[0]->data;
    // Moves on to the next multiple of 64: an address 16 past one is moved by 48, and an aligned
    // one by 0.
    base += (64 - (reinterpret_cast<uintptr_t>(base) & 63)) & 63;
    av_image_fill_pointers(f->data, fmt, h, base, linesize);
    for (int i = 0; i < 4; ++i)
        f->linesize[i] = linesize[i];
    f->format = fmt;
    f->width = w;
    f->height = h;
    f->sample_aspect_ratio = AVRational{1, 1};
    return f;
}

// Called when the last reference to a wrapped image's buffer goes; until then the QImage keeps the
// pixels alive.
void releaseImage(void *opaque, uint8_t *)
{
    delete static_cast<QImage *>(opaque);
}

// A reference to the source cropped to roi (pixels); null when roi leaves nothing.
AVFrame *croppedRef(const AVFrame *src, const QRectF &roi)
{
    AVFrame *f = av_frame_alloc();
    if (!f || av_frame_ref(f, src) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    // An empty roi stands for the whole picture, not for an empty one.
    if (roi.isEmpty())
        return f;
    // Rounded outwards to whole pixels, then cut to the picture, so the crop values below cannot
    // go negative.
    const QRect r = roi.toAlignedRect().intersected(QRect(0, 0, src->width, src->height));
    if (r.isEmpty()) {
        av_frame_free(&f);
        return nullptr;
    }
    f->crop_left = size_t(r.x());
    f->crop_top = size_t(r.y());
    // QRect::right() is the last column inside, hence the - 1. In a picture 1920 wide, x = 100 and
    // width 200 give right() = 299 and a crop of 1620, which leaves 1920 - 100 - 1620 = 200.
    f->crop_right = size_t(src->width - r.right() - 1);
    f->crop_bottom = size_t(src->height - r.bottom() - 1);
    // Only moves the plane pointers and reduces the size. The flag accepts unaligned pointers, so
    // the left edge is not shifted for alignment. On failure av_frame_free() sets f to null, which
    // is then returned.
    if (av_frame_apply_cropping(f, AV_FRAME_CROP_UNALIGNED) < 0)
        av_frame_free(&f);
    return f;
}

} // namespace

VideoFrame::VideoFrame() : d(new VideoFramePrivate) {}

// Wraps the image's pixels without copying them when its format has a direct match, and converts
// it first otherwise. A null image or a failed step leaves the frame invalid.
VideoFrame::VideoFrame(const QImage &image) : d(new VideoFramePrivate)
{
    if (image.isNull())
        return;
    QImage img = image;
    // The matching FFmpeg formats hold straight alpha, so premultiplied pixels must be converted,
    // or translucent areas would get wrong colours.
    switch (img.format()) {
    case QImage::Format_ARGB32_Premultiplied:
        img = img.convertToFormat(QImage::Format_ARGB32);
        break;
    case QImage::Format_RGBA8888_Premultiplied:
        img = img.convertToFormat(QImage::Format_RGBA8888);
        break;
    default:
        if (VideoFormat::pixelFormatFromImageFormat(img.format()) == VideoFormat::Format_Invalid)
            img = img.convertToFormat(QImage::Format_ARGB32);
        break;
    }
    const VideoFormat fmt(img.format());
    if (!fmt.isValid() || img.isNull())
        return;
    // This copy shares its pixels with img and keeps them alive for the buffer. constBits() is
    // used because bits() would detach and copy them.
    auto *holder = new QImage(img);
    AVBufferRef *buf = av_buffer_create(const_cast<uint8_t *>(holder->constBits()),
                                        size_t(holder->sizeInBytes()), releaseImage, holder,
                                        AV_BUFFER_FLAG_READONLY);
    // Until the buffer exists the holder must be deleted by hand; afterwards dropping the buffer
    // does it through releaseImage(), as in the next failure path.
    if (!buf) {
        delete holder;
        return;
    }
    AVFrame *f = av_frame_alloc();
    if (!f) {
        av_buffer_unref(&buf);
        return;
    }
    f->format = fmt.pixelFormatFFmpeg();
    f->width = holder->width();
    f->height = holder->height();
    f->buf[0] = buf;
    f->data[0] = buf->data;
    f->linesize[0] = int(holder->bytesPerLine());
    f->color_range = AVCOL_RANGE_JPEG;
    f->sample_aspect_ratio = AVRational{1, 1};
    d->frame = f;
}

// Allocates the picture without filling it in. Bad arguments or a failed allocation leave it
// invalid.
VideoFrame::VideoFrame(int width, int height, const VideoFormat &format) : d(new VideoFramePrivate)
{
    if (width < 1 || height < 1 || !format.isValid())
        return;
    AVFrame *f = av_frame_alloc();
    if (!f)
        return;
    f->format = format.pixelFormatFFmpeg();
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = AVRational{1, 1};
    if (av_frame_get_buffer(f, 32) < 0) {
        av_frame_free(&f);
        return;
    }
    d->frame = f;
}

VideoFrame::VideoFrame(const VideoFrame &other) = default;
VideoFrame &VideoFrame::operator=(const VideoFrame &other) = default;
VideoFrame::~VideoFrame() = default;

// Takes a reference instead of copying pixels, so the caller may free its own AVFrame straight
// away.
VideoFrame VideoFrame::fromAVFrame(const AVFrame *frame, double timestamp)
{
    VideoFrame v;
    if (!frame || frame->width < 1 || frame->height < 1 || frame->format < 0)
        return v;
    AVFrame *f = av_frame_alloc();
    if (!f || av_frame_ref(f, frame) < 0) {
        av_frame_free(&f);
        return v;
    }
    v.d->frame = f;
    v.d->timestamp = timestamp;
    return v;
}

bool VideoFrame::isValid() const
{
    return d->frame && d->frame->data[0] && d->frame->width > 0 && d->frame->height > 0;
}

VideoFormat VideoFrame::format() const
{
    return d->frame ? VideoFormat(d->frame->format) : VideoFormat();
}

VideoFormat::PixelFormat VideoFrame::pixelFormat() const { return format().pixelFormat(); }

QImage::Format VideoFrame::imageFormat() const { return format().imageFormat(); }

int VideoFrame::width() const { return d->frame ? d->frame->width : 0; }

int VideoFrame::height() const { return d->frame ? d->frame->height : 0; }

QSize VideoFrame::size() const { return QSize(width(), height()); }

int VideoFrame::planeCount() const { return d->frame ? format().planeCount() : 0; }

int VideoFrame::bytesPerLine(int plane) const
{
    if (!d->frame || plane < 0 || plane >= AV_NUM_DATA_POINTERS)
        return 0;
    return d->frame->linesize[plane];
}

int VideoFrame::planeWidth(int plane) const
{
    const AVPixFmtDescriptor *desc = d->frame ? av_pix_fmt_desc_get(AVPixelFormat(d->frame->format)) : nullptr;
    if (!desc || plane < 0 || plane >= planeCount())
        return 0;
    const bool chroma = (plane == 1 || plane == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    // Chroma sizes are rounded up so that an odd last column keeps its colour: YUV420P 5 pixels
    // wide has 3 chroma samples per line. For NV12 the result counts UV pairs, not bytes.
    return chroma ? AV_CEIL_RSHIFT(d->frame->width, desc->log2_chroma_w) : d->frame->width;
}

int VideoFrame::planeHeight(int plane) const
{
    const AVPixFmtDescriptor *desc = d->frame ? av_pix_fmt_desc_get(AVPixelFormat(d->frame->format)) : nullptr;
    if (!desc || plane < 0 || plane >= planeCount())
        return 0;
    const bool chroma = (plane == 1 || plane == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    // Rounded up as the width is: with 1081 lines, YUV420P has 541 chroma lines, while YUV422P
    // keeps 1081.
    return chroma ? AV_CEIL_RSHIFT(d->frame->height, desc->log2_chroma_h) : d->frame->height;
}

const uchar *VideoFrame::constBits(int plane) const
{
    if (!d->frame || plane < 0 || plane >= AV_NUM_DATA_POINTERS)
        return nullptr;
    return d->frame->data[plane];
}

// The copy made for shared pixels moves them, so pointers fetched earlier from this frame must not
// be used after this call.
uchar *VideoFrame::bits(int plane)
{
    if (!d->frame || plane < 0 || plane >= AV_NUM_DATA_POINTERS)
        return nullptr;
    // Shared pixels (other frames, a decoder pool or a source image) are copied before writing.
    if (av_frame_make_writable(d->frame) < 0)
        return nullptr;
    return d->frame->data[plane];
}

double VideoFrame::timestamp() const { return d->timestamp; }

void VideoFrame::setTimestamp(double seconds) { d->timestamp = seconds; }

// Pictures that conversion takes as full range are reported as full even when untagged, such as
// grey ones. Untagged YUV is reported as unknown, although conversion treats it as limited.
VideoFrame::ColorRange VideoFrame::colorRange() const
{
    if (!d->frame)
        return ColorRange_Unknown;
    if (isFullRange(d->frame))
        return ColorRange_Full;
    return d->frame->color_range == AVCOL_RANGE_MPEG ? ColorRange_Limited : ColorRange_Unknown;
}

// Changes only the tag, not the pixels; later conversions read the samples accordingly.
void VideoFrame::setColorRange(ColorRange range)
{
    if (!d->frame)
        return;
    d->frame->color_range = range == ColorRange_Full ? AVCOL_RANGE_JPEG
                            : range == ColorRange_Limited ? AVCOL_RANGE_MPEG
                                                          : AVCOL_RANGE_UNSPECIFIED;
}

double VideoFrame::sampleAspectRatio() const
{
    if (!d->frame || d->frame->sample_aspect_ratio.num <= 0 || d->frame->sample_aspect_ratio.den <= 0)
        return 1.0;
    return av_q2d(d->frame->sample_aspect_ratio);
}

QVariant VideoFrame::metaData(const QString &key) const { return d->meta.value(key); }

void VideoFrame::setMetaData(const QString &key, const QVariant &value) { d->meta.insert(key, value); }

VideoFrame VideoFrame::to(VideoFormat::PixelFormat format, const QSize &dstSize, const QRectF &roi) const
{
    return to(VideoFormat(format), dstSize, roi);
}

// Crops to roi, scales to dstSize and converts to fmt in one pass. An empty roi means the whole
// picture, and an empty dstSize keeps the size of the cropped area.
VideoFrame VideoFrame::to(const VideoFormat &fmt, const QSize &dstSize, const QRectF &roi) const
{
    if (!isValid() || !fmt.isValid())
        return VideoFrame();
    const bool fullRect = roi.isEmpty() || roi.toAlignedRect() == QRect(0, 0, width(), height());
    if (fullRect && fmt == format() && (dstSize.isEmpty() || dstSize == size()))
        return *this; // nothing to do: share
    // roi is in pixels of this frame. One lying wholly outside gives null, and so an invalid
    // result.
    AVFrame *src = croppedRef(d->frame, fullRect ? QRectF() : roi);
    if (!src)
        return VideoFrame();
    const int dw = dstSize.isEmpty() ? src->width : dstSize.width();
    const int dh = dstSize.isEmpty() ? src->height : dstSize.height();
    VideoFrame out;
    out.d->frame = pooledFrame(dw, dh, AVPixelFormat(fmt.pixelFormatFFmpeg()));
    if (!out.isValid()) {
        av_frame_free(&src);
        return VideoFrame();
    }
    // RGB is written in full range. A YUV target follows the source, so limited video stays
    // limited and its levels are not stretched.
    const bool dstFull = isRgbFormat(fmt.pixelFormatFFmpeg()) || isFullRange(src);
    AVFrame *o = out.d->frame;
    const bool ok = scaleInto(src, o->data, o->linesize, AVPixelFormat(o->format), dw, dh, dstFull);
    av_frame_free(&src);
    if (!ok)
        return VideoFrame();
    // The new frame has no colour tags yet. A later conversion reads them to choose range and
    // matrix, so they must describe what was just written.
    o->color_range = dstFull ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    o->colorspace = d->frame->colorspace;
    o->sample_aspect_ratio = d->frame->sample_aspect_ratio;
    o->pts = d->frame->pts;
    out.d->timestamp = d->timestamp;
    out.d->meta = d->meta;
    return out;
}

QImage VideoFrame::toImage(QImage::Format format, const QSize &dstSize, const QRectF &roi) const
{
    if (!isValid())
        return QImage();
    const VideoFormat::PixelFormat pf = VideoFormat::pixelFormatFromImageFormat(format);
    // swscale writes straight alpha, so premultiplied formats, and those without a match, are
    // first rendered as ARGB32 and converted by Qt at the end.
    const bool direct = pf != VideoFormat::Format_Invalid
                        && format != QImage::Format_ARGB32_Premultiplied
                        && format != QImage::Format_RGBA8888_Premultiplied;
    const QImage::Format target = direct ? format : QImage::Format_ARGB32;
    const bool fullRect = roi.isEmpty() || roi.toAlignedRect() == QRect(0, 0, width(), height());
    AVFrame *src = croppedRef(d->frame, fullRect ? QRectF() : roi);
    if (!src)
        return QImage();
    const int dw = dstSize.isEmpty() ? src->width : dstSize.width();
    const int dh = dstSize.isEmpty() ? src->height : dstSize.height();
    QImage img(dw, dh, target);
    bool ok = !img.isNull();
    if (ok) {
        // The target formats used here are packed, so one plane and one stride are enough.
        uint8_t *dst[4] = {img.bits(), nullptr, nullptr, nullptr};
        const int stride[4] = {int(img.bytesPerLine()), 0, 0, 0};
        const AVPixelFormat dfmt = AVPixelFormat(VideoFormat::pixelFormatToFFmpeg(
            VideoFormat::pixelFormatFromImageFormat(target)));
        // Writes straight into the image's memory. The last argument asks for full range, which is
        // how image samples are read.
        ok = scaleInto(src, dst, stride, dfmt, dw, dh, true);
    }
    av_frame_free(&src);
    if (!ok)
        return QImage();
    return direct ? img : img.convertToFormat(format);
}

// A deep copy with a buffer of its own, whereas copying a VideoFrame shares the pixels.
VideoFrame VideoFrame::clone() const
{
    if (!isValid())
        return VideoFrame();
    VideoFrame out(width(), height(), format());
    if (!out.isValid())
        return VideoFrame();
    AVFrame *o = out.d->frame;
    if (av_frame_copy(o, d->frame) < 0 || av_frame_copy_props(o, d->frame) < 0)
        return VideoFrame();
    o->color_range = d->frame->color_range;
    o->colorspace = d->frame->colorspace;
    o->sample_aspect_ratio = d->frame->sample_aspect_ratio;
    out.d->timestamp = d->timestamp;
    out.d->meta = d->meta;
    return out;
}

// The frame still belongs to this object, so a user who needs it longer must take a reference.
// Null for an invalid picture.
const AVFrame *VideoFrame::avFrame() const { return isValid() ? d->frame : nullptr; }

// Returns the bytes of the idle pixel buffers alone; the scaling contexts are freed too but not
// counted. Running conversions are not disturbed, as what they use is not in the stores.
qint64 VideoFrame::releaseIdleBuffers()
{
    scalerShelf().release();
    return bufferPools().release();
}

} // namespace QtAV
