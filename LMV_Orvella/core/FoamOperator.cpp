#include "FoamOperator.h"

#include "WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace orvella {

namespace {
// Samples per vector and vectors summed side by side, without and with 256-bit vectors.
constexpr int NarrowWidth = 4, NarrowRuns = 4;
constexpr int WideWidth = 8, WideRuns = 4;
// Plane elements after the last column that the unused lanes of a vector may read.
constexpr int Slack = 16;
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
    // Every frame sets the kernels again; they change only with the calibration.
    if (kernelSize == m_kernelSize && meanKernel == m_meanKernel && momentKernel == m_momentKernel)
        return;
    m_kernelSize = kernelSize;
    m_meanKernel = meanKernel;
    m_momentKernel = momentKernel;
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

void FoamSampler::setBox(const ImageARGB& image, int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width - 1);
    y1 = std::min(y1, image.height - 1);
    const int oldHeight = m_h;
    m_x0 = x0;
    m_y0 = y0;
    m_w = std::max(0, x1 - x0 + 1);
    m_h = std::max(0, y1 - y0 + 1);
    // Slack after the last column for the unused lanes of a vector. What the unused lanes read
    // is dropped, so the plane is not cleared: older values are grey levels too.
    m_plane.resize(size_t(m_w) * m_h + Slack);
    if (m_h != oldHeight) {
        placeTaps(m_meanTaps);
        placeTaps(m_momentTaps);
    }
}

void FoamSampler::loadColumns(const ImageARGB& image, int from, int to)
{
    // A few columns at a time, row after row: each image row is read along, each column written
    // down, and the rows' pages are walked once per block rather than once per column.
    constexpr int Block = 16;
    const uint32_t* const corner = image.pixels + size_t(m_y0) * image.stride + m_x0;
    for (int c0 = from; c0 < to; c0 += Block) {
        const int n = std::min(Block, to - c0);
        int r = 0;
#if defined(__SSE2__)
        // Four rows of four columns at a time, turned into four columns of four rows.
        const __m128i grey = _mm_set1_epi32(0xFF);
        const int quads = n / 4;
        for (; r + 4 <= m_h; r += 4) {
            const uint32_t* row = corner + size_t(r) * image.stride + c0;
            for (int q = 0; q < quads; ++q) {
                __m128 v[4];
                for (int k = 0; k < 4; ++k) {
                    const __m128i pixels = _mm_loadu_si128(
                        reinterpret_cast<const __m128i*>(row + size_t(k) * image.stride + 4 * q));
                    v[k] = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(pixels, 8), grey));
                }
                _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
                float* out = m_plane.data() + size_t(c0 + 4 * q) * m_h + r;
                for (int k = 0; k < 4; ++k)
                    _mm_storeu_ps(out + size_t(k) * m_h, v[k]);
            }
            for (int c = 4 * quads; c < n; ++c)
                for (int k = 0; k < 4; ++k)
                    m_plane[size_t(c0 + c) * m_h + r + k] = float((row[size_t(k) * image.stride + c] >> 8) & 0xFF);
        }
#endif
        for (; r < m_h; ++r) {
            const uint32_t* row = corner + size_t(r) * image.stride + c0;
            for (int c = 0; c < n; ++c)
                m_plane[size_t(c0 + c) * m_h + r] = float((row[c] >> 8) & 0xFF);
        }
    }
}

void FoamSampler::prepare(const ImageARGB& image, int x0, int y0, int x1, int y1)
{
    if (image.isNull()) {
        m_w = m_h = 0;
        m_plane.clear();
        return;
    }
    setBox(image, x0, y0, x1, y1);
    loadColumns(image, 0, m_w);
}

void FoamSampler::prepare(const ImageARGB& image, int x0, int y0, int x1, int y1,
                          const cv::Point* points, int count)
{
    if (image.isNull()) {
        m_w = m_h = 0;
        m_plane.clear();
        return;
    }
    setBox(image, x0, y0, x1, y1);
    // How many windows reach each column: +1 where one begins, -1 past its end.
    // Once for each run of points in one column.
    m_columnUse.assign(size_t(m_w) + 1, 0);
    for (int i = 0; i < count;) {
        const int x = points[i].x;
        while (++i < count && points[i].x == x) {
        }
        const int from = std::clamp(x - m_half - m_x0, 0, m_w);
        const int to = std::clamp(x + m_half + 1 - m_x0, 0, m_w);
        ++m_columnUse[size_t(from)];
        --m_columnUse[size_t(to)];
    }
    int windows = 0, runFrom = -1;
    for (int c = 0; c <= m_w; ++c) {
        windows += c < m_w ? m_columnUse[size_t(c)] : -windows;
        if (windows > 0 && runFrom < 0) {
            runFrom = c;
        } else if (windows <= 0 && runFrom >= 0) {
            loadColumns(image, runFrom, c);
            runFrom = -1;
        }
    }
}

bool FoamSampler::covers(int x, int y) const
{
    return x - m_half >= m_x0 && x + m_half < m_x0 + m_w && y - m_half >= m_y0
           && y + m_half < m_y0 + m_h;
}

namespace {

// `Runs` vectors of `Width` consecutive samples of one column each, summed side by side: enough
// independent sums to hide the latency of the additions. Each lane keeps its own order of
// additions. Written out in full for each vector width (no helper takes or returns a vector), so
// that the wide form is only ever compiled for processors that have it.
template <int Width, int Runs>
[[gnu::always_inline]] inline void sumRuns(const float* plane, const std::vector<FoamSampler::Tap>& meanTaps,
                                           const std::vector<FoamSampler::Tap>& momentTaps,
                                           const FoamSampler::Run* runs, int count, float* foam)
{
    typedef float Vector __attribute__((vector_size(sizeof(float) * Width)));
    typedef int32_t Bits __attribute__((vector_size(sizeof(float) * Width)));
    for (int first = 0; first < count; first += Runs) {
        const int n = std::min(Runs, count - first);
        const float* at[Runs];
        for (int q = 0; q < Runs; ++q) // a short last group repeats its last run
            at[q] = plane + runs[first + std::min(q, n - 1)].base;
        Vector mean[Runs] = {};
        for (const FoamSampler::Tap& t : meanTaps) {
            for (int q = 0; q < Runs; ++q) {
                Vector v;
                std::memcpy(&v, at[q] + t.offset, sizeof v);
                mean[q] += t.weight * v;
            }
        }
        Vector sum[Runs] = {};
        for (const FoamSampler::Tap& t : momentTaps) {
            for (int q = 0; q < Runs; ++q) {
                Vector v;
                std::memcpy(&v, at[q] + t.offset, sizeof v);
                v -= mean[q];
                v = Vector(Bits(v) & 0x7fffffff);
                sum[q] += t.weight * v;
            }
        }
        for (int q = 0; q < n; ++q) {
            const FoamSampler::Run& run = runs[first + q];
            float out[Width];
            std::memcpy(out, &sum[q], sizeof out);
            std::copy(out, out + run.count, foam + run.first);
        }
    }
}

void sumNarrow(const float* plane, const std::vector<FoamSampler::Tap>& meanTaps,
               const std::vector<FoamSampler::Tap>& momentTaps, const FoamSampler::Run* runs,
               int count, float* foam)
{
    sumRuns<NarrowWidth, NarrowRuns>(plane, meanTaps, momentTaps, runs, count, foam);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void sumWide(const float* plane,
                                             const std::vector<FoamSampler::Tap>& meanTaps,
                                             const std::vector<FoamSampler::Tap>& momentTaps,
                                             const FoamSampler::Run* runs, int count, float* foam)
{
    sumRuns<WideWidth, WideRuns>(plane, meanTaps, momentTaps, runs, count, foam);
}
#endif

} // namespace

void FoamSampler::runsOf(const cv::Point* points, int count, int width)
{
    // Samples straight down a column have windows one plane element apart, so `width` of them are
    // read with one load per tap. Each run of such samples is cut into runs of at most `width`
    // (the last one of a run may use fewer lanes; the others read the plane's slack or the next
    // column, dropped).
    m_runs.clear();
    int i = 0;
    while (i < count) {
        const int base = (points[i].x - m_half - m_x0) * m_h + (points[i].y - m_half - m_y0);
        int n = 1;
        while (n < width && i + n < count && points[i + n].x == points[i].x
               && points[i + n].y == points[i].y + n)
            ++n;
        m_runs.push_back({base, i, n});
        i += n;
    }
}

void FoamSampler::compute(const cv::Point* points, int count, float* foam)
{
#if defined(__x86_64__) || defined(__i386__)
    if (wideVectors()) {
        runsOf(points, count, WideWidth);
        sumWide(m_plane.data(), m_meanTaps, m_momentTaps, m_runs.data(), int(m_runs.size()), foam);
        return;
    }
#endif
    runsOf(points, count, NarrowWidth);
    sumNarrow(m_plane.data(), m_meanTaps, m_momentTaps, m_runs.data(), int(m_runs.size()), foam);
}

} // namespace orvella
