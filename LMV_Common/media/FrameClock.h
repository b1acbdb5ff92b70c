#pragma once

#include "lmvglobal.h"

// Turns the irregular arrival of live frames into regular time stamps: the clock advances by
// exactly one frame period per frame and jumps by whole periods only when it drifts more than
// 1.6 periods from the wall clock.
class LMV_COMMON_EXPORT FrameClock
{
public:
    // One frame arrived at elapsedMs on the wall clock; returns the clock in milliseconds.
    // A rate of 0 (not known yet) leaves the clock where it is.
    double tick(double elapsedMs, double fps);
    double value() const { return m_clock; }
    void reset() { m_clock = 0.0; }

private:
    double m_clock = 0.0;
};
