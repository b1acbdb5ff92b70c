#pragma once

#include "lmvframegrabber_global.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantHash>

class QIODevice;

#define GrabberDevice_iid "brivane.lumevia.GrabberDevice"

// A capture device as QML and the players see it: a name, a player source, the Qt Multimedia
// device name of the same hardware, the size and rate to request and an optional forced output
// size.
class LMV_FRAMEGRABBER_EXPORT GrabberDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString source READ source CONSTANT)
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)
    Q_PROPERTY(QSize frameSize READ frameSize WRITE setFrameSize NOTIFY frameSizeChanged)

public:
    explicit GrabberDevice(QObject *parent = nullptr);
    ~GrabberDevice() override;

    virtual QString name() const = 0;
    virtual QString source() const = 0;
    virtual QIODevice *getIODevice();
    virtual void play();
    virtual void stop();
    virtual void pause();
    // Adds the input options this device needs to the player's options.
    virtual void setOptionsForDevice(QVariantHash &options);
    virtual bool open();
    virtual bool close();
    virtual bool force43ratio();

    static QString getPrefix() { return QStringLiteral("avdevice:"); }

    QSize frameSize() const { return m_frameSize; }
    void setFrameSize(const QSize &size);
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double rate);
    QString id() const { return m_id; }
    void setId(const QString &id)
    {
        if (id == m_id)
            return;
        m_id = id;
        emit idChanged();
    }

    Q_INVOKABLE bool keepAspectRatio() const { return m_keepAspectRatio; }
    void setKeepAspectRatio(bool keep) { m_keepAspectRatio = keep; }
    Q_INVOKABLE bool alreadyResized() const { return m_forcedFrameSize.width() != -1; }
    Q_INVOKABLE QSize forcedFrameSize() const { return m_forcedFrameSize; }
    Q_INVOKABLE void setForcedFrameSize(QSize size) { m_forcedFrameSize = size; }

signals:
    void idChanged();
    void frameRateChanged();
    void frameSizeChanged();

private:
    QSize m_forcedFrameSize{-1, -1};
    bool m_keepAspectRatio = true;
    QSize m_frameSize{-1, -1};
    double m_frameRate = 0.0;
    QString m_id;
};

Q_DECLARE_INTERFACE(GrabberDevice, GrabberDevice_iid)
Q_DECLARE_METATYPE(GrabberDevice *)
