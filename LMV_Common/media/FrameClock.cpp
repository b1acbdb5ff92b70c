/*
 * Advances a clock by one period per frame and corrects it by whole periods when it strays.
 */
#include "FrameClock.h"

#include <cmath>

double FrameClock::tick(double elapsedMs, double fps)
{
    if (!(fps > 0.0))
        return m_clock;
    const double period = 1000.0 / fps;
    m_clock += period;
    const double drift = elapsedMs - m_clock;
    // At 25 fps the period is 40 ms and the tolerance 64 ms: a drift of 100 ms adds floor(2.5) = 2
    // periods, 80 ms.
    if (drift > 1600.0 / fps)
        m_clock += std::floor(drift / 1000.0 * fps) * period;
    else if (drift < -1600.0 / fps)
        m_clock -= std::floor(-drift / 1000.0 * fps) * period;
    return m_clock;
}
