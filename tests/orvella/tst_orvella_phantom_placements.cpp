// The real clip's placement rules (PlacementSweep.h) on the phantom arteries that model what the
// clip showed (CarotidPhantomTable.h, placementClips()): a whole near wall under a dark layer and a
// fascia, a far band with a tissue echo 2 mm below its face; level and tilted, clean and under
// multiplicative speckle. Regions are swept over them (tops and bottoms 1 to 5 mm beyond their
// wall, the top edge through the fascia, regions slid across from tissue above to tissue below),
// each frame judged against the true MA to MA diameter. carotid_placement_sweep --phantom prints the
// same beside the search before any wall check.

#include "CarotidPhantomTable.h"
#include "SideBySide.h"
#include "CarotidWallDetection.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

using namespace carotid_table;

namespace {

} // namespace

Q_DECLARE_METATYPE(ClipCase)

class TestOrvellaPhantomPlacements : public QObject {
    Q_OBJECT
private slots:
    void placements_data();
    void placements();

private:
    // Each clip's placements and what the plug-in's search made of each, by clip name.
    struct PlacementRun {
        std::vector<PhantomPlacement> places;
        std::vector<placement_sweep::Tally> tallies;
    };
    std::map<std::string, PlacementRun> m_placementRuns;
};

namespace {

// The placement rules, short, in the order of placement_sweep::rules(); the last the fascia's.
const char* const PlacementRuleNames[] = {"no lumen", "no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm",
                                          "no near wall: no diameter", "far IMT without a far wall", "IMT above 2 mm",
                                          "fascia, whole walls kept"};

// The rows today's wall search fails, per artery (its anatomy, tilt and whether speckled): it reads
// a diameter and a far IMT across dark tissue where a region holds no lumen or no far wall, and
// with its top edge in the lumen; it takes the tissue echo below a far band for the far wall once a
// region reaches it; it refuses regions whose top edge crosses the fascia over a whole near wall.
// A rule that holds once the walls are judged from the lumen outward comes out of its artery's list.
struct FailingRow {
    Anatomy anatomy;
    int tiltDeg;
    bool speckled;
    std::vector<const char*> rules;
};
const FailingRow PlacementsFailingToday[] = {
    {Anatomy::FasciaOverDarkLayer, 0, false,
     {"no lumen", "no far wall", "4.5 mm beyond: 0.3 mm", "no near wall: no diameter", "fascia, whole walls kept"}},
    {Anatomy::FasciaOverDarkLayer, 0, true,
     {"no lumen", "no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm", "no near wall: no diameter",
      "fascia, whole walls kept"}},
    {Anatomy::FasciaOverDarkLayer, 5, false,
     {"no lumen", "no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm", "no near wall: no diameter",
      "fascia, whole walls kept"}},
    {Anatomy::FasciaOverDarkLayer, 5, true,
     {"no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm", "fascia, whole walls kept"}},
    {Anatomy::EchoBelowBand, 0, false, {"no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm"}},
    {Anatomy::EchoBelowBand, 0, true,
     {"no lumen", "no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm", "far IMT without a far wall"}},
    {Anatomy::EchoBelowBand, 5, false, {"no far wall", "4.5 mm beyond: 0.3 mm", "no near wall: no diameter"}},
    {Anatomy::EchoBelowBand, 5, true,
     {"no lumen", "no far wall", "both walls: 0.4 mm", "4.5 mm beyond: 0.3 mm", "far IMT without a far wall"}},
};

bool placementFailsToday(const ClipCase& clip, const char* rule)
{
    for (const FailingRow& f : PlacementsFailingToday)
        if (f.anatomy == clip.anatomy && f.tiltDeg == int(clip.tiltDeg) && f.speckled == (clip.speckle > 0))
            for (const char* r : f.rules)
                if (!std::strcmp(r, rule))
                    return true;
    return false;
}

} // namespace

void TestOrvellaPhantomPlacements::placements_data()
{
    QTest::addColumn<ClipCase>("clip");
    QTest::addColumn<int>("rule");
    QCOMPARE(int(sizeof PlacementRuleNames / sizeof *PlacementRuleNames), int(placement_sweep::rules().size()) + 1);
    for (const ClipCase& c : placementClips(24))
        for (int rule = 0; rule < int(sizeof PlacementRuleNames / sizeof *PlacementRuleNames); ++rule)
            if (c.anatomy == Anatomy::FasciaOverDarkLayer || rule + 1 < int(sizeof PlacementRuleNames / sizeof *PlacementRuleNames))
                QTest::newRow((c.name() + ": " + PlacementRuleNames[rule]).c_str()) << c << rule;
}

// The real clip's placement rules (PlacementSweep.h) on the phantom's arteries with a known answer:
// regions swept over them (tops and bottoms 1 to 5 mm beyond their wall, the top edge through the
// fascia, regions slid across from tissue above to tissue below), each frame judged against the
// true MA to MA diameter. Regions whose top edge crosses the fascia keep at least 99 % of the
// frames the region 2 mm beyond the near wall reads within 0.4 mm.
void TestOrvellaPhantomPlacements::placements()
{
    QFETCH(ClipCase, clip);
    QFETCH(int, rule);
    PlacementRun& run = m_placementRuns[clip.name()];
    if (run.places.empty()) {
        const phantom::BModePhantom ph(paramsOf(clip));
        run.places = phantomPlacements(ph, clip);
        run.tallies.assign(run.places.size(), placement_sweep::Tally());
        std::vector<phantom::FrameTruth> truths(size_t(clip.frames));
        std::vector<cv::Mat> frames(size_t(clip.frames));
        std::vector<ImageARGB> images(size_t(clip.frames));
        sideBySide(clip.frames, [&](int f) {
            truths[size_t(f)] = ph.truth(f);
            frames[size_t(f)] = ph.bgra(f);
            images[size_t(f)] = CarotidWallDetection::cvMatToImageARGB(frames[size_t(f)]);
        });
        sideBySide(int(run.places.size()), [&](int k) {
            const PhantomPlacement& p = run.places[size_t(k)];
            CarotidWallDetection core;
            if (core.algoSetCal(float(clip.pxPerMm)) != 0 || core.algoSetROI(p.roi) != 0)
                return;
            for (int f = 0; f < clip.frames; ++f)
                run.tallies[size_t(k)].count(placement_sweep::measure(core, images[size_t(f)], true),
                                             float(truths[size_t(f)].maToMaMm),
                                             p.placed.holds == placement_sweep::Holds::BothWalls);
        });
    }
    QStringList broken;
    int applies = 0;
    const auto describe = [](const PhantomPlacement& p, const placement_sweep::Tally& t) {
        QString why;
        for (const auto& [reason, n] : t.why)
            why += QStringLiteral("; %1 withheld: %2").arg(n).arg(QString::fromStdString(reason));
        return QStringLiteral("%1 %2 (%3): frames %4, diameters %5, far IMTs %6, judged %7, within 0.3 mm %8, off %9,"
                              " IMTs above 2 mm %10%11")
            .arg(QString::fromStdString(p.family), QString::fromStdString(p.name), placement_sweep::holdsName(p.placed.holds))
            .arg(t.frames).arg(t.diameters).arg(t.imts).arg(t.judged).arg(t.within3).arg(t.off).arg(t.imtOver2).arg(why);
    };
    if (rule < int(placement_sweep::rules().size())) {
        const placement_sweep::Rule& r = placement_sweep::rules()[size_t(rule)];
        for (size_t i = 0; i < run.places.size(); ++i) {
            if (!r.applies(run.places[i].placed))
                continue;
            ++applies;
            if (r.broken(run.places[i].placed, run.tallies[i]))
                broken << describe(run.places[i], run.tallies[i]);
        }
    } else {
        int roomy = -1;
        for (size_t i = 0; i < run.places.size(); ++i)
            if (run.places[i].family == "tops" && std::fabs(run.places[i].placed.topRoomMm - 2.0) < 0.01)
                roomy = int(i);
        QVERIFY(roomy >= 0);
        const int kept = run.tallies[size_t(roomy)].within4;
        QVERIFY2(kept >= clip.frames * 9 / 10, qPrintable(describe(run.places[size_t(roomy)], run.tallies[size_t(roomy)])));
        for (size_t i = 0; i < run.places.size(); ++i) {
            if (run.places[i].family != "fascia")
                continue;
            ++applies;
            if (run.tallies[i].within4 < 0.99 * kept)
                broken << describe(run.places[i], run.tallies[i]);
        }
    }
    if (applies == 0)
        QSKIP("no placement of this class on this artery");
    if (!broken.isEmpty())
        qInfo("%d of %d placements\n  %s", int(broken.size()), applies, qPrintable(broken.mid(0, 10).join(QStringLiteral("\n  "))));
    if (placementFailsToday(clip, PlacementRuleNames[rule]))
        QEXPECT_FAIL("", "a rule today's wall search breaks on this artery (PlacementsFailingToday)", Abort);
    QVERIFY2(broken.isEmpty(), PlacementRuleNames[rule]);
}

QTEST_APPLESS_MAIN(TestOrvellaPhantomPlacements)
#include "tst_orvella_phantom_placements.moc"
