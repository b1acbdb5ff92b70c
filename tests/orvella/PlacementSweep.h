#pragma once

// The carotid wall search judged on where a region is drawn, on the real clip of the test data
// (data/brachial_bmode.mov, RealClipSweep.h). A region is drawn by hand, a few pixels either way:
// its result must not hang on where its edges fall. The placements move the edges 1 px at a time:
// tops and bottoms from 1 to 5 mm beyond each wall, lefts and widths, turns from -12 to 12 degrees,
// and regions slid off the artery upwards and downwards, through every arrangement of walls and
// lumen. Each placement is classed by what it holds, from its edges against the clip's walls
// (measured once on the mean of the clip's frames, column by column), and each frame judged:
//   - holding both walls: a diameter within 0.2 (0.3, 0.4) mm of the reference placement's on that
//     frame, or refused with its reason;
//   - without a lumen, or without the far wall: nothing given;
//   - nowhere a far IMT without a far wall, nor an IMT above 2 mm (no wall of the clip is that
//     thick: its far wall is one band 0.7 to 1 mm thick).
// The reference of a frame is the diameter the wall search before any wall check (frozen, so that
// the yardstick does not move with the search it judges) gives on a level region along the same
// part of the artery with 1 mm of room beyond each wall where it comes nearest, as the described
// region has; frames where it gives none, or one more than 0.3 mm off the median of the 7 frames
// either side, are not judged. Regions drawn by hand on the clip with walls known to be whole but
// crossed by the overlay's lines are judged by what that search reads on the region itself.
// Shared by the sweep's test (tst_orvella_placements, a few hundred placements on a few frames),
// the phantom's (tst_orvella_phantom_placements) and the tool (carotid_placement_sweep, the whole
// sweep on every frame).

#include "OrvellaTypes.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace placement_sweep {

constexpr double PxPerMm = 13.5;
constexpr double Pi = 3.14159265358979323846;
// An edge this close to a wall's line counts as lying in that wall (the mean frame blurs the
// walls' beat of a pixel or two, and the far band's lower edge fades into the tissue below).
constexpr double WallMarginMm = 0.5;
// Room beyond each wall of the reference regions.
constexpr double ReferenceRoomMm = 1.0;

// One column's walls, rows from the top: the near wall's outer edge (the adventitia's far side) and
// its LI, the far wall's LI (its band's face) and its outer edge (where the band ends).
struct WallRows {
    double nearOut = NAN, nearLI = NAN, farLI = NAN, farOut = NAN;
    bool known() const { return !std::isnan(nearOut); }
};

// The clip's walls along its columns, measured on the mean of its frames: per column, the lumen is
// the darkest 50 rows (3.7 mm, more than any dark layer beside a wall); the far wall runs from the
// first row past it reaching halfway to the brightest echo within 6.5 mm, to the first row past that
// echo below halfway; the near wall from the first row before the lumen reaching 30 % of the way to
// the brightest echo within 6.5 mm, out to the outermost row within 1.5 mm reaching halfway. Each
// line is then taken as the median of the 17 columns about it; columns where the lumen is not 3.5
// to 8 mm wide are unknown.
class ClipWalls {
public:
    void addFrame(const cv::Mat& bgra)
    {
        if (m_sum.empty())
            m_sum = cv::Mat::zeros(bgra.rows, bgra.cols, CV_64F);
        for (int y = 0; y < bgra.rows; ++y) {
            const cv::Vec4b* in = bgra.ptr<cv::Vec4b>(y);
            double* out = m_sum.ptr<double>(y);
            for (int x = 0; x < bgra.cols; ++x)
                out[x] += in[x][1]; // the grey the wall search reads (the ARGB word's green byte)
        }
        ++m_frames;
    }

    // `seed`: a column the artery crosses, its lumen the darkest space there; the walls are known
    // from column `first` to `last` (the picture's part of the frame).
    void finish(int seed, int first, int last)
    {
        const int width = m_sum.cols, height = m_sum.rows;
        std::vector<WallRows> raw(static_cast<size_t>(width));
        std::vector<double> profile(static_cast<size_t>(height));
        // From the middle of the image outwards, each column's lumen sought within 8 rows of its
        // neighbour's: the artery is followed, not another dark space beside it.
        const auto column = [&](int x, int from, int to) {
            for (int y = 0; y < height; ++y) {
                double sum = 0;
                for (int dx = -2; dx <= 2; ++dx)
                    sum += m_sum.at<double>(y, x + dx);
                profile[size_t(y)] = sum / (5.0 * m_frames);
            }
            int start = -1;
            raw[size_t(x)] = measureColumn(profile, from, to, start);
            return start;
        };
        const int middle = std::clamp(seed, 2, width - 3);
        const int seedStart = column(middle, 0, height);
        for (int dir : {1, -1}) {
            int start = seedStart;
            for (int x = middle + dir; x >= 2 && x + 2 < width; x += dir) {
                const int found = column(x, start - 8, start + 8);
                if (found >= 0)
                    start = found;
            }
        }
        m_columns.assign(size_t(width), WallRows());
        constexpr int Half = 8;
        for (int x = std::max(Half, first); x + Half < width && x <= last; ++x) {
            std::array<std::vector<double>, 4> lines;
            for (int dx = -Half; dx <= Half; ++dx) {
                const WallRows& w = raw[size_t(x + dx)];
                if (!w.known())
                    continue;
                lines[0].push_back(w.nearOut);
                lines[1].push_back(w.nearLI);
                lines[2].push_back(w.farLI);
                lines[3].push_back(w.farOut);
            }
            if (int(lines[0].size()) < Half + 1)
                continue;
            std::array<double, 4> m;
            for (size_t k = 0; k < 4; ++k) {
                std::nth_element(lines[k].begin(), lines[k].begin() + std::ptrdiff_t(lines[k].size() / 2), lines[k].end());
                m[k] = lines[k][lines[k].size() / 2];
            }
            m_columns[size_t(x)] = WallRows{m[0], m[1], m[2], m[3]};
        }
        // Short gaps (an overlay's line across the artery) bridged in a straight line, and the
        // ends carried on for 32 columns along the last 32 columns' slope.
        constexpr int Gap = 30, Carry = 32;
        const auto line = [](const WallRows& w, int k) { return k == 0 ? w.nearOut : k == 1 ? w.nearLI : k == 2 ? w.farLI : w.farOut; };
        const auto mix = [&](const WallRows& a, const WallRows& b, double t) {
            double v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = line(a, k) + t * (line(b, k) - line(a, k));
            return WallRows{v[0], v[1], v[2], v[3]};
        };
        int firstKnown = -1, lastKnown = -1;
        for (int x = 0; x < width; ++x) {
            if (!m_columns[size_t(x)].known())
                continue;
            if (lastKnown >= 0 && x - lastKnown > 1 && x - lastKnown <= Gap)
                for (int g = lastKnown + 1; g < x; ++g)
                    m_columns[size_t(g)] = mix(m_columns[size_t(lastKnown)], m_columns[size_t(x)],
                                               double(g - lastKnown) / (x - lastKnown));
            if (firstKnown < 0)
                firstKnown = x;
            lastKnown = x;
        }
        if (firstKnown < 0 || lastKnown - firstKnown < Carry)
            return;
        const WallRows a = m_columns[size_t(firstKnown)], b = m_columns[size_t(firstKnown + Carry)];
        for (int x = std::max(0, firstKnown - Carry); x < firstKnown; ++x)
            m_columns[size_t(x)] = mix(a, b, double(x - firstKnown) / Carry);
        const WallRows c = m_columns[size_t(lastKnown - Carry)], d = m_columns[size_t(lastKnown)];
        for (int x = lastKnown + 1; x <= std::min(width - 1, lastKnown + Carry); ++x)
            m_columns[size_t(x)] = mix(c, d, 1.0 + double(x - lastKnown) / Carry);
    }

    // The walls at column x (rounded); unknown off the image or where no lumen was read.
    WallRows at(double x) const
    {
        const long i = std::lround(x);
        return i >= 0 && i < long(m_columns.size()) ? m_columns[size_t(i)] : WallRows();
    }
    int frames() const { return m_frames; }
    int width() const { return int(m_columns.size()); }

private:
    // The walls of one column's profile, its lumen starting between rows `from` and `to` (its
    // start returned, -1 where no lumen is read).
    static WallRows measureColumn(const std::vector<double>& p, int from, int to, int& lumenStart)
    {
        const int n = int(p.size());
        constexpr int Lumen = 50, Reach = 88;
        int start = -1;
        double best = 1e9, sum = 0;
        for (int y = 0; y < n; ++y) {
            sum += p[size_t(y)];
            if (y >= Lumen)
                sum -= p[size_t(y - Lumen)];
            const int top = y - Lumen + 1;
            if (top >= std::max(Reach, from) && top <= to && y + Reach < n && sum < best) {
                best = sum;
                start = top;
            }
        }
        if (start < 0)
            return {};
        std::vector<double> window(p.begin() + start, p.begin() + start + Lumen);
        std::nth_element(window.begin(), window.begin() + Lumen / 2, window.end());
        const double lumen = window[Lumen / 2];
        const int centre = start + Lumen / 2;
        int farPeak = centre;
        for (int y = centre; y <= centre + Reach; ++y)
            if (p[size_t(y)] > p[size_t(farPeak)])
                farPeak = y;
        const double farHalf = lumen + 0.5 * (p[size_t(farPeak)] - lumen);
        if (p[size_t(farPeak)] - lumen < 30)
            return {};
        WallRows w;
        for (int y = centre; y <= farPeak && std::isnan(w.farLI); ++y)
            if (p[size_t(y)] >= farHalf)
                w.farLI = y;
        for (int y = farPeak; y < std::min(n, farPeak + 40) && std::isnan(w.farOut); ++y)
            if (p[size_t(y)] < farHalf)
                w.farOut = y;
        // The near wall: its LI the first row before the lumen 30 levels above it, its outer edge
        // the outermost row within 1.5 mm reaching halfway to the wall's brightest echo there.
        for (int y = centre; y >= centre - Reach && std::isnan(w.nearLI); --y)
            if (p[size_t(y)] >= lumen + 30)
                w.nearLI = y;
        if (std::isnan(w.farLI) || std::isnan(w.farOut) || std::isnan(w.nearLI))
            return {};
        const int wallReach = int(std::lround(1.5 * PxPerMm));
        double nearPeak = 0;
        for (int y = int(w.nearLI); y >= std::max(0, int(w.nearLI) - wallReach); --y)
            nearPeak = std::max(nearPeak, p[size_t(y)]);
        const double nearHalf = lumen + 0.5 * (nearPeak - lumen);
        for (int y = int(w.nearLI); y >= std::max(0, int(w.nearLI) - wallReach); --y)
            if (p[size_t(y)] >= nearHalf)
                w.nearOut = y;
        const double lumenMm = (w.farLI - w.nearLI) / PxPerMm;
        // A far wall is at most a band 1.5 mm thick (the clip's is 0.7 to 1 mm); past that the band
        // runs into tissue as bright.
        if (std::isnan(w.nearOut) || lumenMm < 3.5 || lumenMm > 8.0 || w.farOut - w.farLI > 1.5 * PxPerMm)
            return {};
        lumenStart = start;
        return w;
    }

    cv::Mat m_sum;
    int m_frames = 0;
    std::vector<WallRows> m_columns;
};

// A region's edges: the top and bottom sides of the rectangle turned about its centre as the wall
// search turns it (positive: clockwise on screen, the top edge descending to the right).
struct Edge {
    std::vector<cv::Point2d> points;
};

inline std::array<Edge, 2> edgesOf(const RoiValues& r)
{
    const double t = r.rotation * Pi / 180.0, c = std::cos(t), s = std::sin(t);
    const double cx = r.left + r.width / 2.0, cy = r.top + r.height / 2.0, hh = r.height / 2.0;
    std::array<Edge, 2> e;
    for (double u = -r.width / 2.0; u <= r.width / 2.0 + 1e-9; u += 1.0) {
        e[0].points.emplace_back(cx + u * c + hh * s, cy + u * s - hh * c);
        e[1].points.emplace_back(cx + u * c - hh * s, cy + u * s + hh * c);
    }
    return e;
}

// What a region holds, from where its edges lie against the walls.
enum class Holds {
    BothWalls,      // top edge beyond the near wall, bottom edge beyond the far wall
    NearWallLumen,  // the near wall and the lumen's edge: the bottom edge in the lumen
    FarWallLumen,   // the lumen's edge and the far wall: the top edge in the lumen
    LumenOnly,      // both edges in the lumen
    NoLumen,        // a wall and tissue, the lumen not reached
    TissueOnly,     // wholly beyond the walls
    EdgeInWall,     // an edge running through a wall somewhere along it
    Unknown,        // an edge off the part of the artery whose walls are known
};
constexpr int HoldsCount = 8;

inline const char* holdsName(Holds h)
{
    switch (h) {
    case Holds::BothWalls: return "both walls";
    case Holds::NearWallLumen: return "near wall, lumen's edge";
    case Holds::FarWallLumen: return "lumen's edge, far wall";
    case Holds::LumenOnly: return "lumen only";
    case Holds::NoLumen: return "no lumen, a wall";
    case Holds::TissueOnly: return "tissue only";
    case Holds::EdgeInWall: return "an edge in a wall";
    case Holds::Unknown: return "off the known walls";
    }
    return "";
}

// Whether a class has no far wall, or no lumen: such a region gives nothing.
inline bool givesNothing(Holds h)
{
    return h == Holds::NearWallLumen || h == Holds::LumenOnly || h == Holds::NoLumen || h == Holds::TissueOnly;
}

struct Placed {
    Holds holds = Holds::Unknown;
    // The least room (mm) between the top edge and the near wall's outer edge, and between the far
    // wall's outer edge and the bottom edge (negative: the edge lies inside).
    double topRoomMm = NAN, bottomRoomMm = NAN;
    // The far wall lies (at least partly) inside the region.
    bool farWallInside = false;
};

// Zones across the artery: 0 beyond the near wall, 1 in it, 2 the lumen, 3 the far wall, 4 beyond.
inline int zoneOf(const WallRows& w, double y, double margin)
{
    const double lines[4] = {w.nearOut, w.nearLI, w.farLI, w.farOut};
    for (int k = 0; k < 4; ++k)
        if (std::fabs(y - lines[k]) <= margin)
            return k < 2 ? 1 : 3;
    if (y < w.nearOut)
        return 0;
    if (y < w.nearLI)
        return 1;
    if (y < w.farLI)
        return 2;
    if (y < w.farOut)
        return 3;
    return 4;
}

// The class from the least and most zone each edge runs through (top edge first).
inline void classify(const int zones[2][2], Placed& out)
{
    const int t0 = zones[0][0], t1 = zones[0][1], b0 = zones[1][0], b1 = zones[1][1];
    out.farWallInside = b1 >= 3 && t0 <= 3;
    if (t1 == 0 && b0 == 4)
        out.holds = Holds::BothWalls;
    else if (t1 == 0 && b0 == 2 && b1 == 2)
        out.holds = Holds::NearWallLumen;
    else if (t0 == 2 && t1 == 2 && b0 == 4)
        out.holds = Holds::FarWallLumen;
    else if (t0 == 2 && t1 == 2 && b0 == 2 && b1 == 2)
        out.holds = Holds::LumenOnly;
    else if (b1 == 0 || t0 == 4)
        out.holds = Holds::TissueOnly;
    else if (b1 <= 1 || t0 >= 3)
        out.holds = Holds::NoLumen;
    else
        out.holds = Holds::EdgeInWall;
}

inline Placed place(const ClipWalls& walls, const RoiValues& roi)
{
    const std::array<Edge, 2> edges = edgesOf(roi);
    const double margin = WallMarginMm * PxPerMm;
    Placed out;
    int zones[2][2] = {{9, -1}, {9, -1}}; // per edge: least and most zone
    double room[2] = {1e9, 1e9};
    for (int e = 0; e < 2; ++e)
        for (const cv::Point2d& q : edges[size_t(e)].points) {
            const WallRows w = walls.at(q.x);
            if (!w.known())
                return out;
            const int z = zoneOf(w, q.y, margin);
            zones[e][0] = std::min(zones[e][0], z);
            zones[e][1] = std::max(zones[e][1], z);
            room[e] = std::min(room[e], e == 0 ? w.nearOut - q.y : q.y - w.farOut);
        }
    out.topRoomMm = room[0] / PxPerMm;
    out.bottomRoomMm = room[1] / PxPerMm;
    classify(zones, out);
    return out;
}

// What a region holds whose edges run along the walls (a region turned with them), the edges
// `top` and `bottom` rows across them as `w` gives its lines, at `pxPerMm`.
inline Placed placeAlong(const WallRows& w, double top, double bottom, double pxPerMm)
{
    Placed out;
    const double margin = WallMarginMm * pxPerMm;
    const int t = zoneOf(w, top, margin), b = zoneOf(w, bottom, margin);
    const int zones[2][2] = {{t, t}, {b, b}};
    out.topRoomMm = (w.nearOut - top) / pxPerMm;
    out.bottomRoomMm = (bottom - w.farOut) / pxPerMm;
    classify(zones, out);
    return out;
}

// A region centred on column cx, `width` wide, turned `rotation` degrees, its top edge `topRoomMm`
// beyond the near wall and its bottom edge `bottomRoomMm` beyond the far wall where each comes
// nearest (whole pixels along the region's normal). Empty (width 0) where the walls are not known
// along it.
inline RoiValues fitted(const ClipWalls& walls, double cx, double width, double rotation, double topRoomMm,
                        double bottomRoomMm)
{
    const double t = rotation * Pi / 180.0, c = std::cos(t), s = std::sin(t);
    const WallRows mid = walls.at(cx);
    if (!mid.known())
        return {};
    const double my = (mid.nearLI + mid.farLI) / 2.0;
    // An edge through (cx, my) + d * (-s, c), running along (c, s): its least room beyond a wall.
    const auto roomAt = [&](double d, bool top) {
        double least = 1e9;
        for (double u = -width / 2.0; u <= width / 2.0 + 1e-9; u += 1.0) {
            const double x = cx + u * c - d * s, y = my + u * s + d * c;
            const WallRows w = walls.at(x);
            if (!w.known())
                return double(NAN);
            least = std::min(least, top ? w.nearOut - y : y - w.farOut);
        }
        return least / PxPerMm;
    };
    double dTop = 0, dBottom = 0;
    for (; dTop > -400; dTop -= 1.0) {
        const double r = roomAt(dTop, true);
        if (std::isnan(r))
            return {};
        if (r >= topRoomMm)
            break;
    }
    for (; dBottom < 400; dBottom += 1.0) {
        const double r = roomAt(dBottom, false);
        if (std::isnan(r))
            return {};
        if (r >= bottomRoomMm)
            break;
    }
    const double along = (dTop + dBottom) / 2.0, h = dBottom - dTop;
    const double ccx = cx - along * s, ccy = my + along * c;
    return RoiValues{ccx - width / 2.0, ccy - h / 2.0, width, h, rotation};
}

struct Placement {
    std::string family; // how it was made: "tops", "bottoms", "turns", "slide ..."
    RoiValues roi;
    Placed placed;
    bool ownReference = false;
    int reference = -1; // index of its reference region

    std::string name() const
    {
        char text[120];
        std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f, %.0f) %+g deg", roi.left, roi.top, roi.width, roi.height,
                      roi.rotation);
        return text;
    }
};

// The reference regions: level, 160 px wide, 1 mm beyond each wall where it comes nearest (as the
// clip's described region, (300, 195, 160, 135)), centred every 40 px along the known part of the
// artery. A placement is judged by the one centred nearest its own centre.
inline std::vector<RoiValues> referenceRegions(const ClipWalls& walls)
{
    std::vector<RoiValues> out;
    for (int cx = 100; cx + 100 < walls.width(); cx += 40) {
        const RoiValues r = fitted(walls, cx, 160, 0, ReferenceRoomMm, ReferenceRoomMm);
        if (r.width > 0)
            out.push_back(RoiValues{std::round(r.left), std::round(r.top), std::round(r.width), std::round(r.height), 0});
    }
    return out;
}

inline int nearestReference(const std::vector<RoiValues>& refs, const RoiValues& roi);

// Each placement's reference; those judged by their own region add it to `refs`.
inline void assignReferences(std::vector<Placement>& places, std::vector<RoiValues>& refs)
{
    for (Placement& p : places) {
        if (p.ownReference) {
            refs.push_back(p.roi);
            p.reference = int(refs.size()) - 1;
        } else {
            p.reference = nearestReference(refs, p.roi);
        }
    }
}

inline int nearestReference(const std::vector<RoiValues>& refs, const RoiValues& roi)
{
    int best = -1;
    double bestDistance = 1e9;
    for (size_t i = 0; i < refs.size(); ++i) {
        const double d = std::fabs(refs[i].left + refs[i].width / 2 - (roi.left + roi.width / 2));
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// Regions drawn by hand on the clip that once misled the search: no lumen, a far wall read too deep,
// IMTs without a far wall, fascia regions and the artery's left part.
struct Named {
    const char* what;
    RoiValues roi;
    // Judged by what the search before any wall check reads on the region itself (the overlay's
    // lines cross the level regions about it): its frames were true by their neighbours.
    bool ownReference = false;
};

inline std::vector<Named> namedRegions()
{
    return {
        {"described", {300, 195, 160, 135, 0}},
        {"under the artery", {350, 285, 100, 100, 0}},
        {"under the artery, 5 px lower", {350, 290, 100, 100, 0}},
        {"under the artery, left", {340, 290, 100, 100, 0}},
        {"under the artery, turned", {400, 295, 90, 90, 6}},
        {"under the artery, drawn", {250, 300, 110, 80, 0}},
        {"far band, room to 330", {300, 204, 160, 126, 0}},
        {"tall, bottom 348", {300, 183, 160, 165, 0}},
        {"tall, bottom 350", {300, 200, 160, 150, 0}},
        {"tall, turned 10", {300, 190, 160, 150, 10}},
        {"tall, cine-loop", {330, 205, 140, 150, 0}},
        {"near wall and upper lumen", {350, 180, 100, 80, 0}},
        {"near wall and upper lumen, wide", {300, 170, 160, 95, 0}},
        {"top edge in the lumen", {360, 240, 120, 120, 0}},
        {"fascia, left", {280, 172, 160, 170, 0}},
        {"fascia", {300, 170, 160, 190, 0}},
        {"fascia, right", {320, 172, 160, 170, 0}},
        {"the artery's left part", {60, 165, 160, 130, 0}, true},
    };
}

// The placements of the sweep. `step` px between neighbouring placements (1: the full sweep), turns
// every `turnStep` degrees. The regions along the artery are centred on column 380 (the described
// region's middle), 160 px wide, with 1.5 mm beyond a wall whose edge is not moved (short of the
// tissue echo 2 mm below the far band's face).
inline std::vector<Placement> placements(const ClipWalls& walls, int step, int turnStep)
{
    std::vector<Placement> out;
    const auto add = [&](const std::string& family, const RoiValues& roi) {
        if (roi.width >= 40 && roi.height >= 30 && roi.width <= 400 && roi.height <= 400)
            out.push_back(Placement{family, roi, place(walls, roi), false, -1});
    };
    constexpr double Cx = 380, W = 160;
    const double px = 1.0 / PxPerMm;
    constexpr double Room = 1.5;
    // Tops and bottoms from 1 to 5 mm beyond their wall.
    for (double mm = 1.0; mm <= 5.0 + 1e-9; mm += step * px) {
        add("tops", fitted(walls, Cx, W, 0, mm, Room));
        add("bottoms", fitted(walls, Cx, W, 0, Room, mm));
    }
    // Both at once, every 0.5 mm.
    for (double top = 1.0; top <= 5.0; top += 0.5 * std::max(1, step / 2))
        for (double bottom = 1.0; bottom <= 5.0; bottom += 0.5 * std::max(1, step / 2))
            add("tops and bottoms", fitted(walls, Cx, W, 0, top, bottom));
    // Lefts and widths.
    for (int cx = 160; cx <= 520; cx += 4 * step)
        add("lefts", fitted(walls, cx, W, 0, Room, Room));
    for (int w = 60; w <= 300; w += 4 * step)
        add("widths", fitted(walls, Cx, w, 0, Room, Room));
    // Turns, with 1.5 mm beyond both walls and with 1 and 4 mm.
    for (int deg = -12; deg <= 12; deg += turnStep) {
        add("turns", fitted(walls, Cx, W, deg, Room, Room));
        add("turns, 1 mm", fitted(walls, Cx, W, deg, 1.0, 1.0));
        add("turns, 4 mm", fitted(walls, Cx, W, deg, 4.0, 4.0));
    }
    // Regions slid off the artery, up and down along the image's columns: from holding both walls
    // through one wall and the lumen's edge to no lumen and tissue only.
    const struct {
        double cx, w, h, rotation;
    } shapes[] = {{380, 160, 135, 0}, {400, 100, 100, 0}, {400, 100, 80, 0}, {445, 90, 90, 6},
                  {400, 120, 120, -6}, {310, 110, 80, 0}, {380, 160, 165, 10}};
    for (const auto& s : shapes) {
        const WallRows mid = walls.at(s.cx);
        if (!mid.known())
            continue;
        const double cy = (mid.nearLI + mid.farLI) / 2.0;
        const double reach = s.h / 2.0 + (mid.farOut - mid.nearOut) / 2.0 + 2.0 * PxPerMm;
        char family[80];
        std::snprintf(family, sizeof family, "slide %.0fx%.0f %+g deg", s.w, s.h, s.rotation);
        for (double dy = -reach; dy <= reach; dy += step)
            add(family, RoiValues{s.cx - s.w / 2.0, std::round(cy + dy - s.h / 2.0), s.w, s.h, s.rotation});
    }
    for (const Named& n : namedRegions()) {
        add(std::string("named: ") + n.what, n.roi);
        out.back().ownReference = n.ownReference;
    }
    for (Placement& p : out) {
        p.roi.left = std::round(p.roi.left);
        p.roi.top = std::round(p.roi.top);
        p.roi.width = std::round(p.roi.width);
        p.roi.height = std::round(p.roi.height);
        p.placed = place(walls, p.roi);
    }
    return out;
}

// One frame's result, as a core gave it.
struct Result {
    bool diameter = false, imt = false;
    double diameterMm = 0, imtMm = 0;
    std::string why; // with no diameter: the code, and the walls' searches where the core tells them
};

inline const char* codeName(int code)
{
    switch (code) {
    case AlgoImtSuccess: return "no diameter";
    case AlgoImtRoiCutsWall: return "cuts a wall";
    case AlgoImtNoLumen: return "no lumen";
    default: return nullptr;
    }
}

// The core's word on the walls, where it keeps one (the plug-in's search does; the frozen one
// before any wall check does not).
template <class Core>
auto wallsOf(const Core& core, int) -> decltype(core.lastFarRule, std::string())
{
    static const char* const rules[] = {"-", "no contrast", "media to the border", "lumen on both sides",
                                        "lone edges cut", "border through the echo", "across the far wall"};
    const auto rule = [](int r) {
        return r >= 0 && r < int(sizeof rules / sizeof *rules) ? std::string(rules[r]) : "rule " + std::to_string(r);
    };
    return " (far " + std::to_string(int(core.lastFarWall)) + "/" + rule(int(core.lastFarRule)) + ", near "
           + std::to_string(int(core.lastNearWall)) + "/" + rule(int(core.lastNearRule)) + ")";
}
template <class Core>
std::string wallsOf(const Core&, long)
{
    return {};
}

template <class Core>
Result measure(Core& core, const ImageARGB& image, bool why)
{
    CAR_ProcessedResults r;
    const int code = int(core.algoImtProcess(image, r));
    Result out;
    out.diameter = code == AlgoImtSuccess && core.diameterValid;
    out.imt = code == AlgoImtSuccess && core.farImtValid;
    out.diameterMm = core.diameterMm;
    out.imtMm = core.farImt;
    if (!out.diameter && why) {
        const char* name = codeName(code);
        out.why = (name ? std::string(name) : "code " + std::to_string(code)) + wallsOf(core, 0);
    }
    return out;
}

// Each frame's reference diameter (NaN: not judged): what the frozen search gave on the reference
// region, less the frames more than 0.3 mm off the median of the 7 either side.
inline std::vector<float> trustedReference(const std::vector<float>& given)
{
    std::vector<float> out(given.size(), NAN);
    for (size_t f = 0; f < given.size(); ++f) {
        if (std::isnan(given[f]))
            continue;
        std::vector<float> around;
        for (size_t g = f >= 7 ? f - 7 : 0; g <= f + 7 && g < given.size(); ++g)
            if (g != f && !std::isnan(given[g]))
                around.push_back(given[g]);
        if (around.size() < 4)
            continue;
        std::nth_element(around.begin(), around.begin() + std::ptrdiff_t(around.size() / 2), around.end());
        if (std::fabs(given[f] - around[around.size() / 2]) <= 0.3f)
            out[f] = given[f];
    }
    return out;
}

// What one core made of one placement.
struct Tally {
    int frames = 0;
    int diameters = 0, imts = 0, anything = 0; // frames with a diameter, a far IMT, either
    int judged = 0;                            // frames with a reference (both walls)
    int within2 = 0, within3 = 0, within4 = 0; // of them, diameters within 0.2, 0.3, 0.4 mm of it
    int off = 0;                               // diameters more than 0.4 mm off it
    int withheld = 0;                          // judged frames with no diameter
    int imtOver2 = 0;                          // far IMTs above 2 mm
    std::map<std::string, int> why;            // withheld judged frames by their reason

    void count(const Result& r, float reference, bool judge)
    {
        ++frames;
        diameters += r.diameter;
        imts += r.imt;
        anything += r.diameter || r.imt;
        imtOver2 += r.imt && r.imtMm > 2.0;
        if (!judge || std::isnan(reference))
            return;
        ++judged;
        if (!r.diameter) {
            ++withheld;
            ++why[r.why];
            return;
        }
        const double e = std::fabs(r.diameterMm - double(reference));
        within2 += e <= 0.2;
        within3 += e <= 0.3;
        within4 += e <= 0.4;
        off += e > 0.4;
    }
    void add(const Tally& o)
    {
        frames += o.frames;
        diameters += o.diameters;
        imts += o.imts;
        anything += o.anything;
        judged += o.judged;
        within2 += o.within2;
        within3 += o.within3;
        within4 += o.within4;
        off += o.off;
        withheld += o.withheld;
        imtOver2 += o.imtOver2;
        for (const auto& [k, n] : o.why)
            why[k] += n;
    }
};

// The rules a placement's tally is held to; each returns an empty string when met, else what failed.
// Holding both walls: no more than 1 % of its judged frames more than 0.4 mm off.
inline bool offTooOften(const Placed& p, const Tally& t)
{
    return p.holds == Holds::BothWalls && t.off > 0.01 * t.judged;
}
// Reaching 5 mm beyond a wall (4.5 mm or more): at least 90 % of its judged frames within 0.3 mm.
inline bool reachesFive(const Placed& p)
{
    return p.holds == Holds::BothWalls && std::max(p.topRoomMm, p.bottomRoomMm) >= 4.5;
}
inline bool tallKeepsTooFew(const Placed& p, const Tally& t)
{
    return reachesFive(p) && t.within3 < 0.9 * t.judged;
}
// Without a lumen, or without the far wall: a diameter or an IMT on no more than 1 % of its frames.
inline bool givesWithoutLumen(const Placed& p, const Tally& t)
{
    return givesNothing(p.holds) && t.anything > 0.01 * t.frames;
}
// Without the near wall (the top edge in the lumen): a diameter on no more than 1 % of its frames.
inline bool diameterWithoutNearWall(const Placed& p, const Tally& t)
{
    return p.holds == Holds::FarWallLumen && t.diameters > 0.01 * t.frames;
}
// No far IMT where the far wall is not in the region.
inline bool imtWithoutFarWall(const Placed& p, const Tally& t)
{
    return p.holds != Holds::Unknown && !p.farWallInside && t.imts > 0;
}

// The rules, each held by every placement it applies to.
struct Rule {
    const char* what;
    bool (*broken)(const Placed&, const Tally&);
    bool (*applies)(const Placed&);
};

inline const std::vector<Rule>& rules()
{
    static const std::vector<Rule> all = {
        {"no lumen (a wall and tissue, or tissue only): a diameter or an IMT on more than 1 % of the frames",
         givesWithoutLumen, [](const Placed& p) { return p.holds == Holds::NoLumen || p.holds == Holds::TissueOnly; }},
        {"no far wall (the near wall and the lumen's edge, or lumen only): a diameter or an IMT on more than 1 % of the"
         " frames", givesWithoutLumen,
         [](const Placed& p) { return p.holds == Holds::NearWallLumen || p.holds == Holds::LumenOnly; }},
        {"both walls: more than 1 % of the judged frames more than 0.4 mm off", offTooOften,
         [](const Placed& p) { return p.holds == Holds::BothWalls; }},
        {"4.5 mm or more beyond a wall: under 90 % of the judged frames within 0.3 mm", tallKeepsTooFew, reachesFive},
        {"the lumen's edge and the far wall: a diameter on more than 1 % of the frames", diameterWithoutNearWall,
         [](const Placed& p) { return p.holds == Holds::FarWallLumen; }},
        {"a far IMT with no far wall in the region", imtWithoutFarWall,
         [](const Placed& p) { return p.holds != Holds::Unknown && !p.farWallInside; }},
        {"an IMT above 2 mm", [](const Placed&, const Tally& t) { return t.imtOver2 > 0; },
         [](const Placed& p) { return p.holds != Holds::Unknown; }},
    };
    return all;
}

} // namespace placement_sweep
