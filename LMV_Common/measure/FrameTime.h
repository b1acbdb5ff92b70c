#pragma once

#include <climits>
#include <cmath>

namespace lmv {
// Frame index of a time: secs * fps in double, taken to single precision, rounded half away from
// zero. Not-a-number gives -1 (no frame); results beyond the int range are clamped.
inline int frameFromTime(double secs, double fps)
{
    const float product = float(secs * fps);
    if (std::isnan(product))
        return -1;
    const float rounded = std::round(product);
    if (rounded >= float(INT_MAX))
        return INT_MAX;
    if (rounded <= float(INT_MIN))
        return INT_MIN;
    return int(rounded);
}
} // namespace lmv
