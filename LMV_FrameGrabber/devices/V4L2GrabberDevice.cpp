/*
 * Builds playable devices from the machine's capture nodes and describes them to FFmpeg. A listing
 * asks its sources for nodes, cameras, the build flag and vendor configurations, lets the
 * catalogue turn each node into entries, and makes one device per entry. The device then supplies
 * the player's source and input options. GrabberManager uses takeStateFrom() to refresh a device
 * it already holds.
 */
#include "V4L2GrabberDevice.h"

#include "SettingsManager.h"

#include <QCameraInfo>
#include <QDebug>

DeviceSources DeviceSources::system()
{
    DeviceSources s;
    // The lambda supplies the default arguments, as the function member takes none.
    s.nodes = [] { return enumerateCaptureNodes(); };
    s.cameras = [] {
        QList<CameraEntry> list;
        const QList<QCameraInfo> infos = QCameraInfo::availableCameras();
        for (const QCameraInfo &info : infos)
            list.append({info.deviceName(), info.description()});
        return list;
    };
    // Read at each listing, not once when the sources are made.
    s.allGrabbers = [] { return SettingsManager::configSetting(QStringLiteral("ENABLE_ALL_GRABBERS")).toBool(); };
    s.vendor = std::make_shared<NullVendorBackend>();
    return s;
}

V4L2GrabberDevice::V4L2GrabberDevice(const CatalogueEntry &entry, std::unique_ptr<VendorConfig> config,
                                     QObject *parent)
    : GrabberDevice(parent), node(entry.node), displayName(entry.displayName), vendorConfig(std::move(config))
{
    setFrameSize(entry.frameSize);
    setFrameRate(entry.frameRate);
    setForcedFrameSize(entry.forcedSize);
    setKeepAspectRatio(entry.keepAspectRatio);
    setId(entry.id);
}

V4L2GrabberDevice::~V4L2GrabberDevice() = default;

QString V4L2GrabberDevice::source() const
{
    // For node "/dev/video0" this gives "avdevice:video4linux2:/dev/video0".
    return getPrefix() + QStringLiteral("video4linux2:") + node;
}

void V4L2GrabberDevice::setOptionsForDevice(QVariantHash &options)
{
    // Width -1 marks an unset size; the input then chooses its own. A size of 1280 by 720 gives
    // "1280x720".
    if (frameSize().width() != -1)
        options[QStringLiteral("video_size")] = QStringLiteral("%1x%2").arg(frameSize().width()).arg(frameSize().height());
    if (frameRate() >= 0)
        options[QStringLiteral("framerate")] = QString::number(frameRate(), 'g', 6);
}

void V4L2GrabberDevice::takeStateFrom(V4L2GrabberDevice &newer)
{
    setFrameSize(newer.frameSize());
    setFrameRate(newer.frameRate());
    setForcedFrameSize(newer.forcedFrameSize());
    setKeepAspectRatio(newer.keepAspectRatio());
    setId(newer.id());
    // Moves the configuration out of the newer object, which is left without one; a former
    // configuration held here is destroyed.
    vendorConfig = std::move(newer.vendorConfig);
}

QList<V4L2GrabberDevice *> V4L2GrabberDevice::getAvailableDevices(const DeviceSources &sources, QObject *parent)
{
    QList<V4L2GrabberDevice *> result;
    // An empty function counts as a source that finds nothing, so a caller may fill in only some
    // parts.
    const QList<CaptureNode> nodes = sources.nodes ? sources.nodes() : QList<CaptureNode>();
    if (nodes.isEmpty())
        return result;
    const QList<CameraEntry> cameras = sources.cameras ? sources.cameras() : QList<CameraEntry>();
    const bool all = sources.allGrabbers && sources.allGrabbers();
    for (const CaptureNode &node : nodes) {
        std::unique_ptr<VendorConfig> config = sources.vendor ? sources.vendor->configFor(node.path) : nullptr;
        QSize vendorSize;
        // The size may be written even though setting the resolution failed, so it is made invalid
        // again and the catalogue ignores it.
        if (config && !handle_epiphan_device(*config, vendorSize))
            vendorSize = QSize();
        const QList<CatalogueEntry> entries = DeviceCatalogue::entriesFor(node, cameras, all, vendorSize);
        for (const CatalogueEntry &e : entries) {
            std::unique_ptr<VendorConfig> kept;
            // Moving inside the loop is sound only while entries that keep the configuration come
            // alone; a node with two entries must clear the flag in both.
            if (e.keepsVendorConfig)
                kept = std::move(config); // the only entry of such a node
            // Without a parent the caller owns the devices.
            result.append(new V4L2GrabberDevice(e, std::move(kept), parent));
        }
    }
    return result;
}
