// The carotid phantom table (CarotidPhantomTable.h) run with two wall detections side by side:
// (a) the core as it was before any wall check, (c) the plug-in's own. Prints, per clip and region, each core's
// frames kept / refused / wrong / missing (diameter MA to MA, and the far IMT, within 0.1 mm of the
// truth), then every case where (c) measures fewer frames than (a) or moves its values.
//
//   carotid_wall_table [--quick] [--frames N] [--threads N] [--anatomy N]
//
// --quick: the clean clips only; --anatomy: one kind of artery (0 to 4) only. Not a test: it takes minutes.

#include "CarotidPhantomTable.h"
#include "CarotidWallDetection.h"
#include "WallsBeforeChecks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using namespace carotid_table;

namespace {

constexpr double MovedBy = 0.005; // mm: a value that moved

struct Comparison {
    int lost = 0;      // frames (a) measured and (c) did not
    int lostKept = 0;  // of them, frames (a) measured within the tolerance
    int gained = 0;    // frames (c) measured and (a) did not
    int lostImt = 0;   // frames (a) measured the far IMT on and (c) did not
    // Why (c) lost the frames (a) measured right: refused, far wall not found or unplausible,
    // near wall not found.
    int lostRefused = 0, lostFar = 0, lostNear = 0;
    int moved = 0;     // frames both measured with a diameter or IMT more than MovedBy apart
    double largest = 0;
};

struct RegionOutcome {
    Tally a, c;
    Comparison cVsA;
};

struct ClipOutcome {
    ClipCase clip;
    std::vector<RegionOutcome> regions;
    bool skipped = false; // a region beyond the image or the region size limits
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

ClipOutcome runClip(const ClipCase& clip)
{
    ClipOutcome out;
    out.clip = clip;
    const phantom::BModePhantom ph(paramsOf(clip));
    const std::vector<RegionSpec> specs = regionSpecs();
    std::vector<walls_before_checks::CarotidWallDetection> a(specs.size());
    std::vector<CarotidWallDetection> c(specs.size());
    out.regions.resize(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        const RoiValues roi = roiOf(ph, specs[i], clip.frames);
        const float cal = float(clip.pxPerMm);
        const bool ok = a[i].algoSetCal(cal) == 0 && c[i].algoSetCal(cal) == 0
                        && a[i].algoSetROI(roi) == 0 && c[i].algoSetROI(roi) == 0
                        && roi.top > 10 && roi.top + roi.height < ph.params().height - 10;
        if (!ok)
            out.skipped = true;
    }
    if (out.skipped)
        return out;
    for (int f = 0; f < clip.frames; ++f) {
        const phantom::FrameTruth t = ph.truth(f);
        const cv::Mat frame = ph.bgra(f);
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(frame);
        for (size_t i = 0; i < specs.size(); ++i) {
            const FrameResult ra = measureFrame(a[i], image);
            const FrameResult rc = measureFrame(c[i], image);
            RegionOutcome& o = out.regions[i];
            count(o.a, ra, t);
            count(o.c, rc, t);
            if (t.vessel) {
                compare(o.cVsA, ra, rc, t.maToMaMm);
                if (ra.diameter && std::fabs(ra.diameterMm - t.maToMaMm) <= Tolerance && !rc.diameter) {
                    o.cVsA.lostRefused += rc.refused;
                    o.cVsA.lostFar += !rc.refused && c[i].lastFarWall > AlgoWallOnlyMA;
                    o.cVsA.lostNear += !rc.refused && c[i].lastFarWall <= AlgoWallOnlyMA;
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

} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int frames = 40, threads = 3, only = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--anatomy") && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
    }

    std::vector<ClipCase> clips;
    const int degradedCount = quick ? 1 : int(degradations(frames).size());
    const double imts[] = {0.5, 0.75, 1.0};
    int n = 0;
    for (Anatomy anatomy : {Anatomy::DoubleLine, Anatomy::DarkLayer, Anatomy::Vein, Anatomy::LumenEchoes,
                            Anatomy::BrightFascia})
        for (double cal : {8.0, 13.5, 20.0, 30.0})
            for (double tilt : {0.0, 5.0, 10.0})
                for (int d = 0; d < degradedCount; ++d) {
                    if (only >= 0 && int(anatomy) != only) {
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

    std::vector<ClipOutcome> outcomes(clips.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (size_t i = next++; i < clips.size(); i = next++)
                outcomes[i] = runClip(clips[i]);
        });
    for (std::thread& t : pool)
        t.join();

    const std::vector<RegionSpec> specs = regionSpecs();
    std::printf("per core: kept/refused/wrong/missing frames (diameter), imt kept/wrong;"
                " (a) before the wall checks, (c) now\n");
    Tally sumWhole[2], sumCut[2];
    std::vector<std::string> worse;
    for (const ClipOutcome& o : outcomes) {
        std::printf("== %s%s\n", o.clip.name().c_str(), o.skipped ? ": a region does not fit, skipped" : "");
        if (o.skipped)
            continue;
        for (size_t i = 0; i < specs.size(); ++i) {
            const RegionOutcome& r = o.regions[i];
            std::printf("  %-20s a %s | c %s | c vs a: lost %d (kept by a %d, imt %d) moved %d (%.3f mm)%s\n",
                        specs[i].name.c_str(), tallyText(r.a).c_str(),
                        tallyText(r.c).c_str(), r.cVsA.lost, r.cVsA.lostKept, r.cVsA.lostImt,
                        r.cVsA.moved, r.cVsA.largest, r.c.blankMeasured ? " BLANK MEASURED" : "");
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
            }
            if (!specs[i].cut() && (r.cVsA.lost > 0 || r.cVsA.lostImt > 0 || r.cVsA.moved > 0)) {
                char text[512];
                std::snprintf(text, sizeof text,
                              "%s; %s: lost %d (kept by a %d: refused %d, far wall %d, near wall %d; imt %d),"
                              " moved %d (up to %.3f mm); kept a %d c %d of %d",
                              o.clip.name().c_str(), specs[i].name.c_str(), r.cVsA.lost, r.cVsA.lostKept,
                              r.cVsA.lostRefused, r.cVsA.lostFar, r.cVsA.lostNear, r.cVsA.lostImt, r.cVsA.moved,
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
                    " blank frames measured %d\n",
                    names[k], w.frames, w.kept, 100.0 * w.kept / std::max(1, w.frames), w.refused, w.wrong,
                    w.missing, w.imtKept, w.imtWrong, c.frames, c.refused, c.kept + c.wrong, c.wrong,
                    w.blankMeasured + c.blankMeasured);
    }
    std::printf("whole regions where (c) measures fewer frames than (a) or moves values: %zu\n",
                worse.size());
    for (const std::string& s : worse)
        std::printf("  %s\n", s.c_str());
    return 0;
}
