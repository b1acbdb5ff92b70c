/*
 * Shows a player's frames in a Qt Quick item. setSource() finds the AVPlayer behind the given
 * object and registers this item as a renderer. The player then calls receiveFrame() on its
 * decoding thread, which stores the frame under the mutex and queues onFrameArrived(); that
 * updates the size and asks for a repaint, and paint() draws the stored frame into contentRect().
 * Only the latest frame is kept, so frames that come faster than repaints are replaced undrawn.
 */
#include "QuickVideoOutput.h"

#include <mutex>
#include <QPainter>

#include "QtAV/AVPlayer.h"
#include "QmlAVPlayer.h"

namespace QtAV {

namespace {
constexpr VideoRendererId kQuickVideoOutputId = 0x51564f31; // "QVO1"

// Accepts a QML player, a bare AVPlayer, or another object whose mediaObject property holds an
// AVPlayer. Null, or an object without such a property, gives null.
AVPlayer *playerOf(QObject *source)
{
    if (auto *item = qobject_cast<QmlAVPlayer *>(source))
        return item->player();
    if (auto *player = qobject_cast<AVPlayer *>(source))
        return player;
    if (source)
        return qobject_cast<AVPlayer *>(source->property("mediaObject").value<QObject *>());
    return nullptr;
}
} // namespace

QuickVideoOutput::QuickVideoOutput(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, true);
}

QuickVideoOutput::~QuickVideoOutput()
{
    // Stop receiving before this object is torn down.
    if (AVPlayer *p = player())
        p->removeVideoRenderer(this);
}

VideoRendererId QuickVideoOutput::id() const { return kQuickVideoOutputId; }

void QuickVideoOutput::setSource(QObject *source)
{
    if (source == m_source)
        return;
    // player() is the link the old player set on this renderer, so detaching does not depend on
    // the old source object still existing.
    if (AVPlayer *p = player())
        p->removeVideoRenderer(this);
    m_source = source;
    if (AVPlayer *p = playerOf(source))
        p->addVideoRenderer(this);
    emit sourceChanged();
}

void QuickVideoOutput::setFillMode(FillMode mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    emit fillModeChanged();
    emit contentRectChanged();
    update();
}

void QuickVideoOutput::setOrientation(int degrees)
{
    if (degrees == m_orientation)
        return;
    m_orientation = degrees;
    emit orientationChanged();
    update();
}

void QuickVideoOutput::setOpenGL(bool on)
{
    if (on == m_opengl)
        return;
    m_opengl = on; // painting is done with QPainter either way
    emit openglChanged();
}

QSize QuickVideoOutput::frameSize() const { return m_frameSize; }

// For a 200x100 frame in a 400x400 item, PreserveAspectFit gives 400x200 at (0, 100) and
// PreserveAspectCrop gives 800x400 at (-200, 0), reaching past the item on both sides. Before the
// first frame it is the whole item.
QRectF QuickVideoOutput::contentRect() const
{
    const QRectF area(0, 0, width(), height());
    if (m_frameSize.isEmpty() || m_fillMode == Stretch)
        return area;
    QSizeF s = QSizeF(m_frameSize).scaled(area.size(), m_fillMode == PreserveAspectFit
                                                          ? Qt::KeepAspectRatio
                                                          : Qt::KeepAspectRatioByExpanding);
    return QRectF(QPointF((area.width() - s.width()) / 2, (area.height() - s.height()) / 2), s);
}

bool QuickVideoOutput::receiveFrame(const VideoFrame &frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = frame;
    }
    // The size travels with the call because m_frameSize belongs to the GUI thread and must not be
    // written here.
    QMetaObject::invokeMethod(this, "onFrameArrived", Qt::QueuedConnection, Q_ARG(QSize, frame.size()));
    return true;
}

void QuickVideoOutput::onFrameArrived(QSize size)
{
    if (size != m_frameSize) {
        m_frameSize = size;
        emit frameSizeChanged();
        emit contentRectChanged();
    }
    update();
}

void QuickVideoOutput::paint(QPainter *painter)
{
    // The copy shares its pixels, so the lock is held briefly and the slow conversion below does
    // not hold up the decoding thread.
    VideoFrame frame;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frame = m_frame;
    }
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage(QImage::Format_RGB32);
    if (image.isNull())
        return;
    const QRectF target = contentRect();
    painter->save();
    // QPainter turns clockwise for positive angles, so the minus makes 90 a counter-clockwise
    // quarter turn. The two translations keep the centre of the target in place.
    if (m_orientation % 360 != 0) {
        painter->translate(target.center());
        painter->rotate(-m_orientation);
        painter->translate(-target.center());
    }
    painter->drawImage(target, image);
    painter->restore();
}

} // namespace QtAV
