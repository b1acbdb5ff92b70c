#pragma once

#include "lmvframegrabber_global.h"

#include <QSize>
#include <QString>
#include <memory>

// The capture vendor's configuration interface of one device: it reads the live video mode and
// sets the capture resolution and rate. Every call returns false on failure.
class LMV_FRAMEGRABBER_EXPORT VendorConfig
{
public:
    virtual ~VendorConfig();
    virtual bool productName(QString &name) = 0;
    virtual QString serialNumber() = 0;
    // Width and height in pixels, vertical frequency in millihertz.
    virtual bool detectVideoMode(int &width, int &height, int &verticalFrequency) = 0;
    virtual bool setResolution(const QSize &size) = 0;
    virtual bool setFrameRate(double fps) = 0;
};

// Gives the vendor configuration of a capture node, or null when the node is not the vendor's.
class LMV_FRAMEGRABBER_EXPORT VendorBackend
{
public:
    virtual ~VendorBackend();
    virtual std::unique_ptr<VendorConfig> configFor(const QString &nodePath) = 0;
};

// This platform has no vendor configuration interface: no node is the vendor's.
class LMV_FRAMEGRABBER_EXPORT NullVendorBackend : public VendorBackend
{
public:
    std::unique_ptr<VendorConfig> configFor(const QString &nodePath) override;
};

// The output size for a detected signal: 800x600 for 4:3, 960x540 for 16:9, otherwise the
// largest size of the signal's ratio inside 800x600.
LMV_FRAMEGRABBER_EXPORT QSize vendorOutputSize(int width, int height);

// Reads the live mode through the vendor interface and asks the device for the output size at
// 30 fps. True (with the size) when the resolution was set.
LMV_FRAMEGRABBER_EXPORT bool handle_epiphan_device(VendorConfig &config, QSize &size);
