#pragma once

// The FMD phantom cases of double-line walls, shared by the table test and the table tool
// (fmdtable/): a bright intima line, a dark media (grey 30-70, and -40 dB), the bright adventitia,
// then a dark layer and a fascia band 1.4-1.7 mm beyond each wall; near and far IMT 0.5-1.0 mm, tilt
// 0-10 degrees, 8-30 px/mm, clean and blurred, noisy or speckled; a region holding both walls with
// 0.9-2 mm of tissue beyond each wall's outer line (at its outermost over the clip). A second set
// (realCases) looks like real clips: a small artery, compressed, with a duplex screen's overlays.
//
// Each case is tracked from its first frame by the tracker as it was before any wall check (a frame
// it measures within the tolerance is a frame whose walls are plain) and by the current one.

#include "BModePhantom.h"
#include "FMDDiameterTracker.h"
#include "RealLook.h"
#include "TrackerBeforeChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace fmd_table {

constexpr double Tolerance = 0.1; // mm
constexpr int RoiX = 200;
constexpr int RoiWidth = 240;

// dB below the adventitia of a layer whose mean grey is `grey` in the phantom's scale.
inline double dbOfGrey(double grey)
{
    const phantom::Params p;
    return (grey - p.adventitiaGrey) * p.dynamicRangeDb / 255.0;
}

// The degradations of the table's cases, each at the one strength the table uses.
enum Degraded { Clean, Blur, Noise, Speckle };

struct Case {
    const char* media = "";  // "grey 30", ..., "-40 dB"
    double mediaDb = -40.0;
    double pxPerMm = 12.0;
    double nearImtMm = 0.7;
    double farImtMm = 0.7;
    double gapMm = 1.5;      // dark layer between the adventitia and the fascia band
    double tiltDeg = 0.0;
    double marginMm = 1.2;   // tissue in the region beyond each wall's outer line
    const char* degraded = "clean";
    phantom::Degradation degradation;
    uint32_t seed = 3;
    int frames = 150;
    double lumenMm = 0.0;       // 0: the phantom's 4 mm
    double distensionMm = -1.0; // below 0: the phantom's
    reallook::Look look;        // overlays and compression of a real clip

    std::string name() const
    {
        char text[200];
        std::snprintf(text, sizeof text, "media %s, %g px/mm, IMT %.2f/%.2f, gap %.2f, tilt %g, margin %.2f, %s",
                      media, pxPerMm, nearImtMm, farImtMm, gapMm, tiltDeg, marginMm, degraded);
        std::string out = text;
        if (lumenMm > 0) {
            std::snprintf(text, sizeof text, ", lumen %.1f", lumenMm);
            out += text;
        }
        if (!look.plain())
            out += ", " + look.name();
        return out;
    }

    // The degradation and its name in the case's name.
    void degrade(Degraded d)
    {
        degradation = phantom::Degradation();
        switch (d) {
        case Clean:
            degraded = "clean";
            break;
        case Blur:
            degraded = "blur 1.5 px";
            degradation.blurSigma = 1.5;
            break;
        case Noise:
            degraded = "noise 8";
            degradation.noise = 8.0;
            break;
        case Speckle:
            degraded = "speckle 0.3";
            degradation.speckle = 0.3;
            break;
        }
    }

    phantom::Params params() const
    {
        phantom::Params p;
        p.pxPerMm = pxPerMm;
        p.seed = seed;
        p.tiltDeg = tiltDeg;
        p.mediaDb = mediaDb;
        p.nearImtMm = nearImtMm;
        p.farImtMm = farImtMm;
        p.nearGapDb = p.farGapDb = -34.0;
        p.nearFasciaGapMm = p.farFasciaGapMm = gapMm;
        p.fasciaMm = 0.6;
        p.degradation = degradation;
        if (lumenMm > 0)
            p.diameterMm = lumenMm;
        if (distensionMm >= 0)
            p.distensionMm = distensionMm;
        return p;
    }
};

// The whole table: every media level at every calibration and degradation, the wall sizes, tilt,
// dark layer and margin varied across them so that each value meets every other now and then.
inline std::vector<Case> cases(int frames)
{
    struct Media {
        const char* name;
        double db;
    };
    const Media medias[] = {{"grey 30", dbOfGrey(30)}, {"grey 50", dbOfGrey(50)}, {"grey 70", dbOfGrey(70)}, {"-40 dB", -40.0}};
    const double calibrations[] = {8.0, 12.0, 20.0, 30.0};
    const double imts[] = {0.5, 0.7, 0.85, 1.0};
    const double tilts[] = {0.0, 5.0, 10.0};
    const double gaps[] = {1.4, 1.55, 1.7};
    const double margins[] = {0.9, 1.2, 1.55, 2.0};
    std::vector<Case> out;
    int k = 0;
    for (const Media& m : medias)
        for (const double mm : calibrations)
            for (int d = 0; d < 4; ++d, ++k) {
                Case c;
                c.media = m.name;
                c.mediaDb = m.db;
                c.pxPerMm = mm;
                c.nearImtMm = imts[k % 4];
                c.farImtMm = imts[(k / 4 + k) % 4];
                c.tiltDeg = tilts[k % 3];
                c.gapMm = gaps[(k / 3) % 3];
                c.marginMm = margins[(k / 2) % 4];
                c.seed = uint32_t(3 + k);
                c.frames = frames;
                c.degrade(Degraded(d));
                out.push_back(c);
            }
    return out;
}

// Cases that look like real clips: a small artery (2.2-2.6 mm, as a brachial artery in a duplex
// screen's B-mode image) at 8-13.5 px/mm, with double-line walls or walls of one bright layer; plain, compressed as clips are (JPEG 50-90 with 4:2:0
// chroma, H.264 crf 23-35, MPEG-4 through the project's encoder), with a duplex screen's overlays
// (the Doppler cursor solid or dotted, vertical or steered 20 degrees, the gate marks in the lumen,
// the colour box's outline), and both.
inline std::vector<Case> realCases(int frames)
{
    struct Base {
        const char* media;
        double db, pxPerMm, lumen, nearImt, farImt, tilt, margin;
        Degraded degradation;
    };
    const Base bases[] = {
        // Walls of one bright layer (a media as bright as the intima's edge, -12 dB).
        {"-12 dB", -12.0, 10.0, 2.4, 0.5, 0.5, 0.0, 1.2, Clean},
        {"-12 dB", -12.0, 8.0, 2.2, 0.4, 0.5, 5.0, 0.9, Speckle},
        {"grey 30", dbOfGrey(30), 13.0, 2.6, 0.6, 0.5, 3.0, 1.55, Noise},
        {"grey 70", dbOfGrey(70), 13.5, 2.4, 0.5, 0.5, 2.0, 2.0, Clean},
        {"-40 dB", -40.0, 12.0, 2.4, 0.5, 0.7, 8.0, 1.2, Blur},
        {"-12 dB", -12.0, 10.0, 2.2, 0.5, 0.5, 0.0, 1.55, Speckle},
        {"-12 dB", -12.0, 13.5, 2.4, 0.4, 0.4, 2.0, 1.2, Noise},
    };
    std::vector<reallook::Look> looks;
    looks.emplace_back();
    for (const int q : {50, 70, 90}) {
        reallook::Look l;
        l.jpegQuality = q;
        looks.push_back(l);
    }
    for (const int crf : {23, 29, 35}) {
        reallook::Look l;
        l.h264Crf = crf;
        looks.push_back(l);
    }
    {
        reallook::Look l;
        l.mpeg4Quantizer = 8;
        looks.push_back(l);
    }
    reallook::Duplex cursor;
    cursor.cursor = true;
    reallook::Duplex steered = cursor;
    steered.cursorDeg = 20;
    steered.cursorWidth = 2;
    steered.dotted = true;
    reallook::Duplex gated = cursor;
    gated.cursorDeg = -20;
    gated.dotted = true;
    gated.gates = true;
    reallook::Duplex full = steered;
    full.cursorWidth = 1;
    full.dotted = false;
    full.gates = true;
    full.box = true;
    for (const reallook::Duplex& d : {cursor, steered, gated, full}) {
        reallook::Look l;
        l.duplex = d;
        looks.push_back(l);
    }
    {
        reallook::Look l;
        l.duplex = full;
        l.jpegQuality = 70;
        looks.push_back(l);
        l.jpegQuality = 0;
        l.h264Crf = 29;
        looks.push_back(l);
        l.duplex = gated;
        looks.push_back(l);
    }
    // A gate over nearly the whole lumen, its marks 0.08 lumen inside the walls.
    reallook::Duplex wide = cursor;
    wide.gates = true;
    wide.gateSpan = 0.84;
    {
        reallook::Look l;
        l.duplex = wide;
        looks.push_back(l);
        l.duplex.cursorDeg = 20;
        l.duplex.cursorWidth = 2;
        l.duplex.dotted = true;
        l.duplex.box = true;
        l.jpegQuality = 70;
        looks.push_back(l);
    }
    // The cursor on column 326, which the border search samples (the 11th of its 20) and the wall
    // check reads with its neighbours.
    {
        reallook::Look l;
        l.duplex = cursor;
        l.duplex.cursorWidth = 2;
        l.duplex.cursorAt = 126.0 / RoiWidth;
        looks.push_back(l);
        l.duplex = full;
        l.duplex.cursorAt = 126.0 / RoiWidth;
        l.h264Crf = 29;
        looks.push_back(l);
    }
    std::vector<Case> out;
    int k = 0;
    for (const Base& b : bases)
        for (const reallook::Look& l : looks) {
            Case c;
            c.media = b.media;
            c.mediaDb = b.db;
            c.pxPerMm = b.pxPerMm;
            c.lumenMm = b.lumen;
            c.distensionMm = 0.1;
            c.nearImtMm = b.nearImt;
            c.farImtMm = b.farImt;
            c.tiltDeg = b.tilt;
            c.marginMm = b.margin;
            c.gapMm = 1.55;
            c.seed = uint32_t(101 + (k++ / int(looks.size())));
            c.frames = frames;
            c.degrade(b.degradation);
            c.look = l;
            out.push_back(c);
        }
    return out;
}

struct Counts {
    int frames = 0;
    int oldRight = 0, oldWrong = 0;  // the tracker before any wall check
    int newRight = 0, newWrong = 0;  // the current tracker
    int falseNulls = 0;              // the current tracker gives none where the old one was right
    std::vector<int> falseNullFrames;
    std::vector<int> wrongFrames;    // the current tracker's
    std::vector<int> codes;          // the current tracker's, per frame
    std::vector<float> diameters, oldDiameters, truths;
    std::vector<bool> streaks;      // frames with an echo across the lumen
    std::vector<FMDDiameterTracker::FrameChecks> checks; // the current tracker's, per frame
};

inline const char* refusalName(FMDDiameterTracker::Refusal r)
{
    using R = FMDDiameterTracker::Refusal;
    switch (r) {
    case R::None: return "measured";
    case R::Setup: return "setup";
    case R::SearchNoEcho: return "search: no echo";
    case R::SearchNoWalls: return "search: too few wall pairs";
    case R::LinesLost: return "lines lost";
    case R::NoEchoAtLines: return "no echo at the lines";
    case R::WallsOutside: return "walls outside the region";
    case R::TooFewColumns: return "wall check: too few columns";
    case R::SlopesApart: return "wall check: slopes apart";
    case R::CutsWall: return "cut check";
    }
    return "?";
}

// One line on a frame's checks, for the tools.
inline std::string describe(const FMDDiameterTracker::FrameChecks& k)
{
    char text[240];
    std::snprintf(text, sizeof text, "%s; %s%s%d/%d columns (need %d), slopes %.3f apart%s, lines give %.3f",
                  refusalName(k.refusal), k.searched ? (k.allPairs ? "searched, all pairs, " : "searched, ") : "carried, ",
                  k.searched ? (std::to_string(k.searchWallColumns) + " of " + std::to_string(k.searchPairs) + " pairs as walls, ").c_str() : "",
                  k.wallColumns, fmd::contourPointCount, k.columnsNeeded, double(k.slopeDifference),
                  k.cutTop ? ", top cut" : (k.cutBottom ? ", bottom cut" : ""), double(k.diameterMm));
    return text;
}

inline ROI_int region(const phantom::BModePhantom& ph, const Case& c)
{
    double top = 1e9, bottom = -1e9;
    for (int f = 0; f < c.frames; ++f) {
        const phantom::FrameTruth t = ph.truth(f);
        for (double x : {double(RoiX), double(RoiX + RoiWidth)}) {
            top = std::min(top, t.nearAdventitiaOut.at(x));
            bottom = std::max(bottom, t.farAdventitiaOut.at(x));
        }
    }
    const int y0 = int(std::floor(top - c.marginMm * c.pxPerMm));
    const int y1 = int(std::ceil(bottom + c.marginMm * c.pxPerMm));
    // The tallest region a tracker takes: trimmed evenly (the widest margins at 30 px/mm and 10
    // degrees of tilt).
    const int over = std::max(0, y1 - y0 - fmd::diameterRoiMaxHeight);
    return {RoiX, y0 + (over + 1) / 2, RoiWidth, y1 - y0 - over};
}

template<class Tracker>
void startRun(Tracker& tracker, const Case& c, const ROI_int& roi)
{
    tracker.setDiameterCalibration(float(c.pxPerMm));
    RoiGeometry g;
    g.topLeft = QPointF(roi.x, roi.y);
    g.width = roi.width;
    g.height = roi.height;
    g.centre = g.topLeft + QPointF(g.width / 2, g.height / 2);
    tracker.setDiameterAlgoROI(g);
}

// A real clip's frames (none for a plain case): overlays fixed on the screen where the first
// frame shows the vessel, then compressed as a whole.
inline std::vector<cv::Mat> lookedFrames(const phantom::BModePhantom& ph, const Case& c)
{
    std::vector<cv::Mat> looked;
    if (c.look.plain())
        return looked;
    const phantom::FrameTruth t0 = ph.truth(0);
    reallook::Place place;
    place.pxPerMm = c.pxPerMm;
    place.cursorX = RoiX + c.look.duplex.cursorAt * RoiWidth;
    place.axisRow = 0.5 * (t0.nearLI.at(place.cursorX) + t0.farLI.at(place.cursorX));
    place.lumenPx = t0.lumenMm * c.pxPerMm;
    place.boxLeft = RoiX + 50;
    place.boxRight = RoiX + RoiWidth + 120;
    place.boxTop = t0.nearAdventitiaOut.at(place.cursorX) - c.pxPerMm;
    place.boxBottom = t0.farAdventitiaOut.at(place.cursorX) + c.pxPerMm;
    for (int f = 0; f < c.frames; ++f) {
        looked.push_back(ph.bgra(f));
        reallook::drawOverlays(looked.back(), c.look.duplex, place);
    }
    return reallook::compress(looked, c.look, c.params().fps);
}

// Tracks the case's clip with both trackers from its first frame.
inline Counts run(const Case& c)
{
    const phantom::BModePhantom ph(c.params());
    const ROI_int roi = region(ph, c);
    FMDDiameterTracker current;
    TrackerBeforeChecks before;
    startRun(current, c, roi);
    startRun(before, c, roi);
    const std::vector<cv::Mat> looked = lookedFrames(ph, c);
    Counts n;
    if (!c.look.plain() && int(looked.size()) != c.frames) {
        std::fprintf(stderr, "%s: the clip could not be compressed\n", c.name().c_str());
        return n;
    }
    for (int f = 0; f < c.frames; ++f) {
        const phantom::FrameTruth t = ph.truth(f);
        const cv::Mat frame = looked.empty() ? ph.bgra(f) : looked[size_t(f)];
        const ImageARGB image = cvMatToImageARGB(frame);
        FMDDiameterResults a, b;
        const bool oldMeasured = before.computeDiameter(image, a) == DiameterSuccess;
        const int code = current.computeDiameter(image, b);
        const bool newMeasured = code == DiameterSuccess;
        n.codes.push_back(code);
        n.checks.push_back(current.lastChecks);
        n.diameters.push_back(newMeasured ? b.diameterMm : kNullFloat);
        n.oldDiameters.push_back(oldMeasured ? a.diameterMm : kNullFloat);
        n.truths.push_back(float(t.lumenMm));
        n.streaks.push_back(t.streak);
        if (!t.vessel)
            continue;
        ++n.frames;
        const bool oldRight = oldMeasured && std::fabs(a.diameterMm - t.lumenMm) <= Tolerance;
        n.oldRight += oldRight;
        n.oldWrong += oldMeasured && !oldRight;
        const bool newRight = newMeasured && std::fabs(b.diameterMm - t.lumenMm) <= Tolerance;
        n.newRight += newRight;
        if (newMeasured && !newRight) {
            ++n.newWrong;
            n.wrongFrames.push_back(f);
        }
        if (!newMeasured && oldRight) {
            ++n.falseNulls;
            n.falseNullFrames.push_back(f);
        }
    }
    return n;
}

} // namespace fmd_table
