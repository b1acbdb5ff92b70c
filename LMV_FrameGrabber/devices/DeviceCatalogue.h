#pragma once

#include "lmvframegrabber_global.h"
#include "V4L2Enumerator.h"

#include <QList>
#include <QSize>
#include <QString>

// A camera of the platform's camera list (Qt Multimedia): its device name and description.
struct CameraEntry
{
    QString deviceName;
    QString description;
};

// One entry of the catalogue: how one capture node is offered and played.
struct CatalogueEntry
{
    QString displayName;
    QString node;           // the capture node played
    QString id;             // device name of the matching camera, or empty
    QSize frameSize{-1, -1};
    double frameRate = 30;
    QSize forcedSize{-1, -1};
    bool keepAspectRatio = true;
    bool keepsVendorConfig = true;
};

namespace DeviceCatalogue {

// The capture products the program supports, by the beginning of their card name.
LMV_FRAMEGRABBER_EXPORT const QStringList &supportedProducts();
LMV_FRAMEGRABBER_EXPORT bool isSupportedProduct(const QString &name);

// The camera of the same hardware: the one listed under the node's path, else the first whose
// description equals the card name; empty when none.
LMV_FRAMEGRABBER_EXPORT QString cameraIdFor(const CaptureNode &node, const QList<CameraEntry> &cameras);

// The entries a capture node gives (none for an unsupported device unless all grabbers are
// enabled). vendorSize is the size found by the vendor's mode detection, or invalid.
LMV_FRAMEGRABBER_EXPORT QList<CatalogueEntry> entriesFor(const CaptureNode &node, const QList<CameraEntry> &cameras,
                                                        bool allGrabbers, const QSize &vendorSize = QSize());

} // namespace DeviceCatalogue
