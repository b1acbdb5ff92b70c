#pragma once

// The real B-mode clip of the test data (data/brachial_bmode.mov, its licence beside it): a brachial
// artery at rest, 640 x 480, 450 frames, about 13.5 px/mm, descending to the right. Its near wall is
// a double line (a faint intima line, a dark media, a bright adventitia line) with a layer about as
// dark as the lumen beyond it; its far wall one bright band with no media to be seen, so no far IMT
// is ever found. The regions of the sweep the wall search is judged on: level and turned with the
// vessel, their top edge in the dark layer beyond the near wall and their bottom edge in the tissue
// below the far wall, at several places along the artery.

#include "OrvellaTypes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace real_clip {

constexpr float PxPerMm = 13.5f;
constexpr int Frames = 450;

struct Region {
    std::string name;
    RoiValues roi;
};

inline Region region(double x, double y, double w, double h, double rotation)
{
    char text[80];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g) %+g deg", x, y, w, h, rotation);
    return Region{text, RoiValues{x, y, w, h, rotation}};
}

// The region of the clip's description, then regions that hold both walls with room beyond each:
// along the artery, taller and shorter, turned with it and against it.
inline std::vector<Region> sweep()
{
    std::vector<Region> out;
    out.push_back(region(300, 195, 160, 135, 0));
    for (double x : {260.0, 300.0, 340.0})
        for (double top : {185.0, 195.0})
            for (double bottom : {330.0, 340.0})
                for (double rotation : {0.0, 4.0, 8.0})
                    if (!(x == 300 && top == 195 && bottom == 330 && rotation == 0))
                        out.push_back(region(x, top, 160, bottom - top, rotation));
    return out;
}

} // namespace real_clip
