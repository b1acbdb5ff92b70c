#include "WallLineFit.h"

#include <opencv2/imgproc.hpp>

namespace orvella {

WallLine fitWallLine(const std::vector<cv::Point>& points, int distanceType)
{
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
