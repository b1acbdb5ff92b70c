#include "FMDDiameterTracker.h"

#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kTemplateLength = 15;
// The three best minima of each template curve take part in the pairing: with a near wall seen
// as a double echo, or dark tissue above it, the single best one can be an edge of the wrong
// line, and the column would give no pair or a pair mixing the two lines.
constexpr size_t kBorderCandidates = 3;

// A region is taken for walls only when its columns show echo and wall pairs that stand out of
// their lumen. A pair's contrast is the darker wall's mean over the 5 samples next to the lumen
// minus the lumen mean, in units of the lumen's spread: walls over a lumen score 7 and more even
// under heavy speckle, while the best pairs that noise or speckle offer stay below 3 in all but
// one or two of the 20 columns.
constexpr int kEchoFloor = 16;
constexpr float kWallContrastFloor = 3.f;
constexpr int kWallColumnsMin = 3;
// Columns of the 20 about a pair of lines whose walls stand out of their lumen: walls measured on
// the frame before stay measured down to a third of them; walls not measured need 12.
constexpr int kWallColumnsToKeep = 7;
constexpr int kWallColumnsToStart = 12;
// A run keeps its lines through this many frames without a measurement (a black or noise frame, a
// frame the check refuses): the walls have hardly moved, and the next frame picks them up from
// the lines with the keeping rule. A fresh search refuses many frames that tracking measures.
constexpr int kShortGapFrames = 5;
// Largest difference of the two walls' slopes (about 5 degrees).
constexpr float kWallSlopeDifferenceMax = 0.09f;
// The same for lines a search fitted to every column's pair once the lines of the columns whose
// pairs stand out were refused (about 2 degrees): a second try must show walls side by side
// clearly, as lines that lie on the walls do; lines mixing a wall with the edge of another layer
// run less parallel.
constexpr float kAllPairsSlopeDifferenceMax = 0.035f;

// The middle value (the upper one of an even count) of values the caller no longer needs in order.
float medianInPlace(std::vector<float>& values)
{
    const auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

float wallPairContrast(const std::vector<uchar>& profile, int n, int nearPos, int farPos)
{
    // The matched windows: near wall nearPos-7 ... nearPos-3, lumen nearPos-2 ... farPos+2, far
    // wall farPos+3 ... farPos+7.
    if (nearPos < 7 || farPos + 7 >= n || farPos + 2 < nearPos - 2)
        return 0.f;
    auto meanOver = [&](int from, int to) {
        float sum = 0.f;
        for (int k = from; k <= to; ++k)
            sum += float(profile[size_t(k)]);
        return sum / float(to - from + 1);
    };
    const float nearWall = meanOver(nearPos - 7, nearPos - 3);
    const float farWall = meanOver(farPos + 3, farPos + 7);
    const float lumen = meanOver(nearPos - 2, farPos + 2);
    float spread = 0.f;
    for (int k = nearPos - 2; k <= farPos + 2; ++k) {
        const float d = float(profile[size_t(k)]) - lumen;
        spread += d * d;
    }
    spread = std::sqrt(spread / float(farPos - nearPos + 5));
    return (std::min(nearWall, farWall) - lumen) / std::max(spread, 1.f);
}

// What the columns about two wall lines show: on how many of the 20 columns of the near line the
// wall pair stands out of the lumen between the lines as walls do (the contrast of the initial
// search, about the lumen edges the lines follow: each wall over the band from 0.2 to 0.9 mm beyond
// its edge, which holds the intima-media complex whatever the calibration, the lumen from 0.3 mm
// inside both edges less any echo crossing it, each column averaged with its two neighbours
// against speckle), and whether those columns are flat (one grey level throughout: a uniform
// image). Lines on a frame without walls (noise, speckle, a streak in the lumen taken for a wall)
// enclose no lumen there.
struct WallsSeen
{
    int columns = 0;
    bool flat = true;
};

int mmRows(float calibration, float mm, int atLeast)
{
    return qMax(atLeast, int(std::roundf(calibration * mm)));
}

WallsSeen wallsAroundLines(const ImageARGB& image, float x1, float x2, float nearM, float nearB, float farM, float farB,
                           float calibration)
{
    WallsSeen seen;
    const int bandFrom = mmRows(calibration, 0.2f, 1), bandTo = qMax(bandFrom + 2, mmRows(calibration, 0.9f, 5));
    const int inset = mmRows(calibration, 0.3f, 3);
    struct Column
    {
        float wall = 0.f;  // the darker wall's mean
        size_t from = 0;   // its lumen samples in `lumen`, from 0.3 mm below the near line down
        size_t count = 0;
    };
    thread_local std::vector<Column> columns;
    thread_local std::vector<float> lumen, depth, level;
    columns.clear();
    lumen.clear();
    size_t deepest = 0;
    // Whether any lumen sample is brighter than half its column's wall: only such a sample can
    // belong to an echo crossing the lumen (see below).
    bool bright = false;
    for (int i = 0; i < fmd::contourPointCount; ++i) {
        const int c = int(std::roundf(x1 + (x2 - x1) * float(i) / float(fmd::contourPointCount - 1)));
        if (c < 1 || c + 1 >= image.width)
            continue;
        const float nearY = nearM * float(c) + nearB, farY = farM * float(c) + farB;
        if (!(nearY > -1.e6f && nearY < 1.e6f && farY > -1.e6f && farY < 1.e6f))
            continue;
        const int nearPos = int(std::roundf(nearY)), farPos = int(std::roundf(farY));
        if (nearPos - bandTo < 0 || farPos + bandTo >= image.height || farPos - inset < nearPos + inset)
            continue;
        const int first = image.grey(c, nearPos - bandTo);
        for (int r = nearPos - bandTo; r <= farPos + bandTo && seen.flat; ++r)
            seen.flat = image.grey(c - 1, r) == first && image.grey(c, r) == first && image.grey(c + 1, r) == first;
        auto rowMean = [&](int r) {
            return float(image.grey(c - 1, r) + image.grey(c, r) + image.grey(c + 1, r)) / 3.f;
        };
        auto meanOver = [&](int from, int to) {
            float sum = 0.f;
            for (int r = from; r <= to; ++r)
                sum += rowMean(r);
            return sum / float(to - from + 1);
        };
        Column column;
        column.wall = std::min(meanOver(nearPos - bandTo, nearPos - bandFrom), meanOver(farPos + bandFrom, farPos + bandTo));
        column.from = lumen.size();
        for (int r = nearPos + inset; r <= farPos - inset; ++r) {
            lumen.push_back(rowMean(r));
            bright = bright || lumen.back() > 0.5f * column.wall;
        }
        column.count = lumen.size() - column.from;
        deepest = std::max(deepest, column.count);
        columns.push_back(column);
    }
    // The lumen's own level at each depth below the near line: the median over the columns. The
    // walls' layers run along the lines and show at one depth in every column; an echo crossing
    // the lumen (a streak, a reverberation) lies at another depth in each column and leaves it.
    level.assign(deepest, 0.f);
    // Depths most columns reach (the lines need not be parallel to the row).
    size_t common = 0;
    for (size_t d = 0; d < deepest && bright; ++d) {
        depth.clear();
        for (const Column& column : columns)
            if (d < column.count)
                depth.push_back(lumen[column.from + d]);
        if (2 * depth.size() > columns.size())
            common = d + 1;
        level[d] = medianInPlace(depth);
    }
    // Such an echo is set aside only in a lumen that is one along the lines: a layer as bright as
    // halfway to the walls at some depth in most columns is part of a wall (lines on the outer
    // edge of a double-line wall, its intima between them), and the columns are judged with all
    // their samples.
    bool clearLumen = common > 0;
    if (clearLumen) {
        depth.clear();
        for (const Column& column : columns)
            depth.push_back(column.wall);
        const float wall = medianInPlace(depth);
        depth.assign(level.begin(), level.begin() + std::ptrdiff_t(common));
        const float floor = medianInPlace(depth);
        for (size_t d = 0; d < common && clearLumen; ++d)
            clearLumen = level[d] <= floor + 0.5f * (wall - floor);
    }
    for (const Column& column : columns) {
        // A sample brighter than halfway from the lumen's level at its depth to the wall belongs
        // to such an echo, not to this column's lumen: it counts at that level (at depths most
        // columns reach).
        float* values = lumen.data() + column.from;
        for (size_t d = 0; d < std::min(column.count, common) && clearLumen; ++d)
            if (column.wall > level[d] && values[d] > level[d] + 0.5f * (column.wall - level[d]))
                values[d] = level[d];
        float mean = 0.f;
        for (size_t d = 0; d < column.count; ++d)
            mean += values[d];
        mean /= float(column.count);
        float spread = 0.f;
        for (size_t d = 0; d < column.count; ++d)
            spread += (values[d] - mean) * (values[d] - mean);
        spread = std::sqrt(spread / float(column.count));
        if ((column.wall - mean) / std::max(spread, 1.f) >= kWallContrastFloor)
            ++seen.columns;
    }
    return seen;
}

// Whether a region's top (dir -1) or bottom (dir 1) edge runs through the wall whose lumen edge
// follows the line: the edge lies closer to the lumen edge than the refinement window reaches, or
// within 2 mm of it (no wall is thicker) with the wall's echo still at its brightest at the edge:
// the fall from the wall's brightest layer (the adventitia) to the tissue beyond it lies outside
// the region. Bright tissue beyond that fall (fascia, muscle) at the edge is no cut. The profile
// is averaged along the line over the 20 columns and their neighbours, which takes the speckle out.
bool edgeCutsWall(const ImageARGB& image, float x1, float x2, float m, float b, int edgeRow, int dir, float calibration,
                  int guard)
{
    const float xc = (x1 + x2) * 0.5f;
    const float reach = float(dir) * (float(edgeRow) - (m * xc + b));
    if (reach < float(guard))
        return true;
    // No wall is thicker than 2 mm; an echo in the lumen that a line may follow lies within 1.5 mm
    // of the wall (see below).
    if (reach > std::max(2.f * calibration, 1.5f * calibration + float(guard)))
        return false;
    // Every row of the region beyond the line (the columns' own rows are bounded below).
    const int depth = int(std::ceil(reach)) + 1;
    const int inset = mmRows(calibration, 0.3f, 3);
    const int from = -inset - 2;
    std::vector<float> sum(size_t(depth - from + 1), 0.f);
    std::vector<int> count(sum.size(), 0);
    for (int i = 0; i < fmd::contourPointCount; ++i) {
        const int c = int(std::roundf(x1 + (x2 - x1) * float(i) / float(fmd::contourPointCount - 1)));
        if (c < 1 || c + 1 >= image.width)
            continue;
        const int y = int(std::roundf(m * float(c) + b));
        for (int d = from; d <= depth; ++d) {
            const int r = y + dir * d;
            if (r < 0 || r >= image.height || dir * (edgeRow - r) < 0)
                continue;
            sum[size_t(d - from)] += float(image.grey(c - 1, r) + image.grey(c, r) + image.grey(c + 1, r));
            count[size_t(d - from)] += 3;
        }
    }
    auto level = [&](int d) { return count[size_t(d - from)] ? sum[size_t(d - from)] / float(count[size_t(d - from)]) : -1.f; };
    const float lumen = (level(from) + level(from + 1) + level(from + 2)) / 3.f;
    // A line on an echo inside the lumen (a band thinner than any wall with blood-dark lumen
    // beyond it) is not on the wall: the wall's lumen edge is where the echo rises past that dark
    // stretch, and the edge cuts the wall when it lies closer to that rise than the refinement
    // window reaches, as for a line on the wall itself. A wall's own layers (a hypoechoic media
    // included) stay brighter than blood.
    float brightest = -1.f;
    for (int d = 0; d <= depth; ++d)
        brightest = std::max(brightest, level(d));
    const float bloodDark = lumen + 0.1f * (brightest - lumen);
    auto isDark = [&](int d) { return level(d) >= 0.f && level(d) <= bloodDark; };
    const int bandMax = mmRows(calibration, 0.5f, 3), gapMin = mmRows(calibration, 0.3f, 3);
    const int riseMax = mmRows(calibration, 1.5f, 3);
    int k = 0;
    while (k <= bandMax && k <= depth && isDark(k))
        ++k;
    while (k <= bandMax && k <= depth && !isDark(k))
        ++k;
    if (k <= bandMax && k <= depth) {
        const int gapFrom = k;
        while (k <= depth && k <= riseMax && isDark(k))
            ++k;
        if (k - gapFrom >= gapMin && k <= depth && k <= riseMax && level(k) >= 0.f && reach - float(k) < float(guard))
            return true;
    }
    if (reach > 2.f * calibration)
        return false;
    float peak = -1.f;
    int peakAt = 0;
    for (int d = mmRows(calibration, 0.3f, 3); d <= depth; ++d) {
        if (level(d) > peak) {
            peak = level(d);
            peakAt = d;
        }
    }
    if (peak < 0.f)
        return false;
    float after = peak;
    for (int d = peakAt; d <= depth; ++d)
        if (level(d) >= 0.f)
            after = std::min(after, level(d));
    return after >= peak - 0.3f * (peak - lumen);
}

void pushLimited(std::vector<float>& buffer, float value)
{
    if (buffer.size() >= size_t(fmd::diameterBufferSize))
        buffer.erase(buffer.begin());
    buffer.push_back(value);
}

float meanOf(const std::vector<float>& values)
{
    double sum = 0.0;
    for (float v : values)
        sum += v;
    return values.empty() ? 0.f : float(sum / double(values.size()));
}

// Cuts a wall line (left to right) to the columns lo ... hi, keeping its slope; false when too
// little of it is left for the contour points.
bool cutToColumns(FMDLine& line, float lo, float hi)
{
    if (!(line.p1.x <= hi && line.p2.x >= lo))
        return false;
    const float dx = line.p2.x - line.p1.x;
    const float slope = dx > 0.f ? (line.p2.y - line.p1.y) / dx : 0.f;
    if (line.p1.x < lo)
        line.p1 = {lo, line.p1.y + (lo - line.p1.x) * slope};
    if (line.p2.x > hi)
        line.p2 = {hi, line.p2.y - (line.p2.x - hi) * slope};
    return line.p2.x - line.p1.x >= float(fmd::contourPointCount - 1);
}

// Asks the memory for every row the first refinement pass of a line reads, all at once: a frame
// not in the cache yet then arrives in parallel instead of one window row after the other.
void prefetchWindows(const ImageARGB& image, const FMDLine& line, int r)
{
#if defined(__SSE2__)
    for (int i = 0; i < fmd::contourPointCount; ++i) {
        const float t = float(i) / float(fmd::contourPointCount - 1);
        const int x = int(line.p1.x + (line.p2.x - line.p1.x) * t + 0.5f);
        const int y = int(line.p1.y + (line.p2.y - line.p1.y) * t + 0.5f);
        if (x - r < 0 || x + r >= image.width || y - r < 0 || y + r >= image.height)
            continue;
        for (int row = y - r; row <= y + r; ++row) {
            const char* first = reinterpret_cast<const char*>(image.pixels + size_t(row) * size_t(image.stride) + size_t(x - r));
            const char* last = reinterpret_cast<const char*>(image.pixels + size_t(row) * size_t(image.stride) + size_t(x + r));
            for (const char* a = first; a < last; a += 64)
                _mm_prefetch(a, _MM_HINT_T0);
            _mm_prefetch(last, _MM_HINT_T0);
        }
    }
#else
    (void)image;
    (void)line;
    (void)r;
#endif
}

// Whether any pixel within `reach` rows of the line's 20 contour points shows echo.
bool echoAround(const ImageARGB& image, const FMDLine& line, int reach)
{
    std::vector<cv::Point> points;
    FMDDiameterTracker::equispaceRow(points, fmd::contourPointCount, line.p1, line.p2);
    for (const cv::Point& p : points) {
        const int c = qBound(0, p.x, image.width - 1);
        const int from = qBound(0, p.y - reach, image.height - 1), to = qBound(0, p.y + reach, image.height - 1);
        for (int r = from; r <= to; ++r)
            if (image.grey(c, r) >= kEchoFloor)
                return true;
    }
    return false;
}

// Line through points as slope and intercept (y = m x + b).
template<class Point>
void fitSlope(const std::vector<Point>& points, int distType, double param, float& m, float& b)
{
    cv::Vec4f line;
    cv::fitLine(points, line, distType, param, 0.001, 0.001);
    m = line[1] / line[0];
    // A vertical fit cannot happen with an upright ROI over nearly horizontal walls; keep the
    // numbers finite all the same.
    if (!std::isfinite(m))
        m = 0.f;
    b = line[3] - line[2] * m;
}

} // namespace

FMDDiameterTracker::FMDDiameterTracker()
{
    diameterBuffer.reserve(fmd::diameterBufferSize);
    farY1Buffer.reserve(fmd::diameterBufferSize);
    farY2Buffer.reserve(fmd::diameterBufferSize);
}

AlgoDiameterError FMDDiameterTracker::computeDiameter(const ImageARGB& image, FMDDiameterResults& results)
{
    const bool inGap = missedFrames > 0 && !initBordersPending;
    AlgoDiameterError code = measureFrame(image, results, missedFrames >= 0);
    const FrameChecks keptChecks = lastChecks;
    if (inGap && !initBordersPending
        && (code == DiameterNoContrast || code == DiameterNoWalls || code == DiameterRoiCutsWall)) {
        // The lines kept through the gap found no walls on a second frame: they may have slipped
        // onto another edge before it. The frame gets a fresh search too; when that finds nothing
        // either, the kept lines stay for the rest of the gap.
        const FMDLine keptNear = nearLine, keptFar = farLine;
        initBordersPending = true;
        const AlgoDiameterError fresh = measureFrame(image, results, false);
        if (fresh == DiameterSuccess || fresh == DiameterRoiCutsWall)
            code = fresh;
        else
            lastChecks = keptChecks;
        if (fresh != DiameterSuccess) {
            nearLine = keptNear;
            farLine = keptFar;
            initBordersPending = missedFrames < 0;
        }
    }
    if (code == DiameterSuccess) {
        missedFrames = 0;
    } else if (!initBordersPending && missedFrames >= 0 && missedFrames < kShortGapFrames) {
        ++missedFrames;
    } else {
        // Too long without walls (or lines of no run): the next frame searches the borders again.
        missedFrames = -1;
        initBordersPending = true;
    }
    return code;
}

AlgoDiameterError FMDDiameterTracker::measureFrame(const ImageARGB& image, FMDDiameterResults& results,
                                                   bool measuredLately)
{
    lastChecks = FrameChecks();
    lastChecks.refusal = Refusal::Setup;
    const ROI_int roi = diameterRoi;
    if (roi.width < fmd::diameterRoiMinWidth || roi.height < fmd::diameterRoiMinHeight)
        return DiameterRoiTooSmall;
    if (roi.width > fmd::diameterRoiMaxWidth || roi.height > fmd::diameterRoiMaxHeight)
        return DiameterRoiTooLarge;
    if (diameterCalibration == 0.f)
        return DiameterCalibrationNotSet;
    if (diameterCalibration < float(fmd::diameterCalibrationMin))
        return DiameterCalibrationTooLow;
    if (diameterCalibration > float(fmd::diameterCalibrationMax))
        return DiameterCalibrationTooHigh;
    // A region across the frame's left or right edge cuts the walls off where the frame ends: the
    // screens refuse it, and so does the measurement.
    if (!image.isNull() && (roi.x < 0 || qint64(roi.x) + roi.width > image.width))
        return DiameterRoiOutsideImage;
    // A region mostly outside the frame has too little image to measure.
    const ROI_int visible = visiblePart(roi, image);
    if (image.isNull() || visible.width < fmd::diameterRoiMinWidth || visible.height < fmd::diameterRoiMinHeight)
        return DiameterRoiTooSmall;
    if (!masksReady())
        initBaricenterMasks();
    // Each wall's edge is refined in a window of kernelSizeLarge rows; a region lower than two
    // such windows pulls both lines onto one edge.
    if (visible.height < 2 * kernelSizeLarge)
        return DiameterTooFewRows;
    // Points closer than this to the image border keep their place in the refinement passes.
    const int guard = (kernelSizeLarge - 1) / 2;
    // Walls are measured on the columns where their refinement window fits in the image: a
    // region across the left or right edge is measured on the part of it the image shows.
    const int firstFit = guard, lastFit = image.width - 1 - guard;
    const int left = qMax(visible.x, firstFit);
    const int right = qMin(visible.x + visible.width - 1, lastFit);
    if (right - left + 1 < fmd::contourPointCount)
        return DiameterRoiTooSmall;

    // Lines carried over from the frame before, or searched on this one.
    const bool carriedOver = !initBordersPending;
    // A search's lines fitted to every column's pair, when its lines came from the columns whose
    // pairs stand out: tried when those are refused.
    FMDLine allPairsNear, allPairsFar;
    bool allPairsLeft = false;
    if (initBordersPending) {
        std::vector<cv::Point> nearPts, farPts;
        BorderSearchStats seen;
        // A region across the frame's side edges is searched on the columns it is measured on.
        ROI_int searched = roi;
        if (left != roi.x || right != roi.x + roi.width - 1)
            searched = {left, roi.y, right - left + 1, roi.height};
        computeInitialBModeBorders(image, nearPts, farPts, searched, &seen);
        lastChecks.searched = true;
        lastChecks.searchPairs = int(nearPts.size());
        lastChecks.searchWallColumns = seen.wallColumns;
        // Nothing to measure: no echo at all (a black frame), or pairs that are only noise or
        // speckle, none of them standing out of a lumen as walls do.
        if (seen.brightest < kEchoFloor || (!nearPts.empty() && seen.wallColumns < kWallColumnsMin)) {
            lastChecks.refusal = seen.brightest < kEchoFloor ? Refusal::SearchNoEcho : Refusal::SearchNoWalls;
            return DiameterNoContrast;
        }
        if (nearPts.size() < 5 || farPts.size() < 5) {
            // 10 pixels inside the visible part of the region (the whole region when it lies
            // inside the image).
            const float x1 = float(left), x2 = float(qMin(visible.x + visible.width, lastFit));
            const float top = float(visible.y + 10), bottom = float(visible.y + visible.height - 10);
            nearLine = {{x1, top}, {x2, top}};
            farLine = {{x1, bottom}, {x2, bottom}};
        } else {
            const float xl = float(left);
            const float xr = float(right);
            // The columns whose pairs stand out as walls give the lines when there are enough of
            // them: a pair that does not (a streak, speckle) is no wall point.
            const bool walls = seen.nearWalls.size() >= 5;
            float m, b;
            fitSlope(walls ? seen.nearWalls : nearPts, cv::DIST_L1, 1, m, b);
            nearLine = {{xl, xl * m + b}, {xr, xr * m + b}};
            fitSlope(walls ? seen.farWalls : farPts, cv::DIST_L1, 1, m, b);
            farLine = {{xl, xl * m + b}, {xr, xr * m + b}};
            // An echo crossing the lumen (a streak) makes the pairs it ends stand out more than
            // the walls' own pairs, whose lumen it crosses: the columns that stand out can then be
            // the streak's, and the lines fitted to every column (a robust fit, which the few
            // streak columns do not move) are the walls'.
            if (walls && seen.nearWalls.size() < nearPts.size()) {
                fitSlope(nearPts, cv::DIST_L1, 1, m, b);
                allPairsNear = {{xl, xl * m + b}, {xr, xr * m + b}};
                fitSlope(farPts, cv::DIST_L1, 1, m, b);
                allPairsFar = {{xl, xl * m + b}, {xr, xr * m + b}};
                allPairsLeft = true;
            }
        }
        initBordersPending = false;
    }

    // The search's lines fitted to every column's pair follow when the first are refused by the
    // wall check.
    AlgoDiameterError code = measureFromLines(image, visible, guard, carriedOver, measuredLately, results);
    if (allPairsLeft && (lastChecks.refusal == Refusal::TooFewColumns || lastChecks.refusal == Refusal::SlopesApart)) {
        nearLine = allPairsNear;
        farLine = allPairsFar;
        lastChecks.allPairs = true;
        code = measureFromLines(image, visible, guard, carriedOver, measuredLately, results);
    }
    return code;
}

AlgoDiameterError FMDDiameterTracker::measureFromLines(const ImageARGB& image, const ROI_int& visible, int guard,
                                                       bool carriedOver, bool measuredLately, FMDDiameterResults& results)
{
    const int firstFit = guard, lastFit = image.width - 1 - guard;
    // Lines carried over from the last frame (the near line is predicted beside the far one;
    // the last frame may have been wider) are cut to the columns they can be refined in.
    FMDLine nearStart = nearLine, farStart = farLine;
    if (!cutToColumns(nearStart, float(firstFit), float(lastFit))
        || !cutToColumns(farStart, float(firstFit), float(lastFit))) {
        // Lines this image cannot refine anywhere: lost whatever the gap.
        missedFrames = -1;
        initBordersPending = true;
        lastChecks.refusal = Refusal::LinesLost;
        return DiameterNoWalls;
    }
    // Walls show as echo around their lines: with none around either line (a black frame, the
    // probe lifted) there is nothing to measure, whatever the last frame found.
    if (!echoAround(image, nearStart, guard) || !echoAround(image, farStart, guard)) {
        lastChecks.refusal = Refusal::NoEchoAtLines;
        return DiameterNoContrast;
    }
    const float X1n = nearStart.p1.x, X2n = nearStart.p2.x;
    const float X1f = farStart.p1.x, X2f = farStart.p2.x;
    WallFit nearFit, farFit;
    prefetchWindows(image, nearStart, guard);
    prefetchWindows(image, farStart, guard);
    refineWall(image, nearStart, guard, BrightAbove, nearFit);
    refineWall(image, farStart, guard, DarkAbove, farFit);

    // Foot of the perpendicular from the near-wall midpoint on the far-wall line.
    const cv::Point2f M(X1n + (X2n - X1n) * 0.5f, nearFit.y1 + (nearFit.y2 - nearFit.y1) * 0.5f);
    const float mF = farFit.m, bF = farFit.b;
    cv::Point2f F;
    if (mF == 0.f) {
        F = {M.x, bF};
    } else {
        F.x = (M.y + M.x / mF - bF) / (mF + 1.f / mF);
        F.y = mF * F.x + bF;
    }
    const float D = std::sqrt((F.x - M.x) * (F.x - M.x) + (F.y - M.y) * (F.y - M.y));
    lastChecks.diameterMm = D / diameterCalibration;

    // Walls outside the rows or columns the image shows, or no lumen between them, are no
    // measurement.
    const float firstRow = float(visible.y), lastRow = float(visible.y + visible.height - 1);
    const float firstColumn = float(visible.x), lastColumn = float(visible.x + visible.width - 1);
    auto inside = [&](const cv::Point2f& p) {
        return p.y >= firstRow && p.y <= lastRow && p.x >= firstColumn - 0.5f && p.x <= lastColumn + 0.5f;
    };
    bool found = std::isfinite(D) && D > 0.f && inside(M) && inside(F);
    for (const std::vector<cv::Point2f>* points : {&nearFit.points, &farFit.points})
        for (const cv::Point2f& p : *points)
            found = found && p.y > -0.5f && p.y < float(image.height) - 0.5f && p.x > -0.5f
                && p.x < float(image.width) - 0.5f;
    if (!found) {
        lastChecks.refusal = Refusal::WallsOutside;
        return DiameterNoWalls;
    }
    // Lines in a region without any contrast about them (a uniform image: the refinement leaves
    // every point in place) are what is measured, as the default lines of a region without wall
    // pairs are.
    const WallsSeen seen = wallsAroundLines(image, X1n, X2n, nearFit.m, nearFit.b, farFit.m, farFit.b, diameterCalibration);
    lastChecks.wallColumns = seen.columns;
    lastChecks.slopeDifference = std::fabs(nearFit.m - farFit.m);
    if (!seen.flat) {
        // One check for every pair of lines, searched on this frame or carried over, with a margin:
        // walls measured on the frame before stay measured unless their columns fall clearly
        // short, walls not measured on it need a clear majority of columns.
        // The walls of an artery run side by side: a line far off the other's direction follows
        // something else (a streak across the lumen).
        lastChecks.columnsNeeded = carriedOver && measuredLately ? kWallColumnsToKeep : kWallColumnsToStart;
        const bool shown = seen.columns >= lastChecks.columnsNeeded && lastChecks.slopeDifference <= kWallSlopeDifferenceMax
            && (!lastChecks.allPairs || lastChecks.slopeDifference <= kAllPairsSlopeDifferenceMax);
        // A region whose top or bottom edge runs through a wall: its walls are not measured (what
        // lies beyond the edge is not looked at), whichever lines found them. The far wall's
        // profile runs beside the near wall from the far centre: a far line on a streak across the
        // lumen still looks at the wall beyond it.
        if (!carriedOver || shown || seen.columns >= kWallColumnsMin) {
            lastChecks.cutTop = edgeCutsWall(image, X1n, X2n, nearFit.m, nearFit.b, int(firstRow), -1, diameterCalibration, guard);
            lastChecks.cutBottom = !lastChecks.cutTop
                && edgeCutsWall(image, X1n, X2n, nearFit.m, F.y - nearFit.m * F.x, int(lastRow), 1, diameterCalibration, guard);
            if (lastChecks.cutTop || lastChecks.cutBottom) {
                lastChecks.refusal = Refusal::CutsWall;
                return DiameterRoiCutsWall;
            }
        }
        if (!shown) {
            lastChecks.refusal = seen.columns < lastChecks.columnsNeeded ? Refusal::TooFewColumns : Refusal::SlopesApart;
            return DiameterNoContrast;
        }
    }
    lastChecks.refusal = Refusal::None;
    pushLimited(diameterBuffer, D);
    pushLimited(farY1Buffer, farFit.y1);
    pushLimited(farY2Buffer, farFit.y2);
    const float Dm = meanOf(diameterBuffer);
    const float A1 = meanOf(farY1Buffer);
    const float A2 = meanOf(farY2Buffer);

    // Next frame: the averaged far line, and that line moved up by the mean diameter.
    farLine = {{X1f, A1}, {X2f, A2}};
    const float dx = X2f - X1f;
    const float dy = farFit.y2 - farFit.y1;
    const float L = std::sqrt(dx * dx + dy * dy);
    const float nx = L > 0.f ? Dm * dy / L : 0.f;
    const float ny = L > 0.f ? Dm * dx / L : Dm;
    nearLine = {{X1f + nx, A1 - ny}, {X2f + nx, A2 - ny}};

    FMDDiameterResults out;
    out.nearContour.reserve(nearFit.points.size());
    for (const cv::Point2f& p : nearFit.points)
        out.nearContour.emplace_back(int(std::roundf(p.x)), int(std::roundf(p.y)));
    out.farContour.reserve(farFit.points.size());
    for (const cv::Point2f& p : farFit.points)
        out.farContour.emplace_back(int(std::roundf(p.x)), int(std::roundf(p.y)));
    out.diameterMm = D / diameterCalibration;
    out.meanDiameterMm = Dm / diameterCalibration;
    out.nearCentre = M;
    out.farCentre = F;
    results = out;
    return DiameterSuccess;
}

void FMDDiameterTracker::refineWall(const ImageARGB& image, const FMDLine& line, int guard, EdgePolarity polarity,
                                    WallFit& fit) const
{
    const float X1 = line.p1.x, X2 = line.p2.x;
    std::vector<cv::Point> pts;
    equispaceRow(pts, fmd::contourPointCount, line.p1, line.p2);
    fit.points.resize(pts.size());
    // Once the line settles, a pass mostly lands on the points of the pass before: with the same
    // masks their shifts are the ones already computed.
    std::vector<cv::Point> previous;
    std::vector<cv::Point2f> shifts(pts.size());
    for (int pass = 1; pass <= 5; ++pass) {
        const bool large = pass <= 3;
        const std::vector<float>& meanMask = large ? maskMeanLarge : maskMeanSmall;
        const std::vector<float>& weightMask = large ? maskWeightLarge : maskWeightSmall;
        const int size = large ? kernelSizeLarge : kernelSizeSmall;
        const bool sameMasks = pass != 1 && pass != 4;
        for (size_t i = 0; i < pts.size(); ++i) {
            const cv::Point p = pts[i];
            if (sameMasks && i < previous.size() && previous[i] == p) {
                fit.points[i] = cv::Point2f(float(p.x) + shifts[i].x, float(p.y) + shifts[i].y);
                continue;
            }
            cv::Point2f shift(0.f, 0.f);
            // Points near (or beyond) the image border keep their place: their window would not fit.
            const bool outside = p.x < guard || p.y < guard || image.height - p.y <= guard || image.width - p.x <= guard;
            if (!outside)
                computeBaricenter(image.pixels, unsigned(image.stride), p, meanMask, weightMask,
                                  static_cast<unsigned short>(size), shift, polarity);
            shifts[i] = shift;
            fit.points[i] = cv::Point2f(float(p.x) + shift.x, float(p.y) + shift.y);
        }
        previous = pts;
        fitSlope(fit.points, cv::DIST_L2, 0, fit.m, fit.b);
        fit.y1 = X1 * fit.m + fit.b;
        fit.y2 = X2 * fit.m + fit.b;
        if (pass < 5)
            equispaceRow(pts, fmd::contourPointCount, {X1, fit.y1}, {X2, fit.y2});
    }
}

void FMDDiameterTracker::computeInitialBModeBorders(const ImageARGB& image, std::vector<cv::Point>& nearPts,
                                                    std::vector<cv::Point>& farPts, ROI_int roi,
                                                    BorderSearchStats* stats) const
{
    nearPts.clear();
    farPts.clear();
    if (stats)
        *stats = BorderSearchStats();
    if (image.isNull())
        return;
    // Only the rows of the region that lie inside the image make the profiles.
    const int top = qMax(roi.y, 0);
    const int bottom = int(qMin<qint64>(qint64(roi.y) + roi.height, image.height));
    const int n = bottom - top;
    if (n <= 0)
        return;
    std::vector<uchar> profile(size_t(n), 0);
    for (int i = 0; i < fmd::contourPointCount; ++i) {
        int c = int(std::roundf(float(roi.width) * float(i) / 19.f + float(roi.x)));
        // The last column lies one pixel right of the region: fall back to the region's own last
        // column when it is outside the image.
        if (c >= image.width)
            c = roi.x + roi.width - 1;
        if (c < 0 || c >= image.width)
            continue;
        for (int j = 0; j < n; ++j)
            profile[size_t(j)] = uchar(image.grey(c, top + j));
        int a = 0, b = 0;
        if (bModeBordersFind(profile, &a, &b) && a >= 0 && a < n && b >= 0 && b < n) {
            nearPts.emplace_back(c, top + a);
            farPts.emplace_back(c, top + b);
            if (stats && wallPairContrast(profile, n, a, b) >= kWallContrastFloor) {
                ++stats->wallColumns;
                stats->nearWalls.emplace_back(c, top + a);
                stats->farWalls.emplace_back(c, top + b);
            }
        }
        if (stats)
            stats->brightest = qMax(stats->brightest, int(*std::max_element(profile.begin(), profile.end())));
    }
}

bool FMDDiameterTracker::bModeBordersFind(const std::vector<uchar>& profile, int* nearPos, int* farPos) const
{
    *nearPos = 0;
    *farPos = 0;
    const int n = int(profile.size());
    if (n < kTemplateLength + 1)
        return false;

    std::vector<uchar> nearTemplate(kTemplateLength), farTemplate(kTemplateLength);
    bModeBordersTemplate(profile, nearTemplate, farTemplate);

    const int positions = n - kTemplateLength + 1;
    std::vector<int> sNear(static_cast<size_t>(positions)), sFar(static_cast<size_t>(positions));
    for (int i = 0; i < positions; ++i) {
        int near = 0, far = 0;
        for (int k = 0; k < kTemplateLength; ++k) {
            const int v = profile[size_t(i + k)];
            const int dn = int(nearTemplate[size_t(k)]) - v;
            const int df = int(farTemplate[size_t(k)]) - v;
            near += dn * dn;
            far += df * df;
        }
        sNear[size_t(i)] = near;
        sFar[size_t(i)] = far;
    }

    std::vector<pair_i> farMinima, nearMinima;
    bModeBordersPeakDetect(sFar, 0.1f, farMinima);
    bModeBordersPeakDetect(sNear, 0.1f, nearMinima);
    // Stable: among equal values the earliest position wins.
    std::stable_sort(farMinima.begin(), farMinima.end(), bModeBordersCompareI);
    std::stable_sort(nearMinima.begin(), nearMinima.end(), bModeBordersCompareI);
    if (farMinima.size() > kBorderCandidates)
        farMinima.resize(kBorderCandidates);
    if (nearMinima.size() > kBorderCandidates)
        nearMinima.resize(kBorderCandidates);

    // The lumen borders lie more than 1 mm and less than 6 mm apart.
    const int minGap = int(std::roundf(diameterCalibration));
    const int maxGap = int(std::roundf(6.f * diameterCalibration));
    std::vector<std::pair<int, int>> pairs;
    std::vector<qint64> matches; // the pair's two template differences
    for (const pair_i& nearMin : nearMinima) {
        for (const pair_i& farMin : farMinima) {
            const int gap = farMin.position - nearMin.position;
            if (gap > minGap && gap < maxGap) {
                pairs.emplace_back(nearMin.position, farMin.position);
                matches.push_back(qint64(nearMin.value) + farMin.value);
            }
        }
    }
    if (pairs.empty())
        return false;

    // Among pairs that stand out of their lumen as walls do, the pair that matches the templates
    // best: in a dark lumen an edge of a streak across it (or of the lumen's own faint speckle)
    // matches a template too, stands out and leaves a smoother lumen than the wall's own, but its
    // bright side is no wall's. Otherwise the pair whose lumen is smoothest.
    std::vector<pair_f> scores;
    scores.reserve(pairs.size());
    int bestWall = -1;
    for (size_t p = 0; p < pairs.size(); ++p) {
        if (wallPairContrast(profile, n, pairs[p].first + kTemplateLength / 2, pairs[p].second + kTemplateLength / 2)
                >= kWallContrastFloor
            && (bestWall < 0 || matches[p] < matches[size_t(bestWall)]))
            bestWall = int(p);
    }
    for (size_t p = 0; p < pairs.size(); ++p) {
        if (bestWall >= 0 && int(p) != bestWall)
            continue;
        const int p1 = pairs[p].first, p2 = pairs[p].second;
        const int L = p2 - p1 + 5;
        float sum = 0.f;
        for (int u = 1; u <= L; ++u) {
            const int k = p1 + 5 + u;
            const float d = float(profile[size_t(k + 1)]) - float(profile[size_t(k)]);
            sum += d * d;
        }
        scores.push_back({sum / float(L), int(p)});
    }
    std::stable_sort(scores.begin(), scores.end(), bModeBordersCompareF);
    const std::pair<int, int>& best = pairs[size_t(scores.front().index)];
    // Centres of the matched windows.
    *nearPos = best.first + kTemplateLength / 2;
    *farPos = best.second + kTemplateLength / 2;
    return true;
}

void FMDDiameterTracker::bModeBordersTemplate(const std::vector<uchar>& profile, std::vector<uchar>& nearTemplate,
                                              std::vector<uchar>& farTemplate)
{
    int gMax = 0, gMin = 255;
    for (uchar v : profile) {
        gMax = qMax(gMax, int(v));
        gMin = qMin(gMin, int(v));
    }
    const float s = float(gMax - gMin) / 5.f;
    const size_t len = qMin(nearTemplate.size(), farTemplate.size());
    for (size_t k = 0; k < len; ++k) {
        const float v = k < 5 ? float(gMax) - float(k) * s : float(gMin);
        nearTemplate[k] = uchar(int(v));
    }
    for (size_t k = 0; k < len; ++k)
        farTemplate[k] = nearTemplate[len - 1 - k];
}

void FMDDiameterTracker::bModeBordersPeakDetect(const std::vector<int>& curve, float delta, std::vector<pair_i>& minima)
{
    int mx = INT_MIN;
    int mn = INT_MAX;
    int mnPos = 0;
    bool lookForMax = true;
    for (size_t i = 0; i < curve.size(); ++i) {
        const int v = curve[i];
        if (v > mx)
            mx = v;
        if (v < mn) {
            mn = v;
            mnPos = int(i);
        }
        if (lookForMax) {
            if (float(v) < float(mx) - delta) {
                lookForMax = false;
                mn = v;
                mnPos = int(i);
            }
        } else if (float(v) > float(mn) + delta) {
            minima.push_back({mn, mnPos});
            mx = v;
            lookForMax = true;
        }
    }
}

void FMDDiameterTracker::bModeBordersMaxMinMean(const std::vector<uchar>& profile, int& max, int& min, int& mean)
{
    max = 0;
    min = 255;
    mean = 0;
    if (profile.empty())
        return;
    long sum = 0;
    for (uchar v : profile) {
        max = qMax(max, int(v));
        min = qMin(min, int(v));
        sum += v;
    }
    mean = int(std::roundf(float(sum) / float(profile.size())));
}

void FMDDiameterTracker::computeBaricenter(const quint32* pixels, unsigned stride, cv::Point centre,
                                           const std::vector<float>& meanMask, const std::vector<float>& weightMask,
                                           unsigned short size, cv::Point2f& shift, EdgePolarity polarity)
{
    shift = cv::Point2f(0.f, 0.f);
    const int n = int(size);
    const int r = (n - 1) / 2;
    const size_t cells = size_t(n) * size_t(n);
    // The window is centred: an odd size (the masks are built so).
    if (n % 2 == 0 || meanMask.size() < cells || weightMask.size() < cells)
        return;
    thread_local std::vector<float> grey, weight;
    thread_local std::vector<double> rowSums;
    grey.resize(cells);
    weight.resize(cells);
    rowSums.resize(2 * size_t(n));

    // Grey levels of the window, row by row, read once.
    for (int j = 0; j < n; ++j) {
        const quint32* row = pixels + size_t(centre.y - r + j) * stride + size_t(centre.x - r);
        float* out = grey.data() + size_t(j) * size_t(n);
        for (int k = 0; k < n; ++k)
            out[k] = float((row[k] >> 8) & 0xFFu);
    }

    // Weighted mean. Every product of a grey level (an integer up to 255) and a mask value is
    // exact in double, and the masks' values lie within a range (see initGaussian) that keeps
    // every partial sum below 2^53 of their common quantum: the sum is exact in any order, so
    // four running sums give the very value one running sum gives.
    const float* g = grey.data();
    const float* mm = meanMask.data();
    double mu0 = 0.0, mu1 = 0.0, mu2 = 0.0, mu3 = 0.0;
    size_t idx = 0;
    for (; idx + 4 <= cells; idx += 4) {
        mu0 += double(g[idx]) * double(mm[idx]);
        mu1 += double(g[idx + 1]) * double(mm[idx + 1]);
        mu2 += double(g[idx + 2]) * double(mm[idx + 2]);
        mu3 += double(g[idx + 3]) * double(mm[idx + 3]);
    }
    for (; idx < cells; ++idx)
        mu0 += double(g[idx]) * double(mm[idx]);
    const float muF = float((mu0 + mu1) + (mu2 + mu3));

    // Weights of the pixels. With a polarity, a pixel counts only when it contrasts the way the
    // wall's edge does (brighter than the mean above a near wall's edge, darker below it): the
    // opposite edge of a bright line, such as the tissue side of a double-echo near wall, does
    // not attract.
    const float* wm = weightMask.data();
    for (int j = 0; j < n; ++j) {
        const int dy = j - r;
        const float side = polarity == AnyEdge || dy == 0 ? 0.f : (dy < 0 ? 1.f : -1.f) * float(polarity);
        const size_t o = size_t(j) * size_t(n);
        float* w = weight.data() + o;
        if (side == 0.f) {
            for (int k = 0; k < n; ++k)
                w[k] = std::fabs(g[o + size_t(k)] - muF) * wm[o + size_t(k)];
        } else {
            for (int k = 0; k < n; ++k)
                w[k] = std::max(0.f, side * (g[o + size_t(k)] - muF)) * wm[o + size_t(k)];
        }
    }

    // Each row's sums run left to right as before; rows run side by side.
    double* rowW = rowSums.data();
    double* rowSx = rowW + n;
    int j = 0;
#if defined(__SSE2__)
    // Two rows per register, each lane adding its own row's terms in the row's order; four
    // registers (eight rows) at a time.
    {
        constexpr int kPairs = 4;
        for (; j + 2 * kPairs <= n; j += 2 * kPairs) {
            __m128d a[kPairs], s[kPairs];
            const float* w[2 * kPairs];
            for (int q = 0; q < kPairs; ++q) {
                a[q] = _mm_setzero_pd();
                s[q] = _mm_setzero_pd();
                w[2 * q] = weight.data() + size_t(j + 2 * q) * size_t(n);
                w[2 * q + 1] = w[2 * q] + n;
            }
            int k = 0;
            for (; k + 4 <= n; k += 4) {
                const __m128d d0 = _mm_set1_pd(double(k - r)), d1 = _mm_set1_pd(double(k + 1 - r));
                const __m128d d2 = _mm_set1_pd(double(k + 2 - r)), d3 = _mm_set1_pd(double(k + 3 - r));
                for (int q = 0; q < kPairs; ++q) {
                    const __m128 v0 = _mm_loadu_ps(w[2 * q] + k), v1 = _mm_loadu_ps(w[2 * q + 1] + k);
                    const __m128 lo = _mm_unpacklo_ps(v0, v1), hi = _mm_unpackhi_ps(v0, v1);
                    const __m128d p0 = _mm_cvtps_pd(lo), p1 = _mm_cvtps_pd(_mm_movehl_ps(lo, lo));
                    const __m128d p2 = _mm_cvtps_pd(hi), p3 = _mm_cvtps_pd(_mm_movehl_ps(hi, hi));
                    a[q] = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(a[q], p0), p1), p2), p3);
                    s[q] = _mm_add_pd(s[q], _mm_mul_pd(d0, p0));
                    s[q] = _mm_add_pd(s[q], _mm_mul_pd(d1, p1));
                    s[q] = _mm_add_pd(s[q], _mm_mul_pd(d2, p2));
                    s[q] = _mm_add_pd(s[q], _mm_mul_pd(d3, p3));
                }
            }
            for (; k < n; ++k) {
                const __m128d d = _mm_set1_pd(double(k - r));
                for (int q = 0; q < kPairs; ++q) {
                    const __m128d p = _mm_set_pd(double(w[2 * q + 1][k]), double(w[2 * q][k]));
                    a[q] = _mm_add_pd(a[q], p);
                    s[q] = _mm_add_pd(s[q], _mm_mul_pd(d, p));
                }
            }
            for (int q = 0; q < kPairs; ++q) {
                _mm_storeu_pd(rowW + j + 2 * q, a[q]);
                _mm_storeu_pd(rowSx + j + 2 * q, s[q]);
            }
        }
    }
#endif
    for (; j + 4 <= n; j += 4) {
        const float* w0 = weight.data() + size_t(j) * size_t(n);
        const float* w1 = w0 + n;
        const float* w2 = w1 + n;
        const float* w3 = w2 + n;
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int k = 0; k < n; ++k) {
            const double dx = double(k - r);
            a0 += w0[k];
            s0 += dx * w0[k];
            a1 += w1[k];
            s1 += dx * w1[k];
            a2 += w2[k];
            s2 += dx * w2[k];
            a3 += w3[k];
            s3 += dx * w3[k];
        }
        rowW[j] = a0, rowW[j + 1] = a1, rowW[j + 2] = a2, rowW[j + 3] = a3;
        rowSx[j] = s0, rowSx[j + 1] = s1, rowSx[j + 2] = s2, rowSx[j + 3] = s3;
    }
    for (; j < n; ++j) {
        const float* w0 = weight.data() + size_t(j) * size_t(n);
        double a0 = 0.0, s0 = 0.0;
        for (int k = 0; k < n; ++k) {
            a0 += w0[k];
            s0 += double(k - r) * w0[k];
        }
        rowW[j] = a0;
        rowSx[j] = s0;
    }
    double W = 0.0, Sx = 0.0, Sy = 0.0;
    for (j = 0; j < n; ++j) {
        W += rowW[j];
        Sx += rowSx[j];
        Sy += double(j - r) * rowW[j];
    }
    if (W > 0.0)
        shift = cv::Point2f(float(Sx / W), float(Sy / W));
}

void FMDDiameterTracker::initBaricenterMasks()
{
    if (diameterCalibration < float(fmd::diameterCalibrationMin) || diameterCalibration > float(fmd::diameterCalibrationMax))
        return;
    // Radii of 0.3 mm and 0.55 mm, but never below 3 and 5.5 pixels.
    float b = 3.f, c = 5.5f;
    if (diameterCalibration > 10.f) {
        b = float(double(diameterCalibration) * 3.0 / 10.0);
        c = float(double(diameterCalibration) * 5.5 / 10.0);
    }
    kernelSizeLarge = int(std::roundf(2.f * c) * 2.f + 1.f);
    kernelSizeSmall = int(std::roundf(2.f * b) * 2.f + 1.f);
    initGaussian(maskMeanLarge, unsigned(kernelSizeLarge), 0.63f * c);
    initGaussian(maskWeightLarge, unsigned(kernelSizeLarge), c);
    initGaussian(maskMeanSmall, unsigned(kernelSizeSmall), 0.63f * b);
    initGaussian(maskWeightSmall, unsigned(kernelSizeSmall), b);
}

bool FMDDiameterTracker::masksReady() const
{
    const size_t large = size_t(kernelSizeLarge) * size_t(kernelSizeLarge);
    const size_t small = size_t(kernelSizeSmall) * size_t(kernelSizeSmall);
    return maskMeanLarge.size() == large && maskWeightLarge.size() == large && maskMeanSmall.size() == small
        && maskWeightSmall.size() == small;
}

void FMDDiameterTracker::initGaussian(std::vector<float>& mask, unsigned size, float sigma)
{
    mask.assign(size_t(size) * size_t(size), 0.f);
    const int r = size > 0 ? int((size - 1) >> 1) : 0;
    const double s2 = 2.0 * double(sigma) * double(sigma);
    std::vector<double> values(mask.size(), 0.0);
    double sum = 0.0;
    size_t idx = 0;
    for (int j = -r; j <= r; ++j) {
        for (int k = -r; k <= r; ++k, ++idx) {
            const double d2 = double(j * j + k * k);
            if (std::sqrt(d2) <= double(r)) {
                values[idx] = std::exp(-d2 / s2);
                sum += values[idx];
            }
        }
    }
    if (sum > 0.0) {
        for (size_t i = 0; i < values.size(); ++i)
            mask[i] = float(values[i] / sum);
    }
}

void FMDDiameterTracker::equispaceRow(std::vector<cv::Point>& points, unsigned count, cv::Point2f from, cv::Point2f to)
{
    points.clear();
    points.reserve(count);
    if (count == 0)
        return;
    const float steps = count > 1 ? float(count - 1) : 1.f;
    for (unsigned i = 0; i < count; ++i) {
        const float x = from.x + float(i) * (to.x - from.x) / steps;
        const float y = from.y + float(i) * (to.y - from.y) / steps;
        points.emplace_back(int(x + 0.5f), int(y + 0.5f));
    }
}

bool FMDDiameterTracker::isValidRoi(const ROI_int& roi, const ImageARGB& image)
{
    if (roi.width <= 0 || roi.height <= 0)
        return false;
    if (roi.width < fmd::diameterRoiMinWidth || roi.width > fmd::diameterRoiMaxWidth)
        return false;
    if (roi.height < fmd::diameterRoiMinHeight || roi.height > fmd::diameterRoiMaxHeight)
        return false;
    return roi.x >= 0 && roi.y >= 0 && qint64(roi.x) + roi.width <= image.width
        && qint64(roi.y) + roi.height <= image.height;
}

AlgoDiameterError FMDDiameterTracker::diameterAlgoClear()
{
    diameterBuffer.clear();
    farY1Buffer.clear();
    farY2Buffer.clear();
    initBordersPending = true;
    missedFrames = -1;
    return DiameterSuccess;
}

AlgoDiameterError FMDDiameterTracker::setDiameterAlgoROI(const std::optional<RoiGeometry>& roi)
{
    AlgoDiameterError code = DiameterSuccess;
    if (!roi)
        code = DiameterNoRoi;
    else if (!std::isfinite(roi->width) || !std::isfinite(roi->height) || !std::isfinite(roi->topLeft.x())
             || !std::isfinite(roi->topLeft.y()) || roi->width < fmd::diameterRoiMinWidth || roi->height < fmd::diameterRoiMinHeight)
        code = DiameterRoiTooSmall;
    else if (roi->width > fmd::diameterRoiMaxWidth || roi->height > fmd::diameterRoiMaxHeight)
        code = DiameterRoiTooLarge;
    if (code != DiameterSuccess) {
        diameterRoi = {};
        return code;
    }
    diameterRoi = {toIntTowardZero(roi->topLeft.x()), toIntTowardZero(roi->topLeft.y()), int(roi->width), int(roi->height)};
    diameterAlgoClear();
    return DiameterSuccess;
}

bool FMDDiameterTracker::setDiameterCalibration(float calib)
{
    if (!(calib >= float(fmd::diameterCalibrationMin) && calib <= float(fmd::diameterCalibrationMax))) {
        diameterCalibration = 0.f;
        return false;
    }
    diameterCalibration = calib;
    initBaricenterMasks();
    diameterAlgoClear();
    return true;
}
