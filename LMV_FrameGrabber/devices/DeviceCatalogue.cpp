/*
 * Decides which capture nodes are offered and with what size, rate and output settings. A node's
 * card name is checked against the supported prefixes, matched to a camera of the platform's list,
 * and then compared with the products that need fixed settings. What remains gets general
 * settings, with the vendor's detected size if there is one. The functions keep no state beyond
 * the constant product list.
 */
#include "DeviceCatalogue.h"

#include <QDebug>

namespace DeviceCatalogue {

const QStringList &supportedProducts()
{
    static const QStringList products{
        QStringLiteral("AV/C Tape Recorder/Player"), QStringLiteral("DVI2USB 3.0 D2S"),
        QStringLiteral("VGA2USB LR V4U"),            QStringLiteral("AV.io HD"),
        QStringLiteral("USB Capture AIO"),           QStringLiteral("AV TO USB2.0"),
        QStringLiteral("USB3. 0 capture")};
    return products;
}

bool isSupportedProduct(const QString &name)
{
    // A prefix is enough, so a card name with a suffix such as a serial number still matches; case
    // must agree.
    for (const QString &product : supportedProducts()) {
        if (name.startsWith(product, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString cameraIdFor(const CaptureNode &node, const QList<CameraEntry> &cameras)
{
    // The whole list is searched by path first, because two identical cards share a description
    // and only the path tells them apart.
    for (const CameraEntry &c : cameras) {
        if (!node.path.isEmpty() && c.deviceName == node.path)
            return c.deviceName;
    }
    for (const CameraEntry &c : cameras) {
        if (c.description == node.card)
            return c.deviceName;
    }
    return QString();
}

QList<CatalogueEntry> entriesFor(const CaptureNode &node, const QList<CameraEntry> &cameras, bool allGrabbers,
                                 const QSize &vendorSize)
{
    const QString &n = node.card;
    if (!isSupportedProduct(n) && !allGrabbers) {
        qDebug() << "Skipping unsupported device" << n;
        return {};
    }
    CatalogueEntry e;
    e.displayName = n;
    e.node = node.path;
    e.id = cameraIdFor(node, cameras);

    if (n.startsWith(QLatin1String("AV.io HD")) || n.startsWith(QLatin1String("USB Capture AIO"))) {
        e.frameSize = QSize(800, 600);
        e.frameRate = 30;
        // Both entries play the same node, and a vendor configuration can have only one owner, so
        // neither keeps it.
        e.keepsVendorConfig = false;
        // Copied once the common fields are set; only name and size differ. The name must differ,
        // as GrabberManager tells entries of one node apart by it.
        CatalogueEntry wide = e;
        wide.displayName = n + QStringLiteral(" (widescreen)");
        wide.frameSize = QSize(960, 540);
        return {e, wide};
    }
    if (n.startsWith(QLatin1String("AV TO USB2.0"))) {
        e.frameSize = QSize(720, 576);
        e.frameRate = 25;
        // The 5:4 capture size is shown as 4:3, which is why the aspect ratio is not kept.
        e.forcedSize = QSize(800, 600);
        e.keepAspectRatio = false;
        return {e};
    }
    if (n.startsWith(QLatin1String("USB3. 0 capture"))) {
        e.displayName = QStringLiteral("Video Capture HDMI");
        e.frameSize = QSize(1280, 720);
        e.frameRate = 30;
        return {e};
    }
    // The frame size stays at -1x-1 here, so no "video_size" is requested from the input.
    e.frameRate = 30;
    if (vendorSize.isValid())
        e.forcedSize = vendorSize;
    return {e};
}

} // namespace DeviceCatalogue
