#pragma once

#include "ZoomTransform.h"
#include "lmvglobal.h"

#include <QImage>
#include <QPointF>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QSize>
#include <QVariant>

#include <memory>
#include <mutex>

namespace QtAV {
class VideoFrame;
}

class ImageDataItem;

// What a player's thread holds to show frames in an item that may be destroyed meanwhile: the
// item detaches itself when it goes, after which frames are dropped.
class LMV_COMMON_EXPORT VideoFrameSink
{
public:
    explicit VideoFrameSink(ImageDataItem *item) : m_item(item) {}
    void show(const QtAV::VideoFrame &frame);
    void detach();

private:
    std::mutex m_mutex;
    ImageDataItem *m_item; // under m_mutex
};

// Shows one still image or the current video frame, letter-boxed into the item and optionally
// zoomed about a centre. Frames may be set from a player's thread: they are handed to the GUI
// thread, where only the newest one not yet shown is kept.
class LMV_COMMON_EXPORT ImageDataItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QSize resolution READ resolution NOTIFY resolutionChanged)
    Q_PROPERTY(QPointF zoomCenter READ zoomCenter WRITE setZoomCenter)
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor)
    Q_PROPERTY(double scaleFactor READ scaleFactor WRITE setScaleFactor)

public:
    explicit ImageDataItem(QQuickItem *parent = nullptr);
    ~ImageDataItem() override;

    QVariant image() const;
    // Any variant that is not a non-null image clears the picture.
    void setImage(const QVariant &image);
    // A video frame, from any thread. A 32-bit ARGB frame is shown without copying its pixels (as
    // an opaque RGB32 image that holds the frame until the next one replaces it); other formats
    // are converted. An invalid frame clears the picture.
    void setFrame(const QtAV::VideoFrame &frame);
    // The sink through which a player's thread hands frames to this item.
    std::shared_ptr<VideoFrameSink> frameSink() const { return m_sink; }
    // The picture of a frame as setFrame shows it.
    static QImage frameImage(const QtAV::VideoFrame &frame);
    QSize resolution() const;

    QPointF zoomCenter() const { return m_zoom.center; }
    void setZoomCenter(const QPointF &center) { m_zoom.center = center; update(); }
    double zoomFactor() const { return m_zoom.zoomFactor; }
    void setZoomFactor(double factor) { m_zoom.zoomFactor = factor; update(); }
    double scaleFactor() const { return m_zoom.scaleFactor; }
    void setScaleFactor(double factor) { m_zoom.scaleFactor = factor; update(); }

    // The image, or with bPreview a copy that fits in 100 x 100 pixels.
    Q_INVOKABLE QVariant getImage(bool bPreview = false);
    // A path or a "file://" URL; an unreadable file clears the picture.
    Q_INVOKABLE void loadImage(const QString &path);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();
    void resolutionChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Where the software scene graph shows an image of a size, and the image drawn so, ready to
    // be copied onto the window: a player's thread draws each frame so as it hands it over.
    struct Placement {
        QSize imageSize;
        QRectF target, source;
        // The window pixels the drawn frame covers: window coordinates times the window's pixel
        // ratio (above 1 on a screen the program scales up), where the item's origin is `origin`.
        QRect pixels;
        QPointF origin;
        qreal pixelRatio = 1;
        bool smooth = true;
        bool operator==(const Placement &o) const
        {
            return imageSize == o.imageSize && target == o.target && source == o.source && pixels == o.pixels
                && origin == o.origin && pixelRatio == o.pixelRatio && smooth == o.smooth;
        }
    };
    // Draws into `reuse` when it has the size and format and nothing else holds it, else into a
    // new image.
    static QImage drawnAt(const QImage &image, const Placement &at, QImage reuse = QImage());
    // An image the player's thread drew before that nothing holds any more (the window shows a
    // newer one), or a null image: a frame is drawn into it instead of a new 1-8 MB image per frame.
    QImage takeSpareDrawn();

    // Where the image lands in the item and which part of it shows; false when nothing shows.
    bool placement(const QSize &imageSize, QRectF *target, QRectF *source) const;
    void applyImage(const QVariant &image, const QImage &drawn, const Placement &drawnAt);
    void applyPending();
    // Queues applyPending on the GUI thread (from a player's thread, under m_mutex).
    void postApplyPending();

    QVariant m_image;
    // A plain std::mutex, which the race detector sees (a contended QMutex it does not).
    mutable std::mutex m_mutex; // guards m_image, m_pending, m_pendingPosted, m_placement and the drawn frames
    Placement m_placement;          // as the window shows frames now (empty: frames are not drawn ahead)
    QImage m_drawn, m_pendingDrawn; // m_image and m_pending drawn ahead, at m_drawnAt and m_pendingDrawnAt
    Placement m_drawnAt, m_pendingDrawnAt;
    ZoomTransform m_zoom;
    QVariant m_pending;     // newest frame from another thread, not yet applied
    bool m_pendingPosted = false;
    // The last frames drawn on a player's thread, each to be drawn into again once nothing else
    // holds it (only the thread that draws frames touches them).
    std::mutex m_spareMutex;
    QImage m_spareDrawn[3];
    int m_nextSpare = 0;
    std::shared_ptr<VideoFrameSink> m_sink;
    qint64 m_shownImageKey = 0; // the image the software scene graph's node shows
};
