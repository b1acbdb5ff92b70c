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
// a column-major float plane, so consecutive samples down one column are read with one vector load
// per kernel tap (four per load, eight where the processor has 256-bit vectors), and several such
// vectors are summed side by side; each sample keeps its own summation order, so the values are
// bit-identical to `computeFoam`. Kernel taps of weight 0 are skipped: adding +0 to a sum of
// non-negative terms changes nothing.
class FoamSampler {
public:
    void setKernels(const std::vector<float>& meanKernel, const std::vector<float>& momentKernel,
                    int kernelSize);
    int kernelHalf() const { return m_half; }

    // Loads the grey levels of the rectangle [x0, x1] x [y0, y1] (inclusive, clipped to the image).
    void prepare(const ImageARGB& image, int x0, int y0, int x1, int y1);
    // The same rectangle, but only the columns that the windows of `points` read are loaded (the
    // others keep older values, which no sample of these points uses).
    void prepare(const ImageARGB& image, int x0, int y0, int x1, int y1, const cv::Point* points,
                 int count);

    // Whether the window of (x, y) lies inside the prepared rectangle.
    bool covers(int x, int y) const;

    // FOAM at each point; every point must be covered.
    void compute(const cv::Point* points, int count, float* foam);

    struct Tap {
        int row, column; // within the window
        int offset;      // in the plane, from the window's first pixel
        float weight;
    };
    // Consecutive samples of one column: plane index of the first one's window, its index among
    // the samples, how many.
    struct Run {
        int base, first, count;
    };

private:
    void placeTaps(std::vector<Tap>& taps) const;
    void setBox(const ImageARGB& image, int x0, int y0, int x1, int y1);
    void loadColumns(const ImageARGB& image, int from, int to);
    void runsOf(const cv::Point* points, int count, int width);

    std::vector<float> m_meanKernel, m_momentKernel; // as last set
    int m_kernelSize = -1;
    std::vector<Tap> m_meanTaps;
    std::vector<Tap> m_momentTaps;
    std::vector<float> m_plane; // column-major
    std::vector<Run> m_runs;
    std::vector<int> m_columnUse;
    int m_half = 0;
    int m_x0 = 0, m_y0 = 0, m_w = 0, m_h = 0;
};

} // namespace orvella
