#pragma once

// One frame's result of a carotid core (the plug-in's or the one before any wall check), for
// comparing cores frame by frame: the phantom table and the real clip's sweep read it alike.

#include "OrvellaTypes.h"

#include <cmath>

namespace carotid_table {

// One frame's result of a core, for comparing cores frame by frame.
struct FrameResult {
    bool diameter = false, imt = false, refused = false;
    double diameterMm = 0, imtMm = 0;
    // Where the diameter runs: the rows of its far and near ends (NaN: no diameter).
    double farRow = NAN, nearRow = NAN;
};

template <class Core>
FrameResult measureFrame(Core& core, const ImageARGB& image)
{
    CAR_ProcessedResults r;
    const int code = int(core.algoImtProcess(image, r));
    FrameResult out;
    out.refused = code == int(AlgoImtRoiCutsWall);
    out.diameter = code == 0 && core.diameterValid;
    out.imt = code == 0 && core.farImtValid;
    out.diameterMm = core.diameterMm;
    out.imtMm = core.farImt;
    if (out.diameter) {
        out.farRow = double(r.fwCentral.y);
        out.nearRow = double(r.nwCentral.y);
    }
    return out;
}

} // namespace carotid_table
