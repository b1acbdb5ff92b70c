#pragma once

// A synthetic carotid clip: B-mode frames at 25 fps whose near wall follows a heartbeat, an
// asymmetric pulse (fast rise over 4 frames, slow fall over 21) of 4 pixels, with the far wall
// still. Diastole (the narrowest lumen) falls on frames 0, 25, 50, 75 and 100.

#include "SyntheticBMode.h"

#include <QImage>

#include <cmath>
#include <vector>

namespace clip {

constexpr int Width = 320;
constexpr int Height = 260;
constexpr int Frames = 125;
constexpr double Fps = 25.0;
constexpr float Calibration = 10.f; // px/mm
constexpr double Slope = 0.05;      // rows per column: the walls are fitted to a fraction of a pixel
constexpr double FarMA = 178;
constexpr double NearMAAtRest = 70;
constexpr double Pulse = 4; // pixels
constexpr int Beat = 25;    // frames

// How far the near wall has moved up at a frame, in pixels.
inline double pulseAt(int frame)
{
    const int p = frame % Beat;
    if (p <= 4)
        return Pulse * 0.5 * (1.0 - std::cos(M_PI * p / 4.0));
    return Pulse * 0.5 * (1.0 + std::cos(M_PI * (p - 4) / double(Beat - 4)));
}

inline BModeWalls wallsAt(int frame)
{
    BModeWalls w;
    w.width = Width;
    w.height = Height;
    w.nearMA = NearMAAtRest - pulseAt(frame);
    w.nearLI = w.nearMA + 8;
    w.farLI = FarMA - 8;
    w.farMA = FarMA;
    w.slope = Slope;
    w.referenceColumn = Width / 2.0;
    w.noise = 3;
    w.seed = uint32_t(frame + 1);
    return w;
}

inline QImage frameImage(int frame)
{
    const std::vector<uint32_t> pixels = makeBMode(wallsAt(frame));
    QImage image(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        std::copy(pixels.begin() + y * Width, pixels.begin() + (y + 1) * Width,
                  reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

// The lumen diameter of a frame as drawn, in millimetres: the walls are parallel, so it is their
// vertical distance times the cosine of their angle.
inline float drawnDiameterMm(int frame)
{
    return float((FarMA - wallsAt(frame).nearMA) / std::sqrt(1.0 + Slope * Slope) / Calibration);
}

// The ROI (centre, size) laid across both walls.
constexpr double RoiCentreX = Width / 2.0, RoiCentreY = 124, RoiWidth = 240, RoiHeight = 180;

} // namespace clip
