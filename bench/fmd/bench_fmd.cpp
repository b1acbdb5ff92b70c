// Per-frame cost of the FMD measurements (diameter tracking + Doppler envelope) on 640x480
// synthetic frames, one thread: the core alone, and the plug-in's frame entry as the players call
// it (a QtAV frame, 10 px/mm, Doppler on), in alternating rounds. Prints "name: value unit" lines
// and the target verdict.
#include "BenchReport.h"
#include "FMDProcessor.h"
#include "FMDSynthetic.h"
#include "LMVTesmira.h"
#include "ROI_Rectangle.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QtAV/VideoFrame.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace fmdtest;

namespace {

// 40 ms is one frame at 25 frames/s, matching the i / 25.0 timestamps below; the
// frame_period_ratio figures divide by it.
constexpr double kFramePeriodMs = 40.0;
// Frames are rendered before any timing and reused by modulo, so the cost of drawing them stays
// out of the figures.
constexpr int kDistinctFrames = 50;
const int kMeasuredFrames = bench::pick(500, 50);

// Result of one measure() run, with times in milliseconds. The fields travel together, so a round
// picked by its frame median brings its own p95 and channel medians.
struct Figures
{
    double medianMs = 0;
    double p95Ms = 0;
    double diameterMedianMs = 0;
    double dopplerMedianMs = 0;
};

// -1 (not measured) when there are no values.
double percentile(std::vector<double> v, double q)
{
    // Without this, v.size() - 1 would wrap round, since size_t is unsigned.
    if (v.empty())
        return -1;
    // The vector is taken by value, so sorting leaves the caller's samples in frame order.
    std::sort(v.begin(), v.end());
    // Nearest rank, no interpolation: 500 values at q = 0.95 give 474.05 + 0.5, so index 474;
    // three values at 0.5 give index 1. An even count takes the upper middle, index 25 of 50.
    return v[size_t(q * double(v.size() - 1) + 0.5)];
}

// Sets up a fresh processor, warms it up, then times whole frames from outside while the profiling
// hook times the two channels inside the same calls.
Figures measure(double pxPerMm)
{
    std::vector<cv::Mat> frames;
    for (int i = 0; i < kDistinctFrames; ++i)
        frames.push_back(beatingFrame(pxPerMm, i));

    FMDProcessor processor;
    std::vector<double> diameterNs, dopplerNs;
    QElapsedTimer span;
    // One timer serves both channels, so their spans must not overlap or nest. Channel 0 is the
    // diameter; any other channel counts as Doppler.
    processor.setProfilingHook([&](int channel, bool finished) {
        if (!finished)
            span.start();
        else
            (channel == 0 ? diameterNs : dopplerNs).push_back(double(span.nsecsElapsed()));
    });
    processor.onFrameReceived(frames[0], 0.0, true);
    processor.setDiameterCalibration(float(pxPerMm));
    RoiGeometry roi;
    // At 30 px/mm a vessel of about 4 mm is some 120 px across and would not fit in a height of
    // 110; at 10 px/mm it is only about 40 px.
    roi.width = pxPerMm > 15 ? 300 : 200;
    roi.height = pxPerMm > 15 ? 240 : 110;
    roi.centre = QPointF(320, pxPerMm > 15 ? 150 : 140);
    // Must agree with centre and size: at 10 px/mm this is (220, 85).
    roi.topLeft = roi.centre - QPointF(roi.width / 2, roi.height / 2);
    // A region that stays put: requests to move or reset it are ignored, so every frame is
    // measured over the same area.
    struct Item : FMDRoiItem
    {
        RoiGeometry g;
        std::optional<RoiGeometry> geometry() const override { return g; }
        void moveCentreY(double) override {}
        void reset() override {}
    };
    auto item = std::make_shared<Item>();
    item->g = roi;
    processor.setDiameterRoi(item);
    RoiGeometry doppler;
    doppler.width = 520;
    doppler.height = 170;
    // With a height of 170 this spans y 310 to 480, down to the frame's bottom edge and clear of
    // the diameter region.
    doppler.centre = QPointF(320, 395);
    processor.setDopplerRoi(doppler);
    processor.setDopplerCalibration(QPointF(100, 1));
    processor.setEnableDoppler(true);
    // Warm-up: border search and zero-line search happen once.
    for (int i = 0; i < 20; ++i)
        processor.onFrameReceived(frames[size_t(i % kDistinctFrames)], i / 25.0, true);
    // Drops the samples gathered so far, so the channel medians cover the same frames as frameMs.
    diameterNs.clear();
    dopplerNs.clear();

    std::vector<double> frameMs;
    frameMs.reserve(kMeasuredFrames);
    QElapsedTimer timer;
    for (int i = 0; i < kMeasuredFrames; ++i) {
        const cv::Mat& frame = frames[size_t(i % kDistinctFrames)];
        // The span holds the call alone, including the small cost of the profiling hook.
        timer.start();
        processor.onFrameReceived(frame, i / 25.0, true);
        frameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Figures f;
    f.medianMs = percentile(frameMs, 0.5);
    f.p95Ms = percentile(frameMs, 0.95);
    f.diameterMedianMs = bench::ratio(percentile(diameterNs, 0.5), 1e6);
    f.dopplerMedianMs = bench::ratio(percentile(dopplerNs, 0.5), 1e6);
    const float d = processor.diameterResults()->currDiameter();
    // Timings mean little if the vessel was lost. The negated range also catches NaN; it only
    // warns and the figures are still returned.
    if (!(d > 3.5f && d < 4.5f))
        std::printf("warning: tracked diameter %.3f mm at %.0f px/mm (expected about 4)\n", double(d), pxPerMm);
    return f;
}

// Median per-frame time through LMVTesmira::onFrameReceived(const QtAV::VideoFrame&) at 10 px/mm.
double measurePlugin(double pxPerMm, float* tracked)
{
    std::vector<QtAV::VideoFrame> frames;
    std::vector<cv::Mat> mats;
    for (int i = 0; i < kDistinctFrames; ++i) {
        mats.push_back(beatingFrame(pxPerMm, i));
        const cv::Mat& m = mats.back();
        // Wraps the Mat's pixels without copying, which needs four bytes per pixel and the Mat's
        // real row stride.
        const QImage image(m.data, m.cols, m.rows, int(m.step[0]), QImage::Format_ARGB32);
        // The deep copy gives the video frame pixels that do not depend on the Mat's buffer.
        frames.emplace_back(image.copy());
    }
    LMVTesmira plugin;
    ROI_Rectangle roi, dopplerRoi;
    roi.setSize(QSizeF(640, 480));
    dopplerRoi.setSize(QSizeF(640, 480));
    roi.setData(QPointF(320, 140), QPointF(200, 110), 0.0);
    // Centre 392 and height 160 span y 312 to 472.
    dopplerRoi.setData(QPointF(320, 392), QPointF(520, 160), 0.0); // inside the item's area
    plugin.onFrameReceived(frames[0]);
    plugin.setDiameterCalibration(float(pxPerMm));
    plugin.setDiameterRoi(&roi);
    plugin.setDopplerRoi(&dopplerRoi);
    plugin.setDopplerCalibration(QPointF(100, 1));
    plugin.setEnableDoppler(true);
    for (int i = 0; i < 20; ++i)
        plugin.onFrameReceived(frames[size_t(i % kDistinctFrames)]);
    std::vector<double> frameMs;
    QElapsedTimer timer;
    for (int i = 0; i < kMeasuredFrames; ++i) {
        QtAV::VideoFrame& frame = frames[size_t(i % kDistinctFrames)];
        // Stamped anew on each pass, outside the timed span, so time keeps rising when frames are
        // reused: i = 50 gets 2.0 s, not 0 again.
        frame.setTimestamp(i / 25.0);
        timer.start();
        plugin.onFrameReceived(frame);
        frameMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    *tracked = plugin.diameterResults()->currDiameter();
    return percentile(frameMs, 0.5);
}

} // namespace

int main(int argc, char** argv)
{
    bench::takeShortOption(argc, argv);
    // Must precede the QGuiApplication, which picks its platform plug-in on construction; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The plug-in's entry and the core alone in alternating rounds: the machine is shared.
    std::vector<double> pluginMs, coreMs;
    float tracked = 0.f;
    for (int round = 0; round < bench::pick(3, 1); ++round) {
        // Even rounds run the core first and odd rounds the plug-in, so neither side always gets
        // the earlier slot.
        if (round % 2) {
            pluginMs.push_back(measurePlugin(10.0, &tracked));
            coreMs.push_back(measure(10.0).medianMs);
        } else {
            coreMs.push_back(measure(10.0).medianMs);
            pluginMs.push_back(measurePlugin(10.0, &tracked));
        }
    }
    const double pluginMedian = percentile(pluginMs, 0.5);
    const double coreMedian = percentile(coreMs, 0.5);
    // Checks the last round's value only, as each round overwrites it.
    if (!(tracked > 3.5f && tracked < 4.5f))
        std::printf("warning: plug-in tracked diameter %.3f mm (expected about 4)\n", double(tracked));
    // Each calibration's figures come from the median of three rounds: the machine is shared.
    auto medianRound = [](double pxPerMm) {
        std::vector<Figures> rounds{measure(pxPerMm), measure(pxPerMm), measure(pxPerMm)};
        // Whole rounds are sorted by frame median, so the p95 and channel figures come from that
        // middle round and are not medians of their own.
        std::sort(rounds.begin(), rounds.end(), [](const Figures& a, const Figures& b) { return a.medianMs < b.medianMs; });
        return rounds[1];
    };
    const Figures f10 = medianRound(10.0);
    const Figures f30 = medianRound(30.0);
    bench::figure("frame_median_10pxmm", f10.medianMs, 3, "ms");
    bench::figure("frame_p95_10pxmm", f10.p95Ms, 3, "ms");
    bench::figure("diameter_median_10pxmm", f10.diameterMedianMs, 3, "ms");
    bench::figure("doppler_median_10pxmm", f10.dopplerMedianMs, 3, "ms");
    // Share of the frame period used: 0.18 ms of 40 gives 0.0045, hence four decimals.
    bench::figure("frame_period_ratio_10pxmm", bench::ratio(f10.medianMs, kFramePeriodMs), 4, "ratio");
    bench::figure("frame_median_30pxmm", f30.medianMs, 3, "ms");
    bench::figure("frame_p95_30pxmm", f30.p95Ms, 3, "ms");
    bench::figure("diameter_median_30pxmm", f30.diameterMedianMs, 3, "ms");
    bench::figure("doppler_median_30pxmm", f30.dopplerMedianMs, 3, "ms");
    bench::figure("frame_period_ratio_30pxmm", bench::ratio(f30.medianMs, kFramePeriodMs), 4, "ratio");
    bench::figure("plugin_frame_median_10pxmm", pluginMedian, 3, "ms");
    bench::figure("core_frame_median_10pxmm_paired", coreMedian, 3, "ms");
    // Divides by the core median from the paired rounds, not f10's, so both sides ran under
    // similar load.
    bench::figure("plugin_to_core_ratio_10pxmm", bench::ratio(pluginMedian, coreMedian), 3, "ratio");
    std::vector<std::string> missed;
    // Negated comparisons make NaN count as a miss.
    if (!(f10.medianMs < 3.0))
        missed.push_back("frame_median_10pxmm < 3 ms");
    if (!(pluginMedian < 1.0))
        missed.push_back("plugin_frame_median_10pxmm < 1 ms");
    // A frame at video rate leaves room for the screens, and the wall checks cost the tracking
    // next to nothing.
    if (!(f10.medianMs < 0.18))
        missed.push_back("frame_median_10pxmm < 0.18 ms");
    if (!(f30.medianMs < 0.65))
        missed.push_back("frame_median_30pxmm < 0.65 ms");
    return bench::finish(missed);
}
