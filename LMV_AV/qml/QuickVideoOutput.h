/*
 * Declares an item that is both a painted Qt Quick item and a frame receiver, and so is used from
 * two sides. The player's decoding thread touches only the stored frame, behind the mutex; the
 * source, the layout settings and the frame size belong to the GUI thread. A queued call to
 * onFrameArrived() joins the two.
 */
#pragma once

#include <mutex>
#include <QPointer>
#include <QQuickPaintedItem>

#include "QtAV/VideoRenderer.h"

namespace QtAV {

// "VideoOutput" of module "QtAV": draws the frames of its source player (a QML player item or an
// AVPlayer). Frames arrive on the decoding thread and are painted on the GUI thread.
class QuickVideoOutput : public QQuickPaintedItem, public VideoRenderer
{
    Q_OBJECT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(int orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(bool opengl READ isOpenGL WRITE setOpenGL NOTIFY openglChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
    Q_PROPERTY(QRectF contentRect READ contentRect NOTIFY contentRectChanged)
public:
    enum FillMode { Stretch, PreserveAspectFit, PreserveAspectCrop };
    Q_ENUM(FillMode)

    explicit QuickVideoOutput(QQuickItem *parent = nullptr);
    ~QuickVideoOutput() override;

    VideoRendererId id() const override;

    QObject *source() const { return m_source.data(); }
    void setSource(QObject *source);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    // Degrees counter-clockwise, applied only while drawing; contentRect does not take it into
    // account.
    int orientation() const { return m_orientation; }
    void setOrientation(int degrees);
    bool isOpenGL() const { return m_opengl; }
    void setOpenGL(bool on);
    QSize frameSize() const;
    QRectF contentRect() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void fillModeChanged();
    void orientationChanged();
    void openglChanged();
    void frameSizeChanged();
    void contentRectChanged();

protected:
    bool receiveFrame(const VideoFrame &frame) override;

private:
    // Invokable because receiveFrame() calls it by name; a new name or parameter type has to be
    // changed there too.
    Q_INVOKABLE void onFrameArrived(QSize size);

    // Not owned; reads as null once the source object is deleted.
    QPointer<QObject> m_source;
    FillMode m_fillMode = PreserveAspectFit;
    int m_orientation = 0;
    bool m_opengl = false;
    mutable std::mutex m_mutex;
    VideoFrame m_frame;   // under m_mutex
    QSize m_frameSize;    // GUI thread
};

} // namespace QtAV
