#pragma once

// Synthetic B-mode frames with known walls. From the top: bright adventitia, near media,
// dark lumen, far media, bright adventitia. Each interface is a symmetric transition: the pixel
// on the interface is the mid grey between the two sides, so the edge sits exactly on it.

#include "OrvellaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct BModeWalls {
    int width = 200;
    int height = 200;
    double nearMA = 60;  // rows of the interfaces at the reference column
    double nearLI = 68;
    double farLI = 130;
    double farMA = 138;
    double slope = 0;    // rows per column, about the reference column
    double referenceColumn = 100;
    bool nearWall = true;
    bool farLIEdge = true;  // false: lumen straight to adventitia (one far edge)
    int noise = 0;          // uniform +-noise grey levels
    uint32_t seed = 1;
    bool scrambleRedBlue = false;
    int lumen = 20, media = 120, adventitia = 220;
    int nearMedia = -1;     // the near wall's intima-media grey (-1: media)
    // Tissue beyond each adventitia (0: the adventitia runs on to the image's edge): after
    // `adventitiaRows` the grey falls to `tissue`, and `fasciaGap` rows further a band of
    // `fasciaRows` rows at `fascia` grey (fascia, muscle) lies in it.
    int adventitiaRows = 0;
    int tissue = 90;
    int fasciaGap = 0, fasciaRows = 0, fascia = 170;
    // A bright echo inside the lumen (a streak, a reverberation): rows echoRow to
    // echoRow + echoRows - 1 at `echo` grey, parallel to the walls; none when echoRows is 0.
    double echoRow = 0;
    int echoRows = 0, echo = 160;
};

// Small deterministic generator, the same on every platform.
struct TestRandom {
    uint32_t state;
    explicit TestRandom(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

// Fraction of the step at `edge` reached by row y: 0 above, 1 below, 0.5 on the edge row.
inline double stepAt(double y, double edge)
{
    return std::clamp(y + 0.5 - edge, 0.0, 1.0);
}

inline std::vector<uint32_t> makeBMode(const BModeWalls& w, int stride = 0)
{
    if (stride < w.width)
        stride = w.width;
    std::vector<uint32_t> pixels(size_t(stride) * w.height, 0u);
    TestRandom rnd(w.seed);
    TestRandom other(w.seed + 1);
    const double drop = w.adventitia - w.media;
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            const double shift = w.slope * (x - w.referenceColumn);
            double g = w.adventitia;
            if (w.nearWall) {
                const int nearMedia = w.nearMedia >= 0 ? w.nearMedia : w.media;
                g -= (w.adventitia - nearMedia) * stepAt(y, w.nearMA + shift);
                g -= (nearMedia - w.lumen) * stepAt(y, w.nearLI + shift);
            } else {
                g = w.lumen;
            }
            if (w.farLIEdge) {
                g += (w.media - w.lumen) * stepAt(y, w.farLI + shift);
                g += drop * stepAt(y, w.farMA + shift);
            } else {
                g += (w.adventitia - w.lumen) * stepAt(y, w.farMA + shift);
            }
            if (w.adventitiaRows > 0) {
                // Distance beyond the outer edge of the adventitia, above the near wall or below
                // the far one.
                const double beyondNear = w.nearWall ? (w.nearMA + shift - w.adventitiaRows) - y : -1;
                const double beyondFar = y - (w.farMA + shift + w.adventitiaRows);
                const double beyond = std::max(beyondNear, beyondFar);
                if (beyond >= 0)
                    g = beyond >= w.fasciaGap && beyond < w.fasciaGap + w.fasciaRows ? w.fascia
                                                                                     : w.tissue;
            }
            if (w.echoRows > 0 && y >= w.echoRow + shift && y < w.echoRow + shift + w.echoRows)
                g = w.echo;
            int grey = int(std::lround(g));
            if (w.noise)
                grey += rnd.range(-w.noise, w.noise);
            grey = std::clamp(grey, 0, 255);
            uint32_t red = uint32_t(grey), blue = uint32_t(grey);
            if (w.scrambleRedBlue) {
                red = other.next() & 0xFF;
                blue = other.next() & 0xFF;
            }
            pixels[size_t(y) * stride + x] = 0xFF000000u | (red << 16) | (uint32_t(grey) << 8) | blue;
        }
    }
    return pixels;
}

inline ImageARGB viewOf(const std::vector<uint32_t>& pixels, int width, int height, int stride = 0)
{
    ImageARGB image;
    image.pixels = pixels.data();
    image.stride = stride ? stride : width;
    image.height = height;
    image.width = width;
    return image;
}
