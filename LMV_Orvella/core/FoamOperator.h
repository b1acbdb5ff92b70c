#pragma once

// The FOAM edge operator (first-order absolute moment): at a pixel, the Gaussian-weighted mean
// of the absolute deviations of the grey levels around their Gaussian-weighted local mean.

#include "OrvellaTypes.h"

#include <vector>

namespace orvella {

// Normalised square Gaussian disc kernel, size x size values, row-major.
void initGauss(std::vector<float>& kernel, unsigned size, float sigma);

// FOAM at one pixel, summed in single precision row-major over the window. This is the
// reference form; `FoamSampler` gives the same values for many pixels much faster.
// Returns 0 when the window is not inside the image.
float computeFoam(const ImageARGB& image, int x, int y, const std::vector<float>& meanKernel,
                  const std::vector<float>& momentKernel, int kernelSize);

// FOAM at many pixels of one frame. The grey levels of the scanned band are converted once into
// a column-major float plane, so four samples down one column are read with one vector load per
// kernel tap, and sixteen samples are summed side by side; each sample keeps its own summation order, so the
// values are bit-identical to `computeFoam`. Kernel taps of weight 0 are skipped: adding +0 to a
// sum of non-negative terms changes nothing.
class FoamSampler {
public:
    void setKernels(const std::vector<float>& meanKernel, const std::vector<float>& momentKernel,
                    int kernelSize);
    int kernelHalf() const { return m_half; }

    // Loads the grey levels of the rectangle [x0, x1] x [y0, y1] (inclusive, clipped to the image).
    void prepare(const ImageARGB& image, int x0, int y0, int x1, int y1);

    // Whether the window of (x, y) lies inside the prepared rectangle.
    bool covers(int x, int y) const;

    // FOAM at each point; every point must be covered.
    void compute(const cv::Point* points, int count, float* foam);

private:
    struct Tap {
        int row, column; // within the window
        int offset;      // in the plane, from the window's first pixel
        float weight;
    };
    void placeTaps(std::vector<Tap>& taps) const;
    // Up to four consecutive samples of one column: plane index of the first one's window, its
    // index among the samples, how many.
    struct QuadRun {
        int base, first, count;
    };
    // Sums the samples of Lanes / 4 quads side by side.
    void computeGroup(const QuadRun* quads, float* out) const;

    std::vector<Tap> m_meanTaps;
    std::vector<Tap> m_momentTaps;
    std::vector<float> m_plane; // column-major
    std::vector<QuadRun> m_quads;
    int m_half = 0;
    int m_x0 = 0, m_y0 = 0, m_w = 0, m_h = 0;
};

} // namespace orvella
