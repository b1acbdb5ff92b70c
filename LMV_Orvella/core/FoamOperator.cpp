#include "FoamOperator.h"

#include <algorithm>
#include <cmath>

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

template <bool Contiguous>
void FoamSampler::computeGroup(const int* base, float* out) const
{
    const float* plane = m_plane.data();
    float mean[Lanes] = {};
    for (const Tap& t : m_meanTaps) {
        if (Contiguous) {
            const float* p = plane + base[0] + t.offset;
            for (int s = 0; s < Lanes; ++s)
                mean[s] += t.weight * p[s];
        } else {
            for (int s = 0; s < Lanes; ++s)
                mean[s] += t.weight * plane[base[s] + t.offset];
        }
    }
    float foam[Lanes] = {};
    for (const Tap& t : m_momentTaps) {
        if (Contiguous) {
            const float* p = plane + base[0] + t.offset;
            for (int s = 0; s < Lanes; ++s)
                foam[s] += t.weight * std::fabs(p[s] - mean[s]);
        } else {
            for (int s = 0; s < Lanes; ++s)
                foam[s] += t.weight * std::fabs(plane[base[s] + t.offset] - mean[s]);
        }
    }
    std::copy(foam, foam + Lanes, out);
}

void FoamSampler::compute(const cv::Point* points, int count, float* foam)
{
    m_bases.resize(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        m_bases[size_t(i)] = (points[i].x - m_half - m_x0) * m_h + (points[i].y - m_half - m_y0);

    // Runs of samples straight down a column are summed from consecutive memory; what is left
    // of short runs (slanted scan lines) is gathered sample by sample.
    m_scattered.clear();
    float out[Lanes];
    int i = 0;
    while (i < count) {
        int end = i + 1;
        while (end < count && m_bases[size_t(end)] == m_bases[size_t(end) - 1] + 1)
            ++end;
        int k = i;
        for (; end - k >= Lanes; k += Lanes)
            computeGroup<true>(&m_bases[size_t(k)], foam + k);
        if (end - k >= Lanes / 2) {
            // The lanes past the run read the plane's slack or the next column; dropped.
            computeGroup<true>(&m_bases[size_t(k)], out);
            std::copy(out, out + (end - k), foam + k);
        } else {
            for (; k < end; ++k)
                m_scattered.push_back(k);
        }
        i = end;
    }
    int base[Lanes];
    const int scattered = int(m_scattered.size());
    for (int first = 0; first < scattered; first += Lanes) {
        const int n = std::min(Lanes, scattered - first);
        for (int s = 0; s < Lanes; ++s) // lanes past the end repeat the last sample
            base[s] = m_bases[size_t(m_scattered[size_t(first + std::min(s, n - 1))])];
        computeGroup<false>(base, out);
        for (int s = 0; s < n; ++s)
            foam[m_scattered[size_t(first + s)]] = out[s];
    }
}

} // namespace orvella
