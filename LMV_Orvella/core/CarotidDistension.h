#pragma once

// Distension of the artery over the cardiac cycle: a sliding window of the last diameters
// finds each diastolic minimum once it sits in the middle of the window, with the systolic
// maximum that followed it. A minimum is reported half a window after it occurred.

#include <vector>

struct DistensionPeak {
    float localMin = 0.f;
    float timeLocalMin = 0.f;
    float localMax = 0.f;
    float timeLocalMax = 0.f;
    bool available = false;
};

class CarotidDistension {
public:
    // Window length for a frame rate: 0.9 s of frames, at most 49; 0 when the rate is unknown.
    static unsigned windowLength(double fps);

    // Empties the window and sets its length for the frame rate.
    void algoDistensioInit(double fps);
    // One diameter (mm) at its time (s) per video frame; `distensionPeak` tells whether this
    // frame completed a minimum-maximum pair.
    void algoDistensionProcess(float diameter, float time);

    std::vector<float> distensionValues; // newest first
    std::vector<float> distensionTimes;
    unsigned distensionWindow = 0;
    DistensionPeak distensionPeak;
};
