#pragma once

// Per-frame series for the FMD document tests and the report picture program.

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

} // namespace fmdtest
