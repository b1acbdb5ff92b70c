// The carotid phantom table (CarotidPhantomTable.h) run with two wall detections side by side:
// (a) the core as it was before any wall check, (c) the plug-in's own. Prints, per clip and region, each core's
// frames kept / refused / wrong / missing (diameter MA to MA, and the far IMT, within 0.1 mm of the
// truth), then every case where (c) measures fewer frames than (a) or moves its values, and every
// value (a) gives and (c) does not by the check of (c) that took it (the far wall refused as cut, a
// wall under the contrast floor, a near wall on the border), per degradation, (a)'s value right or
// wrong.
//
//   carotid_wall_table [--quick] [--real] [--echoes] [--parallel] [--band] [--frames N] [--threads N]
//                      [--anatomy N] [--classify] [--threshold N] [--show FOLDER] [--dump FILE]
//                      [--only NAME]
//
// --quick: the clean clips only; --real: only the clips as real ones carry them (compression,
// levels, time gain, overlays); --echoes: only the arteries with oblique echoes across the lumen
// (echoClips(), otherwise run after the others in every degradation); --parallel: only the arteries
// with echoes along the walls (parallelEchoClips()); --band: the walls of one bright band
// (bandMargins() below, nothing else); --show: the first frame of
// each clip with its regions, as a PNG; --dump: every frame's results of (c), one line each, to
// compare two builds of the plug-in's core (then (a)'s results, and the codes (c)'s wall searches
// ended with); --only: the one clip of that name. --anatomy: one kind of artery (0 to 4, 7, or 8: the thick walls) only; --classify: why each
// region holding both walls misses "a diameter on 99 % of the frames within 0.1 mm of the truth, the
// far IMT too" (below); --threshold: both cores with the first-edge ratios of that sensitivity (1 to
// 100) instead of those of a fresh start. Not a test: it takes minutes.
//
// Classes of a frame that (c) does not measure right: "ours", (c) loses a value (a) has right (a
// wall check of (c) refused the frame or gave up a wall); otherwise (a) misses it too, and then
// "grid" where every line the missing value is made of lies within a pixel of the truth (whole
// pixel points: at 8 px/mm two lines half a pixel off each way miss 0.1 mm), else "search", the
// wall search itself took another edge (named by the line furthest off).
//
// Cut regions: a frame whose cut edge lies past the MA line (edgePastMa) is not through the wall as
// the diameter goes (MA to MA); a right diameter there is counted apart, as right.

#include "CarotidPhantomTable.h"
#include "CarotidWallDetection.h"
#include "CodecRoundTrip.h"
#include "WallsBeforeChecks.h"

#include <QImage>
#include <QString>

#include <opencv2/imgproc.hpp>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace carotid_table;

namespace {

std::string showFolder; // --show: the first frame of every clip as a PNG in this folder
int threshold = 0;      // --threshold: the sensitivity both cores measure with (0: a fresh start's ratios)
bool dumping = false;   // --dump: every frame's results of (c) kept for the file

constexpr double MovedBy = 0.005; // mm: a value that moved

struct Comparison {
    int lost = 0;      // frames (a) measured and (c) did not
    int lostKept = 0;  // of them, frames (a) measured within the tolerance
    int gained = 0;    // frames (c) measured and (a) did not
    int lostImt = 0;   // frames (a) measured the far IMT on and (c) did not
    // Why (c) lost the frames (a) measured right: refused, far wall not found or unplausible,
    // near wall not found (of them, on the region's border).
    int lostRefused = 0, lostFar = 0, lostNear = 0, lostNearOnBorder = 0;
    // Every frame (a) has a diameter or far IMT on and (c) has not, by the rule of (c) that took
    // it: [0] (a)'s value was right, [1] wrong.
    std::map<std::string, std::array<int, 2>> lostByRule;
    int moved = 0;     // frames both measured with a diameter or IMT more than MovedBy apart
    int pastMaUnlikeA = 0; // cut regions, edge past the MA line: (c)'s diameter not (a)'s
    double largest = 0;
};

enum MissClass { Ours, Search, Grid, MissClasses };
const char* const MissClassName[MissClasses] = {"ours", "search", "grid"};

struct RegionOutcome {
    Tally a, c;
    Comparison cVsA;
    int missed[MissClasses] = {}; // frames (c) does not measure right, by class
    std::map<std::string, int> causes; // "class: cause" -> frames
};

struct ClipOutcome {
    ClipCase clip;
    std::vector<RegionOutcome> regions;
    bool skipped = false; // a region beyond the image or the region size limits
    std::string dump;     // --dump: one line per region and frame
};

void compare(Comparison& cmp, const FrameResult& a, const FrameResult& c, double truthMm)
{
    cmp.lost += a.diameter && !c.diameter;
    cmp.lostKept += a.diameter && !c.diameter && std::fabs(a.diameterMm - truthMm) <= Tolerance;
    cmp.gained += c.diameter && !a.diameter;
    double moved = 0;
    if (a.diameter && c.diameter)
        moved = std::max(moved, std::fabs(a.diameterMm - c.diameterMm));
    if (a.imt && c.imt)
        moved = std::max(moved, std::fabs(a.imtMm - c.imtMm));
    cmp.lostImt += a.imt && !c.imt;
    if (moved > MovedBy) {
        ++cmp.moved;
        cmp.largest = std::max(cmp.largest, moved);
    }
}

// The line's row at column x against the truth's, across the walls (px, positive downwards).
double lineError(float intercept, float slope, const phantom::WallLine& truth, double x, double cosTilt)
{
    return (double(intercept) + double(slope) * x - truth.at(x)) * cosTilt;
}

// Why (c) misses the frame; (a) has just measured it (its wall searches are run again for their
// lines).
void classify(RegionOutcome& o, walls_before_checks::CarotidWallDetection& a, const CarotidWallDetection& c,
              const ImageARGB& image, const FrameResult& ra, const FrameResult& rc,
              const phantom::FrameTruth& t, const RegionAcross& g)
{
    auto right = [](bool has, double value, double truth) { return has && std::fabs(value - truth) <= Tolerance; };
    const bool dA = right(ra.diameter, ra.diameterMm, t.maToMaMm), dC = right(rc.diameter, rc.diameterMm, t.maToMaMm);
    const bool iA = right(ra.imt, ra.imtMm, t.farImtMm), iC = right(rc.imt, rc.imtMm, t.farImtMm);
    if (dC && iC)
        return;
    std::vector<std::pair<MissClass, std::string>> why;
    // A value (c) loses that (a) has right on a frame (a) misses all the same (by its other
    // value) is only noted: the frame's class is (a)'s.
    auto ours = [&](const char* what) {
        std::string cause = rc.refused ? "refused as cutting a wall"
                            : c.lastFarWall > AlgoWallOnlyMA ? "far wall given up"
                            : c.lastNearWall == AlgoWallOnBorder ? "near wall on the border"
                            : c.lastNearWall > AlgoWallOnlyMA ? "near wall given up" : "value moved";
        const bool frameRightByA = dA && iA;
        why.push_back({frameRightByA ? Ours : MissClasses,
                       std::string(what) + ": " + cause + (frameRightByA ? "" : " (the frame misses by (a) too)")});
    };
    IMTOutParams fo, no;
    const AlgoWallError fd = a.algoImtProcessFar(image, fo);
    const AlgoWallError nd = fd <= AlgoWallOnlyMA ? a.algoImtProcessNear(image, no) : AlgoWallNotFound;
    const double x = g.x, cosT = g.cosTilt;
    const double onePixel = 1.0;
    // (a)'s misses, named.
    if (!dA) {
        if (!ra.diameter) {
            why.push_back({Search, fd > AlgoWallOnlyMA   ? "diameter: far wall not found"
                                   : nd > AlgoWallOnlyMA ? "diameter: near wall not found"
                                                         : "diameter: the MA lines do not meet"});
        } else {
            const double eN = lineError(no.lineMAIntercept, no.lineMASlope, t.nearMA, x, cosT);
            const double eF = lineError(fo.lineMAIntercept, fo.lineMASlope, t.farMA, x, cosT);
            if (std::max(std::fabs(eN), std::fabs(eF)) <= onePixel)
                why.push_back({Grid, "diameter: MA lines within a pixel"});
            else if (std::fabs(eN) >= std::fabs(eF))
                why.push_back({Search, eN < 0 ? "diameter: near MA on an edge beyond the wall"
                                              : "diameter: near MA on an edge inside the wall or lumen"});
            else
                why.push_back({Search, eF > 0 ? "diameter: far MA on an edge beyond the wall"
                                              : "diameter: far MA on an edge inside the wall or lumen"});
        }
    } else if (!dC) {
        ours("diameter");
    }
    if (!iA) {
        if (!ra.imt) {
            why.push_back({Search, fd > AlgoWallOnlyMA ? "imt: far wall not found" : "imt: far LI missing or implausible"});
        } else {
            const double eL = lineError(fo.lineLIIntercept, fo.lineLISlope, t.farLI, x, cosT);
            const double eM = lineError(fo.lineMAIntercept, fo.lineMASlope, t.farMA, x, cosT);
            if (std::max(std::fabs(eL), std::fabs(eM)) <= onePixel)
                why.push_back({Grid, "imt: far lines within a pixel"});
            else if (std::fabs(eL) >= std::fabs(eM))
                why.push_back({Search, eL < 0 ? "imt: far LI on an edge in the lumen" : "imt: far LI on an edge inside the wall"});
            else
                why.push_back({Search, eM > 0 ? "imt: far MA on an edge beyond the wall" : "imt: far MA on an edge inside the wall"});
        }
    } else if (!iC) {
        ours("imt");
    }
    MissClass worst = Grid;
    for (const auto& w : why) {
        if (w.first == MissClasses) {
            ++o.causes["noted: " + w.second];
            continue;
        }
        worst = std::min(worst, w.first);
        ++o.causes[std::string(MissClassName[w.first]) + ": " + w.second];
    }
    ++o.missed[worst];
}

// The clip's frames through H.264 when its degradation asks for it (else none: the phantom's own).
std::vector<cv::Mat> codedFrames(const phantom::BModePhantom& ph, const ClipCase& clip)
{
    const Degraded degraded = degradations(clip.frames)[size_t(clip.degraded)];
    std::vector<cv::Mat> coded;
    if (degraded.h264Crf > 0) {
        std::vector<cv::Mat> frames;
        for (int f = 0; f < clip.frames; ++f)
            frames.push_back(ph.bgra(f));
        // Tagged limited-range BT.601, as a scanner's recorder writes them; one key frame a second.
        codecs::H264Settings settings;
        settings.preset = "veryfast";
        settings.limitedBt601 = true;
        coded = codecs::h264RoundTrip(frames, degraded.h264Crf, ph.params().fps, settings);
        if (coded.empty()) {
            std::fprintf(stderr, "H.264 round trip failed: %s\n", clip.name().c_str());
            std::exit(1);
        }
    }
    return coded;
}

ClipOutcome runClip(const ClipCase& clip, bool classifying)
{
    ClipOutcome out;
    out.clip = clip;
    const phantom::BModePhantom ph(paramsOf(clip));
    const std::vector<RegionSpec> specs = regionSpecs(clip);
    std::vector<walls_before_checks::CarotidWallDetection> a(specs.size());
    std::vector<CarotidWallDetection> c(specs.size());
    out.regions.resize(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        const RoiValues roi = roiOf(ph, specs[i], clip.frames);
        const float cal = float(clip.pxPerMm);
        if (threshold > 0) {
            a[i].algoSetEdgeRatios(threshold);
            c[i].algoSetEdgeRatios(threshold);
        }
        const bool ok = a[i].algoSetCal(cal) == 0 && c[i].algoSetCal(cal) == 0
                        && a[i].algoSetROI(roi) == 0 && c[i].algoSetROI(roi) == 0
                        && roi.top > 10 && roi.top + roi.height < ph.params().height - 10;
        if (!ok)
            out.skipped = true;
    }
    if (out.skipped)
        return out;
    std::vector<RegionAcross> across(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
        across[i] = regionAcross(ph, specs[i], clip.frames);
    const std::vector<cv::Mat> coded = codedFrames(ph, clip);
    for (int f = 0; f < clip.frames; ++f) {
        const phantom::FrameTruth t = ph.truth(f);
        const cv::Mat frame = coded.empty() ? ph.bgra(f) : coded[size_t(f)];
        if (f == 0 && !showFolder.empty()) {
            // The first frame as the cores read it, with the regions drawn in.
            cv::Mat shown = frame.clone();
            for (const RegionSpec& spec : specs) {
                if (spec.cut())
                    continue;
                const RoiValues roi = roiOf(ph, spec, clip.frames);
                const cv::RotatedRect rect(cv::Point2f(float(roi.left + roi.width / 2), float(roi.top + roi.height / 2)),
                                           cv::Size2f(float(roi.width), float(roi.height)), float(roi.rotation));
                cv::Point2f corners[4];
                rect.points(corners);
                for (int k = 0; k < 4; ++k)
                    cv::line(shown, corners[k], corners[(k + 1) % 4], cv::Scalar(0, 0, 255, 255), 1);
            }
            const QImage image(shown.data, shown.cols, shown.rows, int(shown.step[0]), QImage::Format_RGB32);
            char name[64];
            std::snprintf(name, sizeof name, "/a%d_%g_t%g_d%d.png", int(clip.anatomy), clip.pxPerMm, clip.tiltDeg,
                          clip.degraded);
            image.save(QString::fromStdString(showFolder + name));
        }
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(frame);
        for (size_t i = 0; i < specs.size(); ++i) {
            const FrameResult ra = measureFrame(a[i], image);
            const FrameResult rc = measureFrame(c[i], image);
            RegionOutcome& o = out.regions[i];
            const bool pastMa = edgePastMa(across[i], specs[i], t);
            count(o.a, ra, t, pastMa);
            count(o.c, rc, t, pastMa);
            if (dumping) {
                char line[400];
                std::snprintf(line, sizeof line, "%s | %s | %d | vessel %d refused %d diameter %d %.4f imt %d %.4f | truth %.4f %.4f"
                              " | a refused %d diameter %d %.4f imt %d %.4f | walls near %d far %d\n",
                              clip.name().c_str(), specs[i].name.c_str(), f, int(t.vessel), int(rc.refused),
                              int(rc.diameter), rc.diameter ? rc.diameterMm : 0.0, int(rc.imt), rc.imt ? rc.imtMm : 0.0,
                              t.maToMaMm, t.farImtMm, int(ra.refused), int(ra.diameter), ra.diameter ? ra.diameterMm : 0.0,
                              int(ra.imt), ra.imt ? ra.imtMm : 0.0, int(c[i].lastNearWall), int(c[i].lastFarWall));
                out.dump += line;
            }
            o.cVsA.pastMaUnlikeA += t.vessel && pastMa && rc.diameter
                                    && !(ra.diameter && std::fabs(ra.diameterMm - rc.diameterMm) <= MovedBy);
            if (classifying && t.vessel && !specs[i].cut())
                classify(o, a[i], c[i], image, ra, rc, t, across[i]);
            if (t.vessel) {
                compare(o.cVsA, ra, rc, t.maToMaMm);
                // (c) differs from (a) only by its checks: a refusal is the far wall's border rule, a
                // wall given up the contrast floor, a near wall on the border the near-cut.
                auto rule = [&](bool nearWall) -> std::string {
                    if (rc.refused)
                        return "far wall on the border (refused)";
                    if (c[i].lastFarWall > AlgoWallOnlyMA)
                        return "far wall under the contrast floor";
                    if (!nearWall)
                        return "far LI given up (other)";
                    if (c[i].lastNearWall == AlgoWallOnBorder)
                        return "near wall on the border (near-cut)";
                    if (c[i].lastNearWall > AlgoWallOnlyMA)
                        return "near wall under the contrast floor";
                    return "other";
                };
                if (ra.diameter && !rc.diameter)
                    ++o.cVsA.lostByRule["diameter: " + rule(true)][std::fabs(ra.diameterMm - t.maToMaMm) <= Tolerance ? 0 : 1];
                if (ra.imt && !rc.imt)
                    ++o.cVsA.lostByRule["imt: " + rule(false)][std::fabs(ra.imtMm - t.farImtMm) <= Tolerance ? 0 : 1];
                if (ra.diameter && std::fabs(ra.diameterMm - t.maToMaMm) <= Tolerance && !rc.diameter) {
                    o.cVsA.lostRefused += rc.refused;
                    o.cVsA.lostFar += !rc.refused && c[i].lastFarWall > AlgoWallOnlyMA;
                    o.cVsA.lostNear += !rc.refused && c[i].lastFarWall <= AlgoWallOnlyMA;
                    o.cVsA.lostNearOnBorder += !rc.refused && c[i].lastNearWall == AlgoWallOnBorder;
                }
            }
        }
    }
    return out;
}

std::string tallyText(const Tally& t)
{
    char text[120];
    std::snprintf(text, sizeof text, "%3d/%3d/%3d/%3d imt %3d/%3d", t.kept, t.refused, t.wrong, t.missing,
                  t.imtKept, t.imtWrong);
    return text;
}

// A region meets the mark when (c) gives a right diameter and a right far IMT on 99 % of its
// frames with a vessel.
bool meets(const Tally& t)
{
    return t.kept >= 0.99 * t.frames && t.imtKept >= 0.99 * t.frames;
}

void printClasses(const std::vector<ClipOutcome>& outcomes)
{
    struct Row {
        int regions = 0, metA = 0, metC = 0;
        int byClass[MissClasses] = {}; // regions missing, by the class of their missed frames
        int frames[MissClasses] = {};
        std::map<std::string, int> causes;
    };
    std::map<std::pair<int, double>, Row> rows;
    std::map<int, std::map<std::string, int>> causesByAnatomy;
    // Regions missing, by class, per px/mm and tilt and per degradation (the grid's share falls
    // with a finer grid and with a tilt, whose columns meet the grid at other phases).
    std::map<std::pair<double, double>, Row> byView;
    std::map<int, Row> byDegradation;
    for (const ClipOutcome& o : outcomes) {
        if (o.skipped)
            continue;
        const std::vector<RegionSpec> specs = regionSpecs(o.clip);
        for (size_t i = 0; i < specs.size(); ++i) {
            if (specs[i].cut())
                continue;
            const RegionOutcome& r = o.regions[i];
            Row& row = rows[{int(o.clip.anatomy), o.clip.pxPerMm}];
            ++row.regions;
            row.metA += meets(r.a);
            row.metC += meets(r.c);
            for (int k = 0; k < MissClasses; ++k)
                row.frames[k] += r.missed[k];
            Row& view = byView[{o.clip.pxPerMm, o.clip.tiltDeg}];
            Row& degraded = byDegradation[o.clip.degraded];
            for (Row* x : {&view, &degraded}) {
                ++x->regions;
                x->metC += meets(r.c);
            }
            if (!meets(r.c)) {
                // The region's class: ours as soon as one frame is ours, else the class of most
                // of its missed frames.
                const int k = r.missed[Ours] > 0 ? Ours : r.missed[Grid] > r.missed[Search] ? Grid : Search;
                ++row.byClass[k];
                ++view.byClass[k];
                ++degraded.byClass[k];
            }
            for (const auto& c : r.causes)
                causesByAnatomy[int(o.clip.anatomy)][c.first] += c.second;
        }
    }
    std::printf("\nregions holding both walls that miss 99 %% of frames right (diameter and far IMT within"
                " %.1f mm), by class:\n", Tolerance);
    std::printf("  %-28s %6s %8s %6s %6s | regions: %6s %6s %6s | frames: %6s %6s %6s\n", "artery", "px/mm",
                "regions", "met a", "met c", "ours", "search", "grid", "ours", "search", "grid");
    for (const auto& [key, row] : rows)
        std::printf("  %-28s %6.1f %8d %6d %6d | regions: %6d %6d %6d | frames: %6d %6d %6d\n",
                    anatomyName(Anatomy(key.first)), key.second, row.regions, row.metA, row.metC,
                    row.byClass[Ours], row.byClass[Search], row.byClass[Grid], row.frames[Ours],
                    row.frames[Search], row.frames[Grid]);
    std::printf("\nthe same regions by px/mm and tilt (all arteries):\n");
    for (const auto& [key, row] : byView)
        std::printf("  %5.1f px/mm tilt %4.1f: %4d regions, met %4d; missing: ours %3d search %3d grid %3d\n",
                    key.first, key.second, row.regions, row.metC, row.byClass[Ours], row.byClass[Search],
                    row.byClass[Grid]);
    std::printf("\nthe same regions by degradation (all arteries):\n");
    const std::vector<Degraded> names = degradations(40);
    for (const auto& [key, row] : byDegradation)
        std::printf("  %-20s %4d regions, met %4d; missing: ours %3d search %3d grid %3d\n", names[size_t(key)].name,
                    row.regions, row.metC, row.byClass[Ours], row.byClass[Search], row.byClass[Grid]);
    std::printf("\nmissed frames by cause (a frame may have two, diameter and imt):\n");
    for (const auto& [anatomy, causes] : causesByAnatomy) {
        std::printf("  %s\n", anatomyName(Anatomy(anatomy)));
        for (const auto& c : causes)
            std::printf("    %6d  %s\n", c.second, c.first.c_str());
    }
}

// The band's clips clean, under speckle and noise, and in the real clips' ways.
const int bandDegradations[] = {0, 4, 5, FirstRealClip + 9, FirstRealClip + 10, FirstRealClip + 11};

// --band: walls of one bright band, tilted 6 to 7 degrees (bandClips()); regions 2 mm beyond the
// near wall and 1 to 3 mm beyond the far one, turned with the walls and not, against a wide region
// (2 mm beyond both, turned): per core, frames refused as cutting a wall, frames with a diameter,
// and frames whose diameter lies within 0.3 mm of the wide region's (the same core's, same frame).
int bandMargins(int frames, int threads)
{
    struct Row {
        std::string clip, region;
        int frames = 0, refused[2] = {}, measured[2] = {}, near[2] = {};
        double meanOff[2] = {};
    };
    std::vector<ClipCase> clips;
    for (const ClipCase& band : bandClips(frames))
        for (int d : bandDegradations) {
            ClipCase c = band;
            c.degraded = d;
            clips.push_back(c);
        }
    std::vector<RegionSpec> specs;
    for (bool turned : {true, false})
        for (double mm : {1.0, 1.5, 2.0, 3.0}) {
            char text[48];
            std::snprintf(text, sizeof text, "bottom %.1f mm beyond%s", mm, turned ? ", turned" : "");
            RegionSpec r{text, 2.0, mm, false, false};
            r.turned = turned;
            specs.push_back(r);
        }
    std::vector<std::vector<Row>> rows(clips.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (size_t n = next++; n < clips.size(); n = next++) {
                const ClipCase& clip = clips[n];
                const phantom::BModePhantom ph(paramsOf(clip));
                const RoiValues wideRoi = roiOf(ph, RegionSpec{"wide", 2.0, 2.0, false, false}, frames);
                walls_before_checks::CarotidWallDetection wideA;
                CarotidWallDetection wideC;
                std::vector<walls_before_checks::CarotidWallDetection> a(specs.size());
                std::vector<CarotidWallDetection> c(specs.size());
                const float cal = float(clip.pxPerMm);
                wideA.algoSetCal(cal);
                wideC.algoSetCal(cal);
                wideA.algoSetROI(wideRoi);
                wideC.algoSetROI(wideRoi);
                rows[n].resize(specs.size());
                for (size_t i = 0; i < specs.size(); ++i) {
                    const RoiValues roi = roiOf(ph, specs[i], frames);
                    a[i].algoSetCal(cal);
                    c[i].algoSetCal(cal);
                    if (a[i].algoSetROI(roi) != 0 || c[i].algoSetROI(roi) != 0)
                        std::fprintf(stderr, "%s, %s: region refused\n", clip.name().c_str(), specs[i].name.c_str());
                    rows[n][i].clip = clip.name();
                    rows[n][i].region = specs[i].name;
                }
                const std::vector<cv::Mat> coded = codedFrames(ph, clip);
                for (int f = 0; f < frames; ++f) {
                    const cv::Mat frame = coded.empty() ? ph.bgra(f) : coded[size_t(f)];
                    const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(frame);
                    const FrameResult wide[2] = {measureFrame(wideA, image), measureFrame(wideC, image)};
                    for (size_t i = 0; i < specs.size(); ++i) {
                        const FrameResult r[2] = {measureFrame(a[i], image), measureFrame(c[i], image)};
                        Row& row = rows[n][i];
                        ++row.frames;
                        for (int k = 0; k < 2; ++k) {
                            row.refused[k] += r[k].refused;
                            row.measured[k] += r[k].diameter;
                            if (r[k].diameter && wide[k].diameter) {
                                row.near[k] += std::fabs(r[k].diameterMm - wide[k].diameterMm) <= 0.3;
                                row.meanOff[k] += (r[k].diameterMm - wide[k].diameterMm) / frames;
                            }
                        }
                    }
                }
            }
        });
    for (std::thread& t : pool)
        t.join();
    std::printf("band walls: per core (a) before the wall checks, (c) now: refused (cuts a wall) / diameter /"
                " within 0.3 mm of the wide region; mean difference from it (mm)\n");
    int totals[2] = {};
    for (const auto& clipRows : rows) {
        std::printf("== %s\n", clipRows.front().clip.c_str());
        for (const Row& r : clipRows) {
            std::printf("  %-30s of %d: a %3d/%3d/%3d %+.3f | c %3d/%3d/%3d %+.3f\n", r.region.c_str(), r.frames,
                        r.refused[0], r.measured[0], r.near[0], r.meanOff[0], r.refused[1], r.measured[1], r.near[1],
                        r.meanOff[1]);
            totals[0] += r.near[0];
            totals[1] += r.near[1];
        }
    }
    std::printf("total within 0.3 mm of the wide region: a %d, c %d\n", totals[0], totals[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool quick = false, classifying = false, realOnly = false, echoesOnly = false, parallelOnly = false;
    std::string dumpFile, onlyClip;
    int frames = 40, threads = 3, only = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--anatomy") && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--show") && i + 1 < argc)
            showFolder = argv[++i];
        else if (!std::strcmp(argv[i], "--real"))
            realOnly = true;
        else if (!std::strcmp(argv[i], "--echoes"))
            echoesOnly = true;
        else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc)
            dumpFile = argv[++i];
        else if (!std::strcmp(argv[i], "--classify"))
            classifying = true;
        else if (!std::strcmp(argv[i], "--parallel"))
            parallelOnly = true;
        else if (!std::strcmp(argv[i], "--band"))
            return bandMargins(frames == 40 ? 150 : frames, threads);
        else if (!std::strcmp(argv[i], "--threshold") && i + 1 < argc)
            threshold = std::clamp(std::atoi(argv[++i]), 1, 100);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            onlyClip = argv[++i];
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
    }

    std::vector<ClipCase> clips;
    const int degradedCount = quick ? 1 : int(degradations(frames).size());
    const double imts[] = {0.5, 0.75, 1.0};
    int n = 0;
    for (Anatomy anatomy : {Anatomy::DoubleLine, Anatomy::DarkLayer, Anatomy::Vein, Anatomy::LumenEchoes,
                            Anatomy::BrightFascia, Anatomy::DoubleLineOverBand})
        for (double cal : {8.0, 13.5, 20.0, 30.0})
            for (double tilt : {0.0, 5.0, 10.0})
                for (int d = realOnly ? FirstRealClip : 0; d < degradedCount; ++d) {
                    // The two-line near wall over a band only when asked for (--anatomy 7), so that
                    // the default table's figures stay those of earlier rounds.
                    if ((only >= 0 && int(anatomy) != only) || echoesOnly
                        || (only < 0 && anatomy == Anatomy::DoubleLineOverBand)) {
                        ++n;
                        continue;
                    }
                    ClipCase c;
                    c.anatomy = anatomy;
                    c.pxPerMm = cal;
                    c.tiltDeg = tilt;
                    c.farImtMm = imts[n++ % 3];
                    c.degraded = d;
                    c.frames = frames;
                    clips.push_back(c);
                }
    // The thick walls (--anatomy 8 only): clean, blurred, under speckle and under noise.
    if (only == int(Anatomy::ThickWall))
        for (const ClipCase& t : thickWallClips(frames))
            for (int d : {0, 3, 4, 5}) {
                ClipCase c = t;
                c.degraded = d;
                clips.push_back(c);
            }
    if (only <= 0 && !parallelOnly)
        for (const ClipCase& e : echoClips(frames))
            for (int d = realOnly ? FirstRealClip : 0; d < degradedCount; ++d) {
                ClipCase c = e;
                c.degraded = d;
                clips.push_back(c);
            }
    // The arteries with echoes along the walls: clean, in one degradation and in one of the real
    // clips' ways each (--real: that way only).
    if ((only < 0 || only == int(Anatomy::ParallelEchoes)) && !echoesOnly) {
        const std::vector<ClipCase> parallel = parallelEchoClips(frames);
        for (size_t i = 0; i < parallel.size(); ++i)
            for (int d : {0, 1 + int(i) % 7, FirstRealClip + int(i) % 12}) {
                if ((quick && d != 0) || (realOnly && d < FirstRealClip))
                    continue;
                ClipCase c = parallel[i];
                c.degraded = d;
                clips.push_back(c);
            }
    }
    if (parallelOnly)
        clips.erase(std::remove_if(clips.begin(), clips.end(),
                                   [](const ClipCase& c) { return c.anatomy != Anatomy::ParallelEchoes; }),
                    clips.end());
    if (!onlyClip.empty())
        clips.erase(std::remove_if(clips.begin(), clips.end(),
                                   [&](const ClipCase& c) { return c.name() != onlyClip; }),
                    clips.end());
    dumping = !dumpFile.empty();

    std::vector<ClipOutcome> outcomes(clips.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (size_t i = next++; i < clips.size(); i = next++)
                outcomes[i] = runClip(clips[i], classifying);
        });
    for (std::thread& t : pool)
        t.join();
    if (dumping) {
        FILE* file = std::fopen(dumpFile.c_str(), "w");
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", dumpFile.c_str());
            return 1;
        }
        for (const ClipOutcome& o : outcomes)
            std::fputs(o.dump.c_str(), file);
        std::fclose(file);
    }

    std::printf("per core: kept/refused/wrong/missing frames (diameter), imt kept/wrong;"
                " (a) before the wall checks, (c) now\n");
    Tally sumWhole[2], sumCut[2];
    std::vector<std::string> worse;
    int pastMaUnlikeA = 0;
    for (const ClipOutcome& o : outcomes) {
        std::printf("== %s%s\n", o.clip.name().c_str(), o.skipped ? ": a region does not fit, skipped" : "");
        if (o.skipped)
            continue;
        const std::vector<RegionSpec> specs = regionSpecs(o.clip);
        for (size_t i = 0; i < specs.size(); ++i) {
            const RegionOutcome& r = o.regions[i];
            std::printf("  %-20s a %s | c %s | c vs a: lost %d (kept by a %d, imt %d) moved %d (%.3f mm)%s\n",
                        specs[i].name.c_str(), tallyText(r.a).c_str(),
                        tallyText(r.c).c_str(), r.cVsA.lost, r.cVsA.lostKept, r.cVsA.lostImt,
                        r.cVsA.moved, r.cVsA.largest, r.c.blankMeasured ? " BLANK MEASURED" : "");
            if (specs[i].cut() && (r.c.pastMa > 0 || r.c.throughWall() > 0))
                std::printf("  %-20s c: edge past the MA line on %d frames, a diameter there right %d wrong %d"
                            " (unlike a's %d); a diameter through the wall %d\n",
                            "", r.c.pastMa, r.c.pastMaKept, r.c.pastMaWrong, r.cVsA.pastMaUnlikeA, r.c.throughWall());
            pastMaUnlikeA += r.cVsA.pastMaUnlikeA;
            const Tally* t[2] = {&r.a, &r.c};
            for (int k = 0; k < 2; ++k) {
                Tally& s = specs[i].cut() ? sumCut[k] : sumWhole[k];
                s.frames += t[k]->frames;
                s.kept += t[k]->kept;
                s.refused += t[k]->refused;
                s.wrong += t[k]->wrong;
                s.missing += t[k]->missing;
                s.imtKept += t[k]->imtKept;
                s.imtWrong += t[k]->imtWrong;
                s.blankMeasured += t[k]->blankMeasured;
                s.pastMa += t[k]->pastMa;
                s.pastMaKept += t[k]->pastMaKept;
                s.pastMaWrong += t[k]->pastMaWrong;
            }
            if (!specs[i].cut() && (r.cVsA.lost > 0 || r.cVsA.lostImt > 0 || r.cVsA.moved > 0)) {
                char text[512];
                std::snprintf(text, sizeof text,
                              "%s; %s: lost %d (kept by a %d: refused %d, far wall %d, near wall %d of which"
                              " on the border %d; imt %d),"
                              " moved %d (up to %.3f mm); kept a %d c %d of %d",
                              o.clip.name().c_str(), specs[i].name.c_str(), r.cVsA.lost, r.cVsA.lostKept,
                              r.cVsA.lostRefused, r.cVsA.lostFar, r.cVsA.lostNear, r.cVsA.lostNearOnBorder,
                              r.cVsA.lostImt, r.cVsA.moved,
                              r.cVsA.largest, r.a.kept, r.c.kept, r.c.frames);
                worse.push_back(text);
            }
        }
    }
    const char* names[2] = {"a", "c"};
    for (int k = 0; k < 2; ++k) {
        const Tally& w = sumWhole[k];
        const Tally& c = sumCut[k];
        std::printf("total %s: whole regions %d frames: kept %d (%.1f %%) refused %d wrong %d missing %d,"
                    " imt kept %d wrong %d; cut regions %d frames: refused %d, measured %d (wrong %d);"
                    " frames with the edge past the MA line %d, a diameter there right %d wrong %d;"
                    " a diameter where the edge runs through the wall %d;"
                    " blank frames measured %d\n",
                    names[k], w.frames, w.kept, 100.0 * w.kept / std::max(1, w.frames), w.refused, w.wrong,
                    w.missing, w.imtKept, w.imtWrong, c.frames, c.refused, c.kept + c.wrong, c.wrong,
                    c.pastMa, c.pastMaKept, c.pastMaWrong, c.throughWall(), w.blankMeasured + c.blankMeasured);
    }
    std::printf("cut regions, edge past the MA line: diameters of (c) unlike (a)'s: %d\n", pastMaUnlikeA);
    // Values (a) gives and (c) does not, by the check of (c) that took them, per degradation.
    const std::vector<Degraded> degradedNames = degradations(frames);
    for (int cut = 0; cut < 2; ++cut) {
        std::map<std::string, std::map<std::string, std::array<int, 2>>> byDegradation;
        for (const ClipOutcome& o : outcomes) {
            if (o.skipped)
                continue;
            const std::vector<RegionSpec> specs = regionSpecs(o.clip);
            for (size_t i = 0; i < specs.size(); ++i) {
                if (specs[i].cut() != bool(cut))
                    continue;
                for (const auto& [rule, n] : o.regions[i].cVsA.lostByRule) {
                    for (const std::string& key : {std::string("all"), std::string(degradedNames[size_t(o.clip.degraded)].name)}) {
                        byDegradation[key][rule][0] += n[0];
                        byDegradation[key][rule][1] += n[1];
                    }
                }
            }
        }
        std::printf("%s regions: values (a) gives and (c) does not, by the check of (c); (a) right / (a) wrong:\n",
                    cut ? "cut" : "whole");
        for (const auto& [name, rules] : byDegradation)
            for (const auto& [rule, n] : rules)
                std::printf("  %-48s %-48s %6d / %6d\n", name.c_str(), rule.c_str(), n[0], n[1]);
    }
    std::printf("whole regions where (c) measures fewer frames than (a) or moves values: %zu\n",
                worse.size());
    for (const std::string& s : worse)
        std::printf("  %s\n", s.c_str());
    if (classifying)
        printClasses(outcomes);
    return 0;
}
