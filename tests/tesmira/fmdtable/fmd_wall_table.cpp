// The double-line wall table (FMDDoubleLineTable.h) run with two trackers side by side: the one
// before any wall check and the current one. Prints per case the vessel frames, each tracker's frames
// within 0.1 mm and wrong, and the current tracker's false nulls (no diameter where the old one was
// right); then the totals.
//
//   fmd_wall_table [--frames N] [--threads N] [--real] [--case I] [--verbose] [--every-frame]
//   fmd_wall_table [--real] --case I --save-frame F FILE.png
//
// --real: the cases that look like real clips (a small artery, compressed, with duplex overlays)
// instead of the double-line walls. --case: that case only (its index in the table); --verbose:
// the frames of each false null and wrong value with the codes and what the checks judged;
// --every-frame: that for every frame; --save-frame: that frame of the case as the trackers get it,
// the region outlined in blue. Not a test: it takes a minute or two.

#include "FMDDoubleLineTable.h"

#include <QImage>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace fmd_table;

int main(int argc, char** argv)
{
    int frames = 150, threads = 2, only = -1;
    bool real = false;
    int savedFrame = -1;
    const char* savedFile = nullptr;
    bool verbose = false, everyFrame = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc)
            only = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--save-frame") && i + 2 < argc) {
            savedFrame = std::atoi(argv[++i]);
            savedFile = argv[++i];
        } else if (!std::strcmp(argv[i], "--real"))
            real = true;
        else if (!std::strcmp(argv[i], "--verbose"))
            verbose = true;
        else if (!std::strcmp(argv[i], "--every-frame"))
            verbose = everyFrame = true;
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--threads N] [--real] [--case I] [--verbose] [--every-frame]\n"
                                 "       %s [--real] --case I --save-frame F FILE.png\n", argv[0], argv[0]);
            return 2;
        }
    }
    const std::vector<Case> all = real ? realCases(frames) : cases(frames);
    if (savedFile) {
        // The frame as the trackers get it, with the region outlined.
        if (only < 0 || only >= int(all.size()))
            return 2;
        Case c = all[size_t(only)];
        c.frames = std::max(c.frames, savedFrame + 1);
        const phantom::BModePhantom ph(c.params());
        const std::vector<cv::Mat> looked = lookedFrames(ph, c);
        const cv::Mat m = looked.empty() ? ph.bgra(savedFrame) : looked[size_t(savedFrame)];
        QImage img(m.data, m.cols, m.rows, int(m.step[0]), QImage::Format_RGB32);
        img = img.copy();
        const ROI_int roi = region(ph, c);
        for (int x = roi.x; x < roi.x + roi.width; ++x)
            for (int y : {roi.y - 1, roi.y + roi.height})
                img.setPixel(x, y, qRgb(0, 160, 255));
        for (int y = roi.y; y < roi.y + roi.height; ++y)
            for (int x : {roi.x - 1, roi.x + roi.width})
                img.setPixel(x, y, qRgb(0, 160, 255));
        return img.save(QString::fromLocal8Bit(savedFile)) ? 0 : 1;
    }
    std::vector<Counts> counts(all.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < all.size();)
                if (only < 0 || int(i) == only)
                    counts[i] = run(all[i]);
        });
    for (std::thread& t : pool)
        t.join();

    Counts total;
    int casesWithNulls = 0;
    std::printf("%-3s %-120s %6s %9s %9s %9s %9s %6s\n", "#", "case", "frames", "old right", "old wrong", "new right",
                "new wrong", "f.null");
    for (size_t i = 0; i < all.size(); ++i) {
        if (only >= 0 && int(i) != only)
            continue;
        const Counts& n = counts[i];
        std::printf("%-3zu %-120s %6d %9d %9d %9d %9d %6d\n", i, all[i].name().c_str(), n.frames, n.oldRight, n.oldWrong,
                    n.newRight, n.newWrong, n.falseNulls);
        if (everyFrame)
            for (size_t f = 0; f < n.checks.size(); ++f)
                std::printf("      frame %zu: %.3f, old %.3f, truth %.3f%s; %s\n", f, double(n.diameters[f]),
                            double(n.oldDiameters[f]), double(n.truths[f]), n.streaks[f] ? ", echo across the lumen" : "",
                            describe(n.checks[f]).c_str());
        if (verbose) {
            for (int f : n.falseNullFrames)
                std::printf("      false null at %d: code %d, old %.3f, truth %.3f%s; %s\n", f, n.codes[size_t(f)],
                            double(n.oldDiameters[size_t(f)]), double(n.truths[size_t(f)]),
                            n.streaks[size_t(f)] ? ", echo across the lumen" : "", describe(n.checks[size_t(f)]).c_str());
            for (int f : n.wrongFrames)
                std::printf("      wrong at %d: %.3f, old %.3f, truth %.3f%s; %s\n", f, double(n.diameters[size_t(f)]),
                            double(n.oldDiameters[size_t(f)]), double(n.truths[size_t(f)]),
                            n.streaks[size_t(f)] ? ", echo across the lumen" : "", describe(n.checks[size_t(f)]).c_str());
        }
        total.frames += n.frames;
        total.oldRight += n.oldRight;
        total.oldWrong += n.oldWrong;
        total.newRight += n.newRight;
        total.newWrong += n.newWrong;
        total.falseNulls += n.falseNulls;
        casesWithNulls += n.falseNulls > 0;
    }
    std::printf("%-3s %-120s %6d %9d %9d %9d %9d %6d\n", "", "total", total.frames, total.oldRight, total.oldWrong,
                total.newRight, total.newWrong, total.falseNulls);
    std::printf("cases with false nulls: %d\n", casesWithNulls);
    return 0;
}
