#pragma once

#include "ZoomTransform.h"
#include "lmvglobal.h"

#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QSize>
#include <QVariant>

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

    QVariant image() const;
    // Any variant that is not a non-null image clears the picture.
    void setImage(const QVariant &image);
    QSize resolution() const;

    QPointF zoomCenter() const { return m_zoom.center; }
    void setZoomCenter(const QPointF &center) { m_zoom.center = center; }
    double zoomFactor() const { return m_zoom.zoomFactor; }
    void setZoomFactor(double factor) { m_zoom.zoomFactor = factor; }
    double scaleFactor() const { return m_zoom.scaleFactor; }
    void setScaleFactor(double factor) { m_zoom.scaleFactor = factor; }

    // The image, or with bPreview a copy that fits in 100 x 100 pixels.
    Q_INVOKABLE QVariant getImage(bool bPreview = false);
    // A path or a "file://" URL; an unreadable file clears the picture.
    Q_INVOKABLE void loadImage(const QString &path);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();
    void resolutionChanged();

private:
    void applyImage(const QVariant &image);
    void applyPending();

    QVariant m_image;
    mutable QMutex m_mutex; // guards m_image, m_pending and m_pendingPosted
    ZoomTransform m_zoom;
    QVariant m_pending;     // newest frame from another thread, not yet applied
    bool m_pendingPosted = false;
};
