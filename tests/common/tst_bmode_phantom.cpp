// The B-mode phantom the wall checks are judged on: its true lines lie where its pictures show the
// edges, a seed gives the same bytes, each degradation changes what it names, and a clip is fast.

#include "BModePhantom.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace phantom;

// Lets QTest's data tables carry Params as a column type; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(phantom::Params)

namespace {

// Four bins a pixel give the profile a step of 0.25 px, finer than the half pixel the edges are
// judged to.
constexpr int BinsPerPx = 4;
constexpr int ReachPx = 8;

// Mean grey against the row offset from a line (bins of 1/BinsPerPx px, -ReachPx ... ReachPx),
// over the columns 40 ... width - 40 of the given frames.
std::vector<double> profileAround(const BModePhantom &ph, const std::vector<int> &frames,
                                  WallLine FrameTruth::*line)
{
    // 2 * 8 * 4 + 1 = 65 bins; bin 32 is the line itself, bin 0 is -8 px and bin 64 is +8 px.
    const int bins = 2 * ReachPx * BinsPerPx + 1;
    std::vector<double> sum(size_t(bins), 0.0), count(size_t(bins), 0.0);
    for (int f : frames) {
        const cv::Mat g = ph.grey(f);
        // The line is read anew for each frame, so profiles of a moving wall add up in the wall's
        // own coordinates and its motion does not smear the edge.
        const WallLine l = ph.truth(f).*line;
        for (int x = 40; x < g.cols - 40; ++x) {
            const double at = l.at(x);
            for (int y = int(std::floor(at)) - ReachPx; y <= int(std::ceil(at)) + ReachPx; ++y) {
                // With the line at 100.3, row 103 is 2.7 px below it: 10.8 rounds to 11, plus 32
                // gives bin 43.
                const int bin = int(std::lround((y - at) * BinsPerPx)) + ReachPx * BinsPerPx;
                // The row range is rounded outwards, so its ends can miss the profile: with the
                // line at 100.3, row 92 would be bin -1.
                if (y < 0 || y >= g.rows || bin < 0 || bin >= bins)
                    continue;
                sum[size_t(bin)] += g.at<uchar>(y, x);
                count[size_t(bin)] += 1;
            }
        }
    }
    // An empty bin becomes 0 and would look like a black step. On a level line one frame fills
    // only every fourth bin, so the caller has to pass frames with the wall at different fractions
    // of a pixel.
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = count[i] > 0 ? sum[i] / count[i] : 0.0;
    return sum;
}

// Offset (px) of the steepest rise towards the wall within +-3 px of the line, and that rise
// (grey levels per px). `down`: the wall lies below the line (far wall).
std::pair<double, double> steepestRise(const std::vector<double> &profile, bool down)
{
    // Needs the 65 values of profileAround(). The search covers bins 20 to 44 and reads two
    // further on each side, so it stays inside the profile.
    const int centre = ReachPx * BinsPerPx;
    const int half = BinsPerPx / 2; // differences over 1 px
    double best = -1e9, bestAt = 1e9;
    for (int b = centre - 3 * BinsPerPx; b <= centre + 3 * BinsPerPx; ++b) {
        // A near wall lies above its line, where brightness grows as the row falls; the sign is
        // turned so that a rise into either wall counts as positive.
        const double rise = (profile[size_t(b + half)] - profile[size_t(b - half)]) * (down ? 1 : -1);
        if (rise > best) {
            best = rise;
            // Bin 34 gives (34 - 32) / 4 = +0.5 px, that is half a pixel below the line. Equal
            // rises keep the first one found.
            bestAt = double(b - centre) / BinsPerPx;
        }
    }
    return {bestAt, best};
}

// White strictly between the two LI lines, drawn in by marginPx rows at each. Rounding goes
// inwards: a near line at 100.2 with a margin of 3 starts the mask at row 104.
cv::Mat lumenMask(const BModePhantom &ph, int frame, double marginPx)
{
    const FrameTruth t = ph.truth(frame);
    cv::Mat mask(ph.params().height, ph.params().width, CV_8UC1, cv::Scalar(0));
    for (int x = 0; x < mask.cols; ++x)
        for (int y = int(std::ceil(t.nearLI.at(x) + marginPx)); y <= int(std::floor(t.farLI.at(x) - marginPx)); ++y)
            if (y >= 0 && y < mask.rows)
                mask.at<uchar>(y, x) = 255;
    return mask;
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data fills the table whose rows the
// slot of the same name is run with.
class TestBModePhantom : public QObject
{
    Q_OBJECT
private slots:
    void truthLinesOnTheEdges_data();
    void truthLinesOnTheEdges();
    void lumenDarkWithStreaksNowAndThen();
    void seedGivesTheSameBytes();
    void degradations_data();
    void degradations();
    void clipIsFast();
};

void TestBModePhantom::truthLinesOnTheEdges_data()
{
    QTest::addColumn<Params>("params");
    Params flat;
    flat.tiltDeg = 0;
    flat.pxPerMm = 10;
    QTest::newRow("flat, 10 px/mm") << flat;
    Params tilted;
    tilted.tiltDeg = 10;
    tilted.pxPerMm = 14;
    tilted.diameterMm = 6;
    tilted.nearImtMm = 1.0;
    tilted.farImtMm = 0.5;
    tilted.seed = 7;
    QTest::newRow("tilted 10 deg, 14 px/mm, carotid") << tilted;
    Params upward;
    // Rows count downwards, so a negative tilt makes the walls rise to the right. Fields not set
    // here keep the defaults of Params.
    upward.tiltDeg = -6;
    upward.seed = 3;
    QTest::newRow("tilted -6 deg, 12 px/mm") << upward;
}

void TestBModePhantom::truthLinesOnTheEdges()
{
    QFETCH(Params, params);
    const BModePhantom ph(params);

    // Frames at end-diastole, at the systolic peak and between, through the drift.
    std::vector<int> frames;
    double smallest = 1e9, largest = 0;
    // Twenty frames, 0 to 57. The two checks on the extremes below prove that they reach both the
    // narrowest and the widest lumen, so the edges are judged over the whole wall motion.
    for (int f = 0; f < 60; f += 3) {
        frames.push_back(f);
        smallest = std::min(smallest, ph.truth(f).lumenMm);
        largest = std::max(largest, ph.truth(f).lumenMm);
    }
    QVERIFY(smallest < params.diameterMm + 0.02);
    QVERIFY(largest > params.diameterMm + params.distensionMm - 0.02);

    const FrameTruth t0 = ph.truth(0);
    QCOMPARE(t0.tiltDeg, params.tiltDeg);
    // The slope is in rows per column: tan(10 deg) is about 0.176.
    QVERIFY(qAbs(t0.farMA.slope - std::tan(params.tiltDeg * M_PI / 180)) < 1e-12);
    QVERIFY(qAbs(t0.maToMaMm - (t0.lumenMm + params.nearImtMm + params.farImtMm)) < 1e-9);
    // The lumen measured perpendicular to the walls: vertical gap x cos(tilt).
    const double vertical = t0.farLI.at(320) - t0.nearLI.at(320);
    // For example, a 6 mm lumen at 14 px/mm is 84 px across, which at 10 degrees shows as a
    // vertical gap of about 85.3 rows; the cosine brings it back to 84.
    QVERIFY(qAbs(vertical * std::cos(params.tiltDeg * M_PI / 180) / params.pxPerMm - t0.lumenMm) < 1e-9);

    // The member pointer lets one loop test all four lines. The MA edges are held to a smaller
    // rise than the LI edges.
    struct Edge { const char *name; WallLine FrameTruth::*line; bool down; double minRise; };
    const Edge edges[] = {
        {"near LI", &FrameTruth::nearLI, false, 25}, {"near MA", &FrameTruth::nearMA, false, 15},
        {"far LI", &FrameTruth::farLI, true, 25},    {"far MA", &FrameTruth::farMA, true, 15},
    };
    for (const Edge &e : edges) {
        const auto [at, rise] = steepestRise(profileAround(ph, frames, e.line), e.down);
        qInfo("%s: steepest rise %.1f grey/px at %+.2f px from the true line", e.name, rise, at);
        // Half a pixel is two bins of the profile. The least rise checked next makes sure that the
        // position belongs to a real edge and not to a ripple in the speckle.
        QVERIFY2(qAbs(at) <= 0.5, e.name);
        QVERIFY2(rise >= e.minRise, e.name);
    }

    // Bright bands beyond both walls: the fascia is brighter than the tissue before it.
    for (auto [in, out] : {std::pair{&FrameTruth::nearFasciaIn, &FrameTruth::nearFasciaOut},
                           std::pair{&FrameTruth::farFasciaIn, &FrameTruth::farFasciaOut}}) {
        const cv::Mat g = ph.grey(0);
        double band = 0, tissue = 0;
        int nb = 0, nt = 0;
        for (int x = 40; x < g.cols - 40; ++x) {
            // a is the band's edge towards the wall, b the one away from it; the same arithmetic
            // therefore serves both sides.
            const double a = (t0.*in).at(x), b = (t0.*out).at(x);
            const int mid = int(std::lround((a + b) / 2));
            // Mirrors b in a: for a = 100 and b = 92 the band is read at row 96 and the tissue at
            // row 108.
            const int before = int(std::lround(a + (a - b))); // one band's width on the wall's side
            // A column counts only if both rows are in the picture, so the two means come from the
            // same columns.
            if (mid >= 0 && mid < g.rows && before >= 0 && before < g.rows) {
                band += g.at<uchar>(mid, x);
                tissue += g.at<uchar>(before, x);
                ++nb;
                ++nt;
            }
        }
        // Guards the division below and keeps a handful of columns from deciding the result.
        QVERIFY(nb > 100);
        QVERIFY2(band / nb > tissue / nt + 25, qPrintable(QString("band %1 tissue %2").arg(band / nb).arg(tissue / nt)));
    }
}

void TestBModePhantom::lumenDarkWithStreaksNowAndThen()
{
    const BModePhantom ph;
    int withStreak = 0, frames = 0;
    for (int f = 0; f < 250; f += 5, ++frames) {
        const cv::Mat g = ph.grey(f);
        // Half a millimetre is left out at each wall, so that the soft edge of the wall is not
        // taken for brightness in the lumen.
        const cv::Mat mask = lumenMask(ph, f, 0.5 * ph.params().pxPerMm);
        const int bright = cv::countNonZero((g > 100) & mask);
        if (ph.truth(f).streak) {
            ++withStreak;
            // The limits leave a gap, more than 40 bright pixels with a streak and fewer than 15
            // without, so a frame whose truth flag is wrong fails either way.
            QVERIFY2(bright > 40, qPrintable(QString("frame %1: %2 bright lumen pixels with a streak").arg(f).arg(bright)));
        } else {
            QVERIFY2(bright < 15, qPrintable(QString("frame %1: %2 bright lumen pixels").arg(f).arg(bright)));
            QVERIFY(cv::mean(g, mask)[0] < 20);
        }
    }
    QVERIFY(withStreak > 0);
    // Of the 50 frames sampled at least one must have a streak and at most 24 may, so both
    // branches above have been run.
    QVERIFY(withStreak < frames / 2);
}

void TestBModePhantom::seedGivesTheSameBytes()
{
    Params p;
    // The random degradations are switched on so that their noise, too, is checked to follow from
    // the seed.
    p.degradation.noise = 8;
    p.degradation.speckle = 0.3;
    const BModePhantom a(p), b(p);
    p.seed = 2;
    const BModePhantom other(p);
    for (int f : {0, 17}) {
        const QImage ia = a.image(f), ib = b.image(f);
        QCOMPARE(ia.format(), QImage::Format_RGB32);
        QCOMPARE(ia.size(), QSize(640, 480));
        QVERIFY(ia == ib);
        QVERIFY(!(ia == other.image(f)));
        // One picture in all three forms: the grey is bits 8-15 of every word, opaque.
        const cv::Mat g = a.grey(f), w = a.bgra(f);
        // The steps of 37 and 29 sample 13 rows and 23 columns across the picture without
        // comparing every pixel.
        for (int y = 0; y < 480; y += 37)
            for (int x = 0; x < 640; x += 29) {
                QCOMPARE(int((ia.pixel(x, y) >> 8) & 0xFF), int(g.at<uchar>(y, x)));
                QCOMPARE(w.at<cv::Vec4b>(y, x), cv::Vec4b(g.at<uchar>(y, x), g.at<uchar>(y, x), g.at<uchar>(y, x), 255));
            }
    }
    // Truth does not depend on the degradations; the scatterers do not depend on the frame asked first.
    const BModePhantom late(Params{});
    (void)late.grey(40);
    // One phantom made frame 40 first, the other starts at frame 3; equal pixels show that making
    // a frame leaves nothing behind that alters another.
    QVERIFY(cv::countNonZero(late.grey(3) != BModePhantom(Params{}).grey(3)) == 0);
}

// One value for each row of degradations(). A new one needs a row in the table, a case that sets
// the parameter and a case that checks the result.
enum class Change { Gain, Contrast, Blur, Speckle, Noise, Black, NoiseFrames, Lift, Levels, Jpeg, Overlays };
Q_DECLARE_METATYPE(Change)

void TestBModePhantom::degradations_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("gain -30 %") << Change::Gain;
    QTest::newRow("contrast -10 %") << Change::Contrast;
    QTest::newRow("blur 1.5 px") << Change::Blur;
    QTest::newRow("multiplicative speckle 0.3") << Change::Speckle;
    QTest::newRow("additive noise 8") << Change::Noise;
    QTest::newRow("five black frames") << Change::Black;
    QTest::newRow("noise frames") << Change::NoiseFrames;
    QTest::newRow("lumen lifted, depth ramp") << Change::Lift;
    QTest::newRow("levels 16-235") << Change::Levels;
    QTest::newRow("jpeg q50, 4:2:0") << Change::Jpeg;
    QTest::newRow("overlays") << Change::Overlays;
}

void TestBModePhantom::degradations()
{
    QFETCH(Change, change);
    Params p;
    Degradation &d = p.degradation;
    switch (change) {
    case Change::Gain: d.gain = 0.7; break;
    case Change::Contrast: d.contrast = 0.9; break;
    case Change::Blur: d.blurSigma = 1.5; break;
    case Change::Speckle: d.speckle = 0.3; break;
    case Change::Noise: d.noise = 8; break;
    // The check below looks at frames 0 to 99, the same range as asked for here.
    case Change::Black: d.blackFrames = spreadFrames(5, 100); break;
    // The list must hold frame 4, the one examined below, and must not hold frame 5, which is
    // checked to have kept its vessel.
    case Change::NoiseFrames: d.noiseFrames = {4, 9}; break;
    case Change::Lift:
        d.gainOffsetGrey = 15;
        d.depthRampGrey = 20;
        break;
    case Change::Levels: d.limitedLevels = true; break;
    case Change::Jpeg: d.jpegQuality = 50; break;
    case Change::Overlays:
        d.overlays.scaleX = 100;
        d.overlays.tickStepPx = 60;
        d.overlays.focusX = 500;
        d.overlays.focusRow = 300;
        d.overlays.textRow = 20;
        break;
    }
    // Both phantoms have the same seed and geometry, so any difference between their pictures
    // comes from the degradation.
    const BModePhantom clean{Params{}}, degraded(p);
    const int frame = 4;
    cv::Mat c, g;
    // In double, differences keep their sign and fraction; 8-bit subtraction would cut negative
    // ones to 0.
    clean.grey(frame).convertTo(c, CV_64F);
    degraded.grey(frame).convertTo(g, CV_64F);
    cv::Scalar cMean, cStd, gMean, gStd;
    cv::meanStdDev(c, cMean, cStd);
    cv::meanStdDev(g, gMean, gStd);
    // Mean step between horizontal neighbours: a measure of fine texture that falls with blur even
    // when the mean grey stays.
    const auto detail = [](const cv::Mat &m) {
        cv::Mat dx;
        cv::absdiff(m.colRange(1, m.cols), m.colRange(0, m.cols - 1), dx);
        return cv::mean(dx)[0];
    };
    // Residuals over pixels far from both ends of the grey scale, where nothing saturates.
    const cv::Mat mid = (c >= 40) & (c <= 120);
    // The mask of 40 to 120 leaves room for the noise: 40 is five deviations of the additive noise
    // above black, and at 120 the speckle would need a factor of 2.125, over three deviations, to
    // reach white.
    switch (change) {
    case Change::Gain:
        QVERIFY(qAbs(gMean[0] / cMean[0] - 0.7) < 0.01);
        break;
    case Change::Contrast:
        QVERIFY(qAbs(gMean[0] - cMean[0]) < 1.0);
        // The mean stays while the spread shrinks to 0.9, so contrast has to act about the mean
        // grey and not about black.
        QVERIFY(qAbs(gStd[0] / cStd[0] - 0.9) < 0.01);
        break;
    case Change::Blur:
        QVERIFY(qAbs(gMean[0] - cMean[0]) < 1.0);
        QVERIFY(detail(g) < 0.5 * detail(c));
        break;
    case Change::Speckle: {
        // Relative error: a grey of 100 shown as 130 gives 0.3. Black pixels would divide by zero,
        // but the mask keeps them out of the statistics.
        cv::Mat ratio = g / c - 1.0;
        cv::Scalar m, s;
        cv::meanStdDev(ratio, m, s, mid);
        QVERIFY(qAbs(m[0]) < 0.02);
        QVERIFY2(qAbs(s[0] - 0.3) < 0.02, qPrintable(QString::number(s[0])));
        break;
    }
    case Change::Noise: {
        cv::Scalar m, s;
        cv::meanStdDev(g - c, m, s, mid);
        QVERIFY(qAbs(m[0]) < 0.3);
        QVERIFY2(qAbs(s[0] - 8) < 0.3, qPrintable(QString::number(s[0])));
        break;
    }
    case Change::Black:
        QCOMPARE(d.blackFrames.size(), size_t(5));
        for (int f = 0; f < 100; ++f) {
            // The flags in the truth and the pixels must both agree with the list. Every tenth of
            // the other frames must also equal the clean one exactly, so black frames do not
            // disturb their neighbours.
            const bool black = std::find(d.blackFrames.begin(), d.blackFrames.end(), f) != d.blackFrames.end();
            QCOMPARE(degraded.truth(f).black, black);
            QCOMPARE(degraded.truth(f).vessel, !black);
            QCOMPARE(cv::countNonZero(degraded.grey(f)) == 0, black);
            if (!black && f % 10 == 0)
                QCOMPARE(cv::countNonZero(degraded.grey(f) != clean.grey(f)), 0);
        }
        break;
    case Change::Lift: {
        // Every grey lifted by the offset and the ramp where nothing saturates: the lumen, black
        // before, shows its speckle.
        const cv::Mat top = mid.clone(), bottom = mid.clone();
        // Leaves the top quarter in one mask and the bottom quarter in the other, to measure the
        // ramp at two depths.
        top.rowRange(top.rows / 4, top.rows).setTo(0);
        bottom.rowRange(0, bottom.rows * 3 / 4).setTo(0);
        const double liftTop = cv::mean(g - c, top)[0], liftBottom = cv::mean(g - c, bottom)[0];
        // The middle of the top quarter lies at 1/8 of the height: 15 + 20 * 0.125 = 17.5. At the
        // bottom it is 7/8, which gives 32.5.
        QVERIFY2(qAbs(liftTop - (15 + 20 * 0.125)) < 1.5, qPrintable(QString::number(liftTop)));
        QVERIFY2(qAbs(liftBottom - (15 + 20 * 0.875)) < 1.5, qPrintable(QString::number(liftBottom)));
        const cv::Mat lumen = lumenMask(degraded, frame, 3);
        cv::Scalar m, s;
        cv::meanStdDev(g, m, s, lumen);
        QVERIFY2(m[0] > 15 && s[0] > 5, qPrintable(QString("%1 %2").arg(m[0]).arg(s[0])));
        break;
    }
    case Change::Levels: {
        double lo = 0, hi = 0;
        cv::minMaxLoc(g, &lo, &hi);
        QVERIFY(lo >= 16 && hi <= 235);
        // Maps 0 to 16 and 255 to 235; a grey of 100 becomes 101.88 and is stored as 102. The
        // tolerance of 0.5 is just that rounding.
        cv::Mat expected = c * (219.0 / 255.0) + 16.0;
        QVERIFY(cv::norm(g - expected, cv::NORM_INF) <= 0.5 + 1e-9);
        break;
    }
    case Change::Jpeg: {
        // Close to the picture, not the picture.
        cv::Scalar m, s;
        cv::meanStdDev(g - c, m, s);
        // The lower limit on the spread proves that compression took place, the upper one that the
        // picture is still recognisable.
        QVERIFY2(qAbs(m[0]) < 1.0 && s[0] > 2 && s[0] < 15, qPrintable(QString("%1 %2").arg(m[0]).arg(s[0])));
        QVERIFY(cv::countNonZero(g != c) > int(g.total() / 2));
        break;
    }
    case Change::Overlays: {
        // The ticks end at the scale's column, every 60 rows; the marker's green shows; the
        // picture elsewhere is untouched, and the same on every frame.
        for (int y = 60; y < g.rows - 1; y += 60)
            for (int x = 95; x <= 100; ++x)
                QCOMPARE(g.at<double>(y, x), 235.0);
        QVERIFY(g.at<double>(300, 503) >= 200);
        // This window lies clear of the ticks at the left, the text near row 20 and the marker at
        // column 500, so it must match the clean picture exactly.
        QCOMPARE(cv::countNonZero(g.rowRange(40, 300).colRange(110, 490) != c.rowRange(40, 300).colRange(110, 490)), 0);
        const cv::Mat other = degraded.grey(frame + 7), otherClean = clean.grey(frame + 7);
        QCOMPARE(other.at<uchar>(120, 97), uchar(235));
        QCOMPARE(cv::countNonZero(other.rowRange(40, 300).colRange(110, 490) != otherClean.rowRange(40, 300).colRange(110, 490)), 0);
        break;
    }
    case Change::NoiseFrames: {
        // A noise frame has no vessel but is not black either; the truth keeps the two cases
        // apart.
        QVERIFY(!degraded.truth(frame).vessel);
        QVERIFY(!degraded.truth(frame).black);
        QVERIFY(degraded.truth(5).vessel);
        // No vessel left: nothing of the clean picture, grey spread over the whole scale.
        cv::Mat corr;
        // With a template as large as the picture the result is a single value, the correlation of
        // the two; near 0 means that nothing of the clean picture shows through.
        cv::matchTemplate(cv::Mat_<float>(g), cv::Mat_<float>(c), corr, cv::TM_CCOEFF_NORMED);
        QVERIFY(qAbs(corr.at<float>(0, 0)) < 0.05);
        // 127.5 is the mean of greys spread evenly over 0 to 255.
        QVERIFY(qAbs(gMean[0] - 127.5) < 2);
        break;
    }
    }
}

void TestBModePhantom::clipIsFast()
{
    QElapsedTimer timer;
    // Started before the phantom is built, so the cost of its set-up is shared among the 300
    // frames.
    timer.start();
    const BModePhantom ph;
    qint64 pixels = 0;
    for (int f = 0; f < 300; ++f)
        pixels += cv::sum(ph.grey(f))[0] > 0;
    const double frameMs = double(timer.elapsed()) / 300;
    qInfo("phantom: %.2f ms a frame (scatterer field included)", frameMs);
    // The sum counts frames with any grey at all, so an empty picture cannot pass as a fast one.
    QCOMPARE(pixels, qint64(300));
    // Generous for sanitizer builds; a plain build makes a frame in a few milliseconds.
    QVERIFY2(frameMs < 60, qPrintable(QString::number(frameMs)));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("phantom.mp4");
    timer.restart();
    // Only success is required here; the time and size of the clip are reported but have no limit.
    // The folder goes with dir when the test ends.
    QVERIFY(ph.writeMp4(file, 50));
    qInfo("phantom: 50-frame clip written in %lld ms, %lld bytes", timer.elapsed(), QFileInfo(file).size());
}

// A core application is enough, since QImage and OpenCV work here without a window system.
QTEST_GUILESS_MAIN(TestBModePhantom)
#include "tst_bmode_phantom.moc"
