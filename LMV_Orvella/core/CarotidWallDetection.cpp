#include "CarotidWallDetection.h"

#include "Spline2D.h"
#include "WallLineFit.h"

#include <QVector2D>

#include <opencv2/imgproc.hpp>

#include <QtDebug>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Symmetric low-pass over the last seven diameters; the taps sum to 1.
constexpr float FirTaps[CarotidWallDetection::DiameterTaps] = {
    -0.07813536f, -0.012393541f, 0.3213518f, 0.5383542f, 0.3213518f, -0.012393541f, -0.07813536f};

constexpr int MinPoints = 10;   // fewer points on an interface give no line
// A wall stands out of the lumen next to it: the grey level just beyond its outer edge lies
// this many lumen spreads above the lumen's mean on most of its columns. Walls over a lumen
// score above 2 even under heavy speckle and noise (a near wall at 30 px/mm with noise of 8 grey
// levels scored 2 to 3 now and then); the edges that noise offers stay below 1.
constexpr float WallContrastFloor = 2.f;
constexpr int WallSideSamples = 3;
constexpr int LumenSamplesMin = 3;
// A region's border lies inside a wall's echo where its grey stands at least this share of the
// way from the lumen's grey to the wall's (the mean from its first edge to its outer one). The
// dark media of a wall (grey 30 to 70 under a bright intima line) stays well above it; a layer
// beyond the adventitia that is about as dark as the lumen does not.
constexpr float BorderInWallShare = 0.1f;
constexpr int ListReserve = 30; // about 30 scan columns per wall
// What lies in front of a far wall (up to the near wall, or with none found up to the region's near
// border) is tissue where its median grey reaches these shares of the tissue's beyond the wall and of
// the wall's echo. A lumen's lies far below the tissue's (a real clip's 0 to 2 against 49 to 85;
// phantoms' at most a third), or, over a layer as dark as the lumen beyond the wall, below a fifth
// of the echo's; tissue under an artery stands at more than half the tissue's beyond and a third of
// the echo's.
constexpr float TissueInFrontShare = 0.4f;
constexpr float EchoInFrontShare = 0.25f;
// A far echo with a layer as dark as the lumen beyond it is a wall's band, not an echo in the lumen,
// where it is thicker than the line a streak or a reverberation makes (up to 0.4 mm; a band whose
// intima-media is not seen reads 0.44 mm and more) and stands above the lumen by at least this
// share of the brightest echo across it (such a band stands at 1.1 to 1.2 times the near wall's
// adventitia; an intima 9 dB under an adventitia, about 0.8).
constexpr float LineEchoMm = 0.4f;
constexpr float BandEchoShare = 0.9f;
// The thickest intima-media a wall's two lines may enclose.
constexpr float MaxImtMm = 2.f;
// A wall's layers: beyond the first echo past the lumen, samples above this share of the way from
// the lumen's grey to that echo's belong to the wall (a media, however dark, lies well under it
// only for less than half an intima-media band; the tissue beyond a wall for longer); a column
// whose greys span less than this many levels shows no echo to bound a wall by.
constexpr float WallGapShare = 0.4f;
constexpr float WallExtentContrast = 10.f;
// Parting the region where its lumen lies: a column's lumen greys lie in the darkest share of its
// range; the halves stand where their meeting row is lumen on this share of the columns, else the
// parting moves up to the first row that is lumen on nearly all of them, a few rows into it. Each
// part keeps as many rows as the wall search needs.
constexpr float LumenRangeShare = 0.2f;
constexpr float PartingLumenShare = 0.8f;
constexpr float PartingLumenAll = 0.9f;
constexpr int PartingIntoLumen = 2;
constexpr int MinPartRows = 30;
// Only a level region is parted so; a turned one keeps its halves (its far part, moved along the
// turn, reads the far wall's face a few rows deep).
constexpr double LevelTurnDeg = 0.5;
// Beyond an echo in the lumen, the lumen: greys under this share of the way to the echo's.
constexpr float LumenEchoGapShare = 0.25f;
// An echo standing above the column's darkest grey by less than this share of the next echo's is a
// reverberation of that echo in the lumen, not a wall; tissue beyond a far wall stands above the
// lumen's grey by more than this share of the wall's echo.
constexpr float ReverberationShare = 0.5f;
constexpr float TissueBeyondShare = 0.2f;
constexpr float NearBoundShare = 0.5f;
// The most the near wall's outer line may turn against the far wall's.
constexpr float MaxWallsAngleDeg = 20.f;
// A wall's adventitia is its brightest layer, its intima fainter. A far wall is the near wall seen
// from beyond (its adventitia, then its intima) where what lies beyond it is as dark as a lumen,
// under this share of the echo's grey (in the region, or over one band past the wall's points where
// the region ends near it: a region drawn about the near wall with a few rows of the lumen), and
// where on at least this share of its columns its echo in front of its MA line stands above its echo
// beyond by more than this ratio. The clip's near wall reads 1.4 to 1.8 times, the lumen past it 0
// to 3 against 100; where it shows as one band, its columns read as a far band's do. A far wall's
// intima reads at most as bright as its adventitia, the tissue beyond it at 0.3 of the echo and
// more.
constexpr float LumenBeyondShare = 0.2f;
constexpr float ReversedLayersRatio = 1.2f;
constexpr float ReversedColumnsShare = 0.25f;
// A wall's outer line rests on points beyond it where at least this many, and this share of its
// points, lie there.
constexpr int OuterBeyondWallMin = 3;
constexpr float OuterBeyondWallShare = 0.2f;

bool isNaN(const cv::Point2f& p) { return std::isnan(p.x) || std::isnan(p.y); }

// What lies beyond a wall's echo up to the region's border, on one column.
enum class WallBeyond {
    Echo,         // the echo goes on, or a layer darker than it lies between it and a second
                  // echo inside the region: a wall and the adventitia beyond its outer line
    Lumen,        // a run as dark as the lumen: the echo lies in the lumen
    DarkToBorder, // a layer darker than the echo up to the border: a wall's LI and its media, the
                  // rest of the wall outside the region
};

// What one column shows of the wall it found, beside the lumen and at the region's outer border.
struct ColumnWall {
    WallBeyond beyond = WallBeyond::Echo; // beyond the outer edge's echo, lumen up to the edge
    WallBeyond beyondEdge = WallBeyond::Echo; // the same, whatever lies before the edge
    bool echoEnds = false;                    // an edge where the grey falls again beyond the echo
    float contrast = 0.f; // grey beyond the outer edge above the lumen's, in lumen spreads
    float lumen = 0.f;    // the lumen's mean grey
    float wall = 0.f;     // the wall's echo: mean grey from the first edge to the outer one (a
                          // single edge: the samples just beyond it)
    float border = 0.f;   // mean grey of the samples within `reach` of the region's outer border
    int fromBorder = 0;   // samples from the outer edge to the border
    int firstFromBorder = 0; // and from the first edge
    cv::Point first;      // the first edge's point
    bool pair = false;    // two edges found (else the single one is the outer edge)
    // The pair's first edge may be an echo in front of the wall: grey as dark as the lumen lies
    // between its edges, or the column shows too little lumen to tell.
    bool echoInFront = false;
    // A layer brighter than the lumen lies in front of the outer edge's echo, as deep as the far
    // IMT once known: the wall's intima-media, however faint.
    bool layerInFront = false;
    // And that layer runs all the way up to the echo, nothing as dark as the lumen in it: the
    // wall's own intima-media.
    bool layerUpToTheEcho = false;
    // The column shows lumen enough before its first edge to tell what lies beyond its echo.
    bool lumenSeen = false;
    // The outer edge's echo: its brightest smoothed grey and how many samples it stays above
    // halfway from the lumen's grey to it (-1: not read).
    float echoPeak = -1.f;
    int echoWidth = -1;
};

// The column's greys (`greys`, valid where `valid` says so): the lumen is the samples from the
// region's lumen side up to two before the first edge `first`; the contrast is 0 when the column
// shows too little lumen.
ColumnWall columnWall(const int* greys, const unsigned char* valid, int length, int first, int outer,
                      bool farWall, int reach)
{
    auto meanOver = [&](int from, int to) { // samples from..to in either order, valid ones
        double sum = 0.0;
        int count = 0;
        for (int i = std::max(0, std::min(from, to)); i <= std::min(length - 1, std::max(from, to)); ++i) {
            if (!valid[i])
                continue;
            sum += greys[i];
            ++count;
        }
        return std::pair<double, int>(count ? sum / count : 0.0, count);
    };
    ColumnWall c;
    double lumenSum = 0.0, lumenSquares = 0.0;
    int lumenCount = 0;
    const int lumenFrom = farWall ? 0 : first + 2;
    const int lumenTo = farWall ? first - 2 : length - 1;
    for (int i = lumenFrom; i <= lumenTo; ++i) {
        if (!valid[i])
            continue;
        const double g = greys[i];
        lumenSum += g;
        lumenSquares += g * g;
        ++lumenCount;
    }
    const int beyond = farWall ? 1 : -1;
    const auto side = meanOver(outer + beyond, outer + WallSideSamples * beyond);
    const double lumen = lumenCount ? lumenSum / lumenCount : 0.0;
    if (lumenCount >= LumenSamplesMin && side.second > 0) {
        const double spread = std::sqrt(std::max(0.0, lumenSquares / lumenCount - lumen * lumen));
        c.contrast = float((side.first - lumen) / std::max(spread, 1.0));
    }
    c.lumen = float(lumen);
    c.wall = float(first == outer ? side.first : meanOver(first, outer).first);
    c.border = float(farWall ? meanOver(length - reach, length - 1).first : meanOver(0, reach - 1).first);
    return c;
}

// A column's grey profile from the lumen side to the region's border, smoothed over `half` samples
// either way, and the grey of its lumen: where an echo ends and a run as dark as the lumen begins.
class ColumnProfile {
public:
    // The greys of the column's samples (`greys`, in sample order) taken from the lumen to the
    // border.
    void read(const int* greys, const unsigned char* valid, int length, bool farWall, int half)
    {
        m_length = length;
        m_half = half;
        m_sum.resize(size_t(length) + 1);
        m_count.resize(size_t(length) + 1);
        m_sum[0] = 0;
        m_count[0] = 0;
        for (int j = 0; j < length; ++j) {
            const int i = farWall ? j : length - 1 - j;
            m_sum[size_t(j) + 1] = m_sum[size_t(j)] + (valid[i] ? greys[i] : 0);
            m_count[size_t(j) + 1] = m_count[size_t(j)] + (valid[i] ? 1 : 0);
        }
    }

    // The smoothed grey of sample j (-1: no valid sample about it).
    float grey(int j) const
    {
        const int from = std::max(0, j - m_half), to = std::min(m_length, j + m_half + 1);
        const int n = m_count[size_t(to)] - m_count[size_t(from)];
        return n > 0 ? float(m_sum[size_t(to)] - m_sum[size_t(from)]) / float(n) : -1.f;
    }

    // The lumen's level from the smoothed greys from `from` to `first` (less two samples); false
    // when the column shows too little lumen.
    bool lumenBefore(int from, int first, int minimum, int clear)
    {
        // The smoothed greys in sample order; those up to `clear` samples before the last come
        // first.
        m_lumen.clear();
        size_t clearOf = 0;
        for (int j = from; j <= first - 2; ++j) {
            const float g = grey(j);
            if (g >= 0.f)
                m_lumen.push_back(g);
            if (j == first - 2 - clear)
                clearOf = m_lumen.size();
        }
        if (int(m_lumen.size()) < minimum)
            return false;
        // The lumen's speckle from its quartiles (an echo in the lumen before the edge does not
        // count while it covers less than a quarter of these samples): as dark as the lumen is no
        // brighter than its upper quartile by more than its quartiles' distance.
        const size_t n = m_lumen.size();
        // Their whole grey levels, counted over those clear of the edge and over all.
        m_levels.resize(n);
        int clearCounts[256] = {}, counts[256];
        for (size_t i = 0; i < clearOf; ++i)
            ++clearCounts[m_levels[i] = levelOf(m_lumen[i])];
        std::copy(clearCounts, clearCounts + 256, counts);
        for (size_t i = clearOf; i < n; ++i)
            ++counts[m_levels[i] = levelOf(m_lumen[i])];
        float lower = 0.f, upper = 0.f;
        orderStatistics<3>(counts, n, {n / 4, n / 2, 3 * n / 4}, {&lower, &m_lumenLevel, &upper});
        m_dark = upper + std::max(upper - lower, 2.f);
        // The lumen clear of the `clear` samples before the edge, where a faint intima-media before
        // an outer edge lies among them.
        m_darkMiddle = m_dark;
        m_upperMiddle = upper;
        if (int(clearOf) >= minimum) {
            const size_t h = clearOf;
            float low = 0.f, up = 0.f;
            orderStatistics<2>(clearCounts, h, {h / 4, 3 * h / 4}, {&low, &up});
            m_darkMiddle = std::min(m_dark, up + std::max(up - low, 2.f));
            m_upperMiddle = std::min(upper, up);
        }
        return true;
    }

    bool dark(int j) const
    {
        const float g = grey(j);
        return g >= 0.f && g <= m_dark;
    }

    // From `from` on, the first sample of the kind asked for (m_length: none before the border).
    int firstFrom(int from, bool darkSample) const
    {
        int j = from;
        while (j < m_length && dark(j) != darkSample)
            ++j;
        return j;
    }

    // The brightest smoothed grey from `from` over `span` more samples, and where it lies.
    float peak(int from, int span, int* at = nullptr) const
    {
        float best = -1.f;
        for (int j = std::max(0, from); j <= std::min(m_length - 1, from + span); ++j) {
            const float g = grey(j);
            if (g > best) {
                best = g;
                if (at)
                    *at = j;
            }
        }
        return best;
    }

    // Halfway between the lumen's grey and an echo's: a layer below it is nearer the lumen than
    // the echo (a media, a dark layer, the lumen itself).
    float midway(float echo) const { return (m_lumenLevel + echo) / 2.f; }

    // The samples about the brightest of the echo that begins at `edge` (within `span`) that stay
    // above halfway to it from the lumen, both ways: how thick the echo is.
    int echoWidth(int edge, int span, float* echoPeak) const
    {
        int top = edge;
        const float echo = peak(edge, span, &top);
        *echoPeak = echo;
        if (echo < 0.f)
            return -1;
        const float mid = midway(echo);
        int from = top, to = top;
        while (from > 0 && grey(from - 1) >= mid)
            --from;
        while (to + 1 < m_length && grey(to + 1) >= mid)
            ++to;
        return to - from + 1;
    }

    // The `width` samples before `at`, leaving out those its echo brightens through the smoothing,
    // are mostly as dark as the lumen, with no echo among them (`span` samples running brighter).
    // An echo so near the lumen's side of the column that no such sample is left has only the
    // lumen its level was read from before it: nothing of a wall lies there. Nor does it where the
    // `lumenRun` samples just before the echo are as dark as the lumen: beyond a lumen echo lies
    // lumen, so an echo further in front (a reverberation within a wall's depth of the edge) is no
    // layer of a wall.
    bool darkBefore(int at, int span, int width, int lumenRun) const
    {
        int dark = 0, n = 0, run = 0;
        const int end = at - m_half - 1;
        if (lumenUpTo(end, lumenRun))
            return true;
        for (int j = std::max(0, end - width); j < end; ++j) {
            ++n;
            const float g = grey(j);
            const bool d = g >= 0.f && g <= m_darkMiddle;
            dark += d;
            run = d ? 0 : run + 1;
            if (run >= span)
                return false;
        }
        return n == 0 || 2 * dark > n;
    }

    // The `length` samples just before `end` are as dark as the lumen: the lumen reaches up to
    // there.
    bool lumenUpTo(int end, int length) const
    {
        if (end - length < 0)
            return false;
        for (int j = end - length; j < end; ++j) {
            const float g = grey(j);
            if (!(g >= 0.f && g <= m_darkMiddle))
                return false;
        }
        return true;
    }

    // The samples from `width` before `at` up to where the echo that begins there (its `span`, and
    // the smoothing) brightens them stand above the lumen on the whole: their mean grey lies above
    // the upper quartile of the lumen clear of them by more than the least spread the lumen is
    // given. A lumen's speckle lifts a few samples that far, seldom their mean; a faint intima and
    // media lift all of them.
    // With `lumenClear`, against the lumen clear of the whole `width` too where the column shows
    // that many samples of it: a layer read deeper than the lumen's level was read clear of would
    // else be measured against itself.
    bool layerBefore(int at, int span, int width, int lumenClear = 0)
    {
        float upper = m_upperMiddle;
        if (lumenClear > 0) {
            m_clear.clear();
            for (int j = 0; j < at - width; ++j) {
                const float g = grey(j);
                if (g >= 0.f)
                    m_clear.push_back(g);
            }
            if (int(m_clear.size()) >= lumenClear) {
                const auto quartile = m_clear.begin() + std::ptrdiff_t(3 * m_clear.size() / 4);
                std::nth_element(m_clear.begin(), quartile, m_clear.end());
                upper = std::min(upper, *quartile);
            }
        }
        double sum = 0.0;
        int n = 0;
        for (int j = std::max(0, at - width); j < at - span - m_half; ++j) {
            const float g = grey(j);
            if (g >= 0.f) {
                sum += double(g);
                ++n;
            }
        }
        return n > 0 && sum / n > double(upper) + 2.0;
    }

    // The samples from `width` before `at` up to where the echo that begins there brightens them,
    // less the smoothing at either end, hold none as dark as the lumen clear of the edge: a layer
    // all the way to the echo, with no lumen between them, however faint.
    bool layerThrough(int at, int width) const
    {
        const int from = std::max(0, at - width + m_half + 1), to = at - m_half - 1;
        if (to <= from)
            return false;
        for (int j = from; j < to; ++j) {
            const float g = grey(j);
            if (!(g > m_darkMiddle))
                return false;
        }
        return true;
    }

    // What lies beyond the echo that begins at the edge `edge`, up to the border.
    WallBeyond beyondEcho(int edge, int span, int minDarkRun, int reach) const
    {
        int top = edge;
        const float echo = peak(edge, span, &top);
        const float mid = midway(echo);
        int j = top;
        while (j < m_length && grey(j) >= mid)
            ++j;
        if (j >= m_length)
            return WallBeyond::Echo; // the echo goes on up to the border
        // Below halfway from here; the longest run as dark as the lumen before it rises again.
        const int fall = j;
        int run = 0, longest = 0;
        while (j < m_length && grey(j) < mid) {
            run = dark(j) ? run + 1 : 0;
            longest = std::max(longest, run);
            ++j;
        }
        // A layer nearer the lumen's grey than the echo's, then another echo inside the region: a
        // wall's media and its adventitia, or a layer beyond a wall and the next; else that layer
        // up to the border (the next echo, if any, cut by it). An echo as thick as the edge
        // operator's window (a wall's layers, not the single line of an echo in the lumen) with
        // fewer samples beyond it than the operator resolves as a layer is the border just past a
        // wall.
        if (j < m_length - reach || (fall - edge >= 2 * reach + 1 && j - fall <= reach)) {
            if (j >= m_length - reach || longest < minDarkRun)
                return WallBeyond::Echo;
            // Beyond a lumen echo lies lumen: echoes each followed by a run as dark as the lumen,
            // the last such layer going on up to the border, all lie in the lumen (a reverberation,
            // a streak, the lumen's speckle). A wall's layers end in tissue, or in an echo the
            // border cuts.
            while (longest >= minDarkRun && j < m_length) {
                while (j < m_length && grey(j) >= mid)
                    ++j;
                run = 0;
                longest = 0;
                while (j < m_length && grey(j) < mid) {
                    run = dark(j) ? run + 1 : 0;
                    longest = std::max(longest, run);
                    ++j;
                }
            }
            return j >= m_length && longest >= minDarkRun ? WallBeyond::Lumen : WallBeyond::Echo;
        }
        return longest >= minDarkRun ? WallBeyond::Lumen : WallBeyond::DarkToBorder;
    }

private:
    static unsigned char levelOf(float grey) { return (unsigned char)std::min(int(grey), 255); }

    // The values of the first `n` of m_lumen that would stand at the ascending positions `ranks`
    // were they sorted, from their count at each whole grey level (`counts`, of m_levels): each is
    // chosen among the few values of its level. The same values as a selection over all of them,
    // for a fraction of the comparisons.
    template <size_t N>
    void orderStatistics(const int* counts, size_t n, const std::array<size_t, N>& ranks,
                         const std::array<float*, N>& out)
    {
        size_t below = 0;
        int level = 0;
        for (size_t r = 0; r < N; ++r) {
            while (below + size_t(counts[level]) <= ranks[r])
                below += size_t(counts[level++]);
            const size_t inLevel = size_t(counts[level]);
            m_level.resize(inLevel + 1); // one to spare: every value is written, the level's kept
            size_t k = 0;
            for (size_t i = 0; i < n; ++i) {
                m_level[k] = m_lumen[i];
                k += m_levels[i] == level;
            }
            const auto at = m_level.begin() + std::ptrdiff_t(ranks[r] - below);
            std::nth_element(m_level.begin(), at, m_level.begin() + std::ptrdiff_t(inLevel));
            *out[r] = *at;
        }
    }

    int m_length = 0, m_half = 1;
    std::vector<int> m_sum, m_count;
    std::vector<float> m_lumen;
    std::vector<unsigned char> m_levels; // m_lumen's whole grey levels
    std::vector<float> m_level;          // m_lumen's values of one grey level
    std::vector<float> m_clear;          // the lumen clear of a layer read
    float m_dark = 0.f;
    float m_lumenLevel = 0.f;
    float m_darkMiddle = 0.f; // as dark as the lumen clear of the samples next to the edge
    float m_upperMiddle = 0.f; // and that lumen's upper quartile
};

// How far from the lumen a column's wall reaches, in lumen-side order (the column's samples from
// the lumen towards the region's border). The wall is the first echo past the lumen (the first
// smoothed grey halfway from the column's darkest to its brightest) and its layers: what lies
// beyond it above a share of its grey, across stretches under that no longer than a media
// (`maxGap`), or across a longer one to an echo at least as bright (an adventitia beyond a thick
// media), at most `maxThickness` deep. It is bounded where a longer stretch of another layer
// separates it from a fainter echo further out (the tissue's, a fascia's): those edges are not
// the wall's. An echo in the lumen in front of the wall is passed over: a line (up to
// `lineSamples` thick) with lumen beyond it, or an echo far fainter than the one beyond it (a
// reverberation). Beyond the far wall lies tissue, brighter than the lumen: a far echo with a
// layer as dark as the lumen beyond it bounds nothing, nor does a wall running on to the border,
// or lumen beyond an echo up to it. `length` where nothing bounds the wall.
int wallExtent(const ColumnProfile& profile, int length, int maxGap, int maxThickness, int lineSamples,
               bool farWall)
{
    float darkest = 256.f, brightest = -1.f;
    for (int j = 0; j < length; ++j) {
        const float g = profile.grey(j);
        if (g < 0.f)
            continue;
        darkest = std::min(darkest, g);
        brightest = std::max(brightest, g);
    }
    if (!(brightest - darkest >= WallExtentContrast))
        return length;
    const float faceLevel = darkest + 0.5f * (brightest - darkest);
    int from = 0;
    for (;;) {
        int face = from;
        while (face < length && !(profile.grey(face) >= faceLevel))
            ++face;
        if (face >= length)
            return length;
        // The echo's brightest grey within an intima-media band of its face (a media there may
        // dip under the face's level before the adventitia's echo).
        float peak = faceLevel;
        for (int j = face; j < length && j <= face + maxThickness / 2; ++j)
            peak = std::max(peak, profile.grey(j));
        const float gapLevel = darkest + WallGapShare * (peak - darkest);
        const int deepest = std::min(length - 1, face + maxThickness);
        int last = face, gapEnd = length;
        for (int j = face; j <= deepest; ++j) {
            if (profile.grey(j) >= gapLevel) {
                last = j;
            } else if (j - last == maxGap + 1) {
                float beyond = -1.f;
                for (int i = j; i <= deepest; ++i)
                    beyond = std::max(beyond, profile.grey(i));
                if (beyond < peak) {
                    gapEnd = j;
                    break;
                }
            }
        }
        if (gapEnd >= length)
            return length;
        // The stretch beyond the wall up to the next echo, and that echo's brightest grey.
        int next = gapEnd;
        while (next < length && profile.grey(next) < gapLevel)
            ++next;
        if (next >= length)
            return length;
        float nextPeak = -1.f;
        for (int j = next; j < length; ++j)
            nextPeak = std::max(nextPeak, profile.grey(j));
        const float lumenLevel = darkest + LumenEchoGapShare * (peak - darkest);
        bool lumenBeyond = true;
        for (int j = last + 1; j < next && lumenBeyond; ++j)
            lumenBeyond = profile.grey(j) <= lumenLevel;
        // The echo's own layers reach back towards the lumen as far as its greys stay above that
        // share (an intima fainter than the media-adventitia's echo).
        int start = face;
        while (start > from && profile.grey(start - 1) >= gapLevel)
            --start;
        if ((last - start + 1 <= lineSamples && lumenBeyond) || peak - darkest < ReverberationShare * (nextPeak - darkest)) {
            from = next;
            continue;
        }
        // A near wall is bounded by what lies beyond it only where it is more than a line and that
        // echo about as bright (a fascia); a fainter echo beyond a line is no wall's bound.
        if (!farWall && (last - start + 1 <= lineSamples || next - last <= maxThickness / 2
                         || nextPeak - darkest < NearBoundShare * (peak - darkest)))
            return length;
        if (farWall) {
            // Most of the stretch brighter than that share: tissue.
            const float tissueLevel = darkest + TissueBeyondShare * (peak - darkest);
            int brighter = 0;
            for (int j = last + 1; j < next; ++j)
                brighter += profile.grey(j) > tissueLevel;
            if (2 * brighter <= next - last - 1)
                return length;
        }
        return last;
    }
}

// The columns whose outer points a wall line is made of.
std::vector<const ColumnWall*> columnsOf(const std::vector<cv::Point>& points,
                                         const std::vector<cv::Point>& all,
                                         const std::vector<ColumnWall>& columns)
{
    std::vector<const ColumnWall*> out;
    out.reserve(points.size());
    for (const cv::Point& p : points) {
        const auto it = std::find(all.begin(), all.end(), p);
        if (it != all.end())
            out.push_back(&columns[size_t(it - all.begin())]);
    }
    return out;
}

float medianOf(std::vector<float> values)
{
    if (values.empty())
        return 0.f;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// What the columns of a wall's outer line show, counted for the rules that keep or give up the
// wall.
struct WallVotes {
    size_t columns = 0;      // the outer line's points
    size_t judged = 0;       // columns that can tell what lies beyond their echo
    size_t lumenBeyond = 0;  // lumen beyond the echo up to the border
    size_t darkToBorder = 0; // a layer darker than the echo up to the border (a cut wall's media)
    size_t layerInFront = 0; // a layer brighter than the lumen in front of the echo
    size_t bare = 0;         // lone edges on the border with nothing of a wall beyond their echo
    size_t onBorder = 0;     // outer edges on the region's border
    size_t nearBorder = 0;   // outer edges near enough the border to read it
    double borderSum = 0.0;  // the border's grey summed over those
    bool outerLineAlone = false; // a near outer line with no intima line along it
    std::vector<float> contrasts, lumens, walls; // per column: the grey beyond the outer edge
                                                 // above the lumen's, the lumen's, the echo's
    // Far columns that read their outer edge's echo: its thickness (samples), its brightest grey
    // and the lumen's in front of it.
    std::vector<float> echoWidths, echoPeaks, echoLumens;
};

// Edges that stand out of a lumen next to them: not noise, speckle or a frame without an artery,
// however well these line up.
bool standsOutOfTheLumen(const WallVotes& v)
{
    return !(medianOf(v.contrasts) < WallContrastFloor);
}

// An outer line with nothing of a wall beyond it on most of its columns (an echo in the lumen, or
// the LI of a wall whose media the region's border cuts); a near outer line with no intima line
// along it rests on what lies beyond its echo alone, and has no adventitia along its length with
// nothing of a wall beyond half its columns.
bool nothingOfAWallBeyond(const WallVotes& v)
{
    const size_t nothingBeyond = v.lumenBeyond + v.darkToBorder;
    return 2 * nothingBeyond > v.judged || (v.outerLineAlone && nothingBeyond > 0 && 2 * nothingBeyond == v.judged);
}

// Of those, more columns with a cut wall's media up to the border beyond the echo than with lumen:
// the LI of a wall the region cuts.
bool mediaUpToTheBorder(const WallVotes& v)
{
    return v.lumenBeyond < v.darkToBorder;
}

// An echo with lumen on both sides: no layer brighter than the lumen in front of it along most of
// its line (a wall's faint intima-media, its outer line the adventitia with a layer as dark as the
// lumen beyond); a layer on half its columns tells nothing, and the wall stays. Read only where the
// depth of that layer is known: the far IMT, found; the near wall's lone edges on the border over a
// media as dark as the lumen are told as cut instead.
bool lumenOnBothSides(const WallVotes& v, bool farWall, bool farImtKnown)
{
    return (farWall || farImtKnown) && 2 * v.layerInFront < v.columns && (farWall || 2 * v.bare <= v.columns);
}

// A far wall seen as one bright band (its intima-media as bright as its adventitia) with a layer as
// dark as the lumen beyond it, not an echo in the lumen: its echo, read on most of its columns, is
// thicker than `lineSamples` (a streak or a reverberation is a line) and about as bright, above
// the lumen, as the brightest echo across the lumen (`nearEcho`, the near wall's adventitia):
// an echo in the lumen is fainter than the wall it copies, a cut wall's intima than an adventitia.
// And the lumen in front of it is far darker than the band (below the share of its echo tissue
// in front of a far wall reaches): a region above an artery holds the near wall's adventitia with a
// dark layer above it and tissue further up. Where any of these is not read, the echo is judged by
// what lies about it, as any other.
bool bandOfAWall(const WallVotes& v, float nearEcho, float lineSamples)
{
    if (std::isnan(nearEcho) || 2 * v.echoWidths.size() <= v.columns)
        return false;
    const float lumen = medianOf(v.echoLumens);
    const float echo = medianOf(v.echoPeaks);
    return medianOf(v.echoWidths) > lineSamples && echo - lumen >= BandEchoShare * (nearEcho - lumen)
           && lumen < EchoInFrontShare * echo;
}

// Most columns lone edges on the border with nothing of a wall beyond their echo, their media
// running up to the border: the region cuts the wall in its media, however dark that media is.
bool loneEdgesCutInTheirMedia(const WallVotes& v)
{
    return 2 * v.bare > v.columns;
}

// The outer line on the region's border on a third of its columns or more, the border running
// through the wall's echo (its grey a share of the way from the lumen's to the wall's): the region
// cuts the wall. A whole wall keeps its adventitia's room from the border; a border in a dark layer
// beyond the wall leaves it whole, however near.
bool borderThroughTheEcho(const WallVotes& v)
{
    if (!(3 * v.onBorder >= v.columns))
        return false;
    const float lumen = medianOf(v.lumens);
    const float echo = medianOf(v.walls);
    return float(v.borderSum / double(v.nearBorder)) >= lumen + BorderInWallShare * (echo - lumen);
}

// Where the line through `corner` perpendicular to the region axis (angle c, s) cuts the line
// y = intercept + slope * x.
cv::Point2d cutPerpendicular(const cv::Point2d& corner, double c, double s, double slope,
                             double intercept)
{
    if (s != 0.0) {
        const double k = -c / s;
        if (k == slope)
            return {NAN, NAN};
        const double x = (intercept - corner.y + k * corner.x) / (k - slope);
        return {x, intercept + slope * x};
    }
    return {corner.x, intercept + slope * corner.x};
}

} // namespace

CarotidWallDetection::CarotidWallDetection()
{
    setDefaultParameters();
}

void CarotidWallDetection::setDefaultParameters()
{
    IMTWallParams& n = nearWallParams;
    n.gradientThreshold = 0.f;
    n.secondEdgeRatio = 0.2f;
    n.bandWidth = 1.f;
    n.maxLineAngle = 5.f;
    n.trimOutliers = true;
    n.readdPoints = true;
    n.requireRisingEdge = true;
    n.checkAgainstFarWall = true;
    n.checkMinimumImt = false;
    n.fitDistanceType = cv::DIST_L1;

    IMTWallParams& f = farWallParams;
    f.gradientThreshold = 0.f;
    f.secondEdgeRatio = 0.35f;
    f.bandWidth = 1.f;
    f.maxLineAngle = 5.f;
    f.trimOutliers = true;
    f.readdPoints = true;
    f.requireRisingEdge = true;
    f.checkAgainstFarWall = false;
    f.checkMinimumImt = true;
    f.fitDistanceType = cv::DIST_L1;

    algoRestoreEdgeRatios();
    algoSetCal(10.f);
}

void CarotidWallDetection::orvellaInit()
{
    setDefaultParameters();
    qDebug("Orvella initialized");
}

AlgoImtError CarotidWallDetection::algoSetCal(float cal)
{
    algoForgetMeasured();
    if (!(cal >= 1.f && cal <= 100.f)) {
        calibration = 0.f;
        if (cal > 100.f)
            return AlgoImtCalibrationTooHigh;
        return cal == 0.f ? AlgoImtCalibrationNotSet : AlgoImtCalibrationTooLow;
    }
    calibration = cal;
    algoSetWallPar(nearWallParams, cal);
    algoSetWallPar(farWallParams, cal);
    return AlgoImtSuccess;
}

void CarotidWallDetection::algoForgetMeasured()
{
    farImt = 0.f;
    farImtValid = false;
    diameterMm = OrvellaNull;
    diameterValid = false;
    diameterBuffer.clear();
}

void CarotidWallDetection::algoSetWallPar(IMTWallParams& params, float cal)
{
    const float s = cal * 0.1417f; // 0.1417 mm in pixels
    unsigned n = unsigned(2.f * std::round(2.f * s) + 1.f);
    if (n > 33)
        n = 33;
    algoInitGauss(params.meanKernel, n, s / 2.f);
    algoInitGauss(params.momentKernel, n, s);
    params.kernelHalf = int(n - 1) / 2;
    params.kernelSize = int(n);
    params.trimBand = params.bandWidth * 3.f * cal / 10.f;
    params.readdBandLI = params.bandWidth * 2.4f * cal / 10.f;
    params.readdBandMA = params.readdBandLI;
}

void CarotidWallDetection::algoInitGauss(std::vector<float>& kernel, unsigned size, float sigma)
{
    orvella::initGauss(kernel, size, sigma);
}

float CarotidWallDetection::algoComputeFOAM(const ImageARGB& image, int x, int y,
                                            const std::vector<float>& meanKernel,
                                            const std::vector<float>& momentKernel,
                                            int kernelSize)
{
    return orvella::computeFoam(image, x, y, meanKernel, momentKernel, kernelSize);
}

AlgoImtError CarotidWallDetection::algoSetROI(const std::optional<RoiValues>& roi)
{
    auto clear = [this](AlgoImtError code) {
        roiRect = ROI_int();
        nearWallParams.roi = ROI_int();
        farWallParams.roi = ROI_int();
        return code;
    };
    // A position that is not a number or absurdly far away is no usable region (and would
    // overflow the integer geometry).
    constexpr double FarAway = 1e7;
    if (!roi || !(std::fabs(roi->left) < FarAway) || !(std::fabs(roi->top) < FarAway)
        || !std::isfinite(roi->rotation))
        return clear(AlgoImtNoRoi);
    if (!(roi->width >= 40.0) || !(roi->height >= 30.0))
        return clear(AlgoImtRoiTooSmall);
    if (roi->width > 400.0 || roi->height > 400.0)
        return clear(AlgoImtRoiTooLarge);

    roiRect.x = int32_t(std::lround(roi->left));
    roiRect.y = int32_t(std::lround(roi->top));
    roiRect.width = int32_t(std::lround(roi->width));
    roiRect.height = int32_t(std::lround(roi->height));
    roiAngle = roi->rotation;
    const int w = roiRect.width, h = roiRect.height;

    partRegion(h / 2);

    const int step = w <= 30 ? 1 : w / 30;
    nearWallParams.scanStep = step;
    farWallParams.scanStep = step;
    return AlgoImtSuccess;
}

void CarotidWallDetection::partRegion(int nearHeight)
{
    const double theta = roiAngle * Pi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int x = roiRect.x, y = roiRect.y, w = roiRect.width, h = roiRect.height;
    // Top-left corners of the two parts of the rectangle rotated about its centre.
    ROI_int& nearRoi = nearWallParams.roi;
    nearRoi.x = x + int32_t(std::lround(h / 2.0 * s + w / 2.0 * (1.0 - c)));
    nearRoi.y = y + int32_t(std::lround(h / 2.0 * (1.0 - c) - w / 2.0 * s));
    nearRoi.width = w;
    nearRoi.height = nearHeight;
    ROI_int& farRoi = farWallParams.roi;
    farRoi.width = w;
    farRoi.height = 2 * (h / 2) - nearHeight;
    const double down = nearHeight == h / 2 ? 0.0 : nearHeight - h / 2.0;
    farRoi.x = x + int32_t(std::lround(w / 2.0 * (1.0 - c) - down * s));
    farRoi.y = y + int32_t(std::lround(h / 2.0 - w / 2.0 * s + down * c));
}

CarotidWallDetection::RegionScan CarotidWallDetection::regionScan() const
{
    const ROI_int& r = nearWallParams.roi;
    const int height = r.height + farWallParams.roi.height;
    const double rad = roiAngle * Pi / 180.0;
    RegionScan scan;
    scan.cos = std::cos(rad);
    scan.tanTheta = std::tan(rad);
    scan.length = int(height * scan.cos);
    scan.drift = scan.length > 1 ? height * std::sin(rad) / (scan.length - 1) : 0.0;
    scan.width = r.width * scan.cos;
    return scan;
}

int CarotidWallDetection::partingRow(const ImageARGB& image) const
{
    const ROI_int& r = nearWallParams.roi;
    const RegionScan scan = regionScan();
    const int length = scan.length;
    if (length < 4 || image.isNull())
        return -1;
    const int step = std::max(1, nearWallParams.scanStep);
    const int band = std::max(2, int(std::lround(calibration)));
    const int half = std::max(1, int(std::lround(calibration / 4.f)));
    // Each column's lumen rows: those of a stretch at least an intima-media band long whose greys,
    // smoothed over half a band, stay in the darkest fifth of the column's range. A column whose
    // greys span less than two echoes' contrast tells nothing. Counted row by row over the columns
    // that tell.
    std::vector<float>& greys = m_partGreys;
    std::vector<float>& smooth = m_partSmooth;
    std::vector<int>& lumenOn = m_partLumenRows;
    greys.resize(size_t(length));
    smooth.resize(size_t(length));
    lumenOn.assign(size_t(length), 0);
    int told = 0;
    for (int col = 0; col < scan.width; col += step) {
        const int r0 = int(std::lround(scan.tanTheta * col));
        bool inside = true;
        for (int i = 0; i < length && inside; ++i) {
            const int x = r.x + int(col - scan.drift * i), y = r.y + r0 + i;
            inside = x >= 0 && y >= 0 && x < image.width && y < image.height;
            if (inside)
                greys[size_t(i)] = float(image.grey(x, y));
        }
        if (!inside)
            continue;
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (int i = 0; i < length; ++i) {
            const int a = std::max(0, i - half), b = std::min(length - 1, i + half);
            float sum = 0.f;
            for (int j = a; j <= b; ++j)
                sum += greys[size_t(j)];
            smooth[size_t(i)] = sum / float(b - a + 1);
            lo = std::min(lo, smooth[size_t(i)]);
            hi = std::max(hi, smooth[size_t(i)]);
        }
        if (hi - lo < 2.f * WallExtentContrast)
            continue;
        const float dark = lo + LumenRangeShare * (hi - lo);
        for (int i = 0; i < length;) {
            int j = i;
            while (j < length && smooth[size_t(j)] <= dark)
                ++j;
            if (j - i >= band)
                for (int row = i; row < j; ++row)
                    ++lumenOn[size_t(row)];
            i = std::max(j, i + 1);
        }
        ++told;
    }
    if (told == 0)
        return -1;
    const auto lumenOnShare = [&](int row, float share) { return float(lumenOn[size_t(row)]) >= share * float(told); };
    // The halves meet in the lumen: they stand.
    const int halfRow = int(r.height * scan.cos);
    if (lumenOnShare(halfRow, PartingLumenShare))
        return -1;
    // The far wall's echo crosses where they meet (a region reaching far beyond the far wall): the
    // far part starts a little into the lumen above, within a band. Not where lumen lies beyond
    // that echo too (an echo between two dark spaces: the near wall under a dark layer, an echo in
    // the lumen), nor where no wall is left above the lumen for the near part.
    int lumenBeyond = 0;
    for (int row = halfRow; row < length; ++row)
        lumenBeyond += lumenOnShare(row, 0.5f);
    if (lumenBeyond >= band)
        return -1;
    for (int d = 1; d <= band; ++d) {
        const int row = halfRow - d;
        const int parting = row - PartingIntoLumen;
        if (parting < 0)
            break;
        if (!lumenOnShare(row, PartingLumenAll))
            continue;
        int wallAbove = 0;
        for (int above = 0; above < parting; ++above)
            wallAbove += !lumenOnShare(above, 0.5f);
        if (2 * wallAbove < band)
            return -1;
        return int(std::lround(parting / scan.cos));
    }
    return -1;
}

void CarotidWallDetection::algoSetEdgeRatios(int imtThreshold)
{
    // A higher threshold lowers both ratios: the near one from 0.998 (threshold 1) through 0.95 at
    // the default threshold to 0.8 (threshold 100), in a straight line either side of the default;
    // the far one from 0.596 through 0.4 to 0.2. The default threshold gives the ratios a fresh start
    // has always had, to the bit.
    const int above = std::clamp(imtThreshold, 1, 100) - DefaultImtThreshold;
    nearWallParams.firstEdgeRatio = above >= 0 ? StartNearRatio - float(above) * ((StartNearRatio - 0.8f) / 50.f)
                                               : StartNearRatio + float(-above) * ((0.998f - StartNearRatio) / 49.f);
    farWallParams.firstEdgeRatio = StartFarRatio - float(above) * 0.004f;
}

void CarotidWallDetection::algoRestoreEdgeRatios()
{
    algoSetEdgeRatios(DefaultImtThreshold);
}

AlgoWallError CarotidWallDetection::algoImtProcessFar(const ImageARGB& image, IMTOutParams& out)
{
    return searchBoundedWall(image, farWallParams, out, true);
}

AlgoWallError CarotidWallDetection::algoImtProcessNear(const ImageARGB& image, IMTOutParams& out)
{
    return searchBoundedWall(image, nearWallParams, out, false);
}

AlgoWallError CarotidWallDetection::searchBoundedWall(const ImageARGB& image, const IMTWallParams& params,
                                                      IMTOutParams& out, bool farWall)
{
    // The wall is searched over the whole of each column. Where its outer line rests on points
    // beyond the wall (the next echo of the tissue under a far band, a fascia over a dark layer
    // above the near wall), it is searched again within each column's wall; where that leaves too
    // few edges for the wall's lines, the first search stands.
    OuterLine outer;
    const AlgoWallError whole = searchWall(image, params, out, farWall, &outer);
    if (outer.beyondWall < OuterBeyondWallMin || OuterBeyondWallShare * float(outer.kept) > float(outer.beyondWall))
        return whole;
    // A far wall given up for what its columns show (no contrast to the lumen, lumen on both sides
    // of its echo) is no wall nearer the lumen either: the search within each column's wall would
    // only take a line of what is left, the tissue echo below a band that does not stand out.
    if (farWall && whole == AlgoWallNotFound && lastFarRule != WallRule::None)
        return whole;
    IMTOutParams inWall;
    const WallRule wholeRule = farWall ? lastFarRule : lastNearRule;
    const AlgoWallError bounded = searchWall(image, params, inWall, farWall, nullptr);
    if (bounded == AlgoWallNotFound && (farWall ? lastFarRule : lastNearRule) == WallRule::None) {
        (farWall ? lastFarRule : lastNearRule) = wholeRule;
        return whole;
    }
    out = inWall;
    return bounded;
}

void CarotidWallDetection::sampleFoam(const ImageARGB& image, const IMTWallParams& p, int columns, int length,
                                      double tanTheta, double drift)
{
    const ROI_int& r = p.roi;
    const int h = p.kernelHalf;
    const int rowReach = std::max(h, 1);
    const size_t total = size_t(columns) * size_t(std::max(length, 0));
    m_samples.resize(total);
    m_valid.resize(total);
    m_validSamples.clear();
    int bx0 = INT_MAX, by0 = INT_MAX, bx1 = INT_MIN, by1 = INT_MIN;
    for (int k = 0; k < columns; ++k) {
        const int col = k * p.scanStep;
        const int r0 = int(std::lround(tanTheta * col));
        for (int i = 0; i < length; ++i) {
            // Written coordinate by coordinate: a point built whole and copied is stored in two
            // halves and read back at once, which stalls.
            const int x = r.x + int(col - drift * i), y = r.y + r0 + i;
            const size_t index = size_t(k) * length + i;
            m_samples[index].x = x;
            m_samples[index].y = y;
            const bool inside = x - h >= 0 && x + h < image.width && y - rowReach >= 0
                                && y + rowReach < image.height;
            m_valid[index] = inside;
            if (inside) {
                m_validSamples.emplace_back(x, y);
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
        }
    }
    m_foam.assign(total, 0.f);
    if (!m_validSamples.empty()) {
        m_sampler.setKernels(p.meanKernel, p.momentKernel, p.kernelSize);
        m_sampler.prepare(image, bx0 - h, by0 - h, bx1 + h, by1 + h, m_validSamples.data(),
                          int(m_validSamples.size()));
        m_validFoam.resize(m_validSamples.size());
        m_sampler.compute(m_validSamples.data(), int(m_validSamples.size()), m_validFoam.data());
        size_t next = 0;
        for (size_t index = 0; index < total; ++index)
            if (m_valid[index])
                m_foam[index] = m_validFoam[next++];
    }
}

AlgoWallError CarotidWallDetection::searchWall(const ImageARGB& image, const IMTWallParams& p,
                                               IMTOutParams& out, bool farWall, OuterLine* beyond)
{
    const bool bounded = !beyond;
    (farWall ? lastFarRule : lastNearRule) = WallRule::None;
    const ROI_int& r = p.roi;
    const int h = p.kernelHalf;
    const double theta = roiAngle;
    if (image.isNull() || r.y + r.height >= image.height - h || r.x + r.width >= image.stride - h
        || r.y < h || r.x < h || r.width < 40 || r.width > 400 || r.height < 30
        || r.height > 400 || !(theta >= -45.0 && theta <= 45.0) || p.scanStep < 1
        || 3 * p.scanStep > r.width)
        return AlgoWallOutOfRange;

    // Scan lines run perpendicular to the rotated region axis, one every scanStep pixels.
    const double rad = theta * Pi / 180.0;
    const double c = std::cos(rad);
    const double tanTheta = std::tan(rad);
    const int length = int(r.height * c);
    const double drift = r.height * std::sin(rad) / int(r.height * c - 1);
    const double scanWidth = r.width * c;
    int columns = 0;
    if (int(scanWidth) != 0)
        for (int col = 0; col < scanWidth; col += p.scanStep)
            ++columns;
    if (length <= 0)
        columns = 0;

    // Every sample of the frame first, so the operator runs once over all of them. A sample
    // whose window (or the rows either side of it) leaves the image is skipped: for a rotated
    // region the scan lines can reach past the checked rectangle. The search bounded to each
    // column's wall follows the whole-column one on the same frame and wall: it keeps its samples
    // and their operator values.
    const size_t total = size_t(columns) * size_t(std::max(length, 0));
    if (!bounded)
        sampleFoam(image, p, columns, length, tanTheta, drift);
    std::vector<cv::Point> pointsLI, pointsMA;
    pointsLI.reserve(ListReserve);
    pointsMA.reserve(ListReserve);
    // Each MA point's column: its greys and how far its outer edge lies from the region's outer
    // border. The wall lies on the border where the edge operator's window about the outer edge of
    // a pair on the wall's two lines leaves the region, or where an outer edge without such a pair
    // lies near the border: the LI of a wall whose MA the region cuts off, found alone (within an
    // intima-media band, 1 mm) or behind an echo crossing the lumen (a first edge while the pairs'
    // first edges make no line along the outer one; within three quarters of that band). Whatever
    // lies beyond the wall, up to the border, is not the wall's (fascia, muscle, another vessel).
    std::vector<ColumnWall> columnsMA;
    columnsMA.reserve(ListReserve);
    const int reach = std::max(h, 2);
    const int band = std::max(reach, int(std::lround(calibration)));
    // An outer edge behind an echo: the cut wall's LI lies within its intima-media complex of the
    // border, a whole wall's MA (taken so on a frame whose echo spoils the LI line) at least its
    // adventitia, about as thick, beyond; the border is judged between, at three quarters.
    const int behindEcho = std::max(reach, int(std::lround(0.75f * calibration)));
    // The column's wall with what its profile shows (`seen`: what lies beyond and before its echo).
    auto record = [&](const cv::Point* pts, const unsigned char* valid, int first, int outer, const ColumnWall& seen) {
        const int* greys = m_greys.data() + (pts - m_samples.data()); // the column's
        ColumnWall c = columnWall(greys, valid, length, first, outer, farWall, std::min(reach, length));
        c.beyond = seen.beyond;
        c.beyondEdge = seen.beyondEdge;
        c.echoEnds = seen.echoEnds;
        c.fromBorder = farWall ? length - 1 - outer : outer;
        c.firstFromBorder = farWall ? length - 1 - first : first;
        c.first = pts[first];
        c.pair = first != outer;
        c.echoInFront = c.pair && seen.echoInFront;
        c.layerInFront = seen.layerInFront;
        c.layerUpToTheEcho = seen.layerUpToTheEcho;
        c.lumenSeen = seen.lumenSeen;
        c.echoPeak = seen.echoPeak;
        c.echoWidth = seen.echoWidth;
        columnsMA.push_back(c);
    };
    ColumnProfile profile;
    const int profileHalf = std::max(1, h / 2);
    const int minDarkRun = std::max(2, h);
    // The span over which an edge's echo reaches its brightest: the edge operator's half window.
    const int echoSpan = reach;
    m_greys.resize(total);
    m_rises.resize(total);
    std::vector<unsigned char> candidate(size_t(std::max(length, 0)));
    // A far IMT is known once a far wall was found since the region, calibration or threshold was
    // set; an unknown thickness is not one of 0 pixels.
    const bool farImtKnown = farImt > 0.f;
    const int farImtPx = int(calibration * farImt + 0.5f);
    // How far before an outer edge a layer of its wall (an intima beyond a media) may lie: a far
    // IMT once known, the edge's rise before.
    const int wallDepth = std::max(echoSpan, farImtKnown ? farImtPx : 0);
    // The layer in front of an echo is read clear of the echo's rise and its smoothing: once the
    // far IMT is known, at least on the sample just before them, however thin that IMT (an
    // intima-media about as deep as the echo's rise would else leave nothing to read).
    const int layerDepth = farImtKnown ? std::max(wallDepth, echoSpan + profileHalf + 1) : wallDepth;
    // A single edge within an intima-media thickness of the border may be the LI of a wall the
    // region cuts in its media: the near wall's is taken as thick as the far wall's, once known.
    const int singleBand = !farWall && farImtKnown ? std::max(band, farImtPx) : band;
    // No intima-media the search measures is as deep as two such bands: an edge on the border
    // further than that beyond the wall's face is the echo of a layer beyond a whole wall.
    const int deepestWall = 2 * band;

    const int inward = farWall ? 1 : -1; // from the lumen into the wall
    ColumnProfile extentProfile;
    // A media lies between a wall's echoes for less than half an intima-media band.
    const int maxWallGap = std::max(2, band / 2);
    // The column's two interfaces (-1: none): the lumen-intima interface is the first strong edge
    // from the lumen side; the media-adventitia interface the first edge beyond it of a share of
    // its strength.
    // How far from the lumen column k's wall reaches, with an intima-media band to spare, in
    // lumen-side order (length: nothing bounds it); read once per column, where it is asked for or
    // where the column's profile is read anyway and the outer line's points are to be counted.
    const auto limitFrom = [&](const ColumnProfile& read) {
        const int extent = wallExtent(read, length, maxWallGap, 2 * band, int(std::lround(LineEchoMm * calibration)),
                                      farWall);
        return extent >= length ? length : extent + band;
    };
    const auto wallLimitOf = [&](int k) {
        int& limit = m_wallLimits[size_t(k)];
        if (limit < 0) {
            extentProfile.read(m_greys.data() + size_t(k) * length, m_valid.data() + size_t(k) * length, length,
                               farWall, profileHalf);
            limit = limitFrom(extentProfile);
        }
        return limit;
    };
    const auto findEdges = [&](int k, int& li, int& ma, bool& faceAlone) {
        const float* F = m_foam.data() + size_t(k) * length;
        const unsigned char* valid = m_valid.data() + size_t(k) * length;
        const cv::Point* pts = m_samples.data() + size_t(k) * length;
        int* greys = m_greys.data() + size_t(k) * length;
        int* rise = m_rises.data() + size_t(k) * length;
        // Grey level towards the wall minus grey level towards the lumen; the strongest rising
        // edge of the whole column along.
        float columnMax = 0.f;
        for (int i = 0; i < length; ++i) {
            rise[i] = 0;
            if (!valid[i])
                continue;
            const int below = image.grey(pts[i].x, pts[i].y + 1);
            const int above = image.grey(pts[i].x, pts[i].y - 1);
            greys[i] = image.grey(pts[i].x, pts[i].y);
            rise[i] = farWall ? below - above : above - below;
            if (float(rise[i]) > p.gradientThreshold)
                columnMax = std::max(columnMax, F[i]);
        }
        // The wall is the first echo past the lumen and its layers: its edges are searched in
        // front of where it ends (with the edge operator's reach), the edges beyond it (a tissue
        // echo, a fascia) neither taken nor weighed against.
        const int limit = bounded ? wallLimitOf(k) : length;
        const int firstI = farWall ? 1 : std::max(1, length - 1 - limit);
        const int lastI = farWall ? std::min(length - 2, limit) : length - 2;
        if (bounded) {
            columnMax = 0.f;
            for (int i = std::max(0, firstI - 1); i <= std::min(length - 1, lastI + 1); ++i)
                if (valid[i] && float(rise[i]) > p.gradientThreshold)
                    columnMax = std::max(columnMax, F[i]);
        }
        // Without branches: every sample's foam is set (0 where not valid).
        std::fill(candidate.begin(), candidate.end(), 0);
        for (int i = 1; i <= length - 2; ++i) {
            candidate[i] = (valid[i - 1] & valid[i] & valid[i + 1]) & (F[i] > F[i - 1]) & (F[i] > F[i + 1])
                           & (!p.requireRisingEdge | (float(rise[i]) > p.gradientThreshold));
        }
        li = -1;
        ma = -1;
        for (int i = farWall ? firstI : lastI; i >= firstI && i <= lastI && li < 0; i += inward)
            if (candidate[i] && F[i] >= p.firstEdgeRatio * columnMax)
                li = i;
        if (li >= 0)
            for (int i = li + inward; i >= firstI && i <= lastI && ma < 0; i += inward)
                if (candidate[i] && F[i] >= p.secondEdgeRatio * F[li])
                    ma = i;
        // A far wall whose second edge lies only beyond its echo (on the next echo of the tissue)
        // shows its face alone: its LI, with no media-adventitia point of its own.
        faceAlone = false;
        if (farWall && li >= 0 && ma < 0 && lastI < length - 2)
            for (int i = lastI + 1; i <= length - 2 && !faceAlone; ++i)
                faceAlone = candidate[i] && F[i] >= p.secondEdgeRatio * F[li];
    };
    // The thickness the near pairs are judged against: the far IMT once known; before, the near
    // wall's own, the median of its pairs (pairs of edges that are not its interfaces, such as a
    // band's face and an edge in the tissue beyond, scatter about it).
    m_edges.resize(size_t(columns));
    m_faceAlone.assign(size_t(columns), 0);
    m_wallLimits.assign(size_t(columns), -1);
    for (int k = 0; k < columns; ++k) {
        bool faceAlone = false;
        findEdges(k, m_edges[size_t(k)].first, m_edges[size_t(k)].second, faceAlone);
        m_faceAlone[size_t(k)] = faceAlone;
    }
    int nearImtPx = farImtPx;
    if (!farWall && p.checkAgainstFarWall && !farImtKnown) {
        std::vector<float> thickness;
        for (int k = 0; k < columns; ++k) {
            const auto [li, ma] = m_edges[size_t(k)];
            if (li >= 0 && ma >= 0) {
                const cv::Point* pts = m_samples.data() + size_t(k) * length;
                thickness.push_back(float(pts[li].y - pts[ma].y));
            }
        }
        nearImtPx = int(medianOf(thickness));
        // A median as deep as no intima-media the search measures is no wall's thickness: most
        // pairs are then the wall's face and an edge in the tissue beyond it (across a dark layer),
        // and each column keeps its first edge alone, as while nothing of the wall is known.
        if (nearImtPx >= deepestWall)
            nearImtPx = 0;
    }

    // Each column's points and what it shows; `firstEdgesOnly`: every column by its first edge alone.
    // The media-adventitia points taken inside a band rather than found as an edge: they place the
    // wall's outer line for the diameter, never an intima-media thickness.
    std::vector<cv::Point> guessedMA;
    // The media-adventitia points taken on a lone edge.
    std::vector<cv::Point> loneMA;
    // Each column's outer point (its sample; -1: none), and whether its pair has lumen between
    // its edges (an echo in front of the wall).
    std::vector<int> outerOf;
    std::vector<unsigned char> pairBehindEcho;
    const auto collect = [&](bool firstEdgesOnly) {
        outerOf.assign(size_t(columns), -1);
        pairBehindEcho.assign(size_t(columns), 0);
        pointsLI.clear();
        pointsMA.clear();
        guessedMA.clear();
        loneMA.clear();
        columnsMA.clear();
        for (int k = 0; k < columns; ++k) {
            const unsigned char* valid = m_valid.data() + size_t(k) * length;
            const cv::Point* pts = m_samples.data() + size_t(k) * length;
            const int* greys = m_greys.data() + size_t(k) * length;
            const int* rises = m_rises.data() + size_t(k) * length;
            auto [li, ma] = m_edges[size_t(k)];
            if (li < 0)
                continue;
            if (firstEdgesOnly)
                ma = -1;

            // What lies beyond the column's outer edge, from the lumen on: a wall's echo goes on into
            // the tissue beyond it, while beyond an echo in the lumen (a reverberation, a streak) lies
            // lumen again, then the wall. A wall's two interfaces never lie across a layer as dark as
            // the lumen.
            const auto step = [&](int i) { return farWall ? i : length - 1 - i; }; // lumen-side order
            profile.read(greys, valid, length, farWall, profileHalf);
            if (beyond && m_wallLimits[size_t(k)] < 0)
                m_wallLimits[size_t(k)] = limitFrom(profile);
            const bool lumenSeen = profile.lumenBefore(0, step(li), LumenSamplesMin, wallDepth);
            // The end of the echo from `edge` on and the dark run after it (lumen-side order).
            const auto darkRunAfter = [&](int edge, int& darkFrom, int& darkTo) {
                darkFrom = profile.firstFrom(step(edge), true);
                darkTo = darkFrom < length ? profile.firstFrom(darkFrom, false) : length;
                return darkFrom < length && darkTo - darkFrom >= minDarkRun;
            };
            int runStart = length, runEnd = length;
            if (ma >= 0 && lumenSeen && !farWall && !farImtKnown && darkRunAfter(li, runStart, runEnd)
                && runStart < step(ma)) {
                // Until the far IMT is known, a near pair across such a layer (an adventitia, a dark
                // layer, a fascia) is the outer edge alone.
                ma = -1;
            }
            // A near pair given up for its thickness alone (the outer edge, -1: none).
            int thicknessOuter = -1;
            if (ma >= 0 && !farWall && p.checkAgainstFarWall
                && std::abs(nearImtPx - (pts[li].y - pts[ma].y)) > 2) {
                // The near pair disagrees with the wall's thickness: keep only the outer edge.
                thicknessOuter = ma;
                ma = -1;
            }
            // A wall seen from its lumen: the intima's echo, a media darker than it, the adventitia's
            // echo beyond the media-adventitia interface, then the tissue beyond the wall. A pair's
            // outer edge with a layer nearer the lumen's grey than the intima's beyond it lies in the
            // media (speckle): the column shows the intima alone.
            ColumnWall seen;
            // Where the echo of a lone edge ends: an edge beyond it, as strong as a wall's outer
            // interface must be against its LI, where the grey falls towards the border.
            if (ma < 0) {
                const float* F = m_foam.data() + size_t(k) * length;
                for (int i = li + inward * (echoSpan + 1); i >= 1 && i <= length - 2 && !seen.echoEnds; i += inward) {
                    if (!valid[i] || F[i] < p.secondEdgeRatio * F[li])
                        continue;
                    seen.echoEnds = rises[i] < 0;
                }
            }
            seen.lumenSeen = lumenSeen;
            if (lumenSeen) {
                int edge = ma;
                if (ma < 0 || profile.peak(step(ma), echoSpan) < profile.midway(profile.peak(step(li), echoSpan)))
                    edge = li;
                // An edge with lumen up to it and nothing of a wall beyond its echo is no wall's
                // outer line: an echo in the lumen (lumen beyond it), or a wall's LI with its media
                // up to the border. An outer edge behind a layer of the wall (an intima-media) is.
                seen.beyondEdge = profile.beyondEcho(step(edge), echoSpan, minDarkRun, reach);
                if (profile.darkBefore(step(edge), echoSpan, wallDepth, minDarkRun))
                    seen.beyond = seen.beyondEdge;
                // A near wall's faint intima may lie deeper than a thin far IMT (a double line, a
                // media as dark as the lumen just in front of its echo): read over an intima-media
                // band too.
                seen.layerInFront = profile.layerBefore(step(edge), echoSpan, layerDepth)
                                    || (!farWall && farImtKnown && layerDepth < band
                                        && profile.layerBefore(step(edge), echoSpan, band, LumenSamplesMin));
                seen.layerUpToTheEcho = seen.layerInFront && profile.layerThrough(step(edge), layerDepth);
                // A near pair given up only because its thickness is not the far IMT's is still a
                // wall's two interfaces where nothing as dark as the lumen lies between them: what
                // lies in front of its outer edge is that wall's intima-media (as bright as a higher
                // gain or a gamma shows it), not lumen, whatever its depth.
                if (!seen.layerInFront && thicknessOuter >= 0
                    && profile.firstFrom(step(li), true) >= step(thicknessOuter))
                    seen.layerInFront = profile.layerBefore(step(thicknessOuter), echoSpan,
                                                            step(thicknessOuter) - step(li));
                if (farWall)
                    seen.echoWidth = profile.echoWidth(step(edge), echoSpan, &seen.echoPeak);
            }
            // A wall's two interfaces never lie across lumen: a pair with grey as dark as the lumen
            // between its edges may be an echo in front of the wall (crossing the lumen, or along it)
            // and the edge behind it; one without starts at a wall's face.
            seen.echoInFront = ma >= 0 && (!lumenSeen || profile.firstFrom(step(li), true) < step(ma));
            if (ma < 0) {
                // A single edge (or a near pair reduced to its first edge) is taken as the
                // media-adventitia interface.
                // A far wall seen as one band, with a second edge only beyond it (the next echo
                // of the tissue): its media-adventitia interface lies inside the band, taken
                // where the band is brightest.
                int outer = li;
                if (farWall && m_faceAlone[size_t(k)] && !firstEdgesOnly) {
                    float brightest = -1.f;
                    for (int i = li; i <= std::min(length - 1, li + band); ++i)
                        if (valid[i] && greys[i] > brightest) {
                            brightest = float(greys[i]);
                            outer = i;
                        }
                }
                (outer != li ? guessedMA : loneMA).push_back(pts[outer]);
                outerOf[size_t(k)] = outer;
                pointsMA.push_back(pts[outer]);
                record(pts, valid, li, li, seen);
                continue;
            }
            pointsLI.push_back(pts[li]);
            pointsMA.push_back(pts[ma]);
            outerOf[size_t(k)] = ma;
            pairBehindEcho[size_t(k)] = seen.echoInFront;
            record(pts, valid, li, ma, seen);
        }
    };
    collect(false);

    std::vector<cv::Point> allLI = pointsLI;
    std::vector<cv::Point> allMA = pointsMA;
    orvella::WallLineFitter fitter;
    const auto keepOnLines = [&] {
        if (p.trimOutliers) {
            orvella::trimOutliers(pointsLI, p.trimBand, p.fitDistanceType, nullptr, &fitter);
            orvella::trimOutliers(pointsMA, p.trimBand, p.fitDistanceType, nullptr, &fitter);
        }
        if (p.readdPoints) {
            orvella::readmitPoints(pointsLI, allLI, p.readdBandLI, p.fitDistanceType, &fitter);
            orvella::readmitPoints(pointsMA, allMA, p.readdBandMA, p.fitDistanceType, &fitter);
        }
    };
    keepOnLines();
    // Until the far IMT is known, the near pairs kept are those of the near wall's own median
    // thickness; where the others fell back to their first edge, the outer points mix two
    // interfaces and may make no line. Every column's first edge then stands for the wall's outer
    // line, as a lone edge does.
    if (!farWall && !farImtKnown && pointsMA.size() < size_t(MinPoints) && !allLI.empty()
        && allMA.size() >= size_t(MinPoints)) {
        collect(true);
        allLI = pointsLI;
        allMA = pointsMA;
        keepOnLines();
    }

    // A far column showing one edge beside columns whose pairs start at the same depth shows the
    // wall's face, its second line not seen there: no outer point of the wall. Taken into the outer
    // line such edges draw it towards the face (and the diameter with it, by up to the wall's
    // thickness) and push the wall's own outer points off it; the outer line is made without them.
    // Judged against the nearest pair within a band either side that is a wall's two interfaces
    // (a wall apart at most, no lumen between them): the lone edge lies nearer that pair's first
    // edge than halfway to its second. Only where the wall's own outer points still make a line.
    if (farWall && !beyond) {
        const int near = std::max(1, band / std::max(1, p.scanStep));
        const int wallPx = int(MaxImtMm * calibration);
        std::vector<cv::Point> faces;
        for (int k = 0; k < columns; ++k) {
            const auto [li, ma] = m_edges[size_t(k)];
            if (li < 0 || ma >= 0 || outerOf[size_t(k)] < 0)
                continue;
            int nearest = INT_MAX, pairLi = -1, pairMa = -1;
            for (int j = std::max(0, k - near); j <= std::min(columns - 1, k + near); ++j) {
                const auto [pl, pm] = m_edges[size_t(j)];
                if (j == k || pl < 0 || pm < 0 || pm - pl > wallPx || pairBehindEcho[size_t(j)]
                    || std::abs(j - k) >= nearest)
                    continue;
                nearest = std::abs(j - k);
                pairLi = pl;
                pairMa = pm;
            }
            if (pairLi >= 0 && 2 * std::abs(li - pairLi) < pairMa - pairLi)
                faces.push_back(m_samples[size_t(k) * length + size_t(outerOf[size_t(k)])]);
        }
        if (!faces.empty() && allMA.size() >= faces.size() + size_t(MinPoints)) {
            const auto isFace = [&faces](const cv::Point& q) {
                return std::find(faces.begin(), faces.end(), q) != faces.end();
            };
            allMA.erase(std::remove_if(allMA.begin(), allMA.end(), isFace), allMA.end());
            pointsMA = allMA;
            if (p.trimOutliers)
                orvella::trimOutliers(pointsMA, p.trimBand, p.fitDistanceType, nullptr, &fitter);
            if (p.readdPoints)
                orvella::readmitPoints(pointsMA, allMA, p.readdBandMA, p.fitDistanceType, &fitter);
        }
    }

    // The outer points kept that lie beyond their column's wall (on the next echo of the tissue, a
    // fascia) rather than in it.
    if (beyond) {
        beyond->kept = int(pointsMA.size());
        for (int k = 0; k < columns; ++k) {
            const auto [li, ma] = m_edges[size_t(k)];
            if (li < 0)
                continue;
            const int outer = ma >= 0 ? ma : li;
            const cv::Point& q = m_samples[size_t(k) * length + size_t(outer)];
            if (std::find(pointsMA.begin(), pointsMA.end(), q) != pointsMA.end()
                && (farWall ? outer : length - 1 - outer) > wallLimitOf(k))
                ++beyond->beyondWall;
        }
    }

    // The wall's lines: its intima lies along its outer line (within maxLineAngle) when its pairs
    // are the wall's two interfaces.
    const bool hasLines = pointsLI.size() >= size_t(MinPoints) && pointsMA.size() >= size_t(MinPoints);
    orvella::WallLine lineMA, lineLI;
    bool linesAlong = false;
    if (hasLines) {
        lineMA = fitter.fit(pointsMA, p.fitDistanceType);
        lineLI = fitter.fit(pointsLI, p.fitDistanceType);
        linesAlong = std::fabs(std::atan(lineLI.slope()) - std::atan(lineMA.slope())) * RadToDeg <= p.maxLineAngle;
    }

    // Across the lumen from the far wall, the near half's scan columns (as long as the far half's,
    // just in front of it): the median over them of each one's brightest smoothed grey (NaN: no
    // column read whole).
    const auto brightestAcrossTheLumen = [&] {
        std::vector<float> peaks;
        std::vector<int> greys(size_t(std::max(length, 0)));
        const std::vector<unsigned char> read(greys.size(), 1);
        ColumnProfile across;
        for (int k = 0; k < columns; ++k) {
            const int col = k * p.scanStep;
            const int r0 = int(std::lround(tanTheta * col));
            bool whole = length > 0;
            for (int i = -length; i < 0 && whole; ++i) {
                const int x = r.x + int(col - drift * i), y = r.y + r0 + i;
                whole = x >= 0 && x < image.width && y >= 0 && y < image.height;
                if (whole)
                    greys[size_t(i + length)] = image.grey(x, y);
            }
            if (!whole)
                continue;
            // Over the smoothing windows that lie wholly in the column.
            across.read(greys.data(), read.data(), length, true, profileHalf);
            const float best = across.peak(profileHalf, length - 1 - 2 * profileHalf);
            if (best >= 0.f)
                peaks.push_back(best);
        }
        return peaks.empty() ? float(NAN) : medianOf(peaks);
    };
    if (pointsMA.size() >= size_t(MinPoints)) {
        const std::vector<const ColumnWall*> wall = columnsOf(pointsMA, allMA, columnsMA);
        WallVotes v;
        size_t told = 0;
        // First edges making a line along the wall, most of their pairs across lumen (grey as dark
        // as the lumen between their edges), are an echo along the wall in the lumen, not its
        // intima: what lies before the wall's outer edges is then no layer of it, and an outer edge
        // with a media up to the border beyond it is a cut wall's LI whatever echo lies before it.
        // (A few pairs across lumen among lone edges, off any line, are speckle on the near wall;
        // on the far wall each such pair is judged by what lies beyond its own outer edge.)
        size_t pairs = 0, pairsAcrossLumen = 0;
        for (const ColumnWall* c : wall) {
            pairs += c->pair;
            pairsAcrossLumen += c->pair && c->echoInFront;
        }
        const bool echoBeforeWall = hasLines && 2 * pairsAcrossLumen > pairs;
        for (const ColumnWall* c : wall) {
            // Behind such an echo, a far outer edge with lumen beyond its own echo up to the border
            // is a second echo in the lumen (a streak behind a reverberation, the lumen's speckle),
            // the far wall beyond the border: beyond a lumen echo there is lumen. So is the outer
            // edge of a far pair with lumen between its edges, however few such pairs line up; one
            // with a media up to the border beyond it is a cut wall's LI.
            v.lumenBeyond += c->beyond == WallBeyond::Lumen
                             || (farWall && (echoBeforeWall || c->echoInFront)
                                 && c->beyondEdge == WallBeyond::Lumen);
            // A cut wall's media runs up to the border within an intima-media of the edge in front
            // of it; a layer darker than the echo that runs on further than the deepest wall is the
            // tissue beyond a whole wall (below a far wall's band, 2 to 3 mm of it).
            v.darkToBorder += c->fromBorder < deepestWall
                              && (c->beyond == WallBeyond::DarkToBorder
                                  || ((echoBeforeWall || (farWall && c->echoInFront))
                                      && c->beyondEdge == WallBeyond::DarkToBorder));
            v.layerInFront += c->layerInFront;
            told += c->lumenSeen;
            v.contrasts.push_back(c->contrast);
            v.lumens.push_back(c->lumen);
            v.walls.push_back(c->wall);
            if (c->echoWidth > 0) {
                v.echoWidths.push_back(float(c->echoWidth));
                v.echoPeaks.push_back(c->echoPeak);
                v.echoLumens.push_back(c->lumen);
            }
            // A lone edge with nothing of a wall beyond it may be the LI of a wall whose media the
            // border cuts: within an intima-media of the border, the near wall's taken as thick
            // as the far wall's once known. One whose echo ends inside the region, the tissue
            // beyond no darker than halfway to the lumen (a whole wall's adventitia), is not.
            // Nor is one with a layer of its wall in front of it all the way up to its echo, as
            // deep as the far IMT and nothing in it as dark as the lumen (a thick wall's
            // intima-media before its MA; lumen lies in front of a cut wall's LI, whatever echo
            // lies further in front): it is the wall's outer line, on the border only where its
            // window leaves the region, as a pair's outer edge.
            const int lone = c->layerUpToTheEcho ? reach
                             : c->beyondEdge == WallBeyond::Echo && c->echoEnds ? band : singleBand;
            // A far pair whose first edge lies on the wall's LI line, with no lumen between its
            // edges, starts at the wall's face while its outer edges make no line along it: they
            // are echoes inside the wall or in the tissue beyond it (a band whose media is not
            // seen, speckle, a fascia), not a cut wall's LI behind an echo. The wall lies on the
            // border there only where its face lies within an intima-media band of the border, as
            // a single edge's, or the outer edge's window leaves the region with the face no
            // deeper than a wall (else that edge is an echo of the tissue beyond the wall).
            const bool atFace = farWall && c->pair && !c->echoInFront && hasLines
                                && std::find(pointsLI.begin(), pointsLI.end(), c->first) != pointsLI.end();
            // A pair on lines along each other is a wall's two interfaces, its outer edge on the
            // border only where its window leaves the region; not where lumen lies between its
            // edges (an echo along the wall in front of it): its outer edge lies behind an echo.
            const bool interfaces = linesAlong && !c->echoInFront;
            const bool onTheBorder = !c->pair     ? c->fromBorder < lone
                                     : interfaces ? c->fromBorder < reach
                                     : atFace     ? c->firstFromBorder < singleBand
                                                        || (c->fromBorder < reach && c->firstFromBorder < deepestWall)
                                                  : c->fromBorder < behindEcho;
            v.onBorder += onTheBorder;
            v.bare += onTheBorder && !c->pair && c->beyondEdge != WallBeyond::Echo;
            // Whether the border runs through an echo is read wherever the wall comes near it: its
            // outer edge within the band behind an echo, as well as where it lies on the border.
            if (onTheBorder || c->fromBorder < (!c->pair ? lone : interfaces ? reach : behindEcho)) {
                v.borderSum += c->border;
                ++v.nearBorder;
            }
        }
        // The rules that give the wall up, in turn (each says what anatomy it reads). A near
        // column with too little lumen before its edge to tell what lies beyond its echo counts
        // neither way.
        v.columns = pointsMA.size();
        v.judged = farWall ? pointsMA.size() : told;
        v.outerLineAlone = !farWall && !hasLines;
        const auto giveUp = [&](WallRule why, AlgoWallError code) {
            (farWall ? lastFarRule : lastNearRule) = why;
            return code;
        };
        if (!standsOutOfTheLumen(v))
            return giveUp(WallRule::NoContrast, AlgoWallNotFound);
        if (nothingOfAWallBeyond(v)) {
            if (mediaUpToTheBorder(v))
                return giveUp(WallRule::MediaUpToTheBorder, AlgoWallOnBorder);
            if (lumenOnBothSides(v, farWall, farImtKnown)
                && !(farWall && bandOfAWall(v, brightestAcrossTheLumen(), LineEchoMm * calibration)))
                return giveUp(WallRule::LumenOnBothSides, AlgoWallNotFound);
        }
        if (loneEdgesCutInTheirMedia(v))
            return giveUp(WallRule::LoneEdgesCutInTheirMedia, AlgoWallOnBorder);
        if (borderThroughTheEcho(v))
            return giveUp(WallRule::BorderThroughTheEcho, AlgoWallOnBorder);
    }

    out.pointsLI.insert(out.pointsLI.end(), pointsLI.begin(), pointsLI.end());
    out.pointsMA.insert(out.pointsMA.end(), pointsMA.begin(), pointsMA.end());

    AlgoWallError result;
    if (hasLines) {
        const float mMA = lineMA.slope(), bMA = lineMA.intercept();
        const float mLI = lineLI.slope(), bLI = lineLI.intercept();
        const float xc = float(r.x + r.width / 2);
        float px = ((mMA * xc + bMA) - (mLI * xc + bLI)) / std::sqrt(1.f + mMA * mMA);
        if (!farWall)
            px = -px;
        out.imt = px / calibration;
        out.lineLIIntercept = bLI;
        out.lineLISlope = mLI;
        out.lineMAIntercept = bMA;
        out.lineMASlope = mMA;
        bool plausible = linesAlong;
        // An outer line made of a band's insides as much as of edges measures no thickness.
        size_t guessed = 0;
        for (const cv::Point& q : pointsMA)
            guessed += std::find(guessedMA.begin(), guessedMA.end(), q) != guessedMA.end();
        if (4 * guessed > pointsMA.size())
            plausible = false;
        // Nor one a third of which rests on the wall's face: lone edges lying nearer the LI line
        // than the outer line are the face's points (the near wall's adventitia seen from beyond, a
        // band whose second line is not seen); the outer line then runs between the two, enclosing
        // no thickness of the wall's.
        if (farWall) {
            size_t faces = 0;
            for (const cv::Point& q : pointsMA)
                if (std::find(loneMA.begin(), loneMA.end(), q) != loneMA.end())
                    faces += std::fabs(float(q.y) - (mLI * float(q.x) + bLI))
                             < std::fabs(float(q.y) - (mMA * float(q.x) + bMA));
            if (3 * faces > pointsMA.size())
                plausible = false;
        }
        if (farWall && p.checkMinimumImt && out.imt < 0.15f)
            plausible = false;
        // No intima-media is two bands (2 mm) thick: lines further apart are a wall's face and an
        // echo of the tissue beyond it, not its two interfaces.
        if (farWall && out.imt > MaxImtMm)
            plausible = false;
        if (!farWall && p.checkAgainstFarWall
            && (double(out.imt) < 0.8 * farImt || double(out.imt) > 1.2 * farImt))
            plausible = false;
        result = plausible ? AlgoWallFound : AlgoWallOnlyMA;
    } else if (pointsMA.size() >= size_t(MinPoints)) {
        const orvella::WallLine lineMA = fitter.fit(pointsMA, p.fitDistanceType);
        out.lineMAIntercept = lineMA.intercept();
        out.lineMASlope = lineMA.slope();
        result = AlgoWallOnlyMA;
    } else {
        result = AlgoWallNotFound;
    }

    if (farWall && singleImageMode && result == AlgoWallFound)
        thicknessAlongSpline(out, calibration);
    return result;
}

AlgoImtError CarotidWallDetection::algoImtProcess(const ImageARGB& image,
                                                  CAR_ProcessedResults& results)
{
    if (roiRect.width < 40 || roiRect.height < 30)
        return AlgoImtRoiTooSmall;
    if (roiRect.width > 400 || roiRect.height > 400)
        return AlgoImtRoiTooLarge;
    if (calibration == 0.f)
        return AlgoImtCalibrationNotSet;
    if (calibration < 1.f)
        return AlgoImtCalibrationTooLow;
    if (calibration > 100.f)
        return AlgoImtCalibrationTooHigh;

    results.clear();
    farImtValid = false;
    diameterValid = false;
    IMTOutParams farOut, nearOut;
    farOut.pointsLI.reserve(ListReserve);
    farOut.pointsMA.reserve(ListReserve);
    nearOut.pointsLI.reserve(ListReserve);
    nearOut.pointsMA.reserve(ListReserve);

    const float heldFarImt = farImt;
    // The region's parts for this frame, its halves again after it.
    struct Halves {
        CarotidWallDetection& self;
        ~Halves() { self.partRegion(self.roiRect.height / 2); }
    } halves{*this};
    const int parting = std::fabs(roiAngle) < LevelTurnDeg ? partingRow(image) : -1;
    if (parting >= 0) {
        const int rows = 2 * (roiRect.height / 2);
        partRegion(std::clamp(parting, MinPartRows, rows - MinPartRows));
    }
    const AlgoWallError d = algoImtProcessFar(image, farOut);
    lastFarWall = d;
    lastNearWall = AlgoWallNotFound;
    lastNearRule = WallRule::None;
    if (d == AlgoWallOnBorder)
        return AlgoImtRoiCutsWall;
    if (d == AlgoWallFound) {
        farImt = farOut.imt;
        farImtValid = true;
        results.contourLI = farOut.pointsLI;
    }
    if (d <= AlgoWallOnlyMA) {
        results.contourMA = farOut.pointsMA;
        results.angle = double(std::atan(farOut.lineMASlope) * RadToDeg);

        // A near wall on the region's border (the top edge runs through it) gives no diameter,
        // as a missing one does; the far wall's results stand (lastNearWall tells why).
        AlgoWallError e = algoImtProcessNear(image, nearOut);
        // An artery's walls run along each other: a near line turned against the far one by more
        // than a wall's own lines may be is an echo crossing the lumen, not the near wall.
        if (e <= AlgoWallOnlyMA
            && std::fabs(std::atan(nearOut.lineMASlope) - std::atan(farOut.lineMASlope)) * RadToDeg
                   > MaxWallsAngleDeg) {
            e = AlgoWallNotFound;
            nearOut = IMTOutParams();
            lastNearRule = WallRule::AcrossTheFarWall;
        }
        lastNearWall = e;
        // Without a near wall the lumen, if any, lies in front of the far wall: the far wall's
        // results stand only where it does.
        const LumenReading lumen = readLumen(image, nearOut, e, farOut, d);
        // A far echo standing a few grey levels over the space in front of it is no echo (the
        // black past the end of the image's field, its levels banded by the coding).
        const bool noFarEcho = lumen.read(lumen.farEcho) && lumen.between.samples > 0
                               && lumen.farEcho.median < lumen.between.median + WallExtentContrast;
        // What lies beyond the far wall is read in the region, or past its border where the region
        // ends within the wall's adventitia or just past it.
        bool nearWallFromBeyond = false;
        if (lumen.read(lumen.farEcho)) {
            const FarWallLayers layers = readFarWallLayers(image, farOut);
            nearWallFromBeyond = layers.reversed
                                 && (layers.lumenPast
                                     || (lumen.read(lumen.beyondFar)
                                         && lumen.beyondFar.median < LumenBeyondShare * lumen.farEcho.median));
        }
        if (noFarEcho || nearWallFromBeyond
            || (e <= AlgoWallOnlyMA ? !lumenBetweenWalls(lumen) : !lumenInFrontOfFarWall(lumen))) {
            // Two echoes with no lumen between them, a far wall with tissue in front of it or no
            // echo, or the near wall seen from beyond with the lumen past it (a dark layer taken
            // for the lumen) are no vessel: nothing of this frame is measured, and its far IMT
            // steers no later near wall.
            results.clear();
            farImt = heldFarImt;
            farImtValid = false;
            return AlgoImtNoLumen;
        }
        if (e == AlgoWallFound)
            results.contourLI.insert(results.contourLI.end(), nearOut.pointsLI.begin(),
                                     nearOut.pointsLI.end());
        if (e <= AlgoWallOnlyMA)
            results.contourMA.insert(results.contourMA.end(), nearOut.pointsMA.begin(),
                                     nearOut.pointsMA.end());

        // Far centre: midway between where the two short sides of the far half cut the MA line.
        const double theta = roiAngle * Pi / 180.0;
        const double c = std::cos(theta), s = std::sin(theta);
        const ROI_int& fr = farWallParams.roi;
        const double mF = farOut.lineMASlope, bF = farOut.lineMAIntercept;
        const cv::Point2d left = cutPerpendicular(cv::Point2d(fr.x, fr.y), c, s, mF, bF);
        const cv::Point2d right = cutPerpendicular(
            cv::Point2d(fr.x + fr.width * c, fr.y + fr.width * s), c, s, mF, bF);
        if (!std::isnan(left.x) && !std::isnan(left.y) && !std::isnan(right.x)
            && !std::isnan(right.y))
            results.fwCentral = cv::Point2f(float((left.x + right.x) / 2.0),
                                            float((left.y + right.y) / 2.0));

        if (e <= AlgoWallOnlyMA) {
            // Across the lumen along the normal of the far MA line.
            const double fx = results.fwCentral.x, fy = results.fwCentral.y;
            const double mN = nearOut.lineMASlope, bN = nearOut.lineMAIntercept;
            cv::Point2d meet(NAN, NAN);
            if (std::fabs(mF) > 0.001) {
                const double k = -1.0 / mF;
                if (std::fabs(k - mN) > 0.001) {
                    const double x = (bN - fy + k * fx) / (k - mN);
                    meet = cv::Point2d(x, bN + mN * x);
                }
            } else {
                meet = cv::Point2d(fx, bN + mN * fx);
            }
            results.nwCentral = cv::Point2f(float(meet.x), float(meet.y));
            if (!isNaN(results.nwCentral) && !isNaN(results.fwCentral)) {
                diameterMm = float(std::hypot(meet.x - fx, meet.y - fy) / calibration);
                diameterValid = true;
            }
        }
    }

    if (!singleImageMode) {
        // The held diameter goes through the buffer on every frame once one has been measured.
        if (diameterMm != OrvellaNull) {
            diameterBuffer.push_back(diameterMm);
            if (diameterBuffer.size() > size_t(DiameterTaps))
                diameterBuffer.erase(diameterBuffer.begin());
            results.diameter = diameterBuffer.size() == size_t(DiameterTaps)
                                   ? diameterFir(diameterBuffer)
                                   : diameterMm;
        }
        if (d == AlgoWallFound)
            results.imt = farImt;
    } else {
        if (farImtValid) {
            results.imt = farImt;
            results.imtMax = farOut.imtMax;
            results.imtMin = farOut.imtMin;
            results.imtStd = farOut.imtStd;
        }
        if (diameterValid)
            results.diameter = diameterMm;
    }
    return AlgoImtSuccess;
}

CarotidWallDetection::LumenReading CarotidWallDetection::readLumen(const ImageARGB& image,
                                                                   const IMTOutParams& nearOut,
                                                                   AlgoWallError nearWall,
                                                                   const IMTOutParams& farOut,
                                                                   AlgoWallError farWall) const
{
    enum Zone { Between, BeyondNear, BeyondFar, FarEcho, FarHalfFront, None };
    LumenReading reading;
    // Scan lines as the wall searches run them, from the near part's top across both parts.
    const ROI_int& r = nearWallParams.roi;
    const RegionScan scan = regionScan();
    const int length = scan.length;
    if (length < 2 || image.isNull())
        return reading;
    const double drift = scan.drift, tanTheta = scan.tanTheta, scanWidth = scan.width;
    // Where the far part starts along the scan lines.
    const int farFrom = r.height == farWallParams.roi.height ? length / 2 : int(r.height * scan.cos);
    // Every other sample of each scan line: the zones' greys need no more, and the reading stays a
    // small part of the frame's work.
    const int step = std::max(1, nearWallParams.scanStep);
    const int reach = farWallParams.kernelHalf + 1;
    constexpr int Stride = 2; // rows between samples
    // The lines facing the lumen: the LI where the wall has one, else its MA. Without a near wall
    // the space in front of the far wall runs up to the region's near border, and is read over the
    // far half apart too.
    const bool nearLine = nearWall <= AlgoWallOnlyMA;
    const bool nearLI = nearWall == AlgoWallFound, farLI = farWall == AlgoWallFound;
    const double nearInB = nearLI ? nearOut.lineLIIntercept : nearOut.lineMAIntercept;
    const double nearInM = nearLI ? nearOut.lineLISlope : nearOut.lineMASlope;
    const double farInB = farLI ? farOut.lineLIIntercept : farOut.lineMAIntercept;
    const double farInM = farLI ? farOut.lineLISlope : farOut.lineMASlope;
    // Greys are whole levels 0 to 255: each zone's quantiles come from its histogram.
    std::array<std::array<int, 256>, 5> histogram{};
    // Filled four ways in turn: runs of one grey (a dark lumen) would wait on one counter.
    std::array<std::array<std::array<int, 256>, 5>, 4> partial{};
    int columns = 0;
    for (int col = 0; col < scanWidth; col += step)
        ++columns;
    reading.columns = columns;
    const int samples = (length + Stride - 1) / Stride;
    m_columnRows.resize(size_t(columns));
    m_columnLines.assign(size_t(columns), ColumnLines());
    m_columnZones.assign(size_t(columns), 0);
    for (int k = 0; k < columns; ++k)
        m_columnRows[size_t(k)] = r.y + int(std::lround(tanTheta * k * step));
    // Row by row, so that the image is read in the order it lies in memory.
    for (int s = 0; s < samples; ++s) {
        const int i = Stride * s;
        const double shift = drift * i;
        const bool farHalf = !nearLine && i >= farFrom;
        for (int k = 0; k < columns; ++k) {
            const int col = k * step;
            const int x = r.x + int(col - shift), y = m_columnRows[size_t(k)] + i;
            int zone = None;
            if (x >= 0 && y >= 0 && x < image.width && y < image.height) {
                // The four lines' rows at this column, read again only where the scan line
                // crosses into another image column.
                ColumnLines& lines = m_columnLines[size_t(k)];
                if (lines.x != x) {
                    lines.x = x;
                    lines.nearBeyond = nearLine ? nearOut.lineMAIntercept + double(nearOut.lineMASlope) * x - reach
                                                : -HUGE_VAL;
                    lines.nearIn = nearLine ? nearInB + nearInM * x + reach : -HUGE_VAL;
                    lines.farIn = farInB + farInM * x - reach;
                    lines.farBeyond = farOut.lineMAIntercept + double(farOut.lineMASlope) * x + reach;
                }
                zone = y > lines.nearIn && y < lines.farIn ? Between
                       : y < lines.nearBeyond             ? BeyondNear
                       : y > lines.farBeyond              ? BeyondFar
                       : y >= lines.farBeyond - reach     ? FarEcho
                                                          : None;
            }
            if (zone == Between && farHalf)
                ++partial[size_t(k & 3)][size_t(FarHalfFront)][size_t(image.grey(x, y))];
            if (zone != None) {
                ++partial[size_t(k & 3)][size_t(zone)][size_t(image.grey(x, y))];
                m_columnZones[size_t(k)] |= 1 << zone;
            }
        }
    }
    for (const auto& part : partial)
        for (size_t z = 0; z < 5; ++z)
            for (size_t g = 0; g < 256; ++g)
                histogram[z][g] += part[z][g];
    LumenReading::Zone* zones[5] = {&reading.between, &reading.beyondNear, &reading.beyondFar, &reading.farEcho,
                                    &reading.farHalfFront};
    for (int z = 0; z < 5; ++z) {
        const std::array<int, 256>& counts = histogram[size_t(z)];
        LumenReading::Zone& out = *zones[z];
        for (int count : counts)
            out.samples += count;
        for (int seen : m_columnZones)
            out.columns += (seen >> z) & 1;
        if (out.samples > 0) {
            // The grey of the sample at rank q of the zone's sorted greys.
            auto quantile = [&counts, &out](double q) {
                const int rank = int(q * double(out.samples - 1) + 0.5);
                int below = 0;
                for (int grey = 0; grey < 256; ++grey) {
                    below += counts[size_t(grey)];
                    if (below > rank)
                        return float(grey);
                }
                return 255.f;
            };
            out.low = quantile(0.05);
            out.median = quantile(0.5);
        }
    }
    return reading;
}

CarotidWallDetection::FarWallLayers CarotidWallDetection::readFarWallLayers(const ImageARGB& image,
                                                                            const IMTOutParams& farOut) const
{
    const int band = std::max(2, int(std::lround(calibration)));
    // Past the point: from half a band beyond it, over one band.
    const int pastFrom = band / 2, pastTo = band + band / 2;
    size_t read = 0, reversed = 0, readPast = 0, darkPast = 0;
    for (const cv::Point& ma : farOut.pointsMA) {
        if (ma.x < 1 || ma.x + 1 >= image.width || ma.y < band || ma.y + band > image.height)
            continue;
        const auto across = [&image, &ma](int y) {
            return image.grey(ma.x - 1, y) + image.grey(ma.x, y) + image.grey(ma.x + 1, y);
        };
        const auto brightest = [&across](int first, int end) {
            int best = 0;
            for (int y = first; y < end; ++y)
                best = std::max(best, across(y));
            return best;
        };
        // The wall's intima-media in front of the point, and the lumen where the wall is thinner.
        const int inFront = brightest(ma.y - band, ma.y);
        ++read;
        reversed += float(inFront) > ReversedLayersRatio * float(brightest(ma.y, ma.y + band));
        if (ma.y + pastTo > image.height)
            continue;
        long past = 0;
        for (int y = ma.y + pastFrom; y < ma.y + pastTo; ++y)
            past += across(y);
        ++readPast;
        darkPast += float(past) < LumenBeyondShare * float(inFront) * float(pastTo - pastFrom);
    }
    const auto tells = [&farOut](size_t n) { return n >= 3 && 2 * n >= farOut.pointsMA.size(); };
    FarWallLayers layers;
    layers.reversed = tells(read) && float(reversed) >= ReversedColumnsShare * float(read);
    layers.lumenPast = tells(readPast) && 2 * darkPast >= readPast;
    return layers;
}

// Below a far wall lies tissue: what lies there as dark as the darkest of the space in front is the
// lumen, the far echo the near wall seen from beyond. (Beyond a near wall a layer as dark as the
// lumen is common.)
bool CarotidWallDetection::lumenBeyondFarWall(const LumenReading& reading)
{
    return reading.read(reading.beyondFar) && reading.between.samples > 0
           && reading.beyondFar.median <= reading.between.low;
}

// A lumen lies between the walls: what lies beyond either of them is no darker than nearly all of it
// (beyond the far wall, than most of it where tissue lies beyond the near wall), and it is no tissue.
bool CarotidWallDetection::lumenBetweenWalls(const LumenReading& reading)
{
    // Where most of what lies beyond a wall is darker than nearly all of the space between, that is
    // the lumen, and the two echoes are the vessel's wall and an echo of the tissue beside it. (A
    // space between as dark as what lies beyond both walls tells nothing: layers as dark as the
    // lumen lie beyond the walls of real arteries.)
    const LumenReading::Zone& lumen = reading.between;
    if (lumen.samples == 0)
        return true;
    if (reading.read(reading.beyondNear) && reading.beyondNear.median < lumen.low)
        return false;
    // Tissue beyond the near echo and, beyond the far one, a space darker than most of the space
    // between: the far echo is the near wall seen from beyond, the lumen past it, and the echoes
    // a fascia and the near wall with the dark layer between them (as dark as the lumen, over it by
    // a grey level or two). A dark layer under a far wall with tissue above the near one stands at
    // or over the lumen's middle grey; with dark layers beyond both walls, nothing tells.
    if (reading.read(reading.beyondNear) && reading.read(reading.beyondFar)
        && reading.beyondNear.low >= lumen.median + WallExtentContrast && reading.beyondFar.median < lumen.median)
        return false;
    // Tissue between two echoes (a region under the artery: its far wall's band and an echo
    // below it, the tissue between as bright as a share of both) is no lumen, whatever lies beyond.
    // Told only where the far echo stands out of that space: a far "echo" that does not is none,
    // and the frame is given up for that.
    if (reading.read(reading.farEcho) && reading.farEcho.median >= lumen.median + WallExtentContrast
        && tissueInFront(reading, lumen))
        return false;
    return !lumenBeyondFarWall(reading);
}

bool CarotidWallDetection::tissueInFront(const LumenReading& reading, const LumenReading::Zone& front)
{
    return reading.read(reading.beyondFar) && reading.read(reading.farEcho) && front.samples > 0
           && front.median > TissueInFrontShare * reading.beyondFar.median
           && front.median > EchoInFrontShare * reading.farEcho.median;
}

// With no near wall, a lumen in front of the far wall: that space is far darker than the wall's
// echo, or than the tissue beyond the wall.
bool CarotidWallDetection::lumenInFrontOfFarWall(const LumenReading& reading)
{
    // Tissue in front of the wall stands a good share of the way up to both (the region lies under
    // an artery, its far wall an echo in the tissue); a lumen lies far below at least one of them.
    // Tissue beyond a wall as dark as the lumen (a dark layer) leaves the echo to tell, and zones
    // not read tell nothing.
    // Read up to the near border and over the far half alone, both show tissue: up to the border
    // a near wall given up and the tissue beyond it may outweigh the lumen, over the far half an
    // echo along the wall in front of it a thin lumen. Where the wall reaches in front of the far
    // half, nothing of the far half lies in front of it: the space up to the border tells alone.
    if (!reading.read(reading.beyondFar) || !reading.read(reading.farEcho))
        return true;
    if (lumenBeyondFarWall(reading))
        return false;
    if (reading.farHalfFront.samples == 0)
        return !tissueInFront(reading, reading.between);
    return !(tissueInFront(reading, reading.between) && tissueInFront(reading, reading.farHalfFront));
}

float CarotidWallDetection::diameterFir(const std::vector<float>& buffer)
{
    float y = 0.f;
    for (int i = 0; i < DiameterTaps && i < int(buffer.size()); ++i)
        y += FirTaps[i] * buffer[size_t(i)];
    return y;
}

void CarotidWallDetection::thicknessAlongSpline(IMTOutParams& out, float calibration)
{
    // From each LI point along the normal of the MA line to the curve through the MA points.
    Spline2D spline;
    for (const cv::Point& p : out.pointsMA)
        spline.append(QPointF(p.x, p.y));
    spline.computeCPs();
    const QVector2D direction = QVector2D(-out.lineMASlope, 1.f).normalized();
    std::vector<double> samples;
    samples.reserve(out.pointsLI.size());
    for (const cv::Point& p : out.pointsLI) {
        double t = 0.0;
        if (spline.intersectsLine(QPointF(p.x, p.y), direction, t, 0.5))
            samples.push_back(t / calibration);
    }
    if (samples.empty()) {
        // No thickness sampled: no minimum (not an infinite one).
        out.imtMin = OrvellaNull;
        out.imtMax = 0.f;
        out.imtStd = 0.f;
        return;
    }
    double minimum = samples.front(), maximum = samples.front(), sum = 0.0;
    for (double v : samples) {
        if (std::fabs(v) < std::fabs(minimum))
            minimum = v;
        if (std::fabs(v) > std::fabs(maximum))
            maximum = v;
        sum += v;
    }
    const double mean = sum / double(samples.size());
    double squares = 0.0;
    for (double v : samples)
        squares += (v - mean) * (v - mean);
    out.imtMin = float(minimum);
    out.imtMax = float(maximum);
    out.imtStd = float(std::sqrt(squares / double(samples.size())));
}

bool CarotidWallDetection::isValidRoi(const ROI_int& roi, const ImageARGB& image)
{
    return roi.width > 0 && roi.height > 0 && roi.width >= 40 && roi.width <= 400
           && roi.height >= 30 && roi.height <= 400 && roi.x >= 0 && roi.y >= 0
           && int64_t(roi.x) + roi.width <= image.width
           && int64_t(roi.y) + roi.height <= image.height;
}

QRect CarotidWallDetection::rectFromRoi(const ROI_int& roi)
{
    return QRect(roi.x, roi.y, roi.width, roi.height);
}

ROI_int CarotidWallDetection::roiFromRect(const QRect& rect)
{
    ROI_int roi;
    roi.x = rect.x();
    roi.y = rect.y();
    roi.width = rect.width();
    roi.height = rect.height();
    return roi;
}

ImageARGB CarotidWallDetection::cvMatToImageARGB(const cv::Mat& mat)
{
    ImageARGB image;
    if (mat.empty() || mat.dims != 2 || mat.elemSize() != 4 || mat.step[0] % 4 != 0)
        return image;
    image.pixels = reinterpret_cast<const uint32_t*>(mat.data);
    image.stride = int(mat.step[0] / 4);
    image.height = mat.rows;
    image.width = mat.cols;
    return image;
}

ImageARGB CarotidWallDetection::qImageToImageARGB(const QImage& qimage)
{
    ImageARGB image;
    if (qimage.isNull() || qimage.depth() != 32 || qimage.bytesPerLine() % 4 != 0)
        return image;
    image.pixels = reinterpret_cast<const uint32_t*>(qimage.constBits());
    image.stride = qimage.bytesPerLine() / 4;
    image.height = qimage.height();
    image.width = qimage.width();
    return image;
}
