// The placement sweep on the real clip (PlacementSweep.h), run with the wall search as it was
// before any wall check (a) and the plug-in's own (c), side by side: per class of what the regions
// hold, the placements, their frames, the frames given (a diameter, a far IMT), and of the frames
// judged against the reference, those within 0.2, 0.3 and 0.4 mm, those further off and those
// withheld, by reason; then the rules and the placements that break them, and the named regions one
// by one.
//
//   carotid_placement_sweep [--clip FILE] [--step PX] [--turn-step DEG] [--every N] [--threads N]
//                           [--list] [--failing N] [--phantom [--frames N]]
//
// --step: px between neighbouring placements (default 1, the full sweep; the test runs 4);
// --turn-step: degrees between turns (default 1); --every: every Nth frame only (default 1);
// --threads: default every core; --list: the walls measured and every placement with its class,
// nothing run; --failing: how many of the placements breaking each rule to name (default 8);
// --phantom: the phantom's placement sweep instead (CarotidPhantomTable.h, placementClips()), its
// clips `--frames` long (default 24, as the table test), each frame judged against the truth.
// Not a test; the full sweep takes minutes.

#include "CarotidPhantomTable.h"
#include "CarotidWallDetection.h"
#include "CodecRoundTrip.h"
#include "PlacementSweep.h"
#include "WallsBeforeChecks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace placement_sweep;

namespace {

struct Options {
    std::string clip = LMV_REAL_CLIP;
    int step = 1, turnStep = 1, every = 1, threads = 0, failing = 8, frames = 24;
    bool list = false, phantom = false;
};

// Calls work(0) ... work(count - 1) on `threads` threads.
template <typename Work>
void spread(int count, int threads, const Work& work)
{
    std::atomic<int> next{0};
    const auto drain = [&] {
        for (int k = next++; k < count; k = next++)
            work(k);
    };
    std::vector<std::thread> pool;
    for (int n = 1; n < std::min(count, threads); ++n)
        pool.emplace_back(drain);
    drain();
    for (std::thread& t : pool)
        t.join();
}

struct Run {
    walls_before_checks::CarotidWallDetection a;
    CarotidWallDetection c;
    Tally ta, tc;
};

void printTally(const char* who, const Tally& t)
{
    std::printf("    %s frames %6d | given: diameter %6d imt %6d either %6d | judged %6d: within 0.2 %6d 0.3 %6d 0.4 %6d,"
                " off > 0.4 %5d, withheld %5d | imt > 2 mm %4d\n", who, t.frames, t.diameters, t.imts, t.anything,
                t.judged, t.within2, t.within3, t.within4, t.off, t.withheld, t.imtOver2);
    std::vector<std::pair<int, std::string>> why;
    for (const auto& [k, n] : t.why)
        why.emplace_back(n, k);
    std::sort(why.rbegin(), why.rend());
    for (size_t i = 0; i < why.size() && i < 6; ++i)
        std::printf("        withheld %5d: %s\n", why[i].first, why[i].second.c_str());
}

// Per class of what the regions hold (and those holding both walls by the room beyond them), both
// searches' tallies; then the rules, the placements breaking each, and the first of those c breaks.
struct Row {
    std::string family, name;
    Placed placed;
    Tally a, c;
};

void report(const std::vector<Row>& rows, int failing)
{
    struct Group {
        std::string name;
        int placements = 0;
        Tally a, c;
    };
    std::vector<Group> groups;
    const auto groupOf = [&](const std::string& name) -> Group& {
        for (Group& g : groups)
            if (g.name == name)
                return g;
        groups.push_back(Group{name, 0, {}, {}});
        return groups.back();
    };
    for (int h = 0; h < HoldsCount; ++h)
        groupOf(holdsName(Holds(h)));
    groupOf("both walls, 3 mm or more beyond one");
    groupOf("both walls, 4.5 mm or more beyond one");
    for (const Row& r : rows) {
        const Placed& p = r.placed;
        std::vector<std::string> names{holdsName(p.holds)};
        if (p.holds == Holds::BothWalls && std::max(p.topRoomMm, p.bottomRoomMm) >= 3.0)
            names.push_back("both walls, 3 mm or more beyond one");
        if (reachesFive(p))
            names.push_back("both walls, 4.5 mm or more beyond one");
        for (const std::string& n : names) {
            Group& g = groupOf(n);
            ++g.placements;
            g.a.add(r.a);
            g.c.add(r.c);
        }
    }
    std::printf("\nper class (what the region holds): placements; frames; frames given; of the frames judged (both walls),"
                " within 0.2/0.3/0.4 mm of the reference, further off, withheld and why\n");
    for (const Group& g : groups) {
        if (!g.placements)
            continue;
        std::printf("  %s: %d placements\n", g.name.c_str(), g.placements);
        printTally("a", g.a);
        printTally("c", g.c);
    }

    std::printf("\nrules: placements breaking each (a before any wall check, c now), and the first of c's\n");
    for (const Rule& rule : rules()) {
        int applies = 0, brokenA = 0, brokenC = 0;
        std::vector<size_t> named;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rule.applies(rows[i].placed))
                continue;
            ++applies;
            brokenA += rule.broken(rows[i].placed, rows[i].a);
            if (rule.broken(rows[i].placed, rows[i].c)) {
                ++brokenC;
                named.push_back(i);
            }
        }
        std::printf("  %s: of %d, a %d, c %d\n", rule.what, applies, brokenA, brokenC);
        for (size_t k = 0; k < named.size() && int(k) < failing; ++k) {
            const Row& r = rows[named[k]];
            const Tally& t = r.c;
            std::printf("      %-26s %-34s %s, top %+.2f bottom %+.2f mm: frames %d, diameter %d, imt %d, judged %d,"
                        " within 0.3 %d, off %d, imt > 2 mm %d\n", r.family.c_str(), r.name.c_str(),
                        holdsName(r.placed.holds), r.placed.topRoomMm, r.placed.bottomRoomMm, t.frames, t.diameters, t.imts,
                        t.judged, t.within3, t.off, t.imtOver2);
        }
    }
}

// The same rules on the phantom's arteries with a known answer (carotid_table::placementClips()):
// each frame judged against the true MA to MA diameter.
int phantomSweep(const Options& o)
{
    for (const carotid_table::ClipCase& clip : carotid_table::placementClips(o.frames)) {
        const phantom::BModePhantom ph(carotid_table::paramsOf(clip));
        const std::vector<carotid_table::PhantomPlacement> places = carotid_table::phantomPlacements(ph, clip);
        std::vector<phantom::FrameTruth> truths(size_t(clip.frames));
        std::vector<cv::Mat> frames(size_t(clip.frames));
        std::vector<ImageARGB> images(size_t(clip.frames));
        spread(clip.frames, o.threads, [&](int f) {
            truths[size_t(f)] = ph.truth(f);
            frames[size_t(f)] = ph.bgra(f);
            images[size_t(f)] = CarotidWallDetection::cvMatToImageARGB(frames[size_t(f)]);
        });
        std::vector<Row> rows(places.size());
        bool refused = false;
        spread(int(places.size()), o.threads, [&](int k) {
            const carotid_table::PhantomPlacement& p = places[size_t(k)];
            Row& row = rows[size_t(k)];
            row.family = p.family;
            row.name = p.name;
            row.placed = p.placed;
            walls_before_checks::CarotidWallDetection a;
            CarotidWallDetection c;
            if (a.algoSetCal(float(clip.pxPerMm)) != 0 || c.algoSetCal(float(clip.pxPerMm)) != 0 || a.algoSetROI(p.roi) != 0
                || c.algoSetROI(p.roi) != 0) {
                refused = true;
                return;
            }
            const bool judge = p.placed.holds == Holds::BothWalls;
            for (int f = 0; f < clip.frames; ++f) {
                const float truth = float(truths[size_t(f)].maToMaMm);
                row.a.count(measure(a, images[size_t(f)], true), truth, judge);
                row.c.count(measure(c, images[size_t(f)], true), truth, judge);
            }
        });
        if (refused)
            return 1;
        std::printf("\n== %s: %d frames, %zu placements; judged against the true MA to MA diameter\n", clip.name().c_str(),
                    clip.frames, places.size());
        report(rows, o.failing);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const auto number = [&](int& v) {
            if (i + 1 < argc)
                v = std::max(1, std::atoi(argv[++i]));
        };
        if (!std::strcmp(argv[i], "--clip") && i + 1 < argc)
            o.clip = argv[++i];
        else if (!std::strcmp(argv[i], "--step"))
            number(o.step);
        else if (!std::strcmp(argv[i], "--turn-step"))
            number(o.turnStep);
        else if (!std::strcmp(argv[i], "--every"))
            number(o.every);
        else if (!std::strcmp(argv[i], "--threads"))
            number(o.threads);
        else if (!std::strcmp(argv[i], "--failing"))
            number(o.failing);
        else if (!std::strcmp(argv[i], "--frames"))
            number(o.frames);
        else if (!std::strcmp(argv[i], "--list"))
            o.list = true;
        else if (!std::strcmp(argv[i], "--phantom"))
            o.phantom = true;
        else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 1;
        }
    }
    if (o.threads <= 0)
        o.threads = std::max(1, int(std::thread::hardware_concurrency()));
    if (o.phantom)
        return phantomSweep(o);

    ClipWalls walls;
    if (codecs::decodeFile(o.clip.c_str(), [&](const cv::Mat& bgra) { walls.addFrame(bgra); }) <= 0) {
        std::fprintf(stderr, "cannot decode %s\n", o.clip.c_str());
        return 1;
    }
    walls.finish(380, 56, 470);
    std::vector<RoiValues> refs = referenceRegions(walls);
    std::vector<Placement> places = placements(walls, o.step, o.turnStep);
    assignReferences(places, refs);
    if (o.list) {
        std::printf("walls (rows: near outer, near LI, far LI, far outer), mean of %d frames\n", walls.frames());
        for (int x = 0; x < walls.width(); x += 4) {
            const WallRows w = walls.at(x);
            if (w.known())
                std::printf("  x %3d: %5.1f %5.1f %5.1f %5.1f  lumen %.2f mm\n", x, w.nearOut, w.nearLI, w.farLI, w.farOut,
                            (w.farLI - w.nearLI) / PxPerMm);
        }
        std::printf("reference regions\n");
        for (const RoiValues& r : refs)
            std::printf("  (%.0f, %.0f, %.0f, %.0f) %+g deg\n", r.left, r.top, r.width, r.height, r.rotation);
        for (const Placement& p : places)
            std::printf("%-28s %-36s %-24s top %+5.2f bottom %+5.2f mm%s\n", p.family.c_str(), p.name().c_str(),
                        holdsName(p.placed.holds), p.placed.topRoomMm, p.placed.bottomRoomMm,
                        p.placed.farWallInside ? "" : ", no far wall");
        return 0;
    }

    const float ppm = float(PxPerMm);
    std::vector<walls_before_checks::CarotidWallDetection> refCores(refs.size());
    for (size_t i = 0; i < refs.size(); ++i)
        if (refCores[i].algoSetCal(ppm) != 0 || refCores[i].algoSetROI(refs[i]) != 0)
            return 1;
    std::vector<Run> runs(places.size());
    for (size_t i = 0; i < places.size(); ++i)
        if (runs[i].a.algoSetCal(ppm) != 0 || runs[i].c.algoSetCal(ppm) != 0 || runs[i].a.algoSetROI(places[i].roi) != 0
            || runs[i].c.algoSetROI(places[i].roi) != 0) {
            std::fprintf(stderr, "region refused: %s\n", places[i].name().c_str());
            return 1;
        }

    // The frames in chunks held in memory; each chunk through the references, then every placement
    // on a thread of its own. The references are judged over the whole clip first, so the
    // placements' results are kept per frame until then.
    constexpr int Chunk = 48;
    std::vector<std::vector<float>> refGiven(refs.size());
    std::vector<std::vector<Result>> resultsA(places.size()), resultsC(places.size());
    std::vector<cv::Mat> chunk;
    std::vector<int> chunkFrames;
    int frame = 0;
    const auto flush = [&] {
        std::vector<ImageARGB> images;
        for (const cv::Mat& m : chunk)
            images.push_back(CarotidWallDetection::cvMatToImageARGB(m));
        spread(int(refs.size()), o.threads, [&](int i) {
            for (const ImageARGB& image : images) {
                const Result r = measure(refCores[size_t(i)], image, false);
                refGiven[size_t(i)].push_back(r.diameter ? float(r.diameterMm) : NAN);
            }
        });
        spread(int(places.size()), o.threads, [&](int i) {
            for (size_t k = 0; k < images.size(); ++k) {
                if (chunkFrames[k] % o.every)
                    continue;
                resultsA[size_t(i)].push_back(measure(runs[size_t(i)].a, images[k], true));
                resultsC[size_t(i)].push_back(measure(runs[size_t(i)].c, images[k], true));
            }
        });
        if (!chunkFrames.empty())
            std::fprintf(stderr, "frames to %d\n", chunkFrames.back());
        chunk.clear();
        chunkFrames.clear();
    };
    const int frames = codecs::decodeFile(o.clip.c_str(), [&](const cv::Mat& bgra) {
        chunk.push_back(bgra.clone());
        chunkFrames.push_back(frame++);
        if (int(chunk.size()) == Chunk)
            flush();
    });
    flush();
    if (frames <= 0)
        return 1;
    std::vector<std::vector<float>> reference(refs.size());
    for (size_t i = 0; i < refs.size(); ++i)
        reference[i] = trustedReference(refGiven[i]);
    for (size_t i = 0; i < places.size(); ++i) {
        const std::vector<float>& ref = reference[size_t(places[i].reference)];
        const bool judge = places[i].placed.holds == Holds::BothWalls || places[i].ownReference;
        size_t k = 0;
        for (int f = 0; f < frames; ++f) {
            if (f % o.every)
                continue;
            runs[i].ta.count(resultsA[i][k], ref[size_t(f)], judge);
            runs[i].tc.count(resultsC[i][k], ref[size_t(f)], judge);
            ++k;
        }
    }

    std::printf("%s: %d frames (every %d), %zu placements (step %d px, turns every %d deg); a: the wall search before"
                " any wall check, c: the plug-in's\n", o.clip.c_str(), frames, o.every, places.size(), o.step, o.turnStep);
    std::printf("reference regions (the search before any wall check, level, 1 mm beyond each wall):"
                " frames judged by each\n");
    for (size_t i = 0; i < refs.size(); ++i)
        std::printf("  (%.0f, %.0f, %.0f, %.0f) %+g deg: %d of %d given, %d judged\n", refs[i].left, refs[i].top, refs[i].width,
                    refs[i].height, refs[i].rotation, int(std::count_if(refGiven[i].begin(), refGiven[i].end(), [](float v) { return !std::isnan(v); })),
                    frames, int(std::count_if(reference[i].begin(), reference[i].end(), [](float v) { return !std::isnan(v); })));

    std::vector<Row> rows;
    for (size_t i = 0; i < places.size(); ++i)
        rows.push_back(Row{places[i].family, places[i].name(), places[i].placed, runs[i].ta, runs[i].tc});
    report(rows, o.failing);

    std::printf("\nnamed regions: class; a and c: frames with a diameter, far IMTs; judged, within 0.3 mm, off > 0.4 mm\n");
    for (size_t i = 0; i < places.size(); ++i) {
        const Placement& p = places[i];
        if (p.family.rfind("named: ", 0) != 0)
            continue;
        const Tally& a = runs[i].ta;
        const Tally& c = runs[i].tc;
        std::printf("  %-38s %-34s %-24s a %3d %3d | %3d %3d %3d   c %3d %3d | %3d %3d %3d\n", p.family.c_str() + 7,
                    p.name().c_str(), holdsName(p.placed.holds), a.diameters, a.imts, a.judged, a.within3, a.off,
                    c.diameters, c.imts, c.judged, c.within3, c.off);
    }
    return 0;
}
