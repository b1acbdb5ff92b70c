// The carotid wall detection on B-mode phantom clips (speckle, tissue and fascia beyond the walls,
// lumen streaks, heart cycle, probe drift), clean and degraded: a region holding both walls is
// never refused, fascia at its edges included, and measures the true diameter on nearly every
// frame without a lumen streak; a region whose edge runs through a wall is told so and measures no
// diameter (through the far wall nothing at all); black and noise frames measure nothing. Each case prints its counts of kept, refused,
// missing and wrong frames.

#include "BModePhantom.h"
#include "CarotidPhantomTable.h"
#include "CarotidWallDetection.h"
#include "LMVOrvella.h"
#include "ROI_Rectangle.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace phantom;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Frames = 60;

struct Degraded {
    const char* name;
    Degradation degradation;
    // The edge operator's own bias on this degradation (its maxima lean into the noisier, brighter
    // side of an edge), not a matter of the region: the tolerance of the diameter, mm.
    double tolerance = 0.05;
    // Share of the frames (per cent) on which a region through a wall must be refused; where it is
    // not, the wall is not found at all (nothing measured either).
    int refusedShare = 95;
};

std::vector<Degraded> degradedCases()
{
    std::vector<Degraded> cases(8);
    cases[0].name = "clean";
    cases[1].name = "gain -30 %";
    cases[1].degradation.gain = 0.7;
    cases[2].name = "contrast -10 %";
    cases[2].degradation.contrast = 0.9;
    cases[3].name = "blur 1.5 px";
    cases[3].degradation.blurSigma = 1.5;
    cases[3].tolerance = 0.1;
    cases[4].name = "speckle 0.3";
    cases[4].degradation.speckle = 0.3;
    cases[4].tolerance = 0.2;
    cases[4].refusedShare = 80;
    cases[5].name = "noise 8";
    cases[5].degradation.noise = 8.0;
    cases[6].name = "five black frames";
    cases[6].degradation.blackFrames = spreadFrames(5, Frames);
    cases[7].name = "five noise frames";
    cases[7].degradation.noiseFrames = spreadFrames(5, Frames);
    return cases;
}

// A region laid along the vessel: its centre column, and its top and bottom edges as signed
// distances (mm) across the walls from the vessel axis' point on that column at frame 0.
struct Region {
    double column;
    double topMm, bottomMm;
    double widthMm;
};

// Signed distance (mm, positive downwards across the walls) of a wall line from the point
// (x, y), for lines tilted by `tilt` radians.
double across(const WallLine& line, double x, double y, double tilt, double pxPerMm)
{
    return (line.at(x) - y) * std::cos(tilt) / pxPerMm;
}

RoiValues roiOf(const Region& r, const Params& p, const FrameTruth& first)
{
    const double tilt = first.tiltDeg * Pi / 180.0;
    const double y0 = (first.nearMA.at(r.column) + first.farMA.at(r.column)) / 2.0;
    const double mid = (r.topMm + r.bottomMm) / 2.0 * p.pxPerMm;
    const double cx = r.column - mid * std::sin(tilt);
    const double cy = y0 + mid * std::cos(tilt);
    const double w = r.widthMm * p.pxPerMm, h = (r.bottomMm - r.topMm) * p.pxPerMm;
    return RoiValues{cx - w / 2, cy - h / 2, w, h, first.tiltDeg};
}

struct Tally {
    int frames = 0;   // frames counted
    int kept = 0;     // measured within the tolerance
    int wrong = 0;    // measured outside it
    int refused = 0;  // the region cuts a wall (through the far wall: nothing; the near wall: no diameter)
    int cutImtKept = 0; // of them, frames whose far IMT is measured within the tolerance
    int missing = 0;  // no diameter, not refused
    int nullBad = 0;  // black or noise frames with a measurement
    // The same on the frames with a bright streak in the lumen (a lumen echo the wall search can
    // take for a wall): the streak frames, and those of them measured, refused, measured wrongly.
    int streakFrames = 0, streakMeasured = 0, streakRefused = 0, streakWrong = 0;
    double worst = 0; // largest error of a measured frame, mm
};

// One region over a clip: its detector, where its edges lie, and what it counted.
struct RegionRun {
    RegionRun(const char* n, double top, double bottom, bool c)
        : name(n), topMm(top), bottomMm(bottom), cut(c) {}
    const char* name;
    double topMm, bottomMm; // beyond the walls' outermost MA positions (negative: into the wall)
    bool cut;
    Region region{};
    CarotidWallDetection det;
    Tally tally;
};

// Frame 0's axis point on the region's centre column, and the walls' tilt.
struct Frame0 {
    double column, y0, tilt;
};

void measureClip(const BModePhantom& phantom, double tolerance, std::vector<RegionRun*> runs)
{
    const Params& p = phantom.params();
    const FrameTruth first = phantom.truth(0);
    const Frame0 at{p.width / 2.0, (first.nearMA.at(p.width / 2.0) + first.farMA.at(p.width / 2.0)) / 2.0,
                    first.tiltDeg * Pi / 180.0};
    double nearMaMin = 1e9, farMaMax = -1e9;
    for (int f = 0; f < Frames; ++f) {
        const FrameTruth t = phantom.truth(f);
        nearMaMin = std::min(nearMaMin, across(t.nearMA, at.column, at.y0, at.tilt, p.pxPerMm));
        farMaMax = std::max(farMaMax, across(t.farMA, at.column, at.y0, at.tilt, p.pxPerMm));
    }
    for (RegionRun* run : runs) {
        run->region = Region{at.column, nearMaMin - run->topMm, farMaMax + run->bottomMm, 10.0};
        QCOMPARE(run->det.algoSetCal(float(p.pxPerMm)), AlgoImtSuccess);
        QCOMPARE(run->det.algoSetROI(roiOf(run->region, p, first)), AlgoImtSuccess);
    }

    for (int f = 0; f < Frames; ++f) {
        const FrameTruth t = phantom.truth(f);
        const cv::Mat frame = phantom.bgra(f);
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(frame);
        for (RegionRun* run : runs) {
            CarotidWallDetection& det = run->det;
            Tally& tally = run->tally;
            CAR_ProcessedResults r;
            const AlgoImtError code = det.algoImtProcess(image, r);
            const bool measured = code == AlgoImtSuccess && det.diameterValid;
            if (!t.vessel) {
                if (measured || (code == AlgoImtSuccess && r.imt != OrvellaNull))
                    ++tally.nullBad;
                continue;
            }
            if (run->cut) {
                // Counted only while the cutting edge lies inside the intima-media complex, a
                // pixel off either interface.
                const bool top = run->topMm < 0;
                const double edge = top ? run->region.topMm : run->region.bottomMm;
                const double li = across(top ? t.nearLI : t.farLI, at.column, at.y0, at.tilt, p.pxPerMm);
                const double ma = across(top ? t.nearMA : t.farMA, at.column, at.y0, at.tilt, p.pxPerMm);
                const double px = 1.0 / p.pxPerMm;
                if (edge < std::min(li, ma) + px || edge > std::max(li, ma) - px)
                    continue;
            }
            ++tally.frames;
            tally.streakFrames += t.streak;
            const bool nearCut = code == AlgoImtSuccess && det.lastNearWall == AlgoWallOnBorder;
            if (code == AlgoImtRoiCutsWall || nearCut) {
                ++tally.refused;
                tally.streakRefused += t.streak;
                tally.cutImtKept += nearCut && det.farImtValid && std::fabs(double(det.farImt) - t.farImtMm) <= tolerance;
            } else if (measured) {
                tally.streakMeasured += t.streak;
                const double error = std::fabs(double(det.diameterMm) - t.maToMaMm);
                tally.worst = std::max(tally.worst, error);
                if (error <= tolerance) {
                    ++tally.kept;
                } else {
                    ++tally.wrong;
                    tally.streakWrong += t.streak;
                }
            } else {
                ++tally.missing;
            }
        }
    }
}

} // namespace

class TestOrvellaPhantom : public QObject {
    Q_OBJECT
private slots:
    void regions_data();
    void regions();
    void cineloopThroughThePlugin_data();
    void cineloopThroughThePlugin();
    void echoAcrossACutRegion_data();
    void echoAcrossACutRegion();
};

void TestOrvellaPhantom::regions_data()
{
    QTest::addColumn<double>("pxPerMm");
    QTest::addColumn<int>("degraded");
    // The clean clip at each calibration, each degradation at one of them in turn.
    const std::vector<Degraded> cases = degradedCases();
    for (int d = 0; d < int(cases.size()); ++d)
        for (double cal : {10.0, 12.0, 14.0})
            if (d == 0 || int(cal) == 10 + 2 * ((d + 1) % 3))
                QTest::addRow("%s, %g px/mm", cases[size_t(d)].name, cal) << cal << d;
}

// Regions holding both walls, their edges 1 mm beyond the walls' outermost positions over the
// clip (heart cycle and drift), on the fascia bands, and 4 mm beyond; regions whose top or bottom
// edge lies halfway into the near or far intima-media complex (on a clip without drift across
// the vessel, so that the edge stays in it).
void TestOrvellaPhantom::regions()
{
    QFETCH(double, pxPerMm);
    QFETCH(int, degraded);

    Params p;
    p.pxPerMm = pxPerMm;
    p.diameterMm = 6.0;
    p.seed = uint32_t(7 + degraded * 3 + int(pxPerMm));
    const Degraded degradedCase = degradedCases()[size_t(degraded)];
    p.degradation = degradedCase.degradation;
    const double halfImt = p.nearImtMm / 2;

    RegionRun oneMm{"1 mm beyond", 1.0, 1.0, false};
    RegionRun fascia{"on the fascia", p.adventitiaMm + p.nearFasciaGapMm + p.fasciaMm / 2,
                     p.adventitiaMm + p.farFasciaGapMm + p.fasciaMm / 2, false};
    RegionRun fourMm{"4 mm beyond", 4.0, 4.0, false};
    measureClip(BModePhantom(p), degradedCase.tolerance, {&oneMm, &fascia, &fourMm});

    Params still = p;
    still.driftYMm = 0.0;
    RegionRun cutNear{"top in the near wall", -halfImt, 1.0, true};
    RegionRun cutFar{"bottom in the far wall", 1.0, -halfImt, true};
    measureClip(BModePhantom(still), degradedCase.tolerance, {&cutNear, &cutFar});

    for (RegionRun* run : {&oneMm, &fascia, &fourMm, &cutNear, &cutFar}) {
        const Tally& t = run->tally;
        qInfo("%-28s %-22s frames %3d kept %3d refused %3d (imt kept %3d) missing %3d wrong %3d worst %.3f mm;"
              " streak frames %3d: wrong %3d refused %3d",
              QTest::currentDataTag(), run->name, t.frames, t.kept, t.refused, t.cutImtKept, t.missing, t.wrong,
              t.worst, t.streakFrames, t.streakWrong, t.streakRefused);
    }
    // Frames with a streak in the lumen are counted apart: a streak brighter than a share of the
    // wall's edge is the first strong edge from the lumen, which the wall search takes for the
    // intima, whatever the region; with a cut wall it may be taken for that wall.
    for (RegionRun* run : {&oneMm, &fascia, &fourMm, &cutNear, &cutFar}) {
        const Tally& t = run->tally;
        const QByteArray what = QByteArray(run->name) + ": ";
        const int plain = t.frames - t.streakFrames;
        QVERIFY2(t.nullBad == 0, what + "a black or noise frame measured");
        if (!run->cut) {
            QVERIFY2(t.refused == 0, what + "refused as cutting a wall");
            QVERIFY2((t.kept + t.wrong) * 100 >= t.frames * 99, what + "fewer than 99 % of the frames measured");
            QVERIFY2((t.kept - (t.streakMeasured - t.streakWrong)) * 100 >= plain * 94,
                     what + "fewer than 94 % of the frames without a streak within the tolerance");
        } else {
            QVERIFY2(t.frames >= Frames / 2, what + "the edge lies inside the wall on too few frames");
            QVERIFY2((t.refused - t.streakRefused) * 100 >= plain * degradedCase.refusedShare,
                     what + "too few of the frames without a streak refused");
            QVERIFY2(t.kept + t.wrong == t.streakMeasured, what + "a diameter measured on a frame without a streak");
        }
    }
}

void TestOrvellaPhantom::cineloopThroughThePlugin_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("fascia at the edges") << false;
    QTest::newRow("bottom in the far wall") << true;
}

// What the cine-loop screen receives: a clean phantom clip (streaks in the lumen included) at
// 25 fps through the plug-in, with the region item over the walls. A region with the fascia at its
// edges publishes a measured diameter on every frame and never says that it cuts a wall; one whose
// bottom edge lies in the far wall says so and publishes no measured diameter.
void TestOrvellaPhantom::cineloopThroughThePlugin()
{
    QFETCH(bool, cut);
    Params p;
    p.pxPerMm = 12.0;
    p.diameterMm = 6.0;
    p.seed = 21;
    if (cut)
        p.driftYMm = 0.0;
    const BModePhantom phantom(p);
    RegionRun run(cut ? "bottom in the far wall" : "on the fascia",
                  cut ? 1.0 : p.adventitiaMm + p.nearFasciaGapMm + p.fasciaMm / 2,
                  cut ? -p.farImtMm / 2 : p.adventitiaMm + p.farFasciaGapMm + p.fasciaMm / 2, cut);
    measureClip(phantom, 0.05, {&run}); // places the region; the core's own figures
    const RoiValues values = roiOf(run.region, p, phantom.truth(0));

    LMVOrvella plugin;
    ROI_Rectangle roi;
    roi.setSize(QSizeF(p.width, p.height));
    roi.setData(QPointF(values.left + values.width / 2, values.top + values.height / 2),
                QPointF(values.width, values.height), values.rotation);
    QCOMPARE(roi.roiRotation(), values.rotation);
    plugin.resetProcessing(plugin.modalityCarotidCineloop());
    plugin.setFps(p.fps);
    plugin.setDiameterCalibration(float(p.pxPerMm));
    plugin.setDiameterRoi(&roi);
    bool notice = false;
    connect(&plugin, &LMVOrvella::roiCutsWallChanged, this, [&notice](bool cuts) { notice = cuts; });
    QSignalSpy maps(&plugin, &LMVOrvella::diameterReady);

    int measured = 0, noticed = 0, streakFrames = 0;
    for (int f = 0; f < Frames; ++f) {
        maps.clear();
        plugin.onFrameReceived(phantom.bgra(f), f / p.fps, true);
        QCOMPARE(maps.count(), 1);
        const QVariantMap map = maps.first().at(0).toMap();
        const bool streak = phantom.truth(f).streak;
        streakFrames += streak;
        // A frame not measured has no diameter (a refused one) or no centres (walls not found; the
        // video holds the last diameter).
        const bool diameter = map.value("diameter").toFloat() != OrvellaNull
                              && !std::isnan(map.value("nwCentral").toPointF().y())
                              && !std::isnan(map.value("fwCentral").toPointF().y());
        if (cut && streak)
            continue; // the streak may leave the cut wall unfound (see the regions' table)
        measured += diameter;
        noticed += notice;
    }
    qInfo("%s: frames %d measured %d notice %d (streak frames %d%s)", QTest::currentDataTag(),
          Frames, measured, noticed, streakFrames, cut ? " not counted" : "");
    if (!cut) {
        QCOMPARE(noticed, 0);
        QVERIFY(measured * 100 >= Frames * 99);
    } else {
        QCOMPARE(measured, 0);
        QVERIFY(noticed * 100 >= (Frames - streakFrames) * 95);
    }
}

void TestOrvellaPhantom::echoAcrossACutRegion_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("farCut");
    QTest::newRow("cine-loop, bottom edge 0.3 mm short of the far MA") << true << true;
    QTest::newRow("cine-loop, top edge 0.3 mm short of the near MA") << true << false;
    QTest::newRow("single image, bottom edge 0.3 mm short of the far MA") << false << true;
    QTest::newRow("single image, top edge 0.3 mm short of the near MA") << false << false;
}

// Two oblique echoes cross the lumen of a region whose edge runs through a wall (the table's
// artery at 20 px/mm, tilt 5 degrees): the plug-in gives no diameter on any frame, and tells the
// screens that the region cuts a wall (the far wall: once, nothing measured; the near wall: on
// every change of whether the far intima was found beside it), in a clip and in single images.
void TestOrvellaPhantom::echoAcrossACutRegion()
{
    QFETCH(bool, video);
    QFETCH(bool, farCut);
    constexpr int Frames = 24;
    const carotid_table::ClipCase clip = carotid_table::echoClips(Frames).front();
    QCOMPARE(clip.obliqueEchoes, 2);
    const BModePhantom phantom(carotid_table::paramsOf(clip));
    const std::vector<carotid_table::RegionSpec> specs = carotid_table::regionSpecs(clip);
    const carotid_table::RegionSpec spec = specs[specs.size() - (farCut ? 1 : 2)];
    QVERIFY(spec.shortOfMa && spec.cutsFar == farCut);
    const RoiValues values = carotid_table::roiOf(phantom, spec, Frames);

    LMVOrvella plugin;
    ROI_Rectangle roi;
    roi.setSize(QSizeF(phantom.params().width, phantom.params().height));
    roi.setData(QPointF(values.left + values.width / 2, values.top + values.height / 2),
                QPointF(values.width, values.height), values.rotation);
    plugin.resetProcessing(video ? plugin.modalityCarotidCineloop() : plugin.modalityCarotidSingleImage());
    plugin.setFps(phantom.params().fps);
    plugin.setDiameterCalibration(float(clip.pxPerMm));
    plugin.setDiameterRoi(&roi);
    QStringList reasons;
    QList<bool> cuts;
    connect(&plugin, &LMVOrvella::missingReasonChanged, this, [&reasons](const QString& r) { reasons << r; });
    connect(&plugin, &LMVOrvella::roiCutsWallChanged, this, [&cuts](bool c) { cuts << c; });
    QSignalSpy maps(&plugin, &LMVOrvella::diameterReady);
    for (int f = 0; f < Frames; ++f)
        plugin.onFrameReceived(phantom.bgra(f), f / phantom.params().fps, true);
    QCOMPARE(maps.count(), Frames);
    for (int f = 0; f < Frames; ++f)
        QVERIFY2(!maps.at(f).at(0).toMap().value("diameterValid").toBool(), qPrintable(QString("frame %1").arg(f)));
    if (farCut) {
        QCOMPARE(reasons, QStringList{missingReasonText(MissingReason::RoiCutsWall)});
    } else {
        // The echoes leave the far intima unfound on some frames: the reason says so beside the cut.
        QVERIFY(!reasons.isEmpty());
        for (const QString& r : reasons)
            QVERIFY2(r == missingReasonText(MissingReason::RoiCutsNearWall)
                         || r == missingReasonText(MissingReason::RoiCutsNearWallNorIntima),
                     qPrintable(r));
    }
    QCOMPARE(cuts, QList<bool>{true});
}

QTEST_MAIN(TestOrvellaPhantom)
#include "tst_orvella_phantom.moc"
