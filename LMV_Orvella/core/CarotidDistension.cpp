#include "CarotidDistension.h"

#include "OrvellaTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

unsigned CarotidDistension::windowLength(double fps)
{
    if (!(fps > 0.0))
        return 0;
    return std::min(49u, unsigned(std::trunc(0.9 * std::min(fps, 1e6))));
}

void CarotidDistension::algoDistensioInit(double fps)
{
    distensionPeak.available = false;
    distensionValues.clear();
    distensionTimes.clear();
    distensionWindow = windowLength(fps);
}

void CarotidDistension::algoDistensionProcess(float diameter, float time)
{
    distensionPeak.available = false;
    if (distensionWindow == 0)
        return;
    if (distensionValues.empty()) {
        distensionValues.assign(distensionWindow, diameter);
        distensionTimes.assign(distensionWindow, 0.f);
        return;
    }

    // The oldest entry falls out; index 0 is the newest.
    std::rotate(distensionValues.rbegin(), distensionValues.rbegin() + 1, distensionValues.rend());
    std::rotate(distensionTimes.rbegin(), distensionTimes.rbegin() + 1, distensionTimes.rend());
    distensionValues.front() = diameter;
    distensionTimes.front() = time;

    const size_t n = distensionValues.size();
    size_t minIndex = 0;
    float minValue = FLT_MAX;
    for (size_t i = 0; i < n; ++i) {
        if (distensionValues[i] < minValue) {
            minValue = distensionValues[i];
            minIndex = i;
        }
    }
    // Only a minimum in the middle of the window has enough samples on both sides.
    if (minIndex != n / 2)
        return;
    const float minTime = distensionTimes[minIndex];

    // The maximum among the samples after the minimum. A missing diameter (the null value, after
    // a calibration change until the walls are found again) is no systolic maximum.
    float maxValue = 0.f;
    float maxTime = 0.f;
    for (size_t i = 0; i < n / 2; ++i) {
        if (distensionValues[i] > maxValue && distensionValues[i] != OrvellaNull) {
            maxValue = distensionValues[i];
            maxTime = distensionTimes[i];
        }
    }
    // A maximum on the newest sample may still be rising.
    if (maxTime == time || maxTime <= 0.f || maxTime <= minTime)
        return;

    distensionPeak.localMin = minValue;
    distensionPeak.timeLocalMin = minTime;
    distensionPeak.localMax = maxValue;
    distensionPeak.timeLocalMax = maxTime;
    distensionPeak.available = true;
}
