/*
 * Builds synthetic ultrasound frames of a vessel whose wall lines are known exactly. The
 * constructor draws two speckle fields, tissue and blood, and nothing changes them afterwards. For
 * a frame number, geometry() works out the layout in pixels; truth() turns it into wall lines and
 * clean() paints it, so picture and truth come from the same numbers. grey() adds the degradations
 * to that picture, and bgra(), image() and writeMp4() repackage its result. Every random draw
 * depends on the seed, and per-frame draws also on the frame or its second, so frames can be asked
 * for in any order.
 */
#include "BModePhantom.h"

#include "CodecRoundTrip.h"
#include "Encoder.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace phantom {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The lookup in clean() rounds to the nearest entry, so a level is read at most 1/16 pixel from
// its true place.
constexpr int TableSteps = 8; // entries per pixel of the layer table
// This is the decay length of the wall's movement: 4 mm beyond the wall the tissue still moves by
// exp(-1), about 37 percent of it.
constexpr double TissueFollowMm = 4.0; // tissue moves with a wall, less the farther it is

// Scrambles a 64-bit word so that neighbouring inputs, such as successive frames or spells, give
// unrelated outputs. It relies on unsigned arithmetic wrapping around.
uint64_t splitmix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in [0, 1) from the seed, a spell and a draw number.
double hashUniform(uint32_t seed, int64_t spell, int draw)
{
    // The draw number is added after the first mix, so draws 0, 1, 2 of one spell do not coincide
    // with draws of the next spell.
    const uint64_t h = splitmix(splitmix((uint64_t(seed) << 32) ^ uint64_t(spell)) + uint64_t(draw));
    // The top 53 bits fill a double's mantissa exactly; dividing by 2^53 keeps the result below 1.
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

// The heart cycle's shape: 0 at end-diastole, 1 at the systolic peak.
double pulseShape(double phase)
{
    // Two half cosines meet at phase 0.3, where both give 1, and both ends of the beat give 0, so
    // the radius has no jump. The curve passes 0.5 at phase 0.15 on the way up and at 0.65 on the
    // way down.
    if (phase < 0.3)
        return 0.5 * (1.0 - std::cos(Pi * phase / 0.3));
    return 0.5 * (1.0 + std::cos(Pi * (phase - 0.3) / 0.7));
}

// Samples a Gaussian out to four sigmas, times a sine or cosine carrier when the period is
// positive. The taps are not normalised; speckleDb() divides by the mean power, which cancels
// their scale.
std::vector<float> gaussianTaps(double sigma, double carrierPeriod, bool sine)
{
    // The count is odd, so the filter has a centre tap: sigma 3 gives half 12 and 25 taps, and a
    // tiny sigma still gives 3.
    const int half = std::max(1, int(std::ceil(4.0 * sigma)));
    std::vector<float> taps;
    for (int i = -half; i <= half; ++i) {
        double g = std::exp(-double(i) * i / (2.0 * sigma * sigma));
        if (carrierPeriod > 0)
            g *= sine ? std::sin(2 * Pi * i / carrierPeriod) : std::cos(2 * Pi * i / carrierPeriod);
        taps.push_back(float(g));
    }
    return taps;
}

// Envelope of scatterers convolved with the pulse, in dB relative to its rms.
cv::Mat speckleDb(int rows, int cols, const Params &p, cv::RNG &rng)
{
    cv::Mat scatterers(rows, cols, CV_32F, cv::Scalar(0));
    for (int r = 0; r < rows; ++r) {
        float *row = scatterers.ptr<float>(r);
        // Each pixel takes one uniform draw, and a normal draw only where a scatterer falls.
        // Changing this order changes every field made from a given seed.
        for (int c = 0; c < cols; ++c)
            if (rng.uniform(0.0, 1.0) < p.scatterersPerPixel)
                row[c] = float(rng.gaussian(1.0));
    }
    const double axial = p.axialSigmaMm * p.pxPerMm;
    const double period = p.pulsePeriodMm * p.pxPerMm;
    const std::vector<float> lateral = gaussianTaps(p.lateralSigmaMm * p.pxPerMm, 0, false);
    const std::vector<float> axialCos = gaussianTaps(axial, period, false);
    const std::vector<float> axialSin = gaussianTaps(axial, period, true);
    cv::Mat inPhase, quadrature;
    // The lateral taps run along the rows and the axial ones down the columns. Both passes must
    // filter the same scatterers, since only then does the sum of squares remove the carrier and
    // leave the squared envelope.
    cv::sepFilter2D(scatterers, inPhase, CV_32F, lateral, axialCos, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    cv::sepFilter2D(scatterers, quadrature, CV_32F, lateral, axialSin, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    cv::Mat power = inPhase.mul(inPhase) + quadrature.mul(quadrature);
    // The floor avoids a division by zero when no scatterer was drawn.
    const double meanPower = std::max(cv::mean(power)[0], 1e-12);
    cv::Mat db(rows, cols, CV_32F);
    for (int r = 0; r < rows; ++r) {
        const float *pw = power.ptr<float>(r);
        float *out = db.ptr<float>(r);
        // A pixel of mean power gets 0 dB. The 1e-6 floor ends the scale at -60 dB, so a null in
        // the speckle cannot become minus infinity.
        for (int c = 0; c < cols; ++c)
            out[c] = float(10.0 * std::log10(std::max(double(pw[c]) / meanPower, 1e-6)));
    }
    return db;
}

void drawOverlays(cv::Mat &bgr, const Overlays &o)
{
    const cv::Scalar white(235, 235, 235), yellow(0, 220, 240);
    // A step below 2 draws no scale, which also keeps a zero step from looping forever. Ticks are
    // two rows thick, and the loop's bound leaves room for the second row.
    if (o.scaleX >= 0 && o.tickStepPx >= 2)
        for (double y = o.tickStepPx; y < bgr.rows - 1; y += o.tickStepPx)
            cv::rectangle(bgr, cv::Point(o.scaleX - o.tickLengthPx + 1, int(y)), cv::Point(o.scaleX, int(y) + 1),
                          white, cv::FILLED);
    if (o.focusX >= 0 && o.focusRow >= 0) {
        const cv::Point tip(o.focusX, o.focusRow);
        const cv::Point triangle[] = {tip, tip + cv::Point(7, -4), tip + cv::Point(7, 4)};
        cv::fillConvexPoly(bgr, triangle, 3, yellow, cv::LINE_8);
    }
    if (o.textRow >= 0)
        cv::putText(bgr, "L12-5 13MHz  D4.0cm  G62  FR25  CAROTID", cv::Point(o.textX, o.textRow),
                    cv::FONT_HERSHEY_PLAIN, 1.0, white, 1, cv::LINE_AA);
}

// The 8-bit frame as a scanner's output shows it: overlays, levels, compression; the grey the
// cores read is the green channel.
cv::Mat asDisplayed(const cv::Mat &grey, const Degradation &d)
{
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    drawOverlays(bgr, d.overlays);
    // Maps 0 to 16 and 255 to 235. The overlays are already drawn, so they are squeezed as well.
    if (d.limitedLevels)
        bgr.convertTo(bgr, CV_8U, 219.0 / 255.0, 16.0);
    const int green = 1;
    if (d.jpegQuality > 0) {
        // If the round trip gives back an empty picture, the uncompressed one is kept.
        const cv::Mat back = codecs::jpegRoundTrip(bgr, std::clamp(d.jpegQuality, 1, 100));
        if (!back.empty())
            bgr = back;
    }
    cv::Mat out;
    cv::extractChannel(bgr, out, green);
    return out;
}

} // namespace

// One frame's layout in pixels. Interface offsets are measured perpendicular to the axis, so those
// of the near wall are negative and grow more negative outwards; they need dividing by cosTilt to
// become row distances.
struct BModePhantom::Geometry {
    double radius = 0;       // lumen half-width, pixels, perpendicular
    double radiusChange = 0; // against end-diastole
    double driftX = 0, driftY = 0;
    double slope = 0, cosTilt = 1;
    double axisIntercept = 0; // axis row = axisIntercept + slope x column
    bool streak = false;
    double streakX = 0, streakOffset = 0, streakAngle = 0;
    // Interfaces along the perpendicular coordinate (pixels, positive towards the far wall).
    double nearLI = 0, nearIntimaMedia = 0, nearMA = 0, nearAdvOut = 0, nearFasciaIn = 0, nearFasciaOut = 0;
    double farLI = 0, farIntimaMedia = 0, farMA = 0, farAdvOut = 0, farFasciaIn = 0, farFasciaOut = 0;
    double veinTop = 0, veinBottom = 0, nearEcho = 0, farEcho = 0;
};

BModePhantom::BModePhantom(const Params &params) : m_params(params)
{
    const Params &p = m_params;
    // The margin covers the largest sideways or vertical movement, so sampling stays inside the
    // field. With the default parameters it is ceil(0.65 mm x 12) + 4 = 12 pixels on each side.
    m_margin = int(std::ceil(std::max(p.driftXMm, p.driftYMm + p.distensionMm) * p.pxPerMm)) + 4;
    cv::RNG rng(uint64_t(p.seed) * 0x9E3779B97F4A7C15ull + 1);
    const int rows = p.height + 2 * m_margin;
    const int cols = p.width + 2 * m_margin;
    // Both fields come from one generator, so tissue must stay first: swapping the two calls would
    // change the bytes of every frame.
    m_tissueDb = speckleDb(rows, cols, p, rng);
    // The double width lets clean() add a flow offset of up to one tissue width without leaving
    // the row.
    m_bloodDb = speckleDb(rows, 2 * cols, p, rng);
}

BModePhantom::Geometry BModePhantom::geometry(int frame) const
{
    const Params &p = m_params;
    const double ppm = p.pxPerMm;
    const double t = frame / p.fps;
    const double beats = t * p.heartRateBpm / 60.0;
    Geometry g;
    const double diastole = p.diameterMm * ppm / 2.0;
    // Only the fraction of the beat count matters. By default the radius goes from 24 pixels at
    // end-diastole to 25.5 at the peak.
    g.radius = (p.diameterMm + p.distensionMm * pulseShape(beats - std::floor(beats))) * ppm / 2.0;
    g.radiusChange = g.radius - diastole;
    g.driftX = p.driftXMm * ppm * std::sin(2 * Pi * t / p.driftXPeriodS);
    g.driftY = p.driftYMm * ppm * std::sin(2 * Pi * t / p.driftYPeriodS);
    const double tilt = p.tiltDeg * Pi / 180.0;
    g.slope = std::tan(tilt);
    g.cosTilt = std::cos(tilt);
    // Chosen so that the axis passes through the centre after drift in both directions.
    g.axisIntercept = p.centreY + g.driftY - g.slope * (p.centreX + g.driftX);

    const double r = g.radius;
    // Each interface builds on the one inside it. At a radius of 24 with the default thicknesses,
    // the far side has LI 24, intima-media 27.36, MA 32.4 and outer adventitia 39.6; the near side
    // mirrors this with its own thicknesses.
    g.farLI = r;
    g.farIntimaMedia = r + p.farImtMm * p.intimaShare * ppm;
    g.farMA = r + p.farImtMm * ppm;
    g.farAdvOut = g.farMA + p.adventitiaMm * ppm;
    g.farFasciaIn = g.farAdvOut + p.farFasciaGapMm * ppm;
    g.farFasciaOut = g.farFasciaIn + p.fasciaMm * ppm;
    g.nearLI = -r;
    g.nearIntimaMedia = -(r + p.nearImtMm * p.intimaShare * ppm);
    g.nearMA = -(r + p.nearImtMm * ppm);
    g.nearAdvOut = g.nearMA - p.adventitiaMm * ppm;
    g.nearFasciaIn = g.nearAdvOut - p.nearFasciaGapMm * ppm;
    g.nearFasciaOut = g.nearFasciaIn - p.fasciaMm * ppm;
    g.veinBottom = g.nearAdvOut - p.veinGapMm * ppm;
    g.veinTop = g.veinBottom - p.veinMm * ppm;
    g.nearEcho = g.nearLI + p.nearEchoMm * ppm;
    g.farEcho = g.farLI - p.farEchoMm * ppm;

    // All frames within one second share a spell number and hence the same draws, so a streak
    // holds its column and angle: at 25 fps, frames 0 to 24 are spell 0.
    const int64_t spell = int64_t(std::floor(t));
    g.streak = hashUniform(p.seed, spell, 0) < p.streakShare;
    if (g.streak) {
        // Draw 0 decided whether there is a streak; draws 1 to 4 place it. It lies in the middle
        // 60 percent of the width, within 0.3 radius of the axis, at 15 to 35 degrees to the image
        // rows, either way up.
        g.streakX = p.width * (0.2 + 0.6 * hashUniform(p.seed, spell, 1));
        g.streakOffset = r * (hashUniform(p.seed, spell, 2) - 0.5) * 0.6;
        const double angle = (15.0 + 20.0 * hashUniform(p.seed, spell, 3)) * Pi / 180.0;
        g.streakAngle = hashUniform(p.seed, spell, 4) < 0.5 ? angle : -angle;
    }
    return g;
}

FrameTruth BModePhantom::truth(int frame) const
{
    const Geometry g = geometry(frame);
    const Params &p = m_params;
    FrameTruth truth;
    // Dividing by the cosine turns a perpendicular offset into rows: at 4 degrees, 24 pixels
    // become about 24.06 rows.
    const auto line = [&g](double n) { return WallLine{g.axisIntercept + n / g.cosTilt, g.slope}; };
    truth.nearMA = line(g.nearMA);
    truth.nearLI = line(g.nearLI);
    truth.farLI = line(g.farLI);
    truth.farMA = line(g.farMA);
    truth.nearAdventitiaOut = line(g.nearAdvOut);
    truth.farAdventitiaOut = line(g.farAdvOut);
    truth.nearFasciaIn = line(g.nearFasciaIn);
    truth.nearFasciaOut = line(g.nearFasciaOut);
    truth.farFasciaIn = line(g.farFasciaIn);
    truth.farFasciaOut = line(g.farFasciaOut);
    truth.veinTop = line(g.veinTop);
    truth.veinBottom = line(g.veinBottom);
    truth.nearEcho = line(g.nearEcho);
    truth.farEcho = line(g.farEcho);
    truth.lumenMm = 2 * g.radius / p.pxPerMm;
    truth.maToMaMm = (g.farMA - g.nearMA) / p.pxPerMm;
    truth.nearImtMm = p.nearImtMm;
    truth.farImtMm = p.farImtMm;
    truth.tiltDeg = p.tiltDeg;
    truth.streak = g.streak;
    const auto listed = [frame](const std::vector<int> &frames) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    };
    truth.black = listed(p.degradation.blackFrames);
    // A frame in both lists counts as black, matching the order of the checks in grey().
    truth.vessel = !truth.black && !listed(p.degradation.noiseFrames);
    return truth;
}

// Returns unclipped float greys, which may lie below 0 or above 255; grey() does the rounding and
// clipping.
cv::Mat BModePhantom::clean(int frame) const
{
    const Params &p = m_params;
    const Geometry g = geometry(frame);
    const double ppm = p.pxPerMm;

    // Echo level (dB) along the perpendicular coordinate: tissue, with each interface a smoothed step.
    double nMin = 0, nMax = 0;
    // The perpendicular coordinate is linear in x and y, so its extremes over the picture lie at
    // the corners.
    for (double x : {0.0, double(p.width)})
        for (double y : {0.0, double(p.height)}) {
            const double n = (y - (g.axisIntercept + g.slope * x)) * g.cosTilt;
            nMin = std::min(nMin, n);
            nMax = std::max(nMax, n);
        }
    nMin -= 2;
    nMax += 2;
    const int entries = int((nMax - nMin) * TableSteps) + 2;
    std::vector<float> level(size_t(entries), float(p.tissueDb));
    // The floor keeps the division by sigma below valid when no smoothing is asked for.
    const double sigma = std::max(p.edgeSigmaMm * ppm, 0.05);
    const double nearGap = std::isnan(p.nearGapDb) ? p.tissueDb : p.nearGapDb;
    const double farGap = std::isnan(p.farGapDb) ? p.tissueDb : p.farGapDb;
    const double nearIntima = std::isnan(p.nearIntimaDb) ? p.intimaDb : p.nearIntimaDb;
    const double farMedia = std::isnan(p.farMediaDb) ? p.mediaDb : p.farMediaDb;
    struct Step { double at; double step; };
    // The table starts at the tissue level and each step adds the difference to the next layer,
    // with the adventitia at 0 dB. With the defaults the near side runs -16, -3, -16, 0, -24, -9,
    // -50. The steps add up to zero, so the far end is tissue again; a change to one layer's level
    // must be made in both steps around it.
    std::vector<Step> steps = {
        {g.nearFasciaOut, p.fasciaDb - p.tissueDb}, {g.nearFasciaIn, nearGap - p.fasciaDb},
        {g.nearAdvOut, 0.0 - nearGap},              {g.nearMA, p.mediaDb - 0.0},
        {g.nearIntimaMedia, nearIntima - p.mediaDb}, {g.nearLI, p.lumenDb - nearIntima},
        {g.farLI, p.intimaDb - p.lumenDb},          {g.farIntimaMedia, farMedia - p.intimaDb},
        {g.farMA, 0.0 - farMedia},                  {g.farAdvOut, farGap - 0.0},
        {g.farFasciaIn, p.fasciaDb - farGap},       {g.farFasciaOut, p.tissueDb - p.fasciaDb},
    };
    // Both steps are relative to the gap's level, so the band reads as lumen only where it lies
    // between the fascia and the adventitia.
    if (p.veinMm > 0) {
        steps.push_back({g.veinTop, p.lumenDb - nearGap});
        steps.push_back({g.veinBottom, nearGap - p.lumenDb});
    }
    // An echo in the lumen: a thin band of its level, added to the blood's in power.
    const double echoHalf = p.echoThicknessMm * ppm / 2.0;
    // Powers add, not decibels: -36 dB over blood at -50 dB gives about -35.8 dB, a step of 14.2.
    const double echoStep =
        10.0 * std::log10(std::pow(10.0, p.echoDb / 10.0) + std::pow(10.0, p.lumenDb / 10.0)) - p.lumenDb;
    for (const auto &[mm, at] : {std::pair{p.nearEchoMm, g.nearEcho}, std::pair{p.farEchoMm, g.farEcho}})
        if (mm > 0) {
            steps.push_back({at - echoHalf, echoStep});
            steps.push_back({at + echoHalf, -echoStep});
        }
    for (const auto &s : steps) {
        // The smooth edge is evaluated only within six sigmas; entries before it are left alone
        // and those after it take the full step. An interface before the table's start is clamped
        // to 0 and so still shifts the whole table.
        const int from = std::clamp(int((s.at - 6 * sigma - nMin) * TableSteps), 0, entries);
        const int to = std::clamp(int((s.at + 6 * sigma - nMin) * TableSteps) + 1, 0, entries);
        for (int i = from; i < to; ++i) {
            const double n = nMin + double(i) / TableSteps;
            // This is the normal cumulative curve, so exactly half the step is reached at the
            // interface itself.
            level[size_t(i)] += float(s.step * 0.5 * std::erfc(-(n - s.at) / (sigma * std::sqrt(2.0))));
        }
        for (int i = to; i < entries; ++i)
            level[size_t(i)] += float(s.step);
    }

    const double greyPerDb = 255.0 / p.dynamicRangeDb;
    const double follow = TissueFollowMm * ppm;
    const double streakSigma = 0.1 * ppm;
    const double streakPower = std::pow(10.0, p.streakDb / 10.0);
    const double streakReach = g.radius - 0.3 * ppm;
    // The spell's streak and the echoes of every frame: a point each lies on and its direction.
    struct Streak { double x, y, sinA, cosA, power; };
    std::vector<Streak> streaks;
    if (g.streak)
        streaks.push_back({g.streakX, g.axisIntercept + g.slope * g.streakX + g.streakOffset / g.cosTilt,
                           std::sin(g.streakAngle), std::cos(g.streakAngle), streakPower});
    for (const ObliqueEcho &e : p.obliqueEchoes) {
        const double x = p.width * e.xShare;
        // The echo's angle is relative to the vessel, so the tilt is added: 20 degrees on a vessel
        // tilted by 4 is drawn at 24 to the rows. The spell's streak gets no such addition.
        const double a = (e.angleDeg + p.tiltDeg) * Pi / 180.0;
        streaks.push_back({x, g.axisIntercept + g.slope * x + e.offsetShare * g.radius / g.cosTilt, std::sin(a),
                           std::cos(a), std::pow(10.0, e.db / 10.0)});
    }
    // The blood pattern moves 7 columns to the left per frame and starts over after one tissue
    // width.
    const int flow = (frame * 7) % m_tissueDb.cols;
    // The interpolation also reads the next row and column, so the last usable index is one short
    // of the end.
    const int maxRow = m_tissueDb.rows - 2, maxCol = m_tissueDb.cols - 2;

    cv::Mat out(p.height, p.width, CV_32F);
    for (int y = 0; y < p.height; ++y) {
        float *row = out.ptr<float>(y);
        const float *blood = m_bloodDb.ptr<float>(std::clamp(y + m_margin, 0, m_bloodDb.rows - 1));
        for (int x = 0; x < p.width; ++x) {
            const double n = (y - (g.axisIntercept + g.slope * x)) * g.cosTilt;
            double db = level[size_t(std::clamp(int(std::lround((n - nMin) * TableSteps)), 0, entries - 1))];
            const double depth = std::fabs(n);
            double speckle;
            if (depth < g.radius) {
                speckle = blood[x + m_margin + flow];
                if (depth < streakReach)
                    for (const Streak &s : streaks) {
                        // Sine and cosine form a unit normal, so d is the distance to the streak's
                        // centre line in pixels. Beyond four sigmas the streak adds next to
                        // nothing and is skipped.
                        const double d = (x - s.x) * s.sinA - (y - s.y) * s.cosA;
                        if (std::fabs(d) < 4 * streakSigma)
                            db = 10.0 * std::log10(std::pow(10.0, db / 10.0)
                                                   + s.power * std::exp(-d * d / (2 * streakSigma * streakSigma)));
                    }
            } else {
                // The tissue follows the wall next to it, less the deeper it lies.
                const double shift = (n > 0 ? 1.0 : -1.0) * g.radiusChange * std::exp(-(depth - g.radius) / follow);
                // The field is read at the position minus the movement, which makes the pattern
                // itself move with the drift and the wall. At the peak the far wall has moved 1.5
                // pixels down by default, the near wall as much up.
                const double sx = std::clamp(x - g.driftX + m_margin, 0.0, double(maxCol));
                const double sy = std::clamp(y - g.driftY - shift + m_margin, 0.0, double(maxRow));
                // Bilinear sampling lets the tissue move by fractions of a pixel instead of
                // jumping.
                const int ix = int(sx), iy = int(sy);
                const double fx = sx - ix, fy = sy - iy;
                const float *r0 = m_tissueDb.ptr<float>(iy);
                const float *r1 = m_tissueDb.ptr<float>(iy + 1);
                speckle = (1 - fy) * ((1 - fx) * r0[ix] + fx * r0[ix + 1]) + fy * ((1 - fx) * r1[ix] + fx * r1[ix + 1]);
            }
            // Adding decibels multiplies the speckle by the layer's level. At the default 4.25
            // greys per dB, mean speckle gives 215 in the adventitia, 147 in tissue and 2.5 in the
            // lumen.
            row[x] = float(p.adventitiaGrey + greyPerDb * (db + speckle));
        }
    }
    return out;
}

cv::Mat BModePhantom::grey(int frame) const
{
    const Params &p = m_params;
    const Degradation &d = p.degradation;
    const FrameTruth t = truth(frame);
    if (t.black)
        return cv::Mat(p.height, p.width, CV_8UC1, cv::Scalar(0));
    // Seeding from the phantom's seed and the frame makes the noise independent of which frames
    // were made before. The last bit is set so that the state is never zero.
    cv::RNG rng(splitmix((uint64_t(p.seed) << 32) ^ uint64_t(uint32_t(frame))) | 1u);
    if (!t.vessel) {
        cv::Mat noise(p.height, p.width, CV_8UC1);
        // The upper bound is exclusive, so greys run from 0 to 255.
        rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
        return noise;
    }
    cv::Mat img = clean(frame);
    if (d.gainOffsetGrey != 0.0 || d.depthRampGrey != 0.0)
        for (int y = 0; y < img.rows; ++y) {
            // The lift comes before clipping: a pixel at -40 raised by 20 is still black.
            const float lift = float(d.gainOffsetGrey + d.depthRampGrey * y / std::max(1, img.rows - 1));
            float *row = img.ptr<float>(y);
            for (int x = 0; x < img.cols; ++x)
                row[x] += lift;
        }
    if (d.blurSigma > 0 || d.speckle > 0 || d.gain != 1.0 || d.contrast != 1.0 || d.noise > 0) {
        // The degradations act on the 8-bit picture a scanner would have given.
        cv::Mat eight;
        // The round trip clips before the degradations: a pixel at 300 becomes 255, and gain 0.7
        // then gives 178.5 rather than 210.
        img.convertTo(eight, CV_8U);
        eight.convertTo(img, CV_32F);
    }
    if (d.blurSigma > 0)
        cv::GaussianBlur(img, img, cv::Size(0, 0), d.blurSigma, d.blurSigma, cv::BORDER_REFLECT);
    if (d.speckle > 0) {
        cv::Mat n(img.size(), CV_32F);
        // Speckle draws come before those of the additive noise, so switching speckle on also
        // changes the noise pattern of the same frame.
        rng.fill(n, cv::RNG::NORMAL, 0.0, d.speckle);
        img = img.mul(1.0 + n);
    }
    if (d.gain != 1.0)
        img *= d.gain;
    if (d.contrast != 1.0) {
        // The mean is taken after blur, speckle and gain. With mean 100 and contrast 0.9, grey 200
        // becomes 190.
        const double mean = cv::mean(img)[0];
        img = (img - mean) * d.contrast + mean;
    }
    if (d.noise > 0) {
        cv::Mat n(img.size(), CV_32F);
        rng.fill(n, cv::RNG::NORMAL, 0.0, d.noise);
        img += n;
    }
    cv::Mat out;
    img.convertTo(out, CV_8U); // rounds and saturates
    if (d.overlays.any() || d.limitedLevels || d.jpegQuality > 0)
        out = asDisplayed(out, d);
    return out;
}

cv::Mat BModePhantom::bgra(int frame) const
{
    const cv::Mat g = grey(frame);
    cv::Mat out(g.size(), CV_8UC4);
    const cv::Mat alpha(g.size(), CV_8UC1, cv::Scalar(255));
    const cv::Mat planes[] = {g, g, g, alpha};
    cv::merge(planes, 4, out);
    return out;
}

QImage BModePhantom::image(int frame) const
{
    const cv::Mat m = bgra(frame);
    QImage img(m.cols, m.rows, QImage::Format_RGB32);
    // Copying row by row keeps the result independent of the two images' row strides.
    for (int r = 0; r < m.rows; ++r)
        std::copy_n(m.ptr<uchar>(r), size_t(m.cols) * 4, img.scanLine(r));
    return img;
}

bool BModePhantom::writeMp4(const QString &file, int frames) const
{
    Encoder encoder;
    encoder.setFrameRate(m_params.fps);
    encoder.setQuantizer(2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    // Each frame is passed with its time in milliseconds, 40 apart at 25 fps.
    for (int k = 0; k < frames; ++k)
        encoder.processCvFrame(bgra(k), k * 1000.0 / m_params.fps);
    encoder.stopRecording();
    return encoder.outputComplete() && encoder.encodedFrameCount() == frames && QFile(file).size() > 0;
}

// Takes the middle of each of `count` equal slices: 3 of 300 gives 50, 150 and 250. More indices
// than frames gives repeats, and a count of zero gives an empty list.
std::vector<int> spreadFrames(int count, int frames)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(int((i + 0.5) * frames / count));
    return out;
}

} // namespace phantom
