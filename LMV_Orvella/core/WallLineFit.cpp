#include "WallLineFit.h"

#include "WideVectors.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace orvella {

namespace {

// cv::fitLine with cv::DIST_L1 (reps = aeps = 0.001) computed with the very same arithmetic, in
// the same order, so that it gives the same bits; only the work is arranged differently. The
// library's fit makes 20 restarts from random subsets (a fixed-seed generator), each reweighting
// up to 30 times, and keeps the first line of least error. The restarts share nothing but that
// error, so all 20 run side by side (one lane each, the lane index innermost so that the loops
// vectorise and the long dependent sums of one restart overlap with the others), every error is
// recorded, and the choice of the best line is replayed afterwards in the library's order, stop
// on a near-zero error included. The points are converted to float once, and no buffer is made
// per restart.
class L1LineFit {
public:
    static constexpr int Restarts = 20;
    static constexpr int Iterations = 30;
    // The least distance a weight is taken from, and its weight.
    static constexpr float LeastDistance = 1e-6f;
    static constexpr float LeastWeight = float(1. / 1e-6);

    WallLine fit(const std::vector<cv::Point>& points)
    {
        const int count = int(points.size());
        m_px.resize(size_t(count));
        m_py.resize(size_t(count));
        m_w.assign(size_t(count) * Restarts, 0.f);
        for (int i = 0; i < count; ++i) {
            m_px[size_t(i)] = float(points[size_t(i)].x);
            m_py[size_t(i)] = float(points[size_t(i)].y);
        }
        pickSubsets(count);
#if defined(__x86_64__) || defined(__i386__)
        if (wideVectors()) {
            runWide(count);
            return best(count);
        }
#endif
        run(count);
        return best(count);
    }

private:
    // The library draws each restart's subset (min(count, 10) distinct points) from one
    // generator seeded with all ones, restart after restart.
    void pickSubsets(int count)
    {
        cv::RNG rng(uint64(-1));
        const int picks = std::min(count, 10);
        for (int k = 0; k < Restarts; ++k) {
            for (int i = 0; i < picks;) {
                float& w = m_w[size_t(rng.uniform(0, count)) * Restarts + size_t(k)];
                if (w < FLT_EPSILON) {
                    w = 1.f;
                    ++i;
                }
            }
        }
    }

    // Weighted least-squares line of every active restart from the weights in m_w.
    [[gnu::always_inline]] inline void refit(int count)
    {
        double x[Restarts] = {}, y[Restarts] = {}, x2[Restarts] = {}, y2[Restarts] = {},
               xy[Restarts] = {}, w[Restarts] = {};
        const float* px = m_px.data();
        const float* py = m_py.data();
        for (int i = 0; i < count; ++i) {
            const float pxi = px[i], pyi = py[i];
            const float* wi = m_w.data() + size_t(i) * Restarts;
            for (int k = 0; k < Restarts; ++k) {
                const float a = wi[k];
                x[k] += a * pxi;
                y[k] += a * pyi;
                x2[k] += a * pxi * pxi;
                y2[k] += a * pyi * pyi;
                xy[k] += a * pxi * pyi;
                w[k] += a;
            }
        }
        for (int k = 0; k < Restarts; ++k) {
            if (!m_active[k])
                continue;
            const double mx = x[k] / w[k], my = y[k] / w[k];
            const double mx2 = x2[k] / w[k], my2 = y2[k] / w[k], mxy = xy[k] / w[k];
            const double dx2 = mx2 - mx * mx, dy2 = my2 - my * my, dxy = mxy - mx * my;
            const float t = float(std::atan2(2 * dxy, dx2 - dy2)) / 2;
            m_line[k][0] = std::cos(t);
            m_line[k][1] = std::sin(t);
            m_line[k][2] = float(mx);
            m_line[k][3] = float(my);
        }
    }

    void run(int count) { runRestarts(count); }
#if defined(__x86_64__) || defined(__i386__)
    // The same arithmetic on 256-bit vectors, lane by lane: the same bits.
    __attribute__((target("avx2"))) void runWide(int count) { runRestarts(count); }
#endif

    [[gnu::always_inline]] inline void runRestarts(int count)
    {
        constexpr float Delta = 0.001f; // reps and aeps
        // The least float whose acos lies below Delta (acos of the float before it lies 3.6e-5
        // above, of this one 2.3e-5 below: no libm's rounding moves it).
        constexpr float CosDelta = 0.999999523f;
        int active = Restarts;
        for (int k = 0; k < Restarts; ++k) {
            m_active[k] = true;
            m_steps[k] = 0;
        }
        refit(count);
        float prev[Restarts][4];
        for (int it = 0; it < Iterations; ++it) {
            float nx[Restarts], ny[Restarts], lx[Restarts], ly[Restarts];
            for (int k = 0; k < Restarts; ++k) {
                if (m_active[k] && it > 0) {
                    // The library takes the angle between the two directions, acos of their
                    // single-precision dot product clamped to [-1, 1], and compares it with Delta;
                    // over every float that is the dot product reaching CosDelta.
                    const float t = m_line[k][0] * prev[k][0] + m_line[k][1] * prev[k][1];
                    if (t >= CosDelta) {
                        const float dx = std::fabs(m_line[k][2] - prev[k][2]);
                        const float dy = std::fabs(m_line[k][3] - prev[k][3]);
                        if ((dx > dy ? dx : dy) < Delta) {
                            m_active[k] = false;
                            --active;
                        }
                    }
                }
                nx[k] = m_line[k][1];
                ny[k] = -m_line[k][0];
                lx[k] = m_line[k][2];
                ly[k] = m_line[k][3];
            }
            if (active == 0)
                break;
            // Distances (their sum is the error) and the L1 weights 1 / max(d, 1e-6), as the
            // library works them out in double and rounds them to float. A double quotient of two
            // floats rounded to float is the float quotient to the bit (double has more than twice
            // float's precision plus two bits), so the far cheaper float division gives the same
            // weights; float(1e-6) lies just below 1e-6, and both forms give it the weight
            // float(1 / 1e-6) (checked over every non-negative float).
            double err[Restarts] = {}, sumW[Restarts] = {};
            for (int i = 0; i < count; ++i) {
                const float pxi = m_px[size_t(i)], pyi = m_py[size_t(i)];
                float* wi = m_w.data() + size_t(i) * Restarts;
                for (int k = 0; k < Restarts; ++k) {
                    const float dx = pxi - lx[k], dy = pyi - ly[k];
                    const float d = std::fabs(nx[k] * dx + ny[k] * dy);
                    err[k] += d;
                    const float wk = d < LeastDistance ? LeastWeight : 1.f / d;
                    sumW[k] += wk;
                    wi[k] = wk;
                }
            }
            double scale[Restarts];
            bool scaled[Restarts];
            bool allScaled = true;
            for (int k = 0; k < Restarts; ++k) {
                if (m_active[k]) {
                    const int n = m_steps[k]++;
                    m_err[k][n] = err[k];
                    std::memcpy(m_trace[k][n], m_line[k], sizeof m_line[k]);
                    std::memcpy(prev[k], m_line[k], sizeof m_line[k]);
                }
                scaled[k] = std::fabs(sumW[k]) > FLT_EPSILON;
                scale[k] = scaled[k] ? 1. / sumW[k] : 0.;
                allScaled = allScaled && scaled[k];
            }
            if (it == Iterations - 1)
                break; // the last refit is never measured, so it cannot be chosen
            for (int i = 0; i < count; ++i) {
                float* wi = m_w.data() + size_t(i) * Restarts;
                if (allScaled) {
                    for (int k = 0; k < Restarts; ++k)
                        wi[k] = float(wi[k] * scale[k]);
                } else {
                    for (int k = 0; k < Restarts; ++k)
                        wi[k] = scaled[k] ? float(wi[k] * scale[k]) : 1.f;
                }
            }
            refit(count);
        }
    }

    WallLine best(int count) const
    {
        const double eps = count * FLT_EPSILON;
        double minErr = DBL_MAX;
        float line[4] = {0.f, 0.f, 0.f, 0.f};
        for (int k = 0; k < Restarts; ++k) {
            for (int n = 0; n < m_steps[k]; ++n) {
                if (m_err[k][n] < minErr) {
                    minErr = m_err[k][n];
                    std::memcpy(line, m_trace[k][n], sizeof line);
                    if (minErr < eps)
                        break;
                }
            }
        }
        return WallLine{line[0], line[1], line[2], line[3]};
    }

    std::vector<float> m_px, m_py;
    std::vector<float> m_w; // weight of point i in restart k at [i * Restarts + k]
    float m_line[Restarts][4];
    bool m_active[Restarts];
    int m_steps[Restarts];
    double m_err[Restarts][Iterations];
    float m_trace[Restarts][Iterations][4];
};

} // namespace

WallLine fitWallLine(const std::vector<cv::Point>& points, int distanceType)
{
    if (distanceType == cv::DIST_L1 && points.size() >= 2) {
        thread_local L1LineFit fit;
        return fit.fit(points);
    }
    cv::Vec4f line;
    cv::fitLine(points, line, distanceType, 1.0, 0.001, 0.001);
    return WallLine{line[0], line[1], line[2], line[3]};
}

WallLine WallLineFitter::fit(const std::vector<cv::Point>& points, int distanceType)
{
    for (const Entry& e : m_entries)
        if (e.distanceType == distanceType && e.points == points)
            return e.line;
    const WallLine line = fitWallLine(points, distanceType);
    constexpr size_t Capacity = 4;
    if (m_entries.size() < Capacity) {
        m_entries.push_back({points, distanceType, line});
    } else {
        m_entries[m_next] = {points, distanceType, line};
        m_next = (m_next + 1) % Capacity;
    }
    return line;
}

static WallLine fitWith(WallLineFitter* fitter, const std::vector<cv::Point>& points,
                        int distanceType)
{
    return fitter ? fitter->fit(points, distanceType) : fitWallLine(points, distanceType);
}

static void keepNear(std::vector<cv::Point>& out, const std::vector<cv::Point>& in,
                     const WallLine& line, float band)
{
    out.clear();
    for (const cv::Point& p : in) {
        const float r = line.residual(p);
        if (-band < r && r < band)
            out.push_back(p);
    }
}

void trimOutliers(std::vector<cv::Point>& points, float trimBand, int distanceType,
                  std::vector<float>* bands, WallLineFitter* fitter)
{
    if (!(trimBand >= 1.f))
        return;
    float band = trimBand;
    std::vector<cv::Point> kept;
    while (points.size() >= 2) {
        if (bands)
            bands->push_back(band);
        keepNear(kept, points, fitWith(fitter, points, distanceType), band);
        points.swap(kept);
        band -= 1.f;
        if (band > 0.4f && band < 1.f)
            band = 1.f;
        if (band < 1.f)
            break;
    }
}

void readmitPoints(std::vector<cv::Point>& points, const std::vector<cv::Point>& all, float band,
                   int distanceType, WallLineFitter* fitter)
{
    if (points.size() < 2)
        return;
    const WallLine line = fitWith(fitter, points, distanceType);
    keepNear(points, all, line, band);
}

} // namespace orvella
