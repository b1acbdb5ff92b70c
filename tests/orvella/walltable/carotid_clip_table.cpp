// The real clip's sweep of regions (RealClipSweep.h) run with the wall search as it was before any
// wall check (a) and the plug-in's own (c): per region, the frames with a diameter and with a far
// IMT of each, and how (c) differs from (a) frame by frame (lost, gained, moved by more than
// 0.3 mm), with the codes (c)'s wall searches ended with on the frames it lost and the rule that gave
// each wall up.
//
//   carotid_clip_table [--clip FILE] [--dump FILE]
//
// --dump: every frame's results of both cores, one line each, to compare two builds frame by frame.
// Not a test.

#include "CarotidWallDetection.h"
#include "CodecRoundTrip.h"
#include "CoreFrameResult.h"
#include "RealClipSweep.h"
#include "WallsBeforeChecks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using carotid_table::FrameResult;
using carotid_table::measureFrame;

// The rule that gave a wall up ("-": none, the wall kept or too few points for a line).
const char* ruleName(CarotidWallDetection::WallRule rule)
{
    using R = CarotidWallDetection::WallRule;
    switch (rule) {
    case R::None: return "-";
    case R::NoContrast: return "no contrast";
    case R::MediaUpToTheBorder: return "media to the border";
    case R::LumenOnBothSides: return "lumen on both sides";
    case R::LoneEdgesCutInTheirMedia: return "lone edges cut";
    case R::BorderThroughTheEcho: return "border through the echo";
    }
    return "?";
}

struct Row {
    int a = 0, c = 0, aImt = 0, cImt = 0, lost = 0, gained = 0, moved = 0, refused = 0;
    std::map<std::string, int> lostBy; // "far F near N" -> frames
};

} // namespace

int main(int argc, char** argv)
{
    std::string clip = LMV_REAL_CLIP, dumpFile;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--clip") && i + 1 < argc)
            clip = argv[++i];
        else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc)
            dumpFile = argv[++i];
    }
    const std::vector<real_clip::Region> regions = real_clip::sweep();
    std::vector<walls_before_checks::CarotidWallDetection> a(regions.size());
    std::vector<CarotidWallDetection> c(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
        if (a[i].algoSetCal(real_clip::PxPerMm) != 0 || c[i].algoSetCal(real_clip::PxPerMm) != 0
            || a[i].algoSetROI(regions[i].roi) != 0 || c[i].algoSetROI(regions[i].roi) != 0) {
            std::fprintf(stderr, "region refused: %s\n", regions[i].name.c_str());
            return 1;
        }
    }
    std::vector<Row> rows(regions.size());
    std::string dump;
    int frame = 0;
    const int frames = codecs::decodeFile(clip.c_str(), [&](const cv::Mat& bgra) {
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(bgra);
        for (size_t i = 0; i < regions.size(); ++i) {
            const FrameResult ra = measureFrame(a[i], image), rc = measureFrame(c[i], image);
            Row& row = rows[i];
            row.a += ra.diameter;
            row.c += rc.diameter;
            row.aImt += ra.imt;
            row.cImt += rc.imt;
            row.refused += rc.refused;
            row.gained += rc.diameter && !ra.diameter;
            row.moved += rc.diameter && ra.diameter && std::fabs(rc.diameterMm - ra.diameterMm) > 0.3;
            if (ra.diameter && !rc.diameter) {
                ++row.lost;
                ++row.lostBy["far " + std::to_string(int(c[i].lastFarWall)) + "/" + ruleName(c[i].lastFarRule)
                             + " near " + std::to_string(int(c[i].lastNearWall)) + "/" + ruleName(c[i].lastNearRule)];
            }
            if (!dumpFile.empty()) {
                char line[300];
                std::snprintf(line, sizeof line, "%s | %d | c refused %d diameter %d %.4f imt %d %.4f | a diameter %d %.4f imt %d %.4f"
                              " | walls near %d far %d\n", regions[i].name.c_str(), frame, int(rc.refused), int(rc.diameter),
                              rc.diameter ? rc.diameterMm : 0.0, int(rc.imt), rc.imt ? rc.imtMm : 0.0, int(ra.diameter),
                              ra.diameter ? ra.diameterMm : 0.0, int(ra.imt), ra.imt ? ra.imtMm : 0.0,
                              int(c[i].lastNearWall), int(c[i].lastFarWall));
                dump += line;
            }
        }
        ++frame;
    });
    if (frames < 0) {
        std::fprintf(stderr, "cannot decode %s\n", clip.c_str());
        return 1;
    }
    std::printf("%s: %d frames; per region: frames with a diameter (a before the wall checks, c now), far IMTs,"
                " c against a: lost / gained / moved > 0.3 mm, refused\n", clip.c_str(), frames);
    int sumA = 0, sumC = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        const Row& r = rows[i];
        std::printf("  %-36s a %3d c %3d | imt a %3d c %3d | lost %3d gained %3d moved %3d refused %3d", regions[i].name.c_str(),
                    r.a, r.c, r.aImt, r.cImt, r.lost, r.gained, r.moved, r.refused);
        for (const auto& [why, n] : r.lostBy)
            std::printf(" [%s: %d]", why.c_str(), n);
        std::printf("\n");
        sumA += r.a;
        sumC += r.c;
    }
    std::printf("total frames with a diameter: a %d c %d\n", sumA, sumC);
    if (!dumpFile.empty()) {
        FILE* file = std::fopen(dumpFile.c_str(), "w");
        if (!file)
            return 1;
        std::fputs(dump.c_str(), file);
        std::fclose(file);
    }
    return 0;
}
