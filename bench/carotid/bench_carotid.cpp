// Per-frame time of the carotid wall detection on a synthetic 640 x 480 B-mode frame with a
// 400 x 300 region, at 10 px/mm and at 60 px/mm (the largest edge-operator kernel), one thread;
// the same frame through the plug-in's frame entry; and a plaque computation.

#include "CarotidWallDetection.h"
#include "WallLineFit.h"
#include "bench_carotid_plaque.h"
#include "BenchReport.h"
#include "LMVOrvella.h"
#include "ROI_Rectangle.h"

#include <QGuiApplication>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The size is shared by the synthetic frame and by each view laid over its pixels. A view's stride
// is counted in pixels for ImageARGB (Width) but in bytes for QImage (Width * 4 = 2560), so a
// change of pixel format touches the second and not the first.
constexpr int Width = 640, Height = 480;
constexpr double FramePeriodMs = 40.0; // 25 fps

// Rows in pixels at the middle column (x = 320), top to bottom. makeFrame adds the tilt for other
// columns, and its grey bands come out right only if the four values ascend.
struct Walls {
    double nearMA, nearLI, farLI, farMA;
};

// Each edge crossed from top to bottom shifts the grey by 100: 220 outside, 120 between nearMA and
// nearLI, 20 in the lumen, then 120 and 220 again. With walls at 160, 168, 300 and 308, the middle
// column holds 220 at row 150, 120 at row 164 and 20 at row 200, before noise. The same seed gives
// the same frame; it must not be 0, since the xorshift below would then stay at 0.
std::vector<uint32_t> makeFrame(const Walls& w, uint32_t seed)
{
    std::vector<uint32_t> pixels(size_t(Width) * Height);
    uint32_t state = seed;
    // The share of pixel row y that lies below edge e, so that edges keep their sub-pixel
    // position: for an edge at 160.3, row 160 gets 0.2, row 159 gets 0 and row 161 gets 1.
    auto step = [](double y, double e) { return std::clamp(y + 0.5 - e, 0.0, 1.0); };
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // The walls drop 0.05 px per column, from -16 px at x = 0 to about +16 px at the right
            // edge. The regions below are rotated by atan(0.05), about 2.86 degrees, to follow
            // them; change both together.
            const double shift = 0.05 * (x - Width / 2);
            double g = 220 - 100 * step(y, w.nearMA + shift) - 100 * step(y, w.nearLI + shift)
                       + 100 * step(y, w.farLI + shift) + 100 * step(y, w.farMA + shift);
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Noise of -6 to +6. The remainder is cast to int first because an unsigned
            // subtraction would wrap below 6.
            const int grey = std::clamp(int(std::lround(g)) + int(state % 13) - 6, 0, 255);
            // The multiplication copies the grey into red, green and blue under an opaque alpha:
            // grey 0x14 becomes 0xFF141414.
            pixels[size_t(y) * Width + x] = 0xFF000000u | uint32_t(grey) * 0x010101u;
        }
    }
    return pixels;
}

// Counts only the time the calling thread spends on a processor, so waiting is left out, and so is
// work done on other threads.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values (index 150 of 300), and an empty vector is not allowed.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times cover all timed frames, while imt and diameter are those of the last one; main prints -1
// for a measurement that is not above 0.
struct Figures {
    double medianMs = 0;
    double maxMs = 0;
    double cpuMedianMs = 0; // the thread's own time: what the work costs on a busy machine
    float imt = 0, diameter = 0;
};

// Processes one unchanging frame again and again with the same detector and results object, so the
// spread of the times comes from the machine and the detector's state, not from the input. Needs
// at least one frame, as the median and the maximum have no value for none.
Figures run(float calibration, const Walls& walls, int frames)
{
    const std::vector<uint32_t> pixels = makeFrame(walls, 12345);
    ImageARGB image;
    // The view only points into the vector, which therefore has to outlive every call that uses
    // it.
    image.pixels = pixels.data();
    image.stride = image.width = Width;
    image.height = Height;

    CarotidWallDetection det;
    det.algoSetCal(calibration);
    det.algoSetROI(RoiValues{120, 90, 400, 300, std::atan(0.05) * 180 / 3.14159265358979});
    CAR_ProcessedResults results;
    // Its time is not recorded, which keeps the one-time costs of a first call out of the maximum.
    det.algoImtProcess(image, results); // warm-up
    std::vector<double> times, cpuTimes;
    for (int i = 0; i < frames; ++i) {
        // The CPU clock is read outside the wall-clock pair, so its own cost never enters the wall
        // time; the CPU figure includes the two steady_clock reads instead.
        const double c0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        det.algoImtProcess(image, results);
        const auto t1 = std::chrono::steady_clock::now();
        cpuTimes.push_back(threadCpuMs() - c0);
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    Figures f;
    f.medianMs = median(times);
    f.maxMs = *std::max_element(times.begin(), times.end());
    f.cpuMedianMs = median(cpuTimes);
    f.imt = results.imt;
    f.diameter = results.diameter;
    return f;
}

// The operator evaluated pixel by pixel over the same number of samples, for comparison.
double referenceOperatorMs(float calibration, const Walls& walls)
{
    const std::vector<uint32_t> pixels = makeFrame(walls, 12345);
    ImageARGB image;
    image.pixels = pixels.data();
    image.stride = image.width = Width;
    image.height = Height;
    IMTWallParams p;
    CarotidWallDetection::algoSetWallPar(p, calibration);
    // Writes to a volatile cannot be dropped, so the compiler has to keep the operator calls whose
    // results are otherwise unused.
    volatile float sink = 0;
    // Two bands of 150 rows (90 to 239 and 240 to 389) at 31 columns (120 to 510, every 13) make
    // 9,300 evaluations. They are timed as one pass, not as a median, so this figure is noisier
    // than the others.
    const auto t0 = std::chrono::steady_clock::now();
    for (int wall = 0; wall < 2; ++wall)
        for (int c = 0; c < 400; c += 13)
            for (int i = 0; i < 150; ++i)
                sink = sink + CarotidWallDetection::algoComputeFOAM(image, 120 + c, 90 + 150 * wall + i,
                                                             p.meanKernel, p.momentKernel,
                                                             p.kernelSize);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// The wall lines' robust fit against cv::fitLine (the same L1 fit, bit for bit) on 500 wall-like
// point sets of 31 points (a wall at 10 px/mm), alternating rounds; CPU time per fit.
struct FitFigures {
    double oursUs = 0, openCvUs = 0;
};

FitFigures lineFitFigures()
{
    // The fixed seed gives every run of the same build the same point sets.
    std::mt19937 gen(32);
    std::vector<std::vector<cv::Point>> sets(500);
    for (auto& pts : sets) {
        const double slope = std::uniform_real_distribution<>(-0.1, 0.1)(gen);
        const double at = 100 + gen() % 300;
        for (int i = 0; i < 31; ++i) {
            const int x = 120 + 13 * i;
            double y = slope * x + at + std::normal_distribution<>(0, 1.0)(gen);
            // About one point in ten is thrown up to 12 px further off the line, so the robust fit
            // has outliers to weigh down.
            if (gen() % 10 == 0)
                y += std::uniform_real_distribution<>(-12, 12)(gen);
            pts.emplace_back(x, int(std::lround(y)));
        }
    }
    std::vector<double> ours, theirs;
    volatile float sink = 0;
    // An odd number of rounds gives the median a true middle value. Both fits run in each round,
    // so a slow spell of the machine tends to hit both.
    for (int round = 0; round < 7; ++round) {
        double c0 = threadCpuMs();
        for (const auto& pts : sets)
            sink = sink + orvella::fitWallLine(pts, cv::DIST_L1).y0;
        double c1 = threadCpuMs();
        // Milliseconds per round to microseconds per fit: a round of 5 ms over 500 sets is 10 us.
        ours.push_back((c1 - c0) * 1e3 / double(sets.size()));
        c0 = threadCpuMs();
        for (const auto& pts : sets) {
            cv::Vec4f line;
            cv::fitLine(pts, line, cv::DIST_L1, 1.0, 0.001, 0.001);
            sink = sink + line[3];
        }
        c1 = threadCpuMs();
        theirs.push_back((c1 - c0) * 1e3 / double(sets.size()));
    }
    return {median(ours), median(theirs)};
}

// The plug-in's frame entry as the player uses it: a 32-bit frame in, the results map out
// (diameterReady), against the wall detection alone on the same frame, in the same run.
struct PluginFigures {
    double medianMs = 0;
    double maxMs = 0;
    double coreMedianMs = 0;
    // Counts the diameterReady signals; -1 marks a run whose frames were not measured.
    int maps = 0;
};

// Runs its own (offscreen) application object for the ROI item; call when no other one exists.
PluginFigures pluginFrameFigures(const Walls& walls, int frames)
{
    // QGuiApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "bench_carotid";
    char* argv[] = {name, nullptr};
    // The platform is chosen when the application object is constructed, so this has to come
    // first. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const std::vector<uint32_t> pixels = makeFrame(walls, 12345);
    // QImage does not copy this buffer, so the pixels must stay alive and unchanged while the
    // image is in use.
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), Width, Height, Width * 4,
                       QImage::Format_ARGB32);
    QtAV::VideoFrame frame(image);
    const double rotation = std::atan(0.05) * 180 / 3.14159265358979;

    LMVOrvella plugin;
    ROI_Rectangle roi;
    roi.setSize(QSizeF(Width, Height));
    plugin.resetProcessing(plugin.modalityCarotidCineloop());
    // The same region as the detector's below, given by its centre: 120 + 400 / 2 = 320 and 90 +
    // 300 / 2 = 240.
    roi.setData(QPointF(320, 240), QPointF(400, 300), rotation);
    plugin.setDiameterCalibration(10.f);
    plugin.setFps(25.0);
    plugin.setDiameterRoi(&roi);
    PluginFigures f;
    QVariantMap last;
    // The handler runs directly inside the emitting call. No event loop runs here, so a map counts
    // only if it is emitted before the frame loop ends.
    QObject::connect(&plugin, &LMVOrvella::diameterReady, [&](const QVariantMap& map) {
        last = map;
        ++f.maps;
    });

    CarotidWallDetection core;
    core.algoSetCal(10.f);
    core.algoSetROI(RoiValues{120, 90, 400, 300, rotation});
    ImageARGB view;
    view.pixels = pixels.data();
    view.stride = view.width = Width;
    view.height = Height;
    CAR_ProcessedResults results;

    std::vector<double> times, coreTimes;
    for (int i = 0; i < frames; ++i) {
        // Timestamps in seconds, 0.04 apart, to agree with the 25 fps set above.
        frame.setTimestamp(i / 25.0);
        const auto t0 = std::chrono::steady_clock::now();
        plugin.onFrameReceived(frame);
        // This reading ends the plug-in's sample and starts the detector's, so the two alternate
        // frame by frame under the same load.
        const auto t1 = std::chrono::steady_clock::now();
        core.algoImtProcess(view, results);
        const auto t2 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        coreTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    f.medianMs = median(times);
    f.maxMs = *std::max_element(times.begin(), times.end());
    f.coreMedianMs = median(coreTimes);
    // The contents are checked on the last map only, the count over all frames: 29 maps for 30
    // frames already void the run. An empty map fails too, because a missing isValidFrame reads as
    // false.
    if (!last.value("isValidFrame").toBool() || last.value("diameter").toDouble() > 1e6 || f.maps != frames) {
        f.maps = -1; // the frame was not measured: the figures mean nothing
        f.medianMs = f.maxMs = -1;
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    bench::takeShortOption(argc, argv);
    // The lumen is 132 px high in both frames: 13.2 mm at 10 px/mm here and 2.2 mm at 60 px/mm
    // below, measured vertically.
    const Walls at10{160, 168, 300, 308};   // 0.8 mm IMT at 10 px/mm
    const Walls at60{110, 158, 290, 338};   // 0.8 mm IMT at 60 px/mm
    const int pluginFrames = bench::pick(300, 30);

    const Figures f10 = run(10.f, at10, bench::pick(300, 30));
    const Figures f60 = run(60.f, at60, bench::pick(60, 6));
    const double ref60 = referenceOperatorMs(60.f, at60);
    // Creates and destroys its own QGuiApplication. Qt allows one at a time, so this call must be
    // over before pluginFrameFigures makes the next.
    const PlaqueFigures plaque = measurePlaqueComputation(bench::pick(60, 6));

    bench::figure("wall_detection_10pxmm_median", f10.medianMs, 3, "ms");
    std::printf("wall_detection_10pxmm_median_target: 0.75 ms\n");
    bench::figure("wall_detection_10pxmm_max", f10.maxMs, 3, "ms");
    bench::figure("wall_detection_10pxmm_cpu_median", f10.cpuMedianMs, 3, "ms");
    // The share of a frame period used: a median of 0.75 ms gives 0.75 / 40 = 0.0188.
    bench::figure("wall_detection_10pxmm_ratio_to_25fps_period", bench::ratio(f10.medianMs, FramePeriodMs), 4, "ratio");
    bench::figure("wall_detection_60pxmm_median", f60.medianMs, 3, "ms");
    std::printf("wall_detection_60pxmm_median_target: 5 ms\n");
    bench::figure("wall_detection_60pxmm_max", f60.maxMs, 3, "ms");
    bench::figure("wall_detection_60pxmm_cpu_median", f60.cpuMedianMs, 3, "ms");
    bench::figure("wall_detection_60pxmm_ratio_to_25fps_period", bench::ratio(f60.medianMs, FramePeriodMs), 4, "ratio");
    bench::figure("per_pixel_operator_only_60pxmm", ref60, 3, "ms");
    // Above 1, evaluating the operator pixel by pixel alone takes longer than the complete
    // detection of a frame.
    bench::figure("per_pixel_operator_only_to_frame_ratio_60pxmm", bench::ratio(ref60, f60.medianMs), 1, "ratio");
    // No wall found leaves no thickness: the frames were timed, but nothing was measured on them.
    bench::figure("imt_10pxmm", f10.imt > 0 ? double(f10.imt) : -1, 3, "mm");
    bench::figure("diameter_10pxmm", f10.diameter > 0 ? double(f10.diameter) : -1, 3, "mm");
    bench::figure("imt_60pxmm", f60.imt > 0 ? double(f60.imt) : -1, 3, "mm");
    bench::figure("diameter_60pxmm", f60.diameter > 0 ? double(f60.diameter) : -1, 3, "mm");
    bench::figure("plaque_computation_median", plaque.medianMs, 3, "ms");
    bench::figure("plaque_computation_max", plaque.maxMs, 3, "ms");
    // The unit is part of a printf format, so a literal percent sign is doubled.
    bench::figure("plaque_computation_stenosis", plaque.stenosis, 1, "%%");
    bench::figure("plaque_computation_diameter_lines", plaque.lines, 0, "lines");

    const FitFigures fit = lineFitFigures();
    bench::figure("wall_line_fit_cpu", fit.oursUs, 1, "us");
    bench::figure("wall_line_fit_opencv_cpu", fit.openCvUs, 1, "us");
    bench::figure("wall_line_fit_ratio_to_opencv", bench::ratio(fit.oursUs, fit.openCvUs), 3, "ratio");

    const PluginFigures plugin10 = pluginFrameFigures(at10, pluginFrames);
    bench::figure("plugin_frame_10pxmm_median", plugin10.medianMs, 3, "ms");
    bench::figure("plugin_frame_10pxmm_max", plugin10.maxMs, 3, "ms");
    bench::figure("plugin_frame_10pxmm_ratio_to_core", bench::ratio(plugin10.medianMs, plugin10.coreMedianMs), 3, "ratio");

    // Only the four medians below, and the plug-in's map count, can miss a target; the remaining
    // figures are printed for information.
    std::vector<std::string> missed;
    // The lower bound is needed because a failed run reports -1, which would pass as fast. Writing
    // the tests as a negated "less than" makes a NaN count as missed as well.
    if (!(plugin10.medianMs >= 0 && plugin10.medianMs < 2.5) || plugin10.maps != pluginFrames)
        missed.push_back("plugin_frame_10pxmm<2.5ms");
    if (!(f10.medianMs < 0.75))
        missed.push_back("median_10pxmm<0.75ms");
    if (!(f60.medianMs < 5.0))
        missed.push_back("median_60pxmm<5ms");
    if (!(plaque.medianMs < 20.0))
        missed.push_back("plaque_computation_median<20ms");
    return bench::finish(missed);
}
