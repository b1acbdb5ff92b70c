#pragma once

#include "DeviceCatalogue.h"
#include "GrabberDevice.h"
#include "VendorBackend.h"

#include <QList>
#include <functional>
#include <memory>

// Where a listing looks for devices; tests replace each part.
struct LMV_FRAMEGRABBER_EXPORT DeviceSources
{
    std::function<QList<CaptureNode>()> nodes;
    std::function<QList<CameraEntry>()> cameras;
    std::function<bool()> allGrabbers;
    std::shared_ptr<VendorBackend> vendor;

    // The machine's capture nodes, Qt Multimedia's camera list, the build flag
    // "ENABLE_ALL_GRABBERS" and the null vendor backend.
    static DeviceSources system();
};

// A video capture node played through FFmpeg's video4linux2 input.
class LMV_FRAMEGRABBER_EXPORT V4L2GrabberDevice : public GrabberDevice
{
    Q_OBJECT
    Q_INTERFACES(GrabberDevice)

public:
    V4L2GrabberDevice(const CatalogueEntry &entry, std::unique_ptr<VendorConfig> vendorConfig,
                      QObject *parent = nullptr);
    ~V4L2GrabberDevice() override;

    QString name() const override { return displayName; }
    QString source() const override;
    // "video_size" when a capture size is set, "framerate" when a rate is.
    void setOptionsForDevice(QVariantHash &options) override;

    QString nodePath() const { return node; }
    bool hasVendorConfig() const { return vendorConfig != nullptr; }
    // Takes over the description of a newer listing of the same device.
    void takeStateFrom(V4L2GrabberDevice &newer);

    // Lists the supported devices (or all, by the build flag), each node giving its entries.
    static QList<V4L2GrabberDevice *> getAvailableDevices(const DeviceSources &sources = DeviceSources::system(),
                                                         QObject *parent = nullptr);

private:
    QString node;
    QString displayName;
    std::unique_ptr<VendorConfig> vendorConfig;
};
