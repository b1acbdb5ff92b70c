/*
 * Opens cameras behind the LiveCamera interface. A factory set beforehand decides what open()
 * returns; without one, a device is picked by name from Qt Multimedia's list and wrapped in a
 * class that forwards to a QCamera. The factory is shared state, read and replaced under one
 * mutex.
 */
#include "LiveCamera.h"

#include <QCameraInfo>
#include <QMutex>

namespace {

// A camera of Qt Multimedia's list (GStreamer here).
class QtLiveCamera : public LiveCamera
{
public:
    // The wrapper owns the QCamera and deletes it in its destructor; camera() only lends the
    // pointer.
    explicit QtLiveCamera(const QCameraInfo &info) : m_camera(new QCamera(info)) {}
    ~QtLiveCamera() override { delete m_camera; }
    QCamera *camera() const override { return m_camera; }
    void setViewfinder(QAbstractVideoSurface *surface) override { m_camera->setViewfinder(surface); }
    void start() override { m_camera->start(); }
    void stop() override { m_camera->stop(); }
    QList<QSize> supportedViewfinderResolutions() const override { return m_camera->supportedViewfinderResolutions(); }
    QList<QCamera::FrameRateRange> supportedViewfinderFrameRateRanges(const QSize &resolution) const override
    {
        QCameraViewfinderSettings s;
        s.setResolution(resolution);
        return m_camera->supportedViewfinderFrameRateRanges(s);
    }
    QCameraViewfinderSettings viewfinderSettings() const override { return m_camera->viewfinderSettings(); }
    void setViewfinderSettings(const QCameraViewfinderSettings &s) override { m_camera->setViewfinderSettings(s); }

private:
    QCamera *m_camera;
};

std::unique_ptr<LiveCamera> openQtCamera(const QString &deviceName)
{
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    QStringList names;
    for (const QCameraInfo &c : cameras)
        names << c.deviceName();
    // The names keep the order of the camera list, so the index found in one holds for the other.
    const int index = chooseCamera(names, deviceName);
    if (index < 0)
        return nullptr;
    return std::make_unique<QtLiveCamera>(cameras.at(index));
}

QMutex factoryMutex;
LiveCamera::Factory &currentFactory()
{
    static LiveCamera::Factory factory;
    return factory;
}

} // namespace

LiveCamera::~LiveCamera() = default;

std::unique_ptr<LiveCamera> LiveCamera::open(const QString &deviceName)
{
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls setFactory() does not deadlock.
    Factory factory;
    {
        QMutexLocker lock(&factoryMutex);
        factory = currentFactory();
    }
    return factory ? factory(deviceName) : openQtCamera(deviceName);
}

void LiveCamera::setFactory(Factory factory)
{
    QMutexLocker lock(&factoryMutex);
    currentFactory() = std::move(factory);
}

int chooseCamera(const QStringList &deviceNames, const QString &wanted)
{
    if (deviceNames.isEmpty())
        return -1;
    // For the names b, a, b the wanted name b gives 2, and an unlisted name gives 0.
    const int last = deviceNames.lastIndexOf(wanted);
    return last >= 0 ? last : 0;
}
