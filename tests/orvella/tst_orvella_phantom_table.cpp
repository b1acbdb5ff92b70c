// The carotid phantom table (CarotidPhantomTable.h) on a share of its clips: double-line walls, a
// dark layer and a fascia (dim or bright) beyond the near wall, a vein over it, echoes in the lumen near both
// walls; tilted, at 8 to 30 px/mm, clean and degraded. A region holding both walls keeps every
// frame the wall search as it was before any wall check measured right (no wall the search finds
// is given up), a region through a wall gives no diameter, black and noise frames give nothing. A
// region whose edge runs into a wall by no more than its thickness ends beyond the MA line on some
// frames: MA to MA lies inside it there, and a diameter is no fault, but it is the one the search
// without the checks gives. A region that cuts only the near wall keeps every far IMT the search
// before the checks had right. The arteries with oblique echoes crossing the lumen (an echo taken
// for the LI of a cut wall, its LI for the MA) hold their cut regions, those 0.3 mm short of the MA
// included, to no diameter on 99 % of their frames.
// The whole table, with the figures of earlier rounds, is printed by tests/bin/carotid_wall_table.

#include "CarotidPhantomTable.h"
#include "SideBySide.h"
#include "CarotidWallDetection.h"
#include "WallsBeforeChecks.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace carotid_table;

namespace {

} // namespace

Q_DECLARE_METATYPE(ClipCase)

class TestOrvellaPhantomTable : public QObject {
    Q_OBJECT
private slots:
    void regions_data();
    void regions();
    void bandWallWithAMillimetreOfRoom();
};

void TestOrvellaPhantomTable::regions_data()
{
    QTest::addColumn<ClipCase>("clip");
    const struct {
        double pxPerMm, tiltDeg, farImtMm;
    } views[] = {{8.0, 0.0, 1.0}, {13.5, 5.0, 0.75}, {20.0, 10.0, 0.5}, {30.0, 3.0, 0.75}};
    int k = 0;
    for (Anatomy anatomy : {Anatomy::DoubleLine, Anatomy::DarkLayer, Anatomy::Vein, Anatomy::LumenEchoes,
                            Anatomy::BrightFascia})
        for (int d = 0; d < 8; ++d, ++k) {
            // The clean clip in two views, each degradation in one of them in turn.
            for (int v = 0; v < 4; ++v) {
                if (d == 0 ? v % 2 != k % 2 : v != (k + d) % 4)
                    continue;
                ClipCase c;
                c.anatomy = anatomy;
                c.pxPerMm = views[v].pxPerMm;
                c.tiltDeg = views[v].tiltDeg;
                c.farImtMm = views[v].farImtMm;
                c.degraded = d;
                c.frames = 24;
                QTest::newRow(c.name().c_str()) << c;
            }
        }
    // The arteries with echoes (and the steep one) clean, and each in one degradation and one of the
    // real clips' ways (not those through H.264, which only the table tool makes).
    const std::vector<ClipCase> echoes = echoClips(24);
    const int realWays[] = {FirstRealClip + 9, FirstRealClip + 2, FirstRealClip + 5, FirstRealClip + 6,
                            FirstRealClip + 7, FirstRealClip + 11};
    for (size_t i = 0; i < echoes.size(); ++i)
        for (int d : {0, 1 + int(i) % 7, realWays[i % 6]}) {
            ClipCase c = echoes[i];
            c.degraded = d;
            QTest::newRow(c.name().c_str()) << c;
        }
    // The arteries with echoes along the walls, one at each px/mm, clean.
    for (const ClipCase& c : parallelEchoClips(24, true))
        QTest::newRow(c.name().c_str()) << c;
}

void TestOrvellaPhantomTable::regions()
{
    QFETCH(ClipCase, clip);
    const phantom::BModePhantom ph(paramsOf(clip));
    const std::vector<RegionSpec> specs = regionSpecs(clip);
    std::vector<walls_before_checks::CarotidWallDetection> reference(specs.size());
    std::vector<CarotidWallDetection> core(specs.size());
    std::vector<Tally> before(specs.size()), now(specs.size());
    std::vector<int> lostKept(specs.size(), 0), pastMaMoved(specs.size(), 0);
    // Frames whose far IMT the core before the checks had right and this one has not; of those it
    // had right, the frames whose near wall lies on the region's border (no diameter there).
    std::vector<int> lostImt(specs.size(), 0), nearOnBorder(specs.size(), 0);
    std::vector<RegionAcross> across(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
        across[i] = regionAcross(ph, specs[i], clip.frames);
        const RoiValues roi = roiOf(ph, specs[i], clip.frames);
        QCOMPARE(int(core[i].algoSetCal(float(clip.pxPerMm))), 0);
        QCOMPARE(int(reference[i].algoSetCal(float(clip.pxPerMm))), 0);
        QCOMPARE(int(core[i].algoSetROI(roi)), 0);
        QCOMPARE(int(reference[i].algoSetROI(roi)), 0);
    }
    // The frames are made once, then each region runs through them on a thread of its own (the two
    // searches of a region are its own objects; the table takes minutes on one core, most of all
    // under the sanitizers).
    std::vector<phantom::FrameTruth> truths(size_t(clip.frames));
    std::vector<cv::Mat> frames(size_t(clip.frames));
    std::vector<ImageARGB> images(size_t(clip.frames)); // views of frames
    sideBySide(clip.frames, [&](int f) {
        truths[size_t(f)] = ph.truth(f);
        frames[size_t(f)] = ph.bgra(f);
        images[size_t(f)] = CarotidWallDetection::cvMatToImageARGB(frames[size_t(f)]);
    });
    sideBySide(int(specs.size()), [&](int k) {
        const size_t i = size_t(k);
        for (int f = 0; f < clip.frames; ++f) {
            const phantom::FrameTruth& t = truths[size_t(f)];
            const ImageARGB& image = images[size_t(f)];
            const FrameResult a = measureFrame(reference[i], image);
            const FrameResult c = measureFrame(core[i], image);
            const bool pastMa = edgePastMa(across[i], specs[i], t);
            count(before[i], a, t, pastMa);
            count(now[i], c, t, pastMa);
            if (pastMa && c.diameter && !(a.diameter && std::fabs(a.diameterMm - c.diameterMm) <= 0.005))
                ++pastMaMoved[i];
            if (t.vessel && a.diameter && std::fabs(a.diameterMm - t.maToMaMm) <= Tolerance
                && !(c.diameter && std::fabs(c.diameterMm - t.maToMaMm) <= Tolerance))
                ++lostKept[i];
            if (t.vessel && a.imt && std::fabs(a.imtMm - t.farImtMm) <= Tolerance) {
                nearOnBorder[i] += core[i].lastNearWall == AlgoWallOnBorder;
                lostImt[i] += !(c.imt && std::fabs(c.imtMm - t.farImtMm) <= Tolerance);
            }
        }
    });
    for (size_t i = 0; i < specs.size(); ++i) {
        const Tally& a = before[i];
        const Tally& c = now[i];
        qInfo("%-20s kept/refused/wrong/missing %2d/%2d/%2d/%2d imt %2d/%2d"
              " (before the checks %2d/%2d/%2d/%2d imt %2d/%2d); near wall on the border %2d, imt lost %2d",
              specs[i].name.c_str(), c.kept, c.refused, c.wrong, c.missing, c.imtKept, c.imtWrong, a.kept,
              a.refused, a.wrong, a.missing, a.imtKept, a.imtWrong, nearOnBorder[i], lostImt[i]);
    }
    for (size_t i = 0; i < specs.size(); ++i) {
        const QByteArray what = QByteArray(specs[i].name.c_str()) + ": ";
        QVERIFY2(now[i].blankMeasured == 0, what + "a black or noise frame measured");
        // Echoes along the walls: a region that cuts a wall or leaves it out still gives a diameter
        // on some of their frames (an echo, or a cut wall's LI, lying further from the border than
        // anything judges), and one whose top edge cuts the near wall loses a few far IMTs, as
        // before; they are held to no more of either than the search before the checks.
        const bool alongWalls = clip.anatomy == Anatomy::ParallelEchoes;
        if (!specs[i].cutsFar && !(alongWalls && specs[i].cut()))
            QVERIFY2(lostImt[i] == 0, what + "frames whose far IMT was right before the wall checks lose it ("
                                          + QByteArray::number(nearOnBorder[i]) + " with the near wall on the border)");
        if (specs[i].cut()) {
            if (alongWalls)
                QVERIFY2(now[i].throughWall() <= before[i].throughWall(),
                         what + "more diameters through a wall than before the wall checks");
            else if (clip.obliqueEchoes > 0)
                QVERIFY2(now[i].throughWall() <= 0.01 * now[i].frames, what + "diameters through a wall on more than 1 %");
            else
                QVERIFY2(now[i].throughWall() == 0, what + "a diameter through a wall");
            QVERIFY2(pastMaMoved[i] == 0, what + "a diameter past the MA line unlike the search's own");
        } else {
            QVERIFY2(lostKept[i] == 0, what + "frames measured right before the wall checks are lost");
            QVERIFY2(now[i].refused == 0, what + "refused as cutting a wall");
        }
    }
}

// A far wall of one bright band about 1 mm thick (no media seen), descending 6.5 degrees, at 8 px/mm
// under speckle, in a region turned with it that leaves 1 mm of tissue beyond the band: the pairs
// start at the band's face and their outer edges, echoes inside the band and in the tissue beyond
// (no lumen between), scatter up to the border. The band is a whole wall: no frame is refused, and every
// frame the search before the wall checks measured within 0.3 mm of a wide region's value (2 mm
// beyond both walls) is measured so still.
void TestOrvellaPhantomTable::bandWallWithAMillimetreOfRoom()
{
    constexpr int Frames = 50;
    ClipCase clip = bandClips(150)[2];
    QCOMPARE(clip.pxPerMm, 8.0);
    clip.degraded = 4;
    QCOMPARE(degradations(clip.frames)[size_t(clip.degraded)].name, "speckle 0.3");
    const phantom::BModePhantom ph(paramsOf(clip));
    const RoiValues wideRoi = roiOf(ph, RegionSpec{"wide", 2.0, 2.0, false, false}, clip.frames);
    const RoiValues roi = roiOf(ph, RegionSpec{"1 mm beyond the band", 2.0, 1.0, false, false}, clip.frames);
    walls_before_checks::CarotidWallDetection wide, before;
    CarotidWallDetection core;
    for (auto* d : {&wide, &before})
        QCOMPARE(int(d->algoSetCal(float(clip.pxPerMm))), 0);
    QCOMPARE(int(core.algoSetCal(float(clip.pxPerMm))), 0);
    QCOMPARE(int(wide.algoSetROI(wideRoi)), 0);
    QCOMPARE(int(before.algoSetROI(roi)), 0);
    QCOMPARE(int(core.algoSetROI(roi)), 0);
    int kept = 0, lost = 0, refused = 0;
    for (int f = 0; f < Frames; ++f) {
        const cv::Mat frame = ph.bgra(f);
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(frame);
        const FrameResult w = measureFrame(wide, image);
        const FrameResult a = measureFrame(before, image);
        const FrameResult c = measureFrame(core, image);
        refused += c.refused;
        if (w.diameter && a.diameter && std::fabs(a.diameterMm - w.diameterMm) <= 0.3) {
            const bool keptHere = c.diameter && std::fabs(c.diameterMm - w.diameterMm) <= 0.3;
            ++(keptHere ? kept : lost);
        }
    }
    qInfo("within 0.3 mm of the wide region: %d kept, %d lost; %d refused", kept, lost, refused);
    QVERIFY(kept >= Frames / 3);
    QCOMPARE(refused, 0);
    QCOMPARE(lost, 0);
}

QTEST_APPLESS_MAIN(TestOrvellaPhantomTable)
#include "tst_orvella_phantom_table.moc"
