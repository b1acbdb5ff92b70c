#pragma once

// Robust straight lines through the edge points of one wall interface.

#include <opencv2/core.hpp>

#include <vector>

namespace orvella {

// A fitted line: direction (vx, vy) through (x0, y0), as cv::fitLine gives it.
struct WallLine {
    float vx = 0.f, vy = 0.f, x0 = 0.f, y0 = 0.f;

    float slope() const { return vy / vx; }
    float intercept() const { return y0 - x0 * slope(); }
    // Vertical distance of a point from the line.
    float residual(const cv::Point& p) const { return float(p.y) - (y0 + vy / vx * (float(p.x) - x0)); }
};

WallLine fitWallLine(const std::vector<cv::Point>& points, int distanceType);

// cv::fitLine is deterministic but costly (robust fits restart many times), and the trimming
// passes often fit the very same list again. Remembers the last few fits.
class WallLineFitter {
public:
    WallLine fit(const std::vector<cv::Point>& points, int distanceType);

private:
    struct Entry {
        std::vector<cv::Point> points;
        int distanceType;
        WallLine line;
    };
    std::vector<Entry> m_entries;
    size_t m_next = 0;
};

// Iterative trimming: fits, keeps the points strictly within +-band of the line, narrows the band
// by one pixel and repeats while the band is at least 1 (a remainder between 0.4 and 1 becomes 1)
// and two points are left. `bands`, when given, receives the band of every pass.
void trimOutliers(std::vector<cv::Point>& points, float trimBand, int distanceType,
                  std::vector<float>* bands = nullptr, WallLineFitter* fitter = nullptr);

// Fits the surviving points and takes back, in their original order, every point of `all` that
// lies strictly within +-band of that line.
void readmitPoints(std::vector<cv::Point>& points, const std::vector<cv::Point>& all, float band,
                   int distanceType, WallLineFitter* fitter = nullptr);

} // namespace orvella
