#pragma once

// The carotid phantom cases the wall detection is judged on, shared by the table test and the table
// tool (walltable/): arteries whose walls look like real ones (a bright intima line, a dark media,
// a bright adventitia; a dark layer and a fascia band beyond the near wall, a vein over it, faint
// echoes in the lumen near the walls), tilted 0-10 degrees, at 8-30 px/mm, clean and degraded;
// regions holding both walls with 0.9 to 3 mm of tissue beyond each, and regions whose top or
// bottom edge runs 0.3 to 0.7 mm into a wall. Some arteries have bright oblique echoes crossing the
// lumen on every frame (echoClips()): a region cutting a wall there must not take an echo for the
// wall's LI and the LI for its MA; their regions also end 0.3 mm short of a wall's MA. Others have
// echoes along the walls in the lumen and walls 1 to 1.5 mm thick (parallelEchoClips()), their
// regions also ending in the lumen, on a wall's LI or up to 1 mm short of it; walls of one bright
// band tilted 6 to 7 degrees (bandClips()) are measured in regions turned with them and not.
// Others have a near wall of two lines over a dark layer and a far wall of one band, whose far IMT
// is never found (DoubleLineOverBand).
//
// "Beyond a wall" counts from the wall's outer line, the outer edge of its adventitia, at its
// outermost position over the clip; "into a wall" from its LI at its mean position.

#include "BModePhantom.h"
#include "CoreFrameResult.h"
#include "OrvellaTypes.h"
#include "PlacementSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace carotid_table {

constexpr double Pi = 3.14159265358979323846;
constexpr double Tolerance = 0.1; // mm, diameter and far IMT

// BrightFascia: the dark layer's case with a fascia as bright as the adventitia; its edge is then
// the near wall's strongest and the near LI rule (the first edge from the lumen reaching 95 % of the
// column's strongest) takes it for the wall. The test holds it only to the core before the checks
// (no frame it had right lost); where the fascia taken lies on the region's border the frame has
// no diameter and keeps the far IMT.
// ParallelEchoes: double-line walls of 1 to 1.5 mm IMT with echoes parallel to them in the lumen,
// at -25 to -15 dB (the near wall's reverberation below its LI, a streak above the far LI; see
// parallelEchoClips()). BrightBand: a wall of one bright band about 1 mm thick, its media as bright
// as its intima (the MA line inside the band cannot be seen), tilted 6 to 7 degrees (bandClips()).
// DoubleLineOverBand: as many arm and neck recordings show them, a near wall of two lines (a faint
// intima, a media as dark as the lumen nearly, a bright adventitia line) with a layer about as dark
// as the lumen beyond it, and a far wall of one bright band (its intima, media and adventitia as
// bright), with tissue below it or, on half the clips, a layer as dark as the lumen: no far IMT is
// ever found.
// ThickWall: walls of 1.4 mm IMT, their regions' edges 0.9 to 1.2 mm beyond each MA line (inside the
// adventitia or just past it), as thickWallClips() varies what lies there (see wallKindName()).
// FasciaOverDarkLayer: as the real clip shows it, a whole near wall of two lines under a layer as
// dark as the lumen 2.8 mm thick, then a bright fascia: a region whose top edge crosses the fascia
// still holds the whole wall. EchoBelowBand: a far wall seen as one bright band 0.8 mm thick, dim
// tissue below it and a tissue echo 2 mm below the band's face (placementClips()).
enum class Anatomy { DoubleLine, DarkLayer, Vein, LumenEchoes, BrightFascia, ParallelEchoes, BrightBand,
                     DoubleLineOverBand, ThickWall, FasciaOverDarkLayer, EchoBelowBand };

inline const char* anatomyName(Anatomy a)
{
    switch (a) {
    case Anatomy::DoubleLine: return "double-line wall";
    case Anatomy::DarkLayer: return "dark layer, fascia";
    case Anatomy::Vein: return "vein over the near wall";
    case Anatomy::LumenEchoes: return "lumen echoes";
    case Anatomy::BrightFascia: return "dark layer, bright fascia";
    case Anatomy::ParallelEchoes: return "echoes along the walls";
    case Anatomy::BrightBand: return "one bright band";
    case Anatomy::DoubleLineOverBand: return "double line over a dark layer, far band";
    case Anatomy::ThickWall: return "thick walls";
    case Anatomy::FasciaOverDarkLayer: return "a fascia over a dark layer over the near wall";
    case Anatomy::EchoBelowBand: return "far band, a tissue echo 2 mm below";
    }
    return "";
}

// The thick walls' kinds: what lies in front of and beyond each wall's MA line.
constexpr int ThickWallKinds = 5;
inline const char* wallKindName(int kind)
{
    switch (kind) {
    case 0: return "adventitia 0.6 mm, tissue";
    case 1: return "bright adventitia 1.2 mm";
    case 2: return "faint near intima";
    case 3: return "thin adventitia, a dark layer beyond the near wall";
    case 4: return "faint near intima, bright adventitia 1.2 mm";
    }
    return "";
}

struct Degraded {
    const char* name;
    phantom::Degradation degradation;
    // As real clips carry them: through H.264 at this rate factor (0: none; the table tool does
    // it, walltable/H264RoundTrip.h), with the scanner's overlays beside the regions (paramsOf).
    int h264Crf = 0;
    bool overlays = false;
};

// The degradations from this index on are those of real clips (the table test leaves them out).
constexpr int FirstRealClip = 8;

inline std::vector<Degraded> degradations(int frames)
{
    std::vector<Degraded> d(8);
    d[0].name = "clean";
    d[1].name = "gain -30 %";
    d[1].degradation.gain = 0.7;
    d[2].name = "contrast -10 %";
    d[2].degradation.contrast = 0.9;
    d[3].name = "blur 1.5 px";
    d[3].degradation.blurSigma = 1.5;
    d[4].name = "speckle 0.3";
    d[4].degradation.speckle = 0.3;
    d[5].name = "noise 8";
    d[5].degradation.noise = 8.0;
    d[6].name = "five black frames";
    d[6].degradation.blackFrames = phantom::spreadFrames(5, frames);
    d[7].name = "five noise frames";
    d[7].degradation.noiseFrames = phantom::spreadFrames(5, frames);
    auto add = [&d](const char* name) -> Degraded& {
        d.push_back(Degraded{name, {}, 0, false});
        return d.back();
    };
    add("jpeg q90").degradation.jpegQuality = 90;
    add("jpeg q70").degradation.jpegQuality = 70;
    add("jpeg q50").degradation.jpegQuality = 50;
    add("h264 crf 23").h264Crf = 23;
    add("h264 crf 35").h264Crf = 35;
    add("lumen grey 15").degradation.gainOffsetGrey = 15;
    {
        Degraded& r = add("lumen 12, ramp 16");
        r.degradation.gainOffsetGrey = 12;
        r.degradation.depthRampGrey = 16;
    }
    add("levels 16-235").degradation.limitedLevels = true;
    add("overlays").overlays = true;
    {
        Degraded& r = add("real: lumen, levels, overlays, jpeg q70");
        r.degradation.gainOffsetGrey = 15;
        r.degradation.limitedLevels = true;
        r.degradation.jpegQuality = 70;
        r.overlays = true;
    }
    {
        Degraded& r = add("real: lumen+ramp, levels, overlays, h264 crf 28");
        r.degradation.gainOffsetGrey = 12;
        r.degradation.depthRampGrey = 16;
        r.degradation.limitedLevels = true;
        r.overlays = true;
        r.h264Crf = 28;
    }
    {
        Degraded& r = add("real: lumen 20, noise 4, jpeg q50");
        r.degradation.gainOffsetGrey = 20;
        r.degradation.noise = 4;
        r.degradation.jpegQuality = 50;
    }
    return d;
}

struct ClipCase {
    Anatomy anatomy = Anatomy::DoubleLine;
    double pxPerMm = 12.0;
    double tiltDeg = 0.0;
    double farImtMm = 0.7;
    int degraded = 0; // index into degradations()
    int frames = 40;
    int obliqueEchoes = 0;  // bright echoes across the lumen on every frame (0 to 2)
    double diameterMm = 0;  // the lumen at end-diastole; 0: 6 mm, 3.5 mm from 25 px/mm on
    // ParallelEchoes: the near wall's reverberation this far below its LI, a streak this far above
    // the far LI (mm; 0: none), both at echoDb.
    double nearEchoMm = 0, farEchoMm = 0, echoDb = -20;
    int wallKind = 0; // ThickWall: what lies about the walls (wallKindName())
    // Multiplicative speckle over the degradation: each pixel times 1 + this n (n normal; 0: none).
    double speckle = 0;

    std::string name() const
    {
        char text[240];
        char extra[96] = "";
        if (anatomy == Anatomy::ParallelEchoes)
            std::snprintf(extra, sizeof extra, ", D %g mm, reverberation %g mm, streak %g mm, %g dB", diameterMm,
                          nearEchoMm, farEchoMm, echoDb);
        else if (anatomy == Anatomy::ThickWall)
            std::snprintf(extra, sizeof extra, ", %s", wallKindName(wallKind));
        else if (obliqueEchoes > 0 || diameterMm > 0)
            std::snprintf(extra, sizeof extra, ", D %g mm, %d oblique echo%s", diameterMm, obliqueEchoes,
                          obliqueEchoes == 1 ? "" : "es");
        std::snprintf(text, sizeof text, "%s%s, %g px/mm, tilt %g, far IMT %.2f, %s", anatomyName(anatomy), extra,
                      pxPerMm, tiltDeg, farImtMm, degradations(frames)[size_t(degraded)].name);
        if (speckle > 0)
            return text + std::string(", speckle x (1 + ") + std::to_string(speckle).substr(0, 3) + " n)";
        return text;
    }
};

inline phantom::Params paramsOf(const ClipCase& c)
{
    phantom::Params p;
    p.pxPerMm = c.pxPerMm;
    p.tiltDeg = c.tiltDeg;
    // A carotid; at 30 px/mm a smaller one, so that a region with 3 mm beyond both walls still
    // fits the 400-pixel limit.
    p.diameterMm = c.diameterMm > 0 ? c.diameterMm : c.pxPerMm >= 25 ? 3.5 : 6.0;
    p.farImtMm = c.farImtMm;
    p.nearImtMm = c.farImtMm; // the near wall checked against the far one expects them alike
    p.mediaDb = -39.0;  // a dark media between two bright lines (grey about 50)
    p.streakShare = 0.0;
    p.driftYMm = 0.0;   // the margins stay what they say; the heart cycle still moves the walls
    p.seed = uint32_t(1000 + int(c.anatomy) * 97 + int(c.pxPerMm * 10) + int(c.tiltDeg) * 7
                      + int(c.farImtMm * 100) + c.degraded * 13 + c.obliqueEchoes * 31);
    // Echoes crossing the lumen through the region (10 mm wide about the middle column): the first
    // from the near wall on the left to the far wall on the right, the second the other way, 3 mm
    // to the right, steeper.
    if (c.obliqueEchoes >= 1)
        p.obliqueEchoes.push_back({0.5, 0.0, 25.0, -22.0});
    if (c.obliqueEchoes >= 2)
        p.obliqueEchoes.push_back({0.5 + 3.0 * c.pxPerMm / p.width, 0.2, -35.0, -22.0});
    p.height = 480;
    switch (c.anatomy) {
    case Anatomy::DoubleLine:
        break;
    case Anatomy::DarkLayer:
    case Anatomy::BrightFascia:
        // A faint near intima, a thin bright adventitia line, a layer about as dark as the lumen,
        // then the fascia 1.4 to 1.7 mm beyond the wall.
        p.nearIntimaDb = -30.0;
        p.adventitiaMm = 0.35;
        p.nearGapDb = -46.0;
        p.nearFasciaGapMm = 1.4 + 0.1 * (int(c.pxPerMm + c.tiltDeg) % 4);
        p.fasciaDb = c.anatomy == Anatomy::BrightFascia ? -3.0 : -14.0;
        p.fasciaMm = 0.6;
        break;
    case Anatomy::Vein:
        p.veinMm = 1.5;
        p.veinGapMm = 0.1;
        p.nearFasciaGapMm = 2.0;
        break;
    case Anatomy::LumenEchoes:
        p.nearEchoMm = 0.9;
        p.farEchoMm = 0.9;
        break;
    case Anatomy::ParallelEchoes:
        p.nearEchoMm = c.nearEchoMm;
        p.farEchoMm = c.farEchoMm;
        p.echoDb = c.echoDb;
        p.seed += uint32_t(c.nearEchoMm * 50 + c.farEchoMm * 70 - c.echoDb);
        break;
    case Anatomy::BrightBand:
        // Intima and media as bright as each other, 3 dB under the adventitia: one band of the
        // intima-media and the adventitia, its only edge the band's lumen side.
        p.intimaDb = -3.0;
        p.mediaDb = -3.0;
        p.adventitiaMm = 1.0 - c.farImtMm;
        break;
    case Anatomy::DoubleLineOverBand:
        // The near adventitia a thin bright line 0.6 mm beyond a faint intima, a layer about as
        // dark as the lumen 0.7 to 2.5 mm thick beyond it, then faint tissue; the far band its
        // intima-media and adventitia, all as bright, its face 0.1 mm short of the MA line the
        // diameter is measured to (the table's truth).
        p.nearImtMm = 0.6;
        p.farImtMm = 0.1;
        p.nearIntimaDb = -30.0;
        p.adventitiaMm = 0.35;
        p.nearGapDb = -46.0;
        p.nearFasciaGapMm = 0.7 + 0.3 * (int(c.pxPerMm + c.tiltDeg) % 7);
        p.fasciaDb = -22.0;
        p.fasciaMm = 1.0;
        p.intimaDb = 0.0;
        p.farMediaDb = 0.0;
        if (int(c.pxPerMm + c.tiltDeg + c.degraded) % 2)
            p.farGapDb = -46.0;
        break;
    case Anatomy::ThickWall:
        p.nearImtMm = p.farImtMm = 1.4;
        p.seed += uint32_t(c.wallKind * 211);
        if (c.wallKind == 1 || c.wallKind == 4) {
            p.adventitiaMm = 1.2;
            p.mediaDb = -30.0;
        }
        if (c.wallKind == 2 || c.wallKind == 4)
            p.nearIntimaDb = -30.0;
        if (c.wallKind == 3) {
            p.adventitiaMm = 0.35;
            p.nearGapDb = -46.0;
            p.nearFasciaGapMm = 1.5;
        }
        break;
    case Anatomy::FasciaOverDarkLayer:
        // A faint near intima, a dark media, a bright adventitia line 0.35 mm thick; beyond it a
        // layer as dark as the lumen 2.8 mm thick, then a fascia 0.6 mm thick as bright as the
        // adventitia nearly. Below the far wall plain tissue, its fascia out of every region.
        p.nearImtMm = 0.6;
        p.nearIntimaDb = -30.0;
        p.adventitiaMm = 0.35;
        p.nearGapDb = -46.0;
        p.nearFasciaGapMm = 2.8;
        p.fasciaDb = -4.0;
        p.fasciaMm = 0.6;
        p.farFasciaGapMm = 8.0;
        break;
    case Anatomy::EchoBelowBand:
        // As DoubleLineOverBand, its far band's layers all as bright, 0.8 mm thick as the clip's;
        // dim tissue below it (-34 dB, as all tissue here) and an echo 0.3 mm thick at -22 dB
        // whose face lies 2 mm below the band's.
        p.nearImtMm = 0.6;
        p.farImtMm = 0.1;
        p.nearIntimaDb = -30.0;
        p.adventitiaMm = 0.7;
        p.nearGapDb = -46.0;
        p.nearFasciaGapMm = 1.5;
        p.intimaDb = 0.0;
        p.farMediaDb = 0.0;
        p.farGapDb = -34.0;
        p.farFasciaGapMm = 1.2;
        p.fasciaDb = -22.0;
        p.fasciaMm = 0.3;
        p.tissueDb = -34.0;
        break;
    }
    const Degraded degraded = degradations(c.frames)[size_t(c.degraded)];
    p.degradation = degraded.degradation;
    if (c.speckle > 0)
        p.degradation.speckle = c.speckle;
    if (degraded.overlays) {
        // The regions are 10 mm wide about the middle column: the depth scale's ticks end 2 px left
        // of them, the focus marker points at the far wall 2 px right of them, the text runs
        // along the top of the picture.
        phantom::Overlays& o = p.degradation.overlays;
        o.scaleX = int(p.width / 2.0 - 5.0 * c.pxPerMm) - 2;
        o.tickStepPx = 5.0 * c.pxPerMm;
        o.focusX = int(p.width / 2.0 + 5.0 * c.pxPerMm) + 2;
        o.focusRow = int(p.centreY + (p.diameterMm / 2 + p.farImtMm) * c.pxPerMm);
        o.textX = 10;
        o.textRow = 20;
    }
    return p;
}

// A region: its top and bottom edges beyond the near and far walls' outer lines (mm), or, for a
// cut, the edge that runs into a wall (mm from that wall's LI; with shortOfMa, mm short of its MA)
// and the other edge beyond its wall.
struct RegionSpec {
    std::string name;
    double topMm = 0, bottomMm = 0;
    bool cutsNear = false, cutsFar = false;
    bool shortOfMa = false;
    // Holding both walls: the edges beyond the walls' MA lines rather than their outer lines.
    bool beyondMa = false;
    // Turned with the walls (else its edges run along the image rows, the room beyond a wall
    // counted where the wall comes nearest to them).
    bool turned = true;
    bool cut() const { return cutsNear || cutsFar; }
};

// The regions of every clip; those of the clips with oblique echoes follow with two more.
inline std::vector<RegionSpec> regionSpecs(const ClipCase& clip = ClipCase())
{
    std::vector<RegionSpec> specs;
    for (double mm : {0.9, 1.2, 1.55, 2.0, 3.0}) {
        char text[40];
        std::snprintf(text, sizeof text, "%.2g mm beyond", mm);
        specs.push_back({text, mm, mm, false, false});
    }
    if (clip.anatomy == Anatomy::ThickWall)
        for (double mm : {0.9, 1.2}) {
            char text[40];
            std::snprintf(text, sizeof text, "%.2g mm beyond MA", mm);
            RegionSpec r{text, mm, mm, false, false};
            r.beyondMa = true;
            specs.push_back(r);
        }
    for (double mm : {0.3, 0.5, 0.7}) {
        char text[40];
        std::snprintf(text, sizeof text, "top %.1f mm into", mm);
        specs.push_back({text, mm, 1.2, true, false});
        std::snprintf(text, sizeof text, "bottom %.1f mm into", mm);
        specs.push_back({text, 1.2, mm, false, true});
    }
    if (clip.obliqueEchoes > 0 || clip.anatomy == Anatomy::ParallelEchoes) {
        specs.push_back({"top 0.3 mm short of MA", 0.3, 1.2, true, false, true});
        specs.push_back({"bottom 0.3 mm short of MA", 1.2, 0.3, false, true, true});
    }
    if (clip.anatomy == Anatomy::ParallelEchoes) {
        // Edges in the lumen, the wall left out: on its LI, 0.5 and 1 mm short of it.
        for (double mm : {0.0, 0.5, 1.0}) {
            char text[40];
            std::snprintf(text, sizeof text, mm > 0 ? "top %.1f mm short of LI" : "top on the LI", mm);
            specs.push_back({text, -mm, 1.2, true, false});
            std::snprintf(text, sizeof text, mm > 0 ? "bottom %.1f mm short of LI" : "bottom on the LI", mm);
            specs.push_back({text, 1.2, -mm, false, true});
        }
        // 3 mm beyond both walls of 1.5 mm IMT leaves the region size at 30 px/mm.
        if (clip.pxPerMm >= 25)
            specs.erase(std::remove_if(specs.begin(), specs.end(),
                                       [](const RegionSpec& r) { return !r.cut() && r.topMm > 2.5; }),
                        specs.end());
    }
    return specs;
}

// Arteries with echoes parallel to the walls in the lumen, as many carotid images show them: the
// near wall's reverberation 0.5 to 1.5 mm below its LI, streaks 0.5 to 1.5 mm above the far LI, one
// or both, at -25 to -15 dB; double-line walls of 1 to 1.5 mm IMT, tilted 0 to 5 degrees, at 8,
// 13.5, 20 and 30 px/mm; a lumen of 5 mm (3.5 mm at 30 px/mm). Every arrangement at every px/mm
// for the table tool; with `fewer` one arrangement at each (the test).
inline std::vector<ClipCase> parallelEchoClips(int frames, bool fewer = false)
{
    const struct {
        double nearMm, farMm, db, imtMm, tiltDeg;
    } kinds[] = {{0.9, 0.0, -20.0, 1.0, 0.0},  {0.0, 1.1, -20.0, 1.25, 3.0}, {0.5, 1.5, -15.0, 1.5, 5.0},
                 {1.5, 0.5, -25.0, 1.0, 2.0},  {1.2, 0.8, -18.0, 1.4, 4.0},  {0.0, 0.6, -15.0, 1.1, 1.0},
                 {0.7, 0.0, -15.0, 1.3, 5.0},  {1.0, 1.2, -22.0, 1.5, 0.0}};
    std::vector<ClipCase> clips;
    int n = 0;
    for (double ppm : {8.0, 13.5, 20.0, 30.0})
        for (const auto& k : kinds) {
            const int kind = n % 8, view = n / 8;
            ++n;
            if (fewer && (kind + view) % 8 != 1)
                continue;
            ClipCase c;
            c.anatomy = Anatomy::ParallelEchoes;
            c.pxPerMm = ppm;
            c.tiltDeg = k.tiltDeg;
            c.farImtMm = k.imtMm;
            c.nearEchoMm = k.nearMm;
            c.farEchoMm = k.farMm;
            c.echoDb = k.db;
            c.diameterMm = ppm >= 25 ? 3.5 : 5.0;
            c.frames = frames;
            clips.push_back(c);
        }
    return clips;
}

// The arteries with oblique echoes across the lumen, and a steep one without: double-line walls,
// far IMT 0.7 mm, a lumen of 5 mm (3.5 mm at 30 px/mm, so that 3 mm beyond both walls fits).
inline std::vector<ClipCase> echoClips(int frames)
{
    const struct {
        double pxPerMm, tiltDeg;
        int echoes;
    } views[] = {{20.0, 5.0, 2}, {13.5, 0.0, 1}, {13.5, 5.0, 2}, {20.0, 3.0, 1}, {30.0, 5.0, 2}, {20.0, 12.0, 0}};
    std::vector<ClipCase> clips;
    for (const auto& v : views) {
        ClipCase c;
        c.pxPerMm = v.pxPerMm;
        c.tiltDeg = v.tiltDeg;
        c.farImtMm = 0.7;
        c.obliqueEchoes = v.echoes;
        c.diameterMm = v.pxPerMm >= 25 ? 3.5 : 5.0;
        c.frames = frames;
        clips.push_back(c);
    }
    return clips;
}

// Arteries whose walls are one bright band about 1 mm thick (the intima-media as bright as the
// adventitia), descending 6 to 7 degrees to the right, at 13.5 px/mm as in many real clips, and at
// 8 and 20 px/mm.
inline std::vector<ClipCase> bandClips(int frames)
{
    std::vector<ClipCase> clips;
    for (const auto& v : {std::pair{13.5, 6.0}, std::pair{13.5, 7.0}, std::pair{8.0, 6.5}, std::pair{20.0, 6.5}}) {
        ClipCase c;
        c.anatomy = Anatomy::BrightBand;
        c.pxPerMm = v.first;
        c.tiltDeg = v.second;
        c.farImtMm = 0.5;
        c.diameterMm = 6.0;
        c.frames = frames;
        clips.push_back(c);
    }
    return clips;
}

// Walls of 1.4 mm IMT at 8 and 13.5 px/mm, level and tilted 5 degrees, of every kind.
inline std::vector<ClipCase> thickWallClips(int frames)
{
    std::vector<ClipCase> clips;
    for (double ppm : {8.0, 13.5})
        for (double tilt : {0.0, 5.0})
            for (int kind = 0; kind < ThickWallKinds; ++kind) {
                ClipCase c;
                c.anatomy = Anatomy::ThickWall;
                c.pxPerMm = ppm;
                c.tiltDeg = tilt;
                c.farImtMm = 1.4;
                c.wallKind = kind;
                c.frames = frames;
                clips.push_back(c);
            }
    return clips;
}

// Signed distance (px, positive downwards across the walls) of a line from the point (x, y).
inline double across(const phantom::WallLine& line, double x, double y, double cosTilt)
{
    return (line.at(x) - y) * cosTilt;
}

// Where `spec`'s edges lie across the walls: rows (px, positive downwards across the walls) from
// the point (x, y0) on the image's middle column, midway between the LI lines of the first frame.
struct RegionAcross {
    double x = 0, y0 = 0, cosTilt = 1, tilt = 0;
    double top = 0, bottom = 0;
};

inline RegionAcross regionAcross(const phantom::BModePhantom& ph, const RegionSpec& spec, int frames)
{
    const phantom::Params& p = ph.params();
    const phantom::FrameTruth first = ph.truth(0);
    RegionAcross g;
    g.tilt = first.tiltDeg * Pi / 180.0;
    g.cosTilt = std::cos(g.tilt);
    g.x = p.width / 2.0;
    g.y0 = (first.nearLI.at(g.x) + first.farLI.at(g.x)) / 2.0;
    double nearOut = 1e9, farOut = -1e9, nearLI = 0, farLI = 0, nearMA = 0, farMA = 0;
    for (int f = 0; f < frames; ++f) {
        const phantom::FrameTruth t = ph.truth(f);
        nearOut = std::min(nearOut, across(spec.beyondMa ? t.nearMA : t.nearAdventitiaOut, g.x, g.y0, g.cosTilt));
        farOut = std::max(farOut, across(spec.beyondMa ? t.farMA : t.farAdventitiaOut, g.x, g.y0, g.cosTilt));
        nearLI += across(t.nearLI, g.x, g.y0, g.cosTilt) / frames;
        farLI += across(t.farLI, g.x, g.y0, g.cosTilt) / frames;
        nearMA += across(t.nearMA, g.x, g.y0, g.cosTilt) / frames;
        farMA += across(t.farMA, g.x, g.y0, g.cosTilt) / frames;
    }
    const double ppm = p.pxPerMm;
    g.top = spec.cutsNear ? (spec.shortOfMa ? nearMA + spec.topMm * ppm : nearLI - spec.topMm * ppm)
                          : nearOut - spec.topMm * ppm;
    g.bottom = spec.cutsFar ? (spec.shortOfMa ? farMA - spec.bottomMm * ppm : farLI + spec.bottomMm * ppm)
                            : farOut + spec.bottomMm * ppm;
    return g;
}

// The region of `spec` on the phantom's clip, rotated with the walls, centred on the image's
// middle column, 10 mm wide. A region not turned holds both walls (no cut) with its edges along
// the image rows, `topMm` and `bottomMm` beyond the walls' outer lines where these come nearest.
inline RoiValues roiOf(const phantom::BModePhantom& ph, const RegionSpec& spec, int frames)
{
    if (!spec.turned) {
        const double w = 10.0 * ph.params().pxPerMm, x0 = ph.params().width / 2.0 - w / 2;
        double top = 1e9, bottom = -1e9;
        for (int f = 0; f < frames; ++f) {
            const phantom::FrameTruth t = ph.truth(f);
            for (double x : {x0, x0 + w}) {
                top = std::min(top, t.nearAdventitiaOut.at(x));
                bottom = std::max(bottom, t.farAdventitiaOut.at(x));
            }
        }
        top -= spec.topMm * ph.params().pxPerMm;
        bottom += spec.bottomMm * ph.params().pxPerMm;
        return RoiValues{x0, top, w, bottom - top, 0.0};
    }
    const RegionAcross g = regionAcross(ph, spec, frames);
    const double mid = (g.top + g.bottom) / 2.0;
    const double cx = g.x - mid * std::sin(g.tilt);
    const double cy = g.y0 + mid * g.cosTilt;
    const double w = 10.0 * ph.params().pxPerMm, h = g.bottom - g.top;
    return RoiValues{cx - w / 2, cy - h / 2, w, h, ph.truth(0).tiltDeg};
}

// A region whose edge runs into a wall from its LI by as little as the intima-media thickness
// ends in that wall's adventitia, beyond its MA line, on the frames where the heart cycle draws
// the wall inwards: the MA to MA diameter then lies inside the region, and such a frame may be
// measured like one of a region holding both walls.
inline bool edgePastMa(const RegionAcross& g, const RegionSpec& spec, const phantom::FrameTruth& t)
{
    if (spec.cutsFar)
        return g.bottom >= across(t.farMA, g.x, g.y0, g.cosTilt);
    if (spec.cutsNear)
        return g.top <= across(t.nearMA, g.x, g.y0, g.cosTilt);
    return false;
}

// What one core made of one region over a clip.
struct Tally {
    int frames = 0;     // frames with a vessel
    int kept = 0;       // a diameter within the tolerance
    int wrong = 0;      // a diameter beyond it
    int refused = 0;    // "the region cuts a wall"
    int missing = 0;    // no diameter, not refused
    int imtKept = 0, imtWrong = 0, imtMissing = 0;
    int blankMeasured = 0; // black or noise frames with a diameter or an IMT
    int pastMa = 0;     // frames of a cut region whose edge lies past the MA line (edgePastMa)
    int pastMaKept = 0; // of them, frames with a diameter within the tolerance
    int pastMaWrong = 0; // and beyond it
    // Frames of a cut region with a diameter where its edge runs through the wall.
    int throughWall() const { return kept + wrong - pastMaKept - pastMaWrong; }
    double worst = 0;   // largest diameter error, mm
    double worstImt = 0;
};


inline void count(Tally& t, const FrameResult& r, const phantom::FrameTruth& truth, bool pastMa = false)
{
    if (!truth.vessel) {
        t.blankMeasured += r.diameter || r.imt;
        return;
    }
    ++t.frames;
    if (r.refused) {
        ++t.refused;
    } else if (r.diameter) {
        const double error = std::fabs(r.diameterMm - truth.maToMaMm);
        t.worst = std::max(t.worst, error);
        ++(error <= Tolerance ? t.kept : t.wrong);
        t.pastMaKept += pastMa && error <= Tolerance;
        t.pastMaWrong += pastMa && error > Tolerance;
    } else {
        ++t.missing;
    }
    t.pastMa += pastMa;
    if (r.imt) {
        const double error = std::fabs(r.imtMm - truth.farImtMm);
        t.worstImt = std::max(t.worstImt, error);
        ++(error <= Tolerance ? t.imtKept : t.imtWrong);
    } else {
        ++t.imtMissing;
    }
}

// What the real clip's placement sweep showed (PlacementSweep.h), on arteries with a known answer:
// the near wall whole under a dark layer and a fascia, and the far wall one band with a tissue echo
// 2 mm below its face; level and tilted 5 degrees, at the clip's 13.5 px/mm, clean and under
// multiplicative speckle (each pixel times 1 + 0.5 n).
inline std::vector<ClipCase> placementClips(int frames)
{
    std::vector<ClipCase> clips;
    for (Anatomy anatomy : {Anatomy::FasciaOverDarkLayer, Anatomy::EchoBelowBand})
        for (double tilt : {0.0, 5.0})
            for (double speckle : {0.0, 0.5}) {
                ClipCase c;
                c.anatomy = anatomy;
                c.pxPerMm = 13.5;
                c.tiltDeg = tilt;
                c.farImtMm = anatomy == Anatomy::EchoBelowBand ? 0.1 : 0.7;
                c.frames = frames;
                c.speckle = speckle;
                clips.push_back(c);
            }
    return clips;
}

// A region of the phantom's placement sweep: turned with the walls, 10 mm wide about the middle
// column, its edges `top` and `bottom` px across the walls (RegionAcross), classed by what it holds.
struct PhantomPlacement {
    std::string family, name;
    RoiValues roi;
    placement_sweep::Placed placed;
};

// The walls across (px from the point midway between the LIs on the middle column of the first
// frame, positive downwards): each wall's outer line where it comes nearest the region's edge over
// the clip, its LI where it lies on average.
inline placement_sweep::WallRows wallsAcross(const phantom::BModePhantom& ph, int frames, RegionAcross& g)
{
    g = regionAcross(ph, RegionSpec{"", 0, 0, false, false}, frames);
    placement_sweep::WallRows w{1e9, 0, 0, -1e9};
    for (int f = 0; f < frames; ++f) {
        const phantom::FrameTruth t = ph.truth(f);
        w.nearOut = std::min(w.nearOut, across(t.nearAdventitiaOut, g.x, g.y0, g.cosTilt));
        w.farOut = std::max(w.farOut, across(t.farAdventitiaOut, g.x, g.y0, g.cosTilt));
        w.nearLI += across(t.nearLI, g.x, g.y0, g.cosTilt) / frames;
        w.farLI += across(t.farLI, g.x, g.y0, g.cosTilt) / frames;
    }
    return w;
}

inline std::vector<PhantomPlacement> phantomPlacements(const phantom::BModePhantom& ph, const ClipCase& clip)
{
    RegionAcross g;
    const placement_sweep::WallRows w = wallsAcross(ph, clip.frames, g);
    const double ppm = clip.pxPerMm;
    std::vector<PhantomPlacement> out;
    const auto add = [&](const std::string& family, double top, double bottom) {
        if (bottom - top < 30 || bottom - top > 400)
            return;
        const double mid = (top + bottom) / 2.0;
        const double cx = g.x - mid * std::sin(g.tilt), cy = g.y0 + mid * g.cosTilt;
        const double width = 10.0 * ppm, h = bottom - top;
        char name[120];
        std::snprintf(name, sizeof name, "top %+.2f bottom %+.2f mm", (w.nearOut - top) / ppm, (bottom - w.farOut) / ppm);
        out.push_back(PhantomPlacement{family, name, RoiValues{cx - width / 2, cy - h / 2, width, h, ph.truth(0).tiltDeg},
                                       placement_sweep::placeAlong(w, top, bottom, ppm)});
    };
    // Tops and bottoms from 1 to 5 mm beyond their wall, the other edge 2 mm beyond its own.
    for (double mm = 1.0; mm <= 5.0 + 1e-9; mm += 0.5) {
        add("tops", w.nearOut - mm * ppm, w.farOut + 2.0 * ppm);
        add("bottoms", w.nearOut - 2.0 * ppm, w.farOut + mm * ppm);
    }
    // The top edge through the fascia over the dark layer.
    if (clip.anatomy == Anatomy::FasciaOverDarkLayer) {
        const phantom::FrameTruth t = ph.truth(0);
        const double in = across(t.nearFasciaIn, g.x, g.y0, g.cosTilt), outer = across(t.nearFasciaOut, g.x, g.y0, g.cosTilt);
        for (double share : {0.0, 0.25, 0.5, 0.75, 1.0})
            add("fascia", in + share * (outer - in), w.farOut + 2.0 * ppm);
    }
    // Regions 7.4 and 4.4 mm tall slid across the artery 0.5 mm at a time, from tissue above it to
    // tissue below.
    for (double h : {100.0, 60.0}) {
        char family[40];
        std::snprintf(family, sizeof family, "slide %.0f px", h);
        for (double top = w.nearOut - h - 1.0 * ppm; top <= w.farOut + 1.0 * ppm; top += 0.5 * ppm)
            add(family, top, top + h);
    }
    return out;
}

} // namespace carotid_table
