/*
 * Connects a capture device to a QML player item and the AVPlayer behind it. Setting the item
 * looks up the player, setting the device looks up its interface, and play() then passes the
 * source, the filter and the input options on before starting both. The option hash lives as long
 * as the item, so values from one play() are the starting point of the next. Since item, player
 * and device are weak pointers, the methods check them again at each call.
 */
#include "QGrabberController.h"

#include <QDebug>
#include <QIODevice>
#include <QUrl>
#include <QtAV/AVPlayer.h>

using QtAV::AVPlayer;

namespace {
// Scales to a width of 4/3 of the input height and marks the pixels square: 720x576 becomes
// 768x576.
const char *const kForce43Graph = "scale=w=4/3*ih:ih:out_range=pc,setsar=1";
}

QGrabberController::QGrabberController(QObject *parent) : QObject(parent) {}

QGrabberController::~QGrabberController() = default;

AVPlayer *QGrabberController::avPlayer() const
{
    // Needs the item as well as the player: once the item is deleted the result is null, even if
    // the player still exists.
    return m_mediaPlayer ? qobject_cast<AVPlayer *>(m_player.data()) : nullptr;
}

void QGrabberController::setMediaPlayer(QObject *item)
{
    m_mediaPlayer = item;
    m_player = item ? qobject_cast<AVPlayer *>(item->property("mediaObject").value<QObject *>()) : nullptr;
    // Options collected for the former item must not reach the new one's player.
    m_options.clear();
}

void QGrabberController::setDevice(QObject *object)
{
    // Null is ignored, so the device set before stays in use.
    if (!object)
        return;
    // Looks the interface up by its id, which a device class announces with Q_INTERFACES; an
    // object of another kind gives null and so clears the device.
    m_device = static_cast<GrabberDevice *>(object->qt_metacast(GrabberDevice_iid));
    m_ioDevice = m_device ? m_device->getIODevice() : nullptr;
}

void QGrabberController::setFrameRate(double rate)
{
    m_frameRate = rate;
    // A negative rate means none is requested: it is stored, but the options are left as they are.
    if (AVPlayer *p = avPlayer(); p && rate >= 0) {
        m_options[QStringLiteral("framerate")] = rate;
        p->setOptionsForFormat(m_options);
    }
    emit frameRateChanged();
}

void QGrabberController::play()
{
    if (!m_device) {
        qDebug() << "QGrabberController: device is not set";
        return;
    }
    AVPlayer *p = avPlayer();
    if (!p) {
        qDebug() << "QGrabberController: player is not set";
        return;
    }
    if (m_ioDevice) {
        // The player layer reads only FFmpeg inputs; no device of this platform has its own stream.
        qWarning() << "QGrabberController: devices read through an I/O device are not supported";
        return;
    }
    const QString source = m_device->source();
    // A V4L2 source begins with "avdevice:video4linux2:" and so keeps the player's own buffer
    // setting.
    if (source.startsWith(QLatin1String("avdevice:avfoundation")))
        p->setBufferValue(15);
    if (m_device->force43ratio()) {
        if (QObject *filter = m_mediaPlayer->property("videoFilter").value<QObject *>())
            filter->setProperty("options", QString::fromLatin1(kForce43Graph));
    }
    m_mediaPlayer->setProperty("source", QUrl(source));
    if (m_frameRate >= 0)
        m_options[QStringLiteral("framerate")] = m_frameRate;
    // The device writes after the controller's rate, so for a shared key its value wins: with 25
    // here and 30 in a V4L2 device, the player gets "30".
    m_device->setOptionsForDevice(m_options);
    p->setOptionsForFormat(m_options);
    m_device->play();
    // The item is known only as a QObject, so its method is called by name, and directly, so that
    // it has run when this returns.
    QMetaObject::invokeMethod(m_mediaPlayer.data(), "play", Qt::DirectConnection);
}

void QGrabberController::pause()
{
    if (m_device)
        m_device->pause();
    if (m_mediaPlayer)
        QMetaObject::invokeMethod(m_mediaPlayer.data(), "pause", Qt::DirectConnection);
}

void QGrabberController::stop()
{
    // The player stops reading before the device is stopped, and the source is emptied last;
    // play() sets it again.
    if (m_mediaPlayer)
        QMetaObject::invokeMethod(m_mediaPlayer.data(), "stop", Qt::DirectConnection);
    if (m_device)
        m_device->stop();
    if (AVPlayer *p = avPlayer())
        p->setPosition(0);
    if (m_mediaPlayer)
        m_mediaPlayer->setProperty("source", QUrl());
}
