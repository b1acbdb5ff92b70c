/*
 * Turns a reason code into the translated sentence shown to the user, through one switch whose
 * cases return directly. What falls out of the switch ends in an empty string, which callers can
 * take as nothing to show.
 */
#include "MissingReason.h"

#include <QCoreApplication>

QString missingReasonText(MissingReason reason)
{
    // There is no default label, so compilers that check enum switches can warn when a new reason
    // has no text yet.
    switch (reason) {
    case MissingReason::None:
        break;
    case MissingReason::NoWalls:
        // Context and English text together form the translation lookup key. Rewording a sentence
        // here without updating the translation files makes it appear in English, and the text
        // must stay a literal for Qt's extraction tool to find it.
        return QCoreApplication::translate("MissingReason",
            "No measurement: no vessel wall found in the ROI. Place the ROI across the artery so that it holds both walls.");
    case MissingReason::NoNearWall:
        return QCoreApplication::translate("MissingReason",
            "No diameter: the near wall was not found in the ROI's upper half.");
    case MissingReason::NoIntima:
        return QCoreApplication::translate("MissingReason",
            "No IMT: the far wall's intima was not found, or it does not match the wall's media-adventitia line.");
    // The function takes a single reason, so two failures in one frame need a combined value with
    // its own sentence instead of two joined texts.
    case MissingReason::NoNearWallNorIntima:
        return QCoreApplication::translate("MissingReason",
            "No diameter and no IMT: the near wall was not found in the ROI's upper half, and the far wall's intima was not found or does not match the wall's media-adventitia line.");
    case MissingReason::RoiCutsWall:
        return QCoreApplication::translate("MissingReason",
            "No measurement: the ROI's top or bottom edge runs through a wall. Move the ROI so that it holds both walls.");
    case MissingReason::RoiCutsNearWall:
        return QCoreApplication::translate("MissingReason",
            "No diameter: the ROI's top edge runs through the near wall. Move the ROI so that it holds the whole near wall.");
    case MissingReason::RoiCutsNearWallNorIntima:
        return QCoreApplication::translate("MissingReason",
            "No diameter and no IMT: the ROI's top edge runs through the near wall, and the far wall's intima was not found or does not match the wall's media-adventitia line.");
    case MissingReason::NoLumen:
        return QCoreApplication::translate("MissingReason",
            "No measurement: no lumen found in front of a far wall in the ROI. What lies in front of the echo taken for the far wall is tissue, or the lumen lies beyond that echo; the ROI does not hold the artery's far wall. Place the ROI across the artery so that it holds both walls.");
    case MissingReason::NoSpectrum:
        return QCoreApplication::translate("MissingReason",
            "No velocity: the Doppler ROI holds no spectrum brighter than the Sensitivity. Place the Doppler ROI over the spectrum, or lower the Sensitivity.");
    case MissingReason::RoiOutsideImage:
        return QCoreApplication::translate("MissingReason",
            "No measurement: the ROI reaches beyond the image. Move it inside the picture.");
    case MissingReason::RoiTooSmall:
        return QCoreApplication::translate("MissingReason",
            "No measurement: the part of the ROI that can be searched is too small to hold both walls. Enlarge the ROI or move it away from the image's edges.");
    }
    // Reached for None, and for a number cast to the enum that matches no case.
    return QString();
}
