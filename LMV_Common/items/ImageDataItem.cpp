#include "ImageDataItem.h"

#include <QImageReader>
#include <QMetaObject>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QThread>
#include <QUrl>
#include <QtAV/VideoFrame.h>

#include <atomic>

namespace {
QImage imageOf(const QVariant &v)
{
    return v.userType() == QMetaType::QImage ? v.value<QImage>() : QImage();
}

// A null image has no size, so a change between null and non-null always counts.
QSize sizeOf(const QImage &image)
{
    return image.isNull() ? QSize() : image.size();
}
} // namespace

void VideoFrameSink::show(const QtAV::VideoFrame &frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_item)
        m_item->setFrame(frame);
}

void VideoFrameSink::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_item = nullptr;
}

ImageDataItem::ImageDataItem(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_image(QVariant::fromValue(QImage())),
      m_sink(std::make_shared<VideoFrameSink>(this))
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
}

ImageDataItem::~ImageDataItem()
{
    // A player's thread may be inside show(): it finishes before this item goes.
    m_sink->detach();
}

QImage ImageDataItem::frameImage(const QtAV::VideoFrame &frame)
{
    if (!frame.isValid())
        return QImage();
    if (frame.pixelFormat() != QtAV::VideoFormat::Format_ARGB32)
        return frame.toImage(QImage::Format_RGB32, QSize(), QRectF());
    // Decoded video is opaque: its 0xAARRGGBB words read as RGB32, which draws without blending.
    auto *held = new QtAV::VideoFrame(frame);
    return QImage(held->constBits(0), held->width(), held->height(), held->bytesPerLine(0), QImage::Format_RGB32,
                  [](void *f) { delete static_cast<QtAV::VideoFrame *>(f); }, held);
}

void ImageDataItem::setFrame(const QtAV::VideoFrame &frame)
{
    setImage(QVariant::fromValue(frameImage(frame)));
}

QVariant ImageDataItem::image() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

QSize ImageDataItem::resolution() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return sizeOf(imageOf(m_image));
}

void ImageDataItem::setImage(const QVariant &image)
{
    if (QThread::currentThread() != thread()) {
        // A player's thread: the GUI thread applies the newest frame when it gets to it, so a
        // slow screen skips frames instead of queueing them. Where the window shows frames as
        // they are drawn here, the frame is drawn so on this thread, and the GUI thread only
        // copies it onto the window.
        Placement at;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            at = m_placement;
        }
        const QImage frame = imageOf(image);
        QImage drawn;
        if (!frame.isNull() && frame.size() == at.imageSize) {
            std::lock_guard<std::mutex> spares(m_spareMutex);
            drawn = drawnAt(frame, at, takeSpareDrawn());
            m_spareDrawn[m_nextSpare] = drawn;
            m_nextSpare = (m_nextSpare + 1) % 3;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = image;
        m_pendingDrawn = drawn;
        m_pendingDrawnAt = at;
        if (!m_pendingPosted) {
            m_pendingPosted = true;
            postApplyPending();
        }
        return;
    }
    applyImage(image, QImage(), Placement());
}

namespace {
// Queues a call to the item's thread (Qt grows that thread's event list here, under its own lock).
Q_NEVER_INLINE void queueCall(ImageDataItem *item, void (ImageDataItem::*call)())
{
    QMetaObject::invokeMethod(item, call, Qt::QueuedConnection);
}
} // namespace

Q_NEVER_INLINE void ImageDataItem::postApplyPending()
{
    // Through a function of its own, called here: the race detector names this one in what Qt does
    // while posting (tests/items/tsan.supp), and nothing else of the item.
    queueCall(this, &ImageDataItem::applyPending);
}

void ImageDataItem::applyPending()
{
    QVariant frame;
    QImage drawn;
    Placement drawnAt;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frame = m_pending;
        drawn = m_pendingDrawn;
        drawnAt = m_pendingDrawnAt;
        m_pending = QVariant();
        m_pendingDrawn = QImage();
        m_pendingPosted = false;
    }
    applyImage(frame, drawn, drawnAt);
}

void ImageDataItem::applyImage(const QVariant &image, const QImage &drawn, const Placement &drawnAt)
{
    const QImage newImage = imageOf(image);
    QSize oldSize;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        oldSize = sizeOf(imageOf(m_image));
        m_image = newImage.isNull() ? QVariant::fromValue(QImage()) : image;
        m_drawn = newImage.isNull() ? QImage() : drawn;
        m_drawnAt = drawnAt;
    }
    emit imageChanged();
    if (sizeOf(newImage) != oldSize)
        emit resolutionChanged();
    update();
}

QVariant ImageDataItem::getImage(bool bPreview)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!bPreview)
        return m_image;
    const QImage image = imageOf(m_image);
    if (image.isNull())
        return QVariant::fromValue(QImage());
    return QVariant::fromValue(image.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void ImageDataItem::loadImage(const QString &path)
{
    QString file = path;
    if (path.startsWith(QLatin1String("file://"))) {
        const QUrl url(path);
        if (!url.isValid() || !url.isLocalFile())
            return;
        file = url.toLocalFile();
    }
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    setImage(QVariant::fromValue(reader.read()));
}

bool ImageDataItem::placement(const QSize &imageSize, QRectF *target, QRectF *source) const
{
    const double w = width();
    const double h = height();
    if (static_cast<int>(w) == 0 || static_cast<int>(h) == 0 || imageSize.width() == 0 || imageSize.height() == 0)
        return false;
    double left, right, top, bottom;
    *source = m_zoom.visibleSourceRect(w, h, imageSize.width(), imageSize.height(), left, right, top, bottom);
    *target = QRectF(left, top, w - (left + right), h - (top + bottom));
    return !source->isEmpty() && !target->isEmpty();
}

void ImageDataItem::paint(QPainter *painter)
{
    const QImage image = imageOf(this->image());
    QRectF target, source;
    if (image.isNull() || !placement(image.size(), &target, &source))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawImage(target, image, source);
}

void ImageDataItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Hidden, or on another window: no frames drawn ahead for a place that may not show them. The
    // next paint of the picture sets the place again.
    if ((change == ItemVisibleHasChanged && !value.boolValue) || change == ItemSceneChange) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_placement = Placement();
    }
    QQuickPaintedItem::itemChange(change, value);
}

QImage ImageDataItem::takeSpareDrawn()
{
    for (QImage &spare : m_spareDrawn) {
        // Held here only: no window, texture or pending hand-over shows it any more.
        if (!spare.isNull() && spare.isDetached()) {
            // The GUI thread lets go of a drawn image after its last read of it, by dropping its
            // reference (an ordered decrement inside Qt); QImage::isDetached() reads the count
            // relaxed, so the frame drawn into it next is ordered after those reads here. (The
            // race detector does not model fences; it sees neither side: both are inside Qt.)
#if !defined(__SANITIZE_THREAD__)
            std::atomic_thread_fence(std::memory_order_acquire);
#endif
            QImage taken;
            taken.swap(spare);
            return taken;
        }
    }
    return QImage();
}

QImage ImageDataItem::drawnAt(const QImage &image, const Placement &at, QImage reuse)
{
    if (at.pixels.isEmpty())
        return QImage();
    // As the window's painter draws the frame where it lands: the same pixels, whichever thread.
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out = reuse.size() == at.pixels.size() && reuse.format() == format && reuse.isDetached()
        ? std::move(reuse) : QImage(at.pixels.size(), format);
    if (image.hasAlphaChannel())
        out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, at.smooth);
    p.translate(-at.pixels.topLeft());
    p.scale(at.pixelRatio, at.pixelRatio);
    p.translate(at.origin);
    p.drawImage(at.target, image, at.source);
    return out;
}

QSGNode *ImageDataItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    QQuickWindow *w = window();
    const bool software = w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    auto *frameNode = dynamic_cast<QSGImageNode *>(oldNode);
    if (!software) {
        if (frameNode) {
            delete frameNode;
            oldNode = nullptr;
        }
        return QQuickPaintedItem::updatePaintNode(oldNode, data);
    }
    // The software scene graph draws the frame straight onto the window where it lands, and only
    // where the window changed: no item-sized image is filled, painted and then copied again at
    // every frame. A frame a player's thread drew already at that place is copied as it is.
    if (oldNode && !frameNode)
        delete oldNode;
    QImage image, drawn;
    Placement drawnAt;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        image = imageOf(m_image);
        drawn = m_drawn;
        drawnAt = m_drawnAt;
    }
    Placement at;
    if (!image.isNull() && placement(image.size(), &at.target, &at.source)) {
        at.imageSize = image.size();
        at.smooth = smooth();
        at.pixelRatio = w->effectiveDevicePixelRatio();
        at.origin = mapToScene(QPointF(0, 0));
        // Without antialiasing the window's painter fills the target's rounded rectangle, in the
        // window's own pixels.
        const QRectF device((at.origin + at.target.topLeft()) * at.pixelRatio, at.target.size() * at.pixelRatio);
        at.pixels = QRect(QPoint(qRound(device.left()), qRound(device.top())),
                          QPoint(qRound(device.right()) - 1, qRound(device.bottom()) - 1));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_placement = at;
    }
    if (at.pixels.isEmpty()) {
        delete frameNode;
        return nullptr;
    }
    if (!frameNode) {
        frameNode = w->createImageNode();
        frameNode->setOwnsTexture(true);
        m_shownImageKey = 0;
    }
    const bool ready = !drawn.isNull() && drawnAt == at;
    const QImage &shown = ready ? drawn : image;
    if (!frameNode->texture() || shown.cacheKey() != m_shownImageKey) {
        // Opaque frames (RGB32) are shared with the texture, not converted.
        frameNode->setTexture(w->createTextureFromImage(shown));
        m_shownImageKey = shown.cacheKey();
    }
    if (ready) {
        frameNode->setFiltering(QSGTexture::Nearest);
        const QRectF pixels(at.pixels);
        frameNode->setRect(QRectF(pixels.topLeft() / at.pixelRatio - at.origin, pixels.size() / at.pixelRatio));
        frameNode->setSourceRect(QRectF(QPointF(0, 0), QSizeF(drawn.size())));
    } else {
        frameNode->setFiltering(at.smooth ? QSGTexture::Linear : QSGTexture::Nearest);
        frameNode->setRect(at.target);
        frameNode->setSourceRect(at.source);
    }
    return frameNode;
}
