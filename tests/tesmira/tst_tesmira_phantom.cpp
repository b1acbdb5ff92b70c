// Diameter tracking on B-mode phantom clips (speckle, layered walls, fascia, streaks across the
// lumen, heart cycle, probe drift), clean and degraded: a region holding both walls measures
// nearly every frame at the true lumen, one whose top or bottom edge runs through a wall never
// gives a diameter, frames without a vessel give none, and a single such frame costs the tracking
// no more than itself.
#include "BModePhantom.h"
#include "FMDDiameterTracker.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace phantom;

Q_DECLARE_METATYPE(phantom::Degradation)

namespace {

constexpr int kFrames = 100;
constexpr int kRoiX = 200;
constexpr int kRoiWidth = 240;

struct Clip
{
    Params params;
    std::vector<cv::Mat> frames;
    std::vector<FrameTruth> truths;
};

// A thin bright echo in the lumen along the near wall, `mm` below its lumen edge (a reverberation
// or a valve), with its own speckle.
void paintLumenEcho(cv::Mat& bgra, const FrameTruth& truth, double pxPerMm, double mm, uint64_t seed)
{
    cv::RNG rng(seed);
    const double sigma = 0.07 * pxPerMm;
    const double offset = mm * pxPerMm * std::sqrt(1.0 + truth.nearLI.slope * truth.nearLI.slope);
    for (int y = 0; y < bgra.rows; ++y) {
        uchar* row = bgra.ptr<uchar>(y);
        for (int x = 0; x < bgra.cols; ++x) {
            const double d = y - (truth.nearLI.at(x) + offset);
            if (std::fabs(d) > 4 * sigma)
                continue;
            const double grey = 170.0 * std::exp(-d * d / (2 * sigma * sigma)) * rng.uniform(0.6, 1.4);
            const uchar v = uchar(std::max(int(row[4 * x]), std::min(255, int(grey))));
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
        }
    }
}

Clip makeClip(double pxPerMm, const Degradation& degradation, double lumenDb = Params().lumenDb, double tiltDeg = Params().tiltDeg,
              double echoMm = 0.0)
{
    Clip clip;
    clip.params.pxPerMm = pxPerMm;
    clip.params.seed = 7;
    clip.params.degradation = degradation;
    clip.params.lumenDb = lumenDb;
    clip.params.tiltDeg = tiltDeg;
    const BModePhantom phantom(clip.params);
    for (int f = 0; f < kFrames; ++f) {
        clip.frames.push_back(phantom.bgra(f));
        clip.truths.push_back(phantom.truth(f));
        if (echoMm > 0.0 && clip.truths.back().vessel)
            paintLumenEcho(clip.frames.back(), clip.truths.back(), pxPerMm, echoMm, uint64_t(1000 + f));
    }
    return clip;
}

// Codes (and diameters, null where not measured) of a run from `start` with a fresh tracker.
struct Run
{
    std::vector<int> codes;
    std::vector<float> diameters;
};

Run track(const Clip& clip, int top, int bottom, int start = 0, int end = kFrames)
{
    FMDDiameterTracker tracker;
    tracker.setDiameterCalibration(float(clip.params.pxPerMm));
    RoiGeometry roi;
    roi.topLeft = QPointF(kRoiX, top);
    roi.width = kRoiWidth;
    roi.height = bottom - top;
    roi.centre = roi.topLeft + QPointF(roi.width / 2, roi.height / 2);
    tracker.setDiameterAlgoROI(roi);
    Run run;
    for (int f = start; f < end; ++f) {
        FMDDiameterResults r;
        run.codes.push_back(tracker.computeDiameter(cvMatToImageARGB(clip.frames[size_t(f)]), r));
        run.diameters.push_back(run.codes.back() == DiameterSuccess ? r.diameterMm : kNullFloat);
    }
    return run;
}

// Extremes of a line over the clip at the region's two side columns.
double extreme(const Clip& clip, WallLine FrameTruth::*line, bool lowest)
{
    double v = lowest ? 1e9 : -1e9;
    for (const FrameTruth& t : clip.truths)
        for (double x : {double(kRoiX), double(kRoiX + kRoiWidth)})
            v = lowest ? std::min(v, (t.*line).at(x)) : std::max(v, (t.*line).at(x));
    return v;
}

} // namespace

class TestTesmiraPhantom : public QObject
{
    Q_OBJECT
private slots:
    void topEdgeInTheNearWall_data()
    {
        QTest::addColumn<double>("edgeMm");
        QTest::addColumn<double>("tiltDeg");
        QTest::addColumn<bool>("echo");
        for (const bool echo : {false, true})
            for (const double tilt : {0.0, 5.0})
                for (const double edge : {0.3, 0.5, 0.7})
                    QTest::addRow("edge %.1f mm in the wall, tilt %.0f, %s", edge, tilt, echo ? "lumen echo" : "no echo")
                        << edge << tilt << echo;
    }
    void topEdgeInTheNearWall()
    {
        // The region's top edge lies inside the near wall (at the region's middle on the first
        // frame), its bottom edge 1.2 mm beyond the far wall; an echo in the lumen 0.9 mm below
        // the near wall's lumen edge offers the search a wall-like edge inside the region. No
        // diameter, whichever frame the tracking starts on.
        QFETCH(double, edgeMm);
        QFETCH(double, tiltDeg);
        QFETCH(bool, echo);
        const double mm = 12.0;
        const Clip clip = makeClip(mm, Degradation(), Params().lumenDb, tiltDeg, echo ? 0.9 : 0.0);
        const double xc = kRoiX + kRoiWidth / 2.0;
        const int top = int(std::lround(clip.truths.front().nearLI.at(xc) - edgeMm * mm));
        const int bottom = int(std::ceil(extreme(clip, &FrameTruth::farAdventitiaOut, false) + 1.2 * mm));
        for (int start = 0; start < kFrames; start += 15) {
            const Run run = track(clip, top, bottom, start);
            for (size_t i = 0; i < run.diameters.size(); ++i)
                QVERIFY2(run.diameters[i] == kNullFloat,
                         qPrintable(QString("from frame %1: frame %2 measured %3 mm, truth %4")
                                        .arg(start).arg(start + int(i)).arg(run.diameters[i]).arg(clip.truths[size_t(start) + i].lumenMm)));
        }
    }
    void oneFrameWithoutVessel_data()
    {
        // Echoing blood (lumen 34-35 dB below the adventitia instead of 50) leaves fewer columns
        // whose walls stand out of the lumen: frames that tracking measures but a fresh search of
        // the borders refuses.
        QTest::addColumn<double>("pxPerMm");
        QTest::addColumn<double>("lumenDb");
        QTest::addColumn<Degradation>("degradation");
        QTest::addColumn<QVector<int>>("blackAt");
        QTest::addColumn<QVector<int>>("noiseAt");
        Degradation d;
        QTest::newRow("clean, 12 px/mm") << 12.0 << -50.0 << d << QVector<int>{10, 52} << QVector<int>{31};
        QTest::newRow("echoing blood, 12 px/mm") << 12.0 << -34.0 << d << QVector<int>{10, 31, 77} << QVector<int>{52};
        d.noise = 8;
        QTest::newRow("echoing blood, noise 8, 12 px/mm") << 12.0 << -35.0 << d << QVector<int>{31} << QVector<int>{10, 77};
        d = Degradation();
        d.blurSigma = 1.5;
        QTest::newRow("blur 1.5 px, 14 px/mm") << 14.0 << -50.0 << d << QVector<int>{77} << QVector<int>{52};
    }
    void oneFrameWithoutVessel()
    {
        // A black or a noise frame in a tracked clip: no diameter on it, one again within three
        // frames, and from then on the diameters of the clip without that frame.
        QFETCH(double, pxPerMm);
        QFETCH(double, lumenDb);
        QFETCH(Degradation, degradation);
        QFETCH(QVector<int>, blackAt);
        QFETCH(QVector<int>, noiseAt);
        const Clip clip = makeClip(pxPerMm, degradation, lumenDb);
        const int top = int(std::floor(extreme(clip, &FrameTruth::nearAdventitiaOut, true) - 1.2 * pxPerMm));
        const int bottom = int(std::ceil(extreme(clip, &FrameTruth::farAdventitiaOut, false) + 1.2 * pxPerMm));
        const Run whole = track(clip, top, bottom);
        for (const bool noise : {false, true}) {
            for (const int at : noise ? noiseAt : blackAt) {
                Clip gap = clip;
                cv::Mat& frame = gap.frames[size_t(at)];
                if (noise) {
                    cv::Mat grey(frame.rows, frame.cols, CV_8UC1);
                    cv::RNG(uint64_t(at)).fill(grey, cv::RNG::UNIFORM, 0, 256);
                    const cv::Mat planes[] = {grey, grey, grey, cv::Mat(grey.size(), CV_8UC1, cv::Scalar(255))};
                    cv::merge(planes, 4, frame);
                } else {
                    frame = cv::Mat(frame.size(), CV_8UC4, cv::Scalar(0, 0, 0, 255));
                }
                const int end = std::min(kFrames, at + 12);
                const Run run = track(gap, top, bottom, 0, end);
                const QString what = QString("%1 frame %2").arg(noise ? "noise" : "black").arg(at);
                QVERIFY2(run.diameters[size_t(at)] == kNullFloat, qPrintable(what));
                int again = at + 1;
                while (again < end && run.diameters[size_t(again)] == kNullFloat)
                    ++again;
                QVERIFY2(again <= at + 3, qPrintable(QString("%1: %2 frames without a diameter after it").arg(what).arg(again - at - 1)));
                for (int f = again; f < end; ++f) {
                    const float d = run.diameters[size_t(f)], w = whole.diameters[size_t(f)];
                    QVERIFY2((d == kNullFloat) == (w == kNullFloat) && (d == kNullFloat || std::fabs(d - w) <= 0.05f),
                             qPrintable(QString("%1: frame %2 measured %3 mm, %4 mm without it").arg(what).arg(f).arg(d).arg(w)));
                }
            }
        }
    }

    void phantomClips_data()
    {
        QTest::addColumn<double>("pxPerMm");
        QTest::addColumn<Degradation>("degradation");
        Degradation d;
        QTest::newRow("clean, 12 px/mm") << 12.0 << d;
        QTest::newRow("clean, 10 px/mm") << 10.0 << d;
        QTest::newRow("clean, 14 px/mm") << 14.0 << d;
        d = Degradation();
        d.gain = 0.7;
        QTest::newRow("gain -30 %, 12 px/mm") << 12.0 << d;
        d = Degradation();
        d.contrast = 0.9;
        QTest::newRow("contrast -10 %, 10 px/mm") << 10.0 << d;
        d = Degradation();
        d.blurSigma = 1.5;
        QTest::newRow("blur 1.5 px, 14 px/mm") << 14.0 << d;
        d = Degradation();
        d.speckle = 0.3;
        QTest::newRow("speckle 0.3, 12 px/mm") << 12.0 << d;
        d = Degradation();
        d.noise = 8;
        QTest::newRow("noise 8, 10 px/mm") << 10.0 << d;
        d = Degradation();
        d.blackFrames = spreadFrames(5, kFrames);
        d.noiseFrames = {13, 14, 15, 61, 88};
        QTest::newRow("five black and five noise frames, 12 px/mm") << 12.0 << d;
    }
    void phantomClips()
    {
        QFETCH(double, pxPerMm);
        QFETCH(Degradation, degradation);
        const Clip clip = makeClip(pxPerMm, degradation);
        const double mm = pxPerMm;

        // Regions holding both walls, their edges 1 mm or more beyond the adventitia; the second
        // has the fascia on its top and bottom edges at one end.
        const int top1mm = int(std::floor(extreme(clip, &FrameTruth::nearAdventitiaOut, true) - mm));
        const int bottom1mm = int(std::ceil(extreme(clip, &FrameTruth::farAdventitiaOut, false) + mm));
        const int topFascia = int(std::lround(extreme(clip, &FrameTruth::nearFasciaIn, true) - 0.3 * mm));
        const int bottomFascia = int(std::lround(extreme(clip, &FrameTruth::farFasciaIn, false) + 0.3 * mm));
        for (const auto& [top, bottom] : {std::pair(top1mm, bottom1mm), std::pair(topFascia, bottomFascia)}) {
            const Run run = track(clip, top, bottom);
            int vessels = 0, kept = 0;
            for (int f = 0; f < kFrames; ++f) {
                const FrameTruth& t = clip.truths[size_t(f)];
                const float d = run.diameters[size_t(f)];
                if (!t.vessel) {
                    QVERIFY2(d == kNullFloat, qPrintable(QString("frame %1 without a vessel: %2 mm").arg(f).arg(d)));
                    continue;
                }
                ++vessels;
                // The refinement's edges sit some hundredths of a millimetre inside the lumen of
                // these walls (a thin bright intima): 0.1 mm holds them.
                if (d != kNullFloat && std::fabs(d - t.lumenMm) <= 0.1)
                    ++kept;
                else if (d != kNullFloat)
                    QFAIL(qPrintable(QString("region %1-%2, frame %3: %4 mm, truth %5").arg(top).arg(bottom).arg(f).arg(d).arg(t.lumenMm)));
            }
            QVERIFY2(kept >= int(std::ceil(0.99 * vessels)),
                     qPrintable(QString("region %1-%2: %3 of %4 frames measured").arg(top).arg(bottom).arg(kept).arg(vessels)));
        }

        // Regions whose top or bottom edge runs through a wall (at the region's middle on the
        // first frame: through the intima-media complex, at its media-adventitia line), the
        // tracking started on any frame: refused, never a diameter.
        const double xc = kRoiX + kRoiWidth / 2.0;
        const FrameTruth& first = clip.truths.front();
        struct Cut
        {
            const char* name;
            int top, bottom;
            bool nearWall;
        };
        const Cut cuts[] = {
            {"top in the intima-media", int(std::lround(first.nearLI.at(xc) - 0.3 * mm)), bottom1mm, true},
            {"top at the media-adventitia line", int(std::lround(first.nearLI.at(xc) - 0.7 * mm)), bottom1mm, true},
            {"bottom at the media-adventitia line", top1mm, int(std::lround(first.farLI.at(xc) + 0.7 * mm)) + 1, false},
        };
        for (const Cut& cut : cuts) {
            for (int start : {0, 37}) {
                const Run run = track(clip, cut.top, cut.bottom, start);
                int inWall = 0, refused = 0;
                for (int f = start; f < kFrames; ++f) {
                    const FrameTruth& t = clip.truths[size_t(f)];
                    const size_t i = size_t(f - start);
                    if (!t.vessel) {
                        QCOMPARE(run.diameters[i], kNullFloat);
                        continue;
                    }
                    // Frames whose drift keeps the edge inside the wall by 0.15 mm or more.
                    const double edge = cut.nearWall ? cut.top : cut.bottom - 1;
                    const double li = cut.nearWall ? t.nearLI.at(xc) : t.farLI.at(xc);
                    const double out = cut.nearWall ? t.nearAdventitiaOut.at(xc) : t.farAdventitiaOut.at(xc);
                    const double margin = 0.15 * mm;
                    if (cut.nearWall ? !(edge <= li - margin && edge >= out + margin)
                                     : !(edge >= li + margin && edge <= out - margin))
                        continue;
                    ++inWall;
                    QVERIFY2(run.diameters[i] == kNullFloat,
                             qPrintable(QString("%1, from frame %2: frame %3 measured %4 mm").arg(cut.name).arg(start).arg(f).arg(run.diameters[i])));
                    if (run.codes[i] == DiameterRoiCutsWall)
                        ++refused;
                }
                QVERIFY2(inWall >= 30, cut.name);
                // Mostly said as such (a few frames have no wall pair at all).
                QVERIFY2(refused >= int(0.7 * inWall), qPrintable(QString("%1: %2 of %3").arg(cut.name).arg(refused).arg(inWall)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTesmiraPhantom)
#include "tst_tesmira_phantom.moc"
