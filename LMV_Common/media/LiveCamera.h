#pragma once

#include "lmvglobal.h"

#include <QCamera>
#include <QCameraViewfinderSettings>
#include <QList>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractVideoSurface;

// The small part of a camera the camera processor uses: its frames go to a video surface, and
// its viewfinder size and rate can be listed and chosen. The program opens cameras of Qt
// Multimedia's list; tests open a camera of their own that presents frames they make.
class LMV_COMMON_EXPORT LiveCamera
{
public:
    virtual ~LiveCamera();

    // The Qt camera behind it, or null.
    virtual QCamera *camera() const { return nullptr; }
    virtual void setViewfinder(QAbstractVideoSurface *surface) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual QList<QSize> supportedViewfinderResolutions() const = 0;
    virtual QList<QCamera::FrameRateRange> supportedViewfinderFrameRateRanges(const QSize &resolution) const = 0;
    virtual QCameraViewfinderSettings viewfinderSettings() const = 0;
    virtual void setViewfinderSettings(const QCameraViewfinderSettings &settings) = 0;

    // Opens a camera by its device name; null when there is no camera at all.
    using Factory = std::function<std::unique_ptr<LiveCamera>(const QString &deviceName)>;
    static std::unique_ptr<LiveCamera> open(const QString &deviceName);
    // Replaces how cameras are opened (an empty factory restores Qt Multimedia's list).
    static void setFactory(Factory factory);
};

// Which of the listed cameras to open for a device name: the last of that name, else the first;
// -1 for an empty list.
LMV_COMMON_EXPORT int chooseCamera(const QStringList &deviceNames, const QString &wanted);
