// The wall detection's results, frame by frame, against digests recorded from an earlier version
// of the code: a faster operator, line fit or scan must not change a single bit of anything the
// screens and documents show (contours, diameter, IMT values, angle, centres).
//
// After a deliberate change of the results, run with LMV_PRINT_DIGESTS=1 to print the new digests.

#include "CarotidClip.h"
#include "CarotidWallDetection.h"
#include "ResultDigest.h"
#include "SyntheticBMode.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// One recorded run: the detector's settings, the number of frames and the digest all their results
// must give together. The defaults matter twice: QTest needs a default-constructible type for a
// column, and each row below sets just what differs from them.
struct Case {
    float calibration = 10.f;
    bool clipFrames = true; // the heartbeat clip, else large frames with walls scaled to the calibration
    double rotation = 0;     // degrees
    int frames = 25;
    bool singleImage = false;
    int threshold = 0;       // 0: the initial edge ratios
    quint64 expected = 0;
};

// The order of these calls is part of the recorded digests, so moving one changes every expected
// value. Each contour's size goes in before its points; otherwise contours of 3 and 2 points could
// give the same sequence as 2 and 3.
void addResults(ResultDigest& d, AlgoImtError code, const CAR_ProcessedResults& r)
{
    d.add(int(code));
    for (const auto* contour : {&r.contourLI, &r.contourMA}) {
        d.add(int(contour->size()));
        for (const cv::Point& p : *contour) {
            d.add(p.x);
            d.add(p.y);
        }
    }
    for (float v : {r.diameter, r.imt, r.imtMax, r.imtMin, r.imtStd})
        d.add(v);
    d.add(r.angle);
    for (float v : {r.nwCentral.x, r.nwCentral.y, r.fwCentral.x, r.fwCentral.y})
        d.add(v);
}

QString summary(const CAR_ProcessedResults& r)
{
    // Nine significant digits tell any two floats apart, so a changed diameter or imt shows in the
    // failure message even when it differs in the last bit.
    return QStringLiteral("LI %1 MA %2 points, diameter %3, imt %4, angle %5")
        .arg(r.contourLI.size()).arg(r.contourMA.size())
        .arg(double(r.diameter), 0, 'g', 9).arg(double(r.imt), 0, 'g', 9).arg(r.angle, 0, 'g', 9);
}

// 640 x 480, interfaces 0.8 mm apart at this calibration, a lumen of 300 rows, slanted walls.
BModeWalls largeWalls(float calibration, int frame)
{
    // At 1.8 px/mm 0.8 mm would be 1.44 rows and is raised to 3; at 60 it is 48 rows, and 100 just
    // reaches the limit of 80. The thickness is taken from the 300 rows between nearMA and farMA,
    // which leaves 204 between the inner interfaces at 60 px/mm.
    const double thickness = std::clamp(0.8 * calibration, 3.0, 80.0);
    BModeWalls w;
    w.width = 640;
    w.height = 480;
    w.nearMA = 100;
    w.nearLI = 100 + thickness;
    w.farMA = 400;
    w.farLI = 400 - thickness;
    w.slope = 0.05;
    w.referenceColumn = 320;
    w.noise = 6;
    // Each frame gets its own noise, but a repeated run gets the same one, without which no digest
    // could be recorded.
    w.seed = uint32_t(frame + 11);
    return w;
}

} // namespace

// Lets QTest carry a Case in a column. The macro specialises a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TestOrvellaRecorded : public QObject {
    Q_OBJECT
private slots:
    void resultsAsRecorded_data();
    void resultsAsRecorded();
};

void TestOrvellaRecorded::resultsAsRecorded_data()
{
    QTest::addColumn<Case>("c");
    auto row = [](const char* name, Case c) { QTest::newRow(name) << c; };
    Case clip;
    clip.frames = clip::Frames;
    // Returns a fresh copy of the clip settings, so a rotation or threshold set for one row does
    // not carry over into the next.
    auto clipCase = [&](int frames, quint64 expected) {
        Case c = clip;
        c.frames = frames;
        c.expected = expected;
        return c;
    };
    row("clip, video", clipCase(clip::Frames, 0x441bf17e37b66dc9));
    Case c = clipCase(50, 0xde65ac0e5d68b5ed);
    c.rotation = 6;
    row("clip, video, rotated 6", c);
    c = clipCase(25, 0x88d94e115531d702);
    c.rotation = -15;
    row("clip, video, rotated -15", c);
    c = clipCase(25, 0xb8a5ded925fadd3e);
    c.singleImage = true;
    row("clip, single image", c);
    c = clipCase(25, 0xdd54c7ab042f087e);
    c.threshold = 10;
    row("clip, threshold 10", c);
    c = clipCase(25, 0x4a674ad49fa72fa6);
    c.threshold = 90;
    row("clip, threshold 90", c);

    Case large;
    large.clipFrames = false;
    // The angle of the walls' slope of 0.05, about 2.86 degrees.
    large.rotation = std::atan(0.05) * 180 / M_PI;
    large.frames = 4;
    const struct {
        float calibration;
        quint64 expected;
    } largeVideo[] = {{1.8f, 0xa20f3812c0bb327a}, {5.3f, 0x318ffa38f689eaea}, {25.f, 0x2a5da08dbba44b17},
                      {60.f, 0x2559f307b752e58d}, {100.f, 0x108a4ea105519590}};
    for (const auto& v : largeVideo) {
        c = large;
        c.calibration = v.calibration;
        c.expected = v.expected;
        QTest::newRow(qPrintable(QStringLiteral("large, video, %1 px/mm").arg(double(v.calibration)))) << c;
    }
    c = large;
    c.calibration = 60;
    c.singleImage = true;
    c.expected = 0x61576fa077b4ba18;
    row("large, single image, 60 px/mm", c);
    // The copy still has singleImage set from the row above; calibration, rotation and digest are
    // replaced.
    c.calibration = 10;
    c.rotation = 12;
    c.expected = 0x1adc52d9d2dcada5;
    row("large, single image, 10 px/mm, rotated 12", c);
}

void TestOrvellaRecorded::resultsAsRecorded()
{
    QFETCH(Case, c);
    // One detector sees all frames of the row in order, so whatever it keeps from earlier frames
    // is part of the recorded results.
    CarotidWallDetection det;
    det.singleImageMode = c.singleImage;
    QCOMPARE(det.algoSetCal(c.calibration), AlgoImtSuccess);
    if (c.threshold)
        det.algoSetEdgeRatios(c.threshold);
    // The region is given by its corner, hence the centre minus half the size. The large one spans
    // 120 to 520 and 40 to 440, centred in the 640 x 480 image.
    const RoiValues roi = c.clipFrames
        ? RoiValues{clip::RoiCentreX - clip::RoiWidth / 2, clip::RoiCentreY - clip::RoiHeight / 2,
                    clip::RoiWidth, clip::RoiHeight, c.rotation}
        : RoiValues{120, 40, 400, 400, c.rotation};
    QCOMPARE(det.algoSetROI(roi), AlgoImtSuccess);

    ResultDigest digest;
    QString first;
    int measured = 0;
    for (int frame = 0; frame < c.frames; ++frame) {
        const BModeWalls walls = c.clipFrames ? clip::wallsAt(frame) : largeWalls(c.calibration, frame);
        const std::vector<uint32_t> pixels = makeBMode(walls);
        CAR_ProcessedResults results;
        const AlgoImtError code = det.algoImtProcess(viewOf(pixels, walls.width, walls.height), results);
        addResults(digest, code, results);
        if (frame == 0)
            first = summary(results);
        measured += !results.contourMA.empty();
    }
    if (qEnvironmentVariableIsSet("LMV_PRINT_DIGESTS"))
        std::printf("%s: %s (frame 0: %s)\n", QTest::currentDataTag(), qPrintable(digest.hex()),
                    qPrintable(first));
    // Empty results would give a stable digest too, so each frame must have an MA contour. The
    // smallest calibration in the table is exactly 1.8, which means that no present row is exempt.
    QVERIFY2(c.calibration < 1.8f || measured == c.frames, "a wall was not found: the case tests nothing");
    QVERIFY2(digest.value() == c.expected,
             qPrintable(QStringLiteral("digest %1, recorded 0x%2 (frame 0: %3)")
                            .arg(digest.hex()).arg(c.expected, 16, 16, QLatin1Char('0')).arg(first)));
}

QTEST_APPLESS_MAIN(TestOrvellaRecorded)
#include "tst_orvella_recorded.moc"
