#pragma once

#include "lmvglobal.h"

#include <QString>

// Why an analysis frame gave no number, in the words the screens show over the video for as long
// as it lasts. The modules map their error codes to these; the texts live here only.
enum class MissingReason {
    None,            // measured, or nothing to say (no region or calibration yet: the screen asks for them)
    NoWalls,         // no vessel wall found in the region
    NoNearWall,      // the far wall found, the near one not: no diameter
    NoIntima,        // the far wall's intima not found or not matching its media-adventitia line: no IMT
    NoNearWallNorIntima, // both of the last two: neither diameter nor IMT
    RoiCutsWall,     // the region's top or bottom edge runs through a wall
    RoiOutsideImage, // the region reaches beyond the image
    RoiTooSmall,     // the part of the region that can be searched is too small to hold two walls
    RoiCutsNearWall, // the region's top edge runs through the near wall: no diameter (the IMT stands)
    RoiCutsNearWallNorIntima, // that, and the far wall's intima not found: neither diameter nor IMT
    NoLumen,         // two echoes found, but the lumen lies beyond one of them: no vessel between them
    NoSpectrum,      // the Doppler region holds no spectrum: no velocity
};

// The text shown for a reason; empty for None.
LMV_COMMON_EXPORT QString missingReasonText(MissingReason reason);
