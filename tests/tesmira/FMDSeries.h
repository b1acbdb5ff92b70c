#pragma once

// Per-frame series for the FMD document tests and the report picture program, and the curves of
// their examination (baseline 60 s, ischemia 300 s, vasodilation 240 s).

#include "LMVGraphValues.h"

#include <QVector>

#include <functional>

namespace fmdtest {

// A series of the given values at `fps`.
inline LMVGraphValues values(double fps, const QVector<double>& v)
{
    LMVGraphValues s;
    s.setFps(fps);
    for (double x : v)
        s.append(x);
    return s;
}

// `frames` values at `fps`, each f(time in seconds).
inline LMVGraphValues series(double fps, int frames, const std::function<double(double)>& f)
{
    LMVGraphValues s;
    s.setFps(fps);
    for (int i = 0; i < frames; ++i)
        s.append(f(i / fps));
    return s;
}

// The examination's mean diameter, mm, at time t (s): baseline 4.00, 3.90 under the cuff, up to
// 4.30 a minute after release, then back down to 4.10.
inline double meanAt(double t)
{
    if (t < 60)
        return 4.00;
    if (t < 360)
        return 3.90;
    if (t < 420)
        return 3.90 + 0.40 * (t - 360) / 60;
    if (t < 540)
        return 4.30 - 0.20 * (t - 420) / 120;
    return 4.10;
}

// The examination's shear rate, 1/s, at time t (s): 100, a peak of 500 ten seconds after release.
inline double shearAt(double t)
{
    if (t < 360)
        return 100;
    if (t < 370)
        return 100 + 400 * (t - 360) / 10;
    if (t < 430)
        return 500 - 400 * (t - 370) / 60;
    return 100;
}

} // namespace fmdtest
