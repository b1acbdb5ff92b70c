#pragma once

#include "V4L2GrabberDevice.h"

#include <QObject>
#include <QVariantList>

// Lists the capture devices for QML ("GrabberManager"). It owns every device it hands out and
// keeps one object per device across listings, so a device that QML or a controller holds is
// never deleted under it.
class LMV_FRAMEGRABBER_EXPORT GrabberManager : public QObject
{
    Q_OBJECT

public:
    explicit GrabberManager(DeviceSources sources = DeviceSources::system(), QObject *parent = nullptr);
    ~GrabberManager() override;

    // The manager of the process, made on first use and never destroyed.
    static GrabberManager *instance();

    // The devices found now, in listing order, each wrapped as "GrabberDevice*".
    Q_INVOKABLE QVariantList getAvailableDevices();
    QList<GrabberDevice *> availableDevices();

private:
    DeviceSources m_sources;
    QList<V4L2GrabberDevice *> m_known;
};
