/*
 * Fits a vendor device's output to the signal it receives. The live mode is read, an output size
 * is worked out from its ratio, and the device is asked to use it at 30 fps. With the null backend
 * there is no configuration, so none of this runs.
 */
#include "VendorBackend.h"

#include <QDebug>
#include <cmath>

VendorConfig::~VendorConfig() = default;
VendorBackend::~VendorBackend() = default;

std::unique_ptr<VendorConfig> NullVendorBackend::configFor(const QString &)
{
    return nullptr;
}

QSize vendorOutputSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QSize();
    const float r = float(width) / float(height);
    // A small tolerance is needed because the ratios are rounded floats; 1024x768 counts as 4:3.
    if (std::fabs(r - 4.0f / 3.0f) < 1e-5f)
        return QSize(800, 600);
    if (std::fabs(r - 16.0f / 9.0f) < 1e-5f)
        return QSize(960, 540);
    // Floating-point division: 1280x1024 must give 750x600, not the 800x600 of integer ratios.
    if (800.0 / width > 600.0 / height)
        return QSize(int(600 * r), 600);
    // The width is the limit here and the height is cut to whole pixels: 720x480 has ratio 1.5 and
    // gives 800x533.
    return QSize(800, int(800 / r));
}

bool handle_epiphan_device(VendorConfig &config, QSize &size)
{
    QString product;
    if (!config.productName(product))
        return false;
    qDebug() << "Epiphan:" << product << "S/N:" << config.serialNumber();
    int width = 0, height = 0, vfreq = 0;
    if (!config.detectVideoMode(width, height, vfreq)) {
        qDebug() << "Epiphan: Failed to detect video mode";
        return false;
    }
    if (width == 0 || height == 0) {
        qDebug() << "Epiphan: No signal detected";
        return false;
    }
    qDebug("Epiphan: Detected %dx%d %.1f Hz", width, height, vfreq / 1000.0);
    // Written before the resolution is set, so the caller must not use the size when the result is
    // false.
    size = vendorOutputSize(width, height);
    bool result = true;
    if (!config.setResolution(size)) {
        qDebug() << "Epiphan: Failed to set video resolution";
        result = false;
    }
    // A refused rate is only logged; the result depends on the resolution alone.
    if (!config.setFrameRate(30.0))
        qDebug() << "Epiphan: Failed to set framerate";
    return result;
}
