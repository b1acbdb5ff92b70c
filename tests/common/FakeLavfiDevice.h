#pragma once

#include "GrabberDevice.h"

// A capture device whose source is libavdevice's lavfi input ("avdevice:lavfi:<graph>"): the
// stand-in for a camera that CI has.
class FakeLavfiDevice : public GrabberDevice
{
    Q_OBJECT
    Q_INTERFACES(GrabberDevice)
public:
    FakeLavfiDevice(QString source, QObject *parent) : GrabberDevice(parent), m_source(std::move(source)) {}
    QString name() const override { return QStringLiteral("lavfi"); }
    QString source() const override { return m_source; }
    void setOptionsForDevice(QVariantHash &options) override
    {
        if (frameRate() > 0)
            options[QStringLiteral("framerate")] = QString::number(frameRate(), 'g', 6);
    }

private:
    QString m_source;
};
