// The carotid wall search wherever the region is drawn (PlacementSweep.h), on the real clip of the
// test data: a few hundred placements (edges moved 4 px at a time, turns every 2 degrees, regions
// slid off the artery, regions drawn by hand that once misled the search) on every 30th frame, each
// classed by what it holds and held to the rules: nothing given without a lumen or without the far
// wall, diameters within 0.4 mm of the reference on 99 % of the frames of a region holding both
// walls and within 0.3 mm on 90 % where the region reaches 4.5 mm or more beyond a wall, no far IMT
// without a far wall, no IMT above 2 mm, and whole walls kept where a fascia or the overlay's lines
// lie about them. The whole sweep, 1 px at a time on every frame beside the search before any wall
// check, is tests/bin/carotid_placement_sweep.

#include "CarotidWallDetection.h"
#include "CodecRoundTrip.h"
#include "PlacementSweep.h"
#include "SideBySide.h"
#include "WallsBeforeChecks.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace placement_sweep;
using carotid_table::sideBySide;

namespace {

// Every 30th frame: 15 of the clip's 450, over its beats (a few seconds under the sanitizers too,
// the placements spread over the cores).
constexpr int Every = 30;

// The rules today's wall search breaks: it reads a diameter and a far IMT with no lumen or no far
// wall between the echoes it takes for walls, the far wall on the tissue echo 2 mm below the far
// band once the region reaches 3 mm beyond it, an IMT on the near wall read from the lumen; it
// refuses the regions whose top edge crosses a fascia, and gives up the artery's left part where
// its far band is fainter at one phase of each beat. Each row that holds once the walls are judged
// from the lumen outward is taken out of this list.
const char* const FailingToday[] = {
    "both walls: 0.4 mm",
    "4.5 mm beyond: 0.3 mm",
    "fascia, whole walls kept",
    "the artery's left part",
};

bool failsToday(const char* row)
{
    for (const char* f : FailingToday)
        if (!std::strcmp(f, row))
            return true;
    return false;
}

} // namespace

class TestOrvellaPlacements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void wallsAndClasses();
    void rules_data();
    void rules();
    void wholeWallsKept_data();
    void wholeWallsKept();

private:
    ClipWalls m_walls;
    std::vector<RoiValues> m_refs;
    std::vector<Placement> m_places;
    std::vector<std::vector<float>> m_reference; // per reference region, per frame
    std::vector<Tally> m_tally;                  // per placement
    int m_frames = 0;
};

void TestOrvellaPlacements::initTestCase()
{
    std::vector<cv::Mat> chosen;
    m_frames = codecs::decodeFile(LMV_REAL_CLIP, [&](const cv::Mat& bgra) {
        m_walls.addFrame(bgra);
        if (m_frames % Every == 0)
            chosen.push_back(bgra.clone());
        ++m_frames;
    });
    QCOMPARE(m_frames, 450);
    m_walls.finish(380, 56, 470);
    m_refs = referenceRegions(m_walls);
    m_places = placements(m_walls, 4, 2);
    assignReferences(m_places, m_refs);

    // The references on every frame (their frames judged by the frames around them).
    std::vector<walls_before_checks::CarotidWallDetection> refCores(m_refs.size());
    for (size_t i = 0; i < m_refs.size(); ++i) {
        QCOMPARE(int(refCores[i].algoSetCal(float(PxPerMm))), 0);
        QCOMPARE(int(refCores[i].algoSetROI(m_refs[i])), 0);
    }
    std::vector<std::vector<float>> given(m_refs.size());
    codecs::decodeFile(LMV_REAL_CLIP, [&](const cv::Mat& bgra) {
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(bgra);
        sideBySide(int(m_refs.size()), [&](int i) {
            const Result r = measure(refCores[size_t(i)], image, false);
            given[size_t(i)].push_back(r.diameter ? float(r.diameterMm) : NAN);
        });
    });
    for (const std::vector<float>& g : given)
        m_reference.push_back(trustedReference(g));

    std::vector<ImageARGB> images;
    for (const cv::Mat& m : chosen)
        images.push_back(CarotidWallDetection::cvMatToImageARGB(m));
    m_tally.assign(m_places.size(), Tally());
    std::atomic<int> refused{0};
    sideBySide(int(m_places.size()), [&](int i) {
        const Placement& p = m_places[size_t(i)];
        CarotidWallDetection core;
        if (core.algoSetCal(float(PxPerMm)) != 0 || core.algoSetROI(p.roi) != 0) {
            ++refused;
            return;
        }
        for (size_t k = 0; k < images.size(); ++k)
            m_tally[size_t(i)].count(measure(core, images[k], true), m_reference[size_t(p.reference)][k * Every],
                                     p.placed.holds == Holds::BothWalls || p.ownReference);
    });
    QCOMPARE(int(refused), 0);
}

// The yardstick itself: the walls where the clip's description has them, a reference that reads
// nearly every frame along the described region, and placements of every class.
void TestOrvellaPlacements::wallsAndClasses()
{
    const WallRows w = m_walls.at(380);
    QVERIFY2(w.nearOut >= 218 && w.nearOut <= 224, qPrintable(QString::number(w.nearOut)));
    QVERIFY2(w.nearLI >= 236 && w.nearLI <= 243, qPrintable(QString::number(w.nearLI)));
    QVERIFY2(w.farLI >= 293 && w.farLI <= 300, qPrintable(QString::number(w.farLI)));
    QVERIFY2(w.farOut >= 301 && w.farOut <= 310, qPrintable(QString::number(w.farOut)));
    for (int x = 60; x <= 470; x += 10)
        QVERIFY2(m_walls.at(x).known(), qPrintable(QStringLiteral("column %1").arg(x)));

    const int main = nearestReference(m_refs, RoiValues{300, 195, 160, 135, 0});
    const std::vector<float>& ref = m_reference[size_t(main)];
    QVERIFY(std::count_if(ref.begin(), ref.end(), [](float v) { return !std::isnan(v); }) >= 400);

    int perClass[HoldsCount] = {};
    for (const Placement& p : m_places)
        ++perClass[int(p.placed.holds)];
    for (int h = 0; h < HoldsCount; ++h)
        if (Holds(h) != Holds::Unknown && Holds(h) != Holds::LumenOnly)
            QVERIFY2(perClass[h] >= 20, holdsName(Holds(h)));
    QVERIFY(m_places.size() >= 300);
}

void TestOrvellaPlacements::rules_data()
{
    QTest::addColumn<int>("rule");
    const char* const names[] = {"no lumen", "no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm",
                                 "no near wall: no diameter", "far IMT without a far wall", "IMT above 2 mm"};
    QCOMPARE(int(sizeof names / sizeof *names), int(placement_sweep::rules().size()));
    for (int i = 0; i < int(placement_sweep::rules().size()); ++i)
        QTest::newRow(names[i]) << i;
}

void TestOrvellaPlacements::rules()
{
    QFETCH(int, rule);
    const Rule& r = placement_sweep::rules()[size_t(rule)];
    int applies = 0;
    QStringList broken;
    for (size_t i = 0; i < m_places.size(); ++i) {
        const Placement& p = m_places[i];
        if (!r.applies(p.placed))
            continue;
        ++applies;
        const Tally& t = m_tally[i];
        if (r.broken(p.placed, t))
            broken << QStringLiteral("%1 %2 (%3): frames %4, diameters %5, far IMTs %6, judged %7, within 0.3 mm %8,"
                                     " off %9, IMTs above 2 mm %10")
                          .arg(QString::fromStdString(p.family), QString::fromStdString(p.name()), holdsName(p.placed.holds))
                          .arg(t.frames).arg(t.diameters).arg(t.imts).arg(t.judged).arg(t.within3).arg(t.off).arg(t.imtOver2);
    }
    QVERIFY(applies > 0);
    if (!broken.isEmpty())
        qInfo("%s: %d of %d placements\n  %s", r.what, int(broken.size()), applies,
              qPrintable(broken.mid(0, 12).join(QStringLiteral("\n  "))));
    if (failsToday(QTest::currentDataTag()))
        QEXPECT_FAIL("", "the rules today's wall search breaks (FailingToday)", Abort);
    QVERIFY2(broken.isEmpty(), r.what);
}

void TestOrvellaPlacements::wholeWallsKept_data()
{
    QTest::addColumn<QStringList>("regions");
    QTest::newRow("fascia, whole walls kept") << QStringList{"fascia, left", "fascia", "fascia, right"};
    QTest::newRow("the artery's left part") << QStringList{"the artery's left part"};
}

// Regions whose top edge crosses a fascia over the near wall (a dark layer between), and the
// artery's left part (the overlay's lines cross it, the far band fainter at one phase of each
// beat): their walls are whole, and they keep at least 99 % of the frames their reference reads,
// within 0.4 mm of it.
void TestOrvellaPlacements::wholeWallsKept()
{
    QFETCH(QStringList, regions);
    QStringList lost;
    int found = 0;
    for (size_t i = 0; i < m_places.size(); ++i) {
        const QString name = QString::fromStdString(m_places[i].family);
        if (!name.startsWith(QLatin1String("named: ")) || !regions.contains(name.mid(7)))
            continue;
        ++found;
        const Tally& t = m_tally[i];
        if (t.within4 < 0.99 * t.judged)
            lost << QStringLiteral("%1 %2: %3 of %4 judged frames within 0.4 mm (%5 withheld)")
                        .arg(name.mid(7), QString::fromStdString(m_places[i].name()))
                        .arg(t.within4).arg(t.judged).arg(t.withheld);
    }
    QCOMPARE(found, regions.size());
    if (!lost.isEmpty())
        qInfo("%s", qPrintable(lost.join(QLatin1Char('\n'))));
    if (failsToday(QTest::currentDataTag()))
        QEXPECT_FAIL("", "the rules today's wall search breaks (FailingToday)", Abort);
    QVERIFY2(lost.isEmpty(), "frames of a whole wall lost");
}

QTEST_GUILESS_MAIN(TestOrvellaPlacements)
#include "tst_orvella_placements.moc"
