#pragma once

// A stiffness-and-IMT document of four seconds at 25 frames per second holding three heart cycles
// (diastoles at 0.5, 1.5 and 2.5 s, systoles half a second later), all switched on, of which only
// the last `valid` were measured at their peak: the first peaks fell on frames without a
// diameter. Pressures 120/80, results computed: a stiffness resting on `valid` cycles.

#include "LMVCarotidDocumentStiffnessAndIMT.h"

#include <cmath>

inline LMVCarotidDocumentStiffnessAndIMT *stiffnessWithCycles(int valid)
{
    auto *d = new LMVCarotidDocumentStiffnessAndIMT;
    LMVGraphValues diameter, imt;
    const int unmeasured = 3 - valid;
    for (int f = 0; f < 100; ++f) {
        const double t = f / 25.0;
        // Peaks on frames 25, 50 and 75.
        const bool peakNotMeasured = f % 25 == 0 && f >= 25 && f / 25 <= unmeasured;
        diameter.append(peakNotMeasured ? LMVModel::nullValue() : 6.5 - 0.25 * std::cos(2 * M_PI * (t - 0.5)));
        imt.append(0.7 + 0.01 * std::sin(f * 0.3));
    }
    d->setInstantDiameterValue(diameter);
    d->setImtValue(imt);
    d->setEndTime(99 / 25.0);
    d->setMaxDuration(4);
    d->setPulses({QVariantList{0.5, 1.0, 1.5, true}, QVariantList{1.5, 2.0, 2.5, true},
                  QVariantList{2.5, 3.0, 3.5, true}});
    d->setSystolicPressure(120);
    d->setDiastolicPressure(80);
    d->computeImplicitValues();
    d->computeResults();
    return d;
}
