#pragma once

#include "GrabberDevice.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantHash>

namespace QtAV {
class AVPlayer;
}

// Plays a capture device of the catalogue in a QML player item ("GrabberController"): the
// item gets the device's source and the player the device's size and rate options.
// The item and the device are watched: either may be deleted while this controller holds it.
class LMV_FRAMEGRABBER_EXPORT QGrabberController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *mediaPlayer READ mediaPlayer WRITE setMediaPlayer)
    Q_PROPERTY(QObject *device READ device WRITE setDevice)
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)

public:
    explicit QGrabberController(QObject *parent = nullptr);
    ~QGrabberController() override;

    void classBegin() override {}
    void componentComplete() override {}

    QObject *mediaPlayer() const { return m_mediaPlayer.data(); }
    void setMediaPlayer(QObject *item);
    QObject *device() const { return m_device.data(); }
    void setDevice(QObject *object);
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double rate);

    // The input options given to the player at the last play().
    QVariantHash options() const { return m_options; }

public slots:
    void play();
    void stop();
    void pause();

signals:
    void frameRateChanged();

private:
    QtAV::AVPlayer *avPlayer() const;

    QPointer<QObject> m_mediaPlayer;
    QPointer<QObject> m_player;
    QVariantHash m_options;
    QPointer<GrabberDevice> m_device;
    QPointer<QObject> m_ioDevice;
    double m_frameRate = -1;
};
