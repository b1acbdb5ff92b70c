#include "FoamOperator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvella {

namespace {
// Samples summed side by side: enough independent sums to hide the latency of the additions.
constexpr int Lanes = 16;
} // namespace

void initGauss(std::vector<float>& kernel, unsigned size, float sigma)
{
    kernel.assign(size_t(size) * size, 0.f);
    if (size == 0)
        return;
    const int h = int(size - 1) / 2;
    const float twoSigma2 = 2.f * sigma * sigma;
    float sum = 0.f;
    size_t index = 0;
    for (int j = -h; j <= h; ++j) {
        for (int k = -h; k <= h; ++k, ++index) {
            const int r2 = j * j + k * k;
            if (r2 <= h * h) { // inside the inscribed disc
                kernel[index] = std::exp(-float(r2) / twoSigma2);
                sum += kernel[index];
            }
        }
    }
    for (float& v : kernel)
        v /= sum;
}

float computeFoam(const ImageARGB& image, int x, int y, const std::vector<float>& meanKernel,
                  const std::vector<float>& momentKernel, int kernelSize)
{
    const int h = (kernelSize - 1) / 2;
    if (image.isNull() || kernelSize < 1 || x - h < 0 || y - h < 0 || x + h >= image.width
        || y + h >= image.height || meanKernel.size() < size_t(kernelSize) * kernelSize
        || momentKernel.size() < size_t(kernelSize) * kernelSize)
        return 0.f;
    float mean = 0.f;
    size_t index = 0;
    for (int r = y - h; r <= y + h; ++r)
        for (int c = x - h; c <= x + h; ++c, ++index)
            mean += meanKernel[index] * float(image.grey(c, r));
    float foam = 0.f;
    index = 0;
    for (int r = y - h; r <= y + h; ++r)
        for (int c = x - h; c <= x + h; ++c, ++index)
            foam += momentKernel[index] * std::fabs(float(image.grey(c, r)) - mean);
    return foam;
}

void FoamSampler::setKernels(const std::vector<float>& meanKernel,
                             const std::vector<float>& momentKernel, int kernelSize)
{
    m_half = std::max(0, (kernelSize - 1) / 2);
    m_meanTaps.clear();
    m_momentTaps.clear();
    const int n = 2 * m_half + 1;
    if (meanKernel.size() < size_t(n) * n || momentKernel.size() < size_t(n) * n)
        return;
    // Row-major, as the reference sums run.
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
            const size_t index = size_t(j) * n + k;
            if (meanKernel[index] != 0.f)
                m_meanTaps.push_back({j, k, 0, meanKernel[index]});
            if (momentKernel[index] != 0.f)
                m_momentTaps.push_back({j, k, 0, momentKernel[index]});
        }
    }
    placeTaps(m_meanTaps);
    placeTaps(m_momentTaps);
}

void FoamSampler::placeTaps(std::vector<Tap>& taps) const
{
    for (Tap& t : taps)
        t.offset = t.column * m_h + t.row;
}

void FoamSampler::prepare(const ImageARGB& image, int x0, int y0, int x1, int y1)
{
    if (image.isNull()) {
        m_w = m_h = 0;
        m_plane.clear();
        return;
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width - 1);
    y1 = std::min(y1, image.height - 1);
    const int oldHeight = m_h;
    m_x0 = x0;
    m_y0 = y0;
    m_w = std::max(0, x1 - x0 + 1);
    m_h = std::max(0, y1 - y0 + 1);
    // Slack after the last column for the unused lanes of a contiguous group.
    m_plane.assign(size_t(m_w) * m_h + Lanes, 0.f);
    for (int r = 0; r < m_h; ++r) {
        const uint32_t* row = image.pixels + size_t(y0 + r) * image.stride + x0;
        for (int c = 0; c < m_w; ++c)
            m_plane[size_t(c) * m_h + r] = float((row[c] >> 8) & 0xFF);
    }
    if (m_h != oldHeight) {
        placeTaps(m_meanTaps);
        placeTaps(m_momentTaps);
    }
}

bool FoamSampler::covers(int x, int y) const
{
    return x - m_half >= m_x0 && x + m_half < m_x0 + m_w && y - m_half >= m_y0
           && y + m_half < m_y0 + m_h;
}

namespace {

// Four samples side by side in one vector register; a group of Lanes samples is Lanes / 4 such
// values. Each lane keeps its own order of additions.
typedef float Quad __attribute__((vector_size(16)));
typedef int32_t QuadBits __attribute__((vector_size(16)));
constexpr int QuadLanes = 4;
constexpr int Quads = Lanes / QuadLanes;

inline Quad loadQuad(const float* p)
{
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Quad absQuad(Quad v)
{
    return Quad(QuadBits(v) & 0x7fffffff);
}

} // namespace

void FoamSampler::computeGroup(const QuadRun* quads, float* out) const
{
    const float* at[Quads];
    for (int q = 0; q < Quads; ++q)
        at[q] = m_plane.data() + quads[q].base;
    Quad mean[Quads] = {};
    for (const Tap& t : m_meanTaps)
        for (int q = 0; q < Quads; ++q)
            mean[q] += t.weight * loadQuad(at[q] + t.offset);
    Quad foam[Quads] = {};
    for (const Tap& t : m_momentTaps)
        for (int q = 0; q < Quads; ++q)
            foam[q] += t.weight * absQuad(loadQuad(at[q] + t.offset) - mean[q]);
    std::memcpy(out, foam, sizeof foam);
}

void FoamSampler::compute(const cv::Point* points, int count, float* foam)
{
    // Samples straight down a column have windows one plane element apart, so four of them are
    // read with one load per tap. Each run of such samples is cut into quads (the last one of a
    // run may use fewer lanes; the others read the plane's slack or the next column, dropped).
    m_quads.clear();
    int i = 0;
    while (i < count) {
        const int base = (points[i].x - m_half - m_x0) * m_h + (points[i].y - m_half - m_y0);
        int n = 1;
        while (n < QuadLanes && i + n < count && points[i + n].x == points[i].x
               && points[i + n].y == points[i].y + n)
            ++n;
        m_quads.push_back({base, i, n});
        i += n;
    }
    float out[Lanes];
    const int quads = int(m_quads.size());
    for (int first = 0; first < quads; first += Quads) {
        const int n = std::min(Quads, quads - first);
        while (int(m_quads.size()) < first + Quads) // a short last group repeats its last quad
            m_quads.push_back(m_quads[size_t(first + n - 1)]);
        computeGroup(&m_quads[size_t(first)], out);
        for (int q = 0; q < n; ++q) {
            const QuadRun& run = m_quads[size_t(first + q)];
            std::copy(out + QuadLanes * q, out + QuadLanes * q + run.count, foam + run.first);
        }
    }
}

} // namespace orvella
